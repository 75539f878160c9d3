// Sign-off from the sender's window to the approvers' inboxes and back, with
// nothing standing in for the workflow: the payroll adjustment window started
// as the host starts it, the work center's counter, the application server's
// sign-off engine and transaction manager, one company database (in this
// process, or served by the application server over the network, each user
// logged in with his own password). The sender sends by the keys, each
// approver decides in the inbox of a work center of his own, and the sender
// sees the outcome and the history in the window: a confirmation approved, a
// rejection edited and sent again, a confirmation taken back through the flow.

#include "appserver/Credentials.h"
#include "appserver/ServerClasses.h"
#include "contracts/HostContract.h"
#include "contracts/WorkflowContract.h"
#include "module/programs/rovi19/Rovi19CF.h"
#include "module/windows/ConfirmDateCF.h"
#include "module/windows/FWDInfo.h"
#include "module/windows/SetWDINFO.h"
#include "platform/sys/SysUtils.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/ui/Responder.h"
#include "workcenter/CompanySession.h"
#include "workcenter/DocumentPrinter.h"
#include "workcenter/HostServices.h"
#include "workcenter/MainWindow.h"
#include "workcenter/ProgramRunner.h"
#include "workcenter/SignoffClient.h"
#include "workcenter/SignoffInbox.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace corvane {
namespace {

namespace wf = contract::workflow;

constexpr const char* kDocument = "20260101002";

class SignoffEndToEnd : public ::testing::TestWithParam<test::Transport> {
protected:
    SignoffEndToEnd() : site(GetParam()) {
        if (GetParam() == test::Transport::Tcp || site.OnPostgreSQL()) {
            server::CredentialStore store(server::CredentialStore::PathIn(site.dir.Folder() + "server/"),
                                          server::HashCost::Minimal);
            for (const char* user : {"LI", "WANG", "ZHAO"}) {
                store.SetPassword(user, std::string("demo-") + user + "-2026");
            }
        }
        // WANG approves first, LI second; the document's own program prints its pages.
        site.Exec("DELETE FROM WDSFL WHERE FL001='ROVI19';"
                  "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'WANG', 1, '主管审核');"
                  "INSERT INTO WDSFL VALUES ('ROVI19', '****', 2, 'U', 'LI', 1, '财务审核');"
                  "UPDATE ADMMB SET MB003='ROVI19' WHERE MB001='ROVI19'");
        sender->ClientPath = site.ClientFolder();
        Open(*sender, "DS");
        senderHost->RenderImages = [this](const host::ImageRequest& request) { return printer.ServeImages(request); };
    }
    ~SignoffEndToEnd() override {
        for (const QPointer<TfrmRovi19>& window : m_windows) {
            delete window.data();
        }
    }
    // A server object of the company for `user`: made in this process, or asked of the served folder
    // with the user's own login, as the work center asks for it.
    DispatchPtr ServerObject(std::string_view className, const std::string& user) {
        if (GetParam() == test::Transport::InProcess && !site.OnPostgreSQL()) {
            return CreateOleObject(className);
        }
        data::GrpcClientOptions options;
        options.User = user;
        options.Password = user == "DS" ? std::string(server::kDemoPassword) : "demo-" + user + "-2026";
        options.Company = "DEMO";
        return data::GrpcRemote::Connect("127.0.0.1", site.Port, std::string(className), options);
    }
    // The work center's session of `user` in DEMO: the company data and the sign-off engine.
    void Open(host::Session& session, const std::string& user) {
        session.User = user;
        session.Company = "DEMO";
        session.DBName = "DEMO";
        ASSERT_EQ(host::OpenCompanyData(session, ServerObject(server::HostDataClass, user)), server::kConnectOk);
        ASSERT_EQ(host::OpenSignoff(session, ServerObject(wf::EngineClass, user)), 0);
    }
    // The sender's window, as the work center starts it for DS.
    TfrmRovi19* OpenWindow() {
        auto* window = test::MakeHostedWindow<TfrmRovi19>(
            site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(senderHost)), "ROVI19C.so");
        m_windows.emplace_back(window);
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->ProfilePath = site.dir.Folder() + "profile";
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        Reread(window);
        return window;
    }
    // Reads the documents again and goes back to the one under sign-off.
    static void Reread(TfrmRovi19* window) {
        window->ApplyCondition(window->dm().cdsMain, "", "");
        ASSERT_TRUE(window->dm().cdsMain.Locate("QA001", Variant(std::string(kDocument))));
        window->UpdateActions();
    }
    static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(window, key, mods);
        QApplication::processEvents();
    }
    // Answers the dialogs of a send by keys, as they come: the confirmation date typed and Enter (when
    // the action asks for one), then the options dialog taken as it is (normal urgency, DS the contact)
    // with Enter in the contact.
    static void AnswerSendDialogs() {
        QTimer::singleShot(0, [] {
            if (auto* dates = qobject_cast<TKtConfirmDateForm*>(QApplication::activeModalWidget())) {
                QApplication::setActiveWindow(dates);
                dates->edDate01->setFocus();
                dates->edDate01->setCursorPosition(0);
                for (const char c : std::string("20260214")) {
                    QTest::keyClick(dates->edDate01, c);
                }
                AnswerSendDialogs();
                QTest::keyClick(dates->edDate01, Qt::Key_Return);
                if (dates->isVisible()) {
                    ADD_FAILURE() << "Enter in the date did not accept the date dialog";
                    dates->btnOK->click();
                }
                return;
            }
            auto* options = qobject_cast<TfrmSetWDINFO*>(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr) << "the options dialog";
            QApplication::setActiveWindow(options);
            options->ed02->setFocus();
            QTest::keyClick(options->ed02, Qt::Key_Return);
            if (options->isVisible()) {
                ADD_FAILURE() << "Enter in the contact did not accept the options dialog";
                QTest::keyClick(options->ed02, Qt::Key_Escape);
            }
        });
    }
    // Ctrl+W: sent for confirmation.
    static void SendByKeys(TfrmRovi19* window) {
        AnswerSendDialogs();
        Press(window, Qt::Key_W, Qt::ControlModifier);
    }
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void LetPostedEventsRun() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // What an approver's inbox showed of the one waiting job.
    struct Seen {
        int Jobs = 0;
        std::string Key;
        int Fields = 0;
        std::string Remark;
        int PageWidth = 0;
        int PageHeight = 0;
    };
    // `user` logs in to a work center of his own, opens the inbox with Ctrl+I, takes the job with
    // Enter, types the opinion and approves (Alt+A) or rejects (Alt+R) it.
    Seen DecideInInbox(const std::string& user, bool approve, const QString& opinion) {
        Seen seen;
        auto session = std::make_shared<host::Session>();
        Open(*session, user);
        if (!session->Workflow.IsDispatch()) {
            return seen;
        }
        host::ProgramRunner runner(session, Variant(), {});
        host::MainWindow main(session, runner);
        main.show();
        QApplication::setActiveWindow(&main);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        QTest::keyClick(&main, Qt::Key_I, Qt::ControlModifier);
        host::SignoffInbox* inbox = main.SignoffInboxWindow();
        if (inbox == nullptr) {
            ADD_FAILURE() << user << " has no inbox";
            return seen;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(inbox));
        QApplication::setActiveWindow(inbox);
        QTableWidget* jobs = inbox->Jobs();
        seen.Jobs = jobs->rowCount();
        if (seen.Jobs == 0) {
            return seen;
        }
        seen.Key = jobs->item(0, 1)->text().toStdString();
        seen.Fields = inbox->Summary()->rowCount();
        if (seen.Fields > 2) {
            seen.Remark = inbox->Summary()->item(2, 1)->text().toStdString();
        }
        if (const QLabel* page = inbox->findChild<QLabel*>("imgPage1")) {
            seen.PageWidth = page->pixmap().width();
            seen.PageHeight = page->pixmap().height();
        }
        jobs->setFocus();
        QTest::keyClick(jobs, Qt::Key_Return);
        EXPECT_TRUE(inbox->Opinion()->hasFocus());
        Type(inbox->Opinion(), opinion);
        QTest::keyClick(inbox, approve ? Qt::Key_A : Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(jobs->rowCount(), 0) << user << " decided the job";
        QTest::keyClick(inbox, Qt::Key_Escape);
        LetPostedEventsRun();
        return seen;
    }
    // Ctrl+Shift+W: the rows of the history dialog (pass, role, result, receiver, approver), closed by
    // Escape.
    static std::vector<std::string> HistoryByKeys(TfrmRovi19* window) {
        std::vector<std::string> rows;
        QTimer::singleShot(0, [&] {
            auto* history = qobject_cast<TfrmWDInfo*>(QApplication::activeModalWidget());
            ASSERT_NE(history, nullptr) << "the history dialog";
            QApplication::setActiveWindow(history);
            const QTableWidget* grid = history->StringGrid1;
            for (int r = 0; r < grid->rowCount(); ++r) {
                QString row;
                for (const int c : {1, 3, 6, 7, 8, 9, 10}) {
                    row += (c == 1 ? "" : "|") + (grid->item(r, c) ? grid->item(r, c)->text() : QString());
                }
                rows.push_back(row.toStdString());
            }
            history->StringGrid1->setFocus();
            QTest::keyClick(history->StringGrid1, Qt::Key_Escape);
        });
        Press(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        return rows;
    }
    std::string Column(const std::string& column) {
        return site.Text("SELECT COALESCE(" + column + ",'') FROM PALQA WHERE QA001='" + kDocument + "'");
    }

    test::DemoSite site;
    std::shared_ptr<host::Session> sender = std::make_shared<host::Session>();
    std::shared_ptr<host::HostObject> senderHost =
        std::make_shared<host::HostObject>(sender, std::make_shared<host::Pickers>());
    host::DocumentPrinter printer{sender};

private:
    std::vector<QPointer<TfrmRovi19>> m_windows;
};

// Every message shown (UTF-8), answered OK.
struct Messages {
    Messages()
        : m_responder([this](const ui::MessageDialogRequest& request) {
              Texts.push_back(request.Text.toStdString());
              return static_cast<int>(ui::mrOk);
          }) {}
    std::string All() const {
        std::string all;
        for (const std::string& text : Texts) {
            all += text + " | ";
        }
        return all;
    }
    std::vector<std::string> Texts;

private:
    ui::ScopedMessageResponder m_responder;
};

TEST_P(SignoffEndToEnd, SentApprovedTwiceConfirmedAndItsHistoryShown) {
    // A remark that holds the summary's own separators.
    site.Exec("UPDATE PALQA SET QA004='加班津贴; 补发1,2月' WHERE QA001='20260101002'");
    Messages messages;
    TfrmRovi19* window = OpenWindow();
    ASSERT_EQ(Trim(window->PrintProgramID), "ROVI19");
    ASSERT_TRUE(window->miGoConfirm->isEnabled());
    SendByKeys(window);
    ASSERT_EQ(Column("QA007"), "S") << messages.All();
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "S");
    window->UpdateActions();
    EXPECT_FALSE(window->btnEdit->isEnabled()) << "the document waits for its approvers";
    EXPECT_FALSE(window->miGoConfirm->isEnabled());
    EXPECT_EQ(site.Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101002'"), "1");

    // WANG sees the job with its summary and its printed page, and approves it.
    const Seen wang = DecideInInbox("WANG", true, QString::fromUtf8("同意，转财务"));
    EXPECT_EQ(wang.Jobs, 1);
    EXPECT_EQ(wang.Key, kDocument);
    EXPECT_EQ(wang.Fields, 3) << "number, date and remark";
    EXPECT_EQ(wang.Remark, "加班津贴; 补发1,2月");
    EXPECT_GT(wang.PageWidth, 0) << "the page printed when it was sent";
    EXPECT_GT(wang.PageHeight, wang.PageWidth) << "a portrait page";
    EXPECT_EQ(Column("QA007"), "S") << "one pass to go";
    EXPECT_EQ(Column("QA005"), "N");

    // LI decides the last pass: the document is confirmed with it.
    // Markup characters in an opinion come back to the sender as they were typed.
    const Seen li = DecideInInbox("LI", true, QString::fromUtf8("金额<500 & 无误"));
    EXPECT_EQ(li.Jobs, 1);
    EXPECT_EQ(Column("QA005"), "Y");
    EXPECT_EQ(Column("QA007"), "3");
    EXPECT_EQ(Column("QA006"), "20260214") << "confirmed with the date the sender typed, not the day of approval";

    // The sender reads the document again: approved and confirmed, and the history lists both passes.
    Reread(window);
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "3");
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA005").AsString(), "Y");
    ASSERT_TRUE(window->miViewWendril->isEnabled());
    const std::vector<std::string> rows = HistoryByKeys(window);
    EXPECT_EQ(rows, (std::vector<std::string>{"1|主管审核|同意: 同意，转财务|WANG|王经理|WANG|王经理",
                                              "2|财务审核|同意: 金额<500 & 无误|LI|李会计|LI|李会计"}))
        << messages.All();
}

TEST_P(SignoffEndToEnd, ARejectedDocumentIsEditedAndSentAgain) {
    Messages messages;
    TfrmRovi19* window = OpenWindow();
    SendByKeys(window);
    ASSERT_EQ(Column("QA007"), "S") << messages.All();

    const Seen wang = DecideInInbox("WANG", false, QString::fromUtf8("金额有误，请更正"));
    EXPECT_EQ(wang.Jobs, 1);
    EXPECT_EQ(Column("QA007"), "2");
    EXPECT_EQ(Column("QA005"), "N") << "nothing was confirmed";

    // Back with the sender: editable and sendable again.
    Reread(window);
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "2");
    EXPECT_TRUE(window->btnEdit->isEnabled());
    ASSERT_TRUE(window->miGoConfirm->isEnabled());
    // The history tells the sender why.
    EXPECT_EQ(HistoryByKeys(window),
              (std::vector<std::string>{"1|主管审核|不同意: 金额有误，请更正|WANG|王经理|WANG|王经理"}));
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Edit) << messages.All();
    Press(window, Qt::Key_Escape);
    EXPECT_EQ(window->State(), TEditState::Browse) << "nothing was changed: Escape leaves the edit";

    messages.Texts.clear();
    SendByKeys(window);
    EXPECT_EQ(Column("QA007"), "S") << messages.All();
    EXPECT_EQ(site.Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101002'"), "1");
    // WANG has it again.
    const Seen again = DecideInInbox("WANG", true, QString::fromUtf8("已更正，同意"));
    EXPECT_EQ(again.Jobs, 1);
    EXPECT_EQ(again.Key, kDocument);
}

TEST_P(SignoffEndToEnd, AConfirmationIsTakenBackThroughTheSameFlow) {
    Messages messages;
    TfrmRovi19* window = OpenWindow();
    SendByKeys(window);
    DecideInInbox("WANG", true, QString::fromUtf8("同意"));
    DecideInInbox("LI", true, QString::fromUtf8("同意"));
    ASSERT_EQ(Column("QA005"), "Y") << messages.All();
    Reread(window);
    // Confirmed and approved: taking the confirmation back goes through sign-off, not directly.
    EXPECT_FALSE(window->btnUnConfirm->isEnabled());
    ASSERT_TRUE(window->miGoUnConfirm->isEnabled());
    AnswerSendDialogs();
    window->miGoUnConfirm->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Column("QA007"), "S") << messages.All();
    EXPECT_EQ(DecideInInbox("WANG", true, QString::fromUtf8("同意取消")).Jobs, 1);
    EXPECT_EQ(Column("QA005"), "Y") << "one pass to go";
    EXPECT_EQ(DecideInInbox("LI", true, QString::fromUtf8("同意取消")).Jobs, 1);
    EXPECT_EQ(Column("QA005"), "N");
    EXPECT_EQ(Column("QA007"), "2");
    // Unconfirmed again, the document is confirmed only through sign-off once more: nothing lets it be
    // confirmed as if that approval were for a confirmation.
    Reread(window);
    EXPECT_TRUE(window->miGoConfirm->isEnabled());
    EXPECT_FALSE(window->miGoUnConfirm->isEnabled());
    EXPECT_FALSE(window->mConfirmErp->isEnabled());
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    EXPECT_TRUE(window->miViewWendril->isEnabled()) << "its history stays at hand";
}

TEST_P(SignoffEndToEnd, TwoOfTheGroupOfThreeDecideAndTheThirdNoLongerSeesTheJob) {
    site.Exec("INSERT INTO ADMUSER VALUES ('ZHAO', '赵出纳', 'FIN', '');"
              "DELETE FROM WDSFL WHERE FL001='ROVI19';"
              "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'FIN', 2, '财务审核');");
    Messages messages;
    TfrmRovi19* window = OpenWindow();
    SendByKeys(window);
    ASSERT_EQ(Column("QA007"), "S") << messages.All();
    EXPECT_EQ(DecideInInbox("LI", true, QString::fromUtf8("同意")).Jobs, 1);
    EXPECT_EQ(Column("QA005"), "N") << "one of two";
    EXPECT_EQ(DecideInInbox("WANG", true, QString::fromUtf8("同意")).Jobs, 1);
    EXPECT_EQ(Column("QA005"), "Y");
    EXPECT_EQ(Column("QA007"), "3");
    EXPECT_EQ(DecideInInbox("ZHAO", true, QString()).Jobs, 0) << "the pass was decided without him";
    Reread(window);
    const std::vector<std::string> rows = HistoryByKeys(window);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "1|财务审核|同意: 同意|LI|李会计|LI|李会计");
    EXPECT_EQ(rows[1], "1|财务审核|同意: 同意|WANG|王经理|WANG|王经理");
    EXPECT_EQ(rows[2].substr(0, rows[2].find('|', 2)), "1|财务审核");
    EXPECT_NE(rows[2].find("|ZHAO|赵出纳||"), std::string::npos) << rows[2] << ": closed without his decision";
}

INSTANTIATE_TEST_SUITE_P(Transports, SignoffEndToEnd,
                         ::testing::Values(test::Transport::InProcess, test::Transport::Tcp),
                         [](const ::testing::TestParamInfo<test::Transport>& info) {
                             return test::TransportName(info.param);
                         });

} // namespace
} // namespace corvane
