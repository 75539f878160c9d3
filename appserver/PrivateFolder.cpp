#include "appserver/PrivateFolder.h"

#include "platform/sys/Exceptions.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::server {
namespace {

void RemoveFolder(const std::string& folder) {
    for (const char* name : PrivateFolder::kNames) {
        unlink((folder + name).c_str());
    }
    rmdir(folder.c_str());
}

} // namespace

PrivateFolder::PrivateFolder() {
    const char* temporary = std::getenv("TMPDIR");
    // A Unix socket's path is at most 107 bytes.
    std::string pattern = std::string(temporary && *temporary && std::strlen(temporary) < 60 ? temporary : "/tmp") +
                          "/corvane-appserver.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        throw EOSError("cannot make a private folder " + pattern + ": " + std::strerror(errno), errno);
    }
    m_path = pattern + "/";
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        const int error = errno;
        rmdir(pattern.c_str());
        throw EOSError("cannot watch the private folder " + pattern + ": " + std::strerror(error), error);
    }
    // Everything the watcher uses is made before the fork: it calls only what
    // is safe in a child of a process that may have threads.
    std::vector<std::string> paths;
    for (const char* name : kNames) {
        paths.push_back(m_path + name);
    }
    const pid_t watcher = fork();
    if (watcher == 0) {
        // Stops of the terminal or of a supervisor reach the server, which
        // removes the folder itself; the watcher lives until the server is gone.
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        dup2(ends[0], 3);
        syscall(SYS_close_range, 4U, ~0U, 0U);
        for (char byte = 0;;) {
            const ssize_t got = read(3, &byte, 1);
            if (got == 0 || (got < 0 && errno != EINTR)) {
                break;
            }
        }
        for (const std::string& path : paths) {
            unlink(path.c_str());
        }
        rmdir(pattern.c_str());
        _exit(0);
    }
    close(ends[0]);
    if (watcher < 0) {
        const int error = errno;
        close(ends[1]);
        rmdir(pattern.c_str());
        throw EOSError("cannot watch the private folder " + pattern + ": " + std::strerror(error), error);
    }
    m_pipe = ends[1];
    m_watcher = watcher;
}

PrivateFolder::~PrivateFolder() {
    RemoveFolder(m_path);
    // The watcher sees the pipe end and has nothing left to do.
    close(m_pipe);
    waitpid(m_watcher, nullptr, 0);
}

} // namespace corvane::server
