// TfrmSetWDINFO, the dialog that asks how a document goes to the workflow:
// its urgency (cbo01: normal, urgent or blank) and its contact person (ed02, a
// user code of at most 10 characters, F2 or the button beside it looks the
// users up). OK ("审核") refuses an empty contact and a contact that is not a
// user, naming the field and keeping the dialog; Cancel or Escape gives up
// the send.
#pragma once

#include "module/windows/KtDialog.h"

#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace corvane {

namespace controls {
class TF2Button;
}

class TfrmSetWDINFO : public TfrmKtDialog {
    Q_OBJECT

public:
    explicit TfrmSetWDINFO(TfrmRadical* owner);

    QLabel* lbl01 = nullptr;
    QComboBox* cbo01 = nullptr;
    QLabel* lbl02 = nullptr;
    QLineEdit* ed02 = nullptr;
    controls::TF2Button* F2Button1 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The first urgency chosen and the contact preset to `userID`.
    void Prepare(const std::string& userID);
    // Shows the dialog modally; true when it was closed with OK.
    bool Execute();
    // The options: the chosen item's index + 1, and the contact (interface code page).
    int Urgency() const { return m_urgency; }
    const std::string& Contact() const { return m_contact; }

    void OnF2Key(int& key, QWidget* control) override;
    virtual void btnOKClick();
    virtual void btnCancelClick();

private:
    int m_urgency = 1;
    std::string m_contact;
    bool m_accepted = false;
};

} // namespace corvane
