// The application server object: created by the programmatic name
// "VOVIR01U.Class1", it logs a program in (Connect), answers the server
// information (SvrData) and the late-bound members of the module, and serves
// the providers pvdMain (the program's master rows with their lines, from
// the program catalogue, in the catalogue's field order), pvdConSave (the
// user's saved query schemes of the program) and pvdColor (a style text per
// colour-managed control for each master and line, from the program's colour
// conditions, ColourSpec.h). The query window's saved schemes are
// QuerySchemes'; the lookup server is LookupServer.h.
#pragma once

#include "appserver/CompanyLogin.h"
#include "appserver/Database.h"
#include "appserver/QuerySchemes.h"
#include "appserver/ServerConfiguration.h"
#include "appserver/TableProvider.h"
#include "platform/dataset/Provider.h"
#include "platform/variant/Dispatch.h"

#include <memory>
#include <set>
#include <string>

namespace corvane::server {

// The tables besides its own that a program's client conditions may read (the lookups of its lines).
const std::set<std::string>& ProgramLookupTables();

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
    // The saved query schemes of the connection's user and program.
    QuerySchemes Schemes();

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

} // namespace corvane::server
