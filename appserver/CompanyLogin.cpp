#include "appserver/CompanyLogin.h"

#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

ConnectResult CompanyDatabaseProblem(Database& db, const std::string& user, const std::string& company,
                                     const std::string& dbName) {
    Statement known(db, "SELECT 1 FROM ADMUSER WHERE USER_ID=?");
    known.Bind(1, user);
    if (!known.Step()) {
        return kUnknownUser;
    }
    Statement row(db, "SELECT DBNAME FROM ADMCOMPANY WHERE COMPANY=?");
    row.Bind(1, company);
    if (!row.Step()) {
        return kUnknownCompany;
    }
    const std::string named = Trim(row.IsNull(0) ? std::string() : row.Text(0));
    return SameText(named.empty() ? company : named, dbName) ? kConnectOk : kNotTheCompanyDatabase;
}

} // namespace corvane::server
