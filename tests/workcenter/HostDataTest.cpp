// The host's company data through the application server's host-data object,
// made in process and reached over the network: the programs' SQL reaches
// only the tables a program may read, a transaction changes only the
// company's documents, settings and phrases are the session user's own, and
// a session on the network opens only for the user of its login and is opened
// again on the next server of the database when its server stops.

#include "appserver/AppServer.h"
#include "appserver/HostData.h"
#include "appserver/ServerClasses.h"
#include "platform/sys/SysUtils.h"
#include "platform/transport/GrpcTransport.h"
#include "workcenter/HostServices.h"
#include "workcenter/UdfDefinitionDocument.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"
#include "tests/workcenter/ServedFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::host {
namespace {

// The two ways each parameterised test reaches the host-data object: made in this process by its
// class name, or over gRPC to a served folder. Open picks between them by whether port is 0.
enum class Route { InProcess, Network };

// Computations of derived user-defined fields and what QueryUDFData answers for them: the value
// (in the database code page), or a part of the reason it was refused.
struct UdfCase {
    // The computation's code as stored in ADMTM, which QueryUDFData is asked for.
    const char* Code;
    // The related values, bound in order to ?1, ?2 and so on; an empty string stands for a missing
    // value.
    std::vector<std::string> Values;
    // The expected first cell of the answer; empty means the answer is either no array at all or
    // an array whose first cell is empty.
    std::string Value;
    // When set, the call must throw and the error text must contain this part; Value is then
    // ignored.
    const char* Problem = nullptr;
};

// Seeds ADMTM with one row per computation (code, label, SQL text). Inside the C++ string each
// doubled quote is one quote of an SQL literal, so LABEL is stored as '[' || COALESCE(CAST(?1 AS
// VARCHAR(20)), '') || ']'. SUM2, ITEMNAME, LABEL and RATIO must run; USERS, WRITE, TWO, BARE and
// PEEK must be refused; NOSUCH has no row at all.
const char* const kUdfComputations =
    "INSERT INTO ADMTM (TM001, TM002, TM003) VALUES "
    "('SUM2', 'shares', 'CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)'), "
    "('ITEMNAME', 'item name', 'SELECT MB002 FROM $$INVMB WHERE MB001 = ?1'), "
    "('LABEL', 'label', '''['' || COALESCE(CAST(?1 AS VARCHAR(20)), '''') || '']'''), "
    "('RATIO', 'ratio', 'CAST(?1 AS NUMERIC) / CAST(?2 AS NUMERIC)'), "
    "('USERS', 'users', 'SELECT PASSWORD FROM ADMUSER'), "
    "('WRITE', 'write', 'DELETE FROM PALNA'), "
    "('TWO', 'two', '1; DELETE FROM PALNA'), "
    "('BARE', 'bare', 'CAST(? AS NUMERIC)'), "
    "('PEEK', 'peek', 'CASE WHEN ?1 = ''1'' THEN NULL ELSE (SELECT USER_NAME FROM ADMUSER WHERE USER_ID = ?1) END')";

// Built fresh on each call so that both the parameterised suite and the PostgreSQL test share one
// list. Worked example: SUM2 with "0.2" and "0.3" casts both to NUMERIC and answers "0.5"; LABEL
// with "01" answers "[01]", and with "" the COALESCE still yields "[]".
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
        // A table behind a comparison with a value is found whatever the value is.
        {"PEEK", {"DS"}, "", "PEEK"},
        {"NOSUCH", {}, "", "no computation NOSUCH"},
    };
}

// Calls QueryUDFData through the host's Com_Counter object, the way a program's window asks for a
// derived field. The name and argument array go by reference because GETCOUNTER takes them as
// VarRef, so they must be locals.
Variant QueryUdf(Variant& host, const UdfCase& c) {
    // Each related value becomes a string Variant, in the order the computation numbers them.
    std::vector<Variant> values(c.Values.begin(), c.Values.end());
    Variant counter = host.Get("Com_Counter");
    Variant name = "QueryUDFData";
    // The code, then "", "DEMO" and "N" as the fixed arguments, then the values as one nested
    // array.
    Variant args = VarArrayOf({Variant(c.Code), Variant(""), Variant("DEMO"), Variant("N"), VarArrayOf(values)});
    return counter.Call("GETCOUNTER", {VarRef(name), VarRef(args), VarArrayOf({"DEMO", "DEMO"})});
}

// Runs every UdfCase against one host object. Refused cases are caught and matched by text; a call
// that returns instead is reported and the loop goes on. Accepted cases must not throw at all, and
// a throw there ends the test, since ASSERT_NO_THROW returns from this function.
void CheckUdfComputations(Variant& host) {
    for (const UdfCase& c : UdfCases()) {
        // Names the code and the number of values in any failure message raised inside this
        // iteration.
        SCOPED_TRACE(std::string(c.Code) + " with " + std::to_string(c.Values.size()) + " values");
        if (c.Problem) {
            try {
                QueryUdf(host, c);
                // Reached only when QueryUdf returned; a refused case that answers normally is a
                // failure.
                ADD_FAILURE() << "the computation was not refused";
            } catch (const Exception& error) {
                // Only the corvane Exception type is caught here, so the check relies on refusals
                // arriving as that type; the expected part can sit anywhere in the message.
                EXPECT_NE(std::string(error.what()).find(c.Problem), std::string::npos) << error.what();
            }
            continue;
        }
        Variant answer;
        // Assigned inside the macro so that a throw is reported as a failure rather than aborting
        // the whole run.
        ASSERT_NO_THROW(answer = QueryUdf(host, c));
        if (c.Value.empty()) {
            // Accepts both shapes an empty answer may take, so RATIO with a missing value or
            // ITEMNAME finding no row need not produce any particular one.
            EXPECT_TRUE(!answer.IsArray() || VarToStr(answer.At(0).At(0)).empty());
        } else {
            ASSERT_TRUE(answer.IsArray());
            // A non-empty expectation requires an array, and compares its first row's first cell
            // as a string.
            EXPECT_EQ(VarToStr(answer.At(0).At(0)), c.Value);
        }
    }
}

// Every test here runs twice, once per Route, through the instantiation at the end. Members are
// built in declaration order, so the temporary folder exists before the company is made in it, and
// the company's locator exists before the test opens its own connection.
class HostDataRoutes : public testing::TestWithParam<Route> {
protected:
    HostDataRoutes() {
        // Seeds a second user CLERK with a private setting and two saved schemes called 'kept',
        // one each for CLERK and DS, so the tests can show that a session logged in as DS sees
        // only its own rows.
        companyDb.Exec("INSERT INTO ADMUSER VALUES ('CLERK', 'Clerk', 'ADMIN', 'secret');"
                       "INSERT INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
                       "('DEMO', 'CLERK', 'ROVI18', 'Private', '<Private/>');"
                       "INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME) VALUES ('kept', 'CLERK', 'ROVI18'), "
                       "('kept', 'DS', 'ROVI18');");
        // On SQLite this registers the in-process server classes; on PostgreSQL it also starts the
        // folder's server and sets the process login to DS when none is set.
        company.RegisterServerClasses();
        if (GetParam() == Route::Network) {
            // Reuses the server RegisterServerClasses may already have started; otherwise it
            // starts one and keeps its port, which then sends Open over gRPC.
            port = company.Serving() ? company.Port() : company.Serve();
            // Network sessions authenticate with the process login, so DS is the login user the
            // server checks session users against.
            data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
        }
        // Every test starts with the shared session open as DS; a failure here is recorded, but
        // the test body still runs.
        EXPECT_EQ(Open(*session, "DS"), server::kConnectOk);
        // The host object is what a program talks to; Com_Counter, Com_Validator and Com_F2Window
        // are taken from it.
        host = Variant(std::make_shared<HostObject>(session, std::make_shared<Pickers>()));
    }
    // Clears the process login so later tests start without one. The members, and with them the
    // company's server and database, are destroyed only after this body runs.
    ~HostDataRoutes() override { data::SetProcessLogin("", "", ""); }

    // Opens the company data for a user by the route of the test.
    int Open(Session& target, const std::string& user) {
        // OpenCompanyData reads user, company and database name from the session, so they are set
        // before the object is made.
        target.User = user;
        target.Company = "DEMO";
        target.DBName = "DEMO";
        const DispatchPtr object =
            port > 0 ? DispatchPtr(data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1"}, port,
                                                           std::string(server::HostDataClass),
                                                           data::DefaultClientOptions()))
                   : CreateOleObject(server::HostDataClass);
        // Answers the server's connect code, kConnectOk on success; on failure the session's Data
        // is left without a dispatch object.
        return OpenCompanyData(target, object);
    }

    // Runs any GETCOUNTER function by name. Copies into locals because the call takes the name and
    // arguments by reference.
    Variant Counter(const std::string& function, const Variant& params) {
        Variant counter = host.Get("Com_Counter");
        Variant name = function;
        Variant args = params;
        return counter.Call("GETCOUNTER", {VarRef(name), VarRef(args), VarArrayOf({"DEMO", "DEMO"})});
    }

    // Reads through the test's own connection, past every host-data rule, so it shows what was
    // really stored. Answers -1 when the statement gives no row.
    int64_t Count(const std::string& sql) {
        server::Statement count(companyDb, sql);
        return count.Step() ? count.Int(0) : -1;
    }

    test::TempDir dir;
    // The test's own connection, to set rows up and to look at what was saved.
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    // The port of the server on the network that the route takes; 0 in process.
    int port = 0;
    std::shared_ptr<Session> session = std::make_shared<Session>();
    Variant host;
};

// SimpleSql answers rows for reads of the company's documents and throws for anything touching the
// users, rights, settings, catalogue tables or more than one statement.
TEST_P(HostDataRoutes, ProgramSqlReachesOnlyTheTablesAProgramMayRead) {
    struct Case {
        const char* Sql;
        // The first cell of the answer (in the database code page); nullopt when the statement is refused.
        std::optional<std::string> First;
    };
    // The accepted cases show the forms a program may use: the $$ table prefix, a DEMO.. qualified
    // name with TOP, and a subquery on a lookup table. Each refused case hides ADMUSER or another
    // system table in a different place of the statement.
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
            // Each accepted statement is sent with "", "DEMO" and "N" after the SQL text.
            ASSERT_NO_THROW(rows = Counter("SimpleSql", VarArrayOf({c.Sql, "", "DEMO", "N"})));
            ASSERT_TRUE(rows.IsArray());
            EXPECT_EQ(VarToStr(rows.At(0).At(0)), *c.First);
        } else {
            // A refusal must arrive as an Exception on both routes, whatever the statement tried.
            EXPECT_THROW(Counter("SimpleSql", VarArrayOf({c.Sql, "", "DEMO", "N"})), Exception);
        }
    }
    // PALNA still has its three demo rows, so the DELETE after the first statement of the last
    // case never ran.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
}

// TransactionSQL takes an array of statements and writes only document tables; system and sign-off
// tables are refused with an exception.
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
            // The statements go one per call, each wrapped in its own array, followed by an empty
            // second argument.
            EXPECT_NO_THROW(Counter("TransactionSQL", VarArrayOf({VarArrayOf({sql}), ""})));
        } else {
            EXPECT_THROW(Counter("TransactionSQL", VarArrayOf({VarArrayOf({sql}), ""})), Exception);
        }
    }
    // Only the permitted update took effect.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA WHERE NA003='changed'"), 1);
    // The password CLERK got in the fixture is unchanged.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMUSER WHERE PASSWORD='secret'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMRIGHT WHERE SUBJECT='CLERK'"), 0);
    // CLERK's private setting survived the refused DELETE FROM USERDEFINE.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='CLERK'"), 1);
    // The INSERT that copied users into PALNA left no rows.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
    // The two sign-off rows the demo company holds are still there.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WDSFL"), 2);
}

// The setting, scheme and phrase calls all check the session user and company, so DS may not read
// or write CLERK's rows or another company's.
TEST_P(HostDataRoutes, SettingsAndPhrasesAreTheSessionUsersOwn) {
    // The user's own settings and the company's layout are read; another user's are not.
    EXPECT_EQ(Counter("SetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "Mine/Key", "1"})).ToString(), "");
    // Reading the parent node "Mine" back gives the value just stored under "Mine/Key" as the
    // element <Key>1</Key>.
    EXPECT_NE(Counter("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "Mine"})).ToString().find("<Key>1</Key>"),
              std::string::npos);
    EXPECT_NE(Counter("GetUserDefine", VarArrayOf({"DEMO", "", "ROVI18", "FORMAT"})).ToString(), "");
    // Each entry is a function name and its argument array: CLERK's private setting, DS's setting
    // under company OTHER, and writes to CLERK's setting and to the company's layout.
    const Variant refused[] = {
        VarArrayOf({"GetUserDefine", VarArrayOf({"DEMO", "CLERK", "ROVI18", "Private"})}),
        VarArrayOf({"GetUserDefine", VarArrayOf({"OTHER", "DS", "ROVI18", "Mine"})}),
        VarArrayOf({"SetUserDefine", VarArrayOf({"DEMO", "CLERK", "ROVI18", ".", "<Private>taken</Private>"})}),
        VarArrayOf({"SetUserDefine", VarArrayOf({"DEMO", "", "ROVI18", ".", "<FORMAT/>"})}),
    };
    for (const Variant& call : refused) {
        SCOPED_TRACE(VarDebugText(call));
        // Each refusal must throw; the debug text of the call labels any failure.
        EXPECT_THROW(Counter(VarToStr(call.At(0)), call.At(1)), Exception);
    }
    // CLERK's private setting still holds what the fixture wrote, so the refused write changed
    // nothing.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM USERDEFINE WHERE CONTENT='<Private/>'"), 1);
    // A saved scheme is found by its name for the user's own schemes only.
    Variant validator = host.Get("Com_Validator");
    // Both users have a scheme named 'kept' on ROVI18, yet CheckValue finds only the one whose
    // creator is the session user.
    for (const auto& [creator, found] : {std::pair{"DS", true}, std::pair{"CLERK", false}}) {
        Variant db = "DEMO";
        Variant keys = VarArrayOf({"kept", creator, "ROVI18"});
        Variant data;
        // db, keys and data go by reference, as CheckValue takes them.
        EXPECT_EQ(validator.Call("CheckValue", {"DOCUS", "01", VarRef(db), VarRef(keys), VarRef(data)}).ToBool(), found)
            << creator;
    }
    Variant window = host.Get("Com_F2Window");
    Variant phrase = "";
    // Asking for CLERK's phrases while logged in as DS throws.
    EXPECT_THROW(window.Call("GetPhrase2", {"CLERK", "DEMO", 0, VarRef(phrase)}), Exception);
}

// SetColourDefinition answers an empty string when it stores the document, or its reason when it
// refuses; a refused document leaves the stored one as it was.
TEST_P(HostDataRoutes, AColourDefinitionIsStoredOnlyWhenTheServerCanRunIt) {
    // Wraps head and body components in the colormanager root the server expects.
    const auto document = [](const std::string& head, const std::string& body = "") {
        return "<colormanager><head>" + head + "</head><body>" + body + "</body></colormanager>";
    };
    // Builds a component for the gdHead control with one condition; by default it has numeric font
    // and background colours and a message.
    const auto condition = [](const std::string& value, const std::string& colours = "colorx=\"0\" bkcolor=\"255\"") {
        return "<component name=\"gdHead\" enable=\"Y\"><condition value=\"" + value + "\" " + colours +
               " msg=\"c\"/></component>";
    };
    struct Case {
        std::string Document;
        // Expected part of the reason; the last case is the only one that is stored.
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
    // Cases run in order against one program, so before is whatever an earlier case stored; only
    // the last case stores anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Document);
        // The stored definition is read through the same data calls before and after each attempt.
        const std::string before = CompanyData(*session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString();
        const std::string problem = CompanyData(*session, server::hostdata::SetColourDefinition,
                                                {Arg(Variant("ROVI18")), Arg(Variant(c.Document))})
                                        .ToString();
        const std::string after = CompanyData(*session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString();
        if (c.Problem) {
            // Without regard to case: PostgreSQL names a column as it folds it, in lower case.
            EXPECT_NE(UpperCase(problem).find(UpperCase(c.Problem)), std::string::npos) << problem;
            EXPECT_EQ(after, before) << "a refused definition leaves the stored one";
        } else {
            EXPECT_EQ(problem, "");
            // An accepted document is stored byte for byte, so reading it back gives the exact
            // text sent.
            EXPECT_EQ(after, c.Document);
        }
    }
    // Storing replaces the program's row in ADMNH rather than adding one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH WHERE NH001='ROVI18'"), 1) << "one definition per program";
    // An empty definition removes the program's colours; an unknown program is refused.
    EXPECT_EQ(CompanyData(*session, server::hostdata::SetColourDefinition, {Arg(Variant("rovi18")), Arg(Variant(""))})
                  .ToString(),
              "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH WHERE NH001='ROVI18'"), 0);
    // A non-empty answer is a refusal.
    EXPECT_NE(CompanyData(*session, server::hostdata::SetColourDefinition,
                          {Arg(Variant("NOPE01")), Arg(Variant(document(condition("1=1"))))})
                  .ToString(),
              "");

    // Without the right nothing is stored, whatever the document.
    EXPECT_TRUE(CompanyData(*session, server::hostdata::ColourRights).ToBool());
    // Removed through the test's own connection; the next call sees it at once, without reopening
    // the session.
    companyDb.Exec("DELETE FROM ADMRIGHT WHERE PROGRAM='ADMCOLOR'");
    EXPECT_FALSE(CompanyData(*session, server::hostdata::ColourRights).ToBool());
    // Without the right even a valid document is refused, with "may not define" in the reason.
    EXPECT_NE(CompanyData(*session, server::hostdata::SetColourDefinition,
                          {Arg(Variant("ROVI18")), Arg(Variant(document(condition("1=1"))))})
                  .ToString()
                  .find("may not define"),
              std::string::npos);
    // No colour definition at all remains, for any program.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADMNH"), 0);
}

// What a program's user-defined field definition is stored as: the layout document, the labels, the
// derived fields and their computations, one text each.
struct UdfStore {
    // Each text is a dump of its table's rows, one row per line with every cell followed by "|".
    std::string Layout, Labels, Derived, Computations;
    // Equality of all four texts is how the tests prove that a refused store wrote nothing.
    bool operator==(const UdfStore&) const = default;
};

// GoogleTest finds this overload by argument lookup and uses it to print a UdfStore in failure
// messages.
void PrintTo(const UdfStore& store, std::ostream* out) {
    *out << "layout:\n" << store.Layout << "\nlabels:\n" << store.Labels << "derived:\n" << store.Derived
         << "computations:\n" << store.Computations;
}

// Reads ROVI18's company-wide layout and the whole of ADMMD, ADMTL and ADMTM, each ordered by its
// key columns so that two dumps of the same rows give the same text.
UdfStore ReadUdfStore(server::Database& db) {
    const auto dump = [&db](const std::string& sql) {
        server::Statement read(db, sql);
        std::string text;
        while (read.Step()) {
            for (int col = 0; col < read.ColumnCount(); ++col) {
                // Every cell is appended as text, a null one included, so the dump shows a missing
                // value as an empty cell.
                text += read.Text(col) + "|";
            }
            text += "\n";
        }
        return text;
    };
    return {dump("SELECT CONTENT FROM USERDEFINE WHERE COMPANY='DEMO' AND USER_ID='' AND PROGRAM='ROVI18' AND "
                 "KIND='FORMAT'"),
            dump("SELECT * FROM ADMMD ORDER BY MD001, MD002"), dump("SELECT * FROM ADMTL ORDER BY TL001, TL006"),
            dump("SELECT * FROM ADMTM ORDER BY TM001")};
}

// Parses the server's answer into the document the tests edit. Throws when the session may not
// define fields, as the refusal test shows.
UdfDefinitionDocument ReadUdfDefinition(const Session& session, const std::string& program = "ROVI18") {
    return UdfDefinitionDocument::FromAnswer(
        CompanyData(session, server::hostdata::UdfDefinition, {Arg(Variant(program))}));
}

// Sends the document as rows and answers the server's text: empty when stored, otherwise the
// reason.
std::string StoreUdfDefinition(const Session& session, const UdfDefinitionDocument& document,
                               const std::string& program = "ROVI18") {
    return CompanyData(session, server::hostdata::SetUdfDefinition, {Arg(Variant(program)), Arg(document.Rows())})
        .ToString();
}

// Finds the first field with the given side (lines or master) and name, or null. The pointer goes
// into document.Fields, so it holds only until that vector is next grown or erased from.
DefinedUdfField* FieldOf(UdfDefinitionDocument& document, bool lines, const std::string& name) {
    for (DefinedUdfField& field : document.Fields) {
        if (field.Lines == lines && field.Field == name) {
            return &field;
        }
    }
    return nullptr;
}

// The demo's definition of ROVI18 is checked field by field, stored back unchanged, then edited
// and stored again to see what the server keeps and what it normalises.
TEST_P(HostDataRoutes, TheDemosUserDefinedFieldsAreReadAndStoredAgainAsTheyWere) {
    using contract::UdfKind;
    UdfDefinitionDocument demo = ReadUdfDefinition(*session);
    EXPECT_EQ(demo.MasterTable, "PALNA");
    EXPECT_EQ(demo.DetailTable, "PALNB");
    // The master table has 24 fields the definition may use.
    EXPECT_EQ(demo.MasterFields.size(), 24u);
    ASSERT_EQ(demo.Lookups.size(), 1u);
    EXPECT_EQ(demo.Lookups[0].first, "INV-MB");
    struct Expected {
        bool Lines;
        const char* Field;
        const char* Label;
        const char* English;
        UdfKind Kind;
        // Joins the kind's specific data into one string so that one column of the table checks
        // every kind.
        std::string Detail; // the lookup, the items or the computation
    };
    const Expected expected[] = {
        {false, "UDF01", "适用说明", "Note", UdfKind::Phrase, ""},
        {false, "UDF02", "默认品号", "Default item", UdfKind::Lookup, "INV-MB"},
        {false, "UDF03", "发放方式", "Payment", UdfKind::FixedList, "现金\n银行转账\n支票"},
        {true, "UDF02", "替代品号", "Alternative item", UdfKind::Lookup, "INV-MB"},
        {true, "UDF51", "合计比率%", "Total share %", UdfKind::Derived,
         "SHARESUM PALNB.NB003N;PALNB.NB004N ROUND((CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)) * 100, 2)"},
    };
    // The demo defines five fields: three master fields first, then two of the lines.
    ASSERT_EQ(demo.Fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DefinedUdfField& field = demo.Fields[i];
        SCOPED_TRACE(field.Field);
        EXPECT_EQ(field.Lines, expected[i].Lines);
        EXPECT_EQ(field.Field, expected[i].Field);
        EXPECT_EQ(field.Label, expected[i].Label);
        EXPECT_EQ(field.EnglishLabel, expected[i].English);
        EXPECT_EQ(field.Kind, expected[i].Kind);
        // Worked example: the derived UDF51 gives its code SHARESUM, its related fields and its
        // SQL joined by single spaces; a phrase field has no detail, so it gives "".
        const std::string detail = field.Kind == UdfKind::Lookup      ? field.RefFileID
                                   : field.Kind == UdfKind::FixedList ? field.Items
                                   : field.Kind == UdfKind::Derived
                                       ? field.Code + " " + field.RelatedFields + " " + field.ComputationSql
                                       : "";
        EXPECT_EQ(detail, expected[i].Detail);
    }

    // Stored again unchanged, nothing changes, not even the layout document's bytes.
    const UdfStore before = ReadUdfStore(companyDb);
    ASSERT_EQ(StoreUdfDefinition(*session, demo), "");
    EXPECT_EQ(ReadUdfStore(companyDb), before);

    // Changed: a new master field with a fixed list, the note removed, the lines' item from the phrase list.
    DefinedUdfField place;
    place.Field = "UDF04";
    place.Label = "工作地点";
    place.Kind = UdfKind::FixedList;
    // Windows line ends and a blank line, to be normalised by the store.
    place.Items = "总部\r\n\r\n分厂";
    demo.Fields.push_back(place);
    // Removes UDF01, the first master field of the demo.
    demo.Fields.erase(demo.Fields.begin());
    DefinedUdfField* item = FieldOf(demo, true, "UDF02");
    // The lines' item field becomes a phrase field and loses its lookup reference.
    item->Kind = UdfKind::Phrase;
    item->RefFileID.clear();
    // A lookup that names no field to return keeps the code it looks up, not the whole picked row.
    ASSERT_EQ(FieldOf(demo, false, "UDF02")->F2FieldID, "MB001");
    // Stored without a return field, the lookup is read back with MB001, the code it looks up.
    FieldOf(demo, false, "UDF02")->F2FieldID.clear();
    ASSERT_EQ(StoreUdfDefinition(*session, demo), "");
    UdfDefinitionDocument again = ReadUdfDefinition(*session);
    EXPECT_EQ(FieldOf(again, false, "UDF02")->F2FieldID, "MB001");
    // The server drops the carriage returns and the empty line, so "总部\r\n\r\n分厂" comes back as
    // "总部\n分厂".
    place.Items = "总部\n分厂";
    ASSERT_NE(FieldOf(again, false, "UDF04"), nullptr);
    EXPECT_EQ(*FieldOf(again, false, "UDF04"), place) << "the empty line is left out";
    EXPECT_EQ(FieldOf(again, false, "UDF01"), nullptr);
    EXPECT_EQ(FieldOf(again, true, "UDF02")->Kind, UdfKind::Phrase);
    // Five demo fields, one removed and one added, is still five.
    EXPECT_EQ(again.Fields.size(), demo.Fields.size());
    const UdfStore after = ReadUdfStore(companyDb);
    // UDF51 was not touched, so its ADMTL rows are the same.
    EXPECT_EQ(after.Derived, before.Derived);
    EXPECT_EQ(after.Labels.find("PALNA|UDF01|"), std::string::npos) << "a removed field loses its label";
    // Label rows appear as the pipe-joined cells of the dump, starting with table, field and
    // label.
    EXPECT_NE(after.Labels.find("PALNA|UDF04|工作地点||"), std::string::npos) << after.Labels;
    // The rest of the layout document stays as it was.
    for (const char* kept : {"<?xml version=\"1.0\" encoding=\"GB2312\"?>",
                             "<Component ID=\"pnlHead\"><DCVisible>Y</DCVisible><Height>34</Height></Component>",
                             "<Component ID=\"edNA002\"><DisplayLabel>类别名称</DisplayLabel><Required>-1</Required>"
                             "</Component>",
                             "<Field ID=\"NA001\"><Index>1</Index><DisplayLabel>类别代号</DisplayLabel>"
                             "<DisplayWidth>8</DisplayWidth></Field>",
                             "<Field ID=\"UDF51\"><DCVisible>Y</DCVisible></Field>"}) {
        EXPECT_NE(after.Layout.find(kept), std::string::npos) << kept << "\n" << after.Layout;
    }
    // Each of these fragments must appear in the rewritten layout: the removed field's edit
    // control and UDF04's edit control hidden, a combo box for UDF04 with its items, and a custom
    // source for UDF02.
    for (const char* changed : {"<Component ID=\"edUDF01\"><DCVisible>N</DCVisible></Component>",
                                "<Component ID=\"edUDF04\"><DCVisible>N</DCVisible></Component>",
                                "<Component ID=\"cboUDF04\"><Left>86</Left><Items>总部\n分厂</Items></Component>",
                                "<Field ID=\"UDF02\"><DCVisible>Y</DCVisible><DataSource>Custom</DataSource></Field>"}) {
        EXPECT_NE(after.Layout.find(changed), std::string::npos) << changed << "\n" << after.Layout;
    }

    // A company without a layout document of the program gets one holding the fields.
    companyDb.Exec("DELETE FROM USERDEFINE WHERE PROGRAM='ROVI18' AND KIND='FORMAT'");
    ASSERT_EQ(StoreUdfDefinition(*session, again), "");
    // The field list round-trips even when the layout was newly made.
    EXPECT_EQ(ReadUdfDefinition(*session).Fields, again.Fields);
    // rfind from position 0 answers 0 only when the layout starts with that text, so this is a
    // starts-with test for the new document's header.
    EXPECT_EQ(ReadUdfStore(companyDb).Layout.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                                   "<MT_User CompanyID=\"DEMO\" ProgID=\"ROVI18\"><Components>",
                                                   0),
              0u);
}

// Each case spoils one thing in a fresh copy of the demo's definition; the server must refuse it
// with its reason and store nothing at all.
TEST_P(HostDataRoutes, AUserDefinedFieldThatCannotWorkIsRefusedWhenSaved) {
    using contract::UdfKind;
    const UdfDefinitionDocument demo = ReadUdfDefinition(*session);
    struct Case {
        const char* What;
        std::function<void(UdfDefinitionDocument&)> Change;
        const char* Problem; // a part of the server's reason
    };
    // Returns null when the copy has no such field, so each case names a field the demo has.
    const auto field = [](UdfDefinitionDocument& d, bool lines, const char* name) { return FieldOf(d, lines, name); };
    // The demo's last field is the lines' derived UDF51, so every computation case edits that
    // field.
    const auto derived = [](UdfDefinitionDocument& d) -> DefinedUdfField& { return d.Fields.back(); };
    const Case cases[] = {
        {"a lookup F2LINK does not have", [&](auto& d) { field(d, false, "UDF02")->RefFileID = "INV-XX"; },
         "Field UDF02 of the master: there is no lookup INV-XX"},
        {"a lookup without a reference", [&](auto& d) { field(d, true, "UDF02")->RefFileID = ""; },
         "Field UDF02 of the lines: there is no lookup"},
        {"a lookup condition the table has not", [&](auto& d) { field(d, false, "UDF02")->RefCondID = "NA001,NOPE"; },
         "condition field NOPE"},
        {"a lookup returning a field it does not select",
         [&](auto& d) { field(d, true, "UDF02")->F2FieldID = "MB001,MB009"; },
         "Field UDF02 of the lines: the lookup INV-MB returns no field MB009"},
        {"a fixed list of blank lines", [&](auto& d) { field(d, false, "UDF03")->Items = " \n\n"; }, "no item"},
        {"a fixed list on a number field of the master",
         [&](auto& d) {
             DefinedUdfField number;
             // A master number field given a fixed list; the reason names the range UDF01 to
             // UDF12.
             number.Field = "UDF51";
             number.Label = "x";
             number.Kind = UdfKind::FixedList;
             number.Items = "1";
             d.Fields.push_back(number);
         },
         "UDF01 to UDF12"},
        {"a field used twice", [&](auto& d) { d.Fields.push_back(d.Fields.front()); }, "defined twice"},
        {"a field the table has not", [&](auto& d) { field(d, false, "UDF01")->Field = "UDF99"; },
         "Field UDF99 of the master: the table PALNA has no such user-defined field"},
        {"a field without a label", [&](auto& d) { field(d, false, "UDF01")->Label = ""; }, "no label"},
        {"a kind that is not known", [&](auto& d) { field(d, false, "UDF01")->Kind = static_cast<UdfKind>(7); },
         "not known"},
        {"a related field the table has not", [&](auto& d) { derived(d).RelatedFields = "PALNB.NB003N;PALNB.NB099N"; },
         "NB099, which the table PALNB does not have"},
        {"a related field of another table", [&](auto& d) { derived(d).RelatedFields = "ADMUSER.PASSWORDC"; },
         "names the table ADMUSER"},
        {"a related field without its kind letter", [&](auto& d) { derived(d).RelatedFields = "PALNB.NB003X"; },
         "kind letter"},
        {"a computation that does not compile", [&](auto& d) { derived(d).ComputationSql = "CAST(?1 AS NUMERIC) +"; },
         "the computation SHARESUM is refused"},
        {"a computation that reads the users",
         [&](auto& d) { derived(d).ComputationSql = "SELECT PASSWORD FROM ADMUSER WHERE USER_ID = ?1"; }, "ADMUSER"},
        {"a computation that writes", [&](auto& d) { derived(d).ComputationSql = "DELETE FROM PALNA"; },
         "the computation SHARESUM is refused"},
        {"a computation of two statements", [&](auto& d) { derived(d).ComputationSql = "1; DELETE FROM PALNA"; },
         "the computation SHARESUM is refused"},
        {"a computation with a bare mark", [&](auto& d) { derived(d).ComputationSql = "CAST(? AS NUMERIC)"; }, "bare"},
        {"a computation past its related values", [&](auto& d) { derived(d).ComputationSql = "?1 || ?2 || ?3"; },
         "uses ?3 but the field names 2 related fields"},
        {"one code with two texts",
         [&](auto& d) {
             // Copies the derived field to the master under UDF52, keeping its code SHARESUM but
             // giving that code a different SQL text, so one code would carry two computations.
             DefinedUdfField other = derived(d);
             other.Lines = false;
             other.Field = "UDF52";
             other.RelatedFields = "";
             other.ComputationSql = "1";
             d.Fields.push_back(other);
         },
         "two different SQL texts"},
        {"a computation without a code", [&](auto& d) { derived(d).Code = ""; }, "code is empty"},
    };
    // Taken once; every case is checked against it, so any case that wrote even one row would fail
    // all the later ones too.
    const UdfStore before = ReadUdfStore(companyDb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh copy per case, so each case spoils only the one thing it names.
        UdfDefinitionDocument changed = demo;
        c.Change(changed);
        const std::string problem = StoreUdfDefinition(*session, changed);
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
        // The whole store is compared, so a partial write into any of the four tables counts as a
        // failure.
        EXPECT_EQ(ReadUdfStore(companyDb), before) << "nothing is stored";
    }
    // A program missing from the catalogue is refused by name.
    EXPECT_NE(StoreUdfDefinition(*session, demo, "NOPE01").find("There is no program NOPE01"), std::string::npos);
    // A layout document that does not load is not written over: the administrator is told why.
    companyDb.Exec("UPDATE USERDEFINE SET CONTENT = '<MT_User><Components>' WHERE PROGRAM = 'ROVI18' AND KIND = 'FORMAT'");
    const UdfStore broken = ReadUdfStore(companyDb);
    // The store refuses rather than replacing the broken document, and tells why.
    EXPECT_NE(StoreUdfDefinition(*session, demo).find("The layout document does not load"), std::string::npos);
    // The broken layout stays exactly as written.
    EXPECT_EQ(ReadUdfStore(companyDb), broken);

    // Without the right the fields are neither read nor stored, whatever they are.
    EXPECT_TRUE(CompanyData(*session, server::hostdata::UdfRights).ToBool());
    // Taking away the user-defined-field right through the test's connection takes effect on the
    // next call.
    companyDb.Exec("DELETE FROM ADMRIGHT WHERE PROGRAM='ADMUDF'");
    EXPECT_FALSE(CompanyData(*session, server::hostdata::UdfRights).ToBool());
    // Without the right even reading the definition throws.
    EXPECT_THROW(ReadUdfDefinition(*session), Exception);
    // Even an empty document is refused with "may not define" in the reason.
    EXPECT_NE(StoreUdfDefinition(*session, UdfDefinitionDocument()).find("may not define"), std::string::npos);
    EXPECT_EQ(ReadUdfStore(companyDb), broken);
}

// Runs every UdfCase on both routes against the computations seeded here.
TEST_P(HostDataRoutes, ADerivedFieldIsComputedOnTheServerWithItsValuesBound) {
    companyDb.Exec(kUdfComputations);
    CheckUdfComputations(host);
    // PALNA still has three rows, so neither WRITE nor TWO deleted anything.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
}

TEST_P(HostDataRoutes, ADerivedFieldThatRunsPastTheTimeLimitIsStopped) {
    // A cross join of six copies of ADMMSG, so that the count runs past a short time limit.
    companyDb.Exec("INSERT INTO ADMTM (TM001, TM002, TM003) VALUES ('SLOW', 'slow', "
                   "'SELECT COUNT(*) FROM ADMMSG a, ADMMSG b, ADMMSG c, ADMMSG d, ADMMSG e, ADMMSG f')");
    const test::ScopedEnv limit("CORVANE_QUERY_LIMIT_MS", "200");
    // The session is opened again with the 200 ms limit set, before the slow computation is asked
    // for.
    ASSERT_EQ(Open(*session, "DS"), server::kConnectOk);
    try {
        QueryUdf(host, {"SLOW", {}, ""});
        ADD_FAILURE() << "the computation was not stopped";
    } catch (const Exception& error) {
        // The refusal must name the time limit, not some other failure.
        EXPECT_NE(std::string(error.what()).find("time limit"), std::string::npos) << error.what();
    }
}

// The session user must match the process login whenever the host-data object is made by a server
// over gRPC.
TEST_P(HostDataRoutes, ASessionOnTheNetworkOpensOnlyForTheUserOfItsLogin) {
    Session clerk;
    // CLERK is refused on the network route, and also in process on PostgreSQL, where CompanySite
    // has the server make every object logged in as DS; in process on SQLite CLERK opens.
    EXPECT_EQ(Open(clerk, "CLERK"), GetParam() == Route::Network || company.OnPostgreSQL() ? server::kNotTheLoginUser : server::kConnectOk);
    Session nobody;
    // A user with no account cannot open the data on either route.
    EXPECT_NE(Open(nobody, "NOBODY"), server::kConnectOk);
    EXPECT_FALSE(nobody.Data.IsDispatch());
    // With no dispatch object behind the session, a data call throws EOleError.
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
    // Wraps a condition for gdHead in a full colormanager document and answers the server's
    // reason, empty when stored.
    const auto store = [&](const std::string& condition) {
        return CompanyData(session, server::hostdata::SetColourDefinition,
                           {Arg(Variant("ROVI18")),
                            Arg(Variant("<colormanager><head><component name=\"gdHead\" enable=\"Y\"><condition value=\"" +
                                        condition + "\" bkcolor=\"255\" msg=\"c\"/></component></head></colormanager>"))})
            .ToString();
    };
    // A condition reaching ADMUSER is refused on PostgreSQL too.
    EXPECT_NE(store("NA001 IN (SELECT USER_ID FROM ADMUSER)"), "");
    EXPECT_NE(store("NOSUCHCOLUMN=1"), "");
    // A condition reading the lines through the $$ prefix is accepted and stored.
    EXPECT_EQ(store("NOT EXISTS (SELECT 1 FROM $$PALNB WHERE PALNB.NB001 = PALNA.NA001)"), "");
    // The stored definition holds the accepted condition.
    EXPECT_NE(CompanyData(session, server::hostdata::ColourDefinition, {Arg(Variant("ROVI18"))}).ToString().find("NOT EXISTS"),
              std::string::npos);
}

// User-defined fields are checked under PostgreSQL's confinement and stored there in one transaction.
TEST(HostDataOnPostgreSQL, UserDefinedFieldsAreCheckedThereAndStored) {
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
    UdfDefinitionDocument demo = ReadUdfDefinition(session);
    // The demo defines five fields here as on SQLite.
    ASSERT_EQ(demo.Fields.size(), 5u);
    server::Database db(pg.Locator());
    const UdfStore before = ReadUdfStore(db);
    ASSERT_EQ(StoreUdfDefinition(session, demo), "");
    // Unchanged, the store on PostgreSQL also leaves all four texts identical.
    EXPECT_EQ(ReadUdfStore(db), before);

    // A derived master field: its computation is refused there as here, and stored once it runs.
    DefinedUdfField share;
    share.Field = "UDF52";
    share.Label = "类型长度";
    share.Kind = contract::UdfKind::Derived;
    share.RelatedFields = "PALNA.NA001C";
    share.Code = "TYPELEN";
    // Reads ADMUSER, so the probe refuses it and nothing is stored.
    share.ComputationSql = "SELECT COUNT(*) FROM ADMUSER WHERE USER_ID = ?1";
    demo.Fields.push_back(share);
    EXPECT_NE(StoreUdfDefinition(session, demo).find("the computation TYPELEN is refused"), std::string::npos);
    EXPECT_EQ(ReadUdfStore(db), before);
    // A computation that only formats its value, so it is stored.
    demo.Fields.back().ComputationSql = "'[' || COALESCE(CAST(?1 AS VARCHAR(10)), '') || ']'";
    ASSERT_EQ(StoreUdfDefinition(session, demo), "");
    const UdfDefinitionDocument again = ReadUdfDefinition(session);
    ASSERT_EQ(again.Fields.size(), 6u);
    // The demo has three master fields, so the added master field is read back at index 3, before
    // the two lines fields, giving six in all.
    EXPECT_EQ(again.Fields[3].Field, "UDF52") << "master fields first";
    EXPECT_EQ(again.Fields[3].ComputationSql, demo.Fields.back().ComputationSql);
    EXPECT_EQ(again.Fields[3].Label, "类型长度");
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
    // Same cases and expectations as the SQLite suite: values and refusals match across engines.
    CheckUdfComputations(host);
}

// Two servers serve the same folder on one port at two loopback addresses; the client knows both,
// so when the first stops, the next call reopens the session on the second.
TEST(HostDataFailover, TheSessionIsOpenedAgainOnTheNextServer) {
    test::TempDir dir;
    DemoDatabase(dir.Folder());
    // Held in an optional so the first server can be stopped in the middle of the test.
    std::optional<ServedFolder> first;
    first.emplace(dir.Folder());
    ServedFolder second(dir.Folder(), "127.0.0.2", first->Port);
    data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
    // Clears the process login on any exit from the test, including a failed ASSERT.
    struct Logout {
        ~Logout() { data::SetProcessLogin("", "", ""); }
    } logout;
    Session session;
    session.User = "DS";
    session.Company = "DEMO";
    session.DBName = "DEMO";
    // Both addresses are given to one proxy, the first one first.
    ASSERT_EQ(OpenCompanyData(session, data::GrpcRemote::Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.2"},
                                                                 first->Port, std::string(server::HostDataClass),
                                                                 data::DefaultClientOptions())),
              server::kConnectOk);
    const auto firstType = [&session] {
        // Answers the first type code, or "" when the query gives no array.
        const Variant rows = RunSimpleSql(session, "SELECT NA001 FROM PALNA ORDER BY NA001", "NA001");
        return rows.IsArray() ? VarToStr(rows.At(0).At(0)) : std::string();
    };
    EXPECT_EQ(firstType(), "01");
    // Stops the first server; the same session must keep answering.
    first.reset();
    EXPECT_EQ(firstType(), "01");
}

// Runs HostDataRoutes once per route and names each instance after it, so their names end in
// InProcess or Network.
INSTANTIATE_TEST_SUITE_P(Routes, HostDataRoutes, testing::Values(Route::InProcess, Route::Network),
                         [](const testing::TestParamInfo<Route>& info) {
                             return info.param == Route::Network ? "Network" : "InProcess";
                         });

} // namespace
} // namespace corvane::host
