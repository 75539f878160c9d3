// The wall around client SQL: what a condition, an order or a counter's
// statement that comes from a client may touch, on either engine. Both
// engines' checks are here, side by side; the backends only call them.
//
// Client SQL never runs on the connection the server writes with. A read
// runs on a second connection of its own, and before it runs the engine's
// own plan of it is inspected:
//
// - SQLite: the read connection is opened read-only and bounded by the
//   engine's limits (text and blob length, expression depth, compound
//   selects, program size), keeps its temporary store in capped files
//   (CappedTempFiles.h), and every statement stops at its time limit through
//   the progress handler. Every table or index the compiled program opens
//   must belong to the tables the caller may read, and it may open no
//   virtual table and start no sub-program. Whatever the text says (joins
//   with USING or NATURAL, unions, sub-selects, common table expressions),
//   nothing else can be reached. The authorizer stays as a second wall and
//   limits the functions to a whitelist.
// - PostgreSQL: the text is checked for what PostgreSQL would read
//   differently (CheckPostgresText) and for functions off the whitelist; the
//   plan (EXPLAIN, made without running the statement) may name only the
//   tables the caller may read and no function, foreign or custom scan. The
//   read runs in a read-only transaction as the reading role, which may read
//   every company table but the hidden ones, with its own work memory and a
//   statement timeout.
//
// A client's write (the host's own statements) runs the same way on the
// writing connection: one INSERT, UPDATE or DELETE of the allowed tables.
//
// Some tables hold rows of every program (ProgramScopedTables: the sign-off
// queue and forms, the attachments): client SQL reads only the rows of the session's
// company and of the programs its user may open (RowScope), and of the queue
// only the columns a window asks about. On SQLite the reading connection
// reads them through temporary views of those rows, and the authorizer lets
// the table itself be read only from inside such a view; on PostgreSQL a
// row policy of the reading role (made with the role) keeps the rows of the
// scope the read transaction names, and the role holds only those columns.
// Without a scope no row of these tables is read.
#pragma once

#include "appserver/DatabaseBackend.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace corvane::server {

class SqliteBackend;
class PgBackend;

namespace pg {
class Connection;
} // namespace pg

// Bounds of client SQL.
constexpr int kMaxTextLength = 100000;                  // bytes of one text, blob or row
constexpr int kMaxExpressionDepth = 100;
constexpr const char* kReaderWorkMem = "4MB";           // work_mem of client SQL on PostgreSQL

// A table whose rows belong to a program (and a company, when it names one).
struct ScopedTable {
    std::string_view Table;
    std::string_view CompanyColumn; // empty: the table holds the rows of one company
    std::string_view ProgramColumn;
    // The columns client SQL may read, "*" for all.
    std::string_view Columns;
};
const std::vector<ScopedTable>& ProgramScopedTables();

// ---- SQLite ----

// What the authorizer and the progress handler of one SQLite database read:
// the tables the statement being prepared may use, and the time its run ends.
struct SqliteWatch {
    const std::set<std::string>* AllowedTables = nullptr;
    bool Confining = false;
    bool AllowWrites = false;
    std::chrono::steady_clock::time_point Deadline;
    // Per scoped table (upper case), the name of the temporary view of its rows in scope: the only
    // place from which the table itself may be read.
    std::map<std::string, std::string> ScopeViews;
};

// Installs the authorizer of `watch` on a connection; it refuses nothing
// while no client statement is being prepared.
void WatchSqliteConnection(sqlite3* connection, SqliteWatch& watch);
// Bounds the connection client SQL reads on: defensive, untrusted schema,
// the engine's limits, query-only, temporary store in files, a small cache.
// Throws EDatabaseFailure when a setting is refused.
void BoundSqliteReader(sqlite3* reader);
// Makes the reading connection read the scoped tables through temporary views of the rows of
// `scope` (replacing those of an earlier scope), and tells the authorizer their names.
void ScopeSqliteReader(sqlite3* reader, SqliteWatch& watch, const RowScope& scope);
// A client's statement on SQLite (see Database::Confined).
std::unique_ptr<ConfinedStatement> ConfineOnSqlite(SqliteBackend& backend, std::string_view sql,
                                                   std::set<std::string> tables, std::chrono::milliseconds limit,
                                                   bool allowWrites);

// ---- PostgreSQL ----

// The role client SQL reads as in the database of that name.
std::string ReadingRole(std::string_view databaseName);
// Creates the reading role of the database (when absent) and lets it read
// every company table but `hidden`, and nothing else; of the scoped tables
// only their readable columns and, by a row policy, the rows of the scope a
// read names (EnterReadingRole).
void GrantReadingRole(DatabaseBackend& backend, const std::string& role, const std::set<std::string>& hidden);
// The scoped tables present in the database that lack their row policy (made before there was one):
// client SQL may not read them.
std::set<std::string> UnguardedScopedTables(DatabaseBackend& backend);
// Makes the read transaction open on `reader` run as the reading role, with its work memory, and
// names the rows of the scoped tables it reads (none without a scope).
void EnterReadingRole(pg::Connection& reader, const std::string& role, const RowScope* scope);
// A client's statement on PostgreSQL (see Database::Confined).
std::unique_ptr<ConfinedStatement> ConfineOnPostgres(PgBackend& backend, std::string_view sql,
                                                     std::set<std::string> tables, std::chrono::milliseconds limit,
                                                     bool allowWrites);

} // namespace corvane::server
