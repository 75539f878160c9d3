/*
 * Wraps one libpq connection and turns its failures into exceptions that carry the nearest SQLite
 * result code. Exec, Run and Describe all pass their results through Check. On success Check
 * records the changed-row count. On failure it frees the result and throws. Run and Describe hand
 * successful results to the caller to free. Free functions read locators, build connection
 * strings, and create or drop a database over a maintenance connection to "postgres".
 */
#include "appserver/PgConnection.h"

#include "appserver/DatabaseErrors.h"
#include "platform/sys/SysUtils.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

namespace corvane::server::pg {
namespace {

// The SQLite result code nearest to a SQLSTATE.
int NearestCode(const std::string& code) {
    // An empty code (a result with no SQLSTATE, or none at all) also lands here.
    if (code.size() != 5) {
        return SQLITE_IOERR;
    }
    // Exact codes are tried before their families, so 57014 gives SQLITE_INTERRUPT rather than
    // family 57's SQLITE_IOERR, and 53200 gives SQLITE_NOMEM rather than SQLITE_FULL.
    const std::string family = code.substr(0, 2);
    if (code == "57014") {
        return SQLITE_INTERRUPT;
    }
    if (code == "53200") {
        return SQLITE_NOMEM;
    }
    if (code == "25006") {
        return SQLITE_READONLY;
    }
    if (code == "42501") {
        return SQLITE_AUTH;
    }
    if (code == "54000" || code == "54001") {
        return SQLITE_TOOBIG;
    }
    if (family == "23") {
        // 23505 is a unique violation; every other class 23 code is a plain constraint.
        return code == "23505" ? SQLITE_CONSTRAINT_UNIQUE : SQLITE_CONSTRAINT;
    }
    if (family == "53") {
        return SQLITE_FULL;
    }
    if (family == "08" || family == "57" || family == "58" || family == "XX") {
        return SQLITE_IOERR;
    }
    if (family == "40") {
        return SQLITE_BUSY;
    }
    if (family == "22") {
        return SQLITE_MISMATCH;
    }
    return SQLITE_ERROR;
}

// Writes a libpq connection-string value: single quotes around it, and a backslash before each
// quote or backslash, so it's becomes 'it\'s'.
std::string Quote(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "'";
}

} // namespace

bool IsLocator(std::string_view locator) {
    return locator.starts_with("pg:") || locator.starts_with("postgresql://") || locator.starts_with("postgres://");
}

// Only the "pg:" prefix is stripped; URI locators are already connection strings libpq accepts.
std::string ConnectionString(std::string_view locator) {
    return std::string(locator.starts_with("pg:") ? locator.substr(3) : locator);
}

// Empty values are left out: {{"host","h1"},{"password",""}} gives host='h1'.
std::string ConnectionString(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text;
    for (const auto& [key, value] : keys) {
        if (!value.empty()) {
            text += (text.empty() ? "" : " ") + key + "=" + Quote(value);
        }
    }
    return text;
}

namespace {

// The database a connection string names; empty when it names none.
std::string DatabaseNamed(const std::string& connection) {
    char* error = nullptr;
    // libpq parses both keyword and URI forms here and allocates the error text, which is freed
    // before throwing.
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (!options) {
        const std::string reason = error ? error : "out of memory";
        PQfreemem(error);
        throw EDatabaseFailure("The database connection string is not valid: " + Trim(reason));
    }
    std::string name;
    // The option array ends at the entry whose keyword is null.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::string_view(option->keyword) == "dbname" && option->val) {
            name = option->val;
        }
    }
    PQconninfoFree(options);
    return name;
}

// Doubles each double quote, so a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

// False when the string names no database or the server already has it.
bool CreateDatabaseIfMissing(const std::string& connection) {
    const std::string name = DatabaseNamed(connection);
    if (name.empty()) {
        return false;
    }
    // The target may not exist yet, so the check and creation run on the "postgres" database.
    Connection maintenance(connection, "postgres");
    PGresult* found = maintenance.Run("SELECT 1 FROM pg_database WHERE datname = $1", {name});
    const bool exists = PQntuples(found) > 0;
    PQclear(found);
    if (exists) {
        return false;
    }
    // PostgreSQL accepts an encoding that differs from template1's only when the copy is made from
    // template0.
    maintenance.Exec("CREATE DATABASE " + QuotedName(name) + " ENCODING 'UTF8' TEMPLATE template0");
    return true;
}

void DropDatabase(const std::string& connection) {
    const std::string name = DatabaseNamed(connection);
    if (!name.empty()) {
        Connection maintenance(connection, "postgres");
        // FORCE ends other sessions on the database so the drop is not refused.
        maintenance.Exec("DROP DATABASE IF EXISTS " + QuotedName(name) + " WITH (FORCE)");
    }
}

// With expand_dbname set, the first dbname value is parsed as the whole connection string and
// later keys override it; a null database ends the arrays before the second dbname.
Connection::Connection(const std::string& connection, const char* database) {
    // Texts cross as UTF-8; names resolve in the company's schema first, so
    // that the suite's functions defined there stand before the built-in ones.
    const char* keys[] = {"dbname", "client_encoding", "options", "connect_timeout", "application_name",
                          database ? "dbname" : nullptr, nullptr};
    const std::string options = "-c search_path=public,pg_catalog -c standard_conforming_strings=on";
    const char* values[] = {connection.c_str(), "UTF8", options.c_str(), "10", "appserver", database, nullptr};
    m_conn = PQconnectdbParams(keys, values, 1);
    // PQfinish accepts a null connection, so the out-of-memory case needs no branch.
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const std::string reason = m_conn ? Trim(PQerrorMessage(m_conn)) : std::string("out of memory");
        PQfinish(m_conn);
        m_conn = nullptr;
        throw EDatabaseUnreachable("Cannot connect to the company database: " + reason, SQLITE_CANTOPEN);
    }
    // The name the server actually connected to, after any override.
    m_database = PQdb(m_conn);
    // Notices (a table that exists already, a role that is absent) are no failures and are not shown.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() { PQfinish(m_conn); }

// A failed transaction (INERROR) counts as open, so callers still roll it back.
bool Connection::InTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void Connection::Check(PGresult* result, std::string_view sql) {
    // A null result is handled as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        const char* tuples = PQcmdTuples(result);
        // Commands with no row count (BEGIN, SET) give an empty string and leave the last count in
        // place.
        if (tuples && *tuples) {
            m_changes = std::atoll(tuples);
        }
        return;
    }
    // The fields live in the result: copied before it goes.
    const auto field = [result](int code) {
        const char* text = result ? PQresultErrorField(result, code) : nullptr;
        return std::string(text ? text : "");
    };
    // Fields are copied out before the result is cleared below.
    const std::string state = field(PG_DIAG_SQLSTATE);
    std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
    // A null result has no fields, so the connection's own message stands in.
    if (message.empty()) {
        message = Trim(PQerrorMessage(m_conn));
    }
    if (const std::string detail = field(PG_DIAG_MESSAGE_DETAIL); !detail.empty()) {
        message += " (" + detail + ")";
    }
    // The result is freed here, so callers must not clear it after a throw.
    PQclear(result);
    int code = NearestCode(state);
    // A lost connection outranks the SQLSTATE: it is always reported as unreachable with
    // SQLITE_IOERR.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        throw EDatabaseUnreachable("SQL failed: the connection to the database server was lost: " + message,
                                   SQLITE_IOERR);
    }
    if (code == SQLITE_CONSTRAINT_UNIQUE) {
        // As SQLite says it, so that a refused row reads the same on either database.
        message = "UNIQUE constraint failed: " + message;
    }
    // The reason alone: the statement text is the server's own and goes to no client.
    static_cast<void>(sql);
    throw EDatabaseFailure("SQL failed: " + message, code);
}

// PQexec can run several semicolon-separated statements; only the last result is returned and
// checked.
void Connection::Exec(std::string_view sql) {
    const std::string text(sql);
    PGresult* result = PQexec(m_conn, text.c_str());
    Check(result, sql);
    PQclear(result);
}

// An absent optional is sent as SQL NULL; every value is text, and the server infers the parameter
// types.
PGresult* Connection::Run(const std::string& sql, const std::vector<std::optional<std::string>>& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& value : parameters) {
        values.push_back(value ? value->c_str() : nullptr);
    }
    PGresult* result = PQexecParams(m_conn, sql.c_str(), static_cast<int>(parameters.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    Check(result, sql);
    return result;
}

PGresult* Connection::Describe(const std::string& sql, int parameters) {
    // Prepared as the unnamed statement, which the next statement run on this connection replaces.
    PGresult* prepared = PQprepare(m_conn, "", sql.c_str(), parameters, nullptr);
    // The preparation result is freed once checked; only the description goes back to the caller.
    Check(prepared, sql);
    PQclear(prepared);
    PGresult* described = PQdescribePrepared(m_conn, "");
    Check(described, sql);
    return described;
}

} // namespace corvane::server::pg
