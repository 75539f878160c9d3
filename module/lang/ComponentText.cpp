/*
 * Maps framework-style property names such as Caption, Hint, Text, Items, Lines and Font onto Qt
 * objects, so callers can address any component by those names. Each reader and writer tries the
 * same order: a matching property the object publishes itself, then a special case for the widget
 * class, then a Qt property chosen by class. Each answers false when none of these applies.
 * Readers fill their output parameter only on success, except ReadLines, which clears it first.
 * Writers answer whether the value could be placed, not whether it changed.
 */
#include "module/lang/ComponentText.h"

#include "platform/ui/CommandKey.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace corvane {
namespace {

// A text property published under exactly this name (the framework's own
// components publish Caption, Text and the like; Qt's "text" is not "Text").
bool HasOwnTextProperty(const QObject* object, std::string_view name) {
    // A string_view need not be null-terminated, so the name is copied before it is used as a C
    // string.
    const std::string key(name);
    const int index = object->metaObject()->indexOfProperty(key.c_str());
    // A declared property counts by its static type, but a dynamic one counts only while its
    // current value is a QString, so an unset or differently typed one falls through to the Qt
    // mapping.
    if (index >= 0) {
        return object->metaObject()->property(index).metaType().id() == QMetaType::QString;
    }
    return object->dynamicPropertyNames().contains(QByteArray(key.c_str())) &&
           object->property(key.c_str()).metaType().id() == QMetaType::QString;
}

// The Qt property that plays the part of a text property on this object.
const char* QtTextProperty(const QObject* object, std::string_view name) {
    // Order matters here: a QLabel shown as its own window is caught by the label test and answers
    // text, not windowTitle; any other widget that is not a window or dock has no caption.
    if (name == "Caption") {
        // An action's caption is read and written apart from the key shown after it (below).
        if (qobject_cast<const QMenu*>(object) || qobject_cast<const QGroupBox*>(object)) {
            return "title";
        }
        if (qobject_cast<const QAbstractButton*>(object) || qobject_cast<const QLabel*>(object)) {
            return "text";
        }
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget && (widget->isWindow() || qobject_cast<const QDockWidget*>(object))) {
            return "windowTitle";
        }
        return nullptr;
    }
    if (name == "Hint") {
        // Any widget or action has a hint, read and written as its tooltip.
        return qobject_cast<const QWidget*>(object) || qobject_cast<const QAction*>(object) ? "toolTip" : nullptr;
    }
    if (name == "Text") {
        // Labels and buttons have a caption, not a text.
        if (qobject_cast<const QLineEdit*>(object)) {
            return "text";
        }
        // For a combo box Text is the shown text, and WriteTextProperty accepts it only on
        // editable combos.
        if (qobject_cast<const QComboBox*>(object)) {
            return "currentText";
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool ReadTextProperty(const QObject* object, std::string_view name, QString& value) {
    if (!object) {
        return false;
    }
    // The object's own property wins over every mapping, so a component that publishes Caption
    // keeps control of it even when it is a QAction.
    if (HasOwnTextProperty(object, name)) {
        value = object->property(std::string(name).c_str()).toString();
        return true;
    }
    // A command's caption is its text without the key shown after it.
    if (const auto* action = qobject_cast<const QAction*>(object); action && name == "Caption") {
        value = ui::CommandCaption(*action);
        return true;
    }
    if (const char* qtName = QtTextProperty(object, name)) {
        value = object->property(qtName).toString();
        return true;
    }
    return false;
}

bool WriteTextProperty(QObject* object, std::string_view name, const QString& value) {
    if (!object) {
        return false;
    }
    if (HasOwnTextProperty(object, name)) {
        const std::string key(name);
        // For a declared property setProperty's answer tells whether the value was accepted; for a
        // dynamic one success is assumed.
        const bool declared = object->metaObject()->indexOfProperty(key.c_str()) >= 0;
        // Setting a dynamic property answers false although it is set.
        return object->setProperty(key.c_str(), value) || !declared;
    }
    if (auto* action = qobject_cast<QAction*>(object); action && name == "Caption") {
        ui::SetCommandCaption(*action, value);
        return true;
    }
    if (const char* qtName = QtTextProperty(object, name)) {
        // A combo's currentText is written through setEditText, and a non-editable combo has no
        // free text, so it answers false.
        if (auto* combo = qobject_cast<QComboBox*>(object); combo && std::string_view(qtName) == "currentText") {
            if (!combo->isEditable()) {
                return false;
            }
            combo->setEditText(value);
            return true;
        }
        return object->setProperty(qtName, value);
    }
    return false;
}

bool ReadLines(const QObject* object, std::string_view name, QStringList& lines) {
    if (!object) {
        return false;
    }
    // Cleared up front, so on a false answer lines is left empty.
    lines.clear();
    if (name == "Items") {
        if (const auto* combo = qobject_cast<const QComboBox*>(object)) {
            for (int i = 0; i < combo->count(); ++i) {
                lines << combo->itemText(i);
            }
            return true;
        }
        if (const auto* list = qobject_cast<const QListWidget*>(object)) {
            for (int i = 0; i < list->count(); ++i) {
                lines << list->item(i)->text();
            }
            return true;
        }
    }
    if (name == "Lines") {
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(object)) {
            // Splitting keeps empty parts: an empty editor yields one empty line, and "a\n" yields
            // "a" and "".
            lines = edit->toPlainText().split('\n');
            return true;
        }
        if (const auto* edit = qobject_cast<const QTextEdit*>(object)) {
            lines = edit->toPlainText().split('\n');
            return true;
        }
    }
    // Any other name falls back to a property that currently holds a QStringList.
    const QVariant value = object->property(std::string(name).c_str());
    if (value.metaType().id() == QMetaType::QStringList) {
        lines = value.toStringList();
        return true;
    }
    return false;
}

bool WriteLines(QObject* object, std::string_view name, const QStringList& lines) {
    if (!object) {
        return false;
    }
    if (name == "Items") {
        if (auto* combo = qobject_cast<QComboBox*>(object)) {
            const int selected = combo->currentIndex();
            // Blocks the combo's signals while rows are rewritten, removed and the selection
            // restored, so listeners see no intermediate current-index changes.
            const QSignalBlocker blocker(combo);
            // Kept rows are relabelled in place and only the surplus is added or removed at the
            // end, so data on kept rows survives. Example: five items with row 4 selected and
            // three lines written leaves rows 0 to 2 and selection -1.
            for (int i = 0; i < lines.size(); ++i) {
                if (i < combo->count()) {
                    combo->setItemText(i, lines[i]);
                } else {
                    combo->addItem(lines[i]);
                }
            }
            while (combo->count() > lines.size()) {
                combo->removeItem(combo->count() - 1);
            }
            combo->setCurrentIndex(selected < combo->count() ? selected : -1);
            return true;
        }
        if (auto* list = qobject_cast<QListWidget*>(object)) {
            const int selected = list->currentRow();
            for (int i = 0; i < lines.size(); ++i) {
                if (i < list->count()) {
                    list->item(i)->setText(lines[i]);
                } else {
                    list->addItem(lines[i]);
                }
            }
            while (list->count() > lines.size()) {
                // takeItem hands ownership of the row back to the caller, so it is deleted here.
                delete list->takeItem(list->count() - 1);
            }
            list->setCurrentRow(selected < list->count() ? selected : -1);
            return true;
        }
    }
    if (name == "Lines") {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) {
            edit->setPlainText(lines.join('\n'));
            return true;
        }
        if (auto* edit = qobject_cast<QTextEdit*>(object)) {
            edit->setPlainText(lines.join('\n'));
            return true;
        }
    }
    // Only a property already holding a string list is written, so an unknown name is never
    // created as a new dynamic property.
    const QVariant value = object->property(std::string(name).c_str());
    if (value.metaType().id() == QMetaType::QStringList) {
        return object->setProperty(std::string(name).c_str(), lines);
    }
    return false;
}

bool ReadFontProperty(const QObject* object, std::string_view name, QFont& font) {
    if (!object) {
        return false;
    }
    // Font on a widget means the widget's own font; any other object needs a property currently
    // holding a QFont.
    if (name == "Font") {
        if (const auto* widget = qobject_cast<const QWidget*>(object)) {
            font = widget->font();
            return true;
        }
    }
    const QVariant value = object->property(std::string(name).c_str());
    if (value.metaType().id() == QMetaType::QFont) {
        font = value.value<QFont>();
        return true;
    }
    return false;
}

bool WriteFontProperty(QObject* object, std::string_view name, const QFont& font) {
    if (!object) {
        return false;
    }
    if (name == "Font") {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->setFont(font);
            return true;
        }
    }
    const QVariant value = object->property(std::string(name).c_str());
    // Like the reader, the name must already hold a QFont, so no new dynamic property is created.
    if (value.metaType().id() == QMetaType::QFont) {
        return object->setProperty(std::string(name).c_str(), font);
    }
    return false;
}

} // namespace corvane
