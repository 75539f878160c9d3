// A company database on a PostgreSQL server: the writing connection, and the
// connection client SQL reads on (opened on first use), each told the code
// page that RPAD and LPAD count in. The server's SQL is written for SQLite
// and translated (SqlDialect.h); a transaction begun with "BEGIN IMMEDIATE"
// holds the database's writer lock, one writer at a time as on SQLite.
#pragma once

#include "appserver/Confinement.h"
#include "appserver/DatabaseBackend.h"
#include "appserver/PgConnection.h"

#include <optional>

namespace corvane::server {

class PgBackend : public DatabaseBackend {
public:
    PgBackend(const std::string& locator, std::string codePage);
    ~PgBackend() override;
    PgBackend(const PgBackend&) = delete;
    PgBackend& operator=(const PgBackend&) = delete;

    Backend Kind() const override { return Backend::PostgreSQL; }
    void Exec(std::string_view sql) override;
    std::unique_ptr<PreparedStatement> Prepare(std::string_view sql) override;
    std::set<std::string> TableNames() override;
    std::vector<ColumnInfo> TableColumns(const std::string& table) override;
    int64_t Changes() const override { return m_writer->Changes(); }
    bool IsInTransaction() const override { return m_writer->InTransaction(); }
    bool FailedStatementEndsTransaction() const override { return true; }
    std::string KeyNumber(const std::string& column) const override;
    std::string DatabaseName() const override { return m_writer->DatabaseName(); }
    void PrepareServerDatabase(const std::set<std::string>& hidden) override;
    void WidenColumn(const std::string& table, const ColumnInfo& column) override;
    void HoldDeclaredLengths() override {}
    bool BeginSnapshot() override { return BeginRead(true); }
    void EndSnapshot() override;
    void ScopeRows(const RowScope& scope) override { m_scope = scope; }
    std::unique_ptr<ConfinedStatement> Confine(std::string_view sql, std::set<std::string> tables,
                                               std::chrono::milliseconds limit, bool allowWrites) override;

    pg::Connection& Writer() { return *m_writer; }
    // The connection client SQL reads on, opened on first use.
    pg::Connection& Reader();
    // True while the reading connection has a transaction open.
    bool IsReading() const { return m_reader && m_reader->InTransaction(); }
    // Closes the reading connection (lost, or in a state no read can use); the next read opens it again.
    void DropReader() { m_reader.reset(); }
    // Opens a read-only transaction as the reading role on the reader when
    // none is open (one snapshot for every read when `snapshot`); true when it did.
    bool BeginRead(bool snapshot);

private:
    void SetCodePage(pg::Connection& connection) const;

    std::string m_locator;
    std::string m_codePage;
    std::unique_ptr<pg::Connection> m_writer;
    std::unique_ptr<pg::Connection> m_reader;
    std::optional<RowScope> m_scope;
    // The scoped tables without their row policy, once asked: client SQL does not read them.
    std::optional<std::set<std::string>> m_unguarded;
};

} // namespace corvane::server
