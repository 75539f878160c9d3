// The session the host's services answer for and its company data: the
// application server's host-data object of the user and company, reached by
// member name. The host never opens a company database: every read and write
// goes to that object (in process, or on the server the client configuration
// names), which keeps the catalogued queries and runs the programs' SQL
// confined to the tables a program may read. Texts cross in the database code
// page (936): the database keeps UTF-8.
#pragma once

#include "appserver/HostData.h"
#include "platform/variant/Dispatch.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::host {

// The session the services answer for, and its company data.
struct Session {
    // The application server's host-data object, opened for this user and company.
    Variant Data;
    // The application server's sign-off engine, opened for this user and company (workcenter/SignoffClient.h).
    Variant Workflow;
    std::string User;
    std::string Company;
    std::string DBName;
    std::string UICodePage = "936";
    std::string CodePage = "936";
    // The client folder (help, plug-in folders come from the configuration).
    std::string ClientPath;
    // The company's message table as read when the session opened, by type and code: the simplified
    // Chinese and the English text (UTF-8). The questions a window asks (save the changes?) are asked
    // from it while the server cannot be reached.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> Messages;
};

// Opens the session's company data on a host-data object (made in process or
// on the application server); answers the server's result code, 0 when open.
int OpenCompanyData(Session& session, DispatchPtr object);

// Calls a member of the session's company data.
Variant CompanyData(const Session& session, std::string_view member, std::vector<Arg> args = {});

// The codes of `table` the user's basic-data limits allow ("TABLE=code,code;TABLE2=...");
// empty when the table is not limited.
std::set<std::string> LimitedCodes(const std::string& limits, const std::string& table);

using server::WithoutTableHints;

// The company's date format: SYS001 (the type) and SYS002 (the separator) of
// its parameters; what is not set keeps the values given.
void CompanyDateFormat(const Session& session, int& type, std::string& separator);

// Runs a client's SELECT through the server, confined to the tables a program
// may read; rows of the named columns (all when `fields` is empty), texts in
// the database code page.
Variant RunSimpleSql(Session& session, const std::string& sql, const std::string& fields);
// Runs statements in one transaction through the server, each confined to the tables a program may change.
void RunTransactionSql(Session& session, const Variant& statements);

// A value as the database keeps it (UTF-8) and back to the session's code page.
std::string ToDb(const Session& session, const Variant& value);
Variant FromDb(const Session& session, const Variant& value);

// The catalogue's name of a check or lookup: "TABLE/number".
std::string Catalogued(const std::string& table, const std::string& number);
// The rows of a catalogued query of the server for the given keys, in the database code page.
std::vector<Variant> CatalogueRows(Session& session, const char* kind, const std::string& key,
                                   const std::vector<Variant>& keys);

} // namespace corvane::host
