// The work center end to end: it runs headless in batch mode with a test
// plug-in, lists the programs of the registry, loads the plug-in, drives its
// controller, hears the notifications, closes the window when the batch is
// done, and ends with status 3 when a program does not start.

#include "appserver/AppServer.h"
#include "appserver/Credentials.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/ServedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

namespace corvane {
namespace {

class WorkCenter : public testing::Test {
protected:
    WorkCenter() {
        test::WriteFile(dir.Path() / "registry.ini",
                        "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() + "client/\nServerPath=" + dir.Folder() + "\n");
        test::WriteFile(dir.Path() / "client/CorvaneC.ini",
                        "[CodePage]\nUICodePage=936\n[WorkDLLPath]\nTests=" TEST_PLUGIN_FOLDER "\nBroken=" +
                            dir.Folder() + "broken/\n");
        // A plug-in file that is no library.
        test::WriteFile(dir.Path() / "broken/BAD01C.so", "not a library");
        server::InitDemoDatabase(dir.Folder() + "DEMO.db");
        server::Database db(dir.Folder() + "DEMO.db");
        db.Exec("INSERT INTO ADMMB (MB001, MB002) VALUES ('TEST01', 'Test program')");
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
    EXPECT_EQ(lines, (std::vector<std::string>{"program ROVI18", "program ROVR18", "program TEST01", "notify TEST01 256",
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
    EXPECT_NE(all.find("message: The program TEST01 could not start: HelmarWorkCenter version too old,please update!"),
              std::string::npos)
        << all;
}

TEST_F(WorkCenter, BatchClosesAWindowThatStaysOpenAndEnds) {
    int exitCode = -1;
    const auto lines = Run("--user DS --company DEMO --program TEST01", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"program ROVI18", "program ROVR18", "program TEST01", "notify TEST01 256",
                                               "notify TEST01 272", "notify TEST01 320", "notify TEST01 304"}));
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
        {"", 1, "needs a password: set CORVANE_PASSWORD"},
        {"CORVANE_PASSWORD=wrong", 1, "password is wrong"},
        {"CORVANE_PASSWORD='right one'", 0, "program ROVI18"},
        // A network server is asked; one that does not answer is reported.
        {"CORVANE_APPSERVER='127.0.0.1;127.0.0.2:1' CORVANE_PASSWORD='right one'", 1, "Cannot reach the application server"},
        {"CORVANE_APPSERVER=':211'", 1, "CORVANE_APPSERVER must name"},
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
    EXPECT_NE(all.find("program ROVI18\nprogram ROVR18\nprogram TEST01\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("message:"), std::string::npos) << all;
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(WorkCenter, AProgramThatDoesNotStartEndsTheBatchWithStatusThree) {
    const std::pair<const char*, const char*> cases[] = {
        {"--program NOPE01", "message: The program NOPE01 cannot be started: its file NOPE01C.so is not in "},
        {"--program BAD01", "message: The program BAD01 cannot be loaded: "},
        {"--program TEST01 --host-version 8001", "message: The program TEST01 could not start: "},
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
    EXPECT_EQ(lines.back(), "message: The user NOBODY cannot log into company DEMO.");
    lines = Run("--user DS --company OTHER", exitCode);
    EXPECT_EQ(exitCode, 1);
    lines = Run("--call-mode x", exitCode);
    EXPECT_EQ(exitCode, 2);
}

} // namespace
} // namespace corvane
