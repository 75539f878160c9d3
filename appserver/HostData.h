// The host work center's company data: the object "Corvane.HostData" answers
// what the host's services read and write (checks and lookups from a fixed
// catalogue, the programs' SQL, user settings, phrases, parameters, messages,
// numbering and the documents to print), so the work center never opens a
// company database itself.
//
// It is an application server object: the network server binds it to the
// user of the session's login as it binds every application server object,
// and OpenSession refuses any other user. Its "Connect" opens the host's
// session (not a program's), so it serves no program providers. Values cross as the database keeps
// them (texts in UTF-8); the host converts them to the module's code page.
//
// SQL that programs send through the host runs under the same confinement as
// the providers' client SQL, and reaches only the company tables a program
// may read (HostReadableTables), never the users, groups, rights, saved
// schemes, settings or the server's own tables. Of those, the tables that
// hold a program's documents (its master and lines, as the program catalogue
// names them) only for a user who may open the program, unless other
// programs look them up as codes (HostSharedCodeTables); of the sign-off
// queue and the attachments only the rows of the session's company and of
// the programs its user may open (Confinement.h). The catalogued checks and
// lookups and the documents to print follow the same rule.
#pragma once

#include "appserver/AppServer.h"
#include "contracts/HostDataContract.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::server {

using contract::DocumentAnswer;
using contract::DocumentStatus;
using contract::HostDataClass;
using contract::kDocumentAnswerSize;
namespace hostdata = contract::hostdata;

// A catalogued query: its SQL with ?1, ?2 ... for the keys, how many keys it
// takes, and (for lookups) the titles of the lookup window's columns.
struct HostQuery {
    std::string Sql;
    int Keys = 1;
    std::vector<std::string> Columns;
    // The key (from 1) that names a user: it answers only for the session's own user. 0: none.
    int UserKey = 0;
    // The keys (from 1) that name a company and a program: it answers only for the session's company
    // and a program its user may open. 0: none.
    int CompanyKey = 0;
    int ProgramKey = 0;
};

// Checks by "TABLE/number" and lookups by "TABLE/number".
const std::map<std::string, HostQuery>& HostCheckQueries();
const std::map<std::string, HostQuery>& HostLookupQueries();

// The names of the columns a catalogued query answers, in order, upper case ("SELECT MB001, MB002
// FROM ..." gives MB001, MB002; an alias or a table prefix gives the name a row knows the column by).
std::vector<std::string> SelectedColumns(const HostQuery& query);

// The tables the programs' SQL through the host may read, and the ones its
// statements in a transaction may change.
const std::set<std::string>& HostReadableTables();
const std::set<std::string>& HostWritableTables();
// Tables that hold a program's documents and that other programs' fields look up as codes: readable
// through the host by every user, as the other code tables are.
const std::set<std::string>& HostSharedCodeTables();

// The statement without "(nolock)" table hints.
std::string WithoutTableHints(const std::string& sql);

class HostData : public AppServer {
public:
    explicit HostData(DatabaseResolver resolver = &DefaultDatabasePath);

    int OpenSession(const std::string& user, const std::string& company, const std::string& dbName);
    Variant CatalogueRows(const std::string& kind, const std::string& key, const Variant& keys);
    Variant SimpleSql(const std::string& sql, const std::string& fields);
    void TransactionSql(const Variant& statements);
    Variant NextSequence(const std::string& table, const std::string& keyFields, const Variant& values);
    std::string UserDefine(const std::string& company, const std::string& user, const std::string& program,
                           const std::string& kind);
    std::string SetUserDefine(const std::string& company, const std::string& user, const std::string& program,
                              const std::string& kind, const std::string& content);
    Variant Phrases(const std::string& user, const std::string& company);
    void SetPhrases(const std::string& user, const std::string& company, const Variant& phrases);
    Variant SysParams(const std::string& company);
    Variant MessageText(const std::string& type, const std::string& code, bool english);
    Variant MessageTable();
    Variant Programs();
    Variant ProgramKeys(const std::string& program);
    bool ProgramAllowed(const std::string& program);
    Variant DocumentData(const std::string& reportProgram, const Variant& keys);
    // Whether the session's user (or the user's group) holds the colour-definition right.
    bool ColourRights();
    // The program's colour definition document, empty when it has none.
    std::string ColourDefinition(const std::string& program);
    // Stores the program's colour definition (an empty one removes it); empty on success, else why it
    // was refused: no right, an unknown program, or what ColourDefinitionProblem finds.
    std::string SetColourDefinition(const std::string& program, const std::string& document);
    // The value of a derived user-defined field: the computation of `code` (ADMTM) with `values` bound as
    // ?1, ?2 ... under the confinement of the programs' SQL (UdfComputation.h); raises when there is no such
    // computation or it fails.
    Variant UdfValue(const std::string& code, const Variant& values);
    // Whether the session's user (or the user's group) holds the right to define user-defined fields.
    bool UdfRights();
    // The programs whose user-defined fields may be defined (those of the program catalogue).
    Variant UdfPrograms();
    // The program's user-defined fields and what a definition may name (contract::UdfAnswer); raises
    // without the right or for a program the catalogue does not have.
    Variant UdfDefinition(const std::string& program);
    // Stores the program's user-defined fields (rows of contract::UdfColumn) in place of its present ones;
    // empty on success, else why they were refused (no right, an unknown program, or what
    // UdfDefinitionProblem finds); nothing is stored then.
    std::string SetUdfDefinition(const std::string& program, const Variant& fields);

private:
    Database& Db();
    // Refuses a user or company other than the session's (an empty user, the
    // company's own settings, may be read when `companyRows`).
    void RequireOwnRows(const std::string& company, const std::string& user, bool companyRows) const;
    std::set<std::string> Present(const std::set<std::string>& tables);
    // The tables of HostReadableTables this session's user may read: without the document tables of
    // the programs the user may not open.
    std::set<std::string> ReadableTables();
    // Reads again, after a minute, the company's tables, the programs the user may open and the
    // document tables of the others (closed to the user's statements, and hidden from the user's reads
    // but for the shared code tables), and scopes the rows client SQL reads to them.
    void RefreshSession();

    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::string m_user;
    std::string m_company;
    std::string m_dbName;
    std::chrono::milliseconds m_queryLimit{5000};
    // The company database's tables as last read, and when: they change only with an upgrade. With
    // them the programs the user may open and the document tables of the others, hidden from the user.
    std::set<std::string> m_tableNames;
    std::set<std::string> m_programs;
    std::set<std::string> m_closedTables;
    std::set<std::string> m_hiddenTables;
    std::chrono::steady_clock::time_point m_tablesReadAt;
};

// Registers "Corvane.HostData" in the object registry.
void RegisterHostDataClass(DatabaseResolver resolver = &DefaultDatabasePath);

} // namespace corvane::server
