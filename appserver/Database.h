// An SQLite database of a company: the connection (WAL mode), statements
// with variant parameters and columns, transactions and savepoints, the SQL
// functions of the suite's dialect, and confinement of SQL text that comes
// from clients.
//
// Client SQL never runs on the connection the server writes with. A read
// runs on a second connection that is opened read-only, and before it runs
// the engine's own compiled program is inspected: every table or index it
// opens must belong to the tables the caller may read, and it may open no
// virtual table and start no sub-program. Whatever the text says (joins with
// USING or NATURAL, unions, sub-selects, common table expressions), nothing
// else can be reached. The authorizer stays as a second wall and limits the
// functions to a whitelist. The read connection is bounded by the engine's
// limits (text and blob length, expression depth, compound selects, program
// size), keeps its temporary store in files of at most kTempFileCap bytes,
// and every statement stops at its time limit. The SQLite heap of the whole
// process is held under kHeapLimit.
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/variant/Variant.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::server {

namespace pg {
class Connection;
class Query;
} // namespace pg

class EDatabaseFailure : public Exception {
public:
    using Exception::Exception;
    EDatabaseFailure(const std::string& message, int code) : Exception(message), m_code(code) {}
    const char* ClassName() const override { return "EDatabaseFailure"; }
    // SQLite's (extended) result code of the failure, or on PostgreSQL the one
    // nearest to the SQLSTATE; 0 when it did not come from the database.
    int Code() const { return m_code; }

private:
    int m_code = 0;
};

// A client's SQL that is not allowed, or that ran past its time limit.
class EConfinementError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EConfinementError"; }
};

// Bounds of client SQL.
constexpr int kMaxTextLength = 100000;                  // bytes of one text, blob or row
constexpr int kMaxExpressionDepth = 100;
constexpr int64_t kTempFileCap = 64ll * 1024 * 1024;    // bytes of one temporary file
constexpr int64_t kHeapLimit = 256ll * 1024 * 1024;     // SQLite heap of the process
constexpr const char* kReaderWorkMem = "4MB";           // work_mem of client SQL on PostgreSQL

// The suite's functions on PostgreSQL: RPAD and LPAD that count widths in
// bytes of the code page (corvane.code_page) and never cut a double-byte
// character, and SQLite's IIF and INSTR.
extern const char* const kPostgresFunctionsSql;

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

class Database;

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters from 1; texts bind as UTF-8 text.
    void Bind(int index, const Variant& value);
    // Binds bytes as they are (no text conversion).
    void BindBlob(int index, const std::string& bytes);
    // True while a row is there.
    bool Step();
    void Reset();
    int ColumnCount() const;
    std::string ColumnName(int col) const;
    bool IsNull(int col) const;
    Variant Column(int col) const;
    std::string Text(int col) const;
    // The text of a column without copying it; valid until the next step.
    std::string_view TextView(int col) const;
    int64_t Int(int col) const;
    double Double(int col) const;
    // The bytes of a blob (or text) column.
    std::string Blob(int col) const;
    bool IsReadOnly() const;
    // Null on PostgreSQL.
    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    friend class Database;
    Statement(Database& db, sqlite3* connection, std::string_view sql);
    Statement(Database& db, pg::Connection& connection, std::string_view sql);

    Database& m_db;
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<pg::Query> m_pg;
};

class Database {
public:
    // Opens (or creates) the file; WAL mode, foreign keys on, the dialect's
    // functions registered. Texts of `codePage` are what RPAD, LPAD and
    // SUBSTRING count in.
    // A PostgreSQL locator connects to that database (see IsServerLocator).
    explicit Database(const std::string& path, std::string codePage = "936");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(std::string_view sql);
    // The names (upper case) of the company's own tables.
    std::set<std::string> TableNames();
    // A table's columns in their order; empty when there is no such table.
    std::vector<ColumnInfo> TableColumns(const std::string& table);
    int64_t Changes() const;
    Backend Kind() const { return m_pg ? Backend::PostgreSQL : Backend::SQLite; }
    // Null on PostgreSQL.
    sqlite3* Handle() const { return m_db; }
    // True when a database answers at the locator: a file that exists, or any
    // PostgreSQL locator (a server that does not answer fails when it is opened).
    static bool Exists(const std::string& locator);
    // The role client SQL reads as on a PostgreSQL database.
    std::string ReaderRole() const;
    // Creates the reading role of a PostgreSQL database (when absent) and lets
    // it read every company table but `hidden`, and defines the suite's SQL
    // functions there; nothing on SQLite.
    void PrepareServerDatabase(const std::set<std::string>& hidden);
    const std::string& Path() const { return m_path; }
    const std::string& CodePage() const { return m_codePage; }
    [[noreturn]] void Fail(const std::string& what) const;
    // True while a transaction of the writing connection is open (SQLite
    // rolls a transaction back by itself after some failures).
    bool IsInTransaction() const;

    // Runs `work` in a transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    void InTransaction(Work&& work) {
        Exec("BEGIN IMMEDIATE");
        try {
            work();
        } catch (...) {
            if (IsInTransaction()) {
                Exec("ROLLBACK");
            }
            throw;
        }
        Exec("COMMIT");
    }

    // Runs `work` inside a transaction so that, when it throws, what it did is
    // undone and the transaction goes on. SQLite undoes a failed statement by
    // itself; PostgreSQL fails the whole transaction, so there a savepoint
    // keeps the rest.
    template <typename Work>
    void Attempt(Work&& work) {
        if (!m_pg) {
            work();
            return;
        }
        Exec("SAVEPOINT attempt");
        try {
            work();
        } catch (...) {
            if (IsInTransaction()) {
                Exec("ROLLBACK TO SAVEPOINT attempt");
                Exec("RELEASE SAVEPOINT attempt");
            }
            throw;
        }
        Exec("RELEASE SAVEPOINT attempt");
    }

    // Client reads made while it lives see one snapshot of the database:
    // a master and its lines read under it come from the same save.
    class ReadSnapshot {
    public:
        explicit ReadSnapshot(Database& db);
        ~ReadSnapshot();
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    private:
        Database& m_db;
        bool m_began = false;
    };

    // Prepares a client's statement under confinement: one SELECT reading only
    // `tables` (or, with allowWrites, one INSERT, UPDATE or DELETE of them on
    // the writing connection), with the whitelisted functions. The limit holds
    // while the statement runs; Confined() must stay alive until then.
    class Confined {
    public:
        Confined(Database& db, std::string_view sql, std::set<std::string> tables, std::chrono::milliseconds limit,
                 bool allowWrites = false);
        ~Confined();
        Confined(const Confined&) = delete;
        Confined& operator=(const Confined&) = delete;
        Statement& Query() { return *m_statement; }
        // Step with the time limit applied; throws EConfinementError when it is passed.
        bool Step();

    private:
        Database& m_db;
        sqlite3* m_connection = nullptr;
        std::unique_ptr<Statement> m_statement;
        std::chrono::steady_clock::time_point m_deadline;
        bool m_pgWrites = false;
        bool m_pgBegan = false;
    };

private:
    friend class Confined;
    friend class Statement;
    friend class ReadSnapshot;

    // The read-only connection client SQL runs on, opened on first use.
    sqlite3* Reader();
    // Refuses a prepared client statement whose program opens anything but `tables`.
    void CheckProgram(sqlite3* connection, const std::string& sql, const std::set<std::string>& tables,
                      bool allowWrites);

    sqlite3* m_db = nullptr;
    sqlite3* m_reader = nullptr;
    std::string m_path;
    std::string m_codePage;
    int m_snapshots = 0;
    // Confinement state, read by the authorizer and the progress handler.
    const std::set<std::string>* m_allowedTables = nullptr;
    bool m_confining = false;
    bool m_allowWrites = false;
    std::chrono::steady_clock::time_point m_deadline;
    // PostgreSQL: the connections, the reader's open read and the statement limits.
    std::unique_ptr<pg::Connection> m_pg;
    std::unique_ptr<pg::Connection> m_pgReader;
    pg::Connection& PgReader();
    void SetPgCodePage(pg::Connection& connection) const;
    // Opens a read-only transaction as the reading role on the reader when none is open; true when it did.
    bool BeginPgRead(bool snapshot);
    void CheckPgPlan(pg::Connection& connection, const std::string& sql, const std::set<std::string>& tables);
    static int Authorize(void* self, int action, const char* a, const char* b, const char* c, const char* d);
    static int Progress(void* self);
};

} // namespace corvane::server
