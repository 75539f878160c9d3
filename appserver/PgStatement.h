// A statement on a PostgreSQL connection: the server's SQL as written for
// SQLite, translated by ToPostgres, run with the extended protocol (one
// statement, text parameters whose types the server infers) when it is first
// stepped; its rows are then read from the result. Its columns are known
// before the first step too: asked for then, the statement is described by
// the server without running. Values cross as text and
// are read back as SQLite would give them (column names in upper case, bytes
// as they are, true and false as 1 and 0).
#pragma once

#include "appserver/DatabaseBackend.h"

#include <optional>

typedef struct pg_result PGresult;

namespace corvane::server {

namespace pg {
class Connection;
} // namespace pg

class PgStatement : public PreparedStatement {
public:
    PgStatement(pg::Connection& connection, std::string_view sql);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void Bind(int index, const Variant& value) override;
    void BindBlob(int index, const std::string& bytes) override;
    bool Step() override;
    void Reset() override;
    int ColumnCount() const override;
    std::string ColumnName(int col) const override;
    bool IsNull(int col) const override;
    Variant Column(int col) const override;
    std::string_view TextView(int col) const override;
    int64_t Int(int col) const override;
    double Double(int col) const override;
    std::string Blob(int col) const override;
    bool IsReadOnly() const override;

private:
    // Parameters from 1; null when absent.
    void BindText(int index, std::optional<std::string> value);
    // The column's type: 'i' integer, 'f' floating or numeric, 'b' bytes, 't' text.
    char Kind(int col) const;
    // What names the columns and their types: the result once the statement ran, else its description.
    const PGresult* Shape() const;

    pg::Connection& m_connection;
    std::string m_sql;
    std::vector<std::optional<std::string>> m_parameters;
    PGresult* m_result = nullptr;
    mutable PGresult* m_description = nullptr;
    int m_row = -1;
    int m_rows = 0;
};

} // namespace corvane::server
