#include "appserver/PgBackend.h"

#include "appserver/Confinement.h"
#include "appserver/Database.h"
#include "appserver/DialectFunctions.h"
#include "appserver/PgStatement.h"
#include "appserver/SqlDialect.h"
#include "appserver/Statement.h"
#include "platform/sys/SysUtils.h"

#include <map>

namespace corvane::server {

extern const char* const kSchemaSql;

namespace {

// The columns of the current schema as declared, by table and column (upper
// case): PostgreSQL keeps names in lower case and types in its own words.
const std::map<std::string, std::map<std::string, ColumnInfo>>& DeclaredColumns() {
    static const auto declared = [] {
        std::map<std::string, std::map<std::string, ColumnInfo>> tables;
        Database schema(":memory:");
        schema.Exec(kSchemaSql);
        for (const std::string& table : schema.TableNames()) {
            for (const ColumnInfo& column : schema.TableColumns(table)) {
                tables[table][UpperCase(column.Name)] = column;
            }
        }
        return tables;
    }();
    return declared;
}

// A PostgreSQL type in the words the schema uses.
std::string DeclaredType(const std::string& type) {
    const size_t open = type.find('(');
    const std::string size = open == std::string::npos ? std::string() : type.substr(open);
    if (type.starts_with("character varying")) {
        return "VARCHAR" + size;
    }
    if (type.starts_with("character")) {
        return "CHAR" + size;
    }
    if (type == "integer" || type == "bigint" || type == "smallint") {
        return "INTEGER";
    }
    if (type == "double precision" || type == "real" || type.starts_with("numeric")) {
        return "FLOAT";
    }
    if (type == "bytea") {
        return "BLOB";
    }
    return UpperCase(type);
}

} // namespace

PgBackend::PgBackend(const std::string& locator, std::string codePage)
    : m_locator(locator), m_codePage(std::move(codePage)),
      m_writer(std::make_unique<pg::Connection>(pg::ConnectionString(locator))) {
    // A statement waiting for a lock gives up as SQLite's busy timeout does.
    m_writer->Exec("SET lock_timeout = '10s'");
    SetCodePage(*m_writer);
}

PgBackend::~PgBackend() = default;

void PgBackend::SetCodePage(pg::Connection& connection) const {
    // What RPAD and LPAD count widths in (the functions appserver init defines).
    const std::string page = m_codePage == "950" || m_codePage == "437" ? m_codePage : std::string("936");
    connection.Exec("SET corvane.code_page = '" + page + "'");
}

pg::Connection& PgBackend::Reader() {
    if (!m_reader) {
        m_reader = std::make_unique<pg::Connection>(pg::ConnectionString(m_locator));
        SetCodePage(*m_reader);
    }
    return *m_reader;
}

bool PgBackend::BeginRead(bool snapshot) {
    pg::Connection& reader = Reader();
    if (reader.InTransaction()) {
        return false;
    }
    reader.Exec(snapshot ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN READ ONLY");
    const std::string role = ReadingRole(DatabaseName());
    try {
        EnterReadingRole(reader, role, m_scope ? &*m_scope : nullptr);
    } catch (const EDatabaseFailure& error) {
        reader.Exec("ROLLBACK");
        throw EDatabaseFailure("Client SQL cannot run as the reading role " + role +
                               " (appserver init creates it): " + error.what());
    }
    return true;
}

void PgBackend::EndSnapshot() {
    if (!IsReading()) {
        return;
    }
    try {
        m_reader->Exec("ROLLBACK");
    } catch (const std::exception&) {
        // The read is over either way; a lost connection is opened again on the next read.
        DropReader();
    }
}

void PgBackend::Exec(std::string_view sql) {
    if (SameText(Trim(std::string(sql)), "BEGIN IMMEDIATE")) {
        // One writer at a time, as on SQLite: the transaction holds the
        // database's writer lock until it ends.
        m_writer->Exec("BEGIN");
        try {
            m_writer->Exec("SELECT pg_advisory_xact_lock(7310512)");
        } catch (...) {
            m_writer->Exec("ROLLBACK");
            throw;
        }
        return;
    }
    for (const std::string& statement : PostgresScript(sql)) {
        m_writer->Exec(statement);
    }
}

std::unique_ptr<PreparedStatement> PgBackend::Prepare(std::string_view sql) {
    return std::make_unique<PgStatement>(*m_writer, sql);
}

std::set<std::string> PgBackend::TableNames() {
    std::set<std::string> names;
    PgStatement tables(*m_writer, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'");
    while (tables.Step()) {
        names.insert(UpperCase(tables.TextView(0)));
    }
    return names;
}

std::vector<ColumnInfo> PgBackend::TableColumns(const std::string& table) {
    std::vector<ColumnInfo> columns;
    PgStatement info(*m_writer, "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                                "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                                "AND a.attnum = ANY (i.indkey)) "
                                "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = 'public' AND c.relname = lower(?) AND a.attnum > 0 "
                                "AND NOT a.attisdropped ORDER BY a.attnum");
    info.Bind(1, table);
    const auto& declared = DeclaredColumns();
    const auto known = declared.find(UpperCase(table));
    while (info.Step()) {
        ColumnInfo column{UpperCase(info.TextView(0)), DeclaredType(std::string(info.TextView(1))),
                          info.TextView(2) == "t", info.TextView(3) == "t"};
        if (known != declared.end()) {
            if (auto found = known->second.find(column.Name); found != known->second.end()) {
                column.Name = found->second.Name;
                // A text column keeps the length the database gives it (an older one may be shorter).
                if (!(column.Type.starts_with("VARCHAR") && found->second.Type.starts_with("VARCHAR"))) {
                    column.Type = found->second.Type;
                }
            }
        }
        columns.push_back(column);
    }
    return columns;
}

std::string PgBackend::KeyNumber(const std::string& column) const {
    // PostgreSQL refuses to cast a key that is not a number; such keys take no part.
    return "CASE WHEN " + column + " ~ '^[0-9]{1,18}$' THEN CAST(" + column + " AS BIGINT) END";
}

void PgBackend::PrepareServerDatabase(const std::set<std::string>& hidden) {
    GrantReadingRole(*this, ReadingRole(DatabaseName()), hidden);
    m_writer->Exec(kPostgresFunctionsSql);
    m_unguarded.reset();
}

void PgBackend::WidenColumn(const std::string& table, const ColumnInfo& column) {
    m_writer->Exec("ALTER TABLE " + table + " ALTER COLUMN " + column.Name + " TYPE " + column.Type);
}

std::unique_ptr<ConfinedStatement> PgBackend::Confine(std::string_view sql, std::set<std::string> tables,
                                                      std::chrono::milliseconds limit, bool allowWrites) {
    // A database whose reading role was made before the row policies reads none of those tables.
    if (!m_unguarded) {
        m_unguarded = UnguardedScopedTables(*this);
    }
    for (const std::string& table : *m_unguarded) {
        tables.erase(table);
    }
    return ConfineOnPostgres(*this, sql, std::move(tables), limit, allowWrites);
}

} // namespace corvane::server
