// The transaction manager as a window calls it: confirming a document with
// its lines and cancelling the confirmation in one transaction, the coded
// refusals (changed or deleted by another user, a code that does not allow
// the action, a date that is not a date, an unknown program or company, a
// user who may not open the program) that
// leave the database as it was, the check-only call, two managers racing for
// one document, and what sign-off keeps from a client's direct booking (a
// rule that sends the action through sign-off, a job waiting, rules that
// cannot be read), on SQLite and PostgreSQL, in process and over the network.

#include "appserver/CompanySchema.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "appserver/TransactionManager.h"
#include "contracts/TransactionContract.h"
#include "platform/sys/CodePage.h"
#include "platform/transport/GrpcTransport.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace corvane::server {
namespace {

namespace txn = corvane::contract::txn;

// The demo's adjustment documents: 001 and 002 not confirmed (FLAG 0), 003 confirmed (FLAG 1). 002 waits to
// be sent for sign-off (status "0"), whose demo rule sends confirming, cancelling and voiding through it;
// 001 and 003 are not under sign-off (status "N").
constexpr const char* kOpen = "20260101001";
constexpr const char* kOther = "20260101002";
constexpr const char* kConfirmed = "20260101003";

struct Send {
    std::string Word = "DO";
    std::string Key = kOpen;
    std::string Flag = "0";
    std::string Date = "20260201";
    std::string Program = "ROVI19";
    std::string User = "DS";
    std::string Company = "DEMO";
    std::string UiCodePage = "936";
};

// The parameter block a window sends for a document of one key field.
Variant Block(const Send& send) {
    // The document element carries the action word, the key, the FLAG the window last read and the
    // date. The stored FLAG is checked against the one sent, so StaleFlag (5 against the stored 0)
    // comes back as changed.
    const Variant document =
        VarArrayOf({"", "N", Variant(send.Word), Variant(send.Key), Variant(send.Flag), "", Variant(send.Date),
                    Variant(send.Program)});
    // The outer block names the company and user the manager logs in with. Its first text is the
    // program with TXN before it, the same text as the SEQNO program the refusal tests count.
    return VarArrayOf({Variant("TXN" + send.Program), Variant(send.Company), "S", Variant(send.User), "", document,
                       Variant(send.UiCodePage), "936", false, Variant()});
}

// The second argument pairs the contract's server name with the program.
Variant Pair(const Send& send) { return VarArrayOf({Variant(std::string(txn::DefaultServerName)), Variant(send.Program)}); }

// InProcess creates the manager by class name in this process; Grpc reaches the same registered
// class through a loopback server that SetUp starts.
enum class Route { InProcess, Grpc };

// Each test runs four times, SQLite or PostgreSQL crossed with the two routes, and each run gets
// its own temporary folder and demo database.
class Manager : public testing::TestWithParam<std::tuple<Backend, Route>> {
protected:
    void SetUp() override {
        // Without a reachable PostgreSQL the run is skipped, not failed; once pg is set, Path
        // returns its locator instead of the SQLite file.
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        InitDemoDatabase(Path());
        const std::string path = Path();
        // The resolver maps only the company DEMO to the database. Any other name gets an empty
        // path, which the UnknownCompany case expects to see as a login refusal.
        RegisterServerClasses([path](const std::string& name) { return name == "DEMO" ? path : std::string(); });
        if (std::get<1>(GetParam()) == Route::Grpc) {
            // The server exists only on the Grpc route, and NewManager picks the route by whether
            // grpcServer is set.
            grpcServer = std::make_unique<data::GrpcServer>(data::GrpcServerOptions{});
            grpcServer->Start();
        }
    }
    std::string Path() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }
    // A manager as the window makes one: by its name, in process or on the server.
    Variant NewManager() {
        if (grpcServer) {
            return Variant(std::static_pointer_cast<Dispatch>(
                data::GrpcRemote::Connect("127.0.0.1", grpcServer->Port(), std::string(txn::TransactionClass))));
        }
        return Variant(CreateOleObject(txn::TransactionClass));
    }
    // DoIt2 books; passing DoCheck asks the same question without booking. The call answers only
    // true or false, so the details are read back afterwards through properties such as ErrorCode
    // and ReturnSeq.
    bool DoIt(Variant& manager, const Send& send, std::string_view member = txn::DoIt2) {
        return manager.Call(member, {Block(send), Pair(send)}).ToBool();
    }
    // Each helper opens its own connection to the database and returns the first column of the
    // first row. It returns an empty string when there is no row, as for a deleted document.
    std::string Text(const std::string& sql) {
        Database db(Path());
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }
    // A document as stored: code, date, FLAG, modifier, and the line codes.
    std::string Stored(const std::string& key) {
        // Builds code|date|FLAG|lines, e.g. "Y|20260201|1|YY" for kOpen after confirming. FLAG is
        // cast to an integer and then to text so both databases print plain digits. For a deleted
        // master the part before the lines is empty.
        return Text("SELECT COALESCE(QA005,'') || '|' || COALESCE(QA006,'') || '|' || CAST(CAST(FLAG AS INTEGER) AS "
                    "VARCHAR(10)) FROM PALQA WHERE QA001='" + key + "'") +
               "|" + LineCodes(key);
    }
    std::string LineCodes(const std::string& key) {
        std::string codes;
        Database db(Path());
        // Ordered by QB002 so the codes join in line order, e.g. "NN" for kOpen's two unconfirmed
        // lines.
        Statement lines(db, "SELECT COALESCE(QB006,'') FROM PALQB WHERE QB001=? ORDER BY QB002");
        lines.Bind(1, Variant(key));
        while (lines.Step()) {
            codes += lines.Text(0);
        }
        return codes;
    }
    // Takes several statements separated by semicolons, as the sign-off cases pass them.
    void Exec(const std::string& sql) {
        Database db(Path());
        db.Exec(sql);
    }

    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::unique_ptr<data::GrpcServer> grpcServer;
};

// Names each instance, e.g. SQLite_Grpc, so a failure shows which database and route ran.
std::string RouteName(const testing::TestParamInfo<std::tuple<Backend, Route>>& info) {
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(info.param) == Route::Grpc ? "_Grpc" : "_InProcess");
}

INSTANTIATE_TEST_SUITE_P(Databases, Manager,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess, Route::Grpc)),
                         RouteName);

// Confirming kOpen books both lines and raises FLAG from 0 to 1. Cancelling with FLAG 1 raises it
// to 2, turns code and lines back to N and keeps the confirmation date.
TEST_P(Manager, ConfirmsWithLinesThenCancels) {
    Variant manager = NewManager();
    ASSERT_TRUE(DoIt(manager, {}));
    EXPECT_EQ(manager.Get(txn::ErrorCode).ToInt(), txn::kTxnOk);
    // The answer text holds the booking number, here the first: 00000001.
    const std::string seq = manager.Get(txn::ReturnSeq).ToString();
    EXPECT_NE(seq.find("00000001"), std::string::npos) << seq;
    EXPECT_EQ(Stored(kOpen), "Y|20260201|1|YY");
    EXPECT_EQ(Text("SELECT MODIFIER FROM PALQA WHERE QA001='20260101001'"), "DS");
    // Only the length of the stamp is compared: seventeen characters.
    EXPECT_EQ(Text("SELECT MODI_DATE FROM PALQA WHERE QA001='20260101001'").size(), 17u);
    // The other documents are untouched.
    EXPECT_EQ(Stored(kOther), "N||0|N");

    // A cancel carries the FLAG the window now reads, 1, and no date.
    Send undo;
    undo.Word = "UNDO";
    undo.Flag = "1";
    undo.Date = "";
    ASSERT_TRUE(DoIt(manager, undo)) << manager.Get(txn::ErrorDescript).ToString();
    EXPECT_EQ(Stored(kOpen), "N|20260201|2|NN");
    manager.Call(txn::CloseCOM);
}

// kOther gets code U and sign-off status N, so it is not under sign-off and is confirmed from U.
// It is booked after kOpen through the same manager.
TEST_P(Manager, ConfirmsARefusedDocumentAndNumbersEachBooking) {
    Exec("UPDATE PALQA SET QA005='U', QA007='N' WHERE QA001='20260101002'");
    Variant manager = NewManager();
    ASSERT_TRUE(DoIt(manager, {}));
    Send other;
    other.Key = kOther;
    other.Date = "";
    ASSERT_TRUE(DoIt(manager, other)) << manager.Get(txn::ErrorDescript).ToString();
    // The booking number continues from the first booking: 00000002.
    EXPECT_NE(manager.Get(txn::ReturnSeq).ToString().find("00000002"), std::string::npos);
    // Without a date the day of the booking is the confirmation date.
    EXPECT_EQ(Text("SELECT QA006 FROM PALQA WHERE QA001='20260101002'").size(), 8u);
    EXPECT_EQ(Stored(kOther).substr(0, 2), "Y|");
}

// One refusal: the request, the expected ErrorCode, the message code and arguments expected in
// ResultDesc, and an optional statement that prepares the database.
struct RefusalCase {
    const char* Name;
    Send Request;
    int Code;
    const char* Message;
    std::vector<std::string> Args;
    const char* Before; // a statement run before the request, or empty
};

TEST_P(Manager, RefusesAndLeavesTheDatabaseAsItWas) {
    // Builds a default request with only the field the case is about changed.
    const auto with = [](auto change) {
        Send send;
        change(send);
        return send;
    };
    // The arguments are the key and, for a wrong state, the code the document holds.
    // ChangedMeanwhile keeps FLAG 0 in the request while the row is set to FLAG 1.
    const RefusalCase cases[] = {
        {"StaleFlag", with([](Send& s) { s.Flag = "5"; }), txn::kTxnChanged, "200025", {kOpen}, ""},
        {"ChangedMeanwhile", {}, txn::kTxnChanged, "200025", {kOpen},
         "UPDATE PALQA SET FLAG=1, QA004='x' WHERE QA001='20260101001'"},
        {"Deleted", {}, txn::kTxnNotFound, "200024", {kOpen}, "DELETE FROM PALQA WHERE QA001='20260101001'"},
        {"AlreadyConfirmed", with([](Send& s) { s.Key = kConfirmed; s.Flag = "1"; }), txn::kTxnWrongState, "200026",
         {kConfirmed, "Y"}, ""},
        {"Voided", {}, txn::kTxnWrongState, "200026", {kOpen, "V"}, "UPDATE PALQA SET QA005='V' WHERE QA001='20260101001'"},
        {"CancelNotConfirmed", with([](Send& s) { s.Word = "UNDO"; }), txn::kTxnWrongState, "200026", {kOpen, "N"}, ""},
        {"CancelRefused", with([](Send& s) { s.Word = "UNDO"; }), txn::kTxnWrongState, "200026", {kOpen, "U"},
         "UPDATE PALQA SET QA005='U' WHERE QA001='20260101001'"},
        {"NotADate", with([](Send& s) { s.Date = "20261340"; }), txn::kTxnBadDate, "200027", {"20261340"}, ""},
        {"FlagNotANumber", with([](Send& s) { s.Flag = "x1"; }), txn::kTxnBadRequest, "200021", {}, ""},
        {"WordUnknown", with([](Send& s) { s.Word = "REDO"; }), txn::kTxnBadRequest, "200021", {}, ""},
        {"ProgramWithoutConfirmation", with([](Send& s) { s.Program = "ROVI18"; }), txn::kTxnUnknownProgram, "200023",
         {"ROVI18"}, ""},
        {"UnknownCompany", with([](Send& s) { s.Company = "NONE"; }), txn::kTxnLoginRefused, "200022",
         {"DS", "NONE"}, ""},
        {"UnknownUser", with([](Send& s) { s.User = "XX"; }), txn::kTxnLoginRefused, "200022", {"XX", "DEMO"}, ""},
        {"NoRightOnTheProgram", with([](Send& s) { s.User = "NR"; }), txn::kTxnNoRight, "200029", {"NR", "ROVI19"},
         "INSERT INTO ADMUSER VALUES ('NR', 'No rights', 'NONE', '')"},
        // A line field the lines do not have: the master's booking is undone with the failed lines.
        {"LinesFail", {}, txn::kTxnDatabase, "200028", {}, "UPDATE TXNCAT SET D_CONFIRM='QB099' WHERE PROGRAM='ROVI19'"},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.Name);
        // Each case starts over: documents and counters are emptied, and D_CONFIRM is set back
        // after LinesFail changed it. The loop relies on InitDemoDatabase to bring the demo rows
        // back.
        InitDemoDatabase(Path());
        Exec("DELETE FROM PALQA");
        Exec("DELETE FROM SEQNO WHERE PROGRAM='TXNROVI19'");
        Exec("UPDATE TXNCAT SET D_CONFIRM='QB006' WHERE PROGRAM='ROVI19'");
        InitDemoDatabase(Path());
        if (*refusal.Before) {
            Exec(refusal.Before);
        }
        // The snapshot is taken after the case's own statement, so the comparison below shows that
        // the refusal itself wrote nothing, lines included.
        const std::string before = Stored(kOpen) + "/" + Stored(kConfirmed);
        Variant manager = NewManager();
        EXPECT_FALSE(DoIt(manager, refusal.Request));
        EXPECT_EQ(manager.Get(txn::ErrorCode).ToInt(), refusal.Code);
        const Variant desc = manager.Get(txn::ResultDesc);
        ASSERT_TRUE(desc.IsArray());
        // ResultDesc is [kind, message code, arguments]; every refusal here is of kind E.
        EXPECT_EQ(VarToStr(desc.At(0)), "E");
        EXPECT_EQ(VarToStr(desc.At(1)), refusal.Message);
        ASSERT_TRUE(desc.At(2).IsArray());
        // Only the listed arguments are compared; a case with none checks just that an argument
        // array is there.
        for (size_t i = 0; i < refusal.Args.size(); ++i) {
            EXPECT_EQ(VarToStr(desc.At(2).At(static_cast<int>(i))), refusal.Args[i]);
        }
        EXPECT_FALSE(manager.Get(txn::ErrorDescript).ToString().empty());
        // A refusal gives no booking number and leaves no SEQNO row for the program.
        EXPECT_TRUE(manager.Get(txn::ReturnSeq).ToString().empty());
        EXPECT_EQ(Stored(kOpen) + "/" + Stored(kConfirmed), before);
        EXPECT_EQ(Text("SELECT COUNT(*) FROM SEQNO WHERE PROGRAM='TXNROVI19'"), "0");
    }
}

// One sign-off case; an empty Message means the request must be booked directly.
struct SignoffCase {
    const char* Name;
    Send Request;
    const char* Before; // statements run before the request, or empty
    const char* Message; // the refusal's message code; empty: booked
    std::vector<std::string> Args;
};

TEST_P(Manager, OnlySignoffBooksWhatItsRuleSendsThroughIt) {
    // Built cases default to kOther, which waits to be sent for sign-off. Cases written as {} use
    // kOpen, which is not under sign-off.
    const auto with = [](auto change) {
        Send send;
        send.Key = kOther;
        change(send);
        return send;
    };
    // A change that changes nothing: with(as) is kOther with every other default.
    const auto as = [](Send&) {};
    // With SYS174 at Y the WDSMC row decides, as newerSaysDirect shows by booking while the demo's
    // ADMMQ rule stays. Setting the ADMMQ columns to N here makes the refusal come from WDSMC
    // alone.
    const char* const ownRule = "UPDATE ADMMQ SET MQ003='N', MQ006='N', MQ007='N' WHERE MQ001='ROVI19';"
                                "INSERT INTO SYSPARAM VALUES ('DEMO', 'SYS174', 'Y');";
    const std::string newerSaysSignoff = std::string(ownRule) + "INSERT INTO WDSMC VALUES ('ROVI19', '****', 'Y', 'N', 'N', '')";
    const std::string newerSaysDirect =
        "INSERT INTO SYSPARAM VALUES ('DEMO', 'SYS174', 'Y');INSERT INTO WDSMC VALUES ('ROVI19', '****', 'N', 'N', 'N', '')";
    // 200041 sends the action to sign-off, 200042 means a job waits or the document is in the
    // workflow, and 200043 means the rules cannot be read. 200043 refuses kOpen too, though it is
    // not under sign-off. A waiting job (WD004 1) refuses, but one decided (3) does not.
    const SignoffCase cases[] = {
        // Refused: sign-off decides.
        {"confirming goes through sign-off", with(as), "", "200041", {kOther}},
        {"voiding goes through sign-off", with([](Send& s) { s.Word = "VOID"; s.Date = ""; }), "", "200041", {kOther}},
        {"cancelling an approved confirmation goes through sign-off", with([](Send& s) { s.Word = "UNDO"; s.Date = ""; }),
         "UPDATE PALQA SET QA005='Y', QA007='3' WHERE QA001='20260101002'", "200041", {kOther}},
        {"a job of the document waits", {},
         "INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004) VALUES ('DEMO', 'ROVI19', '20260101001', '1')", "200042",
         {kOpen}},
        {"the document is in the workflow", with(as), "UPDATE PALQA SET QA007='S' WHERE QA001='20260101002'", "200042",
         {kOther}},
        {"the rules cannot be read", with(as), "DROP TABLE ADMMQ", "200043", {"ROVI19"}},
        {"nor for a document not under sign-off", {}, "DROP TABLE ADMMQ", "200043", {"ROVI19"}},
        {"the newer tables' rule sends it", with(as), newerSaysSignoff.c_str(), "200041", {kOther}},
        // Booked directly.
        {"a document not under sign-off", {}, "", "", {}},
        {"sign-off switched off", with(as), "UPDATE SYSPARAM SET VALUE='N' WHERE COMPANY='DEMO' AND NAME='SYS060'", "",
         {}},
        {"restoring, which the rule leaves direct", with([](Send& s) { s.Word = "RESTORE"; s.Date = ""; }),
         "UPDATE PALQA SET QA005='V' WHERE QA001='20260101002'", "", {}},
        {"the newer tables' rule leaves it direct", with(as), newerSaysDirect.c_str(), "", {}},
        {"the document's last job was decided", {},
         "INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004) VALUES ('DEMO', 'ROVI19', '20260101001', '3')", "", {}},
    };
    for (const SignoffCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InitDemoDatabase(Path()); // the tables a case dropped
        // Documents, jobs, both rule tables, the two parameters and the counter are emptied. The
        // loop relies on the second initialization to restore the demo's rows, so no case sees
        // another's rule.
        Exec("DELETE FROM PALQA; DELETE FROM PALQB; DELETE FROM WDJOBQUE; DELETE FROM WDSMC; DELETE FROM ADMMQ;"
             "DELETE FROM SYSPARAM WHERE NAME IN ('SYS060', 'SYS174'); DELETE FROM SEQNO WHERE PROGRAM='TXNROVI19'");
        InitDemoDatabase(Path());
        if (*c.Before) {
            Exec(c.Before);
        }
        const std::string before = Stored(kOpen) + "/" + Stored(kOther);
        // The requested document as stored, so a booked case can show that something changed.
        const std::string was = Stored(c.Request.Key);
        Variant manager = NewManager();
        const bool booked = DoIt(manager, c.Request);
        if (!*c.Message) {
            EXPECT_TRUE(booked) << manager.Get(txn::ErrorDescript).ToString();
            // Any change counts, whichever action the case books.
            EXPECT_NE(Stored(c.Request.Key), was);
            continue;
        }
        EXPECT_FALSE(booked);
        // All sign-off refusals share one ErrorCode; the message code tells them apart.
        EXPECT_EQ(manager.Get(txn::ErrorCode).ToInt(), txn::kTxnSignoff);
        const Variant desc = manager.Get(txn::ResultDesc);
        ASSERT_TRUE(desc.IsArray());
        EXPECT_EQ(VarToStr(desc.At(1)), c.Message);
        ASSERT_TRUE(desc.At(2).IsArray());
        // Here the argument count must match exactly, not just the listed arguments.
        ASSERT_EQ(desc.At(2).Length(), static_cast<int>(c.Args.size()));
        for (size_t i = 0; i < c.Args.size(); ++i) {
            EXPECT_EQ(VarToStr(desc.At(2).At(static_cast<int>(i))), c.Args[i]);
        }
        EXPECT_FALSE(manager.Get(txn::ErrorDescript).ToString().empty());
        EXPECT_EQ(Stored(kOpen) + "/" + Stored(kOther), before);
        EXPECT_EQ(Text("SELECT COUNT(*) FROM SEQNO WHERE PROGRAM='TXNROVI19'"), "0");
        // The check before sending for sign-off still answers: it books nothing.
        if (std::string(c.Message) == "200041") {
            EXPECT_TRUE(DoIt(manager, c.Request, txn::DoCheck)) << manager.Get(txn::ErrorDescript).ToString();
        }
    }
}

// DoCheck answers true for the default request and false, with the changed code, for FLAG 7.
// Neither call writes: "N||0|NN" is kOpen as the demo stores it.
TEST_P(Manager, CheckOnlyChangesNothing) {
    Variant manager = NewManager();
    EXPECT_TRUE(DoIt(manager, {}, txn::DoCheck));
    Send stale;
    stale.Flag = "7";
    EXPECT_FALSE(DoIt(manager, stale, txn::DoCheck));
    EXPECT_EQ(manager.Get(txn::ErrorCode).ToInt(), txn::kTxnChanged);
    EXPECT_EQ(Stored(kOpen), "N||0|NN");
}

// The race is the database's: the in-process route shows it.
class ManagerRace : public Manager {};

INSTANTIATE_TEST_SUITE_P(Databases, ManagerRace,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess)),
                         RouteName);

// Four threads each build a TransactionManager directly, without the registered class, and all
// confirm kOpen with FLAG 0.
TEST_P(ManagerRace, TwoManagersOneDocumentOneWins) {
    std::atomic<int> won{0};
    std::atomic<int> changed{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            // The resolver returns the test's database for any company name.
            TransactionManager manager([this](const std::string&) { return Path(); });
            Send send;
            if (manager.Run(Block(send), Pair(send), false)) {
                ++won;
            } else if (manager.ErrorCode() == txn::kTxnChanged || manager.ErrorCode() == txn::kTxnWrongState) {
                ++changed;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    // Exactly one booking, and the document reads as after a single confirmation.
    EXPECT_EQ(won.load(), 1);
    EXPECT_EQ(changed.load(), 3);
    EXPECT_EQ(Stored(kOpen), "Y|20260201|1|YY");
}

// kOther's sign-off status is set to N so that it can be confirmed directly below.
TEST_P(Manager, WordsFollowTheInterfaceCodePage) {
    Exec("UPDATE PALQA SET QA007='N' WHERE QA001='20260101002'");
    Variant manager = NewManager();
    Send english;
    // With code page 437 the texts come in English; FLAG 3 against the stored 0 gives the changed
    // message.
    english.UiCodePage = "437";
    english.Flag = "3";
    EXPECT_FALSE(DoIt(manager, english));
    EXPECT_EQ(manager.Get(txn::ErrorDescript).ToString(),
              "Document 20260101001 was changed by another user; query it again and retry!");
    english.Flag = "0";
    ASSERT_TRUE(DoIt(manager, english));
    EXPECT_EQ(manager.Get(txn::ReturnSeq).ToString(), "Confirmed; booking number 00000001");
    Send traditional;
    traditional.Key = kOther;
    // With 950 the answer comes back in that code page. Converting it to UTF-8 lets it be compared
    // with the literal, and the booking number continues at 00000002.
    traditional.UiCodePage = "950";
    ASSERT_TRUE(DoIt(manager, traditional));
    EXPECT_EQ(codepage::ToUtf8(manager.Get(txn::ReturnSeq).ToString(), "950"), "審核完成, 過帳編號 00000002");
}

// A manager restricted to the DS login of DEMO refuses a block naming ADMIN as a login refusal,
// and still books for DS itself.
TEST(ManagerLogin, ASessionConfirmsOnlyAsItsOwnUser) {
    test::TempDir dir;
    InitDemoDatabase(dir.Folder() + "DEMO.db");
    const std::string path = dir.Folder() + "DEMO.db";
    TransactionManager manager([path](const std::string& name) { return name == "DEMO" ? path : std::string(); });
    manager.RestrictToLogin("DS", "DEMO");
    Send other;
    other.User = "ADMIN";
    EXPECT_FALSE(manager.Run(Block(other), Pair(other), false));
    EXPECT_EQ(manager.ErrorCode(), txn::kTxnLoginRefused);
    Send own;
    EXPECT_TRUE(manager.Run(Block(own), Pair(own), false)) << manager.ErrorDescript();
}

} // namespace
} // namespace corvane::server
