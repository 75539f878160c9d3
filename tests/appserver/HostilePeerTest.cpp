// `appserver serve` under hostile peers on loopback: raw HTTP/2 floods from
// another address, thousands of silent connections, login floods, one user's
// slow calls, huge messages and one login's objects. After each attack a
// normal client of another user logs in and reads within 2 s, and the
// server's resident memory (with its front proxy) stays under 512 MB more
// than idle. The attacks are bounded in count and in time; nothing waits on
// a clock to pass.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/VariantTree.h"
#include "platform/transport/GrpcTransport.h"

#include "platform/transport/proto/appserver.grpc.pb.h"

#include "tests/appserver/Daemon.h"
#include "tests/support/TestSupport.h"

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace corvane::server {
namespace {

namespace pb = corvane::transport;
using Clock = std::chrono::steady_clock;

constexpr long kMemoryBoundKb = 512 * 1024;

// ---- HTTP/2 frames as a hostile peer writes them ----

std::string Frame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload) {
    const auto size = static_cast<uint32_t>(payload.size());
    std::string frame = {static_cast<char>(size >> 16), static_cast<char>(size >> 8), static_cast<char>(size),
                         static_cast<char>(type),       static_cast<char>(flags),     static_cast<char>((stream >> 24) & 0x7F),
                         static_cast<char>(stream >> 16), static_cast<char>(stream >> 8), static_cast<char>(stream)};
    return frame + payload;
}

enum : uint8_t { kData = 0, kHeaders = 1, kRstStream = 3, kSettings = 4, kPing = 6, kWindowUpdate = 8 };
enum : uint8_t { kEndStream = 1, kEndHeaders = 4 };

const std::string kPreface = std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + Frame(kSettings, 0, 0, "");

// A header field as an HPACK literal without indexing (short names and values).
std::string Literal(const std::string& name, const std::string& value) {
    return std::string(1, '\0') + static_cast<char>(name.size()) + name + static_cast<char>(value.size()) + value;
}

std::string CallHeaders(uint32_t stream, const std::string& method, bool endStream) {
    const std::string block = Literal(":method", "POST") + Literal(":scheme", "http") +
                              Literal(":path", "/corvane.transport.AppServer/" + method) +
                              Literal(":authority", "localhost") + Literal("content-type", "application/grpc") +
                              Literal("te", "trailers");
    return Frame(kHeaders, kEndHeaders | (endStream ? kEndStream : 0), stream, block);
}

std::string GrpcMessage(const std::string& bytes) {
    const auto size = static_cast<uint32_t>(bytes.size());
    return std::string{'\0', static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)} +
           bytes;
}

// Sends bytes without waiting; what the server answers is read and dropped
// when `read` (a peer that never reads lets the server's answers pile up).
// False once the server has closed the connection.
bool Push(int socket, const std::string& bytes, bool read) {
    size_t sent = 0;
    for (int tries = 0; sent < bytes.size() && tries < 50; ++tries) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (!read) {
            return true; // the server reads no more from us: the flood goes on elsewhere
        }
        if (read) {
            char scrap[65536];
            while (recv(socket, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
            }
        }
    }
    return true;
}

// A flood from `connections` raw connections: each round sends `batch(i)` on
// every connection still open, for at most `rounds` rounds and 5 s. Answers
// the largest resident memory of the server seen meanwhile.
long Flood(const Daemon& daemon, int connections, int rounds, const std::function<std::string(int round)>& batch,
           bool read) {
    std::vector<int> sockets;
    for (int i = 0; i < connections; ++i) {
        const int socket = RawConnection(daemon.Port);
        if (socket >= 0 && Push(socket, kPreface, read)) {
            sockets.push_back(socket);
        }
    }
    long largest = daemon.ResidentKb();
    const auto end = Clock::now() + std::chrono::seconds(5);
    for (int round = 0; round < rounds && Clock::now() < end && !sockets.empty(); ++round) {
        const std::string bytes = batch(round);
        std::erase_if(sockets, [&](int socket) {
            if (Push(socket, bytes, read)) {
                return false;
            }
            close(socket);
            return true;
        });
        if (round % 16 == 0) {
            largest = std::max(largest, daemon.ResidentKb());
        }
    }
    largest = std::max(largest, daemon.ResidentKb());
    for (int socket : sockets) {
        close(socket);
    }
    return largest;
}

// The raw service of a daemon, for calls the client library would not make.
struct RawService {
    explicit RawService(int port)
        : Link(grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials())),
          Stub(pb::AppServer::NewStub(Link)) {}
    std::string Login(const std::string& user, const std::string& password) {
        grpc::ClientContext context;
        pb::LoginRequest request;
        request.set_user(user);
        request.set_password(password);
        request.set_company("DEMO");
        pb::LoginReply reply;
        const grpc::Status status = Stub->Login(&context, request, &reply);
        return status.ok() ? reply.token() : std::string();
    }
    grpc::Status Create(const std::string& token, std::string& session) {
        grpc::ClientContext context;
        context.AddMetadata("corvane-login", token);
        pb::CreateRequest request;
        request.set_class_name("VovIR01U.Class1");
        pb::CreateReply reply;
        const grpc::Status status = Stub->Create(&context, request, &reply);
        session = reply.session();
        return status;
    }
    grpc::Status Invoke(const std::string& token, const std::string& session, const std::string& member,
                        const std::vector<Variant>& args) {
        grpc::ClientContext context;
        context.AddMetadata("corvane-login", token);
        context.AddMetadata("corvane-session", session);
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        pb::InvokeRequest request;
        request.set_member(member);
        for (const Variant& arg : args) {
            std::string bytes;
            data::PutVariantTree(bytes, arg);
            request.add_args(bytes);
        }
        pb::InvokeReply reply;
        return Stub->Invoke(&context, request, &reply);
    }
    std::shared_ptr<grpc::Channel> Link;
    std::unique_ptr<pb::AppServer::Stub> Stub;
};

// The normal client: the user CLERK logs in, opens the identity types and reads them, each call within 2 s.
std::string NormalClientReads(int port) {
    data::GrpcClientOptions clerk;
    clerk.User = "CLERK";
    clerk.Password = "clerk-2026";
    clerk.Company = "DEMO";
    clerk.Deadline = std::chrono::milliseconds(2000);
    try {
        auto remote = data::GrpcRemote::Connect("127.0.0.1", port, "VovIR01U.Class1", clerk);
        Variant object(std::static_pointer_cast<Dispatch>(remote));
        if (object.Call("Connect", {VarArrayOf({"ROVI18", "CLERK", "DEMO", "DEMO", true, false})}).ToInt() != kConnectOk) {
            return "Connect refused";
        }
        data::ClientDataSet master("cdsMain");
        master.SetRemoteServer(remote);
        master.SetProviderName("pvdMain");
        master.Open();
        return master.RecordCount() > 0 ? std::string() : "no rows";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// `count` connections that never send a byte, from `addresses` loopback
// addresses of their own (127.0.10.1 ...); connected without blocking, so that
// a server that takes no more leaves them waiting instead of the test.
std::vector<int> SilentConnections(int port, int count, int addresses) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < static_cast<rlim_t>(count) + 512 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(count) + 512);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, ("127.0.10." + std::to_string(1 + i % addresses)).c_str(), &from.sin_addr);
        bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
        connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where);
        sockets.push_back(socket);
    }
    return sockets;
}

struct Attack {
    const char* Name;
    // Runs the attack; answers the largest resident memory of the server seen (0: measure after).
    std::function<long(Daemon& daemon, const std::string& folder)> Run;
    // The server's hard limit of open files, and the soft one it starts with (0: the same).
    long OpenFiles = 0;
    long OpenFilesSoft = 0;
};

const Attack kAttacks[] = {
    {"RapidReset",
     [](Daemon& daemon, const std::string&) {
         // HEADERS then RST_STREAM at once, stream after stream.
         return Flood(daemon, 8, 100000, [](int round) {
             std::string bytes;
             for (uint32_t i = 0; i < 200; ++i) {
                 const uint32_t stream = 1 + 2 * (static_cast<uint32_t>(round) * 200 + i);
                 bytes += CallHeaders(stream, "Invoke", false) + Frame(kRstStream, 0, stream, std::string("\0\0\0\x08", 4));
             }
             return bytes;
         }, true);
     }},
    {"PingFlood",
     [](Daemon& daemon, const std::string&) {
         return Flood(daemon, 8, 100000, [](int) {
             std::string bytes;
             for (int i = 0; i < 1000; ++i) {
                 bytes += Frame(kPing, 0, 0, "12345678");
             }
             return bytes;
         }, false);
     }},
    {"SettingsFlood",
     [](Daemon& daemon, const std::string&) {
         return Flood(daemon, 8, 100000, [](int) {
             std::string bytes;
             for (int i = 0; i < 1000; ++i) {
                 bytes += Frame(kSettings, 0, 0, std::string("\0\x03\0\0\0\x10", 6));
             }
             return bytes;
         }, false);
     }},
    {"ZeroWindowUpdatesOnShortConnections",
     [](Daemon& daemon, const std::string&) {
         long largest = 0;
         for (int i = 0; i < 3000; ++i) {
             const int socket = RawConnection(daemon.Port);
             if (socket >= 0) {
                 Push(socket, kPreface + Frame(kWindowUpdate, 0, 0, std::string(4, '\0')), false);
                 close(socket);
             }
             if (i % 500 == 0) {
                 largest = std::max(largest, daemon.ResidentKb());
             }
         }
         return largest;
     }},
    {"ElevenHundredSilentConnections",
     [](Daemon& daemon, const std::string&) {
         std::vector<int> silent;
         for (int i = 0; i < 1100; ++i) {
             silent.push_back(RawConnection(daemon.Port));
         }
         // Served while they are open, and after they close.
         EXPECT_EQ(NormalClientReads(daemon.Port), "");
         const long largest = daemon.ResidentKb();
         for (int socket : silent) {
             close(socket);
         }
         EXPECT_NE(daemon.LogText().find("connections at once"), std::string::npos) << daemon.LogText();
         return largest;
     },
     1024},
    {"TwoThousandSilentConnectionsFromTwoHundredFiftyAddresses",
     [](Daemon& daemon, const std::string&) {
         // Eight from each address: no address comes near its own cap, and
         // together they are far more than the proxy may hold with the
         // descriptors the server has.
         const std::vector<int> silent = SilentConnections(daemon.Port, 2000, 250);
         EXPECT_EQ(NormalClientReads(daemon.Port), "");
         const long largest = daemon.ResidentKb();
         for (int socket : silent) {
             close(socket);
         }
         // The server raised its soft limit to the hard one and sized the proxy's caps from it.
         EXPECT_NE(daemon.LogText().find("at most 384 connections at once, 96 from one address (open files limit 1024)"),
                   std::string::npos)
             << daemon.LogText();
         return largest;
     },
     1024, 512},
    {"LoginFloodFrom128Connections",
     [](Daemon& daemon, const std::string&) {
         return Flood(daemon, 128, 20, [](int round) {
             pb::LoginRequest login;
             login.set_user("U" + std::to_string(round));
             login.set_password("guess");
             login.set_company("DEMO");
             const uint32_t stream = 1 + 2 * static_cast<uint32_t>(round);
             return CallHeaders(stream, "Login", false) + Frame(kData, kEndStream, stream, GrpcMessage(login.SerializeAsString()));
         }, true);
     }},
    {"SixtyFourSlowCallsOfOneUser",
     [](Daemon& daemon, const std::string& folder) {
         // Saves of schemes wait for the company database, which this test holds locked.
         RawService raw(daemon.Port);
         const std::string token = raw.Login("DS", kDemoPassword);
         EXPECT_FALSE(token.empty());
         std::vector<std::string> sessions(64);
         for (std::string& session : sessions) {
             raw.Create(token, session);
             raw.Invoke(token, session, "Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})});
         }
         Database held(folder + "DEMO.db");
         held.Exec("BEGIN IMMEDIATE");
         std::vector<std::thread> calls;
         for (size_t i = 0; i < sessions.size(); ++i) {
             calls.emplace_back([&raw, &token, &sessions, i] {
                 raw.Invoke(token, sessions[i], "InsertConTable",
                            {VarArrayOf({"slow" + std::to_string(i), "DS", "", "ROVI18", "1=1", 0, true})});
             });
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the calls reach the lock
         EXPECT_EQ(NormalClientReads(daemon.Port), "");
         const long largest = daemon.ResidentKb();
         held.Exec("COMMIT");
         for (std::thread& call : calls) {
             call.join();
         }
         return largest;
     }},
    {"EightSixtyMegabyteMessages",
     [](Daemon& daemon, const std::string&) {
         std::atomic<long> largest{daemon.ResidentKb()};
         std::vector<std::thread> senders;
         for (int i = 0; i < 8; ++i) {
             senders.emplace_back([&daemon] {
                 data::GrpcClientOptions big = Daemon::DemoLogin();
                 big.MaxMessageBytes = size_t(96) << 20;
                 try {
                     auto sender = data::GrpcRemote::Connect("127.0.0.1", daemon.Port, "VovIR01U.Class1", big);
                     std::vector<Variant> huge = {Variant(std::string(size_t(60) << 20, 'x'))};
                     sender->Invoke("WhatIs", huge);
                 } catch (const std::exception&) {
                 }
             });
         }
         std::atomic<bool> done{false};
         std::thread watch([&] {
             while (!done) {
                 largest = std::max(largest.load(), daemon.ResidentKb());
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
             }
         });
         for (std::thread& sender : senders) {
             sender.join();
         }
         done = true;
         watch.join();
         return largest.load();
     }},
    {"OneLoginOpeningSixHundredObjects",
     [](Daemon& daemon, const std::string&) {
         RawService raw(daemon.Port);
         const std::string token = raw.Login("DS", kDemoPassword);
         int made = 0;
         std::string refusal;
         for (int i = 0; i < 600; ++i) {
             std::string session;
             const grpc::Status status = raw.Create(token, session);
             if (status.ok()) {
                 ++made;
                 raw.Invoke(token, session, "Connect", {VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})});
             } else {
                 refusal = status.error_message();
             }
         }
         EXPECT_LT(made, 600);
         EXPECT_NE(refusal.find("as many as one user may"), std::string::npos) << refusal;
         return daemon.ResidentKb();
     }},
};

class HostilePeer : public testing::TestWithParam<Attack> {};

INSTANTIATE_TEST_SUITE_P(Attacks, HostilePeer, testing::ValuesIn(kAttacks),
                         [](const testing::TestParamInfo<Attack>& info) { return std::string(info.param.Name); });

TEST_P(HostilePeer, LeavesTheServerServingOthersInBoundedMemory) {
    test::TempDir dir;
    InitDemoDatabase(dir.Folder() + "DEMO.db");
    {
        Database db(dir.Folder() + "DEMO.db");
        db.Exec("INSERT OR IGNORE INTO ADMUSER (USER_ID, USER_NAME, USR_GROUP) VALUES ('CLERK', 'Clerk', 'ADMIN')");
        CredentialStore store(CredentialStore::PathIn(dir.Folder()));
        store.SetPassword("DS", kDemoPassword);
        store.SetPassword("CLERK", "clerk-2026");
    }
    Daemon::Options options;
    options.Init = false;
    options.OpenFiles = GetParam().OpenFiles;
    options.OpenFilesSoft = GetParam().OpenFilesSoft;
    Daemon daemon(dir.Folder(), options);
    ASSERT_GT(daemon.Port, 0) << daemon.LogText();
    ASSERT_EQ(NormalClientReads(daemon.Port), "");
    const long idleKb = daemon.ResidentKb();

    const long largestKb = GetParam().Run(daemon, dir.Folder());

    ASSERT_TRUE(daemon.Running()) << "the server ended: " << daemon.LogText();
    EXPECT_EQ(NormalClientReads(daemon.Port), "") << daemon.LogText();
    const long grownKb = std::max(largestKb, daemon.ResidentKb()) - idleKb;
    testing::Test::RecordProperty("grown_kb", static_cast<int>(grownKb));
    std::printf("%s: the server grew by %ld kB at most\n", GetParam().Name, grownKb);
    // Under AddressSanitizer freed memory stays in quarantine: the resident size says nothing there.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(grownKb, kMemoryBoundKb);
#endif
}

} // namespace
} // namespace corvane::server
