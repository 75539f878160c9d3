#include "appserver/SqliteBackend.h"

#include "appserver/CappedTempFiles.h"
#include "appserver/DialectFunctions.h"
#include "appserver/SqliteStatement.h"
#include "platform/sys/SysUtils.h"

#include <sqlite3.h>

#include <cctype>
#include <regex>

namespace corvane::server {

SqliteBackend::SqliteBackend(const std::string& path, std::string codePage)
    : m_path(path), m_codePage(std::move(codePage)) {
    RegisterCappedVfs();
    // The writer uses the default VFS. On failure sqlite3_open_v2 may still hand back a handle, so
    // the message is read from it before it is closed.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseFailure("Cannot open the company database " + path + ": " + reason);
    }
    // A locked database is retried for up to ten seconds before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // A constructor that throws runs no destructor, so the handle is closed here before
    // rethrowing.
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        Exec("PRAGMA temp_store=FILE");
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
    RegisterDialectFunctions(m_db, &m_codePage);
    WatchSqliteConnection(m_db, m_watch);
}

// sqlite3_close_v2 accepts null, so a reader that was never opened is harmless here.
SqliteBackend::~SqliteBackend() {
    sqlite3_close_v2(m_reader);
    sqlite3_close_v2(m_db);
}

// The connection is cached. A failed open leaves m_reader null, so the next call tries again.
sqlite3* SqliteBackend::Reader() {
    if (m_reader) {
        return m_reader;
    }
    sqlite3* reader = nullptr;
    // Unlike the writer, this connection is read-only and goes through the capped VFS.
    if (sqlite3_open_v2(m_path.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, kCappedVfsName) !=
        SQLITE_OK) {
        const std::string reason = reader ? sqlite3_errmsg(reader) : "out of memory";
        sqlite3_close(reader);
        throw EDatabaseFailure("Cannot open the company database " + m_path + " for reading: " + reason);
    }
    sqlite3_busy_timeout(reader, 10000);
    sqlite3_extended_result_codes(reader, 1);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    try {
        BoundSqliteReader(reader);
    } catch (...) {
        sqlite3_close(reader);
        throw;
    }
    RegisterDialectFunctions(reader, &m_codePage);
    WatchSqliteConnection(reader, m_watch);
    if (m_scope) {
        try {
            ScopeSqliteReader(reader, m_watch, *m_scope);
        } catch (...) {
            sqlite3_close(reader);
            throw;
        }
    }
    // The reader is cached only after every setup step has succeeded, so a half-prepared
    // connection is never reused.
    m_reader = reader;
    return m_reader;
}

void SqliteBackend::ScopeRows(const RowScope& scope) {
    m_scope = scope;
    if (m_reader) {
        ScopeSqliteReader(m_reader, m_watch, scope);
    }
}

// sqlite3_exec runs every statement in the text in turn, which HoldDeclaredLengths relies on. The
// copy gives the text the terminating null that a string_view may lack.
void SqliteBackend::Exec(std::string_view sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw EDatabaseFailure("SQL failed: " + reason, sqlite3_extended_errcode(m_db));
    }
}

std::unique_ptr<PreparedStatement> SqliteBackend::Prepare(std::string_view sql) {
    return std::make_unique<SqliteStatement>(m_db, sql);
}

std::set<std::string> SqliteBackend::TableNames() {
    std::set<std::string> names;
    SqliteStatement tables(m_db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    while (tables.Step()) {
        names.insert(UpperCase(tables.TextView(0)));
    }
    return names;
}

std::vector<ColumnInfo> SqliteBackend::TableColumns(const std::string& table) {
    std::vector<ColumnInfo> columns;
    for (char c : table) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return columns;
        }
    }
    SqliteStatement info(m_db, "PRAGMA table_info(" + table + ")");
    while (info.Step()) {
        // The table_info columns used are 1 (name), 2 (declared type), 3 (not-null flag) and 5
        // (primary-key position, non-zero for key columns).
        columns.push_back({std::string(info.TextView(1)), std::string(info.TextView(2)), info.Int(3) != 0,
                           info.Int(5) != 0});
    }
    return columns;
}

int64_t SqliteBackend::Changes() const { return sqlite3_changes64(m_db); }

// Autocommit is zero while a transaction is open.
bool SqliteBackend::IsInTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

std::string SqliteBackend::KeyNumber(const std::string& column) const { return "CAST(" + column + " AS INTEGER)"; }

// Returns false and leaves things as they are if the reader is already in a transaction, and true
// if this call began one. EndSnapshot commits any open transaction, whoever began it.
bool SqliteBackend::BeginSnapshot() {
    sqlite3* reader = Reader();
    if (!sqlite3_get_autocommit(reader)) {
        return false;
    }
    char* error = nullptr;
    // A deferred transaction takes its snapshot at the first read and keeps it.
    if (sqlite3_exec(reader, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(reader);
        sqlite3_free(error);
        throw EDatabaseFailure("Cannot begin a read: " + reason);
    }
    return true;
}

void SqliteBackend::EndSnapshot() {
    if (m_reader && !sqlite3_get_autocommit(m_reader)) {
        sqlite3_exec(m_reader, "COMMIT", nullptr, nullptr, nullptr);
    }
}

void SqliteBackend::WidenColumn(const std::string& table, const ColumnInfo& column) {
    // SQLite keeps a column's declared type only in its table's CREATE text. A longer VARCHAR has the
    // same affinity, so the stored rows do not change: the text is changed in place, as SQLite's
    // documentation allows for changes that leave the file's content as it is.
    std::string name;
    std::string created;
    {
        SqliteStatement read(m_db, "SELECT name, sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
        read.Bind(1, Variant(table));
        if (!read.Step()) {
            throw EDatabaseFailure("The company database has no table " + table);
        }
        name = std::string(read.TextView(0));
        created = std::string(read.TextView(1));
    }
    // Group 1 keeps everything from the "(" or "," through the optionally quoted column name, so
    // only the type is replaced. For example, "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))" with
    // NAME widened to VARCHAR(40) becomes "... NAME VARCHAR(40))". Only the first match is
    // changed.
    const std::regex declaration(R"(([(,]\s*"?)" + column.Name + R"("?\s+)VARCHAR\s*\(\s*\d+\s*\))",
                                 std::regex::icase);
    const std::string changed = std::regex_replace(created, declaration, "$1" + column.Type,
                                                   std::regex_constants::format_first_only);
    // Unchanged text means no VARCHAR(n) declaration of that column was found.
    if (changed == created) {
        throw EDatabaseFailure("The declaration of " + table + "." + column.Name + " cannot be widened to " +
                               column.Type);
    }
    // Raising schema_version by one makes other connections read the schema again after it has
    // been edited directly.
    int64_t version = 0;
    {
        SqliteStatement read(m_db, "PRAGMA schema_version");
        if (read.Step()) {
            version = read.Int(0);
        }
    }
    Exec("PRAGMA writable_schema=ON");
    try {
        SqliteStatement write(m_db, "UPDATE sqlite_master SET sql=? WHERE type='table' AND name=?");
        write.Bind(1, Variant(changed));
        write.Bind(2, Variant(name));
        write.Step();
        Exec("PRAGMA schema_version=" + std::to_string(version + 1));
    } catch (...) {
        // writable_schema is reset on both the failure path and the success path.
        Exec("PRAGMA writable_schema=RESET");
        throw;
    }
    Exec("PRAGMA writable_schema=RESET");
}

void SqliteBackend::HoldDeclaredLengths() {
    // PostgreSQL counts a VARCHAR's length in characters and so does SQLite's length() on a text, so
    // a text refused on one engine is refused on the other, with the same words. An update refuses
    // only a value it changes: an older file may hold longer texts that SQLite let in.
    for (const std::string& table : TableNames()) {
        std::string inserted;
        std::string updated;
        for (const ColumnInfo& column : TableColumns(table)) {
            // Columns without a positive declared length get no check.
            const int length = DeclaredTextLength(column.Type);
            if (length <= 0) {
                continue;
            }
            const std::string type = UpperCase(column.Type);
            const bool varying = type.starts_with("VARCHAR") || type.starts_with("NVARCHAR") ||
                                 type.starts_with("CHARACTER VARYING");
            // For NAME VARCHAR(20), the insert branch is: WHEN length(NEW."NAME") > 20 THEN
            // RAISE(ABORT, 'value too long for type character varying(20)'). The update branch
            // also requires NEW."NAME" IS NOT OLD."NAME".
            const std::string value = "NEW.\"" + column.Name + "\"";
            const std::string refuse = " > " + std::to_string(length) + " THEN RAISE(ABORT, 'value too long for type " +
                                       (varying ? "character varying(" : "character(") + std::to_string(length) +
                                       ")')";
            inserted += " WHEN length(" + value + ")" + refuse;
            updated += " WHEN " + value + " IS NOT OLD.\"" + column.Name + "\" AND length(" + value + ")" + refuse;
        }
        // The opening quote is here and the closing quote comes after the suffix, which gives
        // names such as "LENGTHS_T_INSERT".
        const std::string name = "\"LENGTHS_" + table;
        // Both triggers are dropped first, so a rerun replaces them, and a table that no longer
        // has a bounded column keeps no trigger.
        Exec("DROP TRIGGER IF EXISTS " + name + "_INSERT\"; DROP TRIGGER IF EXISTS " + name + "_UPDATE\"");
        if (inserted.empty()) {
            continue;
        }
        Exec("CREATE TRIGGER " + name + "_INSERT\" BEFORE INSERT ON \"" + table + "\" BEGIN SELECT CASE" + inserted +
             " END; END;"
             "CREATE TRIGGER " + name + "_UPDATE\" BEFORE UPDATE ON \"" + table + "\" BEGIN SELECT CASE" + updated +
             " END; END;");
    }
}

std::unique_ptr<ConfinedStatement> SqliteBackend::Confine(std::string_view sql, std::set<std::string> tables,
                                                          std::chrono::milliseconds limit, bool allowWrites) {
    return ConfineOnSqlite(*this, sql, std::move(tables), limit, allowWrites);
}

} // namespace corvane::server
