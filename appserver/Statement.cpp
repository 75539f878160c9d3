/*
 * Builds a Statement by preparing SQL on a Database or by adopting a statement a backend prepared.
 */
#include "appserver/Statement.h"

#include "appserver/Database.h"

namespace corvane::server {

Statement::Statement(Database& db, std::string_view sql) : m_prepared(db.Prepare(sql)) {}

Statement::Statement(std::unique_ptr<PreparedStatement> prepared) : m_prepared(std::move(prepared)) {}

Statement::~Statement() = default;

} // namespace corvane::server
