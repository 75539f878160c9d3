// The work center's login: the window that asks for the user, the company
// and the password, and the loop that asks again after a refusal that typing
// again may mend (a wrong password), at most three times.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace corvane::host {

struct LoginData {
    std::string User;
    std::string Company;
    std::string Password;
};

// Why a login was refused (UTF-8, in the interface language) and whether typing again may help.
struct LoginRefusal {
    std::string Reason;
    bool TryAgain = false;
};

// Checks a login; nullopt when it is accepted.
using LoginCheck = std::function<std::optional<LoginRefusal>(const LoginData& login)>;

class LoginWindow : public QDialog {
  public:
    // `refusal` (may be empty) tells why the last try was refused; the password is asked for
    // only when the site keeps passwords.
    LoginWindow(const LoginData& login, bool askPassword, const QString& refusal,
                const std::string& uiCodePage, QWidget* parent = nullptr);
    QLineEdit* User() const { return m_user; }
    QLineEdit* Company() const { return m_company; }
    QLineEdit* Password() const { return m_password; }
    QLabel* Refusal() const { return m_refusal; }
    LoginData Typed() const;

  private:
    QLineEdit* m_user;
    QLineEdit* m_company;
    QLineEdit* m_password;
    QLabel* m_refusal;
};

enum class LoginOutcome { Accepted, Cancelled, Refused };

inline constexpr int kLoginTries = 3;

// Shows the login window until `check` accepts what was typed (Accepted), the user cancels
// (Cancelled), a refusal cannot be mended by typing again or the tries are used up (Refused,
// with the last refusal in `refusal`). `refusal` may hold a refusal of the login given on the
// command line, which the first window shows.
LoginOutcome AskLogin(LoginData& login, bool askPassword, const std::string& uiCodePage,
                      const LoginCheck& check, std::optional<LoginRefusal>& refusal, int tries = kLoginTries);

} // namespace corvane::host
