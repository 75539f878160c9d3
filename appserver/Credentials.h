// The users' passwords of a site, as Argon2id hashes (libsodium), in a system
// database of its own beside the company databases: "Credentials.sysdb" in
// the database folder. No company connection opens it and its name is not a
// company database's, so client SQL cannot reach it.
#pragma once

#include "platform/sys/Exceptions.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::server {

// A login the store refuses; the message says why in words a user can act on.
class ELoginRefusal : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ELoginRefusal"; }
};

// How costly a hash is: Interactive for real passwords; Minimal only where
// many hashes are made on purpose (tests).
enum class HashCost { Interactive, Minimal };

class Database;

class CredentialStore {
public:
    // Opens (creating when needed) the store at `path`.
    explicit CredentialStore(const std::string& path, HashCost cost = HashCost::Interactive);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The store of a database folder.
    static std::string PathIn(const std::string& folder);

    // Sets a user's password (adding the user, enabled); an empty password is refused.
    void SetPassword(const std::string& user, const std::string& password);
    // Disables or enables a user; throws when there is no such user.
    void SetDisabled(const std::string& user, bool disabled);
    bool HasUser(const std::string& user) const;
    // Throws ELoginRefusal when the user is unknown, the password wrong or the
    // user disabled. An unknown user costs as much as a wrong password: the
    // password is checked against a kept hash all the same. Safe to call from
    // several threads; the hashes are checked at the same time.
    void Check(const std::string& user, const std::string& password) const;
    // What the checks cost: how many password hashes they have verified, and the settings
    // (algorithm, memory, passes) of the last hash verified; an unknown user's check verifies one
    // hash of the same settings as a real user's.
    int HashesVerified() const { return m_verified.load(); }
    std::string LastHashSettings() const;

private:
    std::unique_ptr<Database> m_db;
    HashCost m_cost;
    mutable std::mutex m_lock;
    mutable std::atomic<int> m_verified{0};
    mutable std::string m_lastSettings;
};

// The demo user's password ("DS" of the demo company), as the README gives it.
inline constexpr const char* kDemoPassword = "demo-DS-2026";

// Gives the demo user DS its password in the store of `folder` unless the user has one, and the
// finance users LI and WANG theirs ("demo-LI-2026", "demo-WANG-2026").
void InitDemoCredentials(const std::string& folder);

} // namespace corvane::server
