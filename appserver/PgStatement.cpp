/*
 * Runs the server's SQL on PostgreSQL behind the PreparedStatement interface. The constructor
 * translates the text and makes one parameter slot per placeholder, and the Bind calls fill the
 * slots with text. The first Step sends the text and all slots in one call and keeps the result;
 * later Steps walk its rows. The column readers go through IsNull, which guards the row and column
 * range, and convert the result's text by the column's type id.
 */
#include "appserver/PgStatement.h"

#include "appserver/PgConnection.h"
#include "appserver/SqlDialect.h"
#include "platform/sys/SysUtils.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace corvane::server {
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

// Empty and null give no text, which is sent as a null parameter. Booleans and integers go as
// whole numbers. Doubles and dates go through %.17g, which has enough digits to read back the same
// double, so 0.1 is sent as 0.10000000000000001.
std::optional<std::string> PgText(const Variant& value) {
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return std::nullopt;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Int64:
        return std::to_string(value.ToInt64());
    case VarType::Double:
    case VarType::Date: {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value.ToDouble());
        return std::string(text);
    }
    default:
        return value.ToString();
    }
}

// Uses the hex form: a \x prefix and two lower-case digits per byte, so the bytes 0x01 0xAB become
// \x01ab.
std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string text = "\\x";
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Text without the \x prefix is taken as the bytes themselves. The lambda lower-cases a letter
// digit with |0x20, so \x01AB and \x01ab both give 0x01 0xAB.
std::string Unhex(std::string_view text) {
    if (!text.starts_with("\\x")) {
        return std::string(text);
    }
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
    }
    return bytes;
}

} // namespace

// ToPostgres reports how many parameters the translated text takes; each slot stays null until it
// is bound.
PgStatement::PgStatement(pg::Connection& connection, std::string_view sql) : m_connection(connection) {
    int count = 0;
    m_sql = ToPostgres(sql, &count);
    m_parameters.resize(static_cast<size_t>(count));
}

PgStatement::~PgStatement() {
    PQclear(m_result);
    PQclear(m_description);
}

// Prefers the executed result. Otherwise it describes the text once and caches it in the mutable
// member, which Reset leaves in place.
const PGresult* PgStatement::Shape() const {
    if (m_result) {
        return m_result;
    }
    if (!m_description) {
        m_description = m_connection.Describe(m_sql, static_cast<int>(m_parameters.size()));
    }
    return m_description;
}

void PgStatement::BindText(int index, std::optional<std::string> value) {
    // Indices run from 1 to the parameter count; any other index throws before a slot is touched.
    if (index < 1 || index > static_cast<int>(m_parameters.size())) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": the statement has " +
                               std::to_string(m_parameters.size()));
    }
    m_parameters[static_cast<size_t>(index - 1)] = std::move(value);
}

void PgStatement::Bind(int index, const Variant& value) { BindText(index, PgText(value)); }

void PgStatement::BindBlob(int index, const std::string& bytes) { BindText(index, Hex(bytes)); }

// The first call runs the statement with the slots as they stand and puts the cursor before the
// first row. The cursor then stops at m_rows, so with two rows the calls answer true, true, false,
// false without running the statement again.
bool PgStatement::Step() {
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

// Clears the bound values as well, so a statement run again after Reset sends nulls unless it is
// bound anew.
void PgStatement::Reset() {
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
    for (auto& value : m_parameters) {
        value.reset();
    }
}

int PgStatement::ColumnCount() const { return PQnfields(Shape()); }

std::string PgStatement::ColumnName(int col) const {
    const char* name = PQfname(Shape(), col);
    // PostgreSQL keeps unquoted names in lower case; the schema's are upper case.
    return UpperCase(name ? name : "");
}

// Also true before the first Step, past the last row and for an out-of-range column, so the
// readers below never index outside the result.
bool PgStatement::IsNull(int col) const {
    return !m_result || m_row < 0 || m_row >= m_rows || col < 0 || col >= PQnfields(m_result) ||
           PQgetisnull(m_result, m_row, col);
}

std::string_view PgStatement::TextView(int col) const {
    if (IsNull(col)) {
        return {};
    }
    return {PQgetvalue(m_result, m_row, col), static_cast<size_t>(PQgetlength(m_result, m_row, col))};
}

// Reads only the executed result, so before the first Step every column counts as text.
char PgStatement::Kind(int col) const {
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

Variant PgStatement::Column(int col) const {
    if (IsNull(col)) {
        return Variant::Null();
    }
    switch (Kind(col)) {
    case 'i':
        return Variant(static_cast<long long>(Int(col)));
    case 'f':
        return Variant(Double(col));
    case 'b':
        return Variant(Blob(col));
    default:
        return Variant(std::string(TextView(col)));
    }
}

std::string PgStatement::Blob(int col) const {
    return Kind(col) == 'b' ? Unhex(TextView(col)) : std::string(TextView(col));
}

// Booleans arrive as t and f and give 1 and 0. Text holding a point, an e or an n is read as a
// double and truncated, so 12.7 gives 12. A null column's empty text gives 0.
int64_t PgStatement::Int(int col) const {
    const std::string_view text = TextView(col);
    if (text == "t" || text == "f") {
        return text == "t" ? 1 : 0;
    }
    const std::string value(text);
    if (value.find_first_of(".eEnN") != std::string::npos) {
        return static_cast<int64_t>(std::strtod(value.c_str(), nullptr));
    }
    return std::strtoll(value.c_str(), nullptr, 10);
}

double PgStatement::Double(int col) const { return std::strtod(std::string(TextView(col)).c_str(), nullptr); }

// Judges the translated text by its first keyword after trimming, with case ignored.
bool PgStatement::IsReadOnly() const {
    const std::string text = UpperCase(Trim(m_sql));
    return text.starts_with("SELECT") || text.starts_with("VALUES") || text.starts_with("EXPLAIN") ||
           text.starts_with("SHOW");
}

} // namespace corvane::server
