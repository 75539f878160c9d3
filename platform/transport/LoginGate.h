// The gate every login of the network server passes.
//
// Password checks are costly on purpose, so they run on a few threads of
// their own and never on the threads that answer calls; one address may have
// only a few logins waiting or running at once, and a user who has failed from
// it only one. A user
// who fails from an address is slowed: the answer to the n-th failure in a
// row waits (n - 1) delay steps, up to a longest delay; after a number of
// failures the user is locked out from that address for a while (and so is an
// address that fails too often for any user), refused without a check even
// with the right password. A success ends the user's failures. The answers
// come from the gate's threads; nothing waits on a thread that answers calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::data {

struct LoginGateOptions {
    // Threads that check passwords.
    int Workers = 2;
    // Logins of one address waiting, running or held back at once.
    int MaxPendingPerPeer = 4;
    std::chrono::milliseconds DelayStep{60};
    std::chrono::milliseconds MaxDelay{2000};
    // Failures in a row of one user from one address before they are locked out,
    // and failures of one address (any user) before it is.
    int FailuresBeforeLock = 20;
    int PeerFailuresBeforeLock = 100;
    std::chrono::seconds Lock{15 * 60};
};

class LoginGate {
public:
    enum class Answer {
        Accepted,
        Refused, // the check failed, or the user or address is locked out
        Busy,    // not checked: too many logins at once; the client may try again shortly
    };
    // Checks the password; throws with the reason when it is refused.
    using Check = std::function<void()>;
    // Told the answer once, from one of the gate's threads.
    using Done = std::function<void(Answer answer, const std::string& reason)>;

    LoginGate(LoginGateOptions options, std::function<void(const std::string&)> log);
    ~LoginGate();
    LoginGate(const LoginGate&) = delete;
    LoginGate& operator=(const LoginGate&) = delete;

    void Submit(const std::string& user, const std::string& peer, Check check, Done done);
    // Answers every login still waiting as refused and ends the threads; later logins are refused at once.
    void Stop();

private:
    struct Job {
        std::string User;
        std::string Peer;
        Check Run;
        Done Answer;
    };
    struct Held {
        std::chrono::steady_clock::time_point Due;
        std::string User;
        std::string Peer;
        Done Answer;
        std::string Reason;
    };
    struct Record {
        int Failures = 0;
        // Logins of the user from the address in the gate (waiting, checked or held back).
        int Checks = 0;
        std::chrono::steady_clock::time_point LockedUntil{};
        std::chrono::steady_clock::time_point LastFailure{};
    };
    struct PeerRecord {
        int Pending = 0;
        int Failures = 0;
        std::chrono::steady_clock::time_point LockedUntil{};
        std::chrono::steady_clock::time_point LastFailure{};
    };

    void Work();
    void AnswerHeld();
    // Ends a login that was let in (m_lock held).
    void Release(const std::string& user, const std::string& peer);
    void Forget(std::chrono::steady_clock::time_point now);
    void Log(const std::string& line) const;

    const LoginGateOptions m_options;
    std::function<void(const std::string&)> m_log;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::vector<Held> m_held;
    std::map<std::pair<std::string, std::string>, Record> m_users;
    std::map<std::string, PeerRecord> m_peers;
    bool m_stopped = false;
    // Checks running now; their answers may still be held.
    int m_running = 0;
    std::vector<std::thread> m_threads;
};

} // namespace corvane::data
