// Whether a company database serves a user of a company: the answers of a
// server object's Connect.
#pragma once

#include "appserver/ServerConfiguration.h"

#include <memory>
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

// Whether `user` may open `program`: a right of the user, or of the user's group, for it (ADMRIGHT).
bool UserMayOpenProgram(Database& db, const std::string& user, const std::string& program);

// Opens `dbName` for `user` of `company`, as a server object's Open does. For an object made for a
// network login (`loginUser` not empty) the user and company must be the login's and the database
// the company's own; in process a database of another name serves too. Answers the open database,
// or null with the refusal in `problem`.
std::unique_ptr<Database> OpenCompanyDatabase(const DatabaseResolver& resolver, const std::string& user,
                                              const std::string& company, const std::string& dbName,
                                              const std::string& loginUser, const std::string& loginCompany,
                                              ConnectResult& problem);

} // namespace corvane::server
