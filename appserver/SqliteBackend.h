// A company database in an SQLite file: the writing connection (WAL mode,
// foreign keys on, the dialect's functions registered) and the read-only
// connection client SQL runs on, opened on first use through the capped
// temporary files and bounded by the wall (Confinement.h).
#pragma once

#include "appserver/Confinement.h"
#include "appserver/DatabaseBackend.h"

#include <optional>

struct sqlite3;

namespace corvane::server {

class SqliteBackend : public DatabaseBackend {
public:
    // Opens (or creates) the file. Texts of `codePage` are what RPAD, LPAD and SUBSTRING count in.
    SqliteBackend(const std::string& path, std::string codePage);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    Backend Kind() const override { return Backend::SQLite; }
    void Exec(std::string_view sql) override;
    std::unique_ptr<PreparedStatement> Prepare(std::string_view sql) override;
    std::set<std::string> TableNames() override;
    std::vector<ColumnInfo> TableColumns(const std::string& table) override;
    int64_t Changes() const override;
    bool IsInTransaction() const override;
    bool FailedStatementEndsTransaction() const override { return false; }
    std::string KeyNumber(const std::string& column) const override;
    std::string DatabaseName() const override { return "main"; }
    void PrepareServerDatabase(const std::set<std::string>&) override {}
    void WidenColumn(const std::string& table, const ColumnInfo& column) override;
    void HoldDeclaredLengths() override;
    bool BeginSnapshot() override;
    void EndSnapshot() override;
    void ScopeRows(const RowScope& scope) override;
    std::unique_ptr<ConfinedStatement> Confine(std::string_view sql, std::set<std::string> tables,
                                               std::chrono::milliseconds limit, bool allowWrites) override;

    sqlite3* Writer() const { return m_db; }
    // The read-only connection client SQL runs on, opened on first use.
    sqlite3* Reader();
    SqliteWatch& Watch() { return m_watch; }

private:
    std::string m_path;
    std::string m_codePage;
    sqlite3* m_db = nullptr;
    sqlite3* m_reader = nullptr;
    SqliteWatch m_watch;
    std::optional<RowScope> m_scope;
};

} // namespace corvane::server
