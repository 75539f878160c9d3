/*
 * Gates login checks. Submit refuses a try at once when its address or user is locked, when it
 * would overlap a failing user's unanswered try, or when the address has too many pending;
 * otherwise it queues the check for a pool of worker threads. A worker runs the check unlocked. A
 * success is answered at once. A failure raises per-user-and-address and per-address counters, may
 * lock either for the Lock span, and is held back by a growing delay until one further thread
 * answers it. Both record maps share one mutex and are erased once idle, unlocked and free of
 * failures.
 */
#include "platform/transport/LoginGate.h"

#include <algorithm>

namespace corvane::data {

namespace {

using Clock = std::chrono::steady_clock;

// The records of the gate are kept for as long as a lock lasts after their last failure.
constexpr size_t kForgetAbove = 10000;

// Rounds up to whole minutes and never gives fewer than one: 61 s gives (61 + 59) / 60 = 2
// minutes, and 0 s gives 1 minute.
std::string Minutes(std::chrono::seconds span) {
    const long long minutes = std::max<long long>(1, (span.count() + 59) / 60);
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

} // namespace

LoginGate::LoginGate(LoginGateOptions options, std::function<void(const std::string&)> log)
    : m_options(options), m_log(std::move(log)) {
    // At least one worker runs checks even when Workers is zero or negative; the thread added last
    // only answers held failures.
    for (int i = 0; i < std::max(1, m_options.Workers); ++i) {
        m_threads.emplace_back([this] { Work(); });
    }
    m_threads.emplace_back([this] { AnswerHeld(); });
}

// Stop joins every thread before the members they use through this are destroyed.
LoginGate::~LoginGate() { Stop(); }

void LoginGate::Log(const std::string& line) const {
    if (m_log) {
        m_log(line);
    }
}

// Done runs here on the caller's thread only for an answer given at once; a queued check is
// answered later by a worker or by the held-answer thread. The lock is never held while done runs.
void LoginGate::Submit(const std::string& user, const std::string& peer, Check check, Done done) {
    Answer answer = Answer::Accepted;
    std::string reason;
    {
        std::lock_guard guard(m_lock);
        const Clock::time_point now = Clock::now();
        // The lookups create empty records, and a refusal erases them again below unless they hold
        // state.
        PeerRecord& from = m_peers[peer];
        Record& record = m_users[{user, peer}];
        if (m_stopped) {
            answer = Answer::Refused;
            reason = "The application server is stopping";
        } else if (from.LockedUntil > now) {
            answer = Answer::Refused;
            reason = "Too many failed logins came from this address: its logins are refused for " +
                     Minutes(std::chrono::duration_cast<std::chrono::seconds>(from.LockedUntil - now));
        } else if (record.LockedUntil > now) {
            answer = Answer::Refused;
            reason = "Too many failed logins of this user came from this address: they are refused for " +
                     Minutes(std::chrono::duration_cast<std::chrono::seconds>(record.LockedUntil - now));
        } else if (record.Checks > 0 && record.Failures > 0) {
            answer = Answer::Busy;
            reason = "The application server is busy with a login of this user from this address: try again "
                     "once it is answered";
        } else if (from.Pending >= m_options.MaxPendingPerPeer) {
            answer = Answer::Busy;
            reason = "The application server is busy with " + std::to_string(from.Pending) +
                     " logins from this address: try again in a moment";
        } else {
            // Checks and Pending stay raised until Release: at once for a success, and when the
            // delay is over for a failure.
            ++record.Checks;
            ++from.Pending;
            m_jobs.push_back({user, peer, std::move(check), std::move(done)});
            m_changed.notify_all();
            return;
        }
        if (record.Failures == 0 && record.Checks == 0 && record.LockedUntil <= now) {
            m_users.erase({user, peer});
        }
        if (from.Pending == 0 && from.Failures == 0) {
            m_peers.erase(peer);
        }
    }
    done(answer, reason);
}

void LoginGate::Work() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopped || !m_jobs.empty(); });
        // The queue is empty on waking only after Stop has cleared it, so the worker ends; a check
        // already running still finishes.
        if (m_jobs.empty()) {
            return;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // m_running keeps AnswerHeld from ending after Stop while a check is still running whose
        // failure might yet be held.
        ++m_running;
        lock.unlock();
        std::string reason;
        bool accepted = true;
        // Any std::exception from the check is a refusal carrying its message.
        try {
            job.Run();
        } catch (const std::exception& error) {
            accepted = false;
            reason = error.what();
        }
        lock.lock();
        const Clock::time_point now = Clock::now();
        if (accepted) {
            // A success clears only the user-and-address run of failures; the address keeps its
            // own count.
            m_users[{job.User, job.Peer}].Failures = 0;
            Release(job.User, job.Peer);
            lock.unlock();
            job.Answer(Answer::Accepted, std::string());
            lock.lock();
            --m_running;
            m_changed.notify_all();
            continue;
        }
        Record& record = m_users[{job.User, job.Peer}];
        PeerRecord& from = m_peers[job.Peer];
        ++record.Failures;
        ++from.Failures;
        record.LastFailure = now;
        from.LastFailure = now;
        // Reaching the threshold locks the record and restarts its count, so after the lock ends
        // the user again gets FailuresBeforeLock tries.
        if (record.Failures >= m_options.FailuresBeforeLock) {
            record.LockedUntil = now + m_options.Lock;
            record.Failures = 0;
            Log("logins of " + job.User + " from " + job.Peer + " are refused for " + Minutes(m_options.Lock) +
                " after " + std::to_string(m_options.FailuresBeforeLock) + " failures in a row");
        }
        if (from.Failures >= m_options.PeerFailuresBeforeLock) {
            from.LockedUntil = now + m_options.Lock;
            from.Failures = 0;
            Log("logins from " + job.Peer + " are refused for " + Minutes(m_options.Lock) + " after " +
                std::to_string(m_options.PeerFailuresBeforeLock) + " failures");
        }
        // The n-th failure in a row is answered n - 1 steps later; a failing
        // user's next try waits for that answer, so that tries cannot overtake the delay.
        const int steps = record.LockedUntil > now ? m_options.FailuresBeforeLock - 1 : record.Failures - 1;
        // With FailuresBeforeLock 5 and DelayStep 1 s, a third failure has steps 2 and waits 2 s;
        // a locking failure, whose count is already back to 0, waits the full 4 steps. MaxDelay
        // caps both.
        const auto delay = std::min<std::chrono::milliseconds>(m_options.MaxDelay, m_options.DelayStep * steps);
        // The held answer keeps the user's Checks and the address's Pending raised until
        // AnswerHeld releases them.
        m_held.push_back({now + delay, job.User, job.Peer, std::move(job.Answer), reason});
        --m_running;
        m_changed.notify_all();
    }
}

void LoginGate::AnswerHeld() {
    std::unique_lock lock(m_lock);
    for (;;) {
        // After Stop this thread ends last, once every held or still-running failure has been
        // answered.
        if (m_stopped && m_held.empty() && m_running == 0 && m_jobs.empty()) {
            return;
        }
        const auto first = std::min_element(m_held.begin(), m_held.end(),
                                            [](const Held& a, const Held& b) { return a.Due < b.Due; });
        if (first == m_held.end()) {
            m_changed.wait(lock);
            continue;
        }
        // Once stopped, held failures are answered at once, without the rest of their delay.
        if (!m_stopped && first->Due > Clock::now()) {
            // A copy: while this waits, another failure may be held and the list move its elements.
            const Clock::time_point due = first->Due;
            m_changed.wait_until(lock, due);
            continue;
        }
        // The entry is moved out and erased before unlocking, because the answer runs unlocked and
        // the vector may change meanwhile.
        Held due = std::move(*first);
        m_held.erase(first);
        Release(due.User, due.Peer);
        lock.unlock();
        due.Answer(Answer::Refused, due.Reason);
        lock.lock();
    }
}

// Undoes the counts of one queued check; a record is erased only when nothing is running, it has
// no failures and it is not locked.
void LoginGate::Release(const std::string& user, const std::string& peer) {
    const Clock::time_point now = Clock::now();
    if (auto found = m_users.find({user, peer}); found != m_users.end()) {
        --found->second.Checks;
        if (found->second.Checks <= 0 && found->second.Failures == 0 && found->second.LockedUntil <= now) {
            m_users.erase(found);
        }
    }
    if (auto found = m_peers.find(peer); found != m_peers.end()) {
        --found->second.Pending;
        if (found->second.Pending <= 0 && found->second.Failures == 0 && found->second.LockedUntil <= now) {
            m_peers.erase(found);
        }
    }
    // The sweep runs only when a map holds more than kForgetAbove records, so a record with old
    // failures may stay until then.
    if (m_users.size() > kForgetAbove || m_peers.size() > kForgetAbove) {
        Forget(now);
    }
}

void LoginGate::Forget(Clock::time_point now) {
    // Failures older than a lock, of users and addresses that are neither busy nor locked, are forgotten.
    std::erase_if(m_users, [&](const auto& entry) {
        const Record& record = entry.second;
        return record.Checks <= 0 && record.LockedUntil <= now && now - record.LastFailure > m_options.Lock;
    });
    std::erase_if(m_peers, [&](const auto& entry) {
        const PeerRecord& from = entry.second;
        return from.Pending <= 0 && from.LockedUntil <= now && now - from.LastFailure > m_options.Lock;
    });
}

// Runs once, so the destructor's call after an explicit Stop returns at once. Queued checks are
// refused outside the lock and their counts are left raised, since Submit refuses everything once
// stopped.
void LoginGate::Stop() {
    std::vector<Job> waiting;
    {
        std::lock_guard guard(m_lock);
        if (m_stopped) {
            return;
        }
        m_stopped = true;
        waiting.assign(std::make_move_iterator(m_jobs.begin()), std::make_move_iterator(m_jobs.end()));
        m_jobs.clear();
        m_changed.notify_all();
    }
    for (Job& job : waiting) {
        job.Answer(Answer::Refused, "The application server is stopping");
    }
    // Joining waits for the running checks and for every held failure to be answered.
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

} // namespace corvane::data
