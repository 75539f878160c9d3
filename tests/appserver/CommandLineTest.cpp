// `appserver init` and `appserver passwd` as an administrator runs them: the
// demo company made on either engine with its passwords, made again without
// putting back what its users deleted, arguments checked before anything is
// made, one certificate for several server names, a failed making that leaves
// nothing, and a password asked twice on a terminal without being shown.

#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/PgConnection.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::server {
namespace {

struct Outcome {
    int Status = -1;
    std::string Output; // standard output and error together
};

// Runs the appserver program with `arguments`, standard input from /dev/null.
Outcome Appserver(const std::vector<std::string>& arguments) {
    std::string command = APPSERVER_PATH;
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    command += " </dev/null 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        run.Output += buffer;
    }
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int64_t Count(const std::string& locator, const std::string& sql) {
    Database db(locator);
    Statement count(db, sql);
    return count.Step() ? count.Int(0) : -1;
}

// The company of a test on one engine: an SQLite file, or a fresh PostgreSQL database.
struct Company {
    explicit Company(Backend backend) {
        if (backend == Backend::PostgreSQL) {
            pg = std::make_unique<test::PgScratch>();
            Locator = pg->Locator();
        } else {
            Locator = dir.Folder() + "DEMO.db";
        }
    }
    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::string Locator;
};

class InitCommand : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::PostgreSQL && !test::PgScratch::Available()) {
            GTEST_SKIP() << test::PgScratch::kSkipReason;
        }
    }
};

TEST_P(InitCommand, MakesTheDemoWithItsPasswordsAndAgainKeepsWhatItsUsersDeletedOrChanged) {
    Company company(GetParam());
    const std::string folder = company.dir.Folder();
    Outcome first = Appserver({"init", company.Locator, "--folder", folder});
    ASSERT_EQ(first.Status, 0) << first.Output;
    EXPECT_NE(first.Output.find("Demo company database ready"), std::string::npos) << first.Output;
    ASSERT_TRUE(std::filesystem::exists(CredentialStore::PathIn(folder)));
    CredentialStore(CredentialStore::PathIn(folder), HashCost::Minimal).Check("DS", kDemoPassword);
    // The demo user's settings of all programs are there.
    EXPECT_EQ(Count(company.Locator, "SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='DS' AND "
                                     "PROGRAM='********************'"),
              1);

    {
        Database db(company.Locator);
        db.Exec("DELETE FROM PALNA WHERE NA001='02'");
        db.Exec("UPDATE PALNA SET NA002='renamed' WHERE NA001='01'");
        db.Exec("DELETE FROM USERDEFINE WHERE USER_ID='DS'");
    }
    Outcome again = Appserver({"init", company.Locator, "--folder", folder});
    ASSERT_EQ(again.Status, 0) << again.Output;
    EXPECT_NE(again.Output.find("holds a company already"), std::string::npos) << again.Output;
    EXPECT_EQ(Count(company.Locator, "SELECT COUNT(*) FROM PALNA WHERE NA001='02'"), 0);
    EXPECT_EQ(Count(company.Locator, "SELECT COUNT(*) FROM PALNA WHERE NA001='01' AND NA002='renamed'"), 1);
    EXPECT_EQ(Count(company.Locator, "SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='DS'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, InitCommand, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

// Every argument is checked before the database is made: a mistyped one makes nothing.
TEST(InitArguments, AreCheckedBeforeTheDatabaseIsMade) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments; // after the database
        int Status;
        const char* Says;
    };
    const Case cases[] = {
        {"BadHost", {"--certificate", "@/site", "--host", "one.example,bad name!"}, 2, "is not a host name"},
        {"HostWithoutCertificate", {"--host", "one.example"}, 2, "give --certificate"},
        {"CertificateFolderMissing", {"--certificate", "@/absent/site"}, 1, "folder of the certificate"},
        {"PasswordFolderMissing", {"--folder", "@/absent"}, 1, "folder for the users' passwords"},
        {"UnknownOption", {"--hosts", "one.example"}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        const std::string database = dir.Folder() + "DEMO.db";
        std::vector<std::string> arguments = {"init", database};
        for (std::string argument : c.Arguments) {
            if (argument.starts_with("@")) {
                argument = dir.Path().string() + argument.substr(1);
            }
            arguments.push_back(argument);
        }
        const Outcome run = Appserver(arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
        EXPECT_FALSE(std::filesystem::exists(database));
        EXPECT_FALSE(std::filesystem::exists(CredentialStore::PathIn(dir.Folder())));
    }
}

// One certificate for the servers of a site: every name given, repeated or in a comma list.
TEST(InitArguments, OneCertificateNamesEveryHost) {
    test::TempDir dir;
    const Outcome run = Appserver({"init", dir.Folder() + "DEMO.db", "--certificate", dir.Folder() + "site", "--host",
                               "first.example, 192.0.2.7", "--host", "second.example"});
    ASSERT_EQ(run.Status, 0) << run.Output;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((dir.Folder() + "site.crt").c_str(), "r"), &std::fclose);
    ASSERT_TRUE(file);
    std::unique_ptr<X509, void (*)(X509*)> certificate(PEM_read_X509(file.get(), nullptr, nullptr, nullptr),
                                                       &X509_free);
    ASSERT_TRUE(certificate);
    for (const char* host : {"first.example", "second.example", "localhost"}) {
        EXPECT_EQ(X509_check_host(certificate.get(), host, 0, 0, nullptr), 1) << host;
    }
    for (const char* address : {"192.0.2.7", "127.0.0.1"}) {
        EXPECT_EQ(X509_check_ip_asc(certificate.get(), address, 0), 1) << address;
    }
    EXPECT_EQ(X509_check_host(certificate.get(), "third.example", 0, 0, nullptr), 0);
}

// A company that cannot be made on PostgreSQL (here: its user may not create the reading role)
// leaves neither a database nor passwords behind, and says so.
TEST(InitCommandOnPostgreSQL, AFailedMakingLeavesNothing) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    const std::string admin = std::getenv("CORVANE_PG_TEST");
    const std::string role = "corvane_norole_" + std::to_string(getpid());
    const std::string name = "corvane_failed_" + std::to_string(getpid());
    pg::Connection(admin).Exec("CREATE ROLE " + role + " LOGIN CREATEDB");
    struct Drop {
        std::string Admin, Role, Name;
        ~Drop() {
            try {
                pg::Connection connection(Admin);
                connection.Exec("DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)");
                connection.Exec("DROP ROLE IF EXISTS corvane_read_" + Name);
                connection.Exec("DROP ROLE IF EXISTS " + Role);
            } catch (const std::exception&) {
                // The cluster goes at the end of the run anyway.
            }
        }
    } drop{admin, role, name};
    test::TempDir dir;
    // The keys given last stand (libpq).
    const Outcome run = Appserver({"init", "pg:" + admin + " user=" + role + " dbname=" + name, "--folder", dir.Folder()});
    EXPECT_EQ(run.Status, 1) << run.Output;
    EXPECT_NE(run.Output.find("was not made"), std::string::npos) << run.Output;
    EXPECT_THROW(pg::Connection(admin, name.c_str()), EDatabaseFailure) << "the database made for the company stays";
    EXPECT_FALSE(std::filesystem::exists(CredentialStore::PathIn(dir.Folder())));
}

// `appserver passwd` on a terminal: the password is asked twice and never shown.
class PasswordOnTerminal : public ::testing::Test {
protected:
    // Runs `appserver passwd folder DS` on a terminal, typing `typed` line by line as each prompt
    // appears; answers what the terminal showed and the exit status.
    Outcome Type(const std::string& folder, const std::vector<std::string>& typed) {
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            unsetenv("CORVANE_PASSWORD");
            execl(APPSERVER_PATH, "appserver", "passwd", folder.c_str(), "DS", static_cast<char*>(nullptr));
            _exit(127);
        }
        Outcome run;
        size_t answered = 0;
        size_t prompts = 0;
        char buffer[256];
        for (;;) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            run.Output.append(buffer, static_cast<size_t>(got));
            // A prompt ends in ": " and waits for its line.
            for (size_t at = run.Output.find(": ", prompts); at != std::string::npos;
                 at = run.Output.find(": ", prompts)) {
                prompts = at + 2;
                if (answered < typed.size()) {
                    const std::string line = typed[answered++] + "\n";
                    EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
                }
            }
        }
        close(master);
        int status = 0;
        waitpid(child, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};

TEST_F(PasswordOnTerminal, IsAskedTwiceWithoutBeingShownAndTwoDifferentOnesChangeNothing) {
    test::TempDir dir;
    InitDemoCredentials(dir.Folder());
    const std::string store = CredentialStore::PathIn(dir.Folder());

    const Outcome same = Type(dir.Folder(), {"Terminal-Secret-1", "Terminal-Secret-1"});
    EXPECT_EQ(same.Status, 0) << same.Output;
    EXPECT_EQ(same.Output.find("Terminal-Secret-1"), std::string::npos) << "the password was shown: " << same.Output;
    EXPECT_NE(same.Output.find("again"), std::string::npos) << same.Output;
    EXPECT_NO_THROW(CredentialStore(store, HashCost::Minimal).Check("DS", "Terminal-Secret-1"));

    const Outcome differ = Type(dir.Folder(), {"Terminal-Secret-2", "Terminal-Secret-3"});
    EXPECT_EQ(differ.Status, 1) << differ.Output;
    EXPECT_NE(differ.Output.find("differ"), std::string::npos) << differ.Output;
    EXPECT_NO_THROW(CredentialStore(store, HashCost::Minimal).Check("DS", "Terminal-Secret-1"));
}

} // namespace
} // namespace corvane::server
