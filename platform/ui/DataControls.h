// The data-aware base controls: an edit, a combo box and a text label, each
// bound to one field of a data source through its own field data link.
//
// A bound control shows the field's display text (through the field's
// get-text handler), and while it has the focus the field's edit text. The
// first keystroke that changes the text puts the dataset into edit; a key is
// refused when the dataset cannot be edited. Typed text is written through
// the field's set-text, which runs the field's validation, when the control
// loses the focus or the dataset collects pending input (before a post). A
// silent abort from the field puts the old text back without a dialog; any
// other error keeps the typed text and the focus and goes on to the caller.
// Escape drops typed text.
#pragma once

#include "platform/ui/FieldDataLink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace corvane::data {
class DataSource;
}

namespace corvane::ui {

// A control bound to a field: labels take their captions from it.
class DataAware {
public:
    virtual ~DataAware() = default;
    virtual data::Field* BoundField() const = 0;
};

class DBEdit : public QLineEdit, public DataAware {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit DBEdit(QWidget* parent = nullptr);

    data::DataSource* DataSource() const { return m_link.GetDataSource(); }
    void SetDataSource(data::DataSource* source);
    QString DataField() const;
    virtual void SetDataField(const QString& name);
    bool ReadOnly() const { return m_link.ReadOnly; }
    void SetReadOnly(bool readOnly);
    data::Field* Field() const { return m_link.GetField(); }
    data::Field* BoundField() const override { return m_link.GetField(); }
    FieldDataLink& Link() { return m_link; }

    // Writes typed text into the field now; see the header comment for errors.
    void CommitInput();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowField();

    FieldDataLink m_link;
    // The field's text last shown, its code page and its conversion: a post, a save and the re-read
    // after it show the same text again, and converting it each time is most of the cost.
    std::string m_shownSource;
    std::string m_shownPage;
    QString m_shownText;
    // The field whose input rules the edit has.
    const data::Field* m_inputField = nullptr;
};

// The grid package's combo box: items are "text" or, with MapList, "text" a
// tab and "code"; the list shows the texts and the field stores the code.
class DBComboBox : public QComboBox, public DataAware {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(bool MapList READ MapList WRITE SetMapList)
    Q_PROPERTY(TComboStyle Style READ Style WRITE SetStyle)

public:
    enum TComboStyle { csDropDown, csDropDownList };
    Q_ENUM(TComboStyle)

    explicit DBComboBox(QWidget* parent = nullptr);

    void SetDataSource(data::DataSource* source);
    data::DataSource* DataSource() const { return m_link.GetDataSource(); }
    QString DataField() const;
    virtual void SetDataField(const QString& name);
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList& items);
    bool MapList() const { return m_mapList; }
    void SetMapList(bool mapList);
    TComboStyle Style() const { return isEditable() ? csDropDown : csDropDownList; }
    void SetStyle(TComboStyle style);
    data::Field* Field() const { return m_link.GetField(); }
    data::Field* BoundField() const override { return m_link.GetField(); }
    FieldDataLink& Link() { return m_link; }

    // The stored value of the item showing `text`, and the text of a stored value.
    QString CodeOfText(const QString& text) const;
    QString TextOfCode(const QString& code) const;
    void CommitInput();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FillList();
    void ShowField();

    FieldDataLink m_link;
    QStringList m_items;
    bool m_mapList = false;
};

class DBText : public QLabel, public DataAware {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
    explicit DBText(QWidget* parent = nullptr);
    void SetDataSource(data::DataSource* source);
    QString DataField() const;
    void SetDataField(const QString& name);
    data::Field* BoundField() const override { return m_link.GetField(); }

private:
    FieldDataLink m_link;
};

} // namespace corvane::ui
