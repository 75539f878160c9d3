// A company database: an SQLite file, or a database on a PostgreSQL server
// when the locator names one (IsServerLocator). The engine's own work is its
// backend's (DatabaseBackend.h); here is what callers see on either engine:
// the server's own SQL and statements, transactions and attempts inside
// them, read snapshots, and client SQL prepared behind the wall
// (Confinement.h).
#pragma once

#include "appserver/DatabaseBackend.h"
#include "appserver/DatabaseErrors.h"
#include "appserver/Statement.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::server {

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

    void Exec(std::string_view sql) { m_backend->Exec(sql); }
    // The names (upper case) of the company's own tables.
    std::set<std::string> TableNames() { return m_backend->TableNames(); }
    // A table's columns in their order; empty when there is no such table.
    std::vector<ColumnInfo> TableColumns(const std::string& table) { return m_backend->TableColumns(table); }
    int64_t Changes() const { return m_backend->Changes(); }
    Backend Kind() const { return m_backend->Kind(); }
    // True when a database answers at the locator: a file that exists, or any
    // PostgreSQL locator (a server that does not answer fails when it is opened).
    static bool Exists(const std::string& locator);
    // The role client SQL reads as on a PostgreSQL database.
    std::string ReaderRole() const;
    // Creates the reading role of a PostgreSQL database (when absent) and lets
    // it read every company table but `hidden`, and defines the suite's SQL
    // functions there; nothing on SQLite.
    void PrepareServerDatabase(const std::set<std::string>& hidden) { m_backend->PrepareServerDatabase(hidden); }
    // Names whose rows of the tables every program keeps rows in (the sign-off queue, the attachments)
    // client SQL reads from now on: a company's and its user's programs' (Confinement.h). Without a
    // scope client SQL reads none of their rows.
    void ScopeRows(const RowScope& scope) { m_backend->ScopeRows(scope); }
    // Gives a text column the longer length `column` declares; the rows stay as they are.
    void WidenColumn(const std::string& table, const ColumnInfo& column) { m_backend->WidenColumn(table, column); }
    // Makes every text column refuse a value of more characters than it declares, on either engine
    // with PostgreSQL's message "value too long for type character varying(n)".
    void HoldDeclaredLengths() { m_backend->HoldDeclaredLengths(); }
    // An SQL expression of a key column read as a whole number, for the
    // highest number in use: on PostgreSQL a key that is not a number is null.
    std::string KeyNumber(const std::string& column) const { return m_backend->KeyNumber(column); }
    const std::string& Path() const { return m_path; }
    const std::string& CodePage() const { return m_codePage; }
    // True while a transaction of the writing connection is open (SQLite
    // rolls a transaction back by itself after some failures).
    bool IsInTransaction() const { return m_backend->IsInTransaction(); }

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
        if (!m_backend->FailedStatementEndsTransaction()) {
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
    // a master and its lines read under it come from the same save. Nested
    // snapshots share the outermost one; one that could not begin counts for
    // nothing, so the next one begins afresh.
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
                 bool allowWrites = false)
            : m_confined(db.m_backend->Confine(sql, std::move(tables), limit, allowWrites)) {}
        Confined(const Confined&) = delete;
        Confined& operator=(const Confined&) = delete;
        Statement& Query() { return m_confined->Query(); }
        // Step with the time limit applied; throws EConfinementError when it is passed.
        bool Step() { return m_confined->Step(); }

    private:
        std::unique_ptr<ConfinedStatement> m_confined;
    };

private:
    friend class Statement;

    // Prepares the server's own SQL on the writing connection.
    std::unique_ptr<PreparedStatement> Prepare(std::string_view sql) { return m_backend->Prepare(sql); }

    std::string m_path;
    std::string m_codePage;
    int m_snapshots = 0;
    std::unique_ptr<DatabaseBackend> m_backend;
};

} // namespace corvane::server
