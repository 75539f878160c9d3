// TfrmKtDialog, the base of the small modal dialogs a work window opens
// (options, confirmation date, sign-off settings): it borrows its owner
// window's broker, date format and caption, converts its texts, sends F2, F3
// and F4 to its handlers, and offers the date mask, the date picker, F2
// lookups and key checks for plain edits. Enter moves from field to field;
// on the last field (the one the buttons follow) it presses the default
// button, on a button it presses that button; memos and grids keep Enter.
// Escape closes the dialog as Cancel does.
#pragma once

#include "module/windows/RadicalCF.h"

#include <QLineEdit>

#include <string>
#include <vector>

class QPushButton;

namespace corvane {

// The edit mask of a date for a date format type and separator: the year
// (four blanks for types 1-3, two for 4, three for 5) and two-blank day and
// month parts, day first for types 2 and 3, year first otherwise.
std::string DateMaskFor(int dateFormatType, std::string_view separator);

class TfrmKtDialog : public TKtForm {
    Q_OBJECT

public:
    // `owner` is the work window that opens the dialog (may be null in a test of the dialog alone).
    explicit TfrmKtDialog(TfrmRadical* owner);

    TBrokers* Broker = nullptr;
    int DateFormatType = 1;
    std::string DateSeparator;
    TfrmRadical* OwnerWindow() const { return m_owner; }

    virtual void OnF2Key(int& key, QWidget* control);
    virtual void OnF3Key(int& key, QWidget* control);
    virtual void OnF4Key(int& key, QWidget* control);

    std::string DateMask() const { return DateMaskFor(DateFormatType, DateSeparator); }
    void PickDate(QLineEdit* edit);
    void LookupEdits(const std::vector<QWidget*>& edits, const std::string& table, const std::string& kind,
                     const Variant& params);
    int CheckEdits(const std::vector<QWidget*>& controls, const std::string& msgType, const Variant& params,
                   const std::string& table, const std::string& kind);
    void SetDateFormatType(int value) { DateFormatType = value; }
    void SetDateSeparator(const std::string& value) { DateSeparator = value; }

    // For a dialog its window keeps for its whole life: the Alt keys of its buttons are in the
    // application's shortcut table only while the dialog shows (hidden, they cannot be pressed, and every
    // command its window enables or disables searches that table).
    void KeepButtonKeysOnlyWhileShown();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString CaptionOf(QWidget* control);
    // Enter at `widget`; false when the control keeps the key.
    bool EnterKey(QWidget* widget);
    // The control Tab would go to from `from`, or null when there is none.
    QWidget* NextTabControl(QWidget* from) const;
    // The visible, enabled default button, or null.
    QPushButton* DefaultButton() const;
    // Gives the buttons their Alt keys back (held) or takes them out of the shortcut table.
    void HoldButtonKeys(bool held);
    TfrmRadical* m_owner;
    bool m_buttonKeysWhileShown = false;
};

} // namespace corvane
