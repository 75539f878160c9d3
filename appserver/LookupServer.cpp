/*
 * Serves the rows of one lookup table, read-only, through the provider interface. Connect may pick
 * the database ahead of time, and DataRequest opens one on first use when none is open.
 * DataRequest checks the table against kLookupTables and builds a fresh TableProvider on m_db for
 * it. GetRecords and GetRecordCount go through Provider(), so they fail until a DataRequest has
 * made one. ApplyUpdates always refuses. RestrictToLogin confines every opening to the login's
 * user and company.
 */
#include "appserver/LookupServer.h"

#include "appserver/ConnectedDatabases.h"
#include "appserver/Database.h"
#include "contracts/AppServerContract.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

namespace contract = corvane::contract::appserver;

// The resolver turns a database name into a path; Open and DataRequest both use it, and an empty
// resolver leaves every named database unknown.
LookupServer::LookupServer(DatabaseResolver resolver)
    : DispatchObject(std::string(contract::LookupServerClass)), m_resolver(std::move(resolver)) {
    DefineMethod(contract::Connect, [this](Args& args) {
        const Variant& login = ArgAt(args, 0);
        // Only elements low+1 to low+3 are read; the program element at low is required but
        // ignored.
        if (!login.IsArray() || login.Length() < 4) {
            throw EOleError("Connect needs [program, user, company, database, ...]");
        }
        // Arrays may start at any bound: with bounds 1..4 the user is element 2 and the database
        // element 4.
        const int low = login.LowBound();
        const std::string user = VarToStr(login.At(low + 1));
        const std::string company = VarToStr(login.At(low + 2));
        const std::string dbName = VarToStr(login.At(low + 3));
        // Under a login restriction, any other user or company is answered without touching the
        // open database or provider.
        if (!m_loginUser.empty() && (user != m_loginUser || company != m_loginCompany)) {
            return Variant(static_cast<int>(kNotTheLoginUser));
        }
        // The provider is dropped before the database it was built on, so a failed Open leaves
        // neither open.
        m_provider.reset();
        m_db.reset();
        return Variant(static_cast<int>(Open(user, company, dbName)));
    });
}

LookupServer::~LookupServer() = default;

Variant LookupServer::DataRequest(std::string_view, const Variant& data) {
    // The data module creates the lookup server without logging it in:
    // the database is the one named in the request [table, condition,
    // order, database]. Unnamed it is, for a network login, its company's;
    // in process, the company database the application servers of this
    // process have opened (when there is only one).
    const std::string named =
        data.IsArray() && data.Length() > 3 ? VarToStr(data.At(data.LowBound() + 3)) : std::string();
    // The name is compared case-insensitively; a request naming no database accepts whichever one
    // is open.
    if (m_db && !named.empty() && !SameText(named, m_dbName)) {
        throw EOleError("The lookup server serves the database " + m_dbName + ", not " + named);
    }
    if (!m_db) {
        // With a login, an unnamed request opens the company's own database: user U of company
        // ACME gets the database named ACME.
        if (!m_loginUser.empty()) {
            const ConnectResult problem = Open(m_loginUser, m_loginCompany, named.empty() ? m_loginCompany : named);
            if (problem != kConnectOk) {
                throw EOleError("The lookup server does not serve " + (named.empty() ? m_loginCompany : named) +
                                " to user " + m_loginUser + " of company " + m_loginCompany + " (" +
                                std::to_string(problem) + ")");
            }
        } else {
            // Without a login no company check is made, and m_dbName stays empty when unnamed, so
            // a later request that names a database is refused by the check above.
            const std::string path = !named.empty() ? (m_resolver ? m_resolver(named) : std::string())
                                                    : ConnectedDatabase();
            if (path.empty() || !Database::Exists(path)) {
                throw EOleError("The lookup server does not know the company database: name it in the request "
                                "[table, condition, order, database]");
            }
            m_db = std::make_unique<Database>(path, ServerDatabaseCodePage());
            m_dbName = named;
        }
    }
    // A bare variant is taken as the table name; upper-casing lets "palmb" match PALMB.
    const std::string table = UpperCase(VarToStr(data.IsArray() ? data.At(data.LowBound()) : data));
    if (!kLookupTables.count(table)) {
        throw EOleError("Table " + table + " cannot be looked up");
    }
    // Each request replaces the provider; its key is the first column of the table's layout.
    ProviderSpec spec;
    spec.Table = table;
    spec.CodePage = m_db->CodePage();
    spec.QueryLimit = QueryLimit();
    spec.ReadOnly = true;
    spec.Key = {TableLayout(*m_db, table).front().Name};
    m_provider = std::make_unique<TableProvider>(*m_db, spec);
    // Condition and order go on only when given; ["INVMB","X=1"] sends ["X=1",""], and a bare
    // table name sends nothing.
    if (data.IsArray() && data.Length() > 1) {
        m_provider->DataRequest(VarArrayOf({data.At(data.LowBound() + 1),
                                            data.Length() > 2 ? data.At(data.LowBound() + 2) : Variant("")}));
    }
    // Rows are fetched afterwards through GetRecords.
    return Variant();
}

std::string LookupServer::ApplyUpdates(std::string_view, std::string_view, int) {
    throw EOleError("The lookup server does not save changes");
}

TableProvider& LookupServer::Provider() {
    if (!m_provider) {
        throw EOleError("Send the lookup table before asking for rows");
    }
    return *m_provider;
}

ConnectResult LookupServer::Open(const std::string& user, const std::string& company, const std::string& dbName) {
    const std::string path = m_resolver ? m_resolver(dbName) : std::string();
    if (path.empty() || !Database::Exists(path)) {
        return kNoDatabase;
    }
    auto db = std::make_unique<Database>(path, ServerDatabaseCodePage());
    const ConnectResult problem = CompanyDatabaseProblem(*db, user, company, dbName);
    // kNotTheCompanyDatabase is tolerated only without a login restriction; any refusal destroys
    // the new database and leaves m_db as it was.
    if (problem != kConnectOk && (problem != kNotTheCompanyDatabase || !m_loginUser.empty())) {
        return problem;
    }
    m_db = std::move(db);
    m_dbName = dbName;
    return kConnectOk;
}

} // namespace corvane::server
