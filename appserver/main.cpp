// appserver: the application server's command line.
//
//   appserver init <database> [--folder DIR] [--certificate BASE [--host H]]
//                                      creates the demo company database (again: no change):
//                                      a file, or "pg:<libpq connection string>" for a
//                                      PostgreSQL database (created when the server has none
//                                      of that name); the demo users' credentials go to the
//                                      file's folder, or to DIR. With --certificate also a
//                                      self-signed demo pair BASE.crt and BASE.key for the
//                                      host H (when absent)
//   appserver serve <database folder> [--address A] [--port N] [--certificate FILE --key FILE]
//                                      serves the server objects over gRPC until stopped;
//                                      company databases are <folder>/<DBName>.db, or those
//                                      of section "DBE Setting" of the server configuration
//                                      (MainDBType PostgreSQL). The
//                                      certificate and key default to CertificateFile and
//                                      PrivateKeyFile of section "Server Information" in the
//                                      server configuration; without them only a loopback
//                                      address is served (without TLS). Every client logs in
//                                      with a user and password of the folder's credentials
//                                      HAProxy takes the connections in front of the gRPC
//                                      server (appserver/FrontProxy.h), which listens only on a
//                                      Unix socket in a private folder
//   appserver passwd <database folder> <user> [--add | --disable | --enable]
//                                      sets the password of a user of the credentials
//                                      ($CORVANE_PASSWORD, else the first line of standard input;
//                                      --add for a user the credentials do not hold yet), or
//                                      disables or enables the user
//   appserver encode-password          prints the password ($CORVANE_PASSWORD, else the first
//                                      line of standard input) written with the suite's password
//                                      codec, for XXXXXX in section "DBE Setting" of CorvaneS.ini

#include "appserver/AppServer.h"
#include "appserver/Certificate.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/FrontProxy.h"
#include "appserver/ServerClasses.h"
#include "contracts/AppServerContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace contract = corvane::contract::appserver;

constexpr char kUsage[] =
    "usage: appserver init <database file | pg:connection> [--folder DIR] [--certificate BASE [--host H]]\n"
    "       appserver passwd <database folder> <user> [--add | --disable | --enable]\n"
    "       appserver serve <database folder> [--address A] [--port N] [--certificate FILE --key FILE]\n"
    "       appserver encode-password   (the password from $CORVANE_PASSWORD or the first line of standard input)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The password a command was given: $CORVANE_PASSWORD, else the first line of standard input.
std::string GivenPassword() {
    if (const char* given = std::getenv("CORVANE_PASSWORD"); given && *given) {
        return given;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

std::string ReadWhole(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        throw corvane::Exception(std::string("Cannot read the server's ") + what + " " + path);
    }
    return text.str();
}

// CertificateFile and PrivateKeyFile of the server configuration, resolved against ServerPath.
void ConfiguredCertificate(std::string& certificate, std::string& key) {
    auto settings = corvane::RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = settings ? corvane::Trim(settings->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return;
    }
    const std::string folder = corvane::IncludeTrailingPathDelimiter(corvane::NativePath(serverPath));
    const corvane::IniFile ini(folder + "CorvaneS.ini");
    auto resolve = [&folder](std::string path) {
        path = corvane::NativePath(corvane::Trim(path));
        return path.empty() || path[0] == '/' ? path : folder + path;
    };
    if (certificate.empty()) {
        certificate = resolve(ini.ReadString("Server Information", "CertificateFile", ""));
    }
    if (key.empty()) {
        key = resolve(ini.ReadString("Server Information", "PrivateKeyFile", ""));
    }
}

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// The server's log: one time-stamped line per refusal on standard error.
void LogLine(const std::string& line) {
    static std::mutex lock;
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::lock_guard guard(lock);
    std::fprintf(stderr, "%s appserver: %s\n", stamp, line.c_str());
    std::fflush(stderr);
}

int Serve(int argc, char** argv) {
    const std::string folder = argv[2];
    std::string address = "127.0.0.1";
    int port = contract::kDefaultPort;
    std::string certificate;
    std::string key;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--address") == 0) {
            address = argv[i + 1];
        } else if (std::strcmp(argv[i], "--port") == 0) {
            port = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--certificate") == 0) {
            certificate = argv[i + 1];
        } else if (std::strcmp(argv[i], "--key") == 0) {
            key = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if ((argc - 3) % 2 != 0 || port < 0 || port > 65535) {
        return Usage();
    }
    if (!corvane::DirectoryExists(folder)) {
        std::fprintf(stderr, "appserver: the database folder %s does not exist\n", folder.c_str());
        return 1;
    }
    const std::string credentials = corvane::server::CredentialStore::PathIn(folder);
    if (!corvane::FileExists(credentials)) {
        std::fprintf(stderr, "appserver: %s holds no users: give them passwords with appserver passwd\n",
                     credentials.c_str());
        return 1;
    }
    corvane::server::RegisterServerClasses(corvane::server::ConfiguredDatabases(folder));

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    ConfiguredCertificate(certificate, key);
    corvane::server::FrontProxyOptions front;
    front.Address = address;
    front.Port = port;
    if (!certificate.empty() || !key.empty()) {
        if (certificate.empty() || key.empty()) {
            std::fprintf(stderr, "appserver: TLS needs both the certificate and the private key\n");
            return 1;
        }
        front.CertificatePem = ReadWhole(certificate, "certificate");
        front.PrivateKeyPem = ReadWhole(key, "private key");
    } else if (!IsLoopback(address)) {
        std::fprintf(stderr, "appserver: serving on %s needs TLS: give --certificate and --key, or CertificateFile and "
                             "PrivateKeyFile in section [Server Information] of CorvaneS.ini\n",
                     address.c_str());
        return 1;
    }
    const long descriptors = corvane::server::RaiseDescriptorLimit();
    // The gRPC server's socket, HAProxy's configuration and the TLS pair live in a folder only this user reads.
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary && std::strlen(temporary) < 60 ? temporary : "/tmp") +
                          "/corvane-appserver.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "appserver: cannot make a private folder %s: %s\n", pattern.c_str(), std::strerror(errno));
        return 1;
    }
    const std::string privateFolder = pattern + "/";
    struct Tidy {
        std::string Folder;
        ~Tidy() {
            for (const char* name : {"grpc.sock", "haproxy.cfg", "server.pem"}) {
                unlink((Folder + name).c_str());
            }
            rmdir(Folder.c_str());
        }
    } tidy{privateFolder};
    front.Backend = privateFolder + "grpc.sock";
    front.Log = &LogLine;
    corvane::server::FrontProxy proxy(front, privateFolder);

    corvane::data::GrpcServerOptions options;
    options.UnixSocket = front.Backend;
    options.PeerFromProxy = true;
    options.Log = &LogLine;
    auto store = std::make_shared<corvane::server::CredentialStore>(credentials);
    options.CheckLogin = [store](const std::string& user, const std::string& password, const std::string&) {
        store->Check(user, password);
    };
    options.OnCreate = [](corvane::Dispatch& object, const std::string& user, const std::string& company) {
        corvane::server::BindToLogin(object, user, company);
    };
    corvane::data::GrpcServer server(std::move(options));
    server.Start();
    proxy.Start();
    LogLine("at most " + std::to_string(proxy.MaxConnections()) + " connections at once, " +
            std::to_string(front.MaxConnectionsPerPeer) + " from one address (open files limit " +
            std::to_string(descriptors) + ")");
    std::printf("appserver: serving %s on %s:%d %s\n", folder.c_str(), address.c_str(), proxy.Port(),
                front.CertificatePem.empty() ? "without TLS" : "with TLS");
    std::fflush(stdout);
    for (;;) {
        int signal = 0;
        sigwait(&stop, &signal);
        if (signal != SIGCHLD) {
            break;
        }
        int status = 0;
        if (waitpid(proxy.Pid(), &status, WNOHANG) == proxy.Pid()) {
            LogLine("HAProxy ended (status " + std::to_string(status) + "): the server stops");
            server.Stop();
            return 1;
        }
    }
    proxy.Stop();
    server.Stop();
    return 0;
}

int Passwd(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        return Usage();
    }
    const std::string path = corvane::server::CredentialStore::PathIn(argv[2]);
    if (!corvane::DirectoryExists(argv[2])) {
        std::fprintf(stderr, "appserver: the database folder %s does not exist\n", argv[2]);
        return 1;
    }
    corvane::server::CredentialStore store(path);
    const std::string user = argv[3];
    const bool add = argc == 5 && std::strcmp(argv[4], "--add") == 0;
    if (argc == 5 && !add) {
        const bool disable = std::strcmp(argv[4], "--disable") == 0;
        if (!disable && std::strcmp(argv[4], "--enable") != 0) {
            return Usage();
        }
        store.SetDisabled(user, disable);
        std::printf("appserver: the user %s is %s\n", user.c_str(), disable ? "disabled" : "enabled");
        return 0;
    }
    if (!add && !store.HasUser(user)) {
        std::fprintf(stderr, "appserver: %s holds no user %s: give --add to add a new user\n", path.c_str(),
                     user.c_str());
        return 1;
    }
    store.SetPassword(user, GivenPassword());
    std::printf("appserver: the password of %s is set\n", user.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "encode-password") == 0) {
        const std::string password = GivenPassword();
        if (password.empty()) {
            std::fprintf(stderr, "appserver: give the password in $CORVANE_PASSWORD or on standard input\n");
            return 1;
        }
        std::printf("%s\n", corvane::EncodePassword(password).c_str());
        return 0;
    }
    if (argc < 3) {
        return Usage();
    }
    try {
        if (std::strcmp(argv[1], "init") == 0) {
            std::string base;
            std::string host = "localhost";
            std::string credentials;
            for (int i = 3; i < argc; i += 2) {
                if (i + 1 >= argc) {
                    return Usage();
                }
                if (std::strcmp(argv[i], "--certificate") == 0) {
                    base = argv[i + 1];
                } else if (std::strcmp(argv[i], "--host") == 0) {
                    host = argv[i + 1];
                } else if (std::strcmp(argv[i], "--folder") == 0) {
                    credentials = argv[i + 1];
                } else {
                    return Usage();
                }
            }
            const std::string file = argv[2];
            const size_t slash = file.rfind('/');
            if (credentials.empty()) {
                credentials = slash == std::string::npos || corvane::server::IsServerLocator(file)
                                  ? std::string(".")
                                  : file.substr(0, slash + 1);
            }
            corvane::server::InitDemoCompany(file, credentials);
            std::printf("Demo company database ready: %s\n",
                        corvane::server::IsServerLocator(file) ? "PostgreSQL" : file.c_str());
            if (!base.empty() && corvane::server::WriteCertificatePairOnce(base, host)) {
                std::printf("Self-signed demo certificate for %s: %s.crt, key %s.key\n", host.c_str(), base.c_str(),
                            base.c_str());
            }
            return 0;
        }
        if (std::strcmp(argv[1], "passwd") == 0) {
            return Passwd(argc, argv);
        }
        if (std::strcmp(argv[1], "serve") == 0) {
            return Serve(argc, argv);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "appserver: %s\n", error.what());
        return 1;
    }
    return Usage();
}
