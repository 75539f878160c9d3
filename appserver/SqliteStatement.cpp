/*
 * Wraps one prepared SQLite statement. The constructor prepares it, Bind fills its parameters,
 * Step moves through the rows, the column readers read the current row, Reset readies it for
 * another run and the destructor finalizes it. Failures become EDatabaseFailure carrying the
 * connection's message.
 */
#include "appserver/SqliteStatement.h"

#include <sqlite3.h>

namespace corvane::server {

SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql) : m_connection(connection) {
    // Because the length is passed, the view needs no terminating null. Only the first statement
    // is compiled and any text after it is ignored.
    if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(connection);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // The reason alone: the statement text is the server's own and goes to no client.
        throw EDatabaseFailure("Cannot prepare a statement: " + reason);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

void SqliteStatement::BindBlob(int index, const std::string& bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away after the call.
    if (sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errmsg(m_connection));
    }
}

std::string SqliteStatement::Blob(int col) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
    // sqlite3_column_blob gives null for both NULL and zero-length values, and both of these give
    // an empty string.
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

// Empty and Null bind as NULL, the integer kinds as int64, and Double and Date as double. Every
// other type binds as the text from ToString, copied because the local text goes away when the
// call ends.
void SqliteStatement::Bind(int index, const Variant& value) {
    int rc = SQLITE_OK;
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Int64:
        rc = sqlite3_bind_int64(m_stmt, index, value.ToInt64());
        break;
    case VarType::Double:
    case VarType::Date:
        rc = sqlite3_bind_double(m_stmt, index, value.ToDouble());
        break;
    default: {
        const std::string text = value.ToString();
        rc = sqlite3_bind_text(m_stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errmsg(m_connection));
    }
}

// Returns true for a row and false at the end. Any other code, busy included, throws with that
// code attached.
bool SqliteStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw EDatabaseFailure(std::string("Statement failed: ") + sqlite3_errmsg(m_connection), rc);
}

// Clearing the bindings sets every parameter back to NULL before the next run.
void SqliteStatement::Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

std::string SqliteStatement::ColumnName(int col) const {
    const char* name = sqlite3_column_name(m_stmt, col);
    return name ? name : "";
}

bool SqliteStatement::IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

// Text and blob values both fall through to a text Variant.
Variant SqliteStatement::Column(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return Variant::Null();
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(m_stmt, col));
    default:
        return Variant(std::string(TextView(col)));
    }
}

std::string_view SqliteStatement::TextView(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    // The view points into SQLite's memory and stays valid only until the next Step or Reset, or
    // another conversion of this column. NULL gives an empty view.
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
}

int64_t SqliteStatement::Int(int col) const { return sqlite3_column_int64(m_stmt, col); }

double SqliteStatement::Double(int col) const { return sqlite3_column_double(m_stmt, col); }

bool SqliteStatement::IsReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }

} // namespace corvane::server
