// The host's company data through the application server's host-data object,
// made in process and reached over the network: the programs' SQL reaches
// only the tables a program may read, a transaction changes only the
// company's documents, settings and phrases are the session user's own, and
// a session on the network opens only for the user of its login and is opened
// again on the next server of the database when its server stops.

#include "appserver/AppServer.h"
#include "appserver/HostData.h"
#include "appserver/ServerClasses.h"
#include "platform/transport/GrpcTransport.h"
#include "workcenter/HostServices.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"
#include "tests/workcenter/ServedFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::host {
namespace {

enum class Route { InProcess, Network };

// Computations of derived user-defined fields and what QueryUDFData answers for them: the value
// (in the database code page), or a part of the reason it was refused.
struct UdfCase {
    const char* Code;
    std::vector<std::string> Values;
    std::string Value;
    const char* Problem = nullptr;
};

const char* const kUdfComputations =
    "INSERT INTO ADMTM (TM001, TM002, TM003) VALUES "
    "('SUM2', 'shares', 'CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)'), "
    "('ITEMNAME', 'item name', 'SELECT MB002 FROM $$INVMB WHERE MB001 = ?1'), "
    "('LABEL', 'label', '''['' || COALESCE(CAST(?1 AS VARCHAR(20)), '''') || '']'''), "
    "('RATIO', 'ratio', 'CAST(?1 AS NUMERIC) / CAST(?2 AS NUMERIC)'), "
    "('USERS', 'users', 'SELECT PASSWORD FROM ADMUSER'), "
    "('WRITE', 'write', 'DELETE FROM PALNA'), "
    "('TWO', 'two', '1; DELETE FROM PALNA'), "
    "('BARE', 'bare', 'CAST(? AS NUMERIC)')";

std::vector<UdfCase> UdfCases() {
    return {
        {"SUM2", {"0.2", "0.3"}, "0.5"},
        {"ITEMNAME", {"P-1001"}, test::Gb("办公椅")},
        // Values are bound, never pasted into the text; a lookup that finds nothing answers nothing.
        {"ITEMNAME", {"NOPE' OR '1'='1"}, ""},
        {"ITEMNAME", {}, ""},
        {"LABEL", {"01"}, "[01]"},
        {"LABEL", {""}, "[]"},
        // A division by zero fails on either engine; with a value missing there is nothing to compute.
        {"RATIO", {"1", "0"}, "", "RATIO"},
        {"RATIO", {"1", ""}, ""},
        // The wall around the programs' SQL holds for computations too.
        {"USERS", {}, "", "USERS"},
        {"WRITE", {}, "", "WRITE"},
        {"TWO", {}, "", "TWO"},
        {"BARE", {"1"}, "", "?1, ?2"},
        {"NOSUCH", {}, "", "no computation NOSUCH"},
    };
}

Variant QueryUdf(Variant& host, const UdfCase& c) {
    std::vector<Variant> values(c.Values.begin(), c.Values.end());
    Variant counter = host.Get("Com_Counter");
    Variant name = "QueryUDFData";
    Variant args = VarArrayOf({Variant(c.Code), Variant(""), Variant("DEMO"), Variant("N"), VarArrayOf(values)});
    return counter.Call("GETCOUNTER", {VarRef(name), VarRef(args), VarArrayOf({"DEMO", "DEMO"})});
}

void CheckUdfComputations(Variant& host) {
    for (const UdfCase& c : UdfCases()) {
        SCOPED_TRACE(std::string(c.Code) + " with " + std::to_string(c.Values.size()) + " values");
        if (c.Problem) {
            try {
                QueryUdf(host, c);
                ADD_FAILURE() << "the computation was not refused";
            } catch (const Exception& error) {
                EXPECT_NE(std::string(error.what()).find(c.Problem), std::string::npos) << error.what();
            }
            continue;
        }
        Variant answer;
        ASSERT_NO_THROW(answer = QueryUdf(host, c));
        if (c.Value.empty()) {
            EXPECT_TRUE(!answer.IsArray() || VarToStr(answer.At(0).At(0)).empty());
        } else {
            ASSERT_TRUE(answer.IsArray());
            EXPECT_EQ(VarToStr(answer.At(0).At(0)), c.Value);
        }
    }
}

class HostDataRoutes : public testing::TestWithParam<Route> {
protected:
    HostDataRoutes() {
        companyDb.Exec("INSERT INTO ADMUSER VALUES ('CLERK', 'Clerk', 'ADMIN', 'secret');"
                       "INSERT INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
                       "('DEMO', 'CLERK', 'ROVI18', 'Private', '<Private/>');"
                       "INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME) VALUES ('kept', 'CLERK', 'ROVI18'), "
                       "('kept', 'DS', 'ROVI18');");
        server::RegisterServerClasses(server::FolderDatabases(dir.Folder()));
        if (GetParam() == Route::Network) {
            served.emplace(dir.Folder());
            data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
        }
        EXPECT_EQ(Open(*session, "DS"), server::kConnectOk);
        host = Variant(std::make_shared<HostObject>(session, std::make_shared<Pickers>()));
    }
    ~HostDataRoutes() override { data::SetProcessLogin("", "", ""); }

    // Opens the company data for a user by the route of the test.
    int Open(Session& target, const std::string& user) {
        target.User = user;
        target.Company = "DEMO";
        target.DBName = "DEMO";
        const DispatchPtr object =
            served ? DispatchPtr(data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1"}, served->Port,
                                                           std::string(server::HostDataClass),
                                                           data::DefaultClientOptions()))
                   : CreateOleObject(server::HostDataClass);
        return OpenCompanyData(target, object);
    }

    Variant Counter(const std::string& function, const Variant& params) {
        Variant counter = host.Get("Com_Counter");
        Variant name = function;
        Variant args = params;
        return counter.Call("GETCOUNTER", {VarRef(name), VarRef(args), VarArrayOf({"DEMO", "DEMO"})});
    }

    int64_t Count(const std::string& sql) {
        server::Statement count(companyDb, sql);
        return count.Step() ? count.Int(0) : -1;
    }

    test::TempDir dir;
    // The test's own connection, to set rows up and to look at what was saved.
    server::Database companyDb{DemoDatabase(dir.Folder())};
    std::optional<ServedFolder> served;
    std::shared_ptr<Session> session = std::make_shared<Session>();
    Variant host;
};

TEST_P(HostDataRoutes, ProgramSqlReachesOnlyTheTablesAProgramMayRead) {
    struct Case {
        const char* Sql;
        // The first cell of the answer (in the database code page); nullopt when the statement is refused.
        std::optional<std::string> First;
    };
    const Case cases[] = {
        {"SELECT MB002, MB011 FROM $$ADMMB WHERE MB001='ROVI18'", test::Gb("身份类别维护")},
        {"select top 1 NA001 from DEMO..PALNA order by NA001 desc", "03"},
        {"SELECT NA001 FROM PALNA WHERE NA001 = (SELECT MIN(MB001) FROM PALMB) OR NA001='01'", "01"},
        // The users, their groups and rights, and their own rows are no program's to read.
        {"SELECT USER_ID, PASSWORD FROM ADMUSER", std::nullopt},
        {"SELECT NA001 FROM PALNA WHERE NA001 IN (SELECT USER_ID FROM ADMUSER)", std::nullopt},
        {"SELECT NA001 FROM PALNA JOIN ADMUSER ON 1=1", std::nullopt},
        {"WITH u AS (SELECT PASSWORD FROM ADMUSER) SELECT * FROM u", std::nullopt},
        {"SELECT NA001 FROM PALNA UNION SELECT USER_ID FROM ADMUSER", std::nullopt},
        {"SELECT * FROM ADMGROUP", std::nullopt},
        {"SELECT * FROM ADMRIGHT", std::nullopt},
        {"SELECT CONTENT FROM USERDEFINE", std::nullopt},
        {"SELECT PHRASE FROM PHRASE", std::nullopt},
        {"SELECT * FROM CONSAVE", std::nullopt},
        {"SELECT * FROM PROGCAT", std::nullopt},
        {"SELECT * FROM SEQNO", std::nullopt},
        {"SELECT * FROM sqlite_master", std::nullopt},
        // One statement at a time.
        {"SELECT NA001 FROM PALNA; SELECT PASSWORD FROM ADMUSER", std::nullopt},
        {"SELECT NA001 FROM PALNA; DELETE FROM PALNA", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        if (c.First) {
            Variant rows;
            ASSERT_NO_THROW(rows = Counter("SimpleSql", VarArrayOf({c.Sql, "", "DEMO", "N"})));
            ASSERT_TRUE(rows.IsArray());
            EXPECT_EQ(VarToStr(rows.At(0).At(0)), *c.First);
        } else {
            EXPECT_THROW(Counter("SimpleSql", VarArrayOf({c.Sql, "", "DEMO", "N"})), Exception);
        }
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
}

TEST_P(HostDataRoutes, TransactionsChangeOnlyTheCompanysDocuments) {
    const std::pair<const char*, bool> statements[] = {
        {"UPDATE PALNA SET NA003='changed' WHERE NA001='01'", true},
        {"UPDATE ADMUSER SET PASSWORD='' WHERE USER_ID='CLERK'", false},
        {"INSERT INTO ADMRIGHT (SUBJECT, PROGRAM, EX_POWER) VALUES ('CLERK', 'ROVI18', 'YYYYYYYY')", false},
        {"DELETE FROM USERDEFINE", false},
        {"INSERT INTO PALNA (NA001, NA002) SELECT USER_ID, PASSWORD FROM ADMUSER", false},
        {"UPDATE ADMMB SET MB002='x'", false},
        // Only the sign-off engine decides jobs: a program cannot approve one by writing the queue.
        {"UPDATE WDJOBQUE SET WD004='3'", false},
        {"INSERT INTO WDSAR (AR004, AR005, AR006, AR010) VALUES (1, 1, 1, 'Y')", false},
        {"DELETE FROM WDSFL", false},
    };
    for (const auto& [sql, allowed] : statements) {
        SCOPED_TRACE(sql);
        if (allowed) {
            EXPECT_NO_THROW(Counter("TransactionSQL", VarArrayOf({VarArrayOf({sql}), ""})));
        } else {
            EXPECT_THROW(Counter("TransactionSQL", VarArrayOf({VarArrayOf({sql}), ""})), Exception);
        }
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA WHERE NA003='changed'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMUSER WHERE PASSWORD='secret'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMRIGHT WHERE SUBJECT='CLERK'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='CLERK'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WDSFL"), 2);
}

TEST_P(HostDataRoutes, SettingsAndPhrasesAreTheSessionUsersOwn) {
    // The user's own settings and the company's layout are read; another user's are not.
    EXPECT_EQ(Counter("SetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "Mine/Key", "1"})).ToString(), "");
    EXPECT_NE(Counter("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "Mine"})).ToString().find("<Key>1</Key>"),
              std::string::npos);
    EXPECT_NE(Counter("GetUserDefine", VarArrayOf({"DEMO", "", "ROVI18", "FORMAT"})).ToString(), "");
    const Variant refused[] = {
        VarArrayOf({"GetUserDefine", VarArrayOf({"DEMO", "CLERK", "ROVI18", "Private"})}),
        VarArrayOf({"GetUserDefine", VarArrayOf({"OTHER", "DS", "ROVI18", "Mine"})}),
        VarArrayOf({"SetUserDefine", VarArrayOf({"DEMO", "CLERK", "ROVI18", ".", "<Private>taken</Private>"})}),
        VarArrayOf({"SetUserDefine", VarArrayOf({"DEMO", "", "ROVI18", ".", "<FORMAT/>"})}),
    };
    for (const Variant& call : refused) {
        SCOPED_TRACE(VarDebugText(call));
        EXPECT_THROW(Counter(VarToStr(call.At(0)), call.At(1)), Exception);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM USERDEFINE WHERE CONTENT='<Private/>'"), 1);
    // A saved scheme is found by its name for the user's own schemes only.
    Variant validator = host.Get("Com_Validator");
    for (const auto& [creator, found] : {std::pair{"DS", true}, std::pair{"CLERK", false}}) {
        Variant db = "DEMO";
        Variant keys = VarArrayOf({"kept", creator, "ROVI18"});
        Variant data;
        EXPECT_EQ(validator.Call("CheckValue", {"DOCUS", "01", VarRef(db), VarRef(keys), VarRef(data)}).ToBool(), found)
            << creator;
    }
    Variant window = host.Get("Com_F2Window");
    Variant phrase = "";
    EXPECT_THROW(window.Call("GetPhrase2", {"CLERK", "DEMO", 0, VarRef(phrase)}), Exception);
}

TEST_P(HostDataRoutes, AColourDefinitionIsStoredOnlyWhenTheServerCanRunIt) {
    const auto document = [](const std::string& head, const std::string& body = "") {
        return "<colormanager><head>" + head + "</head><body>" + body + "</body></colormanager>";
    };
    const auto condition = [](const std::string& value, const std::string& colours = "colorx=\"0\" bkcolor=\"255\"") {
        return "<component name=\"gdHead\" enable=\"Y\"><condition value=\"" + value + "\" " + colours +
               " msg=\"c\"/></component>";
    };
    struct Case {
        std::string Document;
        const char* Problem; // a part of the server's reason; null when the document is stored
    };
    const Case cases[] = {
        {"<colormanager><head>", "not an XML document"},
        {"<colors/>", "not colormanager"},
        {document("<component enable=\"Y\"/>"), "names no control"},
        {document(condition("1=1", "colorx=\"red\" bkcolor=\"255\"")), "font colour red is not a colour number"},
        {document(condition("1=1", "colorx=\"0\" bkcolor=\"2.5\"")), "background 2.5 is not a colour number"},
        {document(condition("")), "the SQL condition is empty"},
        // What the server would refuse where it puts the condition is refused now, with its reason.
        {document(condition("PALNA.NA001=&apos;01&apos;) OR (1=1")), "parenthesis"},
        {document(condition("NA001=&apos;01&apos;; DELETE FROM PALNA")), "only one statement"},
        {document(condition("NA001 IN (SELECT USER_ID FROM ADMUSER)")), "ADMUSER"},
        {document(condition("NOSUCHCOLUMN=1")), "NOSUCHCOLUMN"},
        {document(condition("NA001=&apos;01&apos;"), "<component name=\"NB003\" enable=\"Y\">"
                                                     "<condition value=\"NA001=&apos;01&apos;\"/></component>"),
         "NA001"},
        // A condition may read the lines and the lookup tables, as the colour rows do.
        {document(condition("NOT EXISTS (SELECT 1 FROM $$PALNB WHERE PALNB.NB001 = PALNA.NA001)", "bold=\"Y\""),
                  "<component name=\"NB003\" enable=\"Y\"><condition value=\"PALNB.NB003 &gt; 0.1 AND "
                  "PALNB.NB002 IN (SELECT MB001 FROM PALMB)\" colorx=\"128\"/></component>"),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Document);
        const std::string before = CompanyData(*session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString();
        const std::string problem = CompanyData(*session, server::hostdata::SetColourDefinition,
                                                {Arg(Variant("ROVI18")), Arg(Variant(c.Document))})
                                        .ToString();
        const std::string after = CompanyData(*session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString();
        if (c.Problem) {
            EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
            EXPECT_EQ(after, before) << "a refused definition leaves the stored one";
        } else {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(after, c.Document);
        }
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH WHERE NH001='ROVI18'"), 1) << "one definition per program";
    // An empty definition removes the program's colours; an unknown program is refused.
    EXPECT_EQ(CompanyData(*session, server::hostdata::SetColourDefinition, {Arg(Variant("rovi18")), Arg(Variant(""))})
                  .ToString(),
              "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH WHERE NH001='ROVI18'"), 0);
    EXPECT_NE(CompanyData(*session, server::hostdata::SetColourDefinition,
                          {Arg(Variant("NOPE01")), Arg(Variant(document(condition("1=1"))))})
                  .ToString(),
              "");

    // Without the right nothing is stored, whatever the document.
    EXPECT_TRUE(CompanyData(*session, server::hostdata::ColourRights).ToBool());
    companyDb.Exec("DELETE FROM ADMRIGHT WHERE PROGRAM='ADMCOLOR'");
    EXPECT_FALSE(CompanyData(*session, server::hostdata::ColourRights).ToBool());
    EXPECT_NE(CompanyData(*session, server::hostdata::SetColourDefinition,
                          {Arg(Variant("ROVI18")), Arg(Variant(document(condition("1=1"))))})
                  .ToString()
                  .find("may not define"),
              std::string::npos);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH"), 0);
}

TEST_P(HostDataRoutes, ADerivedFieldIsComputedOnTheServerWithItsValuesBound) {
    companyDb.Exec(kUdfComputations);
    CheckUdfComputations(host);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
}

TEST_P(HostDataRoutes, ADerivedFieldThatRunsPastTheTimeLimitIsStopped) {
    companyDb.Exec("INSERT INTO ADMTM (TM001, TM002, TM003) VALUES ('SLOW', 'slow', "
                   "'SELECT COUNT(*) FROM ADMMSG a, ADMMSG b, ADMMSG c, ADMMSG d, ADMMSG e, ADMMSG f')");
    const test::ScopedEnv limit("CORVANE_QUERY_LIMIT_MS", "200");
    ASSERT_EQ(Open(*session, "DS"), server::kConnectOk);
    try {
        QueryUdf(host, {"SLOW", {}, ""});
        ADD_FAILURE() << "the computation was not stopped";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("time limit"), std::string::npos) << error.what();
    }
}

TEST_P(HostDataRoutes, ASessionOnTheNetworkOpensOnlyForTheUserOfItsLogin) {
    Session clerk;
    EXPECT_EQ(Open(clerk, "CLERK"), GetParam() == Route::Network ? server::kNotTheLoginUser : server::kConnectOk);
    Session nobody;
    EXPECT_NE(Open(nobody, "NOBODY"), server::kConnectOk);
    EXPECT_FALSE(nobody.Data.IsDispatch());
    EXPECT_THROW(CompanyData(nobody, server::hostdata::Programs), EOleError);
}

// The same checks where the company database is on PostgreSQL: the probe of a condition runs under that
// engine's confinement.
TEST(HostDataOnPostgreSQL, AColourDefinitionIsCheckedThereAndStored) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    server::InitDemoDatabase(pg.Locator());
    test::TempDir dir;
    test::WriteFile(dir.Path() / "CorvaneS.ini", pg.ServerSettings());
    server::RegisterServerClasses(server::ConfiguredDatabases(dir.Folder(), dir.Folder() + "CorvaneS.ini"));
    Session session;
    session.User = "DS";
    session.Company = "DEMO";
    session.DBName = "DEMO";
    ASSERT_EQ(OpenCompanyData(session, CreateOleObject(server::HostDataClass)), server::kConnectOk);
    const auto store = [&](const std::string& condition) {
        return CompanyData(session, server::hostdata::SetColourDefinition,
                           {Arg(Variant("ROVI18")),
                            Arg(Variant("<colormanager><head><component name=\"gdHead\" enable=\"Y\"><condition value=\"" +
                                        condition + "\" bkcolor=\"255\" msg=\"c\"/></component></head></colormanager>"))})
            .ToString();
    };
    EXPECT_NE(store("NA001 IN (SELECT USER_ID FROM ADMUSER)"), "");
    EXPECT_NE(store("NOSUCHCOLUMN=1"), "");
    EXPECT_EQ(store("NOT EXISTS (SELECT 1 FROM $$PALNB WHERE PALNB.NB001 = PALNA.NA001)"), "");
    EXPECT_NE(CompanyData(session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString().find("NOT EXISTS"),
              std::string::npos);
}

// Computations run under PostgreSQL's confinement and give the same values and refusals.
TEST(HostDataOnPostgreSQL, ADerivedFieldIsComputedThereAlike) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    server::InitDemoDatabase(pg.Locator());
    {
        server::Database db(pg.Locator());
        db.Exec(kUdfComputations);
    }
    test::TempDir dir;
    test::WriteFile(dir.Path() / "CorvaneS.ini", pg.ServerSettings());
    server::RegisterServerClasses(server::ConfiguredDatabases(dir.Folder(), dir.Folder() + "CorvaneS.ini"));
    auto session = std::make_shared<Session>();
    session->User = "DS";
    session->Company = "DEMO";
    session->DBName = "DEMO";
    ASSERT_EQ(OpenCompanyData(*session, CreateOleObject(server::HostDataClass)), server::kConnectOk);
    Variant host = Variant(std::make_shared<HostObject>(session, std::make_shared<Pickers>()));
    CheckUdfComputations(host);
}

TEST(HostDataFailover, TheSessionIsOpenedAgainOnTheNextServer) {
    test::TempDir dir;
    DemoDatabase(dir.Folder());
    std::optional<ServedFolder> first;
    first.emplace(dir.Folder());
    ServedFolder second(dir.Folder(), "127.0.0.2", first->Port);
    data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
    struct Logout {
        ~Logout() { data::SetProcessLogin("", "", ""); }
    } logout;
    Session session;
    session.User = "DS";
    session.Company = "DEMO";
    session.DBName = "DEMO";
    ASSERT_EQ(OpenCompanyData(session, data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"},
                                                                 first->Port, std::string(server::HostDataClass),
                                                                 data::DefaultClientOptions())),
              server::kConnectOk);
    const auto firstType = [&session] {
        const Variant rows = RunSimpleSql(session, "SELECT NA001 FROM PALNA ORDER BY NA001", "NA001");
        return rows.IsArray() ? VarToStr(rows.At(0).At(0)) : std::string();
    };
    EXPECT_EQ(firstType(), "01");
    first.reset();
    EXPECT_EQ(firstType(), "01");
}

INSTANTIATE_TEST_SUITE_P(Routes, HostDataRoutes, testing::Values(Route::InProcess, Route::Network),
                         [](const testing::TestParamInfo<Route>& info) {
                             return info.param == Route::Network ? "Network" : "InProcess";
                         });

} // namespace
} // namespace corvane::host
