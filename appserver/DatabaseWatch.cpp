/*
 * Probes reachability on a thread of its own. Each round opens a new connection, runs SELECT 1 and
 * tells the callback when the answer flips. It then waits until the period passes, Suspect() wakes
 * it, or the destructor asks it to stop and joins it.
 */
#include "appserver/DatabaseWatch.h"

#include "appserver/PgConnection.h"

namespace corvane::server {

DatabaseWatch::DatabaseWatch(std::string locator, Changed changed, std::chrono::milliseconds every)
    : m_locator(std::move(locator)), m_changed(std::move(changed)), m_every(every), m_thread([this] { Run(); }) {}

DatabaseWatch::~DatabaseWatch() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DatabaseWatch::Suspect() {
    {
        std::lock_guard guard(m_lock);
        m_suspected = true;
    }
    m_wake.notify_all();
}

void DatabaseWatch::Run() {
    int known = -1; // not yet probed
    for (;;) {
        bool reachable = true;
        std::string reason;
        try {
            pg::Connection probe(pg::ConnectionString(m_locator));
            probe.Exec("SELECT 1");
        } catch (const std::exception& error) {
            reachable = false;
            reason = error.what();
        }
        // known is -1 before the first probe: a first reachable answer is not told, but a first
        // unreachable one is.
        if (known != static_cast<int>(reachable) && (known != -1 || !reachable)) {
            try {
                m_changed(reachable, reason);
            } catch (const std::exception&) {
                // Telling must not end the watch.
            }
        }
        known = reachable;
        std::unique_lock guard(m_lock);
        m_wake.wait_for(guard, m_every, [this] { return m_stopping || m_suspected; });
        if (m_stopping) {
            return;
        }
        // Clearing the flag makes the next round wait the full period again.
        m_suspected = false;
    }
}

} // namespace corvane::server
