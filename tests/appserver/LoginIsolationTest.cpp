// The network server keeps companies and users apart: every server object
// is bound to its login's user and company, client SQL reads no rows it may
// not, failing logins are slowed and then locked out, and an unknown user
// answers as slowly as a real one.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/transport/GrpcTransport.h"

#include "platform/transport/proto/appserver.grpc.pb.h"

#include "tests/appserver/Daemon.h"
#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace corvane::server {
namespace {

namespace pb = corvane::transport;
using Clock = std::chrono::steady_clock;

// Two company databases in one folder, DEMO and OTHER, both knowing the user
// DS; a server that asks for logins and binds its objects to them.
class TwoCompanies : public testing::Test {
  protected:
    // Builds two company databases in a temporary folder, DEMO and OTHER, each initialised as a
    // demo database, then registers the server classes over that folder and starts a gRPC server.
    // The server checks each login against a credential store that knows only DS, and binds every
    // object it creates to the login's user and company. The databases are filled before the
    // server starts, so every case sees the same rows.
    TwoCompanies() {
        InitDemoDatabase(dir.Folder() + "DEMO.db");
        InitDemoDatabase(dir.Folder() + "OTHER.db");
        {
            // The block scope destroys both handles before the server classes and the server open
            // the same files.
            Database other(dir.Folder() + "OTHER.db");
            other.Exec("INSERT INTO ADMCOMPANY VALUES ('OTHER', 'Other', 'OTHER')");
            // Every NA002 in OTHER becomes 'secret', so any row that leaks from OTHER shows up in
            // the text that GetRecords returns.
            other.Exec("UPDATE PALNA SET NA002='secret'");
            Database demo(dir.Folder() + "DEMO.db");
            // The scheme belongs to ADMIN, not DS. Its VCONDITION is NA001='07' (the doubled
            // quotes are SQL escapes), which the sub-select case below matches with LIKE 'NA001%'.
            demo.Exec("INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, CREATE_DATE) "
                      "VALUES ('theirs', 'ADMIN', 'ROVI18', 'NA001=''07''', 0, '20260101')");
        }
        RegisterServerClasses(FolderDatabases(dir.Folder()));
        // The store lives in the same folder as the databases; DS's password is the demo password
        // that Daemon::DemoLogin sends.
        store = std::make_shared<CredentialStore>(CredentialStore::PathIn(dir.Folder()), HashCost::Minimal);
        store->SetPassword("DS", kDemoPassword);
        data::GrpcServerOptions options;
        // The third argument is ignored. A refusal is whatever Check throws, as the unknown-user
        // test below shows with ELoginRefusal.
        options.CheckLogin = [this](const std::string& user, const std::string& password, const std::string&) {
            store->Check(user, password);
        };
        // Each object made through the server is tied to the user and company of the login that
        // created it, whatever its own Connect call later asks for.
        options.OnCreate = [](Dispatch& object, const std::string& user, const std::string& company) {
            BindToLogin(object, user, company);
        };
        server = std::make_unique<data::GrpcServer>(std::move(options));
        server->Start();
    }
    // Connects as the demo login, DS of DEMO, and creates an object of the named class on this
    // fixture's server.
    std::shared_ptr<data::GrpcRemote> Remote(const char* className) {
        return data::GrpcRemote::Connect("127.0.0.1", server->Port(), className, Daemon::DemoLogin());
    }

    // Members are destroyed in reverse order, so the server stops before the store goes, and the
    // folder is removed last.
    test::TempDir dir;
    std::shared_ptr<CredentialStore> store;
    std::unique_ptr<data::GrpcServer> server;
};

// Opens the user's saved schemes with a condition; answers the refusal, or the rows read.
std::string SchemesWith(const std::shared_ptr<data::IProviderConnection>& providers, const char16_t* condition) {
    // The condition goes in as the first element of the data request. Open throws when the server
    // refuses it, and that refusal comes back with the "refused: " prefix the tests look for.
    data::ClientDataSet schemes("cdsConSave");
    schemes.SetRemoteServer(providers);
    schemes.SetProviderName("pvdConSave");
    schemes.DataRequest(VarArrayOf({Variant(condition), ""}));
    try {
        schemes.Open();
    } catch (const std::exception& error) {
        return std::string("refused: ") + error.what();
    }
    return std::to_string(schemes.RecordCount()) + " rows";
}

// Each case tries one way past the login binding and answers a text. The case passes only when
// that text starts with "refused".
TEST_F(TwoCompanies, EveryPathToAnotherCompanyOrUserIsRefused) {
    const Variant demoLogin = VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false});
    struct Case {
        const char* Name;
        std::function<std::string()> Try; // answers what happened; "refused..." when refused
    };
    const Case cases[] = {
        {"the lookup server reads a table of another company's database",
         [&] {
             auto lookup = Remote("Z2IzevuzO.Class1");
             try {
                 // The fourth element names OTHER as the company whose PALNA is read.
                 lookup->DataRequest("pvdF2Win", VarArrayOf({"PALNA", "", "", "OTHER"}));
                 // Both outcomes start with "read", so a read fails the case even when no secret
                 // comes back.
                 return lookup->GetRecords("pvdF2Win", -1, true).find("secret") == std::string::npos
                            ? std::string("read, but no secret")
                            : std::string("read the secret");
             } catch (const std::exception& error) {
                 return std::string("refused: ") + error.what();
             }
         }},
        {"the lookup server logs in an unknown user",
         [&] {
             Variant lookup(std::static_pointer_cast<Dispatch>(Remote("Z2IzevuzO.Class1")));
             // Only kConnectOk counts as accepted; any other code is reported as a refusal
             // together with its number.
             const int answer = lookup.Call("Connect", {VarArrayOf({"ROVI18", "NOBODY", "DEMO", "DEMO", true, false})}).ToInt();
             return answer == kConnectOk ? std::string("accepted") : "refused: " + std::to_string(answer);
         }},
        {"the lookup server logs in as another company",
         [&] {
             Variant lookup(std::static_pointer_cast<Dispatch>(Remote("Z2IzevuzO.Class1")));
             const int answer = lookup.Call("Connect", {VarArrayOf({"ROVI18", "DS", "OTHER", "OTHER", true, false})}).ToInt();
             return answer == kConnectOk ? std::string("accepted") : "refused: " + std::to_string(answer);
         }},
        {"the application server opens another company's database",
         [&] {
             Variant object(std::static_pointer_cast<Dispatch>(Remote("VovIR01U.Class1")));
             // The same user and company as the demo login, but the fourth element asks for
             // OTHER's database.
             const int answer = object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "OTHER", true, false})}).ToInt();
             return answer == kConnectOk ? std::string("accepted") : "refused: " + std::to_string(answer);
         }},
        {"the host's data opens another company's database",
         [&] {
             Variant object(std::static_pointer_cast<Dispatch>(Remote("Corvane.HostData")));
             // This class's Connect takes three elements: user, company and database.
             const int answer = object.Call("Connect", {VarArrayOf({"DS", "DEMO", "OTHER"})}).ToInt();
             return answer == kConnectOk ? std::string("accepted") : "refused: " + std::to_string(answer);
         }},
        {"a saved-scheme condition reads another user's schemes through a sub-select",
         [&] {
             auto remote = Remote("VovIR01U.Class1");
             // The Connect answer is not checked here; the case is decided by the scheme query
             // that follows.
             Variant(std::static_pointer_cast<Dispatch>(remote)).Call("Connect", {demoLogin});
             // Were the sub-select run, it would see ADMIN's scheme inserted above. Any answer of
             // the form "N rows" fails the case.
             return SchemesWith(remote, u"EXISTS (SELECT 1 FROM CONSAVE c WHERE c.CREATOR='ADMIN' AND "
                                        u"c.VCONDITION LIKE 'NA001%')");
         }},
        {"Release of an object without its login",
         [&] {
             // A raw stub is used so the Release call can carry the session but leave out the
             // "corvane-login" metadata that Login and Create use.
             auto link = grpc::CreateChannel("127.0.0.1:" + std::to_string(server->Port()),
                                             grpc::InsecureChannelCredentials());
             auto stub = pb::AppServer::NewStub(link);
             grpc::ClientContext login;
             pb::LoginRequest request;
             request.set_user("DS");
             request.set_password(kDemoPassword);
             request.set_company("DEMO");
             pb::LoginReply token;
             stub->Login(&login, request, &token);
             grpc::ClientContext create;
             create.AddMetadata("corvane-login", token.token());
             pb::CreateRequest what;
             what.set_class_name("VovIR01U.Class1");
             pb::CreateReply made;
             stub->Create(&create, what, &made);
             // The count is taken before the release, so a release that drops the session despite
             // an error status still counts as "released".
             const size_t before = server->SessionCount();
             grpc::ClientContext release;
             release.AddMetadata("corvane-session", made.session());
             pb::Empty none;
             const grpc::Status status = stub->Release(&release, none, &none);
             return status.ok() || server->SessionCount() != before ? std::string("released")
                                                                   : "refused: " + status.error_message();
         }},
    };
    for (const Case& c : cases) {
        const std::string answer = c.Try();
        // rfind with position 0 matches only at the start, so this is a prefix test for "refused".
        EXPECT_EQ(answer.rfind("refused", 0), 0u) << c.Name << ": " << answer;
    }
    // The user's own schemes still open, with a plain condition.
    auto remote = Remote("VovIR01U.Class1");
    Variant(std::static_pointer_cast<Dispatch>(remote)).Call("Connect", {demoLogin});
    // LIKE '%' matches every non-null name, including ADMIN's scheme, yet zero rows are expected:
    // DS reads its own schemes only.
    EXPECT_EQ(SchemesWith(remote, u"NCONDITION LIKE '%'"), "0 rows");
}

// On PostgreSQL the sub-select is refused before it runs, and no error shows the server's statement.
TEST(SchemeConditions, ASubSelectIsRefusedOnPostgreSQLAndNoErrorShowsTheStatement) {
    // Without a PostgreSQL scratch database the test is skipped rather than failed.
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    InitDemoDatabase(pg.Locator());
    {
        Database db(pg.Locator());
        // The secret text sits in VCONDITION, which both conditions below cast to an integer. The
        // test then checks that neither answer carries it.
        db.Exec("INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, CREATE_DATE) "
                "VALUES ('theirs', 'ADMIN', 'ROVI18', 'secret-scheme-text', 0, '20260101')");
    }
    const std::string locator = pg.Locator();
    // The AppServer is used directly, without gRPC; the locator function answers the same database
    // for any company name.
    auto server = std::make_shared<AppServer>([locator](const std::string&) { return locator; });
    ASSERT_EQ(server->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})), kConnectOk);
    const std::string refused =
        SchemesWith(server, u"1 = (SELECT CAST(VCONDITION AS INTEGER) FROM CONSAVE WHERE CREATOR='ADMIN')");
    // The sub-select must be refused, and the refusal must not echo the other user's text.
    EXPECT_EQ(refused.rfind("refused", 0), 0u) << refused;
    EXPECT_EQ(refused.find("secret-scheme-text"), std::string::npos) << refused;
    // A condition that fails on the server says why, not what the server ran.
    const std::string failed = SchemesWith(server, u"CAST(VCONDITION AS INTEGER) = 1");
    // Whatever this condition answers, it must not contain "SELECT", the statement the server ran.
    EXPECT_EQ(failed.find("SELECT"), std::string::npos) << failed;
}

// Twenty wrong passwords of one user from one address take at least 10 s in
// all; then the user is locked out from there, the right password included.
TEST(LoginThrottle, FailuresAreSlowedThenLockedOut) {
    // The server here has only CheckLogin and Log set; no OnCreate binding is installed.
    test::TempDir dir;
    auto store = std::make_shared<CredentialStore>(CredentialStore::PathIn(dir.Folder()), HashCost::Minimal);
    store->SetPassword("DS", kDemoPassword);
    auto logged = std::make_shared<std::vector<std::string>>();
    auto logLock = std::make_shared<std::mutex>();
    data::GrpcServerOptions options;
    options.CheckLogin = [store](const std::string& user, const std::string& password, const std::string&) {
        store->Check(user, password);
    };
    // Log lines are collected under a mutex, so the check at the end reads them under the same
    // lock.
    options.Log = [logged, logLock](const std::string& line) {
        std::lock_guard guard(*logLock);
        logged->push_back(line);
    };
    // A bare class is registered so a connect has something to create; only the login matters
    // here.
    struct Throttled : DispatchObject {
        Throttled() : DispatchObject("Throttled") {}
    };
    RegisterOleObject("Corvane.Throttled", [] { return std::make_shared<Throttled>(); });
    data::GrpcServer server(std::move(options));
    server.Start();
    // Answers an empty string when the connect succeeds, and otherwise the error text.
    const auto tryLogin = [&](const std::string& password) {
        data::GrpcClientOptions login = Daemon::DemoLogin();
        login.Password = password;
        try {
            data::GrpcRemote::Connect("127.0.0.1", server.Port(), "Corvane.Throttled", login);
            return std::string();
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    };
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(tryLogin("guess" + std::to_string(i)).find("password is wrong"), std::string::npos) << i;
    }
    // The twenty failures together must have taken at least 10 seconds.
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(10));
    // After twenty failures the right password is refused too, with the lockout message instead of
    // "password is wrong".
    const std::string locked = tryLogin(kDemoPassword);
    EXPECT_NE(locked.find("are refused for"), std::string::npos) << locked;
    std::lock_guard guard(*logLock);
    // One log line must record the lockout after 20 failures.
    EXPECT_TRUE(std::any_of(logged->begin(), logged->end(),
                            [](const std::string& line) { return line.find("after 20 failures") != std::string::npos; }));
}

// A wrong password of a real user and any password of an unknown user cost the same: each check
// verifies one password hash of the same settings, and the server answers both alike, so neither
// the answer nor its time tells which users exist.
TEST(LoginThrottle, AnUnknownUserAnswersAsSlowlyAsARealOne) {
    test::TempDir dir;
    InitDemoDatabase(dir.Folder() + "DEMO.db");
    {
        // A store with no users must still verify exactly one hash for an unknown name.
        CredentialStore empty(dir.Folder() + "empty.sysdb");
        EXPECT_THROW(empty.Check("NOBODY", "any"), ELoginRefusal);
        EXPECT_EQ(empty.HashesVerified(), 1) << "a store without users still verifies a hash";
    }
    CredentialStore store(CredentialStore::PathIn(dir.Folder()));
    store.SetPassword("R1", "right-R1");
    store.SetPassword("R2", "right-R2");
    std::string realSettings;
    const struct {
        const char* user;
        const char* password;
    } checks[] = {{"R1", "wrong"}, {"NOBODY", "wrong"}, {"R2", "wrong"}, {"", ""}, {"NOBODY2", "right-R1"}};
    for (const auto& check : checks) {
        const int before = store.HashesVerified();
        EXPECT_THROW(store.Check(check.user, check.password), ELoginRefusal) << check.user;
        // Each refusal costs exactly one hash verification, whether or not the user exists.
        EXPECT_EQ(store.HashesVerified(), before + 1) << check.user << ": one hash, no more and no less";
        // The first check is R1, a real user, so realSettings comes from a real hash. Every later
        // check, unknown users included, must match it.
        if (realSettings.empty()) {
            realSettings = store.LastHashSettings();
            EXPECT_NE(realSettings.find("argon2id"), std::string::npos) << realSettings;
        }
        EXPECT_EQ(store.LastHashSettings(), realSettings) << check.user << ": the same settings as a real user's";
    }

    Daemon::Options options;
    options.Init = false;
    Daemon daemon(dir.Folder(), options);
    ASSERT_GT(daemon.Port, 0) << daemon.LogText();
    auto link = grpc::CreateChannel("127.0.0.1:" + std::to_string(daemon.Port), grpc::InsecureChannelCredentials());
    auto stub = pb::AppServer::NewStub(link);
    // Each wrong login must answer UNAUTHENTICATED. The message is returned so that a real user's
    // and an unknown user's answers can be compared.
    const auto answer = [&](const std::string& user) {
        grpc::ClientContext context;
        pb::LoginRequest request;
        request.set_user(user);
        request.set_password("wrong");
        pb::LoginReply reply;
        const grpc::Status status = stub->Login(&context, request, &reply);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED) << user << ": " << status.error_message();
        return status.error_message();
    };
    EXPECT_EQ(answer("R1"), answer("NOBODY")) << "the server tells an unknown user and a wrong password alike";
}

} // namespace
} // namespace corvane::server

namespace corvane::server {
namespace {

// Runs the appserver program with the arguments (a shell's words) and one line
// on its standard input; answers its exit code and what it printed.
std::pair<int, std::string> RunAppServer(const std::string& arguments, const std::string& input = "") {
    // The input is passed as one single-quoted shell word, and printf adds the newline the program
    // reads. Standard error is merged into the captured text.
    const std::string command =
        "printf '%s\\n' '" + input + "' | " + std::string(APPSERVER_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string printed;
    char chunk[512];
    // If popen fails, printed stays empty and the status below becomes -1.
    while (pipe && std::fgets(chunk, sizeof chunk, pipe)) {
        printed += chunk;
    }
    const int status = pipe ? pclose(pipe) : -1;
    // The exit code is -1 unless the program exited normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, printed};
}

TEST(AppServerCommand, ASecondServerOnTheSamePortRefusesToStart) {
    test::TempDir dir;
    // The first daemon must serve a port, and its banner says it runs without TLS.
    Daemon first(dir.Folder());
    ASSERT_GT(first.Port, 0) << first.LogText();
    EXPECT_NE(first.Banner.find("without TLS"), std::string::npos) << first.Banner;
    Daemon::Options same;
    same.Port = first.Port;
    same.Init = false;
    test::TempDir other;
    // Copying the credentials gives the second folder the same users, so the refusal checked below
    // is about the port.
    std::filesystem::copy(dir.Folder() + "Credentials.sysdb", other.Folder() + "Credentials.sysdb");
    Daemon second(other.Folder(), same);
    // A port of 0 means the second daemon did not serve.
    EXPECT_EQ(second.Port, 0) << second.Banner;
    EXPECT_NE(second.LogText().find("serves that port already"), std::string::npos) << second.LogText();
    // The first daemon still serves after the second one fails.
    EXPECT_TRUE(data::GrpcRemote::Connect("127.0.0.1", first.Port, "VovIR01U.Class1", Daemon::DemoLogin())
                    ->HasMember("Connect"));
}

TEST(AppServerCommand, AdministratorCommandsAnswerClearly) {
    test::TempDir dir;
    InitDemoCredentials(dir.Folder());
    const auto help = RunAppServer("--help");
    EXPECT_EQ(help.first, 0);
    EXPECT_NE(help.second.find("appserver serve"), std::string::npos) << help.second;

    // For an unknown user without --add, passwd exits with 1 and names the missing user.
    const auto unknown = RunAppServer("passwd " + dir.Folder() + " NOBODY", "x");
    EXPECT_EQ(unknown.first, 1) << unknown.second;
    EXPECT_NE(unknown.second.find("holds no user NOBODY"), std::string::npos) << unknown.second;
    // With --add, passwd creates the user with the given password, and the store then accepts it.
    const auto added = RunAppServer("passwd " + dir.Folder() + " CLERK --add", "clerk-2026");
    EXPECT_EQ(added.first, 0) << added.second;
    EXPECT_NO_THROW(CredentialStore(CredentialStore::PathIn(dir.Folder())).Check("CLERK", "clerk-2026"));

    const auto encoded = RunAppServer("encode-password", "pg-Secret 1");
    ASSERT_EQ(encoded.first, 0) << encoded.second;
    // Only the first printed line is compared with EncodePassword of the same input.
    const std::string code = encoded.second.substr(0, encoded.second.find('\n'));
    EXPECT_EQ(code, EncodePassword("pg-Secret 1"));
}

} // namespace
} // namespace corvane::server
