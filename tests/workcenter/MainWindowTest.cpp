// The work center's main window ends the work center with the program
// windows it started: 结束 (Ctrl+Q) and closing the main window close every
// program window as a user would, and a window its user keeps open keeps the
// work center running.

#include "workcenter/MainWindow.h"
#include "platform/ui/Responder.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QTest>

namespace corvane::host {
namespace {

class MainWindowQuit : public testing::Test {
  protected:
    MainWindowQuit() {
        OpenDemoSession(*session, company);
        runner = std::make_unique<ProgramRunner>(session, host, std::vector<std::string>{TEST_PLUGIN_FOLDER});
        window = std::make_unique<MainWindow>(session, *runner);
        window->OnQuit = [this] { ++quits; };
    }

    ~MainWindowQuit() override {
        // The windows go, and are freed, before the runner that started them.
        runner->CloseAll();
        LetPostedEventsRun();
        window.reset();
        LetPostedEventsRun();
    }

    // Starts the test program with a filter that tells its window how to behave.
    void StartTestProgram(const std::string& filter) {
        StartOptions options;
        options.Filter = filter;
        std::string error;
        ASSERT_EQ(runner->Start("TEST01", options, error), 0) << error;
    }

    void ShowAndActivate() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The closed program windows are freed once the close has returned.
    static void LetPostedEventsRun() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
    Variant host{std::make_shared<HostObject>(session, std::make_shared<Pickers>())};
    std::unique_ptr<ProgramRunner> runner;
    std::unique_ptr<MainWindow> window;
    int quits = 0;
};

TEST_F(MainWindowQuit, CtrlQClosesTheProgramWindowsAndEndsTheWorkCenter) {
    StartTestProgram("");
    StartTestProgram("");
    ASSERT_EQ(runner->VisibleCount(), 2);
    ShowAndActivate();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    LetPostedEventsRun();
    EXPECT_EQ(runner->RunningCount(), 0);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowQuit, ClosingTheMainWindowEndsTheWorkCenterToo) {
    StartTestProgram("");
    ShowAndActivate();
    window->close();
    LetPostedEventsRun();
    EXPECT_EQ(runner->RunningCount(), 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(MainWindowQuit, AProgramWindowKeptOpenKeepsTheWorkCenterRunning) {
    StartTestProgram("STAY-OPEN");
    StartTestProgram("");
    ShowAndActivate();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    LetPostedEventsRun();
    EXPECT_EQ(runner->RunningCount(), 1);
    EXPECT_EQ(runner->VisibleCount(), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window->isVisible());
}

// The program list shows the titles the registry keeps in simplified Chinese in traditional
// Chinese under code page 950, and the English titles under 437.
TEST(MainWindowList, ProgramTitlesFollowTheInterfaceCodePage) {
    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    auto session = std::make_shared<Session>();
    OpenDemoSession(*session, company);
    Variant host{std::make_shared<HostObject>(session, std::make_shared<Pickers>())};
    ProgramRunner runner(session, host, {ROVI18_PLUGIN_FOLDER});
    for (const auto& [page, title, adjustments] :
         {std::tuple{"936", "身份类别维护", "薪资调整单"}, {"950", "身份類別維護", "薪資調整單"},
          {"437", "Identity types", "Payroll adjustments"}}) {
        session->UICodePage = page;
        MainWindow window(session, runner);
        ASSERT_EQ(window.Programs()->rowCount(), 2) << page;
        EXPECT_EQ(window.Programs()->item(0, 1)->text().toStdString(), title) << page;
        EXPECT_EQ(window.Programs()->item(1, 1)->text().toStdString(), adjustments) << page;
    }
}

// A notice with a link opens its document from the keyboard (Enter on the message list) and by a
// click on the link; a notice without one does nothing.
TEST_F(MainWindowQuit, ANoticesLinkOpensFromTheMessageList) {
    std::vector<std::string> opened;
    window->OnOpenLink = [&](const std::string& address) { opened.push_back(address); };
    ShowAndActivate();
    Notice plain;
    plain.Text = "plain";
    plain.Html = "plain";
    window->AddNotice(plain);
    QTest::keyClick(window->Messages(), Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
    window->AddNotice(ReadNotice("Pendex:T$$<A href=\"pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01'\">01</A>", "936"));
    window->Messages()->setFocus();
    QTest::keyClick(window->Messages(), Qt::Key_Return);
    emit window->MessageView()->anchorClicked(QUrl(QStringLiteral("pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001=%2702%27")));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01'");
    // The clicked link comes as the browser writes it, and still opens its document.
    DocumentLink link;
    std::string condition;
    EXPECT_EQ(CheckDocumentLink(*session, opened[1], link, condition), LinkRefusal::None) << opened[1];
    EXPECT_EQ(condition, "NA001='02'");
}

} // namespace
} // namespace corvane::host
