#include "appserver/Confinement.h"

#include "appserver/PgBackend.h"
#include "appserver/PgStatement.h"
#include "appserver/SqlDialect.h"
#include "appserver/SqliteBackend.h"
#include "appserver/SqliteStatement.h"
#include "appserver/Statement.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace corvane::server {

const std::vector<ScopedTable>& ProgramScopedTables() {
    // The sign-off queue: a window asks only whether its document waits there (company, program, key,
    // status); the jobs themselves are the sign-off engine's to show. The sign-off forms of the newer
    // view, by program and document key: a window opens its document's. The attachments: a window lists
    // which of its documents have any.
    static const std::vector<ScopedTable> tables = {
        {"WDJOBQUE", "WD001", "WD002", "WD001, WD002, WD003, WD004"},
        {"WDSME", "", "ME001", "*"},
        {"ATTACH", "CompanyID", "Parent", "*"},
    };
    return tables;
}

namespace {

const ScopedTable* FindScopedTable(std::string_view table) {
    for (const ScopedTable& scoped : ProgramScopedTables()) {
        if (SameText(std::string(scoped.Table), std::string(table))) {
            return &scoped;
        }
    }
    return nullptr;
}

// The name of the row policy of the scoped tables on PostgreSQL.
constexpr const char* kRowPolicy = "corvane_rows";

// Functions a client's condition may call. PRINTF and FORMAT are not among
// them: a width or precision of hundreds of millions keeps their padding loop
// running for seconds inside one step, past the length limit and the time limit.
const std::set<std::string> kAllowedFunctions = {
    "ABS", "COALESCE", "IFNULL", "INSTR", "LENGTH", "LOWER", "LTRIM", "MAX", "MIN", "NULLIF", "REPLACE", "ROUND",
    "RTRIM", "SUBSTR", "SUBSTRING", "TRIM", "UPPER", "RPAD", "LPAD", "COUNT", "SUM", "AVG", "LIKE", "GLOB", "CAST",
    "TOTAL", "IIF", "DATE", "STRFTIME"};

// Opcodes a client's read may not contain: virtual tables (pragma functions,
// file or page readers), sub-programs, and anything that touches the schema
// or the files.
const std::set<std::string> kRefusedReadOps = {
    "OpenWrite", "VOpen",      "VFilter",  "VColumn",     "VNext",      "VUpdate",   "VCreate",
    "VDestroy",  "VBegin",     "VRename",  "VCheck",      "VInitIn",    "Program",   "ParseSchema",
    "SqlExec",   "CreateBtree", "Destroy", "Clear",       "Vacuum",     "IncrVacuum", "LoadAnalysis",
    "DropTable", "DropIndex",  "DropTrigger", "JournalMode", "Pagecount", "MaxPgcnt", "Expire",
    "TableLock", "Checkpoint", "IntegrityCk", "SetCookie"};

// For a client's write (the host's own statements): the same, but a
// statement may open its tables for writing, run the cascades of their
// foreign keys and empty a table it deletes every row of.
const std::set<std::string> kRefusedWriteOps = [] {
    std::set<std::string> refused = kRefusedReadOps;
    for (const char* allowed : {"OpenWrite", "Program", "Clear"}) {
        refused.erase(allowed);
    }
    return refused;
}();

// A limit that stopped a client's statement, by the engine's result code,
// as the EConfinementError that says which; nothing for any other failure.
void ThrowIfLimit(int code) {
    switch (code & 0xFF) {
    case SQLITE_INTERRUPT:
        throw EConfinementError("The query ran past its time limit and was stopped");
    case SQLITE_TOOBIG:
        throw EConfinementError("The query makes a text or blob longer than " + std::to_string(kMaxTextLength) +
                                " bytes and was stopped");
    case SQLITE_FULL:
        throw EConfinementError("The query needs more temporary space than it may take and was stopped");
    case SQLITE_NOMEM:
        throw EConfinementError("The query needs more memory than it may take and was stopped");
    default:
        return;
    }
}

void RefuseZeroByte(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        throw EConfinementError("The SQL text is refused: it holds a zero byte");
    }
}

// ---- SQLite ----

// A column read of a client's statement: a table it may read, or one of the scope's views; a scoped
// table only from inside its view, never by naming the table in the main database.
int AuthorizeRead(const SqliteWatch& watch, const char* table, const char* database, const char* view) {
    if (!table) {
        return SQLITE_DENY;
    }
    const std::string name = UpperCase(table);
    if (database && std::strcmp(database, "temp") == 0) {
        for (const auto& [scoped, inner] : watch.ScopeViews) {
            if (name == scoped || name == inner) {
                return SQLITE_OK;
            }
        }
        return SQLITE_DENY;
    }
    if (!watch.AllowedTables->count(name)) {
        return SQLITE_DENY;
    }
    if (FindScopedTable(name)) {
        const auto inner = watch.ScopeViews.find(name);
        return inner != watch.ScopeViews.end() && view && UpperCase(view) == inner->second ? SQLITE_OK : SQLITE_DENY;
    }
    return SQLITE_OK;
}

int Authorize(void* self, int action, const char* a, const char* b, const char* database, const char* view) {
    const auto* watch = static_cast<const SqliteWatch*>(self);
    if (!watch->Confining) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return watch->AllowWrites && a && watch->AllowedTables->count(UpperCase(a)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
        return AuthorizeRead(*watch, a, database, view);
    case SQLITE_FUNCTION:
        // The function's name comes as the second argument.
        return b && kAllowedFunctions.count(UpperCase(b)) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

int Progress(void* self) {
    const auto* watch = static_cast<const SqliteWatch*>(self);
    return std::chrono::steady_clock::now() > watch->Deadline ? 1 : 0;
}

// Refuses a prepared client statement whose program opens anything but `tables`.
void CheckProgram(SqliteWatch& watch, sqlite3* connection, const std::string& sql,
                  const std::set<std::string>& tables, bool allowWrites) {
    // The pages where the allowed tables and their indexes begin.
    std::set<int64_t> pages;
    {
        SqliteStatement schema(connection,
                               "SELECT tbl_name, rootpage FROM main.sqlite_schema WHERE type IN ('table','index') "
                               "AND rootpage > 1");
        while (schema.Step()) {
            if (tables.count(UpperCase(schema.TextView(0)))) {
                pages.insert(schema.Int(1));
            }
        }
    }
    const std::set<std::string>& refused = allowWrites ? kRefusedWriteOps : kRefusedReadOps;
    watch.Confining = true;
    sqlite3_stmt* explain = nullptr;
    const std::string text = "EXPLAIN " + sql;
    const int rc = sqlite3_prepare_v2(connection, text.c_str(), static_cast<int>(text.size()), &explain, nullptr);
    watch.Confining = false;
    if (rc != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(connection);
        sqlite3_finalize(explain);
        throw EConfinementError("The SQL text is refused: " + reason);
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(explain, &sqlite3_finalize);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(explain)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(explain, 1));
        const std::string opcode = name ? name : "";
        if (refused.count(opcode)) {
            throw EConfinementError("The SQL text is refused: it reaches beyond the tables it may read (" + opcode +
                                    ")");
        }
        if (opcode == "OpenRead" || opcode == "ReopenIdx" || opcode == "OpenWrite") {
            const int64_t page = sqlite3_column_int64(explain, 3);
            const int64_t database = sqlite3_column_int64(explain, 4);
            const int64_t flags = sqlite3_column_int64(explain, 6);
            // P5 bit 0x10: the page number is in a register, not known here.
            if (database != 0 || (flags & 0x10) != 0 || !pages.count(page)) {
                throw EConfinementError("The SQL text is refused: it reads a table it may not read");
            }
        }
    }
    if (step != SQLITE_DONE) {
        throw EConfinementError(std::string("The SQL text is refused: ") + sqlite3_errmsg(connection));
    }
}

class SqliteConfined : public ConfinedStatement {
public:
    SqliteConfined(SqliteBackend& backend, std::string_view sql, std::set<std::string> tables,
                   std::chrono::milliseconds limit, bool allowWrites)
        : m_watch(backend.Watch()), m_deadline(std::chrono::steady_clock::now() + limit) {
        m_connection = allowWrites ? backend.Writer() : backend.Reader();
        static thread_local std::set<std::string> allowed;
        allowed = std::move(tables);
        m_watch.AllowedTables = &allowed;
        m_watch.AllowWrites = allowWrites;
        const std::string text(sql);
        {
            // The authorizer refuses only while the client's statement is prepared.
            const ScopeExit settle([this] {
                m_watch.Confining = false;
                m_watch.AllowWrites = false;
            });
            try {
                RefuseZeroByte(text);
                m_watch.Confining = true;
                sqlite3_stmt* raw = nullptr;
                const char* tail = nullptr;
                if (sqlite3_prepare_v2(m_connection, text.c_str(), static_cast<int>(text.size()), &raw, &tail) !=
                    SQLITE_OK) {
                    const std::string reason = sqlite3_errmsg(m_connection);
                    throw EConfinementError("The SQL text is refused: " + reason);
                }
                sqlite3_finalize(raw);
                if (tail && Trim(tail) != "" && Trim(tail) != ";") {
                    throw EConfinementError("The SQL text is refused: only one statement may run");
                }
                m_statement = std::make_unique<Statement>(std::make_unique<SqliteStatement>(m_connection, text));
                m_watch.Confining = false;
                if (!allowWrites && !m_statement->IsReadOnly()) {
                    throw EConfinementError("The SQL text is refused: it would change data");
                }
                CheckProgram(m_watch, m_connection, text, allowed, allowWrites);
            } catch (const EDatabaseFailure& error) {
                throw EConfinementError(std::string("The SQL text is refused: ") + error.what());
            }
        }
        m_watch.Deadline = m_deadline;
        sqlite3_progress_handler(m_connection, 1000, &Progress, &m_watch);
    }
    ~SqliteConfined() override {
        m_statement.reset();
        sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
    }
    Statement& Query() override { return *m_statement; }
    bool Step() override {
        m_watch.Deadline = m_deadline;
        try {
            return m_statement->Step();
        } catch (const EDatabaseFailure&) {
            ThrowIfLimit(sqlite3_errcode(m_connection));
            throw;
        }
    }

private:
    SqliteWatch& m_watch;
    sqlite3* m_connection = nullptr;
    std::unique_ptr<Statement> m_statement;
    std::chrono::steady_clock::time_point m_deadline;
};

// ---- PostgreSQL ----

// The whitelist but SQLite's own names that PostgreSQL has no such function for.
const std::set<std::string>& PostgresFunctions() {
    static const std::set<std::string> names = [] {
        std::set<std::string> names = kAllowedFunctions;
        for (const char* sqliteOnly : {"GLOB", "TOTAL", "DATE", "STRFTIME"}) {
            names.erase(sqliteOnly);
        }
        return names;
    }();
    return names;
}

// Refuses a client statement whose plan reaches anything but `tables`.
void CheckPgPlan(pg::Connection& connection, const std::string& sql, const std::set<std::string>& tables) {
    // The plan names every table the statement reads or writes; it is made without running the statement.
    int parameters = 0;
    const std::string statement = ToPostgres(sql, &parameters);
    std::string plan;
    // Inside a transaction a refused plan must not fail the transaction.
    const bool inTransaction = connection.InTransaction();
    if (inTransaction) {
        connection.Exec("SAVEPOINT plan");
    }
    // A statement with values is planned as it runs whatever they are (the generic plan): planned with
    // them NULL, the planner would drop what a comparison with NULL leaves empty (a sub-select "WHERE
    // USER_ID = $1"), and the statement would read it once it runs with values.
    const auto forgetPrepared = [&connection] {
        PGresult* found =
            connection.Run("SELECT 1 FROM pg_prepared_statements WHERE name = 'corvane_plan'", {});
        const bool prepared = PQntuples(found) > 0;
        PQclear(found);
        if (prepared) {
            connection.Exec("DEALLOCATE corvane_plan");
        }
        connection.Exec("RESET plan_cache_mode");
    };
    try {
        PGresult* result = nullptr;
        if (parameters == 0) {
            result = connection.Run("EXPLAIN (FORMAT JSON) " + statement, {});
        } else {
            // The statement goes alone through the extended protocol, which takes one command only: a
            // second one glued to it after a ";" is refused, never run.
            connection.Exec("SET plan_cache_mode = force_generic_plan");
            PQclear(connection.Run("PREPARE corvane_plan AS " + statement, {}));
            std::string values;
            for (int i = 0; i < parameters; ++i) {
                values += i ? ", NULL" : "NULL";
            }
            result = connection.Run("EXPLAIN (FORMAT JSON) EXECUTE corvane_plan(" + values + ")", {});
        }
        plan = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
    } catch (const EDatabaseFailure& error) {
        if (inTransaction) {
            connection.Exec("ROLLBACK TO SAVEPOINT plan");
            connection.Exec("RELEASE SAVEPOINT plan");
        }
        if (parameters > 0) {
            forgetPrepared();
        }
        throw EConfinementError(std::string("The SQL text is refused: ") + error.what());
    }
    if (parameters > 0) {
        connection.Exec("DEALLOCATE corvane_plan; RESET plan_cache_mode");
    }
    if (inTransaction) {
        connection.Exec("RELEASE SAVEPOINT plan");
    }
    for (const char* node : {"\"Function Scan\"", "\"Table Function Scan\"", "\"Foreign Scan\"",
                             "\"Custom Scan\"", "\"Named Tuplestore Scan\""}) {
        if (plan.find(node) != std::string::npos) {
            throw EConfinementError("The SQL text is refused: it reaches beyond the tables it may read (" +
                                    std::string(node) + ")");
        }
    }
    const std::string key = "\"Relation Name\": \"";
    for (size_t at = plan.find(key); at != std::string::npos; at = plan.find(key, at + 1)) {
        const size_t from = at + key.size();
        const size_t to = plan.find('"', from);
        if (to == std::string::npos) {
            throw EConfinementError("The SQL text is refused: it reads a table it may not read");
        }
        // Named as the SQLite wall names it, so that a refusal reads the same on both engines.
        if (const std::string table = UpperCase(plan.substr(from, to - from)); !tables.count(table)) {
            throw EConfinementError("The SQL text is refused: it reads a table it may not read (" + table + ")");
        }
    }
}

class PgConfined : public ConfinedStatement {
public:
    PgConfined(PgBackend& backend, std::string_view sql, const std::set<std::string>& tables,
               std::chrono::milliseconds limit, bool allowWrites)
        : m_backend(backend), m_writes(allowWrites) {
        const std::string text(sql);
        RefuseZeroByte(text);
        CheckPostgresText(text, PostgresFunctions(), tables);
        const std::string first = UpperCase(Trim(text).substr(0, 6));
        if (allowWrites ? !(first == "INSERT" || first == "UPDATE" || first == "DELETE") : first != "SELECT") {
            throw EConfinementError(allowWrites ? "The SQL text is refused: only one INSERT, UPDATE or DELETE may run"
                                                : "The SQL text is refused: it would change data");
        }
        const long long ms = std::max<long long>(1, limit.count());
        pg::Connection& connection = allowWrites ? backend.Writer() : backend.Reader();
        if (!allowWrites) {
            m_began = backend.BeginRead(false);
        }
        try {
            CheckPgPlan(connection, text, tables);
            connection.Exec((allowWrites ? "SET statement_timeout = " : "SET LOCAL statement_timeout = ") +
                            std::to_string(ms));
            m_statement = std::make_unique<Statement>(std::make_unique<PgStatement>(connection, text));
        } catch (...) {
            if (m_began && backend.IsReading()) {
                backend.Reader().Exec("ROLLBACK");
            }
            if (allowWrites && !backend.IsInTransaction()) {
                backend.Writer().Exec("RESET statement_timeout");
            }
            throw;
        }
    }
    ~PgConfined() override {
        m_statement.reset();
        try {
            if (m_writes) {
                if (m_backend.IsInTransaction() &&
                    PQtransactionStatus(m_backend.Writer().Handle()) == PQTRANS_INERROR) {
                    // The caller rolls its transaction back; the limit goes with the session's next statement.
                    return;
                }
                m_backend.Writer().Exec("RESET statement_timeout");
            } else if (m_began && m_backend.IsReading()) {
                m_backend.Reader().Exec("ROLLBACK");
            }
        } catch (const std::exception&) {
            m_backend.DropReader();
        }
    }
    Statement& Query() override { return *m_statement; }
    bool Step() override {
        // The statement timeout that the constructor set stops it on the server.
        try {
            return m_statement->Step();
        } catch (const EDatabaseFailure& error) {
            ThrowIfLimit(error.Code());
            throw;
        }
    }

private:
    PgBackend& m_backend;
    std::unique_ptr<Statement> m_statement;
    bool m_writes = false;
    bool m_began = false;
};

} // namespace

void WatchSqliteConnection(sqlite3* connection, SqliteWatch& watch) {
    sqlite3_set_authorizer(connection, &Authorize, &watch);
}

void BoundSqliteReader(sqlite3* reader) {
    sqlite3_db_config(reader, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(reader, SQLITE_LIMIT_LENGTH, kMaxTextLength);
    sqlite3_limit(reader, SQLITE_LIMIT_SQL_LENGTH, kMaxTextLength);
    sqlite3_limit(reader, SQLITE_LIMIT_EXPR_DEPTH, kMaxExpressionDepth);
    sqlite3_limit(reader, SQLITE_LIMIT_COMPOUND_SELECT, 16);
    sqlite3_limit(reader, SQLITE_LIMIT_VDBE_OP, 50000);
    sqlite3_limit(reader, SQLITE_LIMIT_FUNCTION_ARG, 32);
    sqlite3_limit(reader, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(reader, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 500);
    sqlite3_limit(reader, SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    sqlite3_limit(reader, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(reader, SQLITE_LIMIT_WORKER_THREADS, 0);
    for (const char* pragma : {"PRAGMA query_only=1", "PRAGMA temp_store=FILE", "PRAGMA cache_size=-2000"}) {
        if (sqlite3_exec(reader, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw EDatabaseFailure(std::string("Cannot set up the reading connection: ") + sqlite3_errmsg(reader));
        }
    }
}

void ScopeSqliteReader(sqlite3* reader, SqliteWatch& watch, const RowScope& scope) {
    const auto run = [reader](const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(reader, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string reason = error ? error : sqlite3_errmsg(reader);
            sqlite3_free(error);
            throw EDatabaseFailure("Cannot scope the reading connection: " + reason);
        }
    };
    // The views live in the connection's own temporary schema; the connection reads only, apart from them.
    run("PRAGMA query_only=0");
    const ScopeExit readOnly([&] { sqlite3_exec(reader, "PRAGMA query_only=1", nullptr, nullptr, nullptr); });
    for (const auto& [table, inner] : watch.ScopeViews) {
        run("DROP VIEW IF EXISTS temp." + table + "; DROP VIEW IF EXISTS temp." + inner);
    }
    watch.ScopeViews.clear();
    // The inner view's name cannot be guessed: a client's common table expression of that name would
    // otherwise pass for it.
    std::random_device random;
    char token[17];
    std::snprintf(token, sizeof token, "%08X%08X", random(), random());
    std::string programs;
    for (const std::string& program : scope.Programs) {
        programs += (programs.empty() ? "" : ", ") + QuotedSql(program);
    }
    for (const ScopedTable& scoped : ProgramScopedTables()) {
        const std::string table(scoped.Table);
        bool present = false;
        {
            SqliteStatement exists(reader, "SELECT 1 FROM main.sqlite_schema WHERE type='table' AND UPPER(name)=?");
            exists.Bind(1, Variant(table));
            present = exists.Step();
        }
        if (!present) {
            continue;
        }
        const std::string inner = "CORVANE_ROWS_" + std::string(token) + "_" + table;
        std::string rows =
            programs.empty() ? std::string("0") : std::string(scoped.ProgramColumn) + " IN (" + programs + ")";
        if (!scoped.CompanyColumn.empty()) {
            rows = std::string(scoped.CompanyColumn) + " = " + QuotedSql(scope.Company) + " AND " + rows;
        }
        run("CREATE TEMP VIEW " + inner + " AS SELECT " + std::string(scoped.Columns) + " FROM main." + table +
            " WHERE " + rows);
        run("CREATE TEMP VIEW " + table + " AS SELECT * FROM temp." + inner);
        watch.ScopeViews[table] = inner;
    }
}

std::unique_ptr<ConfinedStatement> ConfineOnSqlite(SqliteBackend& backend, std::string_view sql,
                                                   std::set<std::string> tables, std::chrono::milliseconds limit,
                                                   bool allowWrites) {
    return std::make_unique<SqliteConfined>(backend, sql, std::move(tables), limit, allowWrites);
}

std::string ReadingRole(std::string_view databaseName) {
    std::string role = "corvane_read_";
    for (char c : databaseName) {
        role += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
    }
    return role;
}

void GrantReadingRole(DatabaseBackend& backend, const std::string& role, const std::set<std::string>& hidden) {
    {
        Statement exists(backend.Prepare("SELECT 1 FROM pg_roles WHERE rolname=?"));
        exists.Bind(1, role);
        if (!exists.Step()) {
            backend.Exec("CREATE ROLE " + role + " NOLOGIN");
        }
    }
    backend.Exec("GRANT " + role + " TO CURRENT_USER");
    backend.Exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    backend.Exec("GRANT USAGE ON SCHEMA public TO " + role);
    for (const std::string& table : backend.TableNames()) {
        if (hidden.count(table)) {
            continue;
        }
        const ScopedTable* scoped = FindScopedTable(table);
        if (!scoped) {
            backend.Exec("GRANT SELECT ON " + table + " TO " + role);
            continue;
        }
        // The rows of the company and the programs that the read transaction names; nothing when it names none.
        backend.Exec(scoped->Columns == "*" ? "GRANT SELECT ON " + table + " TO " + role
                                            : "GRANT SELECT (" + std::string(scoped->Columns) + ") ON " + table +
                                                  " TO " + role);
        backend.Exec("ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY");
        backend.Exec(std::string("DROP POLICY IF EXISTS ") + kRowPolicy + " ON " + table);
        std::string rows = std::string(scoped->ProgramColumn) +
                           " = ANY (string_to_array(current_setting('corvane.scope_programs', true), ','))";
        if (!scoped->CompanyColumn.empty()) {
            rows = std::string(scoped->CompanyColumn) + " = current_setting('corvane.scope_company', true) AND " + rows;
        }
        backend.Exec(std::string("CREATE POLICY ") + kRowPolicy + " ON " + table + " FOR SELECT TO " + role +
                     " USING (" + rows + ")");
    }
}

std::set<std::string> UnguardedScopedTables(DatabaseBackend& backend) {
    const std::set<std::string> present = backend.TableNames();
    std::set<std::string> unguarded;
    for (const ScopedTable& scoped : ProgramScopedTables()) {
        const std::string table(scoped.Table);
        if (!present.count(table)) {
            continue;
        }
        Statement policy(backend.Prepare("SELECT 1 FROM pg_policies WHERE schemaname = 'public' AND "
                                         "UPPER(tablename) = ? AND policyname = ?"));
        policy.Bind(1, table);
        policy.Bind(2, std::string(kRowPolicy));
        if (!policy.Step()) {
            unguarded.insert(table);
        }
    }
    return unguarded;
}

void EnterReadingRole(pg::Connection& reader, const std::string& role, const RowScope* scope) {
    reader.Exec("SET LOCAL ROLE " + role);
    reader.Exec(std::string("SET LOCAL work_mem = '") + kReaderWorkMem + "'");
    if (scope) {
        std::string programs;
        for (const std::string& program : scope->Programs) {
            // A code with a comma would name two programs in the list.
            if (program.find(',') == std::string::npos) {
                programs += (programs.empty() ? "" : ",") + program;
            }
        }
        PQclear(reader.Run("SELECT set_config('corvane.scope_company', $1, true), "
                           "set_config('corvane.scope_programs', $2, true)",
                           {scope->Company, programs}));
    }
}

std::unique_ptr<ConfinedStatement> ConfineOnPostgres(PgBackend& backend, std::string_view sql,
                                                     std::set<std::string> tables, std::chrono::milliseconds limit,
                                                     bool allowWrites) {
    return std::make_unique<PgConfined>(backend, sql, tables, limit, allowWrites);
}

} // namespace corvane::server
