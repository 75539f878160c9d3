// TKtConfirmDateForm, the dialog that asks for the confirmation date before a
// document is confirmed: a label, the date edit edDate01 with its picker
// button btn01 (F2), and OK and Cancel. The edit keeps the window's date
// mask: a digit overwrites the character at the caret and jumps over the
// separator, Backspace blanks the character before it, "$" puts today and
// every other key is ignored. Leaving the edit (unless for Cancel) or OK
// checks the date; an invalid one is named and the dialog stays open.
// The window keeps one instance, made on first use.
#pragma once

#include "module/windows/KtDialog.h"

#include <string>

class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

// The confirmation date when none is asked for: with `sys025` "1" today, otherwise the stored date
// `fieldDate`, written as the window shows dates and read back ("" when there is none).
std::string ConfirmDateWithoutAsking(const std::string& sys025, const std::string& fieldDate, int dateFormatType,
                                     const std::string& dateSeparator);

class TKtConfirmDateForm : public TfrmKtDialog {
    Q_OBJECT

public:
    explicit TKtConfirmDateForm(TfrmRadical* owner);

    QLabel* lbl01 = nullptr;
    QLineEdit* edDate01 = nullptr;
    QToolButton* btn01 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Fills the label and the edit: with `sys025` "1" today, otherwise `dateText` (stored form) as a
    // date; the label from the date field's display label `fieldLabel`.
    void Prepare(const std::string& sys025, const std::string& dateText, const std::string& fieldLabel);
    // Shows the dialog modally; true when it was closed with OK and a valid date.
    bool Execute();
    // The chosen date in stored form ("YYYYMMDD").
    const std::string& Date() const { return m_date; }
    // The edit's text in stored form; "0" when it is not a date, "" when only the mask is there.
    std::string StoredText() const;

    void OnF2Key(int& key, QWidget* control) override;
    virtual void btnOKClick();
    virtual void btnCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keys of the edit; true when the key was taken.
    bool EditKey(QKeyEvent* event);
    // Leaving the edit: false (with the focus back) when it holds a date that is not valid.
    bool CheckLeaving();
    std::string m_date;
    bool m_accepted = false;
};

} // namespace corvane
