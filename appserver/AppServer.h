// The application server object: created by the programmatic name
// "VOVIR01U.Class1", it logs a program in (Connect), answers the server
// information (SvrData) and the late-bound members of the module, and serves
// the providers pvdMain (the program's master rows with their lines, from
// the program catalogue, in the catalogue's field order), pvdConSave (the
// user's saved query schemes of the program) and pvdColor (a style text per
// colour-managed control for each master and line, from the program's colour
// conditions).
//
// The lookup server "Z2IzevuzO.Class1" serves pvdF2Win over the lookup tables;
// it needs no Connect.
#pragma once

#include "appserver/Database.h"
#include "appserver/TableProvider.h"
#include "platform/dataset/Provider.h"
#include "platform/variant/Dispatch.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::server {

// Where a company database lives, by its name (DBName); empty when unknown.
using DatabaseResolver = std::function<std::string(const std::string& dbName)>;

// The databases of one folder: <folder>/<DBName>.db. A name that could reach
// outside the folder, or an empty folder, resolves to nothing.
DatabaseResolver FolderDatabases(const std::string& folder);

// The company databases that section "DBE Setting" of the server
// configuration file `ini` names. Without MainDBType (or with "SQLite") they
// are the files of `folder` (FolderDatabases). With "PostgreSQL" they are
// databases on the PostgreSQL server MainServerName (a host, "host:port", or
// the folder of its Unix socket; empty: libpq's default), logged in as
// MainUserName with the password XXXXXX (kept with the suite's password
// codec); MainDBName is the one database that serves every company, and when
// it is empty each company's DBName is a database of its own. Other types
// are refused with EDatabaseFailure.
DatabaseResolver ConfiguredDatabases(const std::string& folder, const std::string& ini);
// The same with the server configuration (CorvaneS.ini under the registry's
// ServerPath); the files of `folder` when there is none.
DatabaseResolver ConfiguredDatabases(const std::string& folder);

// The code page of texts stored in the company databases: DBCodePage of the
// server configuration (CorvaneS.ini under the registry's ServerPath), "936"
// when unset or not one of "936", "950", "437".
std::string ServerDatabaseCodePage();

// The provider spec of "pvdColor" for a program's master provider: for each
// master row its key and one style text ("bkcolor=N;colorx=N") per
// colour-managed control of the definition document (section "head"), and
// nested in "qryBodyColor" the same for the lines (section "body"). Rows
// are chosen by the condition and order of the master; nothing is saved.
ProviderSpec ColourSpec(const ProviderSpec& main, const TableProvider& mainProvider, const std::string& definition);

// The databases under $CORVANE_DB_FOLDER.
std::string DefaultDatabasePath(const std::string& dbName);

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

// Binds a server object made for a network login (an application server, a
// lookup server or the host's company data) to that login's user and company.
void BindToLogin(Dispatch& object, const std::string& user, const std::string& company);

class AppServer : public DispatchObject, public data::IProviderConnection, public data::IOnceApply {
public:
    explicit AppServer(DatabaseResolver resolver = &DefaultDatabasePath);
    ~AppServer() override;

    int Connect(const Variant& login);
    std::string SvrData() const;
    Variant WhatIs(const std::string& name) const;

    Variant DataRequest(std::string_view provider, const Variant& data) override;
    std::string GetRecords(std::string_view provider, int count, bool reset) override;
    int GetRecordCount(std::string_view provider) override;
    std::string ApplyUpdates(std::string_view provider, std::string_view delta, int maxErrors) override;
    // The key and the result of a saved apply are kept in the company
    // database (table APPLYKEYS, which client SQL may not read), written in
    // the apply's own transaction, so every server of the database knows them.
    std::string ApplyUpdatesOnce(std::string_view provider, std::string_view delta, int maxErrors,
                                 const std::string& key) override;

    // Binds the object to the user and company of the network session's
    // login: Connect refuses any other user or company, and any database but
    // the company's.
    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }

    // The company database of the connection (for the host's services and tests).
    Database* CompanyDatabase() const { return m_db.get(); }
    // The program's master provider "pvdMain"; null before a successful Connect.
    TableProvider* MainProvider() const { return m_main.get(); }

protected:
    // The user and company of the network session's login; empty in process.
    const std::string& LoginUser() const { return m_loginUser; }
    const std::string& LoginCompany() const { return m_loginCompany; }

private:
    void RequireConnection() const;
    TableProvider& Main();
    // Saved query schemes of the connection's user and program. The array
    // forms name [name, user, ...]; a user or program other than the
    // connection's is refused. The answers are empty texts on success, else the reason.
    Variant LoadSchemes(const Variant& owner);
    std::string InsertScheme(const Variant& record);
    std::string DeleteScheme(const Variant& record);
    std::string RenameScheme(const Variant& from, const Variant& to);
    std::string SchemeOwnerProblem(const Variant& record, int userAt, int programAt) const;
    bool SchemeExists(const std::string& name);

    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    data::ProviderHost m_providers;
    std::shared_ptr<TableProvider> m_main;
    std::string m_program;
    std::string m_user;
    std::string m_company;
    std::string m_dbName;
    std::string m_userGroup;
    std::string m_loginUser;
    std::string m_loginCompany;
    std::string m_codePage = "936";
    // The database this server has told the lookup servers of the process about.
    std::string m_connectedPath;
    int m_maxRecord = 40;
    std::string m_catalogueText;
};

// Registers the server classes in the object registry: the server under its
// in-process and its socket name, the lookup server and the host's company
// data (appserver/HostData.h).
void RegisterServerClasses(DatabaseResolver resolver = &DefaultDatabasePath);

// Adds the columns of the current schema that the tables of an older company
// database lack (with their declared types); tables it lacks are left to the schema.
void UpgradeSchema(Database& db);

// Creates the schema and demo data in a database file, or brings an older
// database up to the current schema; running it again changes nothing. A
// PostgreSQL locator names a database that is created when absent; there the
// role client SQL reads as is created too and may read every company table
// but APPLYKEYS.
void InitDemoDatabase(const std::string& path);

} // namespace corvane::server
