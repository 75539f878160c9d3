// Whether a company database serves a user of a company: the answers of a
// server object's Connect.
#pragma once

#include <string>

namespace corvane::server {

class Database;

// Refusal codes of Connect.
enum ConnectResult : int {
    kConnectOk = 0,
    kUnknownUser = 1,
    kUnknownCompany = 2,
    kNoDatabase = 3,
    kUnknownProgram = 4,
    kNotTheLoginUser = 5,
    // The database named is not the one the company's row (ADMCOMPANY.DBNAME) names.
    kNotTheCompanyDatabase = 6,
};

// Whether `dbName`, open in `db`, is the database of `company` for `user`:
// the user is one of its users, the company one of its companies, and the
// company's row names this database (DBNAME; empty: the company's own name).
ConnectResult CompanyDatabaseProblem(Database& db, const std::string& user, const std::string& company,
                                     const std::string& dbName);

} // namespace corvane::server
