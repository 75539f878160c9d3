// A PostgreSQL outage under `appserver serve`: the health check answers "not
// serving" while the company database cannot be reached and "serving" again
// once it answers, the server logs both with their time, and a call made
// meanwhile fails with the class the clerk is told in the interface's language.
// The test stops and starts a PostgreSQL cluster of its own, so that the
// cluster the other tests share is not disturbed.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiText.h"
#include "platform/variant/DatabaseUnavailable.h"

#include "platform/transport/proto/health.grpc.pb.h"

#include "tests/appserver/Daemon.h"
#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <regex>

namespace corvane::server {
namespace {

// What a command prints on standard output; empty when it fails.
std::string Output(const std::string& command) {
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        return text;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) {
        text += buffer.data();
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

using Health = grpc::health::v1::HealthCheckResponse;

// The health check's answers as they change, read from its Watch stream.
class HealthWatch {
public:
    explicit HealthWatch(int port)
        : m_stub(grpc::health::v1::Health::NewStub(
              grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()))) {
        m_context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(120));
        m_stream = m_stub->Watch(&m_context, grpc::health::v1::HealthCheckRequest());
    }
    ~HealthWatch() { m_context.TryCancel(); }

    // Reads answers until one is `wanted`; false when the stream ends first.
    bool AwaitStatus(Health::ServingStatus wanted) {
        Health answer;
        while (m_stream->Read(&answer)) {
            if (answer.status() == wanted) {
                return true;
            }
        }
        return false;
    }

private:
    std::unique_ptr<grpc::health::v1::Health::Stub> m_stub;
    grpc::ClientContext m_context;
    std::unique_ptr<grpc::ClientReader<Health>> m_stream;
};

int ConnectDemo(const std::shared_ptr<data::GrpcRemote>& remote) {
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    return object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt();
}

TEST(DatabaseOutage, TheServerSaysItIsNotServingWhileItsDatabaseIsDownAndServesAgainAfter) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::TempDir dir;
    // The cluster's own user must reach its folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read |
                                                 std::filesystem::perms::others_exec);
    const std::string script = std::string(CORVANE_SOURCE_DIR) + "/scripts/pg-cluster.sh";
    const std::string cluster = dir.Folder() + "pg";
    const std::string admin = Output(script + " start " + cluster);
    ASSERT_FALSE(admin.empty()) << "the test's own cluster did not start";
    const ScopeExit stopCluster([&] { std::system((script + " stop " + cluster).c_str()); });
    InitDemoDatabase("pg:" + admin + " dbname=outage");
    InitDemoCredentials(dir.Folder());
    const std::string host = admin.substr(5, admin.find(' ') - 5);
    std::ofstream(dir.Folder() + "CorvaneS.ini") << "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" << host
                                                 << "\nMainUserName=postgres\nMainDBName=outage\n";
    const std::string registry = dir.Folder() + "registry.ini";
    std::ofstream(registry) << "[Software\\KTC\\Corvane]\nServerPath=" << dir.Folder() << "\n";
    Daemon server(dir.Folder(), "127.0.0.1", 0, registry, false);
    ASSERT_GT(server.Port, 0) << server.Banner;

    HealthWatch health(server.Port);
    ASSERT_TRUE(health.AwaitStatus(Health::SERVING));
    EXPECT_EQ(ConnectDemo(data::GrpcRemote::Connect("127.0.0.1", server.Port, "VOVIR01U.Class1", Daemon::DemoLogin())),
              kConnectOk);

    ASSERT_EQ(std::system((script + " stop " + cluster).c_str()), 0);
    auto during = data::GrpcRemote::Connect("127.0.0.1", server.Port, "VOVIR01U.Class1", Daemon::DemoLogin());
    try {
        ConnectDemo(during);
        ADD_FAILURE() << "a call reached a database that is down";
    } catch (const EDatabaseUnavailable& failure) {
        EXPECT_NE(std::string(failure.what()).find("Cannot connect to the company database"), std::string::npos)
            << failure.what();
    }
    EXPECT_TRUE(health.AwaitStatus(Health::NOT_SERVING));

    ASSERT_FALSE(Output(script + " resume " + cluster).empty());
    EXPECT_TRUE(health.AwaitStatus(Health::SERVING));
    EXPECT_EQ(ConnectDemo(data::GrpcRemote::Connect("127.0.0.1", server.Port, "VOVIR01U.Class1", Daemon::DemoLogin())),
              kConnectOk);

    server.Stop();
    std::ifstream logFile(server.Log);
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const std::regex down(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d appserver: the company database cannot be reached)");
    const std::regex back(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d appserver: the company database answers again)");
    EXPECT_TRUE(std::regex_search(log, down)) << log;
    EXPECT_TRUE(std::regex_search(log, back)) << log;
}

// The clerk reads that the database cannot be reached in the interface's language, the server's
// reason below; the server's own exception (made in process) reads the same.
TEST(DatabaseOutage, TheClerkIsToldInTheInterfaceLanguage) {
    struct Case {
        const char* CodePage;
        const char* Headline;
    };
    const Case cases[] = {{"936", "数据库暂时无法连接"}, {"950", "資料庫暫時無法連線"}, {"437", "cannot be reached"}};
    const std::string previous = ui::UiCodePage();
    const ScopeExit restore([&] { ui::SetUiCodePage(previous); });
    const EDatabaseUnavailable onClient("Cannot connect: server down");
    const EDatabaseUnreachable inProcess("Cannot connect: server down");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.CodePage);
        ui::SetUiCodePage(c.CodePage);
        for (const std::exception* error : {static_cast<const std::exception*>(&onClient),
                                            static_cast<const std::exception*>(&inProcess)}) {
            const QString text = ui::Application::UserText(*error);
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.Headline))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nCannot connect: server down"))) << text.toStdString();
        }
    }
}

} // namespace
} // namespace corvane::server
