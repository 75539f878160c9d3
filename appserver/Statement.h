// A statement on a company database, on either engine: the server's own SQL
// (written for SQLite; on PostgreSQL translated by ToPostgres) prepared on
// the writing connection, or a client's statement that Database::Confined
// prepared behind the wall. Parameters bind as variants; columns read as
// variants, texts, numbers or bytes.
#pragma once

#include "appserver/DatabaseBackend.h"

#include <memory>
#include <string>
#include <string_view>

namespace corvane::server {

class Database;

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    // A statement a backend prepared.
    explicit Statement(std::unique_ptr<PreparedStatement> prepared);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters from 1; texts bind as UTF-8 text.
    void Bind(int index, const Variant& value) { m_prepared->Bind(index, value); }
    // Binds bytes as they are (no text conversion).
    void BindBlob(int index, const std::string& bytes) { m_prepared->BindBlob(index, bytes); }
    // True while a row is there.
    bool Step() { return m_prepared->Step(); }
    void Reset() { m_prepared->Reset(); }
    int ColumnCount() const { return m_prepared->ColumnCount(); }
    std::string ColumnName(int col) const { return m_prepared->ColumnName(col); }
    bool IsNull(int col) const { return m_prepared->IsNull(col); }
    Variant Column(int col) const { return m_prepared->Column(col); }
    std::string Text(int col) const { return std::string(m_prepared->TextView(col)); }
    // The text of a column without copying it; valid until the next step.
    std::string_view TextView(int col) const { return m_prepared->TextView(col); }
    int64_t Int(int col) const { return m_prepared->Int(col); }
    double Double(int col) const { return m_prepared->Double(col); }
    // The bytes of a blob (or text) column.
    std::string Blob(int col) const { return m_prepared->Blob(col); }
    bool IsReadOnly() const { return m_prepared->IsReadOnly(); }

private:
    std::unique_ptr<PreparedStatement> m_prepared;
};

} // namespace corvane::server
