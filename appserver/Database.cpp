#include "appserver/Database.h"

#include "appserver/Confinement.h"
#include "appserver/PgBackend.h"
#include "appserver/SqliteBackend.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

bool IsServerLocator(std::string_view locator) { return pg::IsLocator(locator); }

Database::Database(const std::string& path, std::string codePage) : m_path(path), m_codePage(std::move(codePage)) {
    if (IsServerLocator(path)) {
        m_backend = std::make_unique<PgBackend>(path, m_codePage);
    } else {
        m_backend = std::make_unique<SqliteBackend>(path, m_codePage);
    }
}

Database::~Database() = default;

bool Database::Exists(const std::string& locator) { return IsServerLocator(locator) || FileExists(locator); }

std::string Database::ReaderRole() const { return ReadingRole(m_backend->DatabaseName()); }

Database::ReadSnapshot::ReadSnapshot(Database& db) : m_db(db) {
    // Counted only once it began: a snapshot that could not begin leaves the next one to begin its own.
    if (db.m_snapshots == 0) {
        m_began = db.m_backend->BeginSnapshot();
    }
    ++db.m_snapshots;
}

Database::ReadSnapshot::~ReadSnapshot() {
    if (--m_db.m_snapshots == 0 && m_began) {
        m_db.m_backend->EndSnapshot();
    }
}

} // namespace corvane::server
