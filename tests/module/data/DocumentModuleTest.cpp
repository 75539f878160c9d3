// The single-table and master-detail layers of the data modules, over the
// identity-type module against the demo company database (in process and
// over TCP): a document with its lines saved in one apply, edited, deleted,
// two users on one document, kept values, automatic numbering, key
// conditions, sorting, the multi-select column, line numbers, placeholder
// keys, duplicate keys, record counters and the rights of the lines.

#include "tests/module/data/DataTestSupport.h"

#include "contracts/AppServerContract.h"
#include "contracts/HostContract.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::test {
namespace {

using data::DataSetState;
namespace server = corvane::contract::appserver;

// A client: a window stand-in with the identity-type module connected.
struct Client {
    // The window is built before the module, following the member order, because Make uses the
    // window's owner. Make also points the module's broker at the owner's broker.
    explicit Client(DemoSite& site) : window(site), module(window.Make<TdmRovi18>()) {}
    bool Connect() { return module->ConnectServer(); }
    // The tests open an empty set with "1=2" before appending, "all" for every document, or a key
    // condition, ordered by NA001 unless a test gives another order.
    void Open(const std::string& condition, const std::string& order = "NA001") {
        module->ReopenWithCondition(module->cdsMain, condition, order);
    }
    TestOwner& Owner() { return window.owner; }
    Window window;
    std::unique_ptr<TdmRovi18> module;
};

class DocumentModule : public testing::TestWithParam<Transport> {
  protected:
    // The site is declared before the client and so exists before the client connects. Each test,
    // under each transport, gets its own scratch installation.
    DocumentModule() : site(GetParam()), client(site) {}
    void SetUp() override {
        ASSERT_TRUE(client.Connect());
        // Today is fixed so that the CREATE_DATE and MODI_DATE stamps written on save can be
        // checked as 20261212.
        Module().Today = "20261212";
    }

    TdmRovi18& Module() { return *client.module; }
    data::ClientDataSet& Main() { return Module().cdsMain; }
    data::ClientDataSet& Body() { return Module().cdsBody1; }
    // Appends a line with an item, a base and an employee share.
    void AddLine(const char* item, const char* base, const char* share) {
        Body().Append();
        Body().FieldByName("NB002").SetAsString(item);
        Body().FieldByName("NB005").SetAsString(base);
        Body().FieldByName("NB003").SetText(share);
        Body().Post();
    }
    bool LocateLine(const char* item) { return Body().Locate("NB002", Variant(item)); }

    DemoSite site;
    Client client;
};

TEST_P(DocumentModule, SavesADocumentWithItsLinesInOneApply) {
    // State is what the module reads through EditState: these tests set 2 before appending, 1
    // before editing and 0 for browsing.
    client.Owner().State = 2;
    client.Open("1=2");
    Main().Append();
    Main().FieldByName("NA001").SetAsString("09");
    Main().FieldByName("NA002").SetAsString(Gb("新类型"));
    AddLine("A001", "01", "5%");
    AddLine("A002", "03", "0%");
    AddLine("D002", "04", "1.5%");
    ASSERT_EQ(Body().RecordCount(), 3);
    // The master has no key yet: each line's key text is the placeholder, cut to the field.
    for (Body().First(); !Body().Eof(); Body().Next()) {
        EXPECT_EQ(Body().FieldByName("NB001").AsString(), "~~");
        // FLAG -1 marks a line changed in the window. The database check below expects FLAG=1 on
        // every saved row.
        EXPECT_EQ(Body().FieldByName("FLAG").AsFloat(), -1);
        EXPECT_EQ(Body().FieldByName("CREATOR").AsString(), "DS");
    }
    // SyncBodyKeys replaces the placeholder with the master's key "09" in every line.
    Module().SyncBodyKeys();
    for (Body().First(); !Body().Eof(); Body().Next()) {
        EXPECT_EQ(Body().FieldByName("NB001").AsString(), "09");
    }
    EXPECT_EQ(Body().IndexFieldNames(), "") << "the walk's own order is given back";
    Main().Post();
    EXPECT_TRUE(Module().CheckBeforeSave());
    // If the apply fails, the first error-dialog text is printed to show the reason.
    ASSERT_TRUE(Module().ApplyChanges(Main()))
        << (client.Owner().Errors.empty() ? "" : client.Owner().Errors[0]);
    // The stamps come from the login: user DS, company DEMO, group ADMIN.
    EXPECT_EQ(
        site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='09' AND CREATOR='DS' AND COMPANY='DEMO' AND "
                   "USR_GROUP='ADMIN' AND CREATE_DATE='20261212' AND FLAG=1"),
        1);
    EXPECT_EQ(
        site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='09' AND CREATOR='DS' AND COMPANY='DEMO' AND "
                   "CREATE_DATE='20261212' AND FLAG=1 AND NB006 IS NOT NULL AND NB008 IS NOT NULL"),
        3);
    // Multiplying by 1000 and casting to an integer compares the stored share as a whole number:
    // 0.015 gives 15.
    EXPECT_EQ(site.Count("SELECT CAST(NB003 * 1000 AS INTEGER) FROM PALNB WHERE NB001='09' AND NB002='D002'"),
              15);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='09' AND NB002='D002' AND NB006='0' AND "
                         "NB008='2'"),
              1);
    // A change count of zero shows the applied changes were merged into the data set and none are
    // left pending.
    EXPECT_EQ(Main().ChangeCount(), 0);
}

TEST_P(DocumentModule, EditsAShareAndDeletesALine) {
    client.Owner().State = 1;
    client.Open("NA001='01'");
    ASSERT_EQ(Body().RecordCount(), 3);
    ASSERT_TRUE(LocateLine("D003"));
    // Deleting a line while the master browses puts the master into edit.
    ASSERT_EQ(Main().State(), DataSetState::Browse);
    // Deleting a line while the master browses must switch the master to Edit, so the next master
    // post carries the deletion.
    Body().Delete();
    EXPECT_EQ(Main().State(), DataSetState::Edit);
    ASSERT_TRUE(LocateLine("D002"));
    Body().Edit();
    // Editing a line stamps the current user as MODIFIER at once and marks the line with FLAG -1.
    EXPECT_EQ(Body().FieldByName("MODIFIER").AsString(), "DS");
    EXPECT_EQ(Body().FieldByName("FLAG").AsFloat(), -1);
    Body().FieldByName("NB003").SetText("12.5%");
    Body().Post();
    Main().Post();
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 2);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND NB002='D003'"), 0);
    EXPECT_EQ(
        site.Count("SELECT CAST(NB003 * 1000 AS INTEGER) FROM PALNB WHERE NB001='01' AND NB002='D002' AND "
                   "FLAG=1 AND MODIFIER='DS' AND MODI_DATE='20261212'"),
        125);
    // D001 was never touched, so it was neither stamped nor sent, and it keeps the FLAG 0 it had.
    EXPECT_EQ(site.Count("SELECT FLAG FROM PALNB WHERE NB001='01' AND NB002='D001'"), 0) << "untouched line";
}

TEST_P(DocumentModule, TheKeyCopyLeavesLinesThatCarryTheirMastersKey) {
    client.Owner().State = 1;
    client.Open("NA001='01'");
    ASSERT_EQ(Body().RecordCount(), 3);
    // Every line already carries its master's key 01, so the copy has nothing to change.
    Module().SyncBodyKeys();
    // No line is stamped or sent again: another user's changes of them are not overwritten.
    EXPECT_EQ(Main().ChangeCount(), 0);
    EXPECT_EQ(Main().State(), DataSetState::Browse);
    for (Body().First(); !Body().Eof(); Body().Next()) {
        EXPECT_EQ(Body().FieldByName("FLAG").AsFloat(), 0) << Body().FieldByName("NB002").AsString();
    }
}

TEST_P(DocumentModule, DeletesADocumentWithItsLines) {
    client.Owner().State = 0;
    client.Open("NA001='01'");
    ASSERT_EQ(Body().RecordCount(), 3);
    ASSERT_TRUE(Module().DeleteRecordCascade(Main(), true, true));
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='02'"), 1);
}

TEST_P(DocumentModule, TheSecondUserOfADocumentIsRefusedAndKeepsWhatTheyTyped) {
    // What the second user does after the first saved a change of line D001.
    for (const bool sameLine : {true, false}) {
        SCOPED_TRACE(sameLine ? "changes the same line and adds one" : "adds a line");
        // Each round resets D001's text and the flags, so both rounds start from the same saved
        // document.
        site.Exec(
            "UPDATE PALNB SET NB007='', FLAG=0 WHERE NB001='01'; UPDATE PALNA SET FLAG=0 WHERE NA001='01'");
        Client first(site);
        Client second(site);
        ASSERT_TRUE(first.Connect());
        ASSERT_TRUE(second.Connect());
        first.Owner().State = 1;
        second.Owner().State = 1;
        first.Open("NA001='01'");
        // Both users read the document before the first user saves, so the second user's copy is
        // out of date.
        second.Open("NA001='01'");

        auto& mine = first.module->cdsBody1;
        ASSERT_TRUE(mine.Locate("NB002", Variant("D001")));
        mine.Edit();
        mine.FieldByName("NB007").SetAsString("first");
        mine.Post();
        ASSERT_TRUE(first.module->ApplyChanges(first.module->cdsMain));

        auto& body = second.module->cdsBody1;
        if (sameLine) {
            ASSERT_TRUE(body.Locate("NB002", Variant("D001")));
            body.Edit();
            body.FieldByName("NB007").SetAsString("second");
            body.Post();
        }
        body.Append();
        body.FieldByName("NB002").SetAsString("A003");
        body.FieldByName("NB005").SetAsString("02");
        body.FieldByName("NB007").SetAsString("added");
        body.Post();
        // The save is refused even in the round where the second user only adds a line. Because
        // the first user saved the document after the second user read it, the whole save is
        // refused, not a single line.
        EXPECT_FALSE(second.module->ApplyChanges(second.module->cdsMain));
        // One box for the refused save, not one per refused line.
        EXPECT_EQ(second.Owner().Errors.size(), 1u);
        // The alert log is named with the real date from Now, not with the module's fixed Today.
        const auto log = std::filesystem::path(site.ClientFolder()) / "Log" /
                         ("Alert_ROVI18_" + FormatDateTime("yyyymmdd", Now()) + ".log");
        ASSERT_TRUE(std::filesystem::exists(log));
        EXPECT_NE(ReadFile(log).find("Single" + Gb("保存失败") + "Context :"), std::string::npos);

        EXPECT_EQ(
            site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND NB002='D001' AND NB007='first'"), 1);
        // A003 is missing from the database, so the refused save wrote nothing, not even the new
        // line.
        EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND NB002='A003'"), 0);
        // Nothing the second user typed is lost.
        EXPECT_GT(second.module->cdsMain.ChangeCount(), 0);
        EXPECT_EQ(body.RecordCount(), 4);
        ASSERT_TRUE(body.Locate("NB002", Variant("D001")));
        // The second user's copy was never reread, so D001 shows the second user's own text, or
        // the empty text both users originally read.
        EXPECT_EQ(body.FieldByName("NB007").AsString(), sameLine ? "second" : "");
        ASSERT_TRUE(body.Locate("NB002", Variant("A003")));
        EXPECT_EQ(body.FieldByName("NB007").AsString(), "added");
    }
}

TEST_P(DocumentModule, ALineThatCannotBePostedDoesNotStopTheKeyCopy) {
    client.Owner().State = 2;
    client.Open("1=2");
    Main().Append();
    Main().FieldByName("NA001").SetAsString("09");
    AddLine("A001", "01", "1%");
    AddLine("A002", "01", "1%");
    AddLine("A003", "01", "1%");
    // The window refuses to post the middle line from now on.
    client.Owner().Required = [&](data::DataSet& dataSet) {
        return &dataSet != &Body() || Body().FieldByName("NB002").AsString() != "A002";
    };
    Module().SyncBodyKeys();
    // The copy leaves the lines browsing even though one post failed, and it goes on to the next
    // line, as the keys below show.
    EXPECT_EQ(Body().State(), DataSetState::Browse);
    for (const auto& [item, key] :
         {std::pair{"A001", "09"}, std::pair{"A002", "~~"}, std::pair{"A003", "09"}}) {
        ASSERT_TRUE(LocateLine(item));
        EXPECT_EQ(Body().FieldByName("NB001").AsString(), key) << item;
    }
    // The check is removed so the apply's own required checks pass.
    client.Owner().Required = nullptr;
    // The server gives an inserted line its master's key whatever the line says.
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='09'"), 3);
}

TEST_P(DocumentModule, KeepsValuesOfTheLastInsertedRecord) {
    client.Owner().State = 2;
    client.Open("1=2");
    // A kept value is the field's text followed by a space, and a lone space stands for an empty
    // text. The entry for the unknown field NOSUCH must do no harm when the record is appended.
    Module().KeepValues.SetValue("NA002", " ");
    Module().KeepValues.SetValue("NA003", " ");
    Module().KeepValues.SetValue("NOSUCH", "x ");
    Main().Append();
    // Before any insert has been saved, the lone space gives NA002 an empty text.
    EXPECT_EQ(Main().FieldByName("NA002").AsString(), "");
    Main().FieldByName("NA001").SetAsString("31");
    Main().FieldByName("NA002").SetAsString("kept");
    Main().FieldByName("NA003").SetAsString("");
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    EXPECT_EQ(Module().KeepValues.Value("NA002"), "kept ");
    // An empty NA003 is kept as a lone space, and the next insert turns that back into an empty,
    // non-null text.
    EXPECT_EQ(Module().KeepValues.Value("NA003"), " ");

    Main().Append();
    EXPECT_EQ(Main().FieldByName("NA002").AsString(), "kept");
    EXPECT_FALSE(Main().FieldByName("NA003").IsNull());
    EXPECT_EQ(Main().FieldByName("NA003").AsString(), "");
    Main().FieldByName("NA001").SetAsString("32");
    Main().FieldByName("NA003").Clear();
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    // A null kept field drops out of the list.
    EXPECT_FALSE(Module().KeepValues.Contains("NA003"));
    EXPECT_EQ(Module().KeepValues.Value("NA002"), "kept ");
    Module().ClearKeepValues();
    // ClearKeepValues resets a kept entry to a lone space instead of removing it.
    EXPECT_EQ(Module().KeepValues.Value("NA002"), " ");
    Main().Append();
    EXPECT_EQ(Main().FieldByName("NA002").AsString(), "");
    Main().Cancel();

    // Edits do not change what is kept.
    client.Owner().State = 1;
    client.Open("NA001='31'");
    Main().Edit();
    Main().FieldByName("NA002").SetAsString("edited");
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    // NA002 still holds the lone space from ClearKeepValues, because saving an edited record
    // leaves the kept values alone.
    EXPECT_EQ(Module().KeepValues.Value("NA002"), " ");
}

TEST_P(DocumentModule, NumbersTheKeyAndBuildsTheKeyCondition) {
    std::string condition;
    // A quote inside a key is doubled, so the condition selects that record and nothing else.
    site.Exec("INSERT INTO PALNA (NA001, NA002) VALUES ('O''', 'quoted')");
    // Each pair gives the condition used to open the record and the condition expected to be
    // rebuilt for it, which is qualified by the table name and has spaces around the equals sign.
    const std::pair<const char*, const char*> keys[] = {{"NA001='01'", "PALNA.NA001 = '01'"},
                                                        {"NA001='O'''", "PALNA.NA001 = 'O'''"}};
    for (const auto& [open, expected] : keys) {
        client.Open(open);
        ASSERT_TRUE(Module().BuildCurrentKeyCondition(condition));
        EXPECT_EQ(condition, expected);
        // Reopening with the rebuilt condition proves that it selects exactly one record.
        client.Open(condition);
        EXPECT_EQ(Main().RecordCount(), 1) << condition;
    }

    // The server gives the next number; the user is told when it is not the one shown.
    client.Owner().State = 2;
    client.Open("1=2");
    Main().Append();
    EXPECT_FALSE(Module().AutoNumber) << "every new record starts without numbering";
    Module().SetAutoNumber(true);
    EXPECT_EQ(Module().AutoNumberField, "NA001");
    // Turning numbering on clears Required on the numbered field, because the server fills that
    // field in.
    EXPECT_FALSE(Main().FieldByName("NA001").Required());
    Main().FieldByName("NA001").SetAsString("77");
    Main().FieldByName("NA002").SetAsString("numbered");
    // The AppServer call SetIsSeq with true is made before the apply.
    Module().AppServer.Call(server::SetIsSeq, {Variant(true)});
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    {
        MessageLog log;
        // The window showed 77, and the save's answer says the server gave 04. So
        // TakeAssignedNumber returns true and shows message I000006, whose text names the
        // program's title.
        EXPECT_TRUE(Module().TakeAssignedNumber("77"));
        ASSERT_EQ(log.Codes, std::vector<std::string>{"I000006"});
        EXPECT_NE(log.Texts[0].find("身份类型"), std::string::npos) << log.Texts[0];
    }
    EXPECT_EQ(Module().AssignedNumber, "04");
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='04' AND NA002='numbered'"), 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='77'"), 0);
    ASSERT_TRUE(Module().BuildCurrentKeyCondition(condition));
    EXPECT_EQ(condition, "PALNA.NA001 = '04'");
    {
        MessageLog log;
        EXPECT_FALSE(Module().TakeAssignedNumber("04")) << "the same number needs no notice";
        EXPECT_TRUE(log.Codes.empty());
    }

    // Quotes in a key are doubled; no condition while the record is being changed.
    client.Owner().State = 0;
    Main().Append();
    // The typed key has a quote in it, and the rebuilt condition must double it.
    Main().FieldByName("NA001").SetAsString("a'");
    Main().FieldByName("NA002").SetAsString("q");
    // The record is still being inserted, so no condition is built.
    EXPECT_FALSE(Module().BuildCurrentKeyCondition(condition));
    Main().Post();
    ASSERT_TRUE(Module().BuildCurrentKeyCondition(condition));
    EXPECT_EQ(condition, "PALNA.NA001 = 'a'''");
    // CancelUpdates drops the posted insert, so it is never saved.
    Main().CancelUpdates();

    // With two key fields the last one is numbered.
    Module().SetAutoNumber(false);
    Module().SetMasterKey("NA001,NA002");
    EXPECT_EQ(Module().KeyFieldCount, 2);
    // Marking NA002 required lets the test show that numbering clears Required on the field it
    // picks.
    Main().FieldByName("NA002").SetRequired(true);
    Module().SetAutoNumber(true);
    EXPECT_EQ(Module().AutoNumberField, "NA002");
    EXPECT_FALSE(Main().FieldByName("NA002").Required());
    std::string pair;
    Module().SetBodyKey("NB001,NB002");
    // The pair puts the master's numbered field beside the last field of the lines' key, which
    // gives "NA002,NB002".
    Module().GetAutoNumberField(pair);
    EXPECT_EQ(pair, "NA002,NB002");
}

// The server that numbered a saved document ends before the window asks for
// the number (the worst moment of a failover): the save's answer told it.
TEST_P(DocumentModule, ANumberedDocumentLearnsItsNumberWhenItsServerEndsRightAfterTheSave) {
    client.Owner().State = 2;
    client.Open("1=2");
    Main().Append();
    Module().SetAutoNumber(true);
    Main().FieldByName("NA001").SetAsString("77");
    Main().FieldByName("NA002").SetAsString("numbered");
    Module().AppServer.Call(server::SetIsSeq, {Variant(true)});
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    // Only the TCP transport has a server process to stop. StartServer reuses the same folder and
    // port, so the new server knows nothing of the save. The number has to come from the save's
    // own answer.
    if (GetParam() == Transport::Tcp) {
        site.StopServer();
        site.StartServer();
    }
    MessageLog log;
    EXPECT_TRUE(Module().TakeAssignedNumber("77"));
    EXPECT_EQ(Module().AssignedNumber, "04");
    EXPECT_EQ(log.Codes, std::vector<std::string>{"I000006"});
    std::string condition;
    ASSERT_TRUE(Module().BuildCurrentKeyCondition(condition));
    EXPECT_EQ(condition, "PALNA.NA001 = '04'");
}

TEST_P(DocumentModule, SortsByAClickedColumn) {
    // Two rows are added whose names "a" and "b" sort before the demo's Chinese names, and whose
    // keys come after 01 to 03.
    site.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('04', 'b', 0), ('05', 'a', 0)");
    client.Open("all");
    Module().DefaultIndexFieldNames = "NA001";
    auto first = [&] {
        Main().First();
        return Main().FieldByName("NA001").AsString();
    };
    struct Click {
        const char* Field;
        const char* First;
        bool Ascending;
    };
    // Clicking the same column again reverses its order, so NA001 goes ascending, descending, then
    // ascending again. After NA002 is clicked, clicking qryBody (the master's lines field) or the
    // unknown NOSUCH leaves the NA002 order in place, as the first record 05 and SortField show.
    const Click clicks[] = {
        {"NA001", "01", true},   {"NA001", "05", false},
        {"NA001", "01", true},   {"NA002", "05", true}, // "a" before "b" before the Chinese names
        {"qryBody", "05", true}, {"NOSUCH", "05", true},
    };
    for (const Click& click : clicks) {
        Module().SortByField(click.Field);
        EXPECT_EQ(first(), click.First) << click.Field;
        EXPECT_EQ(TdmSingle::IsAscendingSort(Main()), click.Ascending) << click.Field;
    }
    EXPECT_EQ(Module().SortField, Main().FindField("NA002"));
    // An empty name clears the sort and brings back DefaultIndexFieldNames.
    Module().SortByField("");
    EXPECT_EQ(Module().SortField, nullptr);
    EXPECT_EQ(Main().IndexFieldNames(), "NA001");
    // Not while a record is being changed, nor when the window's option is off.
    client.Owner().State = 1;
    // With State 1 the click is ignored, and the same happens with State 0 when the owner's
    // Sorting option is off.
    Module().SortByField("NA002");
    EXPECT_EQ(Module().SortField, nullptr);
    client.Owner().State = 0;
    client.Owner().Sorting = false;
    Module().SortByField("NA002");
    EXPECT_EQ(Module().SortField, nullptr);
}

TEST_P(DocumentModule, MultiSelectColumnShowsTheGridSelection) {
    client.Open("all");
    // The selection column exists once the module is open: it is the first field, hidden and
    // read-only, and labelled for a Chinese window.
    data::Field* column = Module().MultiSelectField;
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column, Main().FindField("MultiSelected"));
    EXPECT_EQ(column->Index(), 0);
    EXPECT_FALSE(column->Visible());
    EXPECT_TRUE(column->ReadOnly());
    EXPECT_EQ(column->DisplayLabel(), Gb("选定"));
    // SetMultiSelect(true) makes the hidden column visible in the grid.
    Module().SetMultiSelect(true);
    EXPECT_TRUE(column->Visible());
    Main().First();
    Main().Next();
    // Selected holds bookmark rows, and the column reads Y when IsHeadRowSelected finds the
    // current row in it and N otherwise.
    client.Owner().Selected.push_back(Main().GetBookmark().Row);
    EXPECT_EQ(column->Text(), "Y");
    Main().First();
    EXPECT_EQ(column->Text(), "N");
    // Reopening clears the selection.
    client.Open("all");
    EXPECT_TRUE(client.Owner().Selected.empty());

    // An English window labels it in English.
    Client english(site);
    // The code page is set before Connect, and it gives this window an English label.
    english.Owner().UiCodePage = "437";
    ASSERT_TRUE(english.Connect());
    ASSERT_NE(english.module->MultiSelectField, nullptr);
    EXPECT_EQ(english.module->MultiSelectField->DisplayLabel(), "Selected");
}

TEST_P(DocumentModule, CountsRecordsOnTheStatusBar) {
    // With Part 0 the master is shown: panel 2 gets the master label and panel 3 gets
    // "position/count", so the second of three documents shows as 2/3.
    client.Owner().Part = 0;
    client.Open("all");
    Main().First();
    Main().Next();
    EXPECT_EQ(client.Owner().Status[2], Gb("单头笔数"));
    EXPECT_EQ(client.Owner().Status[3], "2/3");
    // With Part 1 the panels count the lines of the current document instead: 01 has three lines,
    // so its second line shows as 2/3.
    client.Owner().Part = 1;
    Main().First();
    Body().First();
    Body().Next();
    EXPECT_EQ(client.Owner().Status[2], Gb("单身笔数"));
    EXPECT_EQ(client.Owner().Status[3], "2/3");
    // Document 03 has no lines, so the line counter shows 0/0.
    client.Open("NA001='03'");
    Main().First();
    EXPECT_EQ(client.Owner().Status[3], "0/0");
}

TEST_P(DocumentModule, NumbersLinesAndFindsDuplicateKeys) {
    // With line numbering on, the lines' numbered field is NB002.
    Module().SetBodyAutoNumber(true);
    EXPECT_EQ(Module().BodyAutoNumberField, "NB002");
    // Removing NB002's validation means only the numbering and the duplicate check act on the
    // numbers typed below.
    Body().FieldByName("NB002").OnValidate = nullptr;
    client.Owner().State = 2;
    client.Open("1=2");
    Main().Append();
    Main().FieldByName("NA001").SetAsString("08");
    Body().Append();
    EXPECT_EQ(Body().FieldByName("NB002").AsString(), "0001");
    Body().FieldByName("NB002").SetAsString("0007");
    Body().Post();
    Body().Append();
    // After 0007 is typed and posted, the next line gets the largest number plus one, 0008, at the
    // field's width of four digits.
    EXPECT_EQ(Body().FieldByName("NB002").AsString(), "0008");
    Body().FieldByName("NB002").SetAsString("0007");
    // The new line now repeats 0007 under the same master key, so the key expression "NB001+NB002"
    // finds the posted line.
    EXPECT_TRUE(Module().IsDuplicateBodyKey(Body().FieldByName("NB002"), "NB001+NB002"));
    Body().Cancel();
    // After Cancel the lines hold only the posted 0007 line, which must not count as a duplicate
    // of itself.
    Body().First();
    EXPECT_FALSE(Module().IsDuplicateBodyKey(Body().FieldByName("NB002"), "NB001+NB002"))
        << "a line is no duplicate of itself";
    EXPECT_FALSE(Module().IsDuplicateBodyKey(Body().FieldByName("NB002"), ""));
    Main().Cancel();

    // The line being edited is no duplicate of itself, also when the lines are shown in another order
    // than the second cursor's.
    client.Owner().State = 1;
    client.Open("NA001='01'");
    // Ordering by share puts D001 second, so the shown position differs from the check's own
    // cursor.
    Body().SetIndexFieldNames("NB003");
    ASSERT_TRUE(LocateLine("D001"));
    ASSERT_EQ(Body().RecNo(), 2);
    Body().Edit();
    EXPECT_FALSE(Module().IsDuplicateBodyKey(Body().FieldByName("NB002"), "NB001+NB002"));
    Body().FieldByName("NB002").SetAsString("D002");
    EXPECT_TRUE(Module().IsDuplicateBodyKey(Body().FieldByName("NB002"), "NB001+NB002"));
    Body().Cancel();
    Body().SetIndexFieldNames("");

    // A clicked detail column sorts the lines: ascending, descending, ascending.
    client.Owner().State = 0;
    // The index was reset just above, so the first click on NB003 sorts ascending, the second
    // descending and the third ascending again.
    for (const char* first : {"D003", "D002", "D003"}) {
        Module().SortBodyByField("NB003");
        Body().First();
        EXPECT_EQ(Body().FieldByName("NB002").AsString(), first);
    }
    Module().DefaultBodyIndexFieldNames = "NB002";
    // An empty name clears the lines' sort and goes back to DefaultBodyIndexFieldNames.
    Module().SortBodyByField("");
    EXPECT_EQ(Module().BodySortField, nullptr);
    EXPECT_EQ(Body().IndexFieldNames(), "NB002");

    // The lines' design-time order: the field after the master key entries.
    Module().SavedBodyIndex.clear();
    ASSERT_TRUE(Module().RestoreBodyIndex());
    EXPECT_EQ(Body().IndexFieldNames(), "NB002");
    // A saved index in the form "IndexFieldNames=NB005" is put back as it stands.
    Module().SavedBodyIndex = "IndexFieldNames=NB005";
    Module().RestoreBodyIndex();
    EXPECT_EQ(Body().IndexFieldNames(), "NB005");
}

TEST_P(DocumentModule, RecomputesPendingLineFormulasOnceTheMasterPosts) {
    TestOwner& owner = client.Owner();
    // UDF01 gets the text "computed". The two number fields are given the text NaN, which they
    // cannot take. UDF02 is defined but is not in the pending list.
    for (const auto& [target, code] : {std::pair{"UDF01", "computed"}, std::pair{"UDF51", "NaN"},
                                       std::pair{"UDF52", "NaN"}, std::pair{"UDF02", "not pending"}}) {
        TUDFField& definition = owner.BodyFormulas.Add();
        definition.FieldName = target;
        definition.UDFCode = code;
    }
    owner.State = 1;
    client.Open("NA001='01'");

    // The user declines: the post ends with the silent abort and the fields stay pending.
    owner.Pending = "UDF01;udf51;UDF52";
    Main().Edit();
    {
        // Answering Cancel to W200399 makes Post throw EAbort, and the pending list and the line
        // values stay as they were.
        MessageLog log(ui::mrCancel);
        EXPECT_THROW(Main().Post(), EAbort);
        EXPECT_EQ(log.Codes, std::vector<std::string>{"W200399"});
    }
    EXPECT_EQ(owner.Pending, "UDF01;udf51;UDF52");
    Body().First();
    EXPECT_EQ(Body().FieldByName("UDF01").AsString(), "");

    Main().Edit();
    {
        // Answering OK computes the pending formulas on every line. The two failing numbers are
        // reported together in a single E000032, and the pending list is cleared afterwards.
        MessageLog log(ui::mrOk);
        Main().Post();
        // Two numbers cannot take their texts: one message.
        EXPECT_EQ(log.Codes, (std::vector<std::string>{"W200399", "E000032"}));
    }
    EXPECT_EQ(owner.Pending, "");
    for (Body().First(); !Body().Eof(); Body().Next()) {
        EXPECT_EQ(Body().FieldByName("UDF01").AsString(), "computed");
        // UDF02 stays empty because it was not pending.
        EXPECT_EQ(Body().FieldByName("UDF02").AsString(), "");
    }
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND UDF01='computed'"), 3);

    // Nothing pending: no question.
    Main().Edit();
    MessageLog log;
    Main().Post();
    EXPECT_TRUE(log.Codes.empty());
}

TEST_P(DocumentModule, ColourRowsFollowTheCurrentRecordAndTheSaves) {
    // The colour rows of the lines are open from the start.
    EXPECT_TRUE(Module().cdsBodyColor.Active()) << "the lines' colours are nested in the master colour rows";
    TestOwner& owner = client.Owner();
    client.Open("all");
    Main().First();
    EXPECT_TRUE(owner.Colours.empty()) << "without colour management nothing is painted";
    owner.ColourManaged = true;
    Main().Next();
    // Moving to the next record restores the controls' colours and then paints that record's
    // colour row, 02.
    EXPECT_EQ(owner.Colours, (std::vector<std::string>{"restore", "row 02"}));
    owner.Colours.clear();
    owner.State = 1;
    Main().Edit();
    Main().FieldByName("NA003").SetAsString("x");
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    // Saving an edit first reapplies the colour condition, then restores and repaints the current
    // row.
    EXPECT_EQ(owner.Colours, (std::vector<std::string>{"reapply", "restore", "row 02"}));
    owner.Colours.clear();
    owner.State = 2;
    Main().Append();
    Main().FieldByName("NA001").SetAsString("44");
    owner.Colours.clear();
    ASSERT_TRUE(Module().ApplyChanges(Main()));
    ASSERT_FALSE(owner.Colours.empty());
    // After an insert is saved, the first colour call is for the current record.
    EXPECT_EQ(owner.Colours.front(), "current") << "an inserted record reloads its own colour rows";

    // The stamp fields of master and lines are shown together.
    Module().ShowMasterStampFields(true);
    EXPECT_TRUE(Main().FieldByName("FLAG").Visible());
    EXPECT_TRUE(Body().FieldByName("CREATOR").Visible());
    Module().ShowMasterStampFields(false);
    EXPECT_FALSE(Body().FieldByName("CREATOR").Visible());
}

// The colour row is found by the record's key as it stands: a key with a quote in it finds its row
// too (a search by value, not an SQL text, so nothing is doubled).
TEST_P(DocumentModule, AKeyWithAQuoteFindsItsColourRow) {
    // The two characters NA001 holds: a letter and a quote.
    site.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('Q''', 'Quoted', 0)");
    TestOwner& owner = client.Owner();
    client.Open("all");
    // The master colour rows are opened with no condition or order, so the row keyed with the
    // quote is among them.
    Module().ReopenWithCondition(Module().cdsMainColor, "", "");
    owner.ColourManaged = true;
    // Locating the key moves the master there. With colour management on, that paints the row
    // whose first field, the key, is the letter and the quote.
    ASSERT_TRUE(Main().Locate("NA001", Variant(std::string("Q'"))));
    ASSERT_FALSE(owner.Colours.empty());
    EXPECT_EQ(owner.Colours.back(), "row Q'");
}

// The server's answer to GetBaseLimitedRecs: the number and keys of the permitted rows.
class LimitedLines : public DispatchObject {
  public:
    // The answer is captured by value, and every call returns it unchanged, whatever arguments are
    // passed.
    explicit LimitedLines(Variant answer) : DispatchObject("LimitedLines") {
        DefineMethod("GetBaseLimitedRecs", [answer](Args&) { return answer; });
    }
};

TEST_P(DocumentModule, ChecksTheRightsOfTheLinesBeforeSaving) {
    // With these two added, document 01 has five lines: A001, A002, D001, D002 and D003.
    site.Exec("INSERT INTO PALNB (NB001, NB002, FLAG) VALUES ('01', 'A001', 0), ('01', 'A002', 0)");
    client.Open("NA001='01'");
    ASSERT_EQ(Body().RecordCount(), 5);
    // D11_KEY names the lines' key fields, and the expected texts show each line's key as its
    // values joined by '-', for example "01-A001".
    client.Owner().Broker.ServerInfo.SetValue("D11_KEY", "NB001,NB002");
    struct Case {
        Variant Answer;
        bool Result;
        std::vector<std::string> Codes;
        int Named; // the keys the message names
    };
    // Tracing the cases: all 5 lines permitted passes. 0 permitted gives E200572. 4 permitted and
    // listed leaves D003 as the one line denied and named. 1 permitted key that matches no line
    // denies all five lines.
    const Case cases[] = {
        {VarArrayOf({5, Variant()}), true, {}, 0},
        {VarArrayOf({0, Variant()}), false, {"E200572"}, 0},
        {VarArrayOf({4, VarArrayOf({"01-A001", "01-A002", "01-D001", "01-D002"})}), false, {"E200573"}, 1},
        // Five denied lines: four are named, then "...".
        {VarArrayOf({1, Variant("01-ZZZZ")}), false, {"E200573"}, 4},
    };
    for (const Case& c : cases) {
        // Replacing AppServer makes CheckBeforeSave ask this test object instead of the server.
        Module().AppServer =
            Variant(std::static_pointer_cast<Dispatch>(std::make_shared<LimitedLines>(c.Answer)));
        MessageLog log;
        EXPECT_EQ(Module().CheckBeforeSave(), c.Result) << VarDebugText(c.Answer);
        EXPECT_EQ(log.Codes, c.Codes) << VarDebugText(c.Answer);
        if (c.Named > 0 && !log.Texts.empty()) {
            const std::string& text = log.Texts[0];
            int named = 0;
            // Each denied key begins on a new line, so counting "\n01-" gives the number of keys
            // named.
            for (size_t at = text.find("\n01-"); at != std::string::npos; at = text.find("\n01-", at + 1)) {
                ++named;
            }
            EXPECT_EQ(named, c.Named) << text;
            // The list of keys follows a blank line in the message.
            EXPECT_NE(text.find("\n\n01-"), std::string::npos) << text;
            EXPECT_EQ(text.find("\n...") != std::string::npos, c.Named == 4) << text;
        }
    }
}

// A module with a second view of the lines beside cdsBody1, as a single-table program keeps one under its
// master.
class ModuleWithLineView : public TdmRovi18 {
  public:
    using TdmRovi18::TdmRovi18;
    // The lambda runs after the base class has built cdsMain. It nests a second data set on the
    // same qryBody field that cdsBody1 uses.
    data::ClientDataSet& cdsLines = [this]() -> data::ClientDataSet& {
        data::ClientDataSet& lines = AddClientDataSet("cdsLines");
        lines.SetDataSetField(&cdsMain.FieldByName("qryBody"));
        return lines;
    }();
};

TEST_P(DocumentModule, ChecksTheRightsOfTheMasterBeforeSaving) {
    Client client2(site);
    auto module = client2.window.Make<ModuleWithLineView>();
    ASSERT_TRUE(module->ConnectServer());
    module->ReopenWithCondition(module->cdsMain, "NA001='01'", "");
    module->cdsLines.Open();
    ASSERT_EQ(module->cdsLines.RecordCount(), 3);
    // H11_KEY names NB002 as the key of the lines this check looks at.
    client2.Owner().Broker.ServerInfo.SetValue("H11_KEY", "NB002");
    // Tracing the cases: all 3 lines permitted passes. 0 permitted gives E200570. 1 permitted,
    // D001, gives E200571, which names D002 and D003 after a blank line.
    const std::pair<Variant, std::vector<std::string>> cases[] = {
        {VarArrayOf({3, Variant()}), {}},
        {VarArrayOf({0, Variant()}), {"E200570"}},
        {VarArrayOf({1, Variant("D001")}), {"E200571"}},
    };
    for (const auto& [answer, codes] : cases) {
        module->AppServer =
            Variant(std::static_pointer_cast<Dispatch>(std::make_shared<LimitedLines>(answer)));
        MessageLog log;
        EXPECT_EQ(module->CheckBeforeSave(), codes.empty()) << VarDebugText(answer);
        EXPECT_EQ(log.Codes, codes) << VarDebugText(answer);
        if (codes == std::vector<std::string>{"E200571"}) {
            EXPECT_NE(log.Texts[0].find("\n\nD002\nD003"), std::string::npos) << log.Texts[0];
        }
    }
}

TEST_P(DocumentModule, FetchesEveryPacketForAnExport) {
    // The recursive query adds 90 documents numbered 10 to 99. Together with the demo's three,
    // that makes 93.
    site.Exec(
        "INSERT INTO PALNA (NA001, NA002, FLAG) WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 99) SELECT i, 'T' || i, 0 FROM n");
    client.Open("all");
    // Opening returns only the first packet of 40 records.
    ASSERT_EQ(Main().RecordCount(), 40);
    Main().Last();
    Module().FetchAll(Main());
    EXPECT_EQ(Main().RecordCount(), 93);
    // FetchAll loads the remaining packets and leaves the cursor on the first record.
    EXPECT_EQ(Main().RecNo(), 1);
}

// The host's counter service as it answers "QueryUDFData": the formula code and the related texts make the
// value.
class UdfCounter : public DispatchObject {
  public:
    UdfCounter() : DispatchObject("UdfCounter") {
        DefineMethod(contract::host::GETCOUNTER, [this](Args& args) {
            // The arguments show the formula code in element 0 and the array of related values in
            // element 4, both counted from the array's lower bound.
            const Variant params = ArgAt(args, 1);
            const Variant related = params.At(params.LowBound() + 4);
            std::string value = VarToStr(params.At(params.LowBound()));
            for (int i = 0; i < related.Length(); ++i) {
                value += ":" + VarToStr(related.At(related.LowBound() + i));
            }
            Calls.push_back(value);
            // The value is returned nested two arrays deep.
            return VarArrayOf({VarArrayOf({Variant(value)})});
        });
    }
    std::vector<std::string> Calls;
};

TEST_P(DocumentModule, UserDefinedDefaultsComeFromTheServer) {
    auto counter = std::make_shared<UdfCounter>();
    client.Owner().Broker.Com_Counter = Variant(std::static_pointer_cast<Dispatch>(counter));
    TUDFFields& definitions = client.Owner().MasterUdfs;
    TUDFField& text = definitions.Add();
    text.FieldName = "UDF01";
    text.UDFCode = "F1";
    // GONE is not a field of the master, so it adds an empty part. The resulting value is
    // "F1:DS:".
    text.RelatedFields.Add("CREATOR");
    text.RelatedFields.Add("GONE");
    for (const char* target : {"UDF51", "UDF52"}) {
        TUDFField& number = definitions.Add();
        number.FieldName = target;
        number.UDFCode = "NaN";
    }
    client.Owner().State = 2;
    client.Open("1=2");
    MessageLog log;
    Main().Append();
    EXPECT_EQ(Main().FieldByName("UDF01").AsString(), "F1:DS:");
    // Two numbers that cannot take their texts: one message for the call.
    EXPECT_EQ(log.Codes, std::vector<std::string>{"E000032"});
    EXPECT_NE(log.Texts[0].find("UDF51"), std::string::npos) << log.Texts[0];
    // The counter is called once for each of the three definitions, including the two that fail.
    EXPECT_EQ(counter->Calls.size(), 3u);
    Main().Cancel();
}

// Every TEST_P of the suite runs once in process and once over TCP, and each run is named after
// its transport.
INSTANTIATE_TEST_SUITE_P(Transports, DocumentModule, testing::Values(Transport::InProcess, Transport::Tcp),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return TransportName(info.param);
                         });

TEST_P(DocumentModule, NewLinesTakeLinkedAndRepeatedValues) {
    // A new line copies the master's NA003 into its NB007. The owner's Repeat list makes it copy
    // NB005 and NB004 from the last line, and the list is read with a space after the comma.
    Module().LinkedFields = "NA003->NB007";
    client.Owner().Repeat = "NB005, NB004";
    client.Owner().State = 1;
    client.Open("NA001='01'");
    Module().SaveKeyValues();
    // After SaveKeyValues, element 1 of KeyValues holds the document's key.
    EXPECT_EQ(VarToStr(Module().KeyValues[1]), "01");
    Main().Edit();
    Main().FieldByName("NA003").SetAsString("linked");
    Body().Last();
    const std::string lastBase = Body().FieldByName("NB005").AsString();
    Body().Append();
    EXPECT_EQ(Body().FieldByName("NB001").AsString(), "01") << "the master's key";
    EXPECT_EQ(Body().FieldByName("NB007").AsString(), "linked");
    EXPECT_EQ(Body().FieldByName("NB005").AsString(), lastBase);
    EXPECT_EQ(Body().FieldByName("NB004").AsFloat(), 0.06);
    EXPECT_EQ(Body().FieldByName("NB006").AsString(), "2");
    Body().Cancel();
    Main().Cancel();
}

// Line numbers: the largest number among the lines plus one, at the field's width.
TEST(NextSequence, FollowsTheLargestNumberAtTheFieldWidth) {
    struct Case {
        std::vector<const char*> Values;
        const char* Next;
    };
    // No lines give 0001 at the field's width. The largest number wins whatever the order of the
    // lines. A text that is not a number is passed over. 9999 gives 10000, which is longer than
    // the four-character field.
    const Case cases[] = {
        {{}, "0001"},
        {{"0001", "0007"}, "0008"},
        {{"0007", "0001"}, "0008"},
        {{"abc", "0002"}, "0003"},
        {{"9999"}, "10000"},
    };
    for (const Case& c : cases) {
        // Each case builds its own data set, so no line carries over from the case before.
        data::ClientDataSet lines("lines");
        lines.AddField("NB002", data::FieldType::String, 4);
        lines.CreateDataSet();
        for (const char* value : c.Values) {
            lines.Append();
            lines.FieldByName("NB002").SetAsString(value);
            lines.Post();
        }
        std::string text;
        NextSequence(lines, "NB002", text);
        EXPECT_EQ(text, c.Next);
        // A field the data set does not have gives an empty text.
        NextSequence(lines, "NOSUCH", text);
        EXPECT_EQ(text, "");
    }
}

} // namespace
} // namespace corvane::test
