// `appserver serve` on a folder of company databases, on a loopback address
// and port (a free one unless given), with the demo user's password; stopped
// when the object goes. With a registry file the server reads its
// configuration (CorvaneS.ini) where that file's ServerPath says.
#pragma once

#include "appserver/Credentials.h"
#include "platform/sys/Exceptions.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::host {

class ServedFolder {
public:
    explicit ServedFolder(const std::string& folder, const std::string& address = "127.0.0.1", int port = 0,
                          const std::string& registry = "") {
        server::CredentialStore(server::CredentialStore::PathIn(folder), server::HashCost::Minimal)
            .SetPassword("DS", server::kDemoPassword);
        int out[2];
        if (pipe(out) != 0) {
            throw Exception("no pipe for the application server");
        }
        const std::string portText = std::to_string(port);
        const pid_t child = fork();
        if (child == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            if (!registry.empty()) {
                setenv("CORVANE_REGISTRY", registry.c_str(), 1);
            }
            execl(APPSERVER_PATH, "appserver", "serve", folder.c_str(), "--address", address.c_str(), "--port", portText.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_child = child;
        FILE* banner = fdopen(out[0], "r");
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, banner) != nullptr;
        std::fclose(banner);
        const std::string text = line;
        Port = read ? std::atoi(text.c_str() + text.rfind(':') + 1) : 0;
        if (Port <= 0) {
            Stop();
            throw Exception("appserver serve did not start: " + text);
        }
    }
    ~ServedFolder() { Stop(); }
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;

    int Port = 0;

private:
    void Stop() {
        if (m_child > 0) {
            kill(m_child, SIGTERM);
            int status = 0;
            waitpid(m_child, &status, 0);
            m_child = -1;
        }
    }
    pid_t m_child = -1;
};

} // namespace corvane::host
