// A connection to a company database on a PostgreSQL server, through libpq,
// and the database locators that name one. PgBackend keeps two (the writing
// one, and the one client SQL reads on); PgStatement runs statements on them.
//
// Failures carry the SQLite result code that is nearest to the server's
// SQLSTATE, so that callers decide as they do on SQLite (a full disk, a lost
// connection or a cancelled statement stop an apply; a unique key is a
// constraint).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace corvane::server::pg {

// True when a database locator names a PostgreSQL database:
// "pg:<libpq connection string>" or a "postgresql://" address.
bool IsLocator(std::string_view locator);
// The libpq connection string of a locator.
std::string ConnectionString(std::string_view locator);
// A libpq connection string of keys and values, each value quoted.
std::string ConnectionString(const std::vector<std::pair<std::string, std::string>>& keys);

// Creates the database a connection string names (UTF-8) when the server
// has none of that name; the connection's user needs the right to create databases then.
// True when it created it.
bool CreateDatabaseIfMissing(const std::string& connection);
// Drops the database a connection string names (one that CreateDatabaseIfMissing made
// and that could not be completed).
void DropDatabase(const std::string& connection);

class Connection {
public:
    // `database`, when given, replaces the database the connection string names.
    explicit Connection(const std::string& connection, const char* database = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs the server's own SQL text (one or more statements, no parameters).
    void Exec(std::string_view sql);
    // Runs one statement with text parameters (null when absent); the caller owns the result.
    PGresult* Run(const std::string& sql, const std::vector<std::optional<std::string>>& parameters);
    // The columns one statement with `parameters` text parameters would give, without running it (its
    // names and types, no rows); the caller owns the result.
    PGresult* Describe(const std::string& sql, int parameters);
    // The rows the last insert, update or delete of this connection changed.
    int64_t Changes() const { return m_changes; }
    // True while a transaction is open (a failed one too, until it is rolled back).
    bool InTransaction() const;
    const std::string& DatabaseName() const { return m_database; }
    PGconn* Handle() const { return m_conn; }

private:
    // Throws EDatabaseFailure for a result that is not a success; frees it then.
    void Check(PGresult* result, std::string_view sql);

    PGconn* m_conn = nullptr;
    int64_t m_changes = 0;
    std::string m_database;
};

} // namespace corvane::server::pg
