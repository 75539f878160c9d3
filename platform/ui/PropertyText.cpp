/*
 * Writes and reads properties of Qt objects by name from text. A name is first looked up as a
 * declared Qt property spelled exactly. Failing that, a widget gets the fixed table of common
 * properties, built from getter and setter lambdas. Last comes a declared property matched without
 * regard to case. Common properties convert the text by their Kind; declared ones are converted by
 * ValueForMeta from the property's meta type, and a reference is resolved among the components
 * under the root of the object's parent chain. Dataset fields go through their own chain of name
 * tests that call the field's setters.
 */
#include "platform/ui/PropertyText.h"

#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Components.h"
#include "platform/ui/UiText.h"

#include <QAbstractButton>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QWidget>

#include <array>
#include <functional>

namespace corvane::ui {

namespace {

// Chooses how SetPropertyFromText converts the text before a common property's setter runs.
enum class Kind { Integer, String, Boolean, Align };

// The properties every control publishes, by name.
struct CommonProperty {
    const char* Name;
    Kind Type;
    std::function<QVariant(const QWidget&)> Get;
    std::function<void(QWidget&, const QVariant&)> Set;
};

// Windows report their title; buttons, labels and group boxes report their own text; anything else
// falls back to the window title. SetCaptionOf follows the same order, so a written caption reads
// back unchanged.
QString CaptionOf(const QWidget& w) {
    if (w.isWindow()) {
        return w.windowTitle();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(&w)) {
        return label->text();
    }
    if (auto* box = qobject_cast<const QGroupBox*>(&w)) {
        return box->title();
    }
    return w.windowTitle();
}

void SetCaptionOf(QWidget& w, const QString& text) {
    if (w.isWindow()) {
        w.setWindowTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(&w)) {
        label->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(&w)) {
        box->setTitle(text);
    } else {
        w.setWindowTitle(text);
    }
}

// Built once on first use. Each setter reads its QVariant with toInt, toBool or toString, so
// callers must pass a value already converted for the entry's Kind; Align travels as the int of a
// TAlign.
const std::array<CommonProperty, 9>& CommonProperties() {
    static const std::array<CommonProperty, 9> table = {{
        {"Left", Kind::Integer, [](const QWidget& w) { return QVariant(w.x()); },
         [](QWidget& w, const QVariant& v) { w.move(v.toInt(), w.y()); }},
        {"Top", Kind::Integer, [](const QWidget& w) { return QVariant(w.y()); },
         [](QWidget& w, const QVariant& v) { w.move(w.x(), v.toInt()); }},
        {"Width", Kind::Integer, [](const QWidget& w) { return QVariant(w.width()); },
         [](QWidget& w, const QVariant& v) { w.resize(v.toInt(), w.height()); }},
        {"Height", Kind::Integer, [](const QWidget& w) { return QVariant(w.height()); },
         [](QWidget& w, const QVariant& v) { w.resize(w.width(), v.toInt()); }},
        {"Visible", Kind::Boolean, [](const QWidget& w) { return QVariant(!w.isHidden()); },
         [](QWidget& w, const QVariant& v) { w.setVisible(v.toBool()); }},
        {"Enabled", Kind::Boolean, [](const QWidget& w) { return QVariant(w.isEnabled()); },
         [](QWidget& w, const QVariant& v) { w.setEnabled(v.toBool()); }},
        {"Hint", Kind::String, [](const QWidget& w) { return QVariant(w.toolTip()); },
         [](QWidget& w, const QVariant& v) { w.setToolTip(v.toString()); }},
        {"Caption", Kind::String, [](const QWidget& w) { return QVariant(CaptionOf(w)); },
         [](QWidget& w, const QVariant& v) { SetCaptionOf(w, v.toString()); }},
        {"Align", Kind::Align, [](const QWidget& w) { return QVariant(static_cast<int>(AlignOf(&w))); },
         [](QWidget& w, const QVariant& v) { SetAlign(&w, static_cast<TAlign>(v.toInt())); }},
    }};
    return table;
}

const CommonProperty* FindCommon(const QObject* object, const QString& name) {
    // Non-widgets get no common properties because every getter and setter works on a QWidget.
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    for (const CommonProperty& property : CommonProperties()) {
        // Compared without regard to case, so "left", "Left" and "LEFT" all find the Left entry.
        if (name.compare(QLatin1String(property.Name), Qt::CaseInsensitive) == 0) {
            return &property;
        }
    }
    return nullptr;
}

// A declared property: first by its exact name (the published names), then
// without regard to case.
int FindDeclared(const QObject* object, const QString& name, bool exactOnly) {
    const QMetaObject* meta = object->metaObject();
    const QByteArray latin = name.toLatin1();
    // indexOfProperty needs the exact spelling. exactOnly stops here so that callers can try the
    // common table between the exact and the case-insensitive pass.
    int index = meta->indexOfProperty(latin.constData());
    if (index >= 0 || exactOnly) {
        return index;
    }
    // The first case-insensitive match in meta-object order wins, and inherited properties come
    // first in that order.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (name.compare(QLatin1String(meta->property(i).name()), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

long long ParseInteger(const QString& name, const QString& value) {
    bool ok = false;
    // Surrounding blanks are trimmed, so " 12 " gives 12 and "-3" gives -3; "12px" or an empty
    // text throws EConvertError naming both value and property.
    const long long number = value.trimmed().toLongLong(&ok);
    if (!ok) {
        throw EConvertError("'" + value.toStdString() + "' is not a valid integer value for property " +
                            name.toStdString());
    }
    return number;
}

QColor ParseColour(const QString& name, const QString& value) {
    const QString text = value.trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        QColor colour = QColor::fromString(text);
        if (!colour.isValid()) {
            throw EConvertError("'" + value.toStdString() + "' is not a valid colour for property " + name.toStdString());
        }
        return colour;
    }
    // Anything not starting with '#' is a decimal number whose low byte is red, the next byte
    // green and the third blue. Example: 65280 gives red 0, green 255, blue 0. Higher bits are
    // ignored.
    const long long number = ParseInteger(name, text);
    return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                  static_cast<int>((number >> 16) & 0xFF));
}

// The owner whose components a reference property names: the top of the object's tree.
const QObject* OwnerOf(const QObject* object) {
    // Climbs to the root of the parent chain; an object without a parent is its own owner.
    while (object->parent()) {
        object = object->parent();
    }
    return object;
}

QVariant ValueForMeta(const QObject* object, const QMetaProperty& property, const QString& name,
                      const QString& value) {
    // Blank text stores a null reference, and a non-blank name that is not found throws. The
    // QVariant is built with the property's exact meta type and the pointer is written into its
    // storage, so the write receives the type it declares.
    if (property.metaType().flags() & QMetaType::PointerToQObject) {
        // A reference to another component, named as in the window definition.
        QObject* target = value.trimmed().isEmpty() ? nullptr : FindComponent(OwnerOf(object), value.trimmed());
        if (!value.trimmed().isEmpty() && !target) {
            throw EConvertError("No component named '" + value.toStdString() + "' for property " + name.toStdString());
        }
        QVariant reference(property.metaType());
        *static_cast<QObject**>(reference.data()) = target;
        return reference;
    }
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        for (int i = 0; i < enumerator.keyCount(); ++i) {
            // Key names match without regard to case, so "alclient" finds "alClient". A number
            // counts only when the enumeration has a key for it; otherwise the boolean rule
            // decides, so "7" with no key 7 gives 1.
            if (value.trimmed().compare(QLatin1String(enumerator.key(i)), Qt::CaseInsensitive) == 0) {
                return enumerator.value(i);
            }
        }
        bool ok = false;
        const int number = value.trimmed().toInt(&ok);
        if (ok && enumerator.valueToKey(number)) {
            return number;
        }
        return TextMeansTrue(value) ? 1 : 0;
    }
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        return TextMeansTrue(value);
    // Every integer width is parsed the same way, as a decimal long long.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return ParseInteger(name, value);
    case QMetaType::Double: {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (!ok) {
            throw EConvertError("'" + value.toStdString() + "' is not a valid number for property " + name.toStdString());
        }
        return number;
    }
    case QMetaType::QColor:
        return ParseColour(name, value);
    case QMetaType::QStringList: {
        QString text = value;
        // CRLF is normalised first, so "a\r\nb" gives two items. An empty text gives an empty
        // list, not a list holding one empty item.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    default:
        // Any other type receives the text unchanged as a QString.
        return value;
    }
}

} // namespace

bool TextMeansTrue(const QString& value) {
    // An empty value counts as true, so a property given with no text is switched on.
    if (value.isEmpty()) {
        return true;
    }
    // The upper-cased text is searched for anywhere within the literal, so "false" and "f" are
    // both found and give false, while "yes" is not and gives true.
    return !QStringLiteral("N||FALSE||0").contains(value.toUpper());
}

bool SetFieldPropertyFromText(data::Field& field, const QString& name, const QString& value) {
    // Names are tested one by one without regard to case. An unknown name returns false and leaves
    // the field untouched; a bad integer throws before any setter runs.
    auto is = [&](const char* published) { return name.compare(QLatin1String(published), Qt::CaseInsensitive) == 0; };
    if (is("DisplayLabel")) {
        field.SetDisplayLabel(FromQString(value));
    } else if (is("DisplayWidth")) {
        field.SetDisplayWidth(static_cast<int>(ParseInteger(name, value)));
    } else if (is("Index")) {
        field.SetIndex(static_cast<int>(ParseInteger(name, value)));
    } else if (is("Visible")) {
        field.SetVisible(TextMeansTrue(value));
    } else if (is("ReadOnly")) {
        field.SetReadOnly(TextMeansTrue(value));
    } else if (is("Required")) {
        field.SetRequired(TextMeansTrue(value));
    } else if (is("EditMask")) {
        field.SetEditMask(FromQString(value));
    } else if (is("DisplayFormat")) {
        field.SetDisplayFormat(FromQString(value));
    } else if (is("EditFormat")) {
        field.SetEditFormat(FromQString(value));
    } else {
        return false;
    }
    return true;
}

bool SetPropertyFromText(QObject* object, const QString& name, const QString& value) {
    if (!object || name.isEmpty()) {
        return false;
    }
    const QMetaObject* meta = object->metaObject();
    // An exactly spelled declared property beats the common table, so a class declaring its own
    // "Width" handles it itself. The case-insensitive declared pass runs only when no common
    // property matches.
    int index = FindDeclared(object, name, true);
    const CommonProperty* common = index < 0 ? FindCommon(object, name) : nullptr;
    if (common) {
        // This cast is valid because FindCommon returns an entry only for widget types.
        auto& widget = static_cast<QWidget&>(*object);
        switch (common->Type) {
        case Kind::Integer:
            common->Set(widget, static_cast<int>(ParseInteger(name, value)));
            break;
        case Kind::Boolean:
            common->Set(widget, TextMeansTrue(value));
            break;
        case Kind::String:
            common->Set(widget, value);
            break;
        case Kind::Align: {
            int align = AlignFromName(value.trimmed());
            // A negative result means the name is not a known alignment, and the text is then read
            // as a number.
            if (align < 0) {
                align = static_cast<int>(ParseInteger(name, value));
            }
            common->Set(widget, align);
            break;
        }
        }
        return true;
    }
    if (index < 0) {
        index = FindDeclared(object, name, false);
    }
    if (index < 0) {
        return false;
    }
    const QMetaProperty property = meta->property(index);
    // A read-only property is treated like an unknown one: false, with nothing written.
    if (!property.isWritable()) {
        return false;
    }
    // ValueForMeta may throw EConvertError, in which case nothing is written.
    property.write(object, ValueForMeta(object, property, name, value));
    return true;
}

QVariant GetPropertyByName(const QObject* object, const QString& name) {
    if (!object || name.isEmpty()) {
        return {};
    }
    // The lookup order matches SetPropertyFromText's, so a name reads back from the same place it
    // was written to.
    int index = FindDeclared(object, name, true);
    if (index < 0) {
        if (const CommonProperty* common = FindCommon(object, name)) {
            return common->Get(static_cast<const QWidget&>(*object));
        }
        index = FindDeclared(object, name, false);
    }
    return index < 0 ? QVariant() : object->metaObject()->property(index).read(object);
}

} // namespace corvane::ui
