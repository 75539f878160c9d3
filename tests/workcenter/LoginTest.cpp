// The work center's login: a wrong password is asked for again, at most three
// times, with the reason in the interface language; a refusal that typing
// again cannot mend, or cancelling, ends the login at once.

#include "workcenter/Login.h"
#include "platform/ui/Responder.h"
#include "workcenter/WorkCenterText.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

namespace corvane::host {
namespace {

struct Typing {
    std::vector<std::string> Passwords;
    // What each window showed above the fields (empty when it showed nothing).
    std::vector<std::string> Shown;
};

// Answers each login window with the next password, or cancels when there is none left.
ui::ScopedDialogResponder TypeInto(Typing& typing) {
    return ui::ScopedDialogResponder([&typing](QDialog& dialog) {
        auto& window = static_cast<LoginWindow&>(dialog);
        typing.Shown.push_back(window.Refusal()->isVisibleTo(&window) ? window.Refusal()->text().toStdString()
                                                                      : "");
        if (typing.Shown.size() > typing.Passwords.size()) {
            return static_cast<int>(QDialog::Rejected);
        }
        window.Password()->setText(QString::fromStdString(typing.Passwords[typing.Shown.size() - 1]));
        return static_cast<int>(QDialog::Accepted);
    });
}

TEST(Login, AWrongPasswordIsAskedForAgainThreeTimesInTheInterfaceLanguage) {
    struct Case {
        const char* Page;
        std::vector<std::string> Passwords;
        LoginOutcome Outcome;
        std::vector<std::string> Shown;
    };
    const Case cases[] = {
        {"936",
         {"wrong", "wrong", "right"},
         LoginOutcome::Accepted,
         {"", "用户名或密码不对：请再输入一次（还可以试 2 次）。",
          "用户名或密码不对：请再输入一次（还可以试 1 次）。"}},
        {"950",
         {"wrong", "wrong", "wrong", "right"},
         LoginOutcome::Refused,
         {"", "使用者名稱或密碼不對：請再輸入一次（還可以試 2 次）。",
          "使用者名稱或密碼不對：請再輸入一次（還可以試 1 次）。"}},
        {"437",
         {"wrong", "right"},
         LoginOutcome::Accepted,
         {"", "The user name or the password is wrong: type them again (2 more tries)."}},
        {"936",
         {"wrong"},
         LoginOutcome::Cancelled,
         {"", "用户名或密码不对：请再输入一次（还可以试 2 次）。"}},
    };
    for (const Case& c : cases) {
        Typing typing{c.Passwords, {}};
        const auto responder = TypeInto(typing);
        int checks = 0;
        const LoginCheck check = [&](const LoginData& login) -> std::optional<LoginRefusal> {
            ++checks;
            EXPECT_EQ(login.User, "DS");
            if (login.Password == "right") {
                return std::nullopt;
            }
            return LoginRefusal{TrUtf8(Text::LoginWrong, c.Page), true};
        };
        LoginData login{"DS", "DEMO", ""};
        std::optional<LoginRefusal> refusal;
        EXPECT_EQ(AskLogin(login, true, c.Page, check, refusal), c.Outcome) << c.Page;
        EXPECT_EQ(typing.Shown, c.Shown) << c.Page;
        EXPECT_EQ(refusal.has_value(), c.Outcome != LoginOutcome::Accepted) << c.Page;
        EXPECT_LE(checks, kLoginTries);
    }
}

TEST(Login, ARefusalThatTypingCannotMendEndsAtOnce) {
    Typing typing{{"any", "any"}, {}};
    const auto responder = TypeInto(typing);
    LoginData login{"DS", "DEMO", ""};
    std::optional<LoginRefusal> refusal;
    const LoginCheck unreachable = [](const LoginData&) {
        return std::optional<LoginRefusal>(LoginRefusal{"no server answers", false});
    };
    EXPECT_EQ(AskLogin(login, true, "936", unreachable, refusal), LoginOutcome::Refused);
    EXPECT_EQ(typing.Shown.size(), 1u);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Reason, "no server answers");
}

} // namespace
} // namespace corvane::host
