// `appserver serve` on a demo folder, as a site runs it: started on a free
// loopback port (or the one given), its standard error (the server's log)
// written to a file, stopped by SIGTERM. With a registry file the server reads
// its configuration (CorvaneS.ini) there; without `init` the folder is used as
// it is. $CORVANE_TEST_APPSERVER names another build of the program to run
// (to measure an older one). Raw TCP peers connect from an address of their own.
// Kill ends the server alone, as a crash would, and tells whether what it
// started ended with it.
#pragma once

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "platform/transport/GrpcTransport.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::server {

class Daemon {
  public:
    struct Options {
        std::string Address = "127.0.0.1";
        int Port = 0;
        std::string Registry;
        bool Init = true;
        // The open files the server may hold (its hard limit, and its soft one
        // unless OpenFilesSoft says less); 0 leaves the limit as it is.
        long OpenFiles = 0;
        long OpenFilesSoft = 0;
        std::map<std::string, std::string> Environment;
        std::vector<std::string> Arguments;
    };

    explicit Daemon(const std::string& folder, const std::string& address = "127.0.0.1", int port = 0,
                    const std::string& registry = "", bool init = true)
        : Daemon(folder, Options{address, port, registry, init, 0, 0, {}, {}}) {}

    Daemon(const std::string& folder, const Options& options) : Log(folder + "appserver-" + options.Address + ".log") {
        if (options.Init) {
            InitDemoDatabase(folder + "DEMO.db");
            InitDemoCredentials(folder);
        }
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        const std::string portText = std::to_string(options.Port);
        const char* other = std::getenv("CORVANE_TEST_APPSERVER");
        const std::string program = other && *other ? other : APPSERVER_PATH;
        m_child = fork();
        if (m_child == 0) {
            dup2(out[1], STDOUT_FILENO);
            std::freopen(Log.c_str(), "w", stderr);
            close(out[0]);
            if (!options.Registry.empty()) {
                setenv("CORVANE_REGISTRY", options.Registry.c_str(), 1);
            }
            for (const auto& [name, value] : options.Environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            if (options.OpenFiles > 0) {
                const long soft = options.OpenFilesSoft > 0 ? options.OpenFilesSoft : options.OpenFiles;
                const rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(options.OpenFiles)};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<std::string> words = {"appserver", "serve", folder, "--address", options.Address,
                                              "--port", portText};
            words.insert(words.end(), options.Arguments.begin(), options.Arguments.end());
            std::vector<char*> argv;
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* banner = fdopen(out[0], "r");
        char line[512] = {};
        if (std::fgets(line, sizeof line, banner)) {
            Banner = line;
            Port = std::atoi(Banner.c_str() + Banner.rfind(':') + 1);
        }
        std::fclose(banner);
    }
    ~Daemon() {
        if (m_child > 0) {
            Stop();
        }
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Terminates the server; answers its wait status.
    int Stop() {
        kill(m_child, SIGTERM);
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = -1;
        return status;
    }
    // Ends the server alone at once, as a crash would; answers whether the
    // processes it started (its front proxy, the watcher of its private
    // folder) ended with it within 10 s.
    bool Kill() {
        std::vector<pollfd> helpers;
        for (pid_t helper : Children()) {
            const int watch = static_cast<int>(syscall(SYS_pidfd_open, helper, 0));
            if (watch >= 0) {
                helpers.push_back({watch, POLLIN, 0});
            }
        }
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
        // A process descriptor becomes readable when its process has ended.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t ended = 0;
        while (ended < helpers.size() && std::chrono::steady_clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            poll(helpers.data(), helpers.size(), static_cast<int>(std::max<long>(left.count(), 1)));
            ended = 0;
            for (pollfd& helper : helpers) {
                ended += (helper.revents & POLLIN) ? 1 : 0;
            }
        }
        for (const pollfd& helper : helpers) {
            close(helper.fd);
        }
        return ended == helpers.size();
    }
    bool Running() const { return m_child > 0 && waitpid(m_child, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return m_child; }
    // The processes the server started (its front proxy).
    std::vector<pid_t> Children() const {
        std::ifstream list("/proc/" + std::to_string(m_child) + "/task/" + std::to_string(m_child) + "/children");
        std::vector<pid_t> children;
        for (pid_t child = 0; list >> child;) {
            children.push_back(child);
        }
        return children;
    }
    // The resident memory in kB of the server and the processes it started.
    long ResidentKb() const {
        long total = ResidentKbOf(m_child);
        for (pid_t child : Children()) {
            total += ResidentKbOf(child);
        }
        return total;
    }
    static long ResidentKbOf(pid_t process) {
        std::ifstream status("/proc/" + std::to_string(process) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::atol(line.c_str() + 6);
            }
        }
        return 0;
    }
    std::string LogText() const {
        std::ifstream written(Log);
        return std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    }
    static data::GrpcClientOptions DemoLogin() {
        data::GrpcClientOptions demo;
        demo.User = "DS";
        demo.Password = kDemoPassword;
        demo.Company = "DEMO";
        return demo;
    }

    std::string Log;
    std::string Banner;
    int Port = 0;

  private:
    pid_t m_child = -1;
};

// A raw TCP connection to the loopback port from `source` (another loopback
// address, as another machine of the office would be); -1 when refused.
inline int RawConnection(int port, const char* source = "127.0.0.66") {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    if (connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

} // namespace corvane::server
