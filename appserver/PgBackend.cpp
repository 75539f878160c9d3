#include "appserver/PgBackend.h"

#include "appserver/Database.h"
#include "appserver/SqlDialect.h"
#include "platform/sys/SysUtils.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

namespace corvane::server::pg {
namespace {

// Type ids of the built-in types (pg_type.oid).
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The SQLite result code nearest to a SQLSTATE.
int NearestCode(const std::string& code) {
    if (code.size() != 5) {
        return SQLITE_IOERR;
    }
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

std::string ConnectionString(std::string_view locator) {
    return std::string(locator.starts_with("pg:") ? locator.substr(3) : locator);
}

std::string ConnectionString(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text;
    for (const auto& [key, value] : keys) {
        if (!value.empty()) {
            text += (text.empty() ? "" : " ") + key + "=" + Quote(value);
        }
    }
    return text;
}

void CreateDatabaseIfMissing(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    if (!options) {
        const std::string reason = error ? error : "out of memory";
        PQfreemem(error);
        throw EDatabaseFailure("The database connection string is not valid: " + Trim(reason));
    }
    std::string name;
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::string_view(option->keyword) == "dbname" && option->val) {
            name = option->val;
        }
    }
    PQconninfoFree(options);
    if (name.empty()) {
        return;
    }
    Connection maintenance(connection, "postgres");
    PGresult* found = maintenance.Run("SELECT 1 FROM pg_database WHERE datname = $1", {name});
    const bool exists = PQntuples(found) > 0;
    PQclear(found);
    if (!exists) {
        std::string quoted = "\"";
        for (char c : name) {
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        maintenance.Exec("CREATE DATABASE " + quoted + "\" ENCODING 'UTF8' TEMPLATE template0");
    }
}

Connection::Connection(const std::string& connection, const char* database) {
    // Texts cross as UTF-8; names resolve in the company's schema first, so
    // that the suite's functions defined there stand before the built-in ones.
    const char* keys[] = {"dbname", "client_encoding", "options", "connect_timeout", "application_name",
                          database ? "dbname" : nullptr, nullptr};
    const std::string options = "-c search_path=public,pg_catalog -c standard_conforming_strings=on";
    const char* values[] = {connection.c_str(), "UTF8", options.c_str(), "10", "appserver", database, nullptr};
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const std::string reason = m_conn ? Trim(PQerrorMessage(m_conn)) : std::string("out of memory");
        PQfinish(m_conn);
        m_conn = nullptr;
        throw EDatabaseFailure("Cannot connect to the company database: " + reason, SQLITE_CANTOPEN);
    }
    m_database = PQdb(m_conn);
    // Notices (a table that exists already, a role that is absent) are no failures and are not shown.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() { PQfinish(m_conn); }

bool Connection::InTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void Connection::Check(PGresult* result, std::string_view sql) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        const char* tuples = PQcmdTuples(result);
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
    const std::string state = field(PG_DIAG_SQLSTATE);
    std::string message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (message.empty()) {
        message = Trim(PQerrorMessage(m_conn));
    }
    if (const std::string detail = field(PG_DIAG_MESSAGE_DETAIL); !detail.empty()) {
        message += " (" + detail + ")";
    }
    PQclear(result);
    int code = NearestCode(state);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        code = SQLITE_IOERR;
        message = "the connection to the database server was lost: " + message;
    }
    if (code == SQLITE_CONSTRAINT_UNIQUE) {
        // As SQLite says it, so that a refused row reads the same on either database.
        message = "UNIQUE constraint failed: " + message;
    }
    // The reason alone: the statement text is the server's own and goes to no client.
    static_cast<void>(sql);
    throw EDatabaseFailure("SQL failed: " + message, code);
}

void Connection::Exec(std::string_view sql) {
    const std::string text(sql);
    PGresult* result = PQexec(m_conn, text.c_str());
    Check(result, sql);
    PQclear(result);
}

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

Query::Query(Connection& connection, std::string_view sql) : m_connection(connection) {
    int count = 0;
    m_sql = ToPostgres(sql, &count);
    m_parameters.resize(static_cast<size_t>(count));
}

Query::~Query() { PQclear(m_result); }

void Query::Bind(int index, std::optional<std::string> value) {
    if (index < 1 || index > static_cast<int>(m_parameters.size())) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": the statement has " +
                               std::to_string(m_parameters.size()));
    }
    m_parameters[static_cast<size_t>(index - 1)] = std::move(value);
}

bool Query::Step() {
    if (!m_result) {
        m_result = m_connection.Run(m_sql, m_parameters);
        m_rows = PQntuples(m_result);
        m_row = -1;
    }
    if (m_row < m_rows) {
        ++m_row;
    }
    return m_row < m_rows;
}

void Query::Reset() {
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
    for (auto& value : m_parameters) {
        value.reset();
    }
}

int Query::ColumnCount() const { return m_result ? PQnfields(m_result) : 0; }

std::string Query::ColumnName(int col) const {
    const char* name = m_result ? PQfname(m_result, col) : nullptr;
    return name ? name : "";
}

bool Query::IsNull(int col) const {
    return !m_result || m_row < 0 || m_row >= m_rows || col < 0 || col >= PQnfields(m_result) ||
           PQgetisnull(m_result, m_row, col);
}

std::string_view Query::Text(int col) const {
    if (IsNull(col)) {
        return {};
    }
    return {PQgetvalue(m_result, m_row, col), static_cast<size_t>(PQgetlength(m_result, m_row, col))};
}

char Query::Kind(int col) const {
    if (!m_result || col < 0 || col >= PQnfields(m_result)) {
        return 't';
    }
    switch (PQftype(m_result, col)) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return 'i';
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return 'f';
    case kBytea:
        return 'b';
    default:
        return 't';
    }
}

bool Query::IsReadOnly() const {
    const std::string text = UpperCase(Trim(m_sql));
    return text.starts_with("SELECT") || text.starts_with("VALUES") || text.starts_with("EXPLAIN") ||
           text.starts_with("SHOW");
}

} // namespace corvane::server::pg
