#include "appserver/FrontProxy.h"

#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::server {
namespace {

// A listening TCP socket on the address and port; throws EOSError with the reason.
int Listen(const std::string& address, int port, int& boundPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int failed = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); failed != 0) {
        throw EOSError("Cannot serve on " + address + ": " + gai_strerror(failed), 0);
    }
    const auto where = address + ":" + service;
    int error = 0;
    int socket = -1;
    for (addrinfo* candidate = found; candidate && socket < 0; candidate = candidate->ai_next) {
        socket = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (socket < 0) {
            error = errno;
            continue;
        }
        // A port left in TIME_WAIT by a stopped server may be bound again; one
        // that another process listens on may not (no SO_REUSEPORT).
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Silent connections wait in this queue (see FrontProxy.h): as long a one as the system allows.
        if (bind(socket, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(socket, 65535) != 0) {
            error = errno;
            close(socket);
            socket = -1;
        }
    }
    freeaddrinfo(found);
    if (socket < 0) {
        if (error == EADDRINUSE) {
            throw EOSError("Cannot serve on " + where +
                               ": another program (another application server?) serves that port already; stop it "
                               "or give another --port",
                           error);
        }
        throw EOSError("Cannot serve on " + where + ": " + std::strerror(error) +
                           (error == EADDRNOTAVAIL ? " (the address is not this machine's)" : ""),
                       error);
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return socket;
}

void WritePrivate(const std::string& path, const std::string& text) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        throw EOSError("Cannot write " + path + ": " + std::strerror(errno), errno);
    }
    const bool written = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(file);
    if (!written) {
        throw EOSError("Cannot write " + path, errno);
    }
}

// Runs a program to its end with the descriptor `inherited` open; answers its
// exit status (-1 when it did not start or was killed).
int RunToEnd(const std::vector<std::string>& argv, int inherited) {
    const pid_t child = fork();
    if (child == 0) {
        fcntl(inherited, F_SETFD, 0);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

long RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : static_cast<long>(limit.rlim_cur);
}

std::string FrontProxy::Program() {
    if (const char* named = std::getenv("CORVANE_HAPROXY"); named && *named) {
        return access(named, X_OK) == 0 ? std::string(named) : std::string();
    }
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/local/sbin";
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string folder = path.substr(start, end - start);
        if (!folder.empty() && access((folder + "/haproxy").c_str(), X_OK) == 0) {
            return folder + "/haproxy";
        }
        start = end + 1;
    }
    return {};
}

FrontProxy::FrontProxy(FrontProxyOptions options, const std::string& folder)
    : m_options(std::move(options)), m_folder(IncludeTrailingPathDelimiter(folder)) {
    if (m_options.MaxConnections <= 0) {
        // Each connection takes a descriptor in HAProxy, and some are kept for
        // its backend connections, listeners, logs and files.
        m_options.MaxConnections = static_cast<int>(std::clamp<long>((RaiseDescriptorLimit() - 256) / 2, 16, 20000));
    }
    if (m_options.MaxConnectionsPerPeer <= 0) {
        // One address (an office behind one router, or an attacker) never holds more than a quarter of them.
        m_options.MaxConnectionsPerPeer = std::clamp(m_options.MaxConnections / 4, 16, 256);
    }
    m_socket = Listen(m_options.Address, m_options.Port, m_port);
}

FrontProxy::~FrontProxy() {
    Stop();
    if (m_socket >= 0) {
        close(m_socket);
    }
}

std::string FrontProxy::Configuration() const {
    const FrontProxyOptions& o = m_options;
    const bool tls = !o.CertificatePem.empty();
    std::string text;
    text += "global\n";
    text += "  maxconn " + std::to_string(o.MaxConnections) + "\n";
    text += "  log stderr format raw daemon warning\n";
    text += "  tune.h2.max-concurrent-streams " + std::to_string(o.MaxStreamsPerConnection) + "\n";
    text += "  tune.bufsize " + std::to_string(o.BufferBytes) + "\n";
    text += "  tune.h2.initial-window-size " + std::to_string(o.StreamWindowBytes) + "\n";
    text += "  ssl-default-bind-options ssl-min-ver TLSv1.2\n";
    text += "defaults\n";
    text += "  mode http\n";
    text += "  log global\n";
    text += "  option dontlognull\n";
    text += "  timeout connect 5s\n";
    // A peer has this long for its first request once it spoke; a connection without calls is closed after 10 minutes.
    text += "  timeout http-request " + std::to_string(o.TimeToFirstRequestSeconds) + "s\n";
    text += "  timeout client 10m\n";
    text += "  timeout http-keep-alive 10m\n";
    text += "  timeout server " + std::to_string(o.ServerTimeoutSeconds) + "s\n";
    text += "  timeout queue 30s\n";
    text += "frontend appserver\n";
    text += "  bind fd@" + std::to_string(m_socket) +
            (tls ? " ssl crt " + m_folder + "server.pem alpn h2" : std::string(" proto h2")) + "\n";
    text += "  maxconn " + std::to_string(o.MaxConnections) + "\n";
    text += "  stick-table type ipv6 size 100k expire 30s store conn_cur,http_req_rate(10s)\n";
    text += "  tcp-request connection track-sc0 src\n";
    text += "  tcp-request connection reject if { sc0_conn_cur gt " + std::to_string(o.MaxConnectionsPerPeer) +
            " }\n";
    text += "  tcp-request connection reject if { sc0_http_req_rate gt " + std::to_string(o.MaxCallsPerPeerIn10s) +
            " }\n";
    text += "  http-request deny deny_status 429 if { sc0_http_req_rate gt " +
            std::to_string(o.MaxCallsPerPeerIn10s) + " }\n";
    // The server learns each call's peer from this header, which the proxy alone sets.
    text += "  http-request set-header x-forwarded-for %[src]\n";
    // A gRPC message begins with its length (after a flag byte). Calls of
    // more than 1 MB go to the server a few at a time, so that the messages
    // it holds at once stay bounded; the others wait in the proxy, which
    // reads no more of them until their turn.
    text += "  http-request wait-for-body time 10s at-least 5\n";
    text += "  acl small_call req.body,bytes(1,4),hex -m beg 000\n";
    text += "  use_backend grpc_large if !small_call\n";
    text += "  default_backend grpc\n";
    text += "backend grpc\n";
    text += "  server appserver unix@" + o.Backend + " proto h2\n";
    text += "backend grpc_large\n";
    text += "  server appserver unix@" + o.Backend + " proto h2 maxconn " + std::to_string(o.MaxLargeCalls) + "\n";
    return text;
}

void FrontProxy::Start() {
    const std::string program = Program();
    if (program.empty()) {
        throw EOSError("appserver serve needs HAProxy in front of it (Debian package haproxy; scripts/deps.sh "
                       "installs it), or name the program in $CORVANE_HAPROXY",
                       ENOENT);
    }
    if (!m_options.CertificatePem.empty()) {
        WritePrivate(m_folder + "server.pem", m_options.CertificatePem + "\n" + m_options.PrivateKeyPem + "\n");
    }
    const std::string config = m_folder + "haproxy.cfg";
    WritePrivate(config, Configuration());
    // The socket goes to HAProxy by its number.
    if (RunToEnd({program, "-c", "-q", "-f", config}, m_socket) != 0) {
        throw EOSError("HAProxy refused its configuration " + config + " (see above)", 0);
    }
    const pid_t server = getpid();
    const pid_t child = fork();
    if (child < 0) {
        throw EOSError("Cannot start HAProxy: " + std::string(std::strerror(errno)), errno);
    }
    if (child == 0) {
        // Killed by the system when the server's thread that started it is
        // gone, however it ended; the server starts it from its main thread.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server) {
            _exit(127); // the server ended before the line above
        }
        fcntl(m_socket, F_SETFD, 0);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        execl(program.c_str(), program.c_str(), "-db", "-f", config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    m_child = child;
    WaitUntilAccepting();
    // HAProxy has read them; the private key stays in no file of the folder while the server runs.
    unlink(config.c_str());
    unlink((m_folder + "server.pem").c_str());
    // From now on the socket hands over only connections whose peer has spoken
    // (HAProxy clears the option when it starts, so it is set after).
    const int silent = m_options.SilentSeconds;
    if (setsockopt(m_socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &silent, sizeof silent) != 0 && m_options.Log) {
        m_options.Log("silent connections are not kept from the proxy: " + std::string(std::strerror(errno)));
    }
}

void FrontProxy::WaitUntilAccepting() {
    // A connection of our own that says nothing and ends its sending: HAProxy
    // closes it once it takes it, which it does once it serves.
    sockaddr_storage where{};
    socklen_t length = sizeof where;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&where), &length);
    if (where.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
        if (v4->sin_addr.s_addr == htonl(INADDR_ANY)) {
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        }
    } else if (where.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
        if (IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr)) {
            v6->sin6_addr = in6addr_loopback;
        }
    }
    const int probe = ::socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool serving = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
                   shutdown(probe, SHUT_WR) == 0;
    if (serving) {
        pollfd answer{probe, POLLIN, 0};
        // Every 100 ms the proxy is looked at, so that one that ended is told at once.
        serving = false;
        for (int waited = 0; waited < 30000 && !serving; waited += 100) {
            if (poll(&answer, 1, 100) > 0) {
                serving = true;
            } else if (waitpid(m_child, nullptr, WNOHANG) == m_child) {
                m_child = -1;
                break;
            }
        }
    }
    if (probe >= 0) {
        close(probe);
    }
    if (!serving) {
        throw EOSError("HAProxy did not start taking connections (see above)", 0);
    }
}

void FrontProxy::Stop() {
    if (m_child <= 0) {
        return;
    }
    kill(m_child, SIGTERM);
    waitpid(m_child, nullptr, 0);
    m_child = -1;
}

} // namespace corvane::server
