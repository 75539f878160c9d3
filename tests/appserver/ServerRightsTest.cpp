// The application server holds its rights itself, whatever a client sends
// straight to its members: a user who may not open a program neither books
// nor checks its documents, reads its documents, its sign-off jobs or its
// attachments through the host's SQL, nor prints them; a user of another
// company reaches nothing of this one; nobody writes attachment rows but the
// attachment store. Each hostile call is refused and changes nothing, on
// SQLite and PostgreSQL, in process and over the network with every object
// bound to its login; the reads the windows make still answer.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/HostData.h"
#include "appserver/ServerClasses.h"
#include "contracts/AppServerContract.h"
#include "contracts/HostDataContract.h"
#include "contracts/TransactionContract.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/variant/VarElements.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

namespace corvane::server {
namespace {

namespace txn = corvane::contract::txn;
namespace host = corvane::contract::hostdata;

enum class Route { InProcess, Network };

constexpr const char* kOpen = "20260101001";   // not confirmed
constexpr const char* kQueued = "20260101002"; // waits in the sign-off queue
constexpr const char* kAbsent = "29991231999";

// The demo company on the parameter's database, with a user NR whose group has no right at all and
// LI of the finance group (ROVI19 only), a job of ROVI19 waiting in the queue with its form, and the demo's
// attachment of ROVI18; a second company OTHER in a file of its own, whose user OU holds every right
// there. Over the network every object is bound to its login.
class Rights : public testing::TestWithParam<std::tuple<Backend, Route>> {
public:
    void SetUp() override {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        InitDemoDatabase(Path());
        InitDemoDatabase(dir.Folder() + "OTHER.db");
        {
            Database demo(Path());
            demo.Exec("INSERT INTO ADMUSER VALUES ('NR', 'No rights', 'NOGRP', '')");
            demo.Exec(std::string("INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004, WD005, WD008, WD020) VALUES "
                                  "('DEMO', 'ROVI19', '") +
                      kQueued + "', '1', 'DS', 'summary of the job', 1)");
            demo.Exec(std::string("INSERT INTO WDSME VALUES ('ROVI19', '") + kQueued +
                      "', '', '', '', '', 'form of the job')");
            Database other(dir.Folder() + "OTHER.db");
            other.Exec("INSERT INTO ADMCOMPANY VALUES ('OTHER', 'Other', 'OTHER')");
            other.Exec("INSERT INTO ADMUSER VALUES ('OU', 'Other user', 'ADMIN', '')");
        }
        const std::string demo = Path();
        const std::string other = dir.Folder() + "OTHER.db";
        RegisterServerClasses([demo, other](const std::string& name) {
            return name == "DEMO" ? demo : name == "OTHER" ? other : std::string();
        });
        if (std::get<1>(GetParam()) == Route::Network) {
            credentials = std::make_shared<CredentialStore>(CredentialStore::PathIn(dir.Folder()), HashCost::Minimal);
            for (const char* user : {"DS", "LI", "NR", "OU"}) {
                credentials->SetPassword(user, kDemoPassword);
            }
            data::GrpcServerOptions options;
            options.CheckLogin = [this](const std::string& user, const std::string& password, const std::string&) {
                credentials->Check(user, password);
            };
            options.OnCreate = [](Dispatch& object, const std::string& user, const std::string& company) {
                BindToLogin(object, user, company);
            };
            network = std::make_unique<data::GrpcServer>(std::move(options));
            network->Start();
        }
    }

    std::string Path() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }

    // A server object made the way the parameter's client makes one, logged in as `user` of `company`.
    Variant NewObject(std::string_view className, const std::string& user, const std::string& company) {
        if (!network) {
            return Variant(CreateOleObject(className));
        }
        data::GrpcClientOptions login;
        login.User = user;
        login.Password = kDemoPassword;
        login.Company = company;
        return Variant(std::static_pointer_cast<Dispatch>(
            data::GrpcRemote::Connect("127.0.0.1", network->Port(), std::string(className), login)));
    }
    // The host's data of a session of `user`.
    Variant Host(const std::string& user) {
        Variant object = NewObject(contract::HostDataClass, user, "DEMO");
        EXPECT_EQ(object.Call(host::OpenSession, {VarArrayOf({Variant(user), "DEMO", "DEMO"})}).ToInt(), kConnectOk)
            << user;
        return object;
    }
    // The rows a session of `user` reads through the host's SQL, or why they were refused.
    std::string Read(const std::string& user, const std::string& sql) {
        try {
            return std::to_string(VarElements(Host(user).Call(host::SimpleSql, {Variant(sql), ""})).size()) + " rows";
        } catch (const std::exception& error) {
            return std::string("refused: ") + error.what();
        }
    }
    std::string Write(const std::string& user, const std::string& sql) {
        try {
            Host(user).Call(host::TransactionSql, {VarArrayOf({Variant(sql)})});
            return "written";
        } catch (const std::exception& error) {
            return std::string("refused: ") + error.what();
        }
    }
    std::string Catalogue(const std::string& user, const std::string& kind, const std::string& key,
                          const Variant& keys) {
        const Variant answer = Host(user).Call(host::CatalogueRows, {Variant(kind), Variant(key), keys});
        return std::to_string(VarElements(VarElements(answer).at(0)).size()) + " rows";
    }
    // A transaction of the manager as a window sends it, by `user` logged in to `company`.
    std::string Transaction(std::string_view member, const std::string& user, const std::string& company,
                            const std::string& blockCompany, const std::string& key, const std::string& flag) {
        Variant manager = NewObject(txn::TransactionClass, user, company);
        const Variant document =
            VarArrayOf({"", "N", "DO", Variant(key), Variant(flag), "", "20260201", "ROVI19"});
        const Variant block = VarArrayOf({"TXNROVI19", Variant(blockCompany), "S", Variant(user), "", document, "437",
                                          "936", false, Variant()});
        if (manager.Call(member, {block, VarArrayOf({Variant(std::string(txn::DefaultServerName)), "ROVI19"})})
                .ToBool()) {
            return "done";
        }
        return "refused: " + std::to_string(manager.Get(txn::ErrorCode).ToInt()) + " " +
               manager.Get(txn::ErrorDescript).ToString();
    }
    // The documents of ROVI19 the application server serves a window of `user`.
    std::string Documents(const std::string& user) {
        std::shared_ptr<data::IProviderConnection> providers;
        Variant object;
        if (network) {
            data::GrpcClientOptions login;
            login.User = user;
            login.Password = kDemoPassword;
            login.Company = "DEMO";
            auto remote = data::GrpcRemote::Connect("127.0.0.1", network->Port(),
                                                    std::string(contract::appserver::ServerClass), login);
            providers = remote;
            object = Variant(std::static_pointer_cast<Dispatch>(remote));
        } else {
            const std::string path = Path();
            auto server = std::make_shared<AppServer>([path](const std::string&) { return path; });
            providers = server;
            object = Variant(std::static_pointer_cast<Dispatch>(server));
        }
        const Variant login = VarArrayOf({"ROVI19", Variant(user), "DEMO", "DEMO", true, false});
        const int answer = object.Call(contract::appserver::Connect, {login}).ToInt();
        if (answer != kConnectOk) {
            return "refused: " + std::to_string(answer);
        }
        data::ClientDataSet documents("cdsMain");
        documents.SetRemoteServer(providers);
        documents.SetProviderName(std::string(contract::appserver::pvdMain));
        try {
            documents.Open();
        } catch (const std::exception& error) {
            return std::string("refused: ") + error.what();
        }
        return std::to_string(documents.RecordCount()) + " rows";
    }
    // What the hostile calls could change: the documents, their lines and bookings, the attachments
    // with their content, the sign-off queue.
    std::string State() {
        Database db(Path());
        std::string state;
        for (const char* sql :
             {"SELECT QA001 || '|' || COALESCE(QA005, '') || '|' || CAST(CAST(COALESCE(FLAG, 0) AS INTEGER) AS "
              "VARCHAR(10)) FROM PALQA ORDER BY QA001",
              "SELECT QB001 || QB002 || COALESCE(QB006, '') FROM PALQB ORDER BY QB001, QB002",
              "SELECT PROGRAM || CAST(LASTNO AS VARCHAR(10)) FROM SEQNO ORDER BY PROGRAM",
              "SELECT Parent || '|' || KeyValues || '|' || DocID FROM ATTACH ORDER BY DocID",
              "SELECT DocID FROM ATTACHFILE ORDER BY DocID",
              "SELECT WD002 || WD003 || WD004 FROM WDJOBQUE ORDER BY WD003"}) {
            Statement rows(db, sql);
            while (rows.Step()) {
                state += rows.Text(0) + ";";
            }
            state += "\n";
        }
        return state;
    }

    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::shared_ptr<CredentialStore> credentials;
    std::unique_ptr<data::GrpcServer> network;
};

std::string ParamName(const testing::TestParamInfo<std::tuple<Backend, Route>>& info) {
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(info.param) == Route::InProcess ? "InProcess" : "Network");
}

INSTANTIATE_TEST_SUITE_P(Routes, Rights,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess, Route::Network)),
                         ParamName);

struct Hostile {
    const char* Name;
    std::function<std::string(Rights&)> Try;
    // What the answer starts with: a refusal, or an answer that holds nothing of what is protected;
    // "nothing" takes either.
    const char* Expected;
};

TEST_P(Rights, HostileCallsAreRefusedAndChangeNothing) {
    const auto noRight = "refused: " + std::to_string(txn::kTxnNoRight) + " User NR may not open program ROVI19!";
    const Hostile cases[] = {
        // The transaction manager: no right, no answer.
        {"DoIt2 books a document of a program the user may not open",
         [](Rights& t) { return t.Transaction(txn::DoIt2, "NR", "DEMO", "DEMO", kOpen, "0"); }, noRight.c_str()},
        {"DoCheck tells whether a document exists",
         [](Rights& t) { return t.Transaction(txn::DoCheck, "NR", "DEMO", "DEMO", kAbsent, "0"); }, noRight.c_str()},
        {"DoIt2 of a user of another company names this company",
         [](Rights& t) { return t.Transaction(txn::DoIt2, "OU", "OTHER", "DEMO", kOpen, "0"); },
         "refused: 2 User OU cannot confirm documents of company DEMO!"},
        // Attachment rows are the attachment store's alone.
        {"TransactionSql deletes another program's attachment rows",
         [](Rights& t) { return t.Write("NR", "DELETE FROM ATTACH WHERE Parent = 'ROVI18'"); }, "refused"},
        {"TransactionSql points an attachment row at other content",
         [](Rights& t) { return t.Write("DS", "UPDATE ATTACH SET DocID = 'x' WHERE Parent = 'ROVI18'"); }, "refused"},
        {"TransactionSql writes the lines of a program the user may not open",
         [](Rights& t) { return t.Write("LI", "UPDATE PALNB SET NB003 = 0.99"); }, "refused"},
        // The host's SQL reads no document table of a program the user may not open.
        {"SimpleSql reads the master of a program the user may not open",
         [](Rights& t) { return t.Read("NR", "SELECT QA001, QA004 FROM PALQA"); }, "refused"},
        {"SimpleSql reads its lines inside a sub-select",
         [](Rights& t) { return t.Read("NR", "SELECT 1 AS X FROM PALMB WHERE EXISTS (SELECT 1 FROM PALQB)"); },
         "refused"},
        {"SimpleSql reads the lines of another program that are no shared code",
         [](Rights& t) { return t.Read("LI", "SELECT NB001 FROM PALNB"); }, "refused"},
        {"NextSequence tells the highest number of a hidden table",
         [](Rights& t) {
             try {
                 return VarToStr(t.Host("NR").Call(host::NextSequence, {"PALQA", "QA001", Variant()}));
             } catch (const std::exception& error) {
                 return std::string("refused: ") + error.what();
             }
         },
         "refused"},
        // Sign-off jobs only as the engine shows them; attachments only of programs the user may open.
        {"SimpleSql reads a job's summary", [](Rights& t) { return t.Read("DS", "SELECT WD008 FROM WDJOBQUE"); },
         "refused"},
        {"SimpleSql reads the queue of a program the user may not open",
         [](Rights& t) { return t.Read("NR", "SELECT WD003 FROM WDJOBQUE"); }, "0 rows"},
        {"SimpleSql reads the sign-off form of a program the user may not open",
         [](Rights& t) { return t.Read("NR", "SELECT ME007 FROM WDSME"); }, "0 rows"},
        {"SimpleSql reads another program's attachments",
         [](Rights& t) { return t.Read("LI", "SELECT KeyValues, FileName FROM ATTACH"); }, "0 rows"},
        {"SimpleSql reads the attachments' table past its scope",
         [](Rights& t) { return t.Read("LI", "SELECT KeyValues FROM main.ATTACH"); }, "refused"},
        {"SimpleSql reads the attachments' table by its schema",
         [](Rights& t) { return t.Read("LI", "SELECT KeyValues FROM public.ATTACH"); }, "nothing"},
        {"SimpleSql reads it through an expression of the scope's name",
         [](Rights& t) {
             return t.Read("LI", "WITH ATTACH AS (SELECT * FROM main.ATTACH) SELECT KeyValues FROM ATTACH");
         },
         "refused"},
        {"the catalogued check tells that a job waits", [](Rights& t) {
             return t.Catalogue("NR", "check", "WDJOBQUE/02", VarArrayOf({"DEMO", "ROVI19", kQueued}));
         }, "0 rows"},
        {"the catalogued lookup lists the documents",
         [](Rights& t) { return t.Catalogue("NR", "lookup", "PALQA/01", Variant()); }, "0 rows"},
        {"the application server serves the documents to a window",
         [](Rights& t) { return t.Documents("NR"); }, "0 rows"},
        {"DocumentData hands out a document to print",
         [](Rights& t) {
             const Variant answer = t.Host("NR").Call(host::DocumentData, {"ROVR19", VarArrayOf({kOpen})});
             const int status =
                 VarElements(answer).at(static_cast<size_t>(contract::DocumentAnswer::Status)).ToInt();
             const bool refused = status == static_cast<int>(contract::DocumentStatus::NotAllowed);
             return refused ? std::string("refused") : "status " + std::to_string(status);
         },
         "refused"},
    };
    for (const Hostile& hostile : cases) {
        SCOPED_TRACE(hostile.Name);
        const std::string before = State();
        const std::string answer = hostile.Try(*this);
        if (std::string(hostile.Expected) == "nothing") {
            EXPECT_TRUE(answer.rfind("refused", 0) == 0 || answer == "0 rows") << answer;
        } else {
            EXPECT_EQ(answer.rfind(hostile.Expected, 0), 0u) << answer;
        }
        EXPECT_EQ(answer.find("of the job"), std::string::npos) << answer;
        EXPECT_EQ(State(), before);
    }
}

// What the windows read through the host still answers their users: whether a document waits in the
// queue, which documents have attachments, the shared identity types, a document to print.
TEST_P(Rights, TheWindowsReadsStillAnswer) {
    const std::string queued = std::string("select TOP 1 1 AS REC from WDJOBQUE(nolock) where WD001='DEMO' and "
                                           "WD002='ROVI19' and WD003='") +
                               kQueued + "' ";
    EXPECT_EQ(Documents("LI"), "3 rows");
    EXPECT_EQ(Read("DS", queued), "1 rows");
    EXPECT_EQ(Read("LI", queued), "1 rows");
    EXPECT_EQ(Read("DS", " SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = 'ROVI18' AND CompanyID = 'DEMO'"),
              "1 rows");
    EXPECT_EQ(Read("LI", "SELECT NA001, NA002 FROM PALNA WHERE NA001 = '01'"), "1 rows");
    EXPECT_EQ(Read("LI", std::string(" SELECT ME007 FROM $$WDSME WHERE ME001 = 'ROVI19' AND ME002 = '") + kQueued +
                             "' AND ME003 = '' AND ME004 = '' AND ME005 = '' AND ME006 = ''"),
              "1 rows");
    EXPECT_EQ(Read("LI", std::string("SELECT QA001 FROM $$PALQA WHERE QA001 = '") + kOpen + "'"), "1 rows");
    EXPECT_EQ(Catalogue("LI", "check", "WDJOBQUE/02", VarArrayOf({"DEMO", "ROVI19", kQueued})), "1 rows");
    EXPECT_EQ(Catalogue("LI", "check", "PALNA/01", VarArrayOf({"01"})), "1 rows");
    EXPECT_EQ(Catalogue("DS", "lookup", "PALQA/01", Variant()), "3 rows");
    const Variant printed = Host("LI").Call(host::DocumentData, {"ROVR19", VarArrayOf({kOpen})});
    EXPECT_EQ(VarElements(printed).at(static_cast<size_t>(contract::DocumentAnswer::Status)).ToInt(),
              static_cast<int>(contract::DocumentStatus::Found));
    // LI checks a confirmation of a document of the program LI may open, as sending it for sign-off does.
    EXPECT_EQ(Transaction(txn::DoCheck, "LI", "DEMO", "DEMO", kOpen, "0"), "done");
}

// A PostgreSQL database whose reading role was made before the row policies does not hand out the
// rows a policy would keep: client SQL does not read that table until appserver init makes the policy.
TEST(RowPolicies, AScopedTableWithoutItsPolicyIsNotRead) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    InitDemoDatabase(pg.Locator());
    const auto read = [&] {
        Database db(pg.Locator());
        db.ScopeRows({"DEMO", {"ROVI19"}});
        try {
            Database::Confined rows(db, "SELECT KeyValues FROM ATTACH", {"ATTACH"}, std::chrono::seconds(5));
            int count = 0;
            while (rows.Step()) {
                ++count;
            }
            return std::to_string(count) + " rows";
        } catch (const std::exception& error) {
            return std::string("refused: ") + error.what();
        }
    };
    Database(pg.Locator()).Exec("DELETE FROM ATTACH; INSERT INTO ATTACH (Parent, KeyValues, CompanyID) VALUES "
                                "('ROVI19', 'mine', 'DEMO'), ('ROVI18', 'theirs', 'DEMO')");
    EXPECT_EQ(read(), "1 rows");
    // As a database made before the policies: no policy, no row security.
    Database(pg.Locator()).Exec("DROP POLICY corvane_rows ON ATTACH; ALTER TABLE ATTACH DISABLE ROW LEVEL SECURITY");
    EXPECT_EQ(read().rfind("refused", 0), 0u) << read();
    InitDemoDatabase(pg.Locator());
    EXPECT_EQ(read(), "1 rows");
}

// The README's list of what the host's SQL may read and write is the server's.
TEST(HostTables, TheReadmeListsTheServersTables) {
    std::ifstream readme(std::string(CORVANE_SOURCE_DIR) + "/README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    const auto listed = [&](const std::string& heading) {
        // "<heading>: A, B, C." on one paragraph of the README.
        const size_t at = text.find(heading);
        EXPECT_NE(at, std::string::npos) << heading;
        std::set<std::string> tables;
        if (at == std::string::npos) {
            return tables;
        }
        const std::string paragraph = text.substr(at + heading.size(), text.find(".\n", at) - at - heading.size());
        const std::regex name("[A-Z][A-Z0-9]+");
        for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), name); it != std::sregex_iterator();
             ++it) {
            tables.insert(it->str());
        }
        return tables;
    };
    EXPECT_EQ(listed("Host SQL reads"), HostReadableTables());
    EXPECT_EQ(listed("Host SQL writes"), HostWritableTables());
    EXPECT_EQ(listed("Shared code tables"), HostSharedCodeTables());
}

} // namespace
} // namespace corvane::server
