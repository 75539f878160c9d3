// The sign-off engine as the work center reaches it: which flow a job
// follows, passes that need N of M approvers, delegation, a job decided once
// when two approvers press together, the actions booked after the last pass,
// documents deleted or changed after they were sent, rejected jobs sent
// again, approvers without rights and a batch where some jobs fail, the
// sender's confirmation date booked, one person counted once in a pass, and
// texts holding NUL refused; on SQLite and PostgreSQL, in process and over the
// network.

#include "appserver/WorkflowEngine.h"
#include "appserver/CompanySchema.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "contracts/WorkflowContract.h"
#include "platform/sys/DateTime.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/variant/VarElements.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace corvane::server {
namespace {

namespace wf = corvane::contract::workflow;

// The demo's documents by key; 20260101002 is written out where the tests use it.
constexpr const char* kOpen = "20260101001";      // not confirmed
constexpr const char* kConfirmed = "20260101003"; // confirmed

// InProcess creates the engine by class name here; Grpc reaches it through the loopback server
// that SetUp starts.
enum class Route { InProcess, Grpc };

// Each test runs on SQLite or PostgreSQL, in process or over gRPC. NR is added in group NONE,
// which has no right on ROVI19, for the tests of approvers without rights.
class Workflow : public testing::TestWithParam<std::tuple<Backend, Route>> {
  protected:
    void SetUp() override {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        InitDemoDatabase(Path());
        const std::string path = Path();
        // Only the company DEMO resolves to the database; any other name gets an empty path.
        RegisterServerClasses(
            [path](const std::string& name) { return name == "DEMO" ? path : std::string(); });
        if (std::get<1>(GetParam()) == Route::Grpc) {
            grpcServer = std::make_unique<data::GrpcServer>(data::GrpcServerOptions{});
            grpcServer->Start();
        }
        // A third pass-one approver beside the demo's, and a group of three.
        Exec("INSERT INTO ADMGROUP VALUES ('BOARD', 'Board');"
             "INSERT INTO ADMUSER VALUES ('B1', '董事一', 'BOARD', '');"
             "INSERT INTO ADMUSER VALUES ('B2', '董事二', 'BOARD', '');"
             "INSERT INTO ADMUSER VALUES ('B3', '董事三', 'BOARD', '');"
             "INSERT INTO ADMUSER VALUES ('NR', 'No rights', 'NONE', '');"
             "INSERT INTO ADMRIGHT VALUES ('BOARD', 'ROVI19', '1FF', '');");
    }
    std::string Path() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }

    // An engine opened for a user of the demo company, as the work center makes one.
    Variant Engine(const std::string& user) {
        Variant engine;
        if (grpcServer) {
            engine = Variant(std::static_pointer_cast<Dispatch>(
                data::GrpcRemote::Connect("127.0.0.1", grpcServer->Port(), std::string(wf::EngineClass))));
        } else {
            engine = Variant(CreateOleObject(wf::EngineClass));
        }
        // Open must answer 0. EXPECT rather than ASSERT keeps the test going, and every helper
        // opens a fresh engine, so each call is a new session of that user.
        EXPECT_EQ(engine.Call(wf::Open, {VarArrayOf({Variant(user), "DEMO", "DEMO"})}).ToInt(), 0) << user;
        return engine;
    }

    // The job the broker builds for a document of ROVI19 and an action.
    static Variant JobOf(const std::string& key, const std::string& action, const std::string& user = "DS",
                         const std::string& company = "DEMO", const std::string& confirmDate = "") {
        // Element 3 is the key condition, element 4 the summary "单号,C,key;", element 6 the action
        // and element 9 the key again. The NUL test replaces elements 3 and 4.
        const Variant document = VarArrayOf(
            {Variant(user), Variant(company), "ROVI19", Variant("QA001='" + key + "'"),
             Variant("单号,C," + key + ";"), "FLOW1", Variant(action), "ROVR19", "N", Variant(key), "",
             "ROVI19", "1", Variant(user), "<New>", "PALQA;QA001||PALQB;QB001,QB002", "M;QA001,C单号"});
        // Company, program, key, sender, the document, then at index 6 the confirmation date. An
        // empty date leaves the booking to take the day of the last approval.
        return VarArrayOf({Variant(company), "ROVI19", Variant(key), Variant(user), document, "N",
                           Variant(confirmDate), Variant::Null(), Variant::Null(), "", "936", "SP7"});
    }
    // The action codes follow the action test: 0 confirm, 1 cancel, 2 void, 3 restore. images
    // holds all images joined into one string, and sizes holds their lengths separated by
    // semicolons.
    int Send(Variant& engine, const std::string& key, const std::string& action = "0",
             const std::string& images = "", const std::string& sizes = "") {
        return engine.Call(wf::InsertJob, {JobOf(key, action), Variant(images), Variant(sizes)}).ToInt();
    }
    // Sends as DS through a fresh engine.
    int Send(const std::string& key, const std::string& action = "0") {
        Variant sender = Engine("DS");
        return Send(sender, key, action);
    }
    // The numbers of the jobs in a user's inbox.
    std::vector<int64_t> Inbox(const std::string& user) {
        std::vector<int64_t> numbers;
        for (const Variant& row : VarElements(Engine(user).Call(wf::Inbox))) {
            // The first column of each row, taken from the row's own lower bound, is the job
            // number.
            numbers.push_back(row.At(row.LowBound()).ToInt64());
        }
        return numbers;
    }
    int64_t JobNumber(const std::string& key) {
        // WD020 is the job number. With no queue row, Text returns an empty string and std::stoll
        // throws std::invalid_argument.
        return std::stoll(Text("SELECT WD020 FROM WDJOBQUE WHERE WD003='" + key + "'"));
    }
    // Decides jobs as a user: one [number, result, reason] per job.
    std::vector<std::tuple<int64_t, int, std::string>> Decide(const std::string& user,
                                                              std::vector<int64_t> numbers, bool approve,
                                                              const std::string& opinion = "") {
        // One call decides the whole list, and the engine answers one row per job. The tests read
        // those rows in the order the numbers were given.
        std::vector<Variant> list;
        for (int64_t number : numbers) {
            list.emplace_back(number);
        }
        std::vector<std::tuple<int64_t, int, std::string>> outcomes;
        for (const Variant& row :
             VarElements(Engine(user).Call(wf::Decide, {VarArrayOf(list), approve, opinion}))) {
            const std::vector<Variant> c = VarElements(row);
            outcomes.emplace_back(c[0].ToInt64(), c[1].ToInt(), VarToStr(c[2]));
        }
        return outcomes;
    }
    int DecideOne(const std::string& user, const std::string& key, bool approve,
                  const std::string& opinion = "") {
        // at(0) throws if the engine answers no row.
        return std::get<1>(Decide(user, {JobNumber(key)}, approve, opinion).at(0));
    }
    // The document as stored: confirmation code, sign-off status, line codes; and the queue status.
    std::string Stored(const std::string& key) {
        // code|sign-off status|line codes|queue status, e.g. "N|N|NN|1" for kOpen while its job
        // waits and "Y|3|YY|3" once the last pass approves.
        return Text("SELECT COALESCE(QA005,'') || '|' || COALESCE(QA007,'') FROM PALQA WHERE QA001='" + key +
                    "'") +
               "|" + LineCodes(key) + "|" + Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='" + key + "'");
    }
    std::string LineCodes(const std::string& key) {
        std::string codes;
        Database db(Path());
        Statement lines(db, "SELECT COALESCE(QB006,'') FROM PALQB WHERE QB001=? ORDER BY QB002");
        lines.Bind(1, Variant(key));
        while (lines.Step()) {
            codes += lines.Text(0);
        }
        return codes;
    }
    std::string Text(const std::string& sql) {
        Database db(Path());
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }
    void Exec(const std::string& sql) {
        Database db(Path());
        db.Exec(sql);
    }
    // Replaces every flow row. Each row gives the program, a document type or '****' for all, the
    // pass, U for a user or G for a group, the receiver, how many must approve, and a text.
    void Flow(const std::string& rows) { Exec("DELETE FROM WDSFL;" + rows); }
    // The history of a document: "pass.branch receiver>approver result" per record.
    std::vector<std::string> History(const std::string& user, const std::string& key) {
        std::vector<std::string> lines;
        // Columns 0 and 1 are pass and branch, 6 the receiver, 8 the approver and 5 the result. A
        // record closed without a decision prints as "B2> -".
        for (const Variant& row : VarElements(Engine(user).Call(wf::History, {"ROVI19", Variant(key)}))) {
            const std::vector<Variant> c = VarElements(row);
            lines.push_back(VarToStr(c[0]) + "." + VarToStr(c[1]) + " " + VarToStr(c[6]) + ">" +
                            VarToStr(c[8]) + " " + VarToStr(c[5]));
        }
        return lines;
    }

    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::unique_ptr<data::GrpcServer> grpcServer;
};

// Names each instance, e.g. PostgreSQL_InProcess, so a failure shows database and route.
std::string RouteName(const testing::TestParamInfo<std::tuple<Backend, Route>>& info) {
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(info.param) == Route::Grpc ? "_Grpc" : "_InProcess");
}

INSTANTIATE_TEST_SUITE_P(Databases, Workflow,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess, Route::Grpc)),
                         RouteName);

// One flow case: the flow rows, an optional setup statement, the answer InsertJob must give, and
// which board members then hold the job.
struct FlowCase {
    const char* Name;
    const char* Rows;   // the flow rows (WDSFL), besides the demo's removed
    const char* Before; // a statement run before sending, or empty
    int Answer;
    std::vector<std::string> Receivers; // who finds the job in the inbox
};

TEST_P(Workflow, SendingFindsTheFlowOfTheProgramAndType) {
    // Only Rows decide, since Flow removes the demo's rows first; an empty Rows leaves no flow, so
    // the answer is kNoFlow.
    const FlowCase cases[] = {
        {"no flow", "", "", wf::kNoFlow, {}},
        {"flow for all types",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');",
         "",
         wf::kQueued,
         {"B1"}},
        // The document type is the first key value: its own flow wins over the one for all types.
        {"type's own flow",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');"
         "INSERT INTO WDSFL VALUES ('ROVI19', '20260101001', 1, 'U', 'B2', 1, 'r');",
         "",
         wf::kQueued,
         {"B2"}},
        {"group",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'BOARD', 1, 'r');",
         "",
         wf::kQueued,
         {"B1", "B2", "B3"}},
        {"group without members",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'EMPTY', 1, 'r');",
         "",
         wf::kNoFlow,
         {}},
        {"another program's flow",
         "INSERT INTO WDSFL VALUES ('ROVI18', '****', 1, 'U', 'B1', 1, 'r');",
         "",
         wf::kNoFlow,
         {}},
        {"already waiting",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');",
         "INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004, WD020) VALUES ('DEMO', 'ROVI19', '20260101001', "
         "'1', 99)",
         wf::kAlreadyQueued,
         {}},
        {"deleted document",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');",
         "DELETE FROM PALQA WHERE QA001='20260101001'",
         wf::kInsertRefused,
         {}},
        {"sender without rights",
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');",
         "DELETE FROM ADMRIGHT WHERE PROGRAM='ROVI19' AND SUBJECT='ADMIN'",
         wf::kInsertRefused,
         {}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Jobs, records and the ADMIN right on ROVI19 are cleared, and the loop relies on the
        // initialization to restore the demo's rows. DS sends through that right, as the "sender
        // without rights" case shows by deleting it again.
        Exec("DELETE FROM WDJOBQUE; DELETE FROM WDSAR; DELETE FROM ADMRIGHT WHERE PROGRAM='ROVI19' AND "
             "SUBJECT='ADMIN'");
        InitDemoDatabase(Path());
        Flow(c.Rows);
        if (*c.Before) {
            Exec(c.Before);
        }
        EXPECT_EQ(Send(kOpen), c.Answer);
        // Each board member's inbox holds exactly the one job or none.
        for (const char* user : {"B1", "B2", "B3"}) {
            const bool receives =
                std::find(c.Receivers.begin(), c.Receivers.end(), user) != c.Receivers.end();
            EXPECT_EQ(Inbox(user).size(), receives ? 1u : 0u) << user;
        }
    }
    // A job of another user or company is refused whatever the flow.
    Variant sender = Engine("DS");
    // DS's engine may only send its own jobs of its own company: naming B1 or OTHER is refused.
    EXPECT_EQ(sender.Call(wf::InsertJob, {JobOf(kConfirmed, "1", "B1"), "", ""}).ToInt(), wf::kInsertRefused);
    EXPECT_EQ(sender.Call(wf::InsertJob, {JobOf(kConfirmed, "1", "DS", "OTHER"), "", ""}).ToInt(),
              wf::kInsertRefused);
}

// Pass 1 needs two of BOARD's three members; pass 2 needs LI alone.
TEST_P(Workflow, APassNeedsNOfMApprovers) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'BOARD', 2, '董事会');"
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 2, 'U', 'LI', 1, '财务');");
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    EXPECT_EQ(DecideOne("B1", kOpen, true), wf::kDecided);
    // One of two: the pass waits; B1 is done with it, the others still have it.
    EXPECT_TRUE(Inbox("B1").empty());
    EXPECT_EQ(Inbox("B2").size(), 1u);
    EXPECT_TRUE(Inbox("LI").empty());
    // B1 has already counted in pass 1, so a second approval is refused.
    EXPECT_EQ(DecideOne("B1", kOpen, true), wf::kNotAnApprover);
    EXPECT_EQ(DecideOne("B3", kOpen, true), wf::kDecided);
    // Two of three: the pass closes (B2's record with it) and the next pass has the job.
    EXPECT_TRUE(Inbox("B2").empty());
    EXPECT_EQ(Inbox("LI").size(), 1u);
    // Between passes the document keeps its codes and the job stays at queue status 1.
    EXPECT_EQ(Stored(kOpen), "N|N|NN|1");
    EXPECT_EQ(DecideOne("LI", kOpen, true, "同意"), wf::kDecided);
    EXPECT_EQ(Stored(kOpen), "Y|3|YY|3");
    // B2's unused record is closed with no approver and result "-".
    EXPECT_EQ(History("DS", kOpen),
              (std::vector<std::string>{"1.1 B1>B1 Y", "1.2 B2> -", "1.3 B3>B3 Y", "2.1 LI>LI Y"}));
    // One rejection of a 2-of-3 pass returns the job at once.
    Exec("UPDATE PALQA SET QA007='N' WHERE QA001='20260101002'");
    ASSERT_EQ(Send("20260101002"), wf::kQueued);
    // A single rejection ends the pass although two approvals were needed. The document and queue
    // get status 2, and B1 no longer sees the job.
    EXPECT_EQ(DecideOne("B2", "20260101002", false, "金额不对"), wf::kDecided);
    EXPECT_EQ(Stored("20260101002"), "N|2|N|2");
    EXPECT_TRUE(Inbox("B1").empty());
}

// B1 delegates to B2 while B1's job waits.
TEST_P(Workflow, ADelegateDecidesForTheUserWithinThePeriod) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    const std::string today = FormatDateTime("yyyymmdd", Now());
    Variant b1 = Engine("B1");
    // Refused periods and delegates change nothing.
    for (const auto& [to, from, until] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"B1", today, today},
                                                                        {"XX", today, today},
                                                                        {"B2", "20261399", today},
                                                                        {"B2", today, "20000101"}}) {
        // Refused: delegating to oneself, to an unknown user, a from date with month 13, and an
        // until date before the from date. Each answers a non-empty error text and grants nothing.
        EXPECT_FALSE(b1.Call(wf::Delegate, {Variant(to), Variant(from), Variant(until)}).ToString().empty())
            << to;
    }
    EXPECT_TRUE(Inbox("B2").empty());
    // A period that ended yesterday does not count.
    EXPECT_EQ(b1.Call(wf::Delegate, {"B2", "20200101", "20200102"}).ToString(), "");
    EXPECT_TRUE(Inbox("B2").empty());
    EXPECT_EQ(DecideOne("B2", kOpen, true), wf::kNotAnApprover);
    // A period of today only counts: B2 now sees the job, and B1 still does.
    EXPECT_EQ(b1.Call(wf::Delegate, {"B2", Variant(today), Variant(today)}).ToString(), "");
    EXPECT_EQ(Inbox("B2").size(), 1u);
    EXPECT_EQ(Inbox("B1").size(), 1u);
    EXPECT_EQ(DecideOne("B2", kOpen, true), wf::kDecided);
    // The record keeps B1 as receiver and B2 as approver.
    EXPECT_EQ(History("DS", kOpen), (std::vector<std::string>{"1.1 B1>B2 Y"}));
    EXPECT_EQ(Stored(kOpen), "Y|3|YY|3");
}

// One action: the document, the action code sent, an optional setup and the stored result after B1
// approves.
struct ActionCase {
    const char* Name;
    const char* Key;
    const char* Action;
    const char* Before;
    const char* After; // code|status|line codes|queue
};

TEST_P(Workflow, TheLastPassBooksTheJobsAction) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    // Each action passes a one-pass flow with B1 and must also change the stored FLAG.
    const ActionCase cases[] = {
        {"confirm", kOpen, "0", "", "Y|3|YY|3"},
        {"cancel confirmation", kConfirmed, "1", "", "N|2|N|3"},
        {"void", kOpen, "2", "", "V|3|VV|3"},
        {"restore", kOpen, "3",
         "UPDATE PALQA SET QA005='V' WHERE QA001='20260101001';"
         "UPDATE PALQB SET QB006='V' WHERE QB001='20260101001'",
         "N|2|NN|3"},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case puts the demo documents back and clears jobs and records before sending.
        Exec("DELETE FROM PALQA; DELETE FROM WDJOBQUE; DELETE FROM WDSAR");
        InitDemoDatabase(Path());
        Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
        if (*c.Before) {
            Exec(c.Before);
        }
        const std::string flag =
            Text("SELECT CAST(FLAG AS INTEGER) FROM PALQA WHERE QA001='" + std::string(c.Key) + "'");
        ASSERT_EQ(Send(c.Key, c.Action), wf::kQueued);
        ASSERT_EQ(DecideOne("B1", c.Key, true), wf::kDecided);
        EXPECT_EQ(Stored(c.Key), c.After);
        EXPECT_NE(Text("SELECT CAST(FLAG AS INTEGER) FROM PALQA WHERE QA001='" + std::string(c.Key) + "'"),
                  flag);
    }
    // An action the document's code does not allow is refused and undoes the decision.
    Exec("DELETE FROM WDJOBQUE; DELETE FROM WDSAR");
    ASSERT_EQ(Send(kConfirmed, "0"), wf::kQueued);
    EXPECT_EQ(DecideOne("B1", kConfirmed, true), wf::kActionRefused);
    EXPECT_EQ(Stored(kConfirmed), "Y|N|Y|1");
    EXPECT_EQ(Inbox("B1").size(), 1u);
}

// The date travels in the job. A month-13 date is refused when sending; 20260214 reaches QA006
// only when B1 approves.
TEST_P(Workflow, TheLastApprovalConfirmsWithTheSendersDate) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    Variant sender = Engine("DS");
    EXPECT_EQ(sender.Call(wf::InsertJob, {JobOf(kOpen, "0", "DS", "DEMO", "20261340"), "", ""}).ToInt(),
              wf::kInsertRefused)
        << "a date that is not a date";
    ASSERT_EQ(sender.Call(wf::InsertJob, {JobOf(kOpen, "0", "DS", "DEMO", "20260214"), "", ""}).ToInt(),
              wf::kQueued);
    ASSERT_EQ(DecideOne("B1", kOpen, true), wf::kDecided);
    EXPECT_EQ(Text("SELECT QA006 FROM PALQA WHERE QA001='20260101001'"), "20260214");
    // Sent without a date, the document is confirmed on the day of the last approval.
    ASSERT_EQ(Send("20260101002"), wf::kQueued);
    ASSERT_EQ(DecideOne("B1", "20260101002", true), wf::kDecided);
    EXPECT_EQ(Text("SELECT QA006 FROM PALQA WHERE QA001='20260101002'"), FormatDateTime("yyyymmdd", Now()));
}

// A 2-of-3 BOARD pass: a delegate who holds several members' places still counts as one approver.
TEST_P(Workflow, OnePersonCountsOnceInAPass) {
    const std::string today = FormatDateTime("yyyymmdd", Now());
    struct Case {
        const char* Name;
        std::vector<std::string> Delegators; // who let the delegate decide for them today
        const char* Delegate;
        const char* Other; // a second person of the pass
    };
    const Case cases[] = {
        {"a member who decides for another member", {"B1"}, "B2", "B3"},
        {"an outsider who decides for two members", {"B1", "B3"}, "LI", "B2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Puts kOpen and its lines back to unconfirmed and clears jobs, records and delegations
        // between cases.
        Exec("DELETE FROM WDJOBQUE; DELETE FROM WDSAR; DELETE FROM WDSDL;"
             "UPDATE PALQA SET QA005='N', QA006='', QA007='N', FLAG=0 WHERE QA001='20260101001';"
             "UPDATE PALQB SET QB006='N' WHERE QB001='20260101001'");
        Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'BOARD', 2, '董事会');");
        for (const std::string& user : c.Delegators) {
            ASSERT_EQ(Engine(user).Call(wf::Delegate, {Variant(c.Delegate), Variant(today), Variant(today)}).ToString(),
                      "");
        }
        ASSERT_EQ(Send(kOpen), wf::kQueued);
        EXPECT_EQ(DecideOne(c.Delegate, kOpen, true), wf::kDecided);
        // Once more, in another's name: the pass still waits for a second person.
        EXPECT_EQ(DecideOne(c.Delegate, kOpen, true), wf::kNotAnApprover);
        // Rejecting is refused as well: once counted, the delegate has no further place in this
        // pass.
        EXPECT_EQ(DecideOne(c.Delegate, kOpen, false, "再议"), wf::kNotAnApprover);
        EXPECT_TRUE(Inbox(c.Delegate).empty()) << "nothing left for the delegate to decide";
        EXPECT_EQ(Stored(kOpen), "N|N|NN|1");
        EXPECT_EQ(DecideOne(c.Other, kOpen, true), wf::kDecided);
        EXPECT_EQ(Stored(kOpen), "Y|3|YY|3");
    }
}

TEST_P(Workflow, ANulCharacterInASignoffTextIsRefusedOnBothEngines) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    // There is text on both sides of the NUL, so a text cut at the NUL would differ from the
    // whole.
    const std::string nul = std::string("加班") + '\0' + "津贴";
    // Any text of the job, the summary and the sender's key condition alike.
    const auto jobWith = [](size_t element, const std::string& text) {
        std::vector<Variant> job = VarElements(JobOf(kOpen, "0"));
        std::vector<Variant> document = VarElements(job[4]);
        document[element] = Variant(text);
        job[4] = VarArrayOf(document);
        return VarArrayOf(job);
    };
    // Each call must throw with wf::NulRefused in its message; a call that returns normally fails
    // the test.
    const auto refused = [&](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(wf::NulRefused), std::string::npos) << failure.what();
        }
    };
    Variant sender = Engine("DS");
    // Element 4 is the summary, 3 the key condition.
    for (const size_t element : {size_t(4), size_t(3)}) {
        SCOPED_TRACE(element);
        refused([&] { sender.Call(wf::InsertJob, {jobWith(element, nul), "", ""}); });
    }
    // Neither attempt queued a job.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM WDJOBQUE"), "0");
    // A NUL in the delegate's name is refused, and no delegation row is written.
    refused([&] { Engine("B1").Call(wf::Delegate, {Variant("B2" + std::string(1, '\0') + "X"), "20260101", "20260102"}); });
    EXPECT_EQ(Text("SELECT COUNT(*) FROM WDSDL"), "0");
    // An opinion: nothing is decided, and the job waits for an opinion that can be kept.
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    refused([&] { Decide("B1", {JobNumber(kOpen)}, false, nul); });
    EXPECT_EQ(Stored(kOpen), "N|N|NN|1");
    EXPECT_EQ(Inbox("B1").size(), 1u);
    // The same opinion without the NUL is decided and kept as given.
    EXPECT_EQ(DecideOne("B1", kOpen, false, "加班津贴"), wf::kDecided);
    const Variant rows = Engine("DS").Call(wf::History, {"ROVI19", kOpen});
    EXPECT_EQ(VarToStr(rows.At(0).At(static_cast<int>(wf::HistoryColumn::Opinion))), "加班津贴");
}

// Three jobs are queued before the documents change, then decided together in one call.
TEST_P(Workflow, ADocumentDeletedOrChangedAfterSendingGoesBackToTheSender) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    ASSERT_EQ(Send("20260101002"), wf::kQueued);
    ASSERT_EQ(Send(kConfirmed, "1"), wf::kQueued);
    // The window marks the sent document: stamps and the sign-off status are not a change.
    Exec("UPDATE PALQA SET QA007='S', FLAG=FLAG+1, MODIFIER='DS', MODI_DATE='20260301000000000'");
    // kOpen's master text changes, kConfirmed changes only in a line, and kOther is deleted.
    Exec("UPDATE PALQA SET QA004='改过了' WHERE QA001='20260101001'");
    Exec("UPDATE PALQB SET QB004=999 WHERE QB001='20260101003'");
    Exec("DELETE FROM PALQA WHERE QA001='20260101002'");
    const auto outcomes =
        Decide("B1", {JobNumber(kOpen), JobNumber("20260101002"), JobNumber(kConfirmed)}, true);
    ASSERT_EQ(outcomes.size(), 3u);
    // Results follow the order of the numbers; the reason of a changed document names its key.
    EXPECT_EQ(std::get<1>(outcomes[0]), wf::kDocumentChanged);
    EXPECT_EQ(std::get<2>(outcomes[0]), kOpen);
    EXPECT_EQ(std::get<1>(outcomes[1]), wf::kDocumentDeleted);
    EXPECT_EQ(std::get<1>(outcomes[2]), wf::kDocumentChanged);
    // The changed documents keep their codes and may be edited and sent again; the jobs are closed.
    EXPECT_EQ(Stored(kOpen), "N|2|NN|2");
    EXPECT_EQ(Stored(kConfirmed), "Y|N|Y|2") << "a cancellation goes back to the status it was sent with";
    // The deleted document's job is closed with status 2.
    EXPECT_EQ(Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101002'"), "2");
    EXPECT_TRUE(Inbox("B1").empty());
    // Sent again, the changed document is approved as it is now; its history keeps both rounds.
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    EXPECT_EQ(DecideOne("B1", kOpen, true), wf::kDecided);
    // The first round's record closed without an approver; the second was approved by B1.
    EXPECT_EQ(History("DS", kOpen), (std::vector<std::string>{"1.1 B1> -", "1.1 B1>B1 Y"}));
}

// A waiting job cannot be sent twice; a rejected one can. It reopens at queue status 1 while the
// document keeps status 2 until decided.
TEST_P(Workflow, ARejectedJobIsSentAgain) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    EXPECT_EQ(Send(kOpen), wf::kAlreadyQueued);
    EXPECT_EQ(DecideOne("B1", kOpen, false, "请补附件"), wf::kDecided);
    EXPECT_EQ(Stored(kOpen), "N|2|NN|2");
    EXPECT_EQ(Send(kOpen), wf::kQueued);
    EXPECT_EQ(Stored(kOpen), "N|2|NN|1");
    EXPECT_EQ(DecideOne("B1", kOpen, true), wf::kDecided);
    EXPECT_EQ(History("DS", kOpen), (std::vector<std::string>{"1.1 B1>B1 N", "1.1 B1>B1 Y"}));
    // History rows come oldest first. The first round keeps its opinion and the receiver's name as
    // inserted for B1 in SetUp.
    const Variant rows = Engine("DS").Call(wf::History, {"ROVI19", kOpen});
    EXPECT_EQ(VarToStr(rows.At(0).At(static_cast<int>(wf::HistoryColumn::Opinion))), "请补附件");
    EXPECT_EQ(VarToStr(rows.At(0).At(static_cast<int>(wf::HistoryColumn::ReceiverName))), "董事一");
}

// NR is a receiver of the pass but has no rights on ROVI19.
TEST_P(Workflow, AnApproverWithoutRightsSeesAndDecidesNothing) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'NR', 1, 'r');"
         "INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    ASSERT_EQ(Send(kOpen), wf::kQueued);
    EXPECT_TRUE(Inbox("NR").empty());
    EXPECT_EQ(DecideOne("NR", kOpen, true), wf::kNoRights);
    // Without rights NR gets neither the job nor its history; both come back empty.
    EXPECT_TRUE(Engine("NR").Call(wf::Job, {JobNumber(kOpen)}).IsEmpty());
    EXPECT_TRUE(Engine("NR").Call(wf::History, {"ROVI19", kOpen}).IsEmpty());
    // Not a receiver of the pass at all.
    EXPECT_EQ(DecideOne("B2", kOpen, true), wf::kNotAnApprover);
    EXPECT_EQ(Stored(kOpen), "N|N|NN|1");
    // A number with no job answers kNoSuchJob in its row rather than throwing.
    EXPECT_EQ(std::get<1>(Decide("B1", {987654}, true).at(0)), wf::kNoSuchJob);
}

// Two images of 8 and 70000 bytes travel as one string with their sizes; the first holds a NUL
// byte.
TEST_P(Workflow, TheImagesTravelWithTheJob) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    const std::string first("\xFF\xD8\x00\x01jpeg", 8);
    const std::string second(70000, '\x7F');
    Variant sender = Engine("DS");
    EXPECT_EQ(Send(sender, kOpen, "0", first + second, "8;70000"), wf::kQueued);
    // Sizes that add up to more than the bytes given refuse the job.
    EXPECT_EQ(Send(sender, "20260101002", "0", first, "9"), wf::kInsertRefused) << "sizes beyond the bytes";
    Variant approver = Engine("B1");
    const Variant job = approver.Call(wf::Job, {JobNumber(kOpen)});
    ASSERT_TRUE(job.IsArray());
    // The job row carries the sizes as sent, and the summary is read at the inbox's column index.
    EXPECT_EQ(VarToStr(job.At(static_cast<int>(wf::JobColumn::ImageSizes))), "8;70000");
    EXPECT_EQ(VarToStr(job.At(static_cast<int>(wf::InboxColumn::Summary))), "单号,C,20260101001;");
    // Image returns one image by index, cut from the joined bytes by the sizes: index 1 is the
    // 70000 bytes after the first 8.
    EXPECT_EQ(approver.Call(wf::Image, {JobNumber(kOpen), 0}).ToString(), first);
    EXPECT_EQ(approver.Call(wf::Image, {JobNumber(kOpen), 1}).ToString(), second);
    // NR has no rights, so even one image throws.
    EXPECT_THROW(Engine("NR").Call(wf::Image, {JobNumber(kOpen), 0}), std::exception);
}

// Fifty documents are sent one by one, and five are spoiled before B1 decides the batch in one
// call.
TEST_P(Workflow, ABatchReportsEachJob) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'B1', 1, 'r');");
    std::string sql;
    // Keys 30000000000 to 30000000049, unconfirmed, with sign-off status N and FLAG 0.
    for (int i = 0; i < 50; ++i) {
        const std::string key = std::to_string(30000000000LL + i);
        sql += "INSERT INTO PALQA (QA001, QA002, QA005, QA007, FLAG) VALUES ('" + key +
               "', '20260301', 'N', 'N', 0);";
    }
    Exec(sql);
    Variant sender = Engine("DS");
    std::vector<int64_t> numbers;
    for (int i = 0; i < 50; ++i) {
        const std::string key = std::to_string(30000000000LL + i);
        ASSERT_EQ(Send(sender, key), wf::kQueued);
        numbers.push_back(JobNumber(key));
    }
    // Five made invalid: two deleted, two changed, one already decided by the approver.
    Exec("DELETE FROM PALQA WHERE QA001 IN ('30000000003', '30000000017');"
         "UPDATE PALQA SET QA002='20260302' WHERE QA001 IN ('30000000021', '30000000040')");
    // The last job, key 30000000049, is rejected first so that the batch finds it already decided.
    ASSERT_EQ(std::get<1>(Decide("B1", {numbers[49]}, false).at(0)), wf::kDecided);
    const auto outcomes = Decide("B1", numbers, true);
    ASSERT_EQ(outcomes.size(), 50u);
    std::map<int, int> byResult;
    for (const auto& [number, result, reason] : outcomes) {
        ++byResult[result];
        if (result != wf::kDecided) {
            // Every failed row gives a reason.
            EXPECT_FALSE(reason.empty()) << number;
        }
    }
    // 50 = 45 decided + 2 deleted + 2 changed + 1 already decided, and only the 45 are confirmed.
    EXPECT_EQ(byResult[wf::kDecided], 45);
    EXPECT_EQ(byResult[wf::kDocumentDeleted], 2);
    EXPECT_EQ(byResult[wf::kDocumentChanged], 2);
    EXPECT_EQ(byResult[wf::kAlreadyDecided], 1);
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALQA WHERE QA005='Y' AND QA001 LIKE '3000%'"), "45");
}

// The race is the database's: the in-process route shows it.
class WorkflowRace : public Workflow {};

INSTANTIATE_TEST_SUITE_P(Databases, WorkflowRace,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess)),
                         RouteName);

// Three rounds with a 1-of-3 BOARD pass: confirm kOpen, confirm 20260101002, cancel kConfirmed.
TEST_P(WorkflowRace, TwoApproversPressTogetherAndTheJobIsDecidedOnce) {
    Flow("INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'G', 'BOARD', 1, 'r');");
    for (int round = 0; round < 3; ++round) {
        const std::string key = round == 0 ? kOpen : round == 1 ? "20260101002" : kConfirmed;
        ASSERT_EQ(Send(key, round == 2 ? "1" : "0"), wf::kQueued);
        const int64_t number = JobNumber(key);
        std::vector<int> results(3, -1);
        std::vector<std::thread> approvers;
        for (int i = 0; i < 3; ++i) {
            approvers.emplace_back([&, i] {
                const std::string path = Path();
                // Each thread makes its own engine, outside the registered classes, and opens it
                // as B1, B2 or B3.
                WorkflowEngine engine([path](const std::string&) { return path; });
                ASSERT_EQ(engine.Open("B" + std::to_string(i + 1), "DEMO", "DEMO"), 0);
                // One approves, the others reject: whoever comes first decides.
                results[i] = engine.Decide({number}, i == 0, "").at(0).Result;
            });
        }
        for (std::thread& approver : approvers) {
            approver.join();
        }
        // Exactly one decision; the two losers get kAlreadyDecided, not another error.
        EXPECT_EQ(std::count(results.begin(), results.end(), wf::kDecided), 1) << key;
        EXPECT_EQ(std::count(results.begin(), results.end(), wf::kAlreadyDecided), 2) << key;
        // One Y or N record for the job, whichever approver won.
        EXPECT_EQ(Text("SELECT COUNT(*) FROM WDSAR WHERE AR004=" + std::to_string(number) +
                       " AND AR010 IN ('Y','N')"),
                  "1");
        const std::string status = Text("SELECT WD004 FROM WDJOBQUE WHERE WD020=" + std::to_string(number));
        // Read after all threads joined. Round 2 is a cancel, so its approval turns the code to N
        // and a rejection leaves Y.
        const std::string code = Text("SELECT QA005 FROM PALQA WHERE QA001='" + key + "'");
        // Approved and booked, or rejected and untouched: never half of each.
        EXPECT_TRUE((status == "3" && code == (round == 2 ? "N" : "Y")) ||
                    (status == "2" && code == (round == 2 ? "Y" : "N")))
            << status << code;
    }
}

// A restricted engine opens only for DS of DEMO; after a refused Open, Inbox throws.
TEST(WorkflowLogin, AnEngineServesOnlyItsLogin) {
    test::TempDir dir;
    const std::string path = dir.Folder() + "DEMO.db";
    InitDemoDatabase(path);
    WorkflowEngine engine([path](const std::string& name) { return name == "DEMO" ? path : std::string(); });
    engine.RestrictToLogin("DS", "DEMO");
    EXPECT_NE(engine.Open("LI", "DEMO", "DEMO"), 0);
    EXPECT_THROW(engine.Inbox(), std::exception);
    EXPECT_EQ(engine.Open("DS", "DEMO", "DEMO"), 0);
    // The same user with OTHER as the third argument is refused too.
    EXPECT_NE(engine.Open("DS", "DEMO", "OTHER"), 0);
}

} // namespace
} // namespace corvane::server
