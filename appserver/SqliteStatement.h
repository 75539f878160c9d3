// A statement prepared on one SQLite connection.
#pragma once

#include "appserver/DatabaseBackend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace corvane::server {

class SqliteStatement : public PreparedStatement {
public:
    // Throws EDatabaseFailure with the engine's reason (not the text, which goes to no client).
    SqliteStatement(sqlite3* connection, std::string_view sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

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
    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace corvane::server
