// The demo company that the window and host tests talk to, on the engine and
// by the route that $CORVANE_TEST_SITE names:
//
// - unset or "SQLite": the file DEMO.db of the server folder, its server
//   objects made in this process (or served by `appserver serve` when a test
//   asks for the network);
// - "PostgreSQL": a fresh database on the PostgreSQL test cluster
//   ($CORVANE_PG_TEST), made as an administrator makes a site: a login role
//   that may create databases and roles but is no superuser, `appserver init
//   pg:...` (InitDemoCompany) run as that role, which creates the database and
//   its reading role, the server configuration CorvaneS.ini naming it in the
//   server folder, and `appserver serve` on that folder. Every server object
//   this process makes by name (the programs' servers, the lookup server, the
//   transaction manager, the host's company data, the attachment store, the
//   sign-off engine) is then made by that server over gRPC, logged in as the
//   process login (DS unless a test sets another).
//
// ctest runs the suites that talk to the server both ways; their PostgreSQL
// cases carry the prefix "PostgreSQL.".
#pragma once

#include "appserver/CompanySchema.h"
#include "appserver/Confinement.h"
#include "appserver/Credentials.h"
#include "appserver/ServerClasses.h"
#include "contracts/AppServerContract.h"
#include "contracts/AttachmentContract.h"
#include "contracts/HostDataContract.h"
#include "contracts/TransactionContract.h"
#include "contracts/WorkflowContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/Exceptions.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/variant/Dispatch.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"
#include "tests/workcenter/ServedFolder.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace corvane::test {

class CompanySite {
  public:
    // True when $CORVANE_TEST_SITE puts the company on PostgreSQL, behind the network.
    static bool OnPostgreSQL() {
        const char* site = std::getenv("CORVANE_TEST_SITE");
        return site && std::string_view(site) == "PostgreSQL";
    }

    // Makes the demo company of the server folder `folder` (ending in "/").
    explicit CompanySite(std::string folder) : m_folder(std::move(folder)) {
        if (!OnPostgreSQL()) {
            m_locator = m_folder + "DEMO.db";
            server::InitDemoDatabase(m_locator);
            return;
        }
        const char* admin = std::getenv("CORVANE_PG_TEST");
        if (!admin || !*admin) {
            throw Exception(PgScratch::kSkipReason);
        }
        m_admin = admin;
        static std::atomic<int> counter{0};
        const std::string suffix = std::to_string(getpid()) + "_" + std::to_string(counter++);
        m_role = "corvane_site" + suffix;
        m_database = "corvane_company" + suffix;
        std::string host;
        std::string port = "5432";
        std::istringstream words(m_admin);
        for (std::string word; words >> word;) {
            if (word.starts_with("host=")) {
                host = word.substr(5);
            } else if (word.starts_with("port=")) {
                port = word.substr(5);
            }
        }
        server::pg::Connection(m_admin).Exec("CREATE ROLE " + m_role + " LOGIN CREATEDB CREATEROLE PASSWORD '" +
                                             kPassword + "'");
        m_locator = "pg:host=" + host + " port=" + port + " user=" + m_role + " password=" + kPassword +
                    " dbname=" + m_database;
        // The demo users' passwords at the cheapest cost, so that the server checks them quickly; the
        // administrator's init leaves users the credentials hold as they are.
        server::CredentialStore store(server::CredentialStore::PathIn(m_folder), server::HashCost::Minimal);
        store.SetPassword("DS", server::kDemoPassword);
        for (const char* user : {"LI", "WANG"}) {
            store.SetPassword(user, std::string("demo-") + user + "-2026");
        }
        server::InitDemoCompany(m_locator, m_folder);
        WriteFile(m_folder + "CorvaneS.ini", "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" + host + ":" + port +
                                                 "\nMainDBName=" + m_database + "\nMainUserName=" + m_role +
                                                 "\nXXXXXX=" + EncodePassword(kPassword) + "\n");
        m_registry = m_folder + "site-registry.ini";
        WriteFile(m_registry, "[Software\\KTC\\Corvane]\nServerPath=" + m_folder + "\n");
    }
    ~CompanySite() {
        StopServing();
        if (m_setLogin) {
            data::SetProcessLogin("", "", "");
        }
        if (m_database.empty()) {
            return;
        }
        try {
            server::pg::Connection admin(m_admin);
            admin.Exec("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
            admin.Exec("DROP ROLE IF EXISTS " + server::ReadingRole(m_database));
            admin.Exec("DROP ROLE IF EXISTS " + m_role);
        } catch (const std::exception&) {
            // The cluster goes at the end of the run anyway.
        }
    }
    CompanySite(const CompanySite&) = delete;
    CompanySite& operator=(const CompanySite&) = delete;

    // The company database: the file, or the PostgreSQL locator (as the server's user).
    const std::string& Locator() const { return m_locator; }
    const std::string& Folder() const { return m_folder; }

    // Registers the server classes that this process makes by name: in process over the folder's
    // files, or on PostgreSQL made by the folder's server over gRPC (started now when it is not).
    void RegisterServerClasses() {
        if (!OnPostgreSQL()) {
            server::RegisterServerClasses(server::FolderDatabases(m_folder));
            return;
        }
        if (!m_served) {
            Serve();
        }
        if (data::DefaultClientOptions().User.empty()) {
            data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
            m_setLogin = true;
        }
        for (std::string_view name : {contract::appserver::ServerClass, contract::appserver::SocketServerClass,
                                      contract::appserver::LookupServerClass, contract::txn::TransactionClass,
                                      contract::HostDataClass, contract::attachments::StoreClass,
                                      contract::workflow::EngineClass}) {
            RegisterOleObject(name, [port = m_port, className = std::string(name)]() -> DispatchPtr {
                return data::GrpcRemote::Connect("127.0.0.1", port, className, data::DefaultClientOptions());
            });
        }
    }

    // `appserver serve` on the folder (on the port of its last start unless one is given); answers the port.
    int Serve(const std::string& address = "127.0.0.1", int port = 0) {
        m_served = std::make_unique<host::ServedFolder>(m_folder, address, port > 0 ? port : m_port, m_registry);
        m_port = m_served->Port;
        return m_port;
    }
    // While it lives, the server objects this process makes by name on the network route log in as
    // `user` of the demo company with that user's demo password: a test plays several users in one
    // process, where a work center plays one. In process the user is taken as given.
    class LoginAs {
      public:
        explicit LoginAs(const std::string& user) {
            if (OnPostgreSQL()) {
                const data::GrpcClientOptions before = data::DefaultClientOptions();
                m_saved = {before.User, before.Password, before.Company};
                data::SetProcessLogin(user, user == "DS" ? std::string(server::kDemoPassword) : "demo-" + user + "-2026",
                                      "DEMO");
            }
        }
        ~LoginAs() {
            if (m_saved) {
                data::SetProcessLogin(m_saved->User, m_saved->Password, m_saved->Company);
            }
        }
        LoginAs(const LoginAs&) = delete;
        LoginAs& operator=(const LoginAs&) = delete;

      private:
        struct Saved {
            std::string User;
            std::string Password;
            std::string Company;
        };
        std::optional<Saved> m_saved;
    };

    // Stops the server, as when it goes down; the server objects made by name cannot reach it then.
    void StopServing() { m_served.reset(); }
    bool Serving() const { return m_served != nullptr; }
    int Port() const { return m_port; }

  private:
    static constexpr const char* kPassword = "site-secret";

    std::string m_folder;
    std::string m_locator;
    std::string m_admin;
    std::string m_role;
    std::string m_database;
    std::string m_registry;
    std::unique_ptr<host::ServedFolder> m_served;
    int m_port = 0;
    bool m_setLogin = false;
};

} // namespace corvane::test
