/*
 * Binds a line edit, a combo box and a label to one dataset field each, through the control's own
 * FieldDataLink. The link's OnDataChange and OnActiveChange callbacks redraw the control, and
 * OnUpdateData writes the control's text back through the field's SetText. The edit and the combo
 * ask the link to Modify before letting the first text-changing key through, and beep and swallow
 * the key when it refuses. Typed input is written when focus leaves, through Commit. The label
 * only reads the field's display text.
 */
#include "platform/ui/DataControls.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QKeyEvent>

namespace corvane::ui {

namespace {

// Keys that change the text of an edit (and so need the dataset in edit).
bool ChangesText(const QKeyEvent* event) {
    // Clipboard and undo shortcuts change the text without producing a printable character, so
    // they are matched first.
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) ||
        event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    // Printable text counts as typing only without Ctrl or Alt, so shortcuts pass through without
    // putting the dataset into edit.
    return !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Writes pending input; a silent abort restores the field's text.
template <typename Control>
void Commit(Control& control, FieldDataLink& link) {
    // Nothing is written unless text was typed and the link is still editing, so a second focus
    // loss does nothing.
    if (!link.Modified() || !link.Editing()) {
        return;
    }
    try {
        link.UpdateRecord();
    } catch (const EAbort&) {
        // No rethrow here: Reset brings the field's text back and no dialog appears.
        link.Reset();
    } catch (...) {
        // Focus goes back to the control first, so the user can correct the typed text the error
        // refers to.
        control.setFocus();
        throw;
    }
}

} // namespace

// ---- DBEdit ----

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    m_link.OnDataChange = [this] { ShowField(); };
    m_link.OnActiveChange = [this] { ShowField(); };
    m_link.OnUpdateData = [this] {
        if (data::Field* field = Field()) {
            // TypedText converts the edit's text for this field before the field's set-text and
            // validation run.
            field->SetText(TypedText(text(), *field));
        }
    };
    // textEdited fires only for user changes, such as a context-menu paste that skips
    // keyPressEvent; if Modify refuses, the field's text replaces the edit.
    connect(this, &QLineEdit::textEdited, this, Guarded([this] {
        if (!m_link.Modified() && !m_link.Modify()) {
            ShowField();
        }
    }));
}

void DBEdit::SetDataSource(data::DataSource* source) {
    m_link.SetDataSource(source);
    ShowField();
}

QString DBEdit::DataField() const { return ToQString(m_link.FieldName()); }

void DBEdit::SetDataField(const QString& name) { m_link.SetFieldName(FromQString(name)); }

void DBEdit::SetReadOnly(bool readOnly) {
    m_link.ReadOnly = readOnly;
    setReadOnly(readOnly);
}

void DBEdit::ShowField() {
    data::Field* field = Field();
    if (field != m_inputField) {
        // Fitting the rules again may re-set the text and drop the selection: once per field.
        AttachFieldInput(*this, field);
        m_inputField = field;
    }
    if (!field) {
        setText(QString());
        return;
    }
    // With focus the raw edit text is shown, otherwise the display text, so a formatted value
    // turns raw when focus arrives.
    std::string source = hasFocus() ? field->Text() : field->DisplayText();
    // The conversion is redone only when the source string or the UI code page changed.
    if (source != m_shownSource || UiCodePage() != m_shownPage) {
        m_shownText = ToQString(source);
        m_shownSource = std::move(source);
        m_shownPage = UiCodePage();
    }
    // Setting the same text would drop the selection the user is typing over.
    if (m_shownText != text()) {
        setText(m_shownText);
    }
}

void DBEdit::CommitInput() { Commit(*this, m_link); }

void DBEdit::keyPressEvent(QKeyEvent* event) {
    // Without typed input, Escape falls through to QLineEdit and its parents.
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        selectAll();
        event->accept();
        return;
    }
    // Modify is asked only on the first changing key; once the link is Modified, later keys pass
    // straight through.
    if (ChangesText(event) && !m_link.Modified() && !m_link.Modify()) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    // Typed but uncommitted text is kept when focus comes back.
    if (!m_link.Modified()) {
        ShowField();
    }
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // If CommitInput throws, ShowField is skipped and the typed text stays visible.
    CommitInput();
    if (!m_link.Modified()) {
        ShowField();
    }
}

// ---- DBComboBox ----

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent) {
    // Editable means the csDropDown style by default.
    setEditable(true);
    m_link.OnDataChange = [this] { ShowField(); };
    m_link.OnActiveChange = [this] { ShowField(); };
    m_link.OnUpdateData = [this] {
        if (data::Field* field = Field()) {
            // The shown text is mapped back to its code before the field stores it.
            field->SetText(FromQString(CodeOfText(currentText())));
        }
    };
    connect(this, &QComboBox::activated, this, Guarded([this] {
        if (!m_link.Modified() && !m_link.Modify()) {
            ShowField();
        }
    }));
}

void DBComboBox::SetDataSource(data::DataSource* source) {
    m_link.SetDataSource(source);
    ShowField();
}

QString DBComboBox::DataField() const { return ToQString(m_link.FieldName()); }

void DBComboBox::SetDataField(const QString& name) { m_link.SetFieldName(FromQString(name)); }

void DBComboBox::SetItems(const QStringList& items) {
    m_items = items;
    FillList();
}

void DBComboBox::SetMapList(bool mapList) {
    m_mapList = mapList;
    FillList();
}

void DBComboBox::SetStyle(TComboStyle style) {
    setEditable(style == csDropDown);
    ShowField();
}

void DBComboBox::FillList() {
    // The blocker keeps clear and addItem from emitting index signals while the list is rebuilt.
    const QSignalBlocker blocker(this);
    clear();
    for (const QString& item : m_items) {
        // With MapList only the part before the first tab is listed: "Open\tO" shows "Open".
        addItem(m_mapList ? item.section(QLatin1Char('\t'), 0, 0) : item);
    }
    ShowField();
}

QString DBComboBox::CodeOfText(const QString& text) const {
    if (!m_mapList) {
        return text;
    }
    for (const QString& item : m_items) {
        if (item.section(QLatin1Char('\t'), 0, 0) == text) {
            // section(tab, 1) keeps everything after the first tab: "Open\tO" gives "O". Text
            // matching no item is returned unchanged.
            return item.section(QLatin1Char('\t'), 1);
        }
    }
    return text;
}

QString DBComboBox::TextOfCode(const QString& code) const {
    if (!m_mapList) {
        return code;
    }
    for (const QString& item : m_items) {
        // A code matching no item is shown as itself.
        if (item.section(QLatin1Char('\t'), 1) == code) {
            return item.section(QLatin1Char('\t'), 0, 0);
        }
    }
    return code;
}

void DBComboBox::ShowField() {
    const QSignalBlocker blocker(this);
    data::Field* field = Field();
    const QString text = field ? TextOfCode(ToQString(field->Text())) : QString();
    if (text == currentText()) {
        // Setting it again would drop the selection the user is typing over.
        return;
    }
    // findText gives -1 for text not in the list, which clears the selection; an editable combo
    // then shows the text anyway.
    const int index = findText(text);
    setCurrentIndex(index);
    if (isEditable()) {
        setEditText(text);
    }
}

void DBComboBox::CommitInput() { Commit(*this, m_link); }

void DBComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_link.Modified()) {
        m_link.Reset();
        event->accept();
        return;
    }
    // These keys step the current item, so they need the dataset in edit. With Alt, Down opens the
    // popup instead.
    const bool navigates = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                           event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if ((ChangesText(event) || (navigates && !(event->modifiers() & Qt::AltModifier))) && !m_link.Modified() &&
        !m_link.Modify()) {
        QApplication::beep();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Unlike DBEdit, nothing is redrawn after the commit.
    CommitInput();
}

// ---- DBText ----

DBText::DBText(QWidget* parent) : QLabel(parent) {
    // The label's link only sets OnDataChange, so it never writes to the field.
    m_link.OnDataChange = [this] {
        data::Field* field = m_link.GetField();
        setText(field ? ToQString(field->DisplayText()) : QString());
    };
}

// No redraw happens here; the text appears on the link's next data change.
void DBText::SetDataSource(data::DataSource* source) { m_link.SetDataSource(source); }

QString DBText::DataField() const { return ToQString(m_link.FieldName()); }

void DBText::SetDataField(const QString& name) { m_link.SetFieldName(FromQString(name)); }

} // namespace corvane::ui
