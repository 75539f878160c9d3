// The identity-type data module against the demo company database, reached
// through the application server made in process (address 127.0.0.1) and
// through `appserver serve` over TCP (a host name in the client
// configuration): connecting, paging, reopening, stamping, saving, deleting
// with lines, key checks, required fields, data rights and grid views.

#include "tests/module/data/DataTestSupport.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::test {
namespace {

using data::DataSetState;

// Fixture run once per transport; gtest builds it anew for every test, so each test gets a fresh
// demo site and a window over it, and reaches the module only through that window.
class BaseModule : public testing::TestWithParam<Transport> {
  protected:
    // The member initialisers run in declaration order, and site is declared before window, so
    // window(site) always receives a fully built site.
    BaseModule() : site(GetParam()), window(site) {}

    IdentityModule& Module() { return *window.module; }
    bool Connect() { return Module().ConnectServer(); }
    // Opens the master rows of a condition.
    void Open(const std::string& condition, const std::string& order = "NA001") {
        // After the reopen the master must be active, and a failure message names the condition
        // that was tried.
        Module().ReopenWithCondition(Module().cdsMain, condition, order);
        ASSERT_TRUE(Module().cdsMain.Active()) << condition;
    }
    // Returns today's alert log for a tag from the client's Log folder, such as
    // Log/Alert_knlBase-103_yyyymmdd.log, or an empty string when no such file exists, so a
    // non-empty result shows that something was logged today.
    std::string Log(const std::string& tag) {
        const auto path = std::filesystem::path(site.ClientFolder()) / "Log" /
                          ("Alert_" + tag + "_" + FormatDateTime("yyyymmdd", Now()) + ".log");
        return std::filesystem::exists(path) ? ReadFile(path) : std::string();
    }

    DemoSite site;
    Window window;
};

TEST_P(BaseModule, ConnectsAndSetsUpFromTheServerInformation) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    // Only the in-process transport counts as a local server.
    EXPECT_EQ(module.IsLocalServer(), GetParam() == Transport::InProcess);
    EXPECT_TRUE(module.AppServer.IsDispatch());
    EXPECT_TRUE(module.scLookUpData.Connected());
    EXPECT_EQ(window.owner.Broker.ServerInfo.Value("USER_GROUP"), "ADMIN");
    // "MAX_RECORD" is 100 in the demo catalogue: packets of 40.
    EXPECT_EQ(module.cdsMain.PacketSize, 40);
    EXPECT_EQ(module.cdsMainColor.PacketSize, 40);
    EXPECT_TRUE(module.cdsMainColor.Active());
    EXPECT_TRUE(module.cdsSaveCondition.Active());
    EXPECT_EQ(module.MasterTable, "PALNA");
    EXPECT_EQ(module.MasterKey, "NA001");
    EXPECT_EQ(module.MasterSelectColumns, "");
    // The sub-selects' own FROM does not end the select list.
    EXPECT_EQ(module.DetailSelectColumns,
              "(SELECT MB002 FROM PALMB WHERE MB001=PALNB.NB002) NB002C, (SELECT NC002 FROM PALNC WHERE "
              "NC001=PALNB.NB005) NB005C");
    EXPECT_EQ(module.DetailJoins, "");
    // The master opens with its fields and no rows: the list waits for a query.
    EXPECT_TRUE(module.cdsMain.Active());
    EXPECT_EQ(module.cdsMain.RecordCount(), 0);
    EXPECT_EQ(module.TotalRecords, 0);
    EXPECT_EQ(module.cdsMain.FieldByName("CREATOR").DisplayLabel(), Gb("录入者"));
    EXPECT_EQ(module.cdsMain.FieldByName("FLAG").DisplayLabel(), Gb("标识"));
    // RefreshToday sets Today to the current date in yyyymmdd form.
    module.RefreshToday();
    EXPECT_EQ(module.Today, FormatDateTime("yyyymmdd", Now()));

    // Connecting again starts over on the new connection.
    Open("NA001='01'");
    // Reconnecting leaves the master active but empty, even though a query had filled it before.
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(module.cdsMain.Active());
    EXPECT_EQ(module.cdsMain.RecordCount(), 0);
    Open("NA001='02'");
    EXPECT_EQ(module.cdsMain.FieldByName("NA002").AsString(), Gb("临时员工"));
}

TEST_P(BaseModule, PacketSizeFollowsMaxRecordUpToForty) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    // Each pair is a MAX_RECORD value and the packet size it should give: values above 40 are
    // capped at 40, smaller ones are kept, empty or non-numeric text gives 0, and -1 stays -1.
    const std::pair<const char*, int> cases[] = {{"100", 40}, {"40", 40}, {"25", 25},
                                                 {"", 0},     {"abc", 0}, {"-1", -1}};
    for (const auto& [value, packet] : cases) {
        window.owner.Broker.ServerInfo.SetValue("MAX_RECORD", value);
        // The master is closed before each setup, and every case must leave SetupDataSets
        // returning true.
        module.cdsMain.Close();
        EXPECT_TRUE(module.SetupDataSets()) << value;
        EXPECT_EQ(module.cdsMain.PacketSize, packet) << value;
        EXPECT_EQ(module.cdsMainColor.PacketSize, packet) << value;
    }
    // The last case left the packet size at -1, so opening every row fetches all three demo rows
    // at once.
    Open("all");
    EXPECT_EQ(module.cdsMain.RecordCount(), 3) << "-1 fetches every record at once";
    EXPECT_TRUE(module.cdsMain.AllFetched());
}

TEST_P(BaseModule, SelectPiecesAreParsedOnlyWhenSys150SaysSo) {
    // With SYS150 set to N, connecting parses nothing, yet direct calls to the parse methods below
    // still work.
    window.owner.Broker.ProgramParams.SetValue("SYS150", "N");
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    EXPECT_EQ(module.MasterSelectColumns, "");
    EXPECT_EQ(module.DetailSelectColumns, "");
    EXPECT_EQ(module.DetailJoins, "");

    // Only the columns after a.* are kept, uppercased and without "as": "b.MB002 as NAME" becomes
    // "B.MB002 NAME".
    module.ParseMasterSelect("select a.*, b.MB002 as NAME from PALNA a, PALMB b");
    EXPECT_EQ(module.MasterSelectColumns, "B.MB002 NAME");
    // The sub-select keeps its own FROM inside the column list, and the join text between the
    // table and WHERE is kept as written, with a space on each side.
    module.ParseDetailSelect("select b.*, (select count(*) from PALMB) as N, c.NC002 as CN from PALNB b "
                             "Left Join PALNC c on c.NC001=b.NB005 where b.NB001='01'");
    EXPECT_EQ(module.DetailSelectColumns, "(SELECT COUNT(*) FROM PALMB) N, C.NC002 CN");
    EXPECT_EQ(module.DetailJoins, " Left Join PALNC c on c.NC001=b.NB005 ");
    // A select of b.* alone leaves both pieces empty, overwriting the previous parse.
    module.ParseDetailSelect("select b.* from PALNB b where b.NB001='01'");
    EXPECT_EQ(module.DetailSelectColumns, "");
    EXPECT_EQ(module.DetailJoins, "");
}

TEST_P(BaseModule, RefusedLoginOpensNothing) {
    // An unknown user makes ConnectServer return false, and the master is never opened.
    window.owner.Broker.UserID = "NOBODY";
    EXPECT_FALSE(Connect());
    EXPECT_FALSE(Module().cdsMain.Active());
}

TEST_P(BaseModule, FetchesPacketsOfFortyAsTheCursorMoves) {
    // 997 more identity types beside the demo's three.
    site.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + "
              "1 FROM n "
              "WHERE i < 996) SELECT substr('abcdefghijklmnopqrstuvwxyz', i / 62 + 1, 1) || "
              "substr('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz', i % 62 + 1, 1), 'T' "
              "|| i, 0 "
              "FROM n");
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    Open("all");
    auto& main = module.cdsMain;
    // TotalRecords counts all 1000 rows while only the first packet of 40 has been fetched.
    EXPECT_EQ(module.TotalRecords, 1000);
    EXPECT_EQ(main.RecordCount(), 40);
    main.First();
    for (int i = 1; i < 40; ++i) {
        main.Next();
    }
    EXPECT_EQ(main.RecNo(), 40);
    EXPECT_EQ(main.RecordCount(), 40);
    // Stepping past the 40th row fetches the next packet: 80 rows, with the cursor on row 41.
    main.Next();
    EXPECT_EQ(main.RecordCount(), 80);
    EXPECT_EQ(main.RecNo(), 41);
    // The first FetchMore leaves 80 rows and puts the cursor on row 80; the second one adds a
    // packet, making 120.
    module.FetchMore(main);
    EXPECT_EQ(main.RecNo(), 80);
    EXPECT_EQ(main.RecordCount(), 80);
    module.FetchMore(main);
    EXPECT_EQ(main.RecordCount(), 120);
    // With FetchOnScroll off, Last stays within the rows already fetched.
    module.FetchOnScroll = false;
    main.Last();
    EXPECT_EQ(main.RecordCount(), 120);
    module.FetchOnScroll = true;
    // With it on, each Last fetches more rows, until AllFetched ends the loop at 1000.
    while (!main.AllFetched()) {
        main.Last();
    }
    EXPECT_EQ(main.RecordCount(), 1000);
    EXPECT_EQ(module.TotalRecords, 1000);
}

TEST_P(BaseModule, ReopensByConditionAndOrder) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    // The descending order puts "02" first, and the lines follow the current master row, so one
    // line shows.
    Open("NA001 IN ('01','02')", "NA001 DESC");
    EXPECT_EQ(module.cdsMain.RecordCount(), 2);
    EXPECT_EQ(module.cdsMain.FieldByName("NA001").AsString(), "02");
    EXPECT_EQ(module.TotalRecords, 2);
    EXPECT_EQ(module.cdsBody1.RecordCount(), 1);
    // "1=2" matches nothing but leaves the master open and empty.
    Open("1=2");
    EXPECT_EQ(module.cdsMain.RecordCount(), 0);
    // A condition the server refuses is logged and raised to the window, which tells the user; the master
    // stays closed and counts nothing.
    EXPECT_THROW(module.ReopenWithCondition(module.cdsMain, "NA001 = (SELECT", ""), std::exception);
    EXPECT_FALSE(module.cdsMain.Active());
    EXPECT_EQ(module.TotalRecords, 0);
    EXPECT_NE(Log("knlBase-103"), "");
    // A valid condition after the failure reopens the master as usual.
    Open("NA001='03'");
    EXPECT_EQ(module.cdsMain.RecordCount(), 1);
}

TEST_P(BaseModule, StampsRecordsAndCountsFlagThroughSaves) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    auto& main = module.cdsMain;
    // Today is fixed so that CREATE_DATE can be checked.
    module.Today = "20261212";
    Open("1=2");
    main.Append();
    // Append stamps FLAG as -1, fills creator, company and group from the broker and the date from
    // Today, and gives NA003 a value.
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), -1);
    EXPECT_EQ(main.FieldByName("CREATOR").AsString(), "DS");
    EXPECT_EQ(main.FieldByName("COMPANY").AsString(), "DEMO");
    EXPECT_EQ(main.FieldByName("USR_GROUP").AsString(), "ADMIN");
    EXPECT_EQ(main.FieldByName("CREATE_DATE").AsString(), "20261212");
    EXPECT_FALSE(main.FieldByName("NA003").IsNull());
    main.FieldByName("NA001").SetAsString("77");
    main.FieldByName("NA002").SetAsString("new");
    main.Post();
    // Post called the owner's required check exactly once.
    EXPECT_EQ(window.owner.RequiredChecks, 1);
    ASSERT_TRUE(module.ApplyChanges(main));
    EXPECT_EQ(site.Count("SELECT FLAG FROM PALNA WHERE NA001='77'"), 1);
    // Applying stores FLAG 1 and shows the same value in the dataset.
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), 1);

    // With the owner's State at 1, Edit stamps MODIFIER and turns FLAG 1 into -(1 + 1) = -2.
    window.owner.State = 1;
    main.Edit();
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), -2);
    EXPECT_EQ(main.FieldByName("MODIFIER").AsString(), "DS");
    main.FieldByName("NA002").SetAsString("first");
    main.Post();
    main.Edit();
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), -2) << "a record with unsaved changes is not stamped again";
    main.FieldByName("NA002").SetAsString("second");
    ASSERT_TRUE(module.ApplyChanges(main));
    // The saved flag is 2, the positive form of -2.
    EXPECT_EQ(site.Count("SELECT FLAG FROM PALNA WHERE NA001='77' AND NA002='second'"), 2);

    // 999 wraps to 0, and the next edit stamps again.
    site.Exec("UPDATE PALNA SET FLAG = 999 WHERE NA001 = '02'");
    Open("NA001='02'");
    // Editing a stored FLAG of 999 gives 0; after the apply, the next edit gives -(0 + 1) = -1.
    main.Edit();
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), 0);
    ASSERT_TRUE(module.ApplyChanges(main));
    main.Edit();
    EXPECT_EQ(main.FieldByName("FLAG").AsFloat(), -1);
    main.Cancel();

    // The window's required-field check stops a post.
    window.owner.RequiredAnswer = false;
    window.owner.State = 2;
    main.Append();
    // The refused Post raises EAbort and leaves the record in Insert state, so the test has to
    // Cancel it.
    EXPECT_THROW(main.Post(), EAbort);
    EXPECT_EQ(main.State(), DataSetState::Insert);
    main.Cancel();
}

TEST_P(BaseModule, ApplyReportsRefusedRowsAndLogsErrors) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    auto& main = module.cdsMain;
    Open("NA001='03'");
    main.Edit();
    main.FieldByName("NA002").SetAsString("mine");
    main.Post();
    // Another user saved the record meanwhile.
    site.Exec("UPDATE PALNA SET NA002 = 'theirs', FLAG = 7 WHERE NA001 = '03'");
    // The server refuses the row because it changed after it was read, so ApplyChanges returns
    // false and the database keeps the other user's value.
    EXPECT_FALSE(module.ApplyChanges(main));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='03' AND NA002='theirs'"), 1);
    EXPECT_GT(main.ChangeCount(), 0) << "the refused change stays to be resolved";

    // Without a remote server, ApplyChanges throws EDatabaseError and writes the "Class
    // knlRadical-311" alert log.
    main.SetRemoteServer(nullptr);
    EXPECT_THROW(module.ApplyChanges(main), data::EDatabaseError);
    EXPECT_NE(Log("Class knlRadical-311"), "");
}

TEST_P(BaseModule, NormalisesLineFlagsBeforeApplying) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    Open("NA001='01'");
    auto& body = module.cdsBody1;
    ASSERT_EQ(body.RecordCount(), 3);
    for (body.First(); !body.Eof(); body.Next()) {
        body.Edit();
        // Each line's FLAG f is set to -(f + 1), the same form the master's edit stamp uses, and
        // applying stores 1 for all three lines.
        body.FieldByName("FLAG").SetAsFloat(-(body.FieldByName("FLAG").AsFloat() + 1));
        body.FieldByName("NB007").SetAsString("changed");
        body.Post();
    }
    // Applying the master also sends its nested lines.
    ASSERT_TRUE(module.ApplyChanges(module.cdsMain));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND FLAG=1 AND NB007='changed'"), 3);
}

TEST_P(BaseModule, DeletesAMasterWithItsLines) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    Open("NA001='01'");
    ASSERT_EQ(module.cdsBody1.RecordCount(), 3);
    int deletes = 0;
    // Counts delete events, to show that the cascade suppresses them and then restores the
    // handler.
    module.cdsMain.BeforeDelete = [&](data::DataSet&) { ++deletes; };
    EXPECT_TRUE(module.DeleteRecordCascade(module.cdsMain, true, true));
    EXPECT_EQ(deletes, 0) << "quiet deletion runs no delete events";
    EXPECT_TRUE(module.cdsMain.BeforeDelete) << "and gives them back";
    std::string refused;
    // Collects the reconcile messages, so a failing apply prints why each row was refused.
    module.cdsMain.OnReconcileError = [&](data::DataSet&, const data::EReconcileError& error,
                                          data::UpdateKind,
                                          data::ReconcileAction&) { refused += error.Message() + ";"; };
    ASSERT_TRUE(module.ApplyChanges(module.cdsMain)) << refused;
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 0);
    // Lines belonging to another master are untouched.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='02'"), 1);

    // A master delete the server refuses leaves its lines in place, whatever else the apply saves.
    Open("NA001='02'");
    module.DeleteRecordCascade(module.cdsMain, true, true);
    // Changing FLAG under the cached delete makes the server refuse it, and ApplyUpdates reports
    // more than zero errors.
    site.Exec("UPDATE PALNA SET FLAG = 5 WHERE NA001 = '02'");
    EXPECT_GT(module.cdsMain.ApplyUpdates(-1), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='02'"), 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='02'"), 1);
}

TEST_P(BaseModule, KeyChecksAgainstTheCompanyDatabase) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    auto& main = module.cdsMain;
    auto& code = main.FieldByName("NA001");
    code.SetDisplayLabel(Gb("身份类型"));
    // Entering a code that already exists in PALNA is refused with an E-level message.
    code.OnValidate = [&](data::Field& field) { module.CheckNotExists(field, "PALNA", "E", "NA001", "01"); };
    Open("1=2");
    main.Append();
    main.FieldByName("NA002").SetAsString("typed");
    {
        MessageLog log;
        // The refused value raises EAbort, gives message E000002 quoting the field's label, and
        // leaves the code empty, the record in Insert state and the other fields as typed.
        EXPECT_THROW(code.SetAsString("01"), EAbort);
        ASSERT_EQ(log.Codes.size(), 1u);
        EXPECT_EQ(log.Codes[0], "E000002");
        EXPECT_NE(log.Texts[0].find("身份类型"), std::string::npos) << log.Texts[0];
    }
    EXPECT_EQ(code.AsString(), "");
    EXPECT_EQ(main.State(), DataSetState::Insert);
    EXPECT_EQ(main.FieldByName("NA002").AsString(), "typed");
    // A code that is not yet used is accepted.
    code.SetAsString("09");
    EXPECT_EQ(code.AsString(), "09");

    auto& body = module.cdsBody1;
    auto& item = body.FieldByName("NB002");
    item.OnValidate = [&](data::Field& field) {
        // Looks up PALMB by the entered code together with "1" and fills NB002C, which is
        // read-only.
        module.CheckExistsAndFill(field, "PALMB", "E", VarArrayOf({Variant(field.AsString()), Variant("1")}),
                                  "NB002C", "04");
    };
    auto& base = body.FieldByName("NB005");
    base.OnValidate = [&](data::Field& field) {
        // The non-empty names in the comma list are the line fields filled from the looked-up
        // PALNC row.
        module.CheckCodeAndFill(field, "PALNC", "E", ",NB005C,,,NB006,,NB008", "01");
    };
    body.Append();
    item.SetAsString("D001");
    EXPECT_EQ(body.FieldByName("NB002C").AsString(), Gb("劳保费"));
    EXPECT_TRUE(body.FieldByName("NB002C").ReadOnly());
    {
        MessageLog log;
        // An unknown item gives E000001 and keeps the previous value, D001.
        EXPECT_THROW(item.SetAsString("Z999"), EAbort);
        EXPECT_EQ(log.Codes, std::vector<std::string>{"E000001"});
    }
    EXPECT_EQ(item.AsString(), "D001");
    base.SetAsString("03");
    EXPECT_EQ(body.FieldByName("NB005C").AsString(), Gb("本薪"));
    EXPECT_EQ(body.FieldByName("NB006").AsString(), "2");
    EXPECT_EQ(body.FieldByName("NB008").AsString(), "1");
    // Clearing the code sets every filled field back to null.
    base.SetAsString("");
    EXPECT_TRUE(body.FieldByName("NB005C").IsNull());
    EXPECT_TRUE(body.FieldByName("NB006").IsNull());
    EXPECT_TRUE(body.FieldByName("NB008").IsNull());

    // A warning lets the user go on, or stops the action.
    Variant row;
    {
        // Answering Ok to a W-level check lets CheckExists return false without throwing, after
        // showing W000004.
        MessageLog log(ui::mrOk);
        item.SetAsString("A001");
        EXPECT_FALSE(module.CheckExists(item, "PALNC", "W", row, Variant("99"), "01"));
        EXPECT_EQ(log.Codes, std::vector<std::string>{"W000004"});
    }
    {
        MessageLog log(ui::mrCancel);
        // Answering Cancel turns the same warning into EAbort.
        EXPECT_THROW(module.CheckExists(item, "PALNC", "W", row, Variant("99"), "01"), EAbort);
    }
    body.Cancel();
    main.Cancel();
}

TEST_P(BaseModule, FindsTheFirstEmptyRequiredField) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    Open("1=2");
    auto& main = module.cdsMain;
    main.Append();
    data::Field* found = nullptr;
    // Each ';'-separated entry is a dataset name, then ':' and its comma-separated fields; the
    // names here differ in case from the datasets and the master list has a space after its comma.
    const std::string list = "cdsmain:NA001, NA002;CdsBody1:NB002C,NB002";
    EXPECT_TRUE(module.FindEmptyRequiredField(main, list, found));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->FieldName(), "NA001");
    main.FieldByName("NA001").SetAsString("55");
    // A value of only blanks counts as empty.
    main.FieldByName("NA002").SetAsString("  ");
    EXPECT_TRUE(module.FindEmptyRequiredField(main, list, found));
    EXPECT_EQ(found->FieldName(), "NA002");
    // A hidden field is skipped; when no empty field is found the call returns false and resets
    // found to nullptr.
    main.FieldByName("NA002").SetVisible(false);
    EXPECT_FALSE(module.FindEmptyRequiredField(main, list, found));
    EXPECT_EQ(found, nullptr);
    module.cdsBody1.Append();
    EXPECT_TRUE(module.FindEmptyRequiredField(module.cdsBody1, list, found));
    EXPECT_EQ(found->FieldName(), "NB002") << "a read-only field is not asked for";
    module.cdsBody1.Cancel();
    main.Cancel();
}

// The server's answer to GetBaseLimitedRecs, as a site with basic-data limits gives it.
class LimitedServer : public DispatchObject {
  public:
    explicit LimitedServer(Variant answer) : DispatchObject("LimitedServer") {
        // Records the prefix, condition and count it was called with, and returns the fixed
        // answer.
        DefineMethod("GetBaseLimitedRecs", [this, answer](Args& args) {
            Prefix = VarToStr(ArgAt(args, 0));
            Condition = VarToStr(ArgAt(args, 1));
            Count = ArgAt(args, 2).ToInt();
            return answer;
        });
    }
    std::string Prefix;
    std::string Condition;
    int Count = 0;
};

TEST_P(BaseModule, ChecksBasicDataRights) {
    site.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('04', 'four', 0), ('05', 'five', 0)");
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    Open("all");
    ASSERT_EQ(module.cdsMain.RecordCount(), 5);
    // These server entries point the H11 check at PALNA.NA001.
    window.owner.Broker.ServerInfo.SetValue("H11_KEY", "PALNA.NA001");
    window.owner.Broker.ServerInfo.SetValue("H11_TABLE", "PALNA");
    // Starts as "old" to show that each call overwrites it.
    std::string denied = "old";
    // The demo server keeps no limits.
    EXPECT_TRUE(module.CheckDataRights(module.cdsMain, "H11", denied));
    EXPECT_EQ(denied, "");

    struct Case {
        Variant Answer;
        bool Result;
        const char* Denied;
        const char* Current;
    };
    // Each answer is a count and the allowed keys. For example, with 01, 03 and 05 allowed, the
    // check fails with "02;04" denied and moves the cursor to 02; a count of 0 denies ALL and
    // leaves the cursor on 01; an empty answer allows everything.
    const Case cases[] = {
        {VarArrayOf({3, VarArrayOf({"01", "03", "05"})}), false, "02;04", "02"},
        {VarArrayOf({0, Variant()}), false, "ALL", "01"},
        {VarArrayOf({5, Variant()}), true, "", "01"},
        {VarArrayOf({1, Variant("01")}), false, "02;03;04;05;...", "02"},
        {Variant(), true, "", "01"},
    };
    for (const Case& c : cases) {
        auto server = std::make_shared<LimitedServer>(c.Answer);
        module.AppServer = Variant(std::static_pointer_cast<Dispatch>(server));
        // The cursor starts on 01 each time, so the server is asked with that row's key condition
        // and the record count of 5.
        module.cdsMain.First();
        EXPECT_EQ(module.CheckDataRights(module.cdsMain, "H11", denied), c.Result) << VarDebugText(c.Answer);
        EXPECT_EQ(denied, c.Denied) << VarDebugText(c.Answer);
        EXPECT_EQ(module.cdsMain.FieldByName("NA001").AsString(), c.Current) << VarDebugText(c.Answer);
        EXPECT_EQ(server->Prefix, "H11_");
        EXPECT_EQ(server->Condition, "PALNA.NA001='01'");
        EXPECT_EQ(server->Count, 5);
    }
    // An unreachable server permits everything and is logged.
    module.AppServer = Variant();
    // With no server at all, the check allows everything and logs the BaseCD-876 message under
    // ROVI18.
    EXPECT_TRUE(module.CheckDataRights(module.cdsMain, "H11", denied));
    EXPECT_NE(Log("ROVI18").find(Gb("BaseCD-876(对单身或子单身加基础数据权限时出错):")), std::string::npos);
}

TEST_P(BaseModule, KeepsGridViewsPerUser) {
    ASSERT_TRUE(Connect());
    IdentityModule& module = Module();
    auto& main = module.cdsMain;
    // Width, format and position are changed so that the saved file can be checked for them.
    main.FieldByName("NA002").SetDisplayWidth(25);
    main.FieldByName("FLAG").SetDisplayFormat("#,##0.00");
    main.FieldByName("NA003").SetIndex(0);
    module.SaveGridView("DS", "ROVI18C", main, -1);
    module.SaveGridView("DS", "ROVI18C", module.cdsBody1, 0);
    const auto file = std::filesystem::path(site.ClientFolder()) / "c_Data" / "DS" / "ROVI18C.ugs";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("[cdsMain]"), std::string::npos);
    EXPECT_NE(text.find("[cdsBody1_0]"), std::string::npos);
    // Entries are name=numbers separated by ';' and end in CRLF, with the display format as the
    // last part when one is set.
    EXPECT_NE(text.find("NA002=2;25\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FLAG=10;10;#,##0.00\r\n"), std::string::npos) << text;

    // Saving again replaces the section; a field that no longer exists is skipped on loading.
    module.SaveGridView("DS", "ROVI18C", main, -1);
    const std::string again = ReadFile(file);
    // The first and last "[cdsMain]" are at the same place, so saving replaced the section instead
    // of adding a second one.
    EXPECT_EQ(again.find("[cdsMain]"), again.rfind("[cdsMain]"));
    EXPECT_NE(again.find("[cdsBody1_0]"), std::string::npos);
    // Appends a second section holding an unknown field and a malformed entry; loading still
    // restores the values saved earlier.
    WriteFile(file, ReadFile(file) + "[cdsMain]\r\nGONE=0;5\r\nNA001=oops\r\n");
    main.FieldByName("NA002").SetDisplayWidth(5);
    main.FieldByName("NA001").SetIndex(0);
    main.FieldByName("FLAG").SetDisplayFormat("");
    module.LoadGridView("DS", "ROVI18C", main, -1);
    EXPECT_EQ(main.FieldByName("NA002").DisplayWidth(), 25);
    EXPECT_EQ(main.FieldByName("NA003").Index(), 0);
    EXPECT_EQ(main.FieldByName("FLAG").DisplayFormat(), "#,##0.00");
}

// A server named in the client configuration that does not answer is an error for the window to report.
TEST(BaseModuleConnection, UnreachableServerIsAnError) {
    DemoSite site(Transport::InProcess);
    site.WriteClientConfig("localhost", 1);
    Window window(site);
    // The failed connect throws EOleError and leaves AppServer without a dispatch and the master
    // closed.
    EXPECT_THROW(window.module->ConnectServer(), EOleError);
    EXPECT_FALSE(window.module->AppServer.IsDispatch());
    EXPECT_FALSE(window.module->cdsMain.Active());

    // Without the settings store there is no configuration, and no address to go to.
    ScopedEnv noRegistry("CORVANE_REGISTRY", site.dir.Folder() + "missing.ini");
    // The exception is caught so that its message can be checked.
    try {
        window.module->ConnectServer();
        ADD_FAILURE() << "connected without a configuration";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("no application server"), std::string::npos) << error.what();
    }
}

// Runs every BaseModule test once per transport, with each instance named by TransportName.
INSTANTIATE_TEST_SUITE_P(Transports, BaseModule, testing::Values(Transport::InProcess, Transport::Tcp),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return TransportName(info.param);
                         });

} // namespace
} // namespace corvane::test
