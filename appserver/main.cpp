// appserver: the application server's command line.
//
//   appserver init <database> [--folder DIR] [--certificate BASE [--host H[,H2...]]...]
//                                      creates the demo company database: a file, or
//                                      "pg:<libpq connection string>" for a PostgreSQL database
//                                      (created when the server has none of that name); the demo
//                                      users' credentials go to the file's folder, or to DIR.
//                                      A database that holds a company already is only brought up
//                                      to the current schema (its rows stay as they are). With
//                                      --certificate also a self-signed demo pair BASE.crt and
//                                      BASE.key naming every host H (when absent). The arguments
//                                      are checked before anything is made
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
//                                      ($CORVANE_PASSWORD; else asked twice without echo on a
//                                      terminal, or the first line of standard input; --add for
//                                      a user the credentials do not hold yet), or disables or
//                                      enables the user
//   appserver encode-password          prints the password ($CORVANE_PASSWORD, else the first
//                                      line of standard input) written with the suite's password
//                                      codec, for XXXXXX in section "DBE Setting" of CorvaneS.ini

#include "appserver/AppServer.h"
#include "appserver/Certificate.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/DatabaseWatch.h"
#include "appserver/FrontProxy.h"
#include "appserver/PrivateFolder.h"
#include "appserver/ServerClasses.h"
#include "appserver/ServerConfiguration.h"
#include "contracts/AppServerContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

namespace contract = corvane::contract::appserver;

constexpr char kUsage[] =
    "usage: appserver init <database file | pg:connection> [--folder DIR] [--certificate BASE [--host H[,H2...]]...]\n"
    "       appserver passwd <database folder> <user> [--add | --disable | --enable]\n"
    "       appserver serve <database folder> [--address A] [--port N] [--certificate FILE --key FILE]\n"
    "       appserver encode-password   (the password from $CORVANE_PASSWORD or the first line of standard input)\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A line of standard input without its line end.
std::string InputLine() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// The terminal settings to give back when a signal ends the process while a password is typed.
struct termios g_typedSettings;

void GiveTerminalBack(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_typedSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A password typed on the terminal after `prompt`, not shown while it is typed. The echo goes off
// before the prompt is shown, so that nothing typed after it is shown.
std::string TypedPassword(const char* prompt) {
    struct termios hidden;
    const bool terminal = tcgetattr(STDIN_FILENO, &g_typedSettings) == 0;
    if (terminal) {
        hidden = g_typedSettings;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        hidden.c_lflag |= ECHONL;
        std::signal(SIGINT, &GiveTerminalBack);
        std::signal(SIGTERM, &GiveTerminalBack);
        std::signal(SIGHUP, &GiveTerminalBack);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const corvane::ScopeExit restore([terminal] {
        if (terminal) {
            tcsetattr(STDIN_FILENO, TCSANOW, &g_typedSettings);
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
        }
    });
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    return InputLine();
}

// The password a command was given: $CORVANE_PASSWORD; else, on a terminal, typed twice without
// being shown (throws when the two differ); else the first line of standard input.
std::string GivenPassword() {
    if (const char* given = std::getenv("CORVANE_PASSWORD"); given && *given) {
        return given;
    }
    if (!isatty(STDIN_FILENO)) {
        return InputLine();
    }
    const std::string password = TypedPassword("Password: ");
    if (password.empty()) {
        return password;
    }
    if (TypedPassword("The same password again: ") != password) {
        throw corvane::Exception("the two passwords typed differ: nothing was changed");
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
    // The gRPC server's socket, HAProxy's configuration and the TLS pair live in a folder only this user reads,
    // removed however the server ends.
    const corvane::server::PrivateFolder folderOfServer;
    const std::string& privateFolder = folderOfServer.Path();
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
    // While the company database cannot be reached, the health check says so and calls fail with a
    // reason the clerk is told in the interface's language; the watch logs when it goes and comes back.
    corvane::data::GrpcServer* serving = nullptr;
    std::unique_ptr<corvane::server::DatabaseWatch> watch;
    const std::string watched = corvane::server::WatchedDatabase(folder);
    std::mutex watchLock;
    options.OnCallFailure = [&watch, &watchLock](const std::exception& error) {
        if (corvane::ExceptionClassName(error) == corvane::kDatabaseUnavailableClass) {
            std::lock_guard guard(watchLock);
            if (watch) {
                watch->Suspect();
            }
        }
    };
    corvane::data::GrpcServer server(std::move(options));
    server.Start();
    serving = &server;
    if (!watched.empty()) {
        auto started = std::make_unique<corvane::server::DatabaseWatch>(
            watched, [serving](bool reachable, const std::string& reason) {
                serving->SetServing(reachable);
                LogLine(reachable ? std::string("the company database answers again: serving")
                                  : "the company database cannot be reached, not serving until it answers: " + reason);
            });
        std::lock_guard guard(watchLock);
        watch = std::move(started);
    }
    // The watch ends before the server stops, on every way out.
    const auto stopWatching = [&watch, &watchLock] {
        std::unique_ptr<corvane::server::DatabaseWatch> ending;
        std::lock_guard guard(watchLock);
        ending.swap(watch);
    };
    const corvane::ScopeExit endWatch(stopWatching);
    proxy.Start();
    LogLine("at most " + std::to_string(proxy.MaxConnections()) + " connections at once, " +
            std::to_string(proxy.MaxConnectionsPerPeer()) + " from one address (open files limit " +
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
            stopWatching();
            server.Stop();
            return 1;
        }
    }
    proxy.Stop();
    stopWatching();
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

// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsWritableFolder(const std::string& folder) {
    return corvane::DirectoryExists(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

int Init(int argc, char** argv) {
    namespace server = corvane::server;
    const std::string database = argv[2];
    std::string base;
    std::vector<std::string> hosts;
    std::string credentials;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return Usage();
        }
        if (std::strcmp(argv[i], "--certificate") == 0) {
            base = argv[i + 1];
        } else if (std::strcmp(argv[i], "--host") == 0) {
            // Repeated, or a comma list: one certificate for several servers of the site.
            for (const std::string& host : corvane::SplitList(argv[i + 1], ',')) {
                hosts.push_back(corvane::Trim(host));
            }
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            credentials = argv[i + 1];
        } else {
            return Usage();
        }
    }
    // Everything is checked before the database is made, so that a mistyped argument makes nothing.
    const bool onServer = server::IsServerLocator(database);
    if (database.empty() || (!onServer && !IsWritableFolder(FolderOf(database)))) {
        std::fprintf(stderr, "appserver: the folder of the database file %s does not exist or cannot be written\n",
                     database.c_str());
        return 1;
    }
    if (!hosts.empty() && base.empty()) {
        std::fprintf(stderr, "appserver: --host names the servers of a certificate: give --certificate BASE too\n");
        return 2;
    }
    for (const std::string& host : hosts) {
        if (!server::IsCertificateHostName(host)) {
            std::fprintf(stderr, "appserver: \"%s\" (--host) is not a host name or an IP address\n", host.c_str());
            return 2;
        }
    }
    if (hosts.empty()) {
        hosts.push_back("localhost");
    }
    if (!base.empty() && !IsWritableFolder(FolderOf(base))) {
        std::fprintf(stderr, "appserver: the folder of the certificate %s.crt does not exist or cannot be written\n",
                     base.c_str());
        return 1;
    }
    if (credentials.empty()) {
        credentials = onServer ? std::string(".") : FolderOf(database);
    }
    const std::string store = server::CredentialStore::PathIn(credentials);
    if (!IsWritableFolder(credentials)) {
        std::fprintf(stderr, "appserver: the folder for the users' passwords %s does not exist or cannot be written\n",
                     credentials.c_str());
        return 1;
    }

    const char* where = onServer ? "PostgreSQL" : database.c_str();
    const bool hadStore = corvane::FileExists(store);
    const bool made = server::InitCompanyDatabase(database) == server::InitOutcome::Made;
    if (made) {
        std::printf("Demo company database ready: %s\n", where);
    } else {
        std::printf("The company database %s holds a company already: it is brought up to the current schema and "
                    "its rows are left as they are\n",
                    where);
    }
    // The demo users' passwords come with the demo; a folder without passwords gets them too, so that the
    // server can start, and a store kept there keeps its users.
    if (made || !hadStore) {
        try {
            server::InitDemoCredentials(credentials);
        } catch (const std::exception& error) {
            std::fprintf(stderr,
                         "appserver: the company database is ready, but the users' passwords could not be written "
                         "to %s: %s\n",
                         store.c_str(), error.what());
            return 1;
        }
        std::printf("The demo users' passwords are in %s\n", store.c_str());
    }
    if (!base.empty()) {
        std::string names;
        for (const std::string& host : hosts) {
            names += (names.empty() ? "" : ", ") + host;
        }
        if (server::WriteCertificatePairOnce(base, hosts)) {
            std::printf("Self-signed demo certificate for %s: %s.crt, key %s.key\n", names.c_str(), base.c_str(),
                        base.c_str());
        } else {
            std::printf("The certificate %s.crt and its key are kept as they are\n", base.c_str());
        }
    }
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
            return Init(argc, argv);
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
