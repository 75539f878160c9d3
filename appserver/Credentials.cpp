/*
 * Keeps user passwords as Argon2id hash strings in a USERS table, with one mutex guarding the
 * store's database and its last-check state. SetPassword hashes a password and inserts or replaces
 * the user's row, SetDisabled changes the flag, and Check verifies a login. Check also records the
 * hash settings it used and counts its runs. The constructor starts libsodium before any hashing
 * can happen. InitDemoCredentials adds fixed demo users only where they are absent.
 */
#include "appserver/Credentials.h"

#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

#include <sodium.h>

#include <sys/stat.h>

namespace corvane::server {
namespace {

void RequireSodium() {
    // sodium_init returns a negative value only on failure, and calling it again after a success
    // is harmless.
    if (sodium_init() < 0) {
        throw Exception("The password library cannot start");
    }
}

} // namespace

CredentialStore::CredentialStore(const std::string& path, HashCost cost) : m_cost(cost) {
    RequireSodium();
    // The check is made before the database is opened, so only a file this constructor creates
    // gets mode 0600 and an existing file keeps its mode.
    const bool fresh = !FileExists(path);
    m_db = std::make_unique<Database>(path);
    if (fresh) {
        chmod(path.c_str(), 0600);
    }
    m_db->Exec("CREATE TABLE IF NOT EXISTS USERS (USER_ID TEXT PRIMARY KEY, HASH TEXT NOT NULL, "
               "DISABLED INTEGER NOT NULL DEFAULT 0)");
}

CredentialStore::~CredentialStore() = default;

std::string CredentialStore::PathIn(const std::string& folder) {
    return IncludeTrailingPathDelimiter(NativePath(folder)) + "Credentials.sysdb";
}

void CredentialStore::SetPassword(const std::string& user, const std::string& password) {
    std::lock_guard guard(m_lock);
    if (user.empty() || password.empty()) {
        throw ELoginRefusal("A user needs a name and a password that is not empty");
    }
    // Minimal cost uses libsodium's lowest limits and otherwise the interactive ones. The
    // resulting string carries the algorithm, the settings and the salt, so verification needs
    // nothing else.
    const bool minimal = m_cost == HashCost::Minimal;
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                              minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw Exception("The password of " + user + " cannot be hashed (out of memory)");
    }
    // For an existing user this replaces the hash and also clears DISABLED.
    Statement store(*m_db, "INSERT INTO USERS (USER_ID, HASH, DISABLED) VALUES (?, ?, 0) "
                           "ON CONFLICT(USER_ID) DO UPDATE SET HASH=excluded.HASH, DISABLED=0");
    store.Bind(1, user);
    store.Bind(2, std::string(hash));
    store.Step();
}

void CredentialStore::SetDisabled(const std::string& user, bool disabled) {
    std::lock_guard guard(m_lock);
    Statement change(*m_db, "UPDATE USERS SET DISABLED=? WHERE USER_ID=?");
    change.Bind(1, disabled ? 1 : 0);
    change.Bind(2, user);
    change.Step();
    // Zero changes means no row has that user id, so a missing user is an error rather than a
    // silent no-op.
    if (m_db->Changes() == 0) {
        throw ELoginRefusal("There is no user " + user);
    }
}

bool CredentialStore::HasUser(const std::string& user) const {
    std::lock_guard guard(m_lock);
    Statement find(*m_db, "SELECT 1 FROM USERS WHERE USER_ID=?");
    find.Bind(1, user);
    return find.Step();
}

std::string CredentialStore::LastHashSettings() const {
    std::lock_guard guard(m_lock);
    return m_lastSettings;
}

void CredentialStore::Check(const std::string& user, const std::string& password) const {
    std::string hash;
    bool known = false;
    bool disabled = false;
    {
        // Only the lookup holds the lock. The costly hashing and verification below run without
        // it, so concurrent checks do not queue behind one another.
        std::lock_guard guard(m_lock);
        Statement find(*m_db, "SELECT HASH, DISABLED FROM USERS WHERE USER_ID=?");
        find.Bind(1, user);
        if (find.Step()) {
            known = true;
            hash = find.Text(0);
            disabled = find.Column(1).ToInt() != 0;
        } else {
            // An unknown user's password is checked against another user's
            // hash, so that the answer takes as long as for a real user.
            Statement other(*m_db, "SELECT HASH FROM USERS ORDER BY USER_ID LIMIT 1");
            if (other.Step()) {
                hash = other.Text(0);
            }
        }
    }
    // With an empty table there is no hash to borrow, so one is made from "-" at the same cost to
    // keep the timing. If that fails, hash stays empty and matches is false.
    if (hash.empty()) {
        const bool minimal = m_cost == HashCost::Minimal;
        char made[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str_alg(made, "-", 1, minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                  crypto_pwhash_ALG_ARGON2ID13) == 0) {
            hash = made;
        }
    }
    const bool matches = !hash.empty() && crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    {
        // The settings are the hash up to its salt: "$argon2id$v=19$m=65536,t=2,p=1".
        std::lock_guard guard(m_lock);
        // For "$argon2id$v=19$m=65536,t=2,p=1$salt$key" the third '$' after index 0 is at 30. The
        // prefix is then exactly the settings, and with fewer '$' the whole string is kept.
        size_t end = 0;
        for (int part = 0; part < 3 && end != std::string::npos; ++part) {
            end = hash.find('$', end + 1);
        }
        m_lastSettings = hash.substr(0, end);
        // Counts each check that reaches this point, whether or not the user exists.
        ++m_verified;
    }
    // An unknown user and a wrong password get the same answer, so the answer
    // does not tell which user names exist.
    if (!known || !matches) {
        throw ELoginRefusal("The user name or the password is wrong");
    }
    // This is tested only after the password matched, so only someone who knew the password learns
    // that the user is disabled.
    if (disabled) {
        throw ELoginRefusal("The user " + user + " is disabled: ask the administrator");
    }
}

void InitDemoCredentials(const std::string& folder) {
    CredentialStore store(CredentialStore::PathIn(folder));
    // Only missing users are added, so a password changed later is not reset at each start.
    if (!store.HasUser("DS")) {
        store.SetPassword("DS", kDemoPassword);
    }
    // The finance users who approve the second pass of the adjustment documents' sign-off.
    for (const char* user : {"LI", "WANG"}) {
        if (!store.HasUser(user)) {
            // Each user's password is built from its own name between a fixed prefix and suffix.
            store.SetPassword(user, std::string("demo-") + user + "-2026");
        }
    }
}

} // namespace corvane::server
