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
#pragma once

#include "appserver/DatabaseBackend.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <string_view>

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

// ---- SQLite ----

// What the authorizer and the progress handler of one SQLite database read:
// the tables the statement being prepared may use, and the time its run ends.
struct SqliteWatch {
    const std::set<std::string>* AllowedTables = nullptr;
    bool Confining = false;
    bool AllowWrites = false;
    std::chrono::steady_clock::time_point Deadline;
};

// Installs the authorizer of `watch` on a connection; it refuses nothing
// while no client statement is being prepared.
void WatchSqliteConnection(sqlite3* connection, SqliteWatch& watch);
// Bounds the connection client SQL reads on: defensive, untrusted schema,
// the engine's limits, query-only, temporary store in files, a small cache.
// Throws EDatabaseFailure when a setting is refused.
void BoundSqliteReader(sqlite3* reader);
// A client's statement on SQLite (see Database::Confined).
std::unique_ptr<ConfinedStatement> ConfineOnSqlite(SqliteBackend& backend, std::string_view sql,
                                                   std::set<std::string> tables, std::chrono::milliseconds limit,
                                                   bool allowWrites);

// ---- PostgreSQL ----

// The role client SQL reads as in the database of that name.
std::string ReadingRole(std::string_view databaseName);
// Creates the reading role of the database (when absent) and lets it read
// every company table but `hidden`, and nothing else.
void GrantReadingRole(DatabaseBackend& backend, const std::string& role, const std::set<std::string>& hidden);
// Makes the read transaction open on `reader` run as the reading role, with its work memory.
void EnterReadingRole(pg::Connection& reader, const std::string& role);
// A client's statement on PostgreSQL (see Database::Confined).
std::unique_ptr<ConfinedStatement> ConfineOnPostgres(PgBackend& backend, std::string_view sql,
                                                     std::set<std::string> tables, std::chrono::milliseconds limit,
                                                     bool allowWrites);

} // namespace corvane::server
