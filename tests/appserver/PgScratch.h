// A fresh PostgreSQL database on the test cluster that $CORVANE_PG_TEST names
// (a libpq connection string as superuser; ./test starts such a cluster and
// sets it), dropped again at the end with the reading role it was given.
#pragma once

#include "appserver/Database.h"
#include "appserver/PgConnection.h"

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace corvane::server {

// The database a parameterised test runs on, as test names show it.
inline void PrintTo(Backend backend, std::ostream* os) {
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

} // namespace corvane::server

namespace corvane::test {

class PgScratch {
public:
    // Why PostgreSQL tests skip when there is no cluster.
    static constexpr const char* kSkipReason =
        "no PostgreSQL test cluster: CORVANE_PG_TEST is not set (./test starts one and sets it)";

    static bool Available() {
        const char* admin = std::getenv("CORVANE_PG_TEST");
        return admin && *admin;
    }

    PgScratch() : m_admin(std::getenv("CORVANE_PG_TEST")) {
        static std::atomic<int> counter{0};
        m_name = "corvane_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        server::pg::Connection admin(m_admin);
        admin.Exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
        admin.Exec("CREATE DATABASE " + m_name + " ENCODING 'UTF8' TEMPLATE template0");
    }
    ~PgScratch() {
        try {
            server::pg::Connection admin(m_admin);
            admin.Exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
            admin.Exec("DROP ROLE IF EXISTS corvane_read_" + m_name);
        } catch (const std::exception&) {
            // The cluster goes at the end of the run anyway.
        }
    }
    PgScratch(const PgScratch&) = delete;
    PgScratch& operator=(const PgScratch&) = delete;

    // Section [DBE Setting] of a server configuration that names this database as a site
    // writes it: the cluster's socket folder and user of $CORVANE_PG_TEST.
    std::string ServerSettings() const {
        std::string host;
        std::string user;
        std::istringstream words(m_admin);
        for (std::string word; words >> word;) {
            if (word.starts_with("host=")) {
                host = word.substr(5);
            } else if (word.starts_with("user=")) {
                user = word.substr(5);
            }
        }
        return "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" + host + "\nMainUserName=" + user +
               "\nMainDBName=" + m_name + "\n";
    }

    // The locator of the database, as a resolver answers it.
    std::string Locator() const { return "pg:" + m_admin + " dbname=" + m_name; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_admin;
    std::string m_name;
};

} // namespace corvane::test
