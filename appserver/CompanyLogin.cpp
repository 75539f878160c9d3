/*
 * Checks a user, company and database name against the ADMUSER, ADMCOMPANY and ADMRIGHT tables,
 * and opens a company database for a server object. OpenCompanyDatabase first checks the login,
 * then resolves and opens the path, and finally runs CompanyDatabaseProblem on the open database.
 */
#include "appserver/CompanyLogin.h"

#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

ConnectResult CompanyDatabaseProblem(Database& db, const std::string& user, const std::string& company,
                                     const std::string& dbName) {
    Statement known(db, "SELECT 1 FROM ADMUSER WHERE USER_ID=?");
    known.Bind(1, user);
    // The user is checked before the company, so an unknown user is reported even when the company
    // is unknown too.
    if (!known.Step()) {
        return kUnknownUser;
    }
    Statement row(db, "SELECT DBNAME FROM ADMCOMPANY WHERE COMPANY=?");
    row.Bind(1, company);
    if (!row.Step()) {
        return kUnknownCompany;
    }
    const std::string named = Trim(row.IsNull(0) ? std::string() : row.Text(0));
    // A NULL or blank DBNAME stands for the company's own name, compared case-insensitively:
    // company ACME without DBNAME matches dbName "acme".
    return SameText(named.empty() ? company : named, dbName) ? kConnectOk : kNotTheCompanyDatabase;
}

bool UserMayOpenProgram(Database& db, const std::string& user, const std::string& program) {
    Statement right(db, "SELECT 1 FROM ADMRIGHT WHERE PROGRAM = ? AND (SUBJECT = ? OR SUBJECT = "
                        "(SELECT USR_GROUP FROM ADMUSER WHERE USER_ID = ?))");
    // Rights are stored by upper-cased program code and match either the user itself or the user's
    // group.
    right.Bind(1, UpperCase(program));
    right.Bind(2, user);
    right.Bind(3, user);
    return right.Step();
}

std::unique_ptr<Database> OpenCompanyDatabase(const DatabaseResolver& resolver, const std::string& user,
                                              const std::string& company, const std::string& dbName,
                                              const std::string& loginUser, const std::string& loginCompany,
                                              ConnectResult& problem) {
    problem = kConnectOk;
    if (!loginUser.empty() && (user != loginUser || company != loginCompany)) {
        // An object of one login cannot read another user's data.
        problem = kNotTheLoginUser;
        return nullptr;
    }
    const std::string path = resolver ? resolver(dbName) : std::string();
    if (path.empty() || !Database::Exists(path)) {
        problem = kNoDatabase;
        return nullptr;
    }
    auto db = std::make_unique<Database>(path, ServerDatabaseCodePage());
    problem = CompanyDatabaseProblem(*db, user, company, dbName);
    // In process (no loginUser) a database of another name is accepted, but an unknown user or
    // company still refuses.
    if (problem == kNotTheCompanyDatabase && loginUser.empty()) {
        problem = kConnectOk;
    }
    return problem == kConnectOk ? std::move(db) : nullptr;
}

} // namespace corvane::server
