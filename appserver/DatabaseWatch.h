// Whether the company database of a server can be reached, watched while the
// server runs: a probe (connect, SELECT 1) every few seconds, and at once
// after a call failed because the database could not be reached. Each change
// is told with its reason (the server logs it and its health check answers
// "not serving" while the database is out of reach).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::server {

class DatabaseWatch {
public:
    // Told of every change: reachable, or not with the reason.
    using Changed = std::function<void(bool reachable, const std::string& reason)>;

    // Watches the database at `locator` (a PostgreSQL locator) from a thread of its own; the first
    // probe runs at once, and a first answer that it cannot be reached is told too.
    DatabaseWatch(std::string locator, Changed changed, std::chrono::milliseconds every = std::chrono::seconds(2));
    ~DatabaseWatch();
    DatabaseWatch(const DatabaseWatch&) = delete;
    DatabaseWatch& operator=(const DatabaseWatch&) = delete;

    // A call could not reach the database: probes at once.
    void Suspect();

private:
    void Run();

    std::string m_locator;
    Changed m_changed;
    std::chrono::milliseconds m_every;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_suspected = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace corvane::server
