// The work center end to end: it runs headless in batch mode with a test
// plug-in, lists the programs of the registry that have a plug-in, loads the
// plug-in, drives its controller, hears the notifications, closes the window
// when the batch is done, and ends with status 3 when a program does not
// start. Its messages follow the interface code page of the settings file,
// and say what is wrong with the configuration and where. A company kept on
// PostgreSQL opens in process and over the network.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"

#include "appserver/Database.h"
#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"
#include "tests/workcenter/PdfText.h"
#include "tests/workcenter/ServedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/wait.h>

namespace corvane {
namespace {

class WorkCenter : public testing::Test {
protected:
    WorkCenter() {
        test::WriteFile(dir.Path() / "registry.ini",
                        "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() + "client/\nServerPath=" + dir.Folder() + "\n");
        WriteClientSettings("936");
        // A plug-in file that is no library.
        test::WriteFile(dir.Path() / "broken/BAD01C.so", "not a library");
        server::InitDemoDatabase(dir.Folder() + "DEMO.db");
        server::Database db(dir.Folder() + "DEMO.db");
        db.Exec("INSERT INTO ADMMB (MB001, MB002) VALUES ('TEST01', 'Test program')");
    }

    // The client configuration with an interface code page; the work folders hold the test
    // plug-in, the identity-type program and a broken plug-in.
    void WriteClientSettings(const std::string& uiCodePage) {
        test::WriteFile(dir.Path() / "client/CorvaneC.ini",
                        "[CodePage]\nUICodePage=" + uiCodePage + "\n[WorkDLLPath]\nTests=" TEST_PLUGIN_FOLDER
                        "\nPrograms=" ROVI18_PLUGIN_FOLDER "\nBroken=" + dir.Folder() + "broken/\n");
    }

    // The work center's alert logs.
    std::string Log() {
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "client/Log")) {
            log += test::ReadFile(entry.path());
        }
        return log;
    }

    static std::string Joined(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        return text;
    }

    // Runs the work center in batch mode; answers its output lines and sets the exit code.
    std::vector<std::string> Run(const std::string& arguments, int& exitCode, const std::string& environment = "") {
        // The test's environment comes last, so that it may name another database folder.
        const std::string command = "CORVANE_REGISTRY=" + dir.Folder() + "registry.ini CORVANE_DB_FOLDER=" + dir.Folder() +
                                    " " + environment + " QT_QPA_PLATFORM=offscreen " WORKCENTER_PATH " --batch " +
                                    arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::vector<std::string> lines;
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            lines.push_back(line);
        }
        const int status = pipe ? pclose(pipe) : -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return lines;
    }

    test::TempDir dir;
};

TEST_F(WorkCenter, StartsAPluginDrivesItAndFreesIt) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO --program TEST01 --filter CLOSE-ON-SHOW", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"program ROVI18", "program ROVI19", "program TEST01", "notify TEST01 256",
                                               "notify TEST01 272", "notify TEST01 320", "notify TEST01 288",
                                               "notify TEST01 304"}));
}

TEST_F(WorkCenter, APluginRefusingTheVersionGivesItsMessages) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO --program TEST01 --host-version 7999", exitCode);
    EXPECT_EQ(exitCode, 3);
    const std::string all = [&] {
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        return text;
    }();
    EXPECT_NE(all.find("message: HelmarWorkCenter version too old,please update.\n"), std::string::npos) << all;
    EXPECT_NE(all.find("message: HelmarWorkCenter version too old,please update!\n"), std::string::npos) << all;
    EXPECT_NE(all.find("message: 作业 TEST01 无法启动：HelmarWorkCenter version too old,please update!"),
              std::string::npos)
        << all;
}

TEST_F(WorkCenter, BatchClosesAWindowThatStaysOpenAndEnds) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO --program TEST01", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"program ROVI18", "program ROVI19", "program TEST01", "notify TEST01 256",
                                               "notify TEST01 272", "notify TEST01 320", "notify TEST01 304"}));
}

// The report program ROVR18 is registered but has no plug-in: it is not offered, and the log says why.
TEST_F(WorkCenter, AProgramWithoutAPlugInIsNotListedAndTheLogSaysWhy) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"program ROVI18", "program ROVI19", "program TEST01"}));
    EXPECT_NE(Log().find("作业 ROVR18 列在作业表中，但 " TEST_PLUGIN_FOLDER), std::string::npos) << Log();
}

TEST_F(WorkCenter, UnexpectedErrorsAreShownAndWrittenToTheAlertLog) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO --program TEST01 --filter FAIL-AFTER-SHOW", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "message: a fault in a handler"), lines.end());
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "client/Log")) {
        log += test::ReadFile(entry.path());
    }
    EXPECT_NE(log.find("a fault in a handler"), std::string::npos) << log;
}

// A site that keeps passwords: the work center logs in only with the right one,
// and tells and logs why it refuses.
TEST_F(WorkCenter, ASiteWithPasswordsAsksForTheRightOne) {
    {
        server::CredentialStore store(server::CredentialStore::PathIn(dir.Folder()), server::HashCost::Minimal);
        store.SetPassword("DS", "right one");
    }
    struct Case {
        const char* Environment;
        int Exit;
        const char* Shown;
    };
    const Case cases[] = {
        {"", 1, "message: 用户 DS 需要密码：请设定 CORVANE_PASSWORD。"},
        {"CORVANE_PASSWORD=wrong", 1, "message: 用户 DS 无法登录公司 DEMO：用户名或密码不对。"},
        {"CORVANE_PASSWORD='right one'", 0, "program ROVI18"},
        // A network server is asked; one that does not answer is reported.
        {"CORVANE_APPSERVER='127.0.0.1;127.0.0.2:1' CORVANE_PASSWORD='right one'", 1,
         "message: 用户 DS 无法登录公司 DEMO：无法连接应用服务器 127.0.0.1;127.0.0.2:1（"},
        {"CORVANE_APPSERVER=':211'", 1, "message: CORVANE_APPSERVER 应写成 主机:端口，而不是“:211”。"},
    };
    for (const Case& c : cases) {
        int exitCode = -1;
        const auto lines = Run("--user DS --company DEMO", exitCode, c.Environment);
        std::string all;
        for (const auto& line : lines) {
            all += line + "\n";
        }
        EXPECT_EQ(exitCode, c.Exit) << c.Environment << "\n" << all;
        EXPECT_NE(all.find(c.Shown), std::string::npos) << c.Environment << "\n" << all;
    }
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "client/Log")) {
        log += test::ReadFile(entry.path());
    }
    EXPECT_NE(log.find("Login of DS to DEMO refused"), std::string::npos) << log;
}

// The print request crosses the plug-in boundary as a program sends it and is printed to PDF.
TEST_F(WorkCenter, APrintRequestOfAProgramIsPrinted) {
    const std::string pdf = dir.Folder() + "printed.pdf";
    int exitCode = -1;
    auto lines = Run("--user DS --company DEMO --program TEST01 --filter PRINT-ON-SHOW:01 --print-to " + pdf, exitCode);
    EXPECT_EQ(exitCode, 0);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("message:"), std::string::npos) << line;
    }
    EXPECT_TRUE(std::filesystem::exists(pdf));

    lines = Run("--user DS --company DEMO --program TEST01 --filter PRINT-ON-SHOW:99 --print-to " + pdf, exitCode);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "message: 单据 99 不存在。"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "message: the document was not printed"), lines.end());
    // A batch run that was to print and printed nothing does not end as done.
    EXPECT_EQ(exitCode, 4);
    EXPECT_EQ(lines.back(), "message: 没有打印任何单据到 " + pdf + "。");
}

// The identity type is printed as its window shows it: the window's labels (the company's
// layout captions the name 类别名称), the shares as percentages and the coded values with their texts.
TEST_F(WorkCenter, APrintedDocumentShowsWhatItsWindowShows) {
    const std::string pdf = dir.Folder() + "printed.pdf";
    int exitCode = -1;
    const auto lines =
        Run("--user DS --company DEMO --program ROVI18 --filter \"NA001='01'\" --print-to " + pdf, exitCode);
    ASSERT_EQ(exitCode, 0) << Joined(lines);
    // Words and titles wrap in the table's narrow columns.
    std::string text = test::PdfText(pdf);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
               text.end());
    for (const char* shown : {"身份别", "类别名称", "正式员工", "员工负担比率", "资方负担比率", "基数类型", "20.00%", "70.00%",
                              "0:整数", "0:四舍五入", "劳保投保薪资"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
    // Not the stored values, nor the field dictionary's labels the window does not show.
    for (const char* hidden : {"0.2", "公司负担比率", "计算基准"}) {
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << "\n" << text;
    }
}

// With a server on the network the work center's own database folder holds no
// company at all: the program list, the program's start and the printed
// document all come from the server.
TEST_F(WorkCenter, TheCompanyDataComesFromTheServerNotFromAFileOfItsOwn) {
    std::filesystem::create_directories(dir.Path() / "empty");
    host::ServedFolder served(dir.Folder());
    const std::string environment = "CORVANE_DB_FOLDER=" + dir.Folder() + "empty/ CORVANE_APPSERVER=127.0.0.1:" +
                                     std::to_string(served.Port) + " CORVANE_PASSWORD=" + server::kDemoPassword;
    const std::string pdf = dir.Folder() + "printed.pdf";
    int exitCode = -1;
    const auto lines =
        Run("--user DS --company DEMO --program TEST01 --filter PRINT-ON-SHOW:01 --print-to " + pdf, exitCode, environment);
    std::string all;
    for (const auto& line : lines) {
        all += line + "\n";
    }
    EXPECT_EQ(exitCode, 0) << all;
    EXPECT_NE(all.find("program ROVI18\nprogram ROVI19\nprogram TEST01\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("message:"), std::string::npos) << all;
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(WorkCenter, AProgramThatDoesNotStartEndsTheBatchWithStatusThree) {
    const std::pair<const char*, const char*> cases[] = {
        {"--program NOPE01", "message: 作业 NOPE01 无法启动：" TEST_PLUGIN_FOLDER ", "},
        {"--program BAD01", "message: 作业 BAD01 无法载入："},
        {"--program TEST01 --host-version 8001", "message: 作业 TEST01 无法启动："},
    };
    for (const auto& [arguments, message] : cases) {
        int exitCode = -1;
        const auto lines = Run(std::string("--user DS --company DEMO ") + arguments, exitCode);
        EXPECT_EQ(exitCode, 3) << arguments;
        ASSERT_FALSE(lines.empty()) << arguments;
        EXPECT_EQ(lines.back().rfind(message, 0), 0u) << lines.back();
    }
}

TEST_F(WorkCenter, HelpPrintsTheUsage) {
    for (const char* option : {"--help", "-h"}) {
        int exitCode = -1;
        const auto lines = Run(option, exitCode);
        EXPECT_EQ(exitCode, 0);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Usage: workcenter [options]");
    }
}

TEST_F(WorkCenter, UnknownUsersAndBadOptionsAreRefused) {
    int exitCode = -1;
    auto lines = Run("--user NOBODY --company DEMO", exitCode);
    EXPECT_EQ(exitCode, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "message: 公司 DEMO 没有用户 NOBODY。");
    lines = Run("--user DS --company OTHER", exitCode);
    EXPECT_EQ(exitCode, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "message: 公司 OTHER 没有数据库：找不到 " + dir.Folder() + "OTHER.db。");
    lines = Run("--call-mode x", exitCode);
    EXPECT_EQ(exitCode, 2);
}

// A batch run cannot ask for the login, and --print-to alone names nothing to print: both are
// refused as bad options instead of ending as done having done nothing.
TEST_F(WorkCenter, ABatchWithoutALoginAndPrintToAloneAreRefused) {
    for (const char* arguments : {"", "--user DS", "--company DEMO --program TEST01", "--user DS --company DEMO --print-to x.pdf"}) {
        int exitCode = -1;
        Run(arguments, exitCode);
        EXPECT_EQ(exitCode, 2) << arguments;
    }
}

// The work center's messages follow the interface code page of the client configuration.
TEST_F(WorkCenter, MessagesFollowTheInterfaceCodePage) {
    {
        server::CredentialStore store(server::CredentialStore::PathIn(dir.Folder()), server::HashCost::Minimal);
        store.SetPassword("DS", "right one");
        store.SetPassword("NOBODY", "right one");
    }
    test::WriteFile(dir.Path() / "damaged/DEMO.db", std::string(4096, 'x'));
    std::filesystem::copy_file(server::CredentialStore::PathIn(dir.Folder()),
                               server::CredentialStore::PathIn(dir.Folder() + "damaged/"));
    struct Case {
        const char* Page;
        const char* Arguments;
        const char* Environment;
        std::string Shown;
    };
    const std::string damaged = "CORVANE_DB_FOLDER=" + dir.Folder() + "damaged/ CORVANE_PASSWORD='right one'";
    const Case cases[] = {
        {"936", "--user DS --company DEMO", "CORVANE_PASSWORD=wrong", "用户 DS 无法登录公司 DEMO：用户名或密码不对。"},
        {"950", "--user DS --company DEMO", "CORVANE_PASSWORD=wrong", "使用者 DS 無法登入公司 DEMO：使用者名稱或密碼不對。"},
        {"437", "--user DS --company DEMO", "CORVANE_PASSWORD=wrong",
         "The user DS cannot log into company DEMO: The user name or the password is wrong."},
        {"950", "--user NOBODY --company DEMO", "CORVANE_PASSWORD='right one'", "公司 DEMO 沒有使用者 NOBODY。"},
        {"437", "--user NOBODY --company DEMO", "CORVANE_PASSWORD='right one'", "The company DEMO has no user NOBODY."},
        {"950", "--user DS --company DEMO --program NOPE01", "CORVANE_PASSWORD='right one'", "作業 NOPE01 無法啟動："},
        {"437", "--user DS --company DEMO --program NOPE01", "CORVANE_PASSWORD='right one'",
         "The program NOPE01 cannot be started: its file NOPE01C.so is not in "},
        {"936", "--user DS --company DEMO", damaged.c_str(), "公司 DEMO 的数据库已损坏，无法读取（"},
        {"950", "--user DS --company DEMO", damaged.c_str(), "公司 DEMO 的資料庫已損壞，無法讀取（"},
        {"437", "--user DS --company DEMO", damaged.c_str(), "The database of company DEMO is damaged and cannot be read ("},
    };
    for (const Case& c : cases) {
        WriteClientSettings(c.Page);
        int exitCode = -1;
        const auto lines = Run(c.Arguments, exitCode, c.Environment);
        const std::string all = Joined(lines);
        EXPECT_NE(exitCode, 0) << c.Page << " " << c.Arguments;
        EXPECT_NE(all.find("message: " + c.Shown), std::string::npos) << c.Page << " " << c.Arguments << "\n" << all;
    }
}

// A configuration the work center cannot use is named with what is wrong and where, not
// reported as a missing plug-in or a missing database.
TEST_F(WorkCenter, ConfigurationFaultsSayWhatIsWrongAndWhere) {
    const std::string settings = dir.Folder() + "registry.ini";
    const std::string client = dir.Folder() + "client/CorvaneC.ini";
    struct Case {
        const char* Name;
        std::function<void()> Break;
        std::string Environment;
        std::string Shown;
    };
    const Case cases[] = {
        {"no client file", [&] { std::filesystem::remove(client); }, "CORVANE_ACP=936",
         "找不到客户端设定文件 " + client + "（设定库 " + settings + " 的 ClientPath 下）。"},
        {"a broken client file", [&] { test::WriteFile(client, "\x89PNG\r\n\x1a\nnot a settings file"); },
         "CORVANE_ACP=936", "客户端设定文件 " + client + " 不是设定文件：其中没有任何 [节]。"},
        {"no server folder",
         [&] { test::WriteFile(settings, "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() + "client/\n"); },
         "CORVANE_DB_FOLDER=", "设定库 " + settings + " 的 [Software\\KTC\\Corvane] 没有 ServerPath：找不到公司数据库"},
        {"no settings store", [&] { std::filesystem::remove(settings); }, "CORVANE_ACP=936",
         "设定库 " + settings + " 不存在，或其中没有 [Software\\KTC\\Corvane] 一节。"},
    };
    const std::string kept = test::ReadFile(settings);
    for (const Case& c : cases) {
        test::WriteFile(settings, kept);
        WriteClientSettings("936");
        c.Break();
        int exitCode = -1;
        const std::string all = Joined(Run("--user DS --company DEMO --program ROVI18", exitCode, c.Environment));
        EXPECT_EQ(exitCode, 1) << c.Name << "\n" << all;
        EXPECT_NE(all.find("message: " + c.Shown), std::string::npos) << c.Name << "\n" << all;
    }
}

// A company kept on PostgreSQL, as the server configuration names it, opens in the work center
// made in process and through an application server on the network; the printed document
// comes from the PostgreSQL database (its name there differs from the file's).
TEST_F(WorkCenter, ACompanyOnPostgreSQLOpensInProcessAndOverTheNetwork) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    server::InitDemoDatabase(pg.Locator());
    server::Database(pg.Locator()).Exec("UPDATE PALNA SET NA002='库中员工' WHERE NA001='01'");
    test::WriteFile(dir.Path() / "CorvaneS.ini", pg.ServerSettings());
    // The file of the folder is not the company's database any more.
    std::filesystem::remove(dir.Path() / "DEMO.db");
    const test::ScopedEnv registry("CORVANE_REGISTRY", dir.Folder() + "registry.ini");
    host::ServedFolder served(dir.Folder());
    const std::string password = std::string("CORVANE_PASSWORD=") + server::kDemoPassword;
    const std::pair<const char*, std::string> routes[] = {
        {"in process", password},
        {"network", password + " CORVANE_APPSERVER=127.0.0.1:" + std::to_string(served.Port)},
    };
    for (const auto& [route, environment] : routes) {
        const std::string pdf = dir.Folder() + "printed.pdf";
        std::filesystem::remove(pdf);
        int exitCode = -1;
        const auto lines = Run("--user DS --company DEMO --program ROVI18 --filter \"NA001='01'\" --print-to " + pdf,
                               exitCode, environment);
        EXPECT_EQ(exitCode, 0) << route << "\n" << Joined(lines);
        EXPECT_EQ(lines.front(), "program ROVI18") << route << "\n" << Joined(lines);
        EXPECT_NE(test::PdfText(pdf).find("库中员工"), std::string::npos) << route;
    }
}

} // namespace
} // namespace corvane
