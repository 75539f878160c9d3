// The host's session on the demo company, with its data served by an
// application server object made in this process, as the work center makes it
// when no server on the network is configured.
#pragma once

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/HostData.h"
#include "appserver/ServerClasses.h"
#include "workcenter/HostServices.h"

#include "tests/workcenter/CompanySite.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::host {

// Makes the demo company database in `folder`; answers its path.
inline std::string DemoDatabase(const std::string& folder) {
    server::InitDemoDatabase(folder + "DEMO.db");
    return folder + "DEMO.db";
}

// Opens the company data of DS in DEMO through the server objects this
// process has registered; answers the server's result code.
inline int OpenDemoCompany(Session& session) {
    session.User = "DS";
    session.Company = "DEMO";
    session.DBName = "DEMO";
    return OpenCompanyData(session, CreateOleObject(server::HostDataClass));
}

// Opens the company data of DS in DEMO from the databases of `folder`.
inline void OpenDemoSession(Session& session, const std::string& folder) {
    server::RegisterServerClasses(server::FolderDatabases(folder));
    ASSERT_EQ(OpenDemoCompany(session), server::kConnectOk);
}

// Opens the company data of DS in the demo company of the test site, by the site's route.
inline void OpenDemoSession(Session& session, test::CompanySite& company) {
    company.RegisterServerClasses();
    ASSERT_EQ(OpenDemoCompany(session), server::kConnectOk);
}

} // namespace corvane::host
