// The seam under Database: what differs between a company database in an
// SQLite file (SqliteBackend) and one on a PostgreSQL server (PgBackend).
// Database keeps what both share (transactions, attempts, read snapshots and
// confined statements as the callers see them) and asks its backend for the
// rest; no code above this seam asks which engine it runs on.
//
// A backend keeps two connections: the writing one, for the server's own
// SQL, and the reading one that client SQL runs on (opened on first use; see
// Confinement.h).
#pragma once

#include "appserver/DatabaseErrors.h"
#include "platform/variant/Variant.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::server {

enum class Backend { SQLite, PostgreSQL };

// True when the locator names a PostgreSQL database rather than a file.
bool IsServerLocator(std::string_view locator);

// A column of a table as declared.
struct ColumnInfo {
    std::string Name;
    std::string Type;   // as the schema declares it: VARCHAR(10), FLOAT, INTEGER, TEXT ...
    bool NotNull = false;
    bool PrimaryKey = false;
};

// The length a text column declares in characters (VARCHAR(20), CHAR(2)); 0 for any other type.
int DeclaredTextLength(std::string_view type);

// A statement prepared on one connection of a backend. Columns and
// parameters count as Statement's do.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    virtual void Bind(int index, const Variant& value) = 0;
    virtual void BindBlob(int index, const std::string& bytes) = 0;
    virtual bool Step() = 0;
    virtual void Reset() = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int col) const = 0;
    virtual bool IsNull(int col) const = 0;
    virtual Variant Column(int col) const = 0;
    virtual std::string_view TextView(int col) const = 0;
    virtual int64_t Int(int col) const = 0;
    virtual double Double(int col) const = 0;
    virtual std::string Blob(int col) const = 0;
    virtual bool IsReadOnly() const = 0;
};

class Statement;

// Whose rows of the tables every program keeps rows in (ProgramScopedTables of Confinement.h) client
// SQL reads: the session's company and the programs its user may open.
struct RowScope {
    std::string Company;
    std::set<std::string> Programs;
};

// A client's statement prepared behind the wall (Confinement.h): it holds
// the statement and the limits it runs under, and gives the connection back
// as it was when it goes.
class ConfinedStatement {
public:
    virtual ~ConfinedStatement() = default;
    virtual Statement& Query() = 0;
    // Steps under the time limit; a limit that stopped the statement is an EConfinementError.
    virtual bool Step() = 0;
};

class DatabaseBackend {
public:
    virtual ~DatabaseBackend() = default;

    virtual Backend Kind() const = 0;
    // Runs the server's own SQL text on the writing connection. "BEGIN
    // IMMEDIATE" begins a transaction that holds the database's writer lock.
    virtual void Exec(std::string_view sql) = 0;
    // Prepares the server's own SQL (written for SQLite) on the writing connection.
    virtual std::unique_ptr<PreparedStatement> Prepare(std::string_view sql) = 0;
    virtual std::set<std::string> TableNames() = 0;
    virtual std::vector<ColumnInfo> TableColumns(const std::string& table) = 0;
    virtual int64_t Changes() const = 0;
    virtual bool IsInTransaction() const = 0;
    // True when a failed statement fails the whole transaction it runs in
    // (PostgreSQL); SQLite undoes the failed statement alone.
    virtual bool FailedStatementEndsTransaction() const = 0;
    // An SQL expression of a key column as a whole number, for the highest number in use.
    virtual std::string KeyNumber(const std::string& column) const = 0;
    // The name of the database the writing connection has open.
    virtual std::string DatabaseName() const = 0;
    // Lets the reading role read every company table but `hidden`, and defines
    // the dialect's functions; nothing where the database needs no preparing.
    virtual void PrepareServerDatabase(const std::set<std::string>& hidden) = 0;
    // Gives a text column the longer length `column` declares (VARCHAR(n)); the rows stay as they are.
    virtual void WidenColumn(const std::string& table, const ColumnInfo& column) = 0;
    // Makes every text column refuse a value of more characters than it declares, with PostgreSQL's
    // message ("value too long for type character varying(n)"): PostgreSQL's types do so by themselves;
    // SQLite keeps texts of any length, so there checks on writing do it.
    virtual void HoldDeclaredLengths() = 0;

    // Begins one read transaction on the reading connection that later reads
    // share, unless one is open; true when it began one.
    virtual bool BeginSnapshot() = 0;
    // Ends the read transaction that BeginSnapshot began.
    virtual void EndSnapshot() = 0;

    // Names whose rows of the scoped tables client SQL reads from now on (Confinement.h).
    virtual void ScopeRows(const RowScope& scope) = 0;

    // Prepares a client's statement behind the wall (see Database::Confined).
    virtual std::unique_ptr<ConfinedStatement> Confine(std::string_view sql, std::set<std::string> tables,
                                                       std::chrono::milliseconds limit, bool allowWrites) = 0;
};

} // namespace corvane::server
