// The lookup server "Z2IzevuzO.Class1": pvdF2Win over one lookup table chosen
// by the data request [table, condition, order, database]. It needs no
// Connect: unnamed, the database is, for a network login, its company's; in
// process, the company database the application servers of this process have
// opened (when there is only one). Made for a network login, it serves only
// that login's company database.
#pragma once

#include "appserver/CompanyLogin.h"
#include "appserver/ServerConfiguration.h"
#include "appserver/TableProvider.h"
#include "platform/dataset/Provider.h"
#include "platform/variant/Dispatch.h"

#include <memory>
#include <set>
#include <string>

namespace corvane::server {

class LookupServer : public DispatchObject, public data::IProviderConnection {
public:
    explicit LookupServer(DatabaseResolver resolver);
    ~LookupServer() override;

    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }
    Variant DataRequest(std::string_view provider, const Variant& data) override;
    std::string GetRecords(std::string_view, int count, bool reset) override { return Provider().GetRecords(count, reset); }
    int GetRecordCount(std::string_view) override { return Provider().RecordCount(); }
    std::string ApplyUpdates(std::string_view, std::string_view, int) override;

private:
    TableProvider& Provider();
    // Opens the company database for the user; the database stays closed unless the answer is kConnectOk.
    ConnectResult Open(const std::string& user, const std::string& company, const std::string& dbName);

    inline static const std::set<std::string> kLookupTables = {"PALMB", "PALNC", "PALNA", "CMSMF", "INVMB"};
    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::string m_dbName;
    std::unique_ptr<TableProvider> m_provider;
    std::string m_loginUser;
    std::string m_loginCompany;
};

} // namespace corvane::server
