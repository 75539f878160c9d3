/*
 * Picks a company database's engine from its locator and reads the character length a text column
 * type declares. It also counts nested read snapshots so that only the outermost begins and ends
 * the backend's read transaction.
 */
#include "appserver/Database.h"

#include "appserver/Confinement.h"
#include "appserver/PgBackend.h"
#include "appserver/SqliteBackend.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

bool IsServerLocator(std::string_view locator) { return pg::IsLocator(locator); }

// Upper-cases and trims the type, takes what stands before '(' as its kind, and reads the digits
// after it, skipping spaces: "varchar( 20 )" gives 20, while "FLOAT", "DECIMAL(10,2)" and
// "VARCHAR(1,2)" give 0.
int DeclaredTextLength(std::string_view type) {
    const std::string upper = UpperCase(Trim(std::string(type)));
    const size_t open = upper.find('(');
    const std::string kind = Trim(upper.substr(0, open));
    if (open == std::string::npos || (kind != "VARCHAR" && kind != "CHAR" && kind != "CHARACTER VARYING" &&
                                      kind != "CHARACTER" && kind != "NVARCHAR")) {
        return 0;
    }
    const size_t close = upper.find(')', open);
    int length = 0;
    for (size_t i = open + 1; i < close && i < upper.size(); ++i) {
        if (upper[i] == ' ') {
            continue;
        }
        // Stopping once length passes 100000000 keeps length * 10 + digit inside int.
        if (upper[i] < '0' || upper[i] > '9' || length > 100000000) {
            return 0;
        }
        length = length * 10 + (upper[i] - '0');
    }
    return length;
}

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
    // The snapshot that brings the count back to zero ends the read transaction, and only when
    // that snapshot began it; when snapshots end in reverse order, that one is the outermost.
    if (--m_db.m_snapshots == 0 && m_began) {
        m_db.m_backend->EndSnapshot();
    }
}

} // namespace corvane::server
