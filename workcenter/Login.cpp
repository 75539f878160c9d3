/*
 * Builds the login dialog and the retry loop around it. AskLogin shows a new LoginWindow for each
 * try, with the previous refusal as red text at the top. It reads the fields back through Typed
 * and passes them to the caller's check, and the refusal that comes back decides whether to stop
 * or ask again.
 */
#include "workcenter/Login.h"

#include "platform/ui/Responder.h"
#include "workcenter/WorkCenterText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace corvane::host {

// An empty company is offered as DEMO; the user name is shown as it was given.
LoginWindow::LoginWindow(const LoginData& login, bool askPassword, const QString& refusal,
                         const std::string& uiCodePage, QWidget* parent)
    : QDialog(parent), m_user(new QLineEdit(QString::fromStdString(login.User), this)),
      m_company(new QLineEdit(QString::fromStdString(login.Company.empty() ? "DEMO" : login.Company), this)),
      m_password(new QLineEdit(this)), m_refusal(new QLabel(refusal, this)) {
    setObjectName("frmLogin");
    setWindowTitle(Tr(Text::LoginTitle, uiCodePage));
    // Wide enough for the reason of a refusal on two lines at most.
    setMinimumWidth(380);
    m_user->setObjectName("edUser");
    m_company->setObjectName("edCompany");
    m_password->setObjectName("edPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_refusal->setObjectName("lblRefusal");
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet("color: #b00000");
    m_refusal->setVisible(!refusal.isEmpty());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QFormLayout(this);
    layout->addRow(m_refusal);
    layout->addRow(Tr(Text::LoginUser, uiCodePage), m_user);
    layout->addRow(Tr(Text::LoginCompany, uiCodePage), m_company);
    layout->addRow(Tr(Text::LoginPassword, uiCodePage), m_password);
    layout->setRowVisible(m_password, askPassword);
    layout->addRow(buttons);
    // Focus moves to the password only when user and company both arrived filled and a password is
    // asked for; an empty company counts as missing here, even though its field shows DEMO.
    if (!login.User.empty() && !login.Company.empty() && askPassword) {
        m_password->setFocus();
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// User and company lose surrounding spaces; the password is passed on exactly as typed.
LoginData LoginWindow::Typed() const {
    return {m_user->text().trimmed().toStdString(), m_company->text().trimmed().toStdString(),
            m_password->text().toStdString()};
}

LoginOutcome AskLogin(LoginData& login, bool askPassword, const std::string& uiCodePage,
                      const LoginCheck& check, std::optional<LoginRefusal>& refusal, int tries) {
    // The number in the message falls with each try: with three tries and a refusal already
    // present, the first window says 3 and the next says 2. A tries value of zero or less shows no
    // window and answers Refused.
    for (int left = tries; left > 0; --left) {
        const QString told = refusal ? QString::fromStdString(TrUtf8(Text::LoginWrongTryAgain, uiCodePage,
                                                                     {refusal->Reason, std::to_string(left)}))
                                     : QString();
        LoginWindow window(login, askPassword, told, uiCodePage);
        if (ui::ExecModal(window) != QDialog::Accepted) {
            return LoginOutcome::Cancelled;
        }
        // Both the login and the refusal are overwritten before the outcome is decided, so after
        // Refused they hold the last login typed and its refusal; a cancel leaves both as they
        // were.
        login = window.Typed();
        refusal = check(login);
        if (!refusal) {
            return LoginOutcome::Accepted;
        }
        if (!refusal->TryAgain) {
            return LoginOutcome::Refused;
        }
    }
    return LoginOutcome::Refused;
}

} // namespace corvane::host
