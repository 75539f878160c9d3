// The private folder of `appserver serve`: the gRPC server's Unix socket and,
// while HAProxy starts, its configuration and the TLS pair, in a folder of the
// temporary directory that only the server's user reads (mode 0700).
//
// The folder goes with the server however the server ends: the destructor
// removes it on a normal stop, and a small watcher process, forked when the
// folder is made, removes it when the server's process is gone (a crash or
// kill -9 included): it waits on a pipe whose only writer is the server.
#pragma once

#include <string>
#include <sys/types.h>

namespace corvane::server {

class PrivateFolder {
public:
    // Makes the folder under $TMPDIR (else /tmp) and starts its watcher; throws
    // EOSError when it cannot. To be made before the server starts threads.
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // The folder, with a trailing "/".
    const std::string& Path() const { return m_path; }
    pid_t WatcherPid() const { return m_watcher; }

    // The names the server puts in the folder; nothing else is removed.
    static constexpr const char* kNames[] = {"grpc.sock", "haproxy.cfg", "server.pem"};

private:
    std::string m_path;
    int m_pipe = -1;
    pid_t m_watcher = -1;
};

} // namespace corvane::server
