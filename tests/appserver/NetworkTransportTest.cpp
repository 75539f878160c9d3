// The application server reached over the network, on every transport: the
// same login, packets and saves as in process, server failures as clear client
// errors, and a hostile peer that cannot take the server down for the others.

#include "appserver/AppServer.h"
#include "appserver/Certificate.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/ServerClasses.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/VariantTree.h"
#include "platform/transport/GrpcTransport.h"

#include "tests/appserver/Daemon.h"
#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvane::server {
namespace {

using test::Gb;

// A server object reached over a transport: its members and its providers.
struct Reached {
    // The member interface of the server object, called by name through Variant::Call; for gRPC it
    // is the same GrpcRemote as Providers.
    DispatchPtr Object;
    // The connection a ClientDataSet opens its providers through; ClientDataSet::SetRemoteServer
    // takes it.
    std::shared_ptr<data::IProviderConnection> Providers;
};

// A listening server of one transport on a free loopback port.
class Listener {
  public:
    // Listeners are owned through std::unique_ptr<Listener> (see Route::Listen), so the virtual
    // destructor lets the derived server be stopped and freed through the base.
    virtual ~Listener() = default;
    // The raw port, used by MalformedFramesDoNotStopTheServer to open plain sockets that bypass
    // any client library.
    virtual int Port() const = 0;
    // Each call makes a new remote object of `className`, so every test round gets its own session
    // on the server.
    virtual Reached Connect(const std::string& className) = 0;
};

// The server is started in the constructor, so Port() and Connect() are usable as soon as
// Route::Listen returns.
class GrpcListener : public Listener {
  public:
    GrpcListener() { m_server.Start(); }
    int Port() const override { return m_server.Port(); }
    Reached Connect(const std::string& className) override {
        // GrpcRemote serves both as the Dispatch and as the IProviderConnection, so the one
        // pointer fills both fields of Reached.
        auto remote = data::GrpcRemote::Connect("127.0.0.1", m_server.Port(), className);
        return {remote, remote};
    }

  private:
    data::GrpcServer m_server{data::GrpcServerOptions{}};
};

// One transport under test: Name becomes the suffix of each test's name, and Listen makes a
// started listener for one test.
struct Route {
    const char* Name;
    std::unique_ptr<Listener> (*Listen)();
};

// Every entry runs each OverTcp test once. The captureless lambda converts to the plain function
// pointer Route::Listen holds.
const Route kRoutes[] = {
    {"Grpc", [] { return std::unique_ptr<Listener>(new GrpcListener); }},
};

class OverTcp : public testing::TestWithParam<Route> {
  protected:
    // The order matters: the demo database exists before the server classes are registered, and
    // both exist before the listener starts, so the first connection can open the company. The
    // resolver maps only the company name "DEMO" to its file and answers an empty string for any
    // other name. Each test gets its own TempDir, so saves in one test never show in another.
    OverTcp() {
        InitDemoDatabase(dir.Folder() + "DEMO.db");
        const std::string folder = dir.Folder();
        RegisterServerClasses(
            [folder](const std::string& name) { return name == "DEMO" ? folder + "DEMO.db" : ""; });
        listener = GetParam().Listen();
    }
    // By default the client reaches "VOVIR01U.Class1", the class every login test uses.
    Reached Remote(const std::string& className = "VOVIR01U.Class1") { return listener->Connect(className); }
    // Reads the database file directly rather than through the server, so a check sees what the
    // save actually left on disk. It answers the first column of the first row, or an empty string
    // when the query finds no row.
    std::string Text(const std::string& sql) {
        Database db(dir.Folder() + "DEMO.db");
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }

    test::TempDir dir;
    std::unique_ptr<Listener> listener;
};

// The lambda names each instance after Route::Name, so a test shows up as, for example,
// Transports/OverTcp.LogsInOpensWithLinesAndSaves/Grpc.
INSTANTIATE_TEST_SUITE_P(Transports, OverTcp, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info) {
                             return std::string(info.param.Name);
                         });

TEST_P(OverTcp, LogsInOpensWithLinesAndSaves) {
    auto remote = Remote();
    Variant object(remote.Object);
    // The array is the login Connect expects: the same six values are used by every test in this
    // document, and kConnectOk is its success answer.
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
    // SvrData is expected to name PALNA as the M11 table, the same table the later SQL checks
    // read.
    EXPECT_NE(object.Call("SvrData").ToString().find("M11_TABLE=PALNA"), std::string::npos);

    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    master.SetRemoteServer(remote.Providers);
    master.SetProviderName("pvdMain");
    // The condition NA001='01' narrows pvdMain to a single master row; the second element of the
    // array is left empty.
    master.DataRequest(VarArrayOf({Variant(u"NA001='01'"), ""}));
    master.Open();
    // The lines come as the nested dataset field qryBody of the master, so the body can only be
    // opened after master.Open() has made that field.
    body.SetDataSetField(&master.FieldByName("qryBody"));
    body.Open();
    // ASSERT rather than EXPECT: the edit below needs that one row to be current.
    ASSERT_EQ(master.RecordCount(), 1);
    EXPECT_GT(body.RecordCount(), 0);

    master.Edit();
    master.FieldByName("NA003").SetAsString(Gb("远程备注"));
    master.Post();
    // ApplyUpdates sends the change through the remote provider and answers its error count; 0
    // means the server took the edit.
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    // The stored text is compared with the literal as written here, not in the form passed to
    // SetAsString.
    EXPECT_EQ(Text("SELECT NA003 FROM PALNA WHERE NA001='01'"), "远程备注");
}

TEST_P(OverTcp, ClientsAreServedAtTheSameTime) {
    // Four threads of five rounds each make 20 logins and opens in all, which is the count checked
    // at the end.
    std::vector<std::thread> clients;
    std::atomic<int> served{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    // Every thread captures the shared counters by reference; `served` is atomic, and `errors` is
    // only touched under errorsLock.
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            // An error in a client thread is reported, not left to end the test program.
            try {
                for (int round = 0; round < 5; ++round) {
                    // Each round makes a new remote object, so sessions are opened and dropped on
                    // the server while the other threads use theirs.
                    auto remote = Remote();
                    Variant object(remote.Object);
                    if (object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})})
                            .ToInt() != kConnectOk) {
                        // A refused login ends the thread without an error, and its missing rounds
                        // then make `served` fall short of 20.
                        return;
                    }
                    data::ClientDataSet master("cdsMain");
                    master.SetRemoteServer(remote.Providers);
                    master.SetProviderName("pvdMain");
                    master.Open();
                    // A round counts only when pvdMain answered at least one master row.
                    if (master.RecordCount() > 0) {
                        ++served;
                    }
                }
            } catch (const std::exception& error) {
                const std::lock_guard<std::mutex> lock(errorsLock);
                errors.emplace_back(error.what());
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    // The first error message, if any, is printed with the failure so the reason shows in the
    // output.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(served, 20);
}

TEST_P(OverTcp, ServerFailuresArriveAsClientErrors) {
    // An unknown class fails while connecting, before any member is called.
    EXPECT_THROW(Remote("NO.SUCH.Class"), EOleError);
    auto remote = Remote();
    Variant object(remote.Object);
    try {
        // A member the object does not have must come back as EOleError whose message names the
        // member.
        object.Call("NoSuchMember");
        FAIL() << "an unknown member was answered";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("NoSuchMember"), std::string::npos) << error.what();
    }
    // The connection stays usable after a failed call.
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
}

TEST_P(OverTcp, MalformedFramesDoNotStopTheServer) {
    // Each hostile byte string goes over its own raw connection; none of them gets a reply the
    // test relies on.
    const std::vector<std::string> hostile = {
        std::string("\x05\x00\x00\x00\x02\xFF\xFF\xFF\xFF", 9), // a call with a broken member name
        std::string("\x02\x00\x00\x00\x63\x00", 6),             // an unknown request
        std::string("\xFF\xFF\xFF\x7F", 4),                     // a frame far too large
        std::string("\x10\x00\x00\x00\x01", 5),                 // a frame cut short, then the peer leaves
    };
    for (const std::string& bytes : hostile) {
        const int socket = RawConnection(listener->Port());
        // MSG_NOSIGNAL keeps a connection the server has already closed from raising SIGPIPE in
        // the test process.
        ASSERT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        // Closing the write side tells the server no more bytes follow, and the loop below drains
        // the socket until the server ends the connection (recv answers 0) or it fails (recv
        // answers -1), so each frame is dealt with before the next is sent.
        shutdown(socket, SHUT_WR);
        char reply[256];
        while (recv(socket, reply, sizeof reply, 0) > 0) {
        }
        close(socket);
    }
    // After all four frames a normal client must still log in, which shows the server kept running
    // and still answers.
    auto remote = Remote();
    Variant object(remote.Object);
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
}

// The daemon as a site runs it: reached under the socket class name by a
// logged-in user, stopped by SIGTERM with a clean exit; refused logins are
// written to its log.
TEST(AppServerDaemon, ServesLoggedInUsersUntilTerminated) {
    test::TempDir dir;
    // The daemon runs as its own process over the temporary folder; its port and log path are
    // copied here, and the port must be positive once it is listening.
    Daemon daemon(dir.Folder());
    const int port = daemon.Port;
    const std::string log = daemon.Log;
    ASSERT_GT(port, 0);

    // These are the transport-level login options sent while connecting. They are separate from
    // the Connect call's own array, which names the user again.
    data::GrpcClientOptions demo;
    demo.User = "DS";
    demo.Password = kDemoPassword;
    demo.Company = "DEMO";
    // The class is named here in a different letter case from the in-process tests.
    auto remote = data::GrpcRemote::Connect("127.0.0.1", port, "VovIR01U.Class1", demo);
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
    // A Connect that names ADMIN on a transport logged in as DS is answered with kNotTheLoginUser,
    // so the object-level user must match the transport login.
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "ADMIN", "DEMO", "DEMO", true, false})}).ToInt(),
              kNotTheLoginUser);

    data::GrpcClientOptions anonymous;
    // Options with no user or password are refused while connecting, before any object is made.
    EXPECT_THROW(data::GrpcRemote::Connect("127.0.0.1", port, "VovIR01U.Class1", anonymous),
                 data::ELoginRefused);
    data::GrpcClientOptions wrong = demo;
    wrong.Password = "guess";
    EXPECT_THROW(data::GrpcRemote::Connect("127.0.0.1", port, "VovIR01U.Class1", wrong), data::ELoginRefused);

    // Stop answers the child's wait status: exited normally with code 0 is the clean shutdown
    // expected here.
    const int status = daemon.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream written(log);
    const std::string logged((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The log must record both the accepted DS login and at least one refused attempt.
    EXPECT_NE(logged.find("login of DS"), std::string::npos) << logged;
    EXPECT_NE(logged.find("no login"), std::string::npos) << logged;
}

// A server killed with -9 takes its front proxy and its private folder (with
// the TLS key) along, and a new one serves the same port at once; a stopped
// one leaves nothing either.
TEST(AppServerDaemon, AKilledServerLeavesNoProxyNoFolderAndItsPortFree) {
    test::TempDir dir;
    // The daemon gets this folder as its TMPDIR, so any private folder it makes shows up here and
    // leftovers() can list it.
    const std::string temporary = dir.Folder() + "tmp";
    std::filesystem::create_directory(temporary);
    // Answers the names of the entries in the temporary folder; an empty list means nothing was
    // left behind.
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    InitDemoDatabase(dir.Folder() + "DEMO.db");
    // The test writes the demo database, the credentials and a self-signed key pair itself, and
    // passes the certificate and key files to the daemon as arguments.
    InitDemoCredentials(dir.Folder());
    const std::string certificate = dir.Folder() + "site";
    const CertificatePair pair = MakeSelfSignedCertificate("localhost");
    std::ofstream(certificate + ".crt") << pair.CertificatePem;
    std::ofstream(certificate + ".key") << pair.PrivateKeyPem;
    Daemon::Options options;
    options.Init = false;
    options.Environment["TMPDIR"] = temporary;
    options.Arguments = {"--certificate", certificate + ".crt", "--key", certificate + ".key"};
    auto first = std::make_unique<Daemon>(dir.Folder(), options);
    ASSERT_GT(first->Port, 0) << first->LogText();
    // Exactly two child processes are expected while the server runs, as the message names them.
    const std::vector<pid_t> helpers = first->Children();
    EXPECT_EQ(helpers.size(), 2u) << "the front proxy and the watcher of the private folder";
    // Exactly one entry in TMPDIR, the daemon's private folder, whose path the following checks
    // build on.
    ASSERT_EQ(leftovers().size(), 1u);
    const std::string folder = temporary + "/" + leftovers().front() + "/";
    // The key file must be gone from the private folder while the socket file (grpc.sock) is still
    // there.
    EXPECT_FALSE(std::filesystem::exists(folder + "server.pem")) << "the key is not left in a file once the proxy runs";
    EXPECT_TRUE(std::filesystem::exists(folder + "grpc.sock"));

    // Kill answers true only when no helper outlived the server, and the folder check after it
    // requires TMPDIR to be empty again.
    EXPECT_TRUE(first->Kill()) << "the front proxy or the watcher outlived the server";
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();

    // The second daemon asks for the very port the killed one had; ASSERT_EQ on the answered port
    // shows it was free straight away.
    options.Port = first->Port;
    Daemon second(dir.Folder(), options);
    ASSERT_EQ(second.Port, first->Port) << second.LogText();
    data::GrpcClientOptions login = Daemon::DemoLogin();
    // The client trusts the self-signed certificate and checks it against "localhost", the name it
    // was made for, even though it connects to 127.0.0.1.
    login.TrustedCertificatePem = pair.CertificatePem;
    login.ServerNameOverride = "localhost";
    auto remote = data::GrpcRemote::Connect("127.0.0.1", second.Port, "VovIR01U.Class1", login);
    EXPECT_TRUE(remote->HasMember("Connect"));
    // The client is dropped before Stop, and the exit status and TMPDIR are then checked after a
    // normal shutdown as well.
    remote.reset();
    const int status = second.Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
}

// Thousands of idle connections and a flood of garbage, truncated and
// oversized messages cost the server little memory, and a normal client is
// still served.
TEST(AppServerDaemon, IdleAndHostileConnectionsLeaveMemoryBounded) {
    test::TempDir dir;
    Daemon daemon(dir.Folder());
    ASSERT_GT(daemon.Port, 0);
    // One client is served before the memory baseline is taken, so startKb already includes one
    // working session.
    auto before = data::GrpcRemote::Connect("127.0.0.1", daemon.Port, "VovIR01U.Class1", Daemon::DemoLogin());
    EXPECT_TRUE(before->HasMember("Connect"));
    const long startKb = daemon.ResidentKb();

    std::vector<int> idle;
    // Two thousand connections are opened and kept silent until the end of the test, so they are
    // all held while memory is measured.
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(RawConnection(daemon.Port));
    }
    // An HTTP/2 preface followed by a frame that announces far more than follows, and plain garbage.
    const std::string preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    const std::vector<std::string> hostile = {
        preface + std::string("\xFF\xFF\xFF\x00\x00\x00\x00\x00\x01", 9),
        preface + std::string("\x00\x40\x00\x01\x04\x00\x00\x00\x01", 9) + std::string(100, '\x7F'),
        std::string(64 * 1024, '\xFF'),
        std::string("\x00\xFF\xFF\xFF\xFF", 5),
    };
    // Fifty rounds of the four strings make 200 hostile connections, each closed right after
    // sending without reading. The send result is not checked, since the server may drop the
    // connection at any point.
    for (int round = 0; round < 50; ++round) {
        for (const std::string& bytes : hostile) {
            const int socket = RawConnection(daemon.Port);
            send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            close(socket);
        }
    }
    // Oversized messages through the real client: refused before they are read.
    data::GrpcClientOptions big = Daemon::DemoLogin();
    // The client's own limit is raised to 96 MiB (100,663,296 bytes), above the 80 MiB (83,886,080
    // bytes) payload below.
    big.MaxMessageBytes = size_t(96) << 20;
    auto sender = data::GrpcRemote::Connect("127.0.0.1", daemon.Port, "VovIR01U.Class1", big);
    // Three oversized calls in a row, each expected to end in EOleError.
    for (int i = 0; i < 3; ++i) {
        std::vector<Variant> huge = {Variant(std::string(size_t(80) << 20, 'x'))};
        EXPECT_THROW(sender->Invoke("WhatIs", huge), EOleError);
    }

    auto after = data::GrpcRemote::Connect("127.0.0.1", daemon.Port, "VovIR01U.Class1", Daemon::DemoLogin());
    Variant object(std::static_pointer_cast<Dispatch>(after));
    EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
    // Growth is measured in kB of resident memory and recorded as the test property grown_kb; 256
    // * 1024 kB is the 256 MB bound.
    const long grownKb = daemon.ResidentKb() - startKb;
    testing::Test::RecordProperty("grown_kb", static_cast<int>(grownKb));
    // The bound: 2,000 idle connections and the flood cost under 256 MB. Under AddressSanitizer
    // the daemon keeps freed memory in quarantine and guards every block, so its resident size
    // says nothing about the server's own use; there the test checks only that it still serves.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(grownKb, 256 * 1024) << "the server grew by " << grownKb << " kB";
#endif
    // The idle sockets are closed only here, after the measurement, so all 2,000 were held during
    // it.
    for (int socket : idle) {
        close(socket);
    }
}

TEST(VariantTree, RoundTripsNestedArraysAndRefusesGarbage) {
    // A two-dimensional array of four elements. Only elements 0 and 3 are set, so the two empty
    // elements between them travel as well.
    VarArray grid(0, 1, 1, 2);
    grid.Elements()[0] = Variant(u"宽");
    grid.Elements()[3] = Variant(2.5);
    // The value covers empty, Null, bool, int, a 64-bit integer beyond 32 bits (1 << 40 =
    // 1,099,511,627,776), a narrow string, the two-dimensional array and arrays nested three deep.
    const Variant value =
        VarArrayOf({Variant(), Variant::Null(), true, 7, Variant::FromInt64(int64_t(1) << 40), "ab",
                    Variant(std::move(grid)), VarArrayOf({VarArrayOf({1})})});
    std::string bytes;
    data::PutVariantTree(bytes, value);
    size_t pos = 0;
    const Variant back = data::ReadVariantTree(bytes, pos);
    // The reader must consume exactly the bytes the writer produced, no more and no fewer.
    EXPECT_EQ(pos, bytes.size());
    std::string again;
    data::PutVariantTree(again, back);
    // Writing the read-back value again must give identical bytes, so nothing the encoder writes
    // is lost in the round trip.
    EXPECT_EQ(again, bytes);
    // Every proper prefix, from empty up to one byte short, must throw; no truncated encoding may
    // be read as a complete value.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        size_t at = 0;
        EXPECT_ANY_THROW(data::ReadVariantTree(std::string_view(bytes).substr(0, cut), at)) << cut;
    }
}

} // namespace
} // namespace corvane::server

namespace corvane::server {
namespace {

// A server object for the transport's own cases: swaps its two by-reference
// arguments, fails with a message, and waits for the test before it answers.
class TransportProbe : public DispatchObject {
  public:
    // The object is registered as "Corvane.TransportProbe" by GrpcLimits::SetUpTestSuite, and each
    // method tests one behaviour of the transport.
    TransportProbe() : DispatchObject("TransportProbe") {
        DefineMethod("Swap", [](Args& args) {
            // Swapping the first two arguments in place changes them on the server; the tests
            // check how those changes reach the caller's by-reference variants.
            std::swap(args.at(0), args.at(1));
            return Variant("swapped");
        });
        DefineMethod("MarkLast", [](Args& args) {
            // Only the last argument changes, which makes every argument before it an unchanged
            // one that still has to travel back.
            args.back() = Variant("marked");
            return Variant();
        });
        DefineMethod("Fail", [](Args&) -> Variant { throw EOleError(Gb("服务器拒绝了")); });
        DefineMethod("Size", [](Args& args) {
            // Answers the byte length of the first argument converted to a string, so a test can
            // confirm the whole payload arrived.
            return Variant(static_cast<long long>(ArgAt(args, 0).ToString().size()));
        });
        // Blocks the server's call until Release opens the shared gate. Open is never set back to
        // false, so once Release has run, every later WaitForRelease returns at once.
        DefineMethod("WaitForRelease", [](Args&) {
            std::unique_lock lock(Gate().Lock);
            Gate().Changed.wait(lock, [] { return Gate().Open; });
            return Variant(true);
        });
    }
    // A one-way gate shared by every probe object: Open is only read and written under Lock.
    struct Latch {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Open = false;
    };
    // A function-local static, so there is one latch for the whole test program, made on first
    // use.
    static Latch& Gate() {
        static Latch latch;
        return latch;
    }
    // Open is set under the lock before notify_all, so a waiter cannot check the predicate and
    // miss the wake-up.
    static void Release() {
        std::lock_guard guard(Gate().Lock);
        Gate().Open = true;
        Gate().Changed.notify_all();
    }
};

class GrpcLimits : public testing::Test {
  protected:
    // Runs once before the suite's first test, so every GrpcLimits test can reach the probe class
    // by name.
    static void SetUpTestSuite() {
        RegisterOleObject("Corvane.TransportProbe", [] { return std::make_shared<TransportProbe>(); });
    }
    // Each test starts its own server with the options it needs; the fixture holds it until the
    // test ends or the test resets it.
    void Serve(data::GrpcServerOptions options = {}) {
        server = std::make_unique<data::GrpcServer>(std::move(options));
        server->Start();
    }
    // Each call connects a new remote probe object, that is, a new session on the current server.
    std::shared_ptr<data::GrpcRemote> Probe(const data::GrpcClientOptions& options = {}) {
        return data::GrpcRemote::Connect("127.0.0.1", server->Port(), "Corvane.TransportProbe", options);
    }
    std::unique_ptr<data::GrpcServer> server;
};

TEST_F(GrpcLimits, ByReferenceArgumentsAndServerMessagesComeBack) {
    Serve();
    auto probe = Probe();
    Variant first(u"左");
    Variant second = VarArrayOf({1, "b"});
    // Both arguments are passed by reference, so after the call the wide string and the array have
    // changed places in the caller's variants.
    EXPECT_EQ(CallMember(*probe, "Swap", {VarRef(first), VarRef(second)}).ToString(), "swapped");
    EXPECT_TRUE(first.IsArray());
    EXPECT_EQ(second.ToWideString(), u"左");
    // Only the arguments up to the last changed one travel back; the others keep their values.
    Variant big(std::string(3 << 20, 'x'));
    Variant a("a");
    Variant last("last");
    // Swap changes only the first two arguments, so `big`, after the last changed one, keeps its
    // value.
    CallMember(*probe, "Swap", {VarRef(a), VarRef(last), VarRef(big)});
    EXPECT_EQ(a.ToString(), "last");
    EXPECT_EQ(last.ToString(), "a");
    EXPECT_EQ(big.ToString().size(), size_t(3) << 20);
    // MarkLast changes the third argument, so all three are sent back, including the 3 MiB string,
    // which must arrive unchanged.
    CallMember(*probe, "MarkLast", {VarRef(big), VarRef(a), VarRef(last)});
    EXPECT_EQ(big.ToString(), std::string(3 << 20, 'x'));
    EXPECT_EQ(a.ToString(), "last");
    EXPECT_EQ(last.ToString(), "marked");
    try {
        // The call is made with an empty argument list, and the server's exception is expected to
        // reach the client as EOleError.
        probe->Invoke("Fail", *std::make_unique<std::vector<Variant>>());
        FAIL() << "the failure was not passed on";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find(Gb("服务器拒绝了")), std::string::npos) << error.what();
        // The message carries both the server's text and the name of the exception class it threw.
        EXPECT_NE(std::string(error.what()).find("EOleError"), std::string::npos) << error.what();
    }
}

TEST_F(GrpcLimits, OversizedMessagesAreRefusedAndTheServerGoesOn) {
    data::GrpcServerOptions options;
    // The server accepts at most 1 MiB per message, so the 2 MiB (2,097,152 byte) argument below
    // is over the limit.
    options.MaxMessageBytes = 1 << 20;
    Serve(options);
    auto probe = Probe();
    std::vector<Variant> big = {Variant(std::string(2 << 20, 'x'))};
    EXPECT_THROW(probe->Invoke("Size", big), EOleError);
    std::vector<Variant> small = {Variant(std::string(1000, 'x'))};
    // The same remote still answers after the refusal, and a 1000-byte string gives Size 1000.
    EXPECT_EQ(probe->Invoke("Size", small).ToInt(), 1000);
}

TEST_F(GrpcLimits, ACallPastItsDeadlineFailsAndTheServerStaysHealthy) {
    Serve();
    data::GrpcClientOptions quick;
    // A 300 ms deadline against a call that blocks until Release, so the client must give up first
    // and say "did not answer".
    quick.Deadline = std::chrono::milliseconds(300);
    auto probe = Probe(quick);
    std::vector<Variant> none;
    try {
        probe->Invoke("WaitForRelease", none);
        FAIL() << "the call outlived its deadline";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("did not answer"), std::string::npos) << error.what();
    }
    // Release lets the server's blocked call finish. The health check then must still pass.
    TransportProbe::Release();
    EXPECT_TRUE(data::GrpcServerHealthy("127.0.0.1", server->Port()));
    const int port = server->Port();
    // The port is kept before Stop so it can be probed afterwards; with the server gone, both the
    // health check and Connect must fail within the 500 ms deadline.
    server->Stop();
    data::GrpcClientOptions brief;
    brief.Deadline = std::chrono::milliseconds(500);
    EXPECT_FALSE(data::GrpcServerHealthy("127.0.0.1", port, brief));
    EXPECT_THROW(data::GrpcRemote::Connect("127.0.0.1", port, "Corvane.TransportProbe", brief), EOleError);
}

TEST_F(GrpcLimits, SessionsBeyondTheLimitAreRefusedUntilOneEnds) {
    data::GrpcServerOptions options;
    // At most two sessions at a time, so a third Probe() must be refused with "as many sessions".
    options.MaxSessions = 2;
    Serve(options);
    auto first = Probe();
    auto second = Probe();
    try {
        Probe();
        FAIL() << "a third session was made";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("as many sessions"), std::string::npos) << error.what();
    }
    // Dropping the client's last reference ends its session on the server, as SessionCount shows,
    // and that frees room for one more.
    first.reset();
    EXPECT_EQ(server->SessionCount(), 1u);
    EXPECT_NO_THROW(Probe());
}

// An object the server ended as idle is made again on the next call.
TEST_F(GrpcLimits, AnObjectEndedAsIdleIsMadeAgain) {
    data::GrpcServerOptions options;
    // A zero idle time makes any existing session idle, so making the next session ends the first
    // one.
    options.SessionIdle = std::chrono::seconds(0);
    Serve(options);
    auto idle = Probe();
    auto next = Probe(); // making it ends the idle one
    EXPECT_EQ(server->SessionCount(), 1u);
    Variant left(1);
    Variant right(2);
    // A call through the remote whose server object was ended still succeeds: a new probe object
    // answers it, and the swap works on the new call's arguments.
    EXPECT_EQ(CallMember(*idle, "Swap", {VarRef(left), VarRef(right)}).ToString(), "swapped");
    EXPECT_EQ(left.ToInt(), 2);
}

TEST_F(GrpcLimits, FiftyClientsConnectingAtOnceAllGetIn) {
    Serve();
    // Fifty threads connect at once; `in` counts those whose object answers HasMember("Swap"), and
    // the first error message, if any, is shown with the failure.
    std::atomic<int> in{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i) {
        clients.emplace_back([&] {
            try {
                auto probe = Probe();
                if (probe->HasMember("Swap")) {
                    ++in;
                }
            } catch (const std::exception& error) {
                const std::lock_guard<std::mutex> lock(errorsLock);
                errors.emplace_back(error.what());
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(in, 50) << (errors.empty() ? std::string() : errors.front());
}

// Logins are checked against the credentials; every refusal says why and is logged.
TEST_F(GrpcLimits, LoginsAreCheckedAndRefusalsLogged) {
    test::TempDir dir;
    // The store is a file in the temporary folder. CLERK gets a working password and GONE is
    // disabled, which makes three refusal cases below.
    auto store = std::make_shared<CredentialStore>(CredentialStore::PathIn(dir.Folder()), HashCost::Minimal);
    store->SetPassword("CLERK", Gb("口令") + "7");
    store->SetPassword("GONE", "left");
    store->SetDisabled("GONE", true);
    {
        // Only Argon2id hashes are kept, never the passwords.
        Database kept(CredentialStore::PathIn(dir.Folder()));
        Statement hashes(kept, "SELECT HASH FROM USERS");
        while (hashes.Step()) {
            // rfind(prefix, 0) == 0 is the starts-with test: every stored hash must begin with the
            // Argon2id prefix.
            EXPECT_EQ(hashes.Text(0).rfind("$argon2id$", 0), 0u) << hashes.Text(0);
            EXPECT_EQ(hashes.Text(0).find("left"), std::string::npos);
        }
    }
    // The log vector and its lock are shared pointers copied into the server's callback, so they
    // stay valid across the two servers this test makes.
    auto logged = std::make_shared<std::vector<std::string>>();
    auto logLock = std::make_shared<std::mutex>();
    // Makes and starts a new server whose login check goes to the store and whose logins last
    // `lifetime`; the check ignores its third argument.
    auto serve = [&](std::chrono::seconds lifetime) {
        data::GrpcServerOptions options;
        options.CheckLogin = [store](const std::string& user, const std::string& password,
                                     const std::string&) { store->Check(user, password); };
        options.LoginLifetime = lifetime;
        options.Log = [logged, logLock](const std::string& line) {
            std::lock_guard guard(*logLock);
            logged->push_back(line);
        };
        Serve(options);
    };
    struct Case {
        const char* User;
        std::string Password;
        // Null means the login must be accepted; otherwise the refusal message must contain this
        // text.
        const char* Answer; // part of the refusal, or null when the login holds
    };
    // A wrong password and a user who does not exist must get the same answer, so a refusal does
    // not tell which one it was. The user name with an embedded newline checks that a log line
    // cannot be split into a forged second one.
    const Case cases[] = {
        {"CLERK", Gb("口令") + "7", nullptr},
        {"CLERK", "wrong", "password is wrong"},
        {"NOBODY", "x", "password is wrong"},
        {"EVIL\n2026-01-01 appserver: forged", "x", "password is wrong"},
        {"GONE", "left", "is disabled"},
        {"", "", "Log in to the application server first"},
    };
    serve(std::chrono::seconds(3600));
    for (const Case& c : cases) {
        data::GrpcClientOptions options;
        options.User = c.User;
        options.Password = c.Password;
        // Each refusal must add exactly one line to the log, which is counted against this size.
        const size_t before = logged->size();
        try {
            Probe(options);
            EXPECT_EQ(c.Answer, nullptr) << c.User << " got in";
        } catch (const data::ELoginRefused& error) {
            ASSERT_NE(c.Answer, nullptr) << c.User << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.Answer), std::string::npos) << error.what();
            EXPECT_EQ(logged->size(), before + 1) << c.User;
        }
    }
    // No log line may contain a newline, whatever user name was sent.
    for (const std::string& line : *logged) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // A login that has ended stops the calls of the objects made under it.
    {
        data::GrpcClientOptions clerk;
        clerk.User = "CLERK";
        clerk.Password = Gb("口令") + "7";
        auto probe = Probe(clerk);
        EXPECT_TRUE(probe->HasMember("Swap"));
        // EndLogins ends every current login, so the next call of a remote made under one is
        // refused as expired.
        server->EndLogins();
        try {
            probe->HasMember("Swap");
            FAIL() << "a call was answered after its login ended";
        } catch (const data::ELoginRefused& error) {
            EXPECT_NE(std::string(error.what()).find("expired"), std::string::npos) << error.what();
        }
    }
    // A login past its lifetime is refused and must be made again.
    server.reset();
    serve(std::chrono::seconds(0));
    data::GrpcClientOptions clerk;
    clerk.User = "CLERK";
    clerk.Password = Gb("口令") + "7";
    try {
        Probe(clerk);
        FAIL() << "an expired login was accepted";
    } catch (const data::ELoginRefused& error) {
        EXPECT_NE(std::string(error.what()).find("expired"), std::string::npos) << error.what();
        EXPECT_NE(logged->back().find("expired"), std::string::npos) << logged->back();
    }
}

TEST_F(GrpcLimits, TlsServesOnlyClientsThatTrustItsCertificate) {
    const CertificatePair pair = MakeSelfSignedCertificate("localhost");
    data::GrpcServerOptions options;
    options.CertificatePem = pair.CertificatePem;
    options.PrivateKeyPem = pair.PrivateKeyPem;
    Serve(options);
    data::GrpcClientOptions trusting;
    // This client trusts the server's own certificate, so it is served.
    trusting.TrustedCertificatePem = pair.CertificatePem;
    EXPECT_TRUE(Probe(trusting)->HasMember("Swap"));

    // A client without the certificate, or with another one, is told which setting names it.
    data::GrpcClientOptions plain;
    // The 2 s deadline keeps each refused connection from waiting long. The second client trusts
    // another certificate made for the same name "localhost".
    plain.Deadline = std::chrono::milliseconds(2000);
    data::GrpcClientOptions other = plain;
    other.TrustedCertificatePem = MakeSelfSignedCertificate("localhost").CertificatePem;
    // Both clients must be refused with a message that names the ServerCertificate setting.
    for (const data::GrpcClientOptions* client : {&plain, &other}) {
        try {
            Probe(*client);
            ADD_FAILURE() << "served without trusting the server's certificate";
        } catch (const EOleError& error) {
            EXPECT_NE(std::string(error.what()).find("ServerCertificate"), std::string::npos) << error.what();
        }
    }
}

// A certificate a client names is reported as what it is: a file that cannot be read, a file that holds no
// certificate, or not the certificate the server shows; never as one still to be named.
TEST_F(GrpcLimits, ANamedCertificateThatIsWrongIsReportedAsSuch) {
    const CertificatePair pair = MakeSelfSignedCertificate("localhost");
    data::GrpcServerOptions options;
    options.CertificatePem = pair.CertificatePem;
    options.PrivateKeyPem = pair.PrivateKeyPem;
    Serve(options);
    test::TempDir dir;
    // other.crt holds a different certificate, and server.key holds only the key, so neither
    // matches what the server shows.
    std::ofstream(dir.Folder() + "other.crt") << MakeSelfSignedCertificate("localhost").CertificatePem;
    std::ofstream(dir.Folder() + "server.key") << pair.PrivateKeyPem;
    struct Case {
        const char* File;
        const char* Says;
    };
    for (const Case& c : {Case{"absent.crt", "cannot be read"}, Case{"server.key", "holds no certificate"},
                          Case{"other.crt", "other.crt is not the one that server shows"}}) {
        SCOPED_TRACE(c.File);
        // The certificate file is named through CORVANE_APPSERVER_CA, and DefaultClientOptions
        // reads it when called inside this scope.
        test::ScopedEnv named("CORVANE_APPSERVER_CA", dir.Folder() + c.File);
        try {
            data::GrpcClientOptions client = data::DefaultClientOptions();
            client.Deadline = std::chrono::milliseconds(2000);
            Probe(client);
            ADD_FAILURE() << "served with a wrong certificate";
        } catch (const EOleError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
            // Each error must name its real cause and never ask for a certificate to be named,
            // since one was named.
            EXPECT_EQ(std::string(error.what()).find("name its certificate"), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace corvane::server

namespace corvane::server {
namespace {

// Opens the identity types that `condition` selects from `remote`'s pvdMain, with their lines.
void OpenTypes(const std::shared_ptr<data::GrpcRemote>& remote, const char16_t* condition, data::ClientDataSet& master,
               data::ClientDataSet& body) {
    // The master is opened first because the body's source, the nested field qryBody, exists only
    // once the master is open.
    master.SetRemoteServer(remote);
    master.SetProviderName("pvdMain");
    master.DataRequest(VarArrayOf({Variant(condition), ""}));
    master.Open();
    body.SetDataSetField(&master.FieldByName("qryBody"));
    body.Open();
}

// Two application servers of one company database, on two loopback addresses
// with the same port, as a site's "ComputerName" list names them.
class TwoServers : public testing::Test {
  protected:
    TwoServers() {
        InitDemoDatabase(dir.Folder() + "DEMO.db");
        const std::string folder = dir.Folder();
        RegisterServerClasses(
            [folder](const std::string& name) { return name == "DEMO" ? folder + "DEMO.db" : ""; });
        first = std::make_unique<data::GrpcServer>(data::GrpcServerOptions{});
        first->Start();
        data::GrpcServerOptions second;
        second.Address = "127.0.0.2";
        second.Port = first->Port();
        other = std::make_unique<data::GrpcServer>(std::move(second));
        other->Start();
    }
    // Reads the shared DEMO.db directly, answering the first column of the first row or an empty
    // string.
    std::string Text(const std::string& sql) {
        Database db(dir.Folder() + "DEMO.db");
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }

    test::TempDir dir;
    // A client of both servers whose object has logged in to the demo company.
    std::shared_ptr<data::GrpcRemote> Client() {
        auto remote = data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, first->Port(),
                                                "VOVIR01U.Class1");
        Variant object(std::static_pointer_cast<Dispatch>(remote));
        EXPECT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
                  kConnectOk);
        return remote;
    }

    std::unique_ptr<data::GrpcServer> first;
    std::unique_ptr<data::GrpcServer> other;
};

TEST_F(TwoServers, AClientGoesOnThroughTheOtherServerWhenOneStops) {
    auto remote = data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, first->Port(),
                                            "VOVIR01U.Class1");
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    ASSERT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(),
              kConnectOk);
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenTypes(remote, u"NA001='01'", master, body);
    // One session on the first server confirms where the client went before it stops.
    EXPECT_EQ(first->SessionCount(), 1u);

    std::vector<std::string> refused;
    // Any refused change is recorded so its message shows if ApplyUpdates reports an error.
    master.OnReconcileError = [&](data::DataSet&, const data::EReconcileError& error, data::UpdateKind,
                                  data::ReconcileAction&) { refused.push_back(error.what()); };
    // The first server stops after the data was opened through it, so the save must go to the
    // other server.
    first->Stop();
    master.Edit();
    master.FieldByName("NA003").SetAsString("second");
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 0) << (refused.empty() ? "" : refused[0]);
    EXPECT_EQ(Text("SELECT NA003 FROM PALNA WHERE NA001='01'"), "second");
    // The object was opened again on the other server, logged in as before,
    // and reads through it.
    EXPECT_EQ(other->SessionCount(), 1u);
    master.Close();
    master.Open();
    ASSERT_EQ(master.RecordCount(), 1);
    EXPECT_EQ(master.FieldByName("NA003").AsString(), "second");
    // The object still answers calls by name after the move.
    EXPECT_EQ(object.Call("WhatIs", {"SQLTYPE"}).ToInt(), 1);
}

// Twenty clients save documents (a master with two lines, then an edit of
// it) through the servers on 127.0.0.1 and 127.0.0.2 at `port`. Half way
// `stop` ends the first server: with `whileSaving` as soon as half the
// documents are saved while the others are on their way, otherwise once
// every client waits half way. Answers the failures of the clients.
std::vector<std::string> SaveFromTwentyClients(int port, const data::GrpcClientOptions& login,
                                               const std::function<void()>& stop, bool whileSaving) {
    // Twenty clients of four rounds make 80 documents with two lines each, 160 lines in all, the
    // counts ExpectTwentyClientsDocuments checks.
    constexpr int kClients = 20;
    constexpr int kRounds = 4;
    std::mutex lock;
    std::condition_variable changed;
    // `halfway`, `stopped`, `saved` and `failures` are shared by all threads and read or written
    // only under `lock`, with `changed` signalled on every change.
    int halfway = 0;
    bool stopped = false;
    int saved = 0;
    std::vector<std::string> failures;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            try {
                auto remote = data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, port,
                                                        "VOVIR01U.Class1", login);
                Variant object(std::static_pointer_cast<Dispatch>(remote));
                if (object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})})
                        .ToInt() != kConnectOk) {
                    throw EOleError("login refused");
                }
                for (int round = 0; round < kRounds; ++round) {
                    // Without whileSaving, each client stops at round 2 until `stop` has run, so
                    // the first server goes down with no save in flight.
                    if (round == kRounds / 2 && !whileSaving) {
                        std::unique_lock wait(lock);
                        ++halfway;
                        changed.notify_all();
                        changed.wait(wait, [&] { return stopped; });
                    }
                    data::ClientDataSet master("cdsMain");
                    data::ClientDataSet body("cdsBody1");
                    // The condition 1=2 selects no rows, so the datasets open empty with their
                    // structure, ready to append.
                    OpenTypes(remote, u"1=2", master, body);
                    // The key is one letter per client ('a' to 't') and the round number, for
                    // example client 2 in round 3 gives "c3", so all 80 keys differ.
                    const std::string key =
                        std::string(1, static_cast<char>('a' + c)) + std::to_string(round);
                    master.Append();
                    master.FieldByName("NA001").SetAsString(key);
                    master.FieldByName("NA002").SetAsString("Client " + key);
                    master.FieldByName("FLAG").SetAsFloat(0);
                    for (const char* item : {"A001", "D001"}) {
                        body.Append();
                        body.FieldByName("NB001").SetAsString(key);
                        body.FieldByName("NB002").SetAsString(item);
                        body.FieldByName("NB003").SetAsFloat(0.1);
                        body.FieldByName("FLAG").SetAsFloat(0);
                        body.Post();
                    }
                    master.Post();
                    if (master.ApplyUpdates(0) != 0) {
                        throw EOleError("document " + key + " refused");
                    }
                    master.Edit();
                    master.FieldByName("NA003").SetAsString("edited " + key);
                    master.Post();
                    if (master.ApplyUpdates(0) != 0) {
                        throw EOleError("the edit of " + key + " was refused");
                    }
                    // A document counts as saved only after both its insert and its edit have been
                    // applied.
                    std::lock_guard guard(lock);
                    ++saved;
                    changed.notify_all();
                }
            } catch (const std::exception& error) {
                // A failed client also counts toward `halfway`, so the main thread does not wait
                // forever for a client that will never reach round 2.
                std::lock_guard guard(lock);
                failures.push_back(error.what());
                ++halfway;
                changed.notify_all();
            }
        });
    }
    {
        std::unique_lock wait(lock);
        // With whileSaving, a failed client counts for all four of its rounds: 38 saved and 1
        // failure give 38 + 4 = 42, which reaches the 40 needed.
        changed.wait(wait, [&] {
            return whileSaving ? saved + static_cast<int>(failures.size()) * kRounds >= kClients * kRounds / 2
                               : halfway == kClients;
        });
    }
    // `stop` runs outside the lock, so clients that are not waiting keep saving while the server
    // goes down.
    stop();
    {
        std::lock_guard guard(lock);
        // `stopped` is set only after `stop` returned, so the clients waiting half way resume
        // against a server that is already gone.
        stopped = true;
        changed.notify_all();
    }
    for (std::thread& client : clients) {
        client.join();
    }
    // If no client failed yet fewer than 80 documents were saved, the shortfall is reported as a
    // failure.
    if (saved != kClients * kRounds && failures.empty()) {
        failures.push_back(std::to_string(saved) + " documents saved");
    }
    return failures;
}

// After SaveFromTwentyClients: every document whole (its two lines), saved
// once, and its edit kept.
void ExpectTwentyClientsDocuments(const std::function<std::string(const std::string&)>& text) {
    // The 80 documents, their 80 edits, 160 lines, and no document with other than two lines.
    EXPECT_EQ(text("SELECT COUNT(*) FROM PALNA WHERE NA002 LIKE 'Client %'"), "80");
    EXPECT_EQ(text("SELECT COUNT(*) FROM PALNA WHERE NA002 LIKE 'Client %' AND NA003 = 'edited ' || NA001"), "80");
    EXPECT_EQ(text("SELECT COUNT(*) FROM PALNB WHERE NB001 IN (SELECT NA001 FROM PALNA WHERE NA002 LIKE "
                   "'Client %')"),
              "160");
    EXPECT_EQ(text("SELECT COUNT(*) FROM (SELECT NB001 FROM PALNB GROUP BY NB001 HAVING COUNT(*) <> 2) AS odd "
                   "WHERE NB001 IN (SELECT NA001 FROM PALNA WHERE NA002 LIKE 'Client %')"),
              "0");
}

// Twenty clients save documents through the first server; it stops half way;
// they all go on through the other one, and every document is whole, saved once.
TEST_F(TwoServers, TwentyClientsSavingGoOnWhenOneServerStops) {
    const std::vector<std::string> failures =
        SaveFromTwentyClients(first->Port(), {}, [&] { first->Stop(); }, false);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ExpectTwentyClientsDocuments([&](const std::string& sql) { return Text(sql); });
}

// A folder that `appserver serve` runs over: the demo company in its own
// DEMO.db, or on PostgreSQL (the scratch database) as a site's CorvaneS.ini
// names it; answers the registry file the server reads its configuration from.
std::string DemoSiteFolder(const std::string& folder, test::PgScratch* pg) {
    InitDemoDatabase(pg ? pg->Locator() : folder + "DEMO.db");
    InitDemoCredentials(folder);
    if (pg) {
        std::string host;
        std::string user;
        // The variable is split into space-separated words, and only host= and user= are taken for
        // the ini file.
        std::istringstream words(std::getenv("CORVANE_PG_TEST"));
        for (std::string word; words >> word;) {
            if (word.starts_with("host=")) {
                host = word.substr(5);
            } else if (word.starts_with("user=")) {
                user = word.substr(5);
            }
        }
        // Only the PostgreSQL case writes CorvaneS.ini, naming the type, host, user and scratch
        // database.
        std::ofstream(folder + "CorvaneS.ini") << "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" << host
                                               << "\nMainUserName=" << user << "\nMainDBName=" << pg->Name() << "\n";
    }
    const std::string registry = folder + "registry.ini";
    // The registry file points ServerPath at the site folder.
    std::ofstream(registry) << "[Software\\KTC\\Corvane]\nServerPath=" << folder << "\n";
    return registry;
}

// Two `appserver serve` processes of one PostgreSQL company database, as a
// site runs them; the first is killed while the clients save.
TEST(TwoServerProcesses, TwentyClientsSavingOnPostgreSQLGoOnWhenOneIsKilled) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    test::TempDir dir;
    const std::string registry = DemoSiteFolder(dir.Folder(), &pg);
    Daemon first(dir.Folder(), "127.0.0.1", 0, registry, false);
    ASSERT_GT(first.Port, 0);
    Daemon second(dir.Folder(), "127.0.0.2", first.Port, registry, false);
    ASSERT_GT(second.Port, 0);

    const std::vector<std::string> failures =
        SaveFromTwentyClients(first.Port, Daemon::DemoLogin(), [&] { first.Kill(); }, true);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ExpectTwentyClientsDocuments([&](const std::string& sql) {
        Database db(pg.Locator());
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    });
}

// The server that saved a numbered document is killed before the client asks
// for the number, the worst moment: the save's answer carried it.
class TwoServerProcessesOf : public testing::TestWithParam<Backend> {};

TEST_P(TwoServerProcessesOf, ANumberedDocumentsNumberOutlivesTheServerThatSavedIt) {
    std::unique_ptr<test::PgScratch> pg;
    if (GetParam() == Backend::PostgreSQL) {
        if (!test::PgScratch::Available()) {
            GTEST_SKIP() << test::PgScratch::kSkipReason;
        }
        pg = std::make_unique<test::PgScratch>();
    }
    test::TempDir dir;
    const std::string registry = DemoSiteFolder(dir.Folder(), pg.get());
    Daemon first(dir.Folder(), "127.0.0.1", 0, registry, false);
    ASSERT_GT(first.Port, 0) << first.LogText();
    Daemon second(dir.Folder(), "127.0.0.2", first.Port, registry, false);
    ASSERT_GT(second.Port, 0) << second.LogText();

    auto remote = data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, first.Port,
                                            "VovIR01U.Class1", Daemon::DemoLogin());
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    ASSERT_EQ(object.Call("Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})}).ToInt(), kConnectOk);
    // SetIsSeq(true) turns on numbering, so the master appended with "~~" is saved under a number
    // the server gives it.
    object.Call("SetIsSeq", {true});
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenTypes(remote, u"1=2", master, body);
    master.Append();
    master.FieldByName("NA001").SetAsString("~~");
    master.FieldByName("NA002").SetAsString("Numbered");
    body.Append();
    body.FieldByName("NB001").SetAsString("~~");
    body.FieldByName("NB002").SetAsString("A001");
    body.Post();
    master.Post();
    ASSERT_EQ(master.ApplyUpdates(0), 0);
    // The first server is killed right after the save, before the number is asked for.
    EXPECT_TRUE(first.Kill());

    // LastAssignedNumber is read only after the kill, so it must come from the save's own answer.
    EXPECT_EQ(master.LastAssignedNumber(), "04");
    // The database is read directly, PostgreSQL or DEMO.db, to find the row under its assigned
    // number.
    Database db(pg ? pg->Locator() : dir.Folder() + "DEMO.db");
    Statement saved(db, "SELECT NA002 FROM PALNA WHERE NA001='04'");
    ASSERT_TRUE(saved.Step());
    EXPECT_EQ(saved.Text(0), "Numbered");
}

// The same test runs on SQLite and on PostgreSQL, named after the backend.
INSTANTIATE_TEST_SUITE_P(Engines, TwoServerProcessesOf, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

// Saves a numbered identity type "~~" with one line through `remote`; answers the number the server reports.
std::string SaveNumbered(const std::shared_ptr<data::GrpcRemote>& remote, const std::function<void()>& beforeSave) {
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenTypes(remote, u"1=2", master, body);
    // beforeSave runs after the datasets opened and before the save, so a test can stop a server
    // between the two.
    beforeSave();
    master.Append();
    master.FieldByName("NA001").SetAsString("~~");
    master.FieldByName("NA002").SetAsString("Numbered");
    body.Append();
    body.FieldByName("NB001").SetAsString("~~");
    body.FieldByName("NB002").SetAsString("A001");
    body.Post();
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    // The number is asked of the object after the save, through WhatIs("SEQNO").
    return object.Call("WhatIs", {"SEQNO"}).ToString();
}

// The numbering asked of the first server is asked again of the next one.
TEST_F(TwoServers, ANumberedDocumentSavedRightAfterAFailoverGetsItsNumber) {
    auto remote = Client();
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    object.Call("SetIsSeq", {true});
    // The first server stops between opening and saving, so the numbered save goes to the other
    // server, which gives it "04".
    EXPECT_EQ(SaveNumbered(remote, [&] { first->Stop(); }), "04");
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='04'"), "Numbered");
    // No row is left under the "~~" key, so the document was saved once, under its number.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALNA WHERE NA001='~~'"), "0");
}

// Every server stops and comes back under an open client: its object is made
// again on the first that answers, and the save kept until then is saved once.
TEST_F(TwoServers, AClientWhoseServersAllStoppedGoesOnWhenOneComesBack) {
    // The port is kept so a server can be started on it again once both are stopped.
    const int port = first->Port();
    auto remote = Client();
    Variant object(std::static_pointer_cast<Dispatch>(remote));
    data::ClientDataSet master("cdsMain");
    master.SetRemoteServer(remote);
    master.SetProviderName("pvdMain");
    master.DataRequest(VarArrayOf({Variant(u"NA001='01'"), ""}));
    master.Open();
    first->Stop();
    other->Stop();
    master.Edit();
    master.FieldByName("NA003").SetAsString("kept");
    master.Post();
    // With both servers down, both the save and a plain call fail, and the edit stays pending in
    // the dataset.
    EXPECT_THROW(master.ApplyUpdates(0), EOleError);
    EXPECT_THROW(object.Call("WhatIs", {"SQLTYPE"}), EOleError);
    // Only the second address comes back, on the same port.
    data::GrpcServerOptions again;
    again.Address = "127.0.0.2";
    again.Port = port;
    other = std::make_unique<data::GrpcServer>(std::move(again));
    other->Start();
    // The pending edit is applied through the server that came back and lands once: the text is
    // kept and the row count stays 1.
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    EXPECT_EQ(Text("SELECT NA003 FROM PALNA WHERE NA001='01'"), "kept");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), "1");
    EXPECT_EQ(object.Call("WhatIs", {"SQLTYPE"}).ToInt(), 1);
}

TEST_F(TwoServers, AClientWithNoServerAnsweringIsToldSo) {
    first->Stop();
    other->Stop();
    data::GrpcClientOptions brief;
    // A 1 s deadline keeps the failed connect short; its message must say the server cannot be
    // reached.
    brief.Deadline = std::chrono::milliseconds(1000);
    try {
        data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"}, first->Port(),
                                  "VOVIR01U.Class1", brief);
        FAIL() << "no server answered, yet the connection was made";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot reach the application server"), std::string::npos)
            << error.what();
    }
}

// Sends every apply twice with one key, as a client does whose first answer was lost.
class AnswerLost : public data::IProviderConnection {
  public:
    // Wraps an in-process AppServer and passes every call straight through except ApplyUpdates.
    explicit AnswerLost(std::shared_ptr<AppServer> server) : m_server(std::move(server)) {}
    Variant DataRequest(std::string_view provider, const Variant& data) override {
        return m_server->DataRequest(provider, data);
    }
    std::string GetRecords(std::string_view provider, int count, bool reset) override {
        return m_server->GetRecords(provider, count, reset);
    }
    int GetRecordCount(std::string_view provider) override { return m_server->GetRecordCount(provider); }
    std::string ApplyUpdates(std::string_view provider, std::string_view delta, int maxErrors) override {
        // Each apply gets its own key, "apply-1", "apply-2" and so on, and both sends of one apply
        // share it.
        const std::string key = "apply-" + std::to_string(++m_applies);
        const std::string answer = m_server->ApplyUpdatesOnce(provider, delta, maxErrors, key);
        // The repeat with the same key must answer exactly as the first did; the answer is kept in
        // Again for the test to check.
        Again = m_server->ApplyUpdatesOnce(provider, delta, maxErrors, key);
        EXPECT_EQ(Again, answer);
        return answer;
    }
    std::string Again;

  private:
    std::shared_ptr<AppServer> m_server;
    int m_applies = 0;
};

TEST_F(TwoServers, ASaveSentAgainWithItsKeyIsSavedOnce) {
    const std::string folder = dir.Folder();
    // An in-process server whose resolver maps every company name to the demo database.
    auto server = std::make_shared<AppServer>([folder](const std::string&) { return folder + "DEMO.db"; });
    ASSERT_EQ(server->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})), kConnectOk);
    auto twice = std::make_shared<AnswerLost>(server);
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    master.SetRemoteServer(twice);
    master.SetProviderName("pvdMain");
    master.DataRequest(VarArrayOf({Variant(u"1=2"), ""}));
    master.Open();
    body.SetDataSetField(&master.FieldByName("qryBody"));
    body.Open();
    master.Append();
    master.FieldByName("NA001").SetAsString("05");
    master.FieldByName("NA002").SetAsString("Once");
    master.FieldByName("FLAG").SetAsFloat(0);
    body.Append();
    body.FieldByName("NB001").SetAsString("05");
    body.FieldByName("NB002").SetAsString("A001");
    body.FieldByName("NB003").SetAsFloat(0.1);
    body.FieldByName("FLAG").SetAsFloat(0);
    body.Post();
    master.Post();
    // The ApplyUpdates below is sent twice with one key by AnswerLost.
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    EXPECT_FALSE(twice->Again.empty());
    // One line and one master row: the second send with the same key saved nothing more.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALNB WHERE NB001='05'"), "1");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALNA WHERE NA001='05'"), "1");
}

} // namespace
} // namespace corvane::server
