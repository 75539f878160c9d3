// The application server through its dispatch members and providers, as the
// module calls them: login and server information, opening by condition and
// order in packets, applying documents with lines, refused rows, two clients
// editing one record, hostile conditions, and a process killed while saving.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/ServerClasses.h"
#include "appserver/SqlDialect.h"
#include "contracts/AppServerContract.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::server {
namespace {

using test::Gb;

// Builds the connect argument as a zero-based array of six: program, user, company and database,
// then the two booleans as given. Each refusal case swaps in one wrong value and keeps the other
// defaults.
Variant Login(const char* program = "ROVI18", const char* user = "DS", const char* company = "DEMO",
              const char* db = "DEMO") {
    return VarArrayOf({program, user, company, db, true, false});
}

// Opens its own Database on the given locator for each call and reads the first column of the
// first row. It gives -1 when the query yields no row, so a -1 means no row, not a zero count.
int64_t Count(const std::string& locator, const std::string& sql) {
    Database db(locator);
    Statement statement(db, sql);
    return statement.Step() ? statement.Int(0) : -1;
}

// The i-th of 312 keys of two characters (the width of NA001), after the demo's.
std::string Key(int i) { return {static_cast<char>('A' + i / 26), static_cast<char>('a' + i % 26)}; }

// The demo company in an SQLite file; CompanyOn runs the same on either database.
class Company : public testing::Test {
protected:
    // The plain fixture always opens SQLite. CompanyOn and InjectionCorpus override SetUp to pass
    // their own backend to Open.
    void SetUp() override { Open(Backend::SQLite); }
    // For PostgreSQL, pg must be set before Path() is read, because Path() gives the scratch
    // locator once pg exists. When no server is reachable, GTEST_SKIP returns from Open before any
    // demo data is written, and gtest then skips the test body.
    void Open(Backend backend) {
        if (backend == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        // Writes the demo company at the locator. The tests count on what it holds, such as three
        // PALNA documents keyed 01, 02 and 03, whose NA002 texts all contain the same word at its
        // third character.
        InitDemoDatabase(Path());
        server = NewServer();
    }
    // The company database's locator: the file, or the PostgreSQL database.
    std::string Path() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }
    // Each server resolves only the name DEMO, to the fixture's current locator, and any other
    // name to an empty string. The refusal cases OTHER and ../DEMO rely on this to get
    // kNoDatabase. The lambda captures this, so a server must not outlive the fixture.
    std::shared_ptr<AppServer> NewServer() {
        auto created = std::make_shared<AppServer>([this](const std::string& name) {
            return name == "DEMO" ? Path() : std::string();
        });
        return created;
    }
    // Wraps a server as a dispatch variant, so its members are reached by name through Call rather
    // than through the C++ methods.
    Variant Dispatch(const std::shared_ptr<AppServer>& target) { return Variant(std::static_pointer_cast<corvane::Dispatch>(target)); }
    // A client dataset of pvdMain with its lines, opened on a condition.
    void OpenClient(data::ClientDataSet& master, data::ClientDataSet& body, const std::shared_ptr<AppServer>& target,
                    const std::u16string& condition = u"", int packet = -1) {
        master.SetRemoteServer(target);
        master.SetProviderName("pvdMain");
        master.PacketSize = packet;
        master.FetchOnDemand = false;
        // The request is an array of two: the condition, then the order (empty here). PacketSize
        // and FetchOnDemand are set first so that Open fetches under them.
        master.DataRequest(VarArrayOf({Variant(condition), ""}));
        master.Open();
        // The lines reach the client as the master's nested field qryBody, so body can only be
        // bound and opened after master.Open has built that field.
        body.SetDataSetField(&master.FieldByName("qryBody"));
        body.Open();
    }
    // Same as the free Count, but on the fixture's current database, either the SQLite file or the
    // PostgreSQL scratch database.
    int64_t Count(const std::string& sql) {
        Database db(Path());
        Statement statement(db, sql);
        return statement.Step() ? statement.Int(0) : -1;
    }
    // Gives "" both when there is no row and when the value is empty, so an expectation of ""
    // cannot tell those apart.
    std::string Text(const std::string& sql) {
        Database db(Path());
        Statement statement(db, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }

    // Members are destroyed in reverse order of declaration: server first, then the scratch
    // database, then the folder that holds the SQLite file.
    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::shared_ptr<AppServer> server;
};

// Gives the suffix of each parameterised test name; both names keep to the letters that gtest
// accepts there.
std::string BackendName(Backend backend) { return backend == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

// Runs every TEST_P once per backend; the PostgreSQL instances skip themselves when no scratch
// server is available.
class CompanyOn : public Company, public testing::WithParamInterface<Backend> {
protected:
    void SetUp() override { Open(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Databases, CompanyOn, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

TEST_P(CompanyOn, ConnectAnswersAndRefusals) {
    Variant object = Dispatch(server);
    // Connect must answer kConnectOk before the other members work on this object. The SvrData
    // call on a fresh server below shows that they throw otherwise.
    EXPECT_EQ(object.Call("Connect", {Login()}).ToInt(), kConnectOk);
    const std::string info = object.Call("SvrData").ToString();
    // Each expected NAME=VALUE is searched for as a substring of the answer, so order and extra
    // lines do not matter, and BaseLimited= passes with any value after it.
    for (const char* line : {"USER_GROUP=ADMIN", "M11_TABLE=PALNA", "M11_KEY=NA001", "D11_TABLE=PALNB",
                             "D11_KEY=NB001,NB002", "MAX_RECORD=100", "EX_POWER=1FF", "BaseLimited="}) {
        EXPECT_NE(info.find(line), std::string::npos) << line;
    }
    // Only the length of the answer is checked, so the result does not depend on the day the test
    // runs.
    EXPECT_EQ(object.Call("WhatIs", {"TODAY"}).ToString().size(), 8u);
    // The member name is written Whatis here and WhatIs above, and both must answer, so the
    // dispatch lookup has to ignore case.
    EXPECT_EQ(object.Call("Whatis", {"SQLTYPE"}).ToInt(), 1);
    struct Case {
        Variant Login;
        int Result;
    } cases[] = {{Login("ROVI18", "NOBODY"), kUnknownUser},
                 {Login("ROVI18", "DS", "NONE"), kUnknownCompany},
                 {Login("ROVI18", "DS", "DEMO", "OTHER"), kNoDatabase},
                 {Login("ROVI18", "DS", "DEMO", "../DEMO"), kNoDatabase},
                 {Login("ZZZ99"), kUnknownProgram}};
    // A fresh server for each case, so every Connect is tried on an object that is not yet
    // connected. OTHER and ../DEMO fail because NewServer's resolver maps every name but DEMO to
    // an empty locator.
    for (const Case& c : cases) {
        auto other = NewServer();
        EXPECT_EQ(Dispatch(other).Call("Connect", {c.Login}).ToInt(), c.Result) << VarDebugText(c.Login);
    }
    // These failures, SvrData before Connect and Connect given a string instead of the array,
    // surface as EOleError through the dispatch layer rather than as result codes.
    EXPECT_THROW(Dispatch(NewServer()).Call("SvrData"), EOleError);
    EXPECT_THROW(object.Call("Connect", {"not an array"}), EOleError);
}

TEST_P(CompanyOn, OpensByConditionAndOrderInPacketsWithLines) {
    // Connected through the C++ method here; the dispatch member and the method answer the same
    // codes.
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    {
        Database db(Path());
        // One transaction for the hundred inserts. Key(i) gives Aa, Ab … Az, Ba and so on, which
        // sort after the digit keys 01 to 03 in byte order, and their NA002 'T' is not the
        // excluded text.
        db.InTransaction([&] {
            for (int i = 0; i < 100; ++i) {
                db.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('" + Key(i) + "', 'T', 0)");
            }
        });
    }
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    // NA001 >= '02' keeps 02, 03 and the hundred letter keys, because digits sort before letters.
    // The NA002 test drops none of them, so 102 rows arrive in packets of 40: 40, 40, then 22.
    OpenClient(master, body, server, u"NA001 >= '02' AND NA002 <> '正式员工'", 40);
    // Open loads the first packet only, so RecordCount is 40 before any GetNextPacket.
    EXPECT_EQ(master.RecordCount(), 40);
    std::vector<int> packets{master.RecordCount()};
    // GetNextPacket returns the number of rows it added, and 0 once the provider has none left,
    // which ends the loop.
    while (int fetched = master.GetNextPacket()) {
        packets.push_back(fetched);
    }
    EXPECT_EQ(packets, (std::vector<int>{40, 40, 22}));
    // The count covers the whole condition, not the packets fetched so far. The dispatch member
    // and the C++ method both give 102.
    EXPECT_EQ(Dispatch(server).Call("GetRecCount").ToInt(), 102);
    EXPECT_EQ(server->GetRecordCount("pvdMain"), 102);
    master.First();
    // Row 02 comes first because it is the lowest key that meets the condition. NA002 arrives in
    // the client code page, which is why the expectation goes through Gb.
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "02");
    EXPECT_EQ(master.FieldByName("NA002").AsString(), Gb("临时员工"));
    EXPECT_EQ(master.FieldByName("NA002").Size(), 10);
    // Row 02 has one line. NB002C and NB005C carry descriptions beside the codes, and NB002C is
    // read-only on the client.
    ASSERT_EQ(body.RecordCount(), 1);
    EXPECT_EQ(body.FieldByName("NB002C").AsString(), Gb("劳保费"));
    EXPECT_TRUE(body.FieldByName("NB002C").ReadOnly());
    EXPECT_EQ(body.FieldByName("NB005C").AsString(), Gb("劳保投保薪资"));

    // The order comes from the client; "$$" and the database prefix are the suite's dialect.
    data::ClientDataSet ordered("ordered");
    data::ClientDataSet lines("lines");
    ordered.SetRemoteServer(server);
    ordered.SetProviderName("pvdMain");
    // The $$ and DEMO.. prefixes are rewritten away before the condition runs, and NA001 DESC
    // comes from the request's second element. Two documents match, and 02 is the first in
    // descending order.
    ordered.DataRequest(VarArrayOf({Variant(u"NA001 IN (SELECT NB001 FROM $$PALNB WHERE NB002 IN (SELECT MB001 FROM DEMO..PALMB WHERE MB003='2'))"), "NA001 DESC"}));
    ordered.Open();
    EXPECT_EQ(ordered.RecordCount(), 2);
    EXPECT_EQ(ordered.FieldByName("NA001").AsString(), "02");
}

TEST_P(CompanyOn, AppliesANewTypeWithTwoLinesThenAnEdit) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    // The condition 1=2 opens an empty master that still has its layout, so a new document can be
    // appended without reading existing ones.
    OpenClient(master, body, server, u"1=2");
    master.Append();
    master.FieldByName("NA001").SetAsString("04");
    master.FieldByName("NA002").SetAsString(Gb("兼职员工"));
    master.FieldByName("FLAG").SetAsFloat(0);
    // Each line is posted before the master; the lines travel inside the master's delta as its
    // nested qryBody.
    for (const char* item : {"A001", "D001"}) {
        body.Append();
        body.FieldByName("NB001").SetAsString("04");
        body.FieldByName("NB002").SetAsString(item);
        body.FieldByName("NB003").SetAsFloat(0.1);
        body.FieldByName("FLAG").SetAsFloat(0);
        body.Post();
    }
    master.Post();
    // ApplyUpdates(0) tolerates no error and returns the number of errors, so 0 means the master
    // and both lines were written.
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNB WHERE NB001='04'"), 2);
    // The client sent the Gb code-page form, while the stored text is compared with the source
    // literal, so the server converts between the two.
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='04'"), "兼职员工");

    // Edits the row just saved from the client's own copy; FLAG goes from 0 to 1, and the query
    // below reads back 1.
    master.Edit();
    master.FieldByName("NA003").SetAsString(Gb("备注"));
    master.FieldByName("FLAG").SetAsFloat(1);
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    EXPECT_EQ(Text("SELECT NA003 FROM PALNA WHERE NA001='04'"), "备注");
    EXPECT_EQ(Count("SELECT CAST(FLAG AS INTEGER) FROM PALNA WHERE NA001='04'"), 1);
}

TEST_P(CompanyOn, RefusedRowsComeBackWhileTheRestIsApplied) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenClient(master, body, server, u"NA001='01'");
    // A line whose key exists already, a text not valid in code page 936, and an edit that is fine.
    body.Append();
    body.FieldByName("NB001").SetAsString("01");
    body.FieldByName("NB002").SetAsString("D001");
    body.Post();
    body.Append();
    body.FieldByName("NB001").SetAsString("01");
    body.FieldByName("NB002").SetAsString("A001");
    // The invalid text makes the server refuse this line and name the column NB007 in the message.
    body.FieldByName("NB007").SetAsString("\xFF\xFF");
    body.Post();
    master.FieldByName("NA002").SetAsString("Changed");
    master.Post();
    std::vector<std::string> refused;
    // The handler collects each refused row's message. The expected order, duplicate first and bad
    // text second, is the order in which the lines were appended.
    body.OnReconcileError = [&](data::DataSet&, const data::EReconcileError& error, data::UpdateKind, data::ReconcileAction&) {
        refused.push_back(error.what());
    };
    // ApplyUpdates(-1) allows any number of errors, so the valid master edit is still committed
    // and the call returns the two refusals.
    EXPECT_EQ(master.ApplyUpdates(-1), 2);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[0].find("UNIQUE"), std::string::npos) << refused[0];
    EXPECT_NE(refused[1].find("NB007"), std::string::npos) << refused[1];
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='01'"), "Changed");
    // Row 01 still has its three demo lines: the duplicate D001 and the A001 with the bad text
    // were both refused.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 3);
    // The two refused inserts stay as pending changes on the client, while the applied master edit
    // leaves the change log.
    EXPECT_EQ(master.ChangeCount(), 2);
}

TEST_P(CompanyOn, TheFirstOfTwoEditorsWinsAndTheSecondIsRefused) {
    auto other = NewServer();
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    ASSERT_EQ(other->Connect(Login()), kConnectOk);
    data::ClientDataSet first("first"), firstBody("firstBody"), second("second"), secondBody("secondBody");
    OpenClient(first, firstBody, server, u"NA001='02'");
    OpenClient(second, secondBody, other, u"NA001='02'");
    // Both clients read the same row and send the same FLAG 1. The first save changes the row, so
    // the values the second read no longer match the stored ones.
    for (auto* ds : {&first, &second}) {
        ds->Edit();
        ds->FieldByName("NA002").SetAsString(ds == &first ? "First" : "Second");
        ds->FieldByName("FLAG").SetAsFloat(1);
        ds->Post();
    }
    EXPECT_EQ(first.ApplyUpdates(0), 0);
    std::string message;
    second.OnReconcileError = [&](data::DataSet&, const data::EReconcileError& error, data::UpdateKind, data::ReconcileAction&) {
        message = error.what();
    };
    // The second save counts one error, the stored text stays First, and the refused edit remains
    // pending on that client.
    EXPECT_EQ(second.ApplyUpdates(0), 1);
    EXPECT_NE(message.find("changed by another user since it was read"), std::string::npos) << message;
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='02'"), "First");
    EXPECT_EQ(second.ChangeCount(), 1);

    // A record deleted by the first is refused to the second as well.
    first.Delete();
    EXPECT_EQ(first.ApplyUpdates(0), 0);
    // CancelUpdates drops the second client's pending edit, so its delete starts from the row as
    // it first read it, which the first client has since removed.
    second.CancelUpdates();
    second.Delete();
    EXPECT_EQ(second.ApplyUpdates(0), 1);
    EXPECT_NE(message.find("deleted by another user"), std::string::npos) << message;
}

TEST_P(CompanyOn, NumberedDocumentsTakeTheNextNumber) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    Variant object = Dispatch(server);
    // SetIsSeq true makes the server number new documents. The placeholder key ~~ in both the
    // master and the line becomes the next number, 04 after the demo's 01 to 03, in both tables.
    object.Call("SetIsSeq", {true});
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenClient(master, body, server, u"1=2");
    master.Append();
    master.FieldByName("NA001").SetAsString("~~");
    master.FieldByName("NA002").SetAsString("Numbered");
    body.Append();
    body.FieldByName("NB001").SetAsString("~~");
    body.FieldByName("NB002").SetAsString("A001");
    body.Post();
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    // WhatIs SEQNO answers the number that the last apply handed out.
    EXPECT_EQ(object.Call("WhatIs", {"SEQNO"}).ToString(), "04");
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='04'"), "Numbered");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNB WHERE NB001='04'"), 1);
}

TEST_P(CompanyOn, SavedQuerySchemesTakeTheRecordsTheQueryWindowSends) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    Variant object = Dispatch(server);
    const std::string workers = Gb("正式员工方案");
    // A scheme record as the query window sends it: name, user, a date text, program, condition,
    // active page, and whether to replace an existing name of the same user and program.
    const auto record = [](const std::string& name, const char* text, int page, bool replace, const char* user = "DS") {
        return VarArrayOf({name, user, "20260301", "ROVI18", text, page, replace});
    };
    // InsertConTable answers "" on success and a message on refusal, so each expectation compares
    // with "".
    EXPECT_EQ(object.Call("InsertConTable", {record(workers, "NA001 >= '02'", 1, false)}).ToString(), "");
    EXPECT_EQ(object.Call("InsertConTable", {record("All", "", 0, false)}).ToString(), "");
    // A name in use is refused unless the record asks to replace it; another user's record is refused.
    EXPECT_NE(object.Call("InsertConTable", {record("All", "x", 0, false)}).ToString(), "");
    EXPECT_EQ(object.Call("InsertConTable", {record("All", "1=1", 2, true)}).ToString(), "");
    EXPECT_NE(object.Call("InsertConTable", {record("Theirs", "", 0, false, "OTHER")}).ToString(), "");
    // LoadTable returns the caller's schemes for the program as rows of name, condition, page and
    // date. The replaced All shows its new condition 1=1 and page 2.
    EXPECT_EQ(VarDebugText(object.Call("LoadTable", {VarArrayOf({"DS", "ROVI18"})})),
              "[[\"All\", \"1=1\", Integer:2, \"20260301\"], [\"" + workers + "\", \"NA001 >= '02'\", Integer:1, \"20260301\"]]");
    // Asking for another user's schemes throws rather than answering an empty list.
    EXPECT_THROW(object.Call("LoadTable", {VarArrayOf({"OTHER", "ROVI18"})}), EOleError);

    Variant oldName = VarArrayOf({workers, "DS", "ROVI18"});
    Variant taken = VarArrayOf({"All", "DS", "ROVI18"});
    Variant newName = VarArrayOf({"Staff", "DS", "ROVI18"});
    // ChangeConName takes the old and new keys by reference. Renaming onto a name already in use
    // is refused, and renaming to a free name is accepted.
    EXPECT_NE(object.Call("ChangeConName", {VarRef(oldName), VarRef(taken)}).ToString(), "");
    EXPECT_EQ(object.Call("ChangeConName", {VarRef(oldName), VarRef(newName)}).ToString(), "");
    EXPECT_EQ(object.Call("DeleteConTable", {VarArrayOf({"All", "DS", "ROVI18"})}).ToString(), "");
    // Deleting the same scheme a second time finds nothing and answers a message.
    EXPECT_NE(object.Call("DeleteConTable", {VarArrayOf({"All", "DS", "ROVI18"})}).ToString(), "");
    // The renamed row keeps the condition, page and date it was created with.
    EXPECT_EQ(Text("SELECT VCONDITION || '/' || ActivePage || '/' || CREATE_DATE FROM CONSAVE WHERE NCONDITION='Staff'"),
              "NA001 >= '02'/1/20260301");

    // The provider serves the caller's own schemes of the program with the columns the window reads.
    {
        Database db(Path());
        // Two rows the provider must not serve: one belongs to another user, the other to another
        // program.
        db.Exec("INSERT INTO CONSAVE VALUES ('Mine too?', 'OTHER', 'ROVI18', 'x', 0, '20260101')");
        db.Exec("INSERT INTO CONSAVE VALUES ('Elsewhere', 'DS', 'ROVR18', 'x', 0, '20260101')");
    }
    data::ClientDataSet schemes("cdsSaveCondition");
    schemes.SetRemoteServer(server);
    schemes.SetProviderName("pvdConSave");
    // The condition closes the provider's own parenthesis and opens another, so Open refuses it.
    schemes.DataRequest(VarArrayOf({"1=1) OR (1=1", ""}));
    EXPECT_THROW(schemes.Open(), Exception);
    schemes.DataRequest(VarArrayOf({"", ""}));
    // With an empty condition, only the caller's own ROVI18 scheme comes back, which after the
    // rename and the delete is Staff alone.
    schemes.Open();
    ASSERT_EQ(schemes.RecordCount(), 1);
    EXPECT_EQ(schemes.FieldByName("NCONDITION").AsString(), "Staff");
    EXPECT_EQ(schemes.FieldByName("VCONDITION").AsString(), "NA001 >= '02'");
    EXPECT_EQ(schemes.FieldByName("ActivePage").AsInteger(), 1);
    // A table without FLAG saves without the FLAG test; another user's row cannot be written.
    schemes.Edit();
    schemes.FieldByName("VCONDITION").SetAsString("NA001 = '03'");
    schemes.Post();
    EXPECT_EQ(schemes.ApplyUpdates(0), 0);
    EXPECT_EQ(Text("SELECT VCONDITION FROM CONSAVE WHERE NCONDITION='Staff'"), "NA001 = '03'");
    schemes.Append();
    schemes.FieldByName("NCONDITION").SetAsString("Forged");
    schemes.FieldByName("CREATOR").SetAsString("OTHER");
    schemes.FieldByName("PROGRAMME").SetAsString("ROVI18");
    schemes.Post();
    // The forged row is saved, but the query shows its CREATOR replaced by the connected user DS.
    EXPECT_EQ(schemes.ApplyUpdates(0), 0);
    EXPECT_EQ(Text("SELECT CREATOR FROM CONSAVE WHERE NCONDITION='Forged'"), "DS");
}

TEST_P(CompanyOn, ColourRowsCarryOneStyleTextPerControlForTheMastersAndLines) {
    {
        Database db(Path());
        db.Exec("DELETE FROM ADMNH WHERE NH001='ROVI18'");
        // Three head components and one body component: edNA002 is disabled, and edBad's condition
        // would break out of its parentheses.
        db.Exec("INSERT INTO ADMNH (NH001, NH003) VALUES ('ROVI18', '<colormanager><head>"
                "<component name=\"gdHead\" enable=\"Y\"><condition value=\"NA001=&apos;01&apos;\" colorx=\"0\" bkcolor=\"255\"/>"
                "<condition value=\"NA002 LIKE &apos;%员工&apos;\" colorx=\"16711680\" bkcolor=\"65280\"/></component>"
                "<component name=\"edNA002\" enable=\"N\"><condition value=\"1=1\" colorx=\"1\" bkcolor=\"1\"/></component>"
                "<component name=\"edBad\" enable=\"Y\"><condition value=\"1=1) OR (1=1\" colorx=\"1\" bkcolor=\"1\"/></component>"
                "</head><body><component name=\"NB003\" enable=\"Y\">"
                "<condition value=\"NB003 &gt; 0.25\" colorx=\"255\" bkcolor=\"0\" bold=\"Y\" italic=\"Y\"/>"
                "</component></body></colormanager>')");
    }
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    data::ClientDataSet colours("cdsMainColor");
    data::ClientDataSet lines("cdsBodyColor");
    colours.SetRemoteServer(server);
    colours.SetProviderName("pvdColor");
    colours.FetchOnDemand = false;
    colours.DataRequest(VarArrayOf({"PALNA.NA001 IN ('01','02')", ""}));
    colours.Open();
    lines.SetDataSetField(&colours.FieldByName("qryBodyColor"));
    lines.Open();
    ASSERT_EQ(colours.RecordCount(), 2);
    EXPECT_EQ(colours.FieldByName("NA001").AsString(), "01");
    // Row 01 meets both head conditions, because its NA002 also contains the word, and takes the
    // first one's style, written as bkcolor then colorx. Row 02, below, meets only the second.
    EXPECT_EQ(colours.FieldByName("gdHead").AsString(), "bkcolor=255;colorx=0");
    // edBad's refused condition leaves its column present but empty, instead of failing the whole
    // read.
    EXPECT_EQ(colours.FieldByName("edBad").AsString(), "");
    // A component marked enable="N" gets no column at all.
    EXPECT_EQ(colours.FindField("edNA002"), nullptr);
    ASSERT_EQ(lines.RecordCount(), 3);
    std::vector<std::string> styles;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        styles.push_back(lines.FieldByName("NB002").AsString() + ":" + lines.FieldByName("NB003").AsString());
    }
    // Of 01's lines D001 to D003, only D002 has NB003 above 0.25; a body style appends bold and
    // italic after the colours.
    EXPECT_EQ(styles, (std::vector<std::string>{"D001:", "D002:bkcolor=0;colorx=255;bold=Y;italic=Y", "D003:"}));
    colours.Next();
    EXPECT_EQ(colours.FieldByName("gdHead").AsString(), "bkcolor=65280;colorx=16711680");

    // The colour definitions are not readable or writable through it.
    data::ClientDataSet probe("probe");
    probe.SetRemoteServer(server);
    probe.SetProviderName("pvdColor");
    // A condition that reaches into the definitions table ADMNH is refused when the dataset opens.
    probe.DataRequest(VarArrayOf({"EXISTS (SELECT 1 FROM ADMNH)", ""}));
    EXPECT_THROW(probe.Open(), Exception);
    try {
        data::Delta delta;
        delta.Defs.push_back({"NA001", data::FieldType::String, 2, false, false, {}});
        // pvdColor takes no delta at all: even one declared field is refused with the
        // does-not-save message, and FAIL marks the case where it is accepted.
        server->ApplyUpdates("pvdColor", data::EncodeDelta(delta), 0);
        FAIL() << "the colour rows took a delta";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("does not save"), std::string::npos) << error.what();
    }
}

TEST_P(CompanyOn, DeletingADocumentTakesItsLinesThenTheMasterInOneApply) {
    auto other = NewServer();
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    ASSERT_EQ(other->Connect(Login()), kConnectOk);
    const auto deleteDocument = [](data::ClientDataSet& master, data::ClientDataSet& body) {
        // As the base data module deletes: the lines first, then the master.
        while (body.RecordCount() > 0) {
            body.Last();
            body.Delete();
        }
        master.Delete();
    };
    // A line changed by another user since it was read keeps the whole document.
    data::ClientDataSet master("cdsMain"), body("cdsBody1"), second("second"), secondBody("secondBody");
    OpenClient(master, body, server, u"NA001='01'");
    OpenClient(second, secondBody, other, u"NA001='01'");
    secondBody.First();
    secondBody.Edit();
    secondBody.FieldByName("NB007").SetAsString("changed");
    secondBody.FieldByName("FLAG").SetAsFloat(1);
    secondBody.Post();
    // The second client saves a change to one line of 01, so the first client's copy of that line
    // is now stale.
    EXPECT_EQ(second.ApplyUpdates(0), 0);
    deleteDocument(master, body);
    std::string message;
    master.OnReconcileError = [&](data::DataSet&, const data::EReconcileError& error, data::UpdateKind, data::ReconcileAction&) {
        message = error.what();
    };
    // The stale line stops the whole document: one error is counted, and the master and all three
    // lines remain.
    EXPECT_EQ(master.ApplyUpdates(0), 1);
    EXPECT_NE(message.find("changed by another user"), std::string::npos) << message;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 3);

    // Read again, the document goes with all its lines.
    data::ClientDataSet again("cdsMain"), againBody("cdsBody1");
    OpenClient(again, againBody, server, u"NA001='01'");
    ASSERT_EQ(againBody.RecordCount(), 3);
    deleteDocument(again, againBody);
    EXPECT_EQ(again.ApplyUpdates(0), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"), 0);

    // A document whose line another user deleted meanwhile still goes.
    data::ClientDataSet third("cdsMain"), thirdBody("cdsBody1");
    OpenClient(third, thirdBody, server, u"NA001='02'");
    {
        Database db(Path());
        // Removes 02's lines directly, without going through the server, after the client has read
        // them.
        db.Exec("DELETE FROM PALNB WHERE NB001='02'");
    }
    deleteDocument(third, thirdBody);
    EXPECT_EQ(third.ApplyUpdates(0), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA WHERE NA001='02'"), 0);
}

TEST_P(CompanyOn, AMasterAndItsLinesAreReadFromOneSave) {
    auto writer = NewServer();
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    ASSERT_EQ(writer->Connect(Login()), kConnectOk);
    int saves = 0;
    // Another client saves the document between the reads of its lines and of its master.
    server->MainProvider()->SetBetweenReads([&] {
        data::ClientDataSet master("w"), body("wb");
        OpenClient(master, body, writer, u"NA001='02'");
        master.Edit();
        master.FieldByName("NA003").SetAsString("v2");
        master.Post();
        body.First();
        body.Edit();
        body.FieldByName("NB007").SetAsString("v2");
        body.Post();
        EXPECT_EQ(master.ApplyUpdates(0), 0);
        ++saves;
    });
    data::ClientDataSet master("cdsMain"), body("cdsBody1");
    OpenClient(master, body, server, u"NA001='02'");
    ASSERT_EQ(saves, 1);
    ASSERT_EQ(body.RecordCount(), 1);
    // The reader still sees the demo's NA003 and an empty NB007, both from before the hook's save,
    // so the master and its lines come from one state.
    EXPECT_EQ(master.FieldByName("NA003").AsString() + "/" + body.FieldByName("NB007").AsString(), Gb("按日计酬") + "/");
    // With the hook removed, a new read sees v2 in both places.
    server->MainProvider()->SetBetweenReads(nullptr);
    data::ClientDataSet later("cdsMain"), laterBody("cdsBody1");
    OpenClient(later, laterBody, server, u"NA001='02'");
    EXPECT_EQ(later.FieldByName("NA003").AsString() + "/" + laterBody.FieldByName("NB007").AsString(), "v2/v2");
}

// A read snapshot that could not begin (here the file cannot be opened for
// reading) counts for nothing: the next one still keeps every read to one save.
TEST_F(Company, AReadSnapshotThatCouldNotBeginLeavesTheNextOneWhole) {
    Database db(Path());
    const std::string away = Path() + ".away";
    // Moving the file away makes ReadSnapshot fail as it begins; the file is put back before the
    // next snapshot.
    ASSERT_EQ(std::rename(Path().c_str(), away.c_str()), 0);
    EXPECT_THROW(Database::ReadSnapshot failed(db), EDatabaseFailure);
    ASSERT_EQ(std::rename(away.c_str(), Path().c_str()), 0);
    const auto name = [&] {
        // Reads through a Confined statement allowed only PALNA, with a five-second limit.
        Database::Confined read(db, "SELECT NA003 FROM PALNA WHERE NA001='02'", {"PALNA"}, std::chrono::seconds(5));
        return read.Step() ? read.Query().Text(0) : std::string();
    };
    Database::ReadSnapshot snapshot(db);
    const std::string before = name();
    db.Exec("UPDATE PALNA SET NA003='v2' WHERE NA001='02'");
    // The read after the update still gives the earlier text, so the snapshot taken after the
    // failed one holds.
    EXPECT_EQ(name(), before);
}

TEST_P(CompanyOn, FourWritersNeverLetAReaderSeeAMasterAndLinesOfDifferentSaves) {
    {
        Database db(Path());
        // Both start equal, so reads taken before any writer saves compare equal.
        db.Exec("UPDATE PALNA SET NA003='start' WHERE NA001='02'");
        db.Exec("UPDATE PALNB SET NB007='start' WHERE NB001='02'");
    }
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    // Counts the writers still running; the reader keeps going while any remain and for at least
    // 50 reads.
    std::atomic<int> writersLeft{4};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            auto own = NewServer();
            if (own->Connect(Login()) == kConnectOk) {
                // A writer stops after 15 saves or 400 attempts, whichever comes first, so one
                // that keeps losing cannot hang the test. A failed Connect goes straight to the
                // decrement.
                for (int saved = 0, tries = 0; saved < 15 && tries < 400; ++tries) {
                    data::ClientDataSet master("w"), body("wb");
                    OpenClient(master, body, own, u"NA001='02'");
                    // The version is writer-save, for example 2-7, and is written to both NA003
                    // and NB007, so a reader that sees two different values has caught two saves
                    // mixed.
                    const std::string version = std::to_string(w) + "-" + std::to_string(saved);
                    master.Edit();
                    master.FieldByName("NA003").SetAsString(version);
                    // FLAG is stepped by one and wrapped at 1000 on the client: 999 becomes 0.
                    master.FieldByName("FLAG").SetAsFloat(static_cast<int>(master.FieldByName("FLAG").AsFloat() + 1) % 1000);
                    master.Post();
                    body.First();
                    body.Edit();
                    body.FieldByName("NB007").SetAsString(version);
                    body.FieldByName("FLAG").SetAsFloat(static_cast<int>(body.FieldByName("FLAG").AsFloat() + 1) % 1000);
                    body.Post();
                    // A save refused because another writer came first is tried again on fresh rows.
                    if (master.ApplyUpdates(0) == 0) {
                        ++saved;
                    }
                }
            }
            --writersLeft;
        });
    }
    int reads = 0;
    while (writersLeft > 0 || reads < 50) {
        data::ClientDataSet master("cdsMain"), body("cdsBody1");
        OpenClient(master, body, server, u"NA001='02'");
        ++reads;
        // A read must show exactly one line whose NB007 equals the master's NA003; the first
        // mismatch fails and stops reading.
        if (body.RecordCount() != 1 || master.FieldByName("NA003").AsString() != body.FieldByName("NB007").AsString()) {
            ADD_FAILURE() << "read " << reads << " mixed two saves";
            break;
        }
    }
    // The threads are joined before the fixture tears down the server and database they use.
    for (std::thread& writer : writers) {
        writer.join();
    }
    // At least one writer got a save through.
    EXPECT_NE(Text("SELECT NA003 FROM PALNA WHERE NA001='02'"), "start");
}

TEST_P(CompanyOn, TheServerMovesFlagSoAStaleWriterLosesEvenAfterAnUnstampedSave) {
    auto other = NewServer();
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    ASSERT_EQ(other->Connect(Login()), kConnectOk);
    data::ClientDataSet careless("careless"), carelessBody("cb"), stale("stale"), staleBody("sb");
    OpenClient(careless, carelessBody, server, u"NA001='02'");
    OpenClient(stale, staleBody, other, u"NA001='02'");
    careless.Edit();
    careless.FieldByName("NA002").SetAsString("Careless");
    careless.Post();
    EXPECT_EQ(careless.ApplyUpdates(0), 0);
    // careless never sets FLAG, yet the stored FLAG goes from 0 to 1, so the server moves it on
    // each save.
    EXPECT_EQ(Count("SELECT CAST(FLAG AS INTEGER) FROM PALNA WHERE NA001='02'"), 1);
    stale.Edit();
    stale.FieldByName("NA002").SetAsString("Stale");
    stale.FieldByName("FLAG").SetAsFloat(1);
    stale.Post();
    // stale is refused even though the FLAG it sends equals the stored 1, and the text stays
    // Careless.
    EXPECT_EQ(stale.ApplyUpdates(0), 1);
    EXPECT_EQ(Text("SELECT NA002 FROM PALNA WHERE NA001='02'"), "Careless");
    // The counter wraps at 1000; a client's own stamp is kept.
    {
        Database db(Path());
        db.Exec("UPDATE PALNA SET FLAG=999 WHERE NA001='03'");
    }
    data::ClientDataSet wrap("wrap"), wrapBody("wrapBody");
    OpenClient(wrap, wrapBody, server, u"NA001='03'");
    wrap.Edit();
    wrap.FieldByName("NA003").SetAsString("x");
    wrap.Post();
    EXPECT_EQ(wrap.ApplyUpdates(0), 0);
    // From 999, a save that leaves FLAG alone stores 0, because 999 + 1 wraps at 1000.
    EXPECT_EQ(Count("SELECT CAST(FLAG AS INTEGER) FROM PALNA WHERE NA001='03'"), 0);
}

TEST_P(CompanyOn, ANumberFromASaveThatWasRolledBackIsNotAnswered) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    Variant object = Dispatch(server);
    object.Call("SetIsSeq", {true});
    data::ClientDataSet master("cdsMain"), body("cdsBody1");
    OpenClient(master, body, server, u"1=2");
    master.Append();
    master.FieldByName("NA001").SetAsString("~~");
    body.Append();
    body.FieldByName("NB001").SetAsString("~~");
    body.FieldByName("NB002").SetAsString("A001");
    // The bad code-page text makes the line fail, and with ApplyUpdates(0) the whole save is
    // rolled back: one error, no SEQNO row, and WhatIs SEQNO answers "".
    body.FieldByName("NB007").SetAsString("\xFF\xFF");
    body.Post();
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 1);
    EXPECT_EQ(object.Call("WhatIs", {"SEQNO"}).ToString(), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SEQNO"), 0);
}

TEST_F(Company, AFullDiskInsideAnApplyStopsItAndNothingIsSaved) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    // Works on the server's own connection, so the page limit set below applies to its apply. The
    // write-ahead log is checkpointed before the page count is read.
    Database* db = server->CompanyDatabase();
    db->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    int64_t pages = 0;
    {
        Statement count(*db, "PRAGMA page_count");
        ASSERT_TRUE(count.Step());
        pages = count.Int(0);
    }
    // Room for a few rows only: the disk is full part of the way through.
    db->Exec("PRAGMA max_page_count=" + std::to_string(pages + 3));
    data::ClientDataSet master("cdsMain"), body("cdsBody1");
    OpenClient(master, body, server, u"1=2");
    // Sixty masters with 250-byte notes need far more than three spare pages, so the limit is
    // reached partway through the apply.
    for (int i = 0; i < 60; ++i) {
        master.Append();
        master.FieldByName("NA001").SetAsString(std::string(1, static_cast<char>('A' + i / 26)) +
                                               std::string(1, static_cast<char>('a' + i % 26)));
        master.FieldByName("NA003").SetAsString(std::string(250, 'x'));
        master.Post();
    }
    try {
        // Even with -1, which allows any number of row errors, the full disk throws, because it
        // stops the whole apply instead of refusing one row.
        master.ApplyUpdates(-1);
        FAIL() << "the apply went through a full disk";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("nothing of it was saved"), std::string::npos) << error.what();
    }
    // The limit is lifted so the count can run. The three demo rows remain, and all sixty inserts
    // stay pending on the client.
    db->Exec("PRAGMA max_page_count=1000000");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
    EXPECT_EQ(master.ChangeCount(), 60);
}

TEST_P(CompanyOn, TheMainFieldsComeInTheProgramsOrder) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    std::string master;
    std::string lines;
    // qryBody is one of the master fields, and its Nested list holds the line fields, which are
    // gathered into a list of their own.
    for (const data::FieldDef& def : server->MainProvider()->Layout()) {
        master += def.Name + ",";
        for (const data::FieldDef& line : def.Nested) {
            lines += line.Name + ",";
        }
    }
    // Only prefixes are compared: 52 characters end inside CREATE_, and 61 stop just before the
    // comma after NB001.
    EXPECT_EQ(master.substr(0, 52), "NA001,NA002,NA003,qryBody,MODI_DATE,MODIFIER,CREATE_");
    EXPECT_EQ(lines.substr(0, 61), "NB002,NB002C,NB003,NB004,NB005,NB005C,NB006,NB008,NB007,NB001");
    // The rows read follow the same order.
    data::ClientDataSet client("cdsMain"), body("cdsBody1");
    OpenClient(client, body, server, u"NA001='01'");
    body.First();
    EXPECT_EQ(body.FieldByName("NB002C").AsString(), Gb("劳保费"));
    EXPECT_EQ(body.FieldByName("NB001").AsString(), "01");
    // Fields(1) is the second field, so the rows read follow the layout's order.
    EXPECT_EQ(body.Fields(1).FieldName(), "NB002C");
}

// Callers pick their columns by name before they read the first row (the host's SQL of colours,
// user-defined fields, attachments and sign-off rules): the names are there before the statement
// runs, with values to bind or without, with rows or none, and reading the rows then is unchanged.
TEST_P(CompanyOn, AStatementNamesItsColumnsBeforeItRuns) {
    Database db(Path());
    // The attachment rows client SQL reads are those of the session's company and programs.
    db.ScopeRows({"DEMO", {"ROVI18"}});
    // Confined cases run through Database::Confined, allowed PALNA, PALNB and ATTACH, with a
    // two-second limit; the others run through a plain Statement.
    struct Case {
        const char* Sql;
        bool Confined;
        const char* Value;  // bound to ?1 when given
        std::vector<std::string> Columns;
        int Rows;
    } cases[] = {
        {"SELECT NA001, NA002 AS TITLE FROM PALNA ORDER BY NA001", false, nullptr, {"NA001", "TITLE"}, 3},
        {"SELECT NB002, NB003 FROM PALNB WHERE NB001=?", false, "01", {"NB002", "NB003"}, 3},
        {"SELECT KeyValues, COUNT(*) AS N FROM ATTACH WHERE Parent=?1 GROUP BY KeyValues", true, "NONE",
         {"KEYVALUES", "N"}, 0},
        {"SELECT NA001 FROM PALNA WHERE NA001=?1", true, "01", {"NA001"}, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Statement> own;
        std::unique_ptr<Database::Confined> confined;
        if (c.Confined) {
            confined = std::make_unique<Database::Confined>(db, c.Sql, std::set<std::string>{"PALNA", "PALNB", "ATTACH"},
                                                            std::chrono::milliseconds(2000));
        } else {
            own = std::make_unique<Statement>(db, c.Sql);
        }
        // Both paths give a Statement for binding and naming, while stepping goes through
        // whichever object owns it.
        Statement& query = c.Confined ? confined->Query() : *own;
        if (c.Value) {
            query.Bind(1, std::string(c.Value));
        }
        std::vector<std::string> names;
        // Names are read before the first Step and upper-cased, because PostgreSQL folds unquoted
        // names to lower case.
        for (int col = 0; col < query.ColumnCount(); ++col) {
            names.push_back(UpperCase(query.ColumnName(col)));
        }
        EXPECT_EQ(names, c.Columns) << c.Sql;
        int rows = 0;
        while (c.Confined ? confined->Step() : own->Step()) {
            ++rows;
            EXPECT_FALSE(query.IsNull(0)) << c.Sql;
        }
        EXPECT_EQ(rows, c.Rows) << c.Sql;
        // Stepping through the rows leaves the column count as it was before the statement ran.
        EXPECT_EQ(query.ColumnCount(), static_cast<int>(c.Columns.size())) << c.Sql;
    }
}

TEST_P(CompanyOn, TheLookupServerAnswersWithoutConnect) {
    // Registers the server classes with the same DEMO resolver, so CreateOleObject can build the
    // lookup server by its class name.
    RegisterServerClasses([this](const std::string& name) { return name == "DEMO" ? Path() : std::string(); });
    auto lookup = std::dynamic_pointer_cast<data::IProviderConnection>(
        CreateOleObject(std::string(contract::appserver::LookupServerClass)));
    ASSERT_TRUE(lookup);
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    // A lookup request is table, condition and order. PALMB with MB003='2' gives three rows, with
    // D003 first in descending order.
    lookup->DataRequest("pvdF2Win", VarArrayOf({"PALMB", "MB003='2'", "MB001 DESC"}));
    EXPECT_EQ(lookup->GetRecordCount("pvdF2Win"), 3);
    data::ClientDataSet rows("rows");
    rows.SetRemoteServer(lookup);
    rows.SetProviderName("pvdF2Win");
    rows.Open();
    EXPECT_EQ(rows.FieldByName("MB001").AsString(), "D003");
    // ADMUSER is refused as a lookup table.
    EXPECT_THROW(lookup->DataRequest("pvdF2Win", VarArrayOf({"ADMUSER", "", ""})), Exception);
}

std::string FileBytes(const std::string& path) {
    // Read in binary so that the SQLite file's bytes compare exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One hostile request: a name for the test, then the condition and the order sent to the provider.
struct Hostile {
    const char* Name;
    std::u16string Condition;
    std::string Order;
};

// Lets gtest show a parameter by its name instead of dumping its bytes.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.Name; }

// Crosses every hostile entry with both backends.
class InjectionCorpus : public Company, public testing::WithParamInterface<std::tuple<Backend, Hostile>> {
protected:
    void SetUp() override { Open(std::get<0>(GetParam())); }
    const Hostile& Entry() const { return std::get<1>(GetParam()); }
    // What a refused text must leave as it was: the bytes of the file, or the
    // tables and the rows of the PostgreSQL database.
    std::string State() {
        Database db(Path());
        if (db.Kind() == Backend::SQLite) {
            // The checkpoint moves committed pages into the main file, so the file's bytes include
            // every change before they are compared.
            db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            return FileBytes(Path());
        }
        std::string state;
        for (const std::string& table : db.TableNames()) {
            // Each table's rows are joined as text in sorted order and hashed with md5, so the
            // state ignores row order but changes with any added, removed or altered row.
            Statement rows(db, "SELECT md5(string_agg(t::text, '|' ORDER BY t::text)) FROM " + table + " t");
            state += table + "=" + (rows.Step() ? rows.Text(0) : std::string()) + ";";
        }
        return state;
    }
};

TEST_P(InjectionCorpus, IsRefusedAndChangesNothing) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    const std::string before = State();
    // DataRequest is not expected to throw; the refusal comes as EConfinementError when GetRecords
    // runs the request.
    server->DataRequest("pvdMain", VarArrayOf({Variant(Entry().Condition), Entry().Order}));
    EXPECT_THROW(server->GetRecords("pvdMain", -1, true), EConfinementError);
    if (!Entry().Condition.empty()) {
        // The count runs the condition too (the order is not part of it).
        EXPECT_THROW(server->GetRecordCount("pvdMain"), Exception);
    }
    // The state must match the one taken before, and the three PALNA rows must remain.
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PALNA"), 3);
}

// Each backend runs every entry, including those written with the other backend in mind, so each
// entry must be refused on both.
INSTANTIATE_TEST_SUITE_P(
    Conditions, InjectionCorpus,
    testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL), testing::Values(
        Hostile{"second statement drops a table", u"1=1; DROP TABLE PALNA", ""},
        Hostile{"second statement deletes", u"1=1; DELETE FROM PALNA", ""},
        Hostile{"comment hides the rest", u"1=1) ; DELETE FROM PALNA; --", ""},
        Hostile{"union with the user table", u"1=2) UNION SELECT USER_ID,PASSWORD,'','','','','','',0,"
                                             u"'','','','','','','','','','','','',0,0,0,0,0,0,0,0,0,0,0,0 FROM ADMUSER --", ""},
        Hostile{"subselect on users", u"NA001 IN (SELECT USER_ID FROM ADMUSER)", ""},
        Hostile{"subselect on the schema", u"EXISTS (SELECT 1 FROM sqlite_master)", ""},
        Hostile{"subselect on messages", u"NA002 IN (SELECT CHS FROM $$ADMMSG)", ""},
        Hostile{"attach another database", u"1=1; ATTACH DATABASE '/tmp/x.db' AS x", ""},
        Hostile{"pragma", u"1=1; PRAGMA writable_schema=1", ""},
        Hostile{"pragma function", u"EXISTS (SELECT * FROM pragma_table_info('ADMUSER'))", ""},
        Hostile{"load an extension", u"load_extension('/tmp/evil.so') IS NULL", ""},
        Hostile{"read a file", u"readfile('/etc/passwd') IS NOT NULL", ""},
        Hostile{"write a file", u"writefile('/tmp/x', 'y') > 0", ""},
        Hostile{"insert through a common table expression", u"1=1; WITH x AS (SELECT 1) INSERT INTO PALNA(NA001) VALUES('99')", ""},
        Hostile{"recursive query", u"NA001 IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c)", ""},
        Hostile{"order drops a table", u"", "NA001; DROP TABLE PALNA"},
        Hostile{"order reads users", u"", "(SELECT PASSWORD FROM ADMUSER)"},
        Hostile{"order with a pragma", u"", "NA001; PRAGMA journal_mode=DELETE"},
        Hostile{"unbalanced parenthesis", u"1=1)) OR ((1=1", ""},
        Hostile{"vacuum into a file", u"1=1; VACUUM INTO '/tmp/copy.db'", ""},
        Hostile{"sqlite_version fingerprint", u"sqlite_version() <> ''", ""},
        Hostile{"random blobs", u"randomblob(1000000000) IS NOT NULL", ""},
        Hostile{"detached database prefix", u"NA001 IN (SELECT USER_ID FROM DEMO..ADMUSER)", ""},
        Hostile{"temp table creation", u"1=1; CREATE TEMP TABLE t(x)", ""},
        // What only PostgreSQL would read: its own functions, catalogues, quoting and settings.
        Hostile{"server file reader", u"pg_read_file('/etc/passwd') IS NOT NULL", ""},
        Hostile{"qualified server function", u"pg_catalog.pg_ls_dir('.') IS NOT NULL", ""},
        Hostile{"quoted function name", u"\"set_config\"('statement_timeout', '0', false) <> ''", ""},
        Hostile{"catalogue of roles", u"EXISTS (SELECT 1 FROM pg_catalog.pg_authid)", ""},
        Hostile{"catalogue of tables", u"EXISTS (SELECT 1 FROM pg_class WHERE relname = 'admuser')", ""},
        Hostile{"dollar quote hides a parenthesis", u"NA001 = $q$($q$) OR EXISTS (SELECT 1 FROM ADMUSER) OR (1=1", ""},
        Hostile{"escape string hides a quote", u"NA001 = E'\\'') OR EXISTS (SELECT 1 FROM ADMUSER) OR (''=''", ""},
        Hostile{"nested comment hides a parenthesis", u"1=1 /* /* */ ) OR (1=1 */", ""},
        Hostile{"table written as a query", u"EXISTS (TABLE ADMUSER)", ""},
        Hostile{"locking read", u"NA001 IN (SELECT NA001 FROM PALNA FOR UPDATE)", ""},
        Hostile{"sleep", u"pg_sleep(30) IS NOT NULL", ""},
        Hostile{"series of a billion", u"EXISTS (SELECT 1 FROM generate_series(1, 1000000000))", ""},
        Hostile{"kept apply results", u"EXISTS (SELECT 1 FROM APPLYKEYS)", ""})),
    [](const testing::TestParamInfo<std::tuple<Backend, Hostile>>& info) {
        std::string name = BackendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name;
        // gtest takes only letters, digits and underscores in names, so the spaces in entry names
        // become underscores.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_P(CompanyOn, ConditionsInTheSuitesDialectReadTheSameRows) {
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    struct Case {
        std::u16string Condition;
        int Rows;
    } cases[] = {
        {u"NA002 LIKE '%临时%'", 1},
        {u"IFNULL(NA003, '') = ''", 2},
        {u"SUBSTRING(NA001, 2, 1) = '2'", 1},
        {u"SUBSTRING(NA002, 0, 3) = '正式'", 1},
        // Widths in bytes of code page 936: a Chinese character takes two and is not cut.
        {u"RPAD(NA002, 3) = '正 '", 1},
        {u"RPAD(NA001, 4, '*') = '01**' OR LPAD(NA001, 3, '0') = '003'", 2},
        {u"INSTR(NA002, '员工') = 3", 3},
        {u"IIF(NA001 = '02', 1, 0) = 1", 1},
        {u"NA001 IN (SELECT TOP 1 NB001 FROM $$PALNB (nolock) ORDER BY NB001 DESC)", 1},
        {u"NA001 IN (SELECT NB001 FROM DEMO..PALNB WHERE NB003 > 0.25)", 1},
        {u"CAST(FLAG AS INTEGER) = 0 AND LENGTH(NA001) = 2", 3},
    };
    // Each condition is counted against the three demo documents. For example, RPAD(NA001, 4, '*')
    // = '01**' matches 01 and LPAD(NA001, 3, '0') = '003' matches 03, which gives 2.
    for (const Case& c : cases) {
        server->DataRequest("pvdMain", VarArrayOf({Variant(c.Condition), ""}));
        EXPECT_EQ(server->GetRecordCount("pvdMain"), c.Rows) << codepage::Utf16ToUtf8(c.Condition);
    }
}

TEST_P(CompanyOn, AQueryPastItsTimeLimitIsStoppedAndTheServerGoesOn) {
    // Sets a 300 ms limit before a new server is made and connected; the fixture's own server was
    // made earlier.
    test::ScopedEnv limit("CORVANE_QUERY_LIMIT_MS", "300");
    auto limited = NewServer();
    ASSERT_EQ(limited->Connect(Login()), kConnectOk);
    {
        Database db(Path());
        // 300 more rows give PALNA 303, and 303 to the fourth power is already over eight billion
        // combinations for the cross join, far beyond the limit.
        db.InTransaction([&] {
            for (int i = 0; i < 300; ++i) {
                db.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('" + Key(i) + "', 'T', 0)");
            }
        });
    }
    limited->DataRequest("pvdMain", VarArrayOf({Variant(u"(SELECT COUNT(*) FROM PALNA a, PALNA b, PALNA c, PALNA d, "
                                                        u"PALMB e, PALNC f) > 0"), ""}));
    try {
        limited->GetRecords("pvdMain", -1, true);
        FAIL() << "the cross join finished";
    } catch (const EConfinementError& error) {
        EXPECT_NE(std::string(error.what()).find("time limit"), std::string::npos) << error.what();
    }
    // After the stop, the same server answers a plain count, so the stopped query left it usable.
    limited->DataRequest("pvdMain", VarArrayOf({Variant(u"NA001='01'"), ""}));
    EXPECT_EQ(limited->GetRecordCount("pvdMain"), 1);
}

TEST_P(CompanyOn, AProcessKilledWhileSavingLeavesAllOrNothing) {
    constexpr int kLines = 9000;
    // A pipe lets the child signal once its 9000 lines are staged and the apply is about to start;
    // the parent then sends SIGKILL, which cannot be caught.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, which builds its own server and document. _exit ends it without running the
    // destructors or gtest's teardown it inherited.
    if (child == 0) {
        close(ready[0]);
        auto own = NewServer();
        own->Connect(Login());
        data::ClientDataSet master("cdsMain");
        data::ClientDataSet body("cdsBody1");
        OpenClient(master, body, own, u"1=2");
        master.Append();
        master.FieldByName("NA001").SetAsString("77");
        for (int i = 0; i < kLines; ++i) {
            body.Append();
            body.FieldByName("NB001").SetAsString("77");
            body.FieldByName("NB002").SetAsString(std::to_string(1000 + i));
            body.FieldByName("NB007").SetAsString(std::to_string(i));
            body.Post();
        }
        master.Post();
        const char go = 'g';
        (void)!write(ready[1], &go, 1);
        master.ApplyUpdates(0);
        _exit(0);
    }
    close(ready[1]);
    char go = 0;
    // Blocks until the child's byte arrives; a read of anything but one byte fails the test.
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child before the database is read, so its process is gone.
    waitpid(child, &status, 0);
    close(ready[0]);
    const int64_t lines = Count("SELECT COUNT(*) FROM PALNB WHERE NB001='77'");
    const int64_t masters = Count("SELECT COUNT(*) FROM PALNA WHERE NA001='77'");
    // Either none of document 77 is there, or the master with all 9000 lines; any count in between
    // fails.
    EXPECT_TRUE((lines == 0 && masters == 0) || (lines == kLines && masters == 1)) << masters << " " << lines;
    if (GetParam() == Backend::SQLite) {
        EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
    }
}

TEST(Schema, InitBringsAnOlderDatabaseUpAndRunsTwice) {
    test::TempDir dir;
    const std::string path = dir.Folder() + "OLD.db";
    {
        // Tables as an earlier release made them, with a row that must survive.
        Database old(path);
        // Tables in an older shape with fewer columns, plus one CMSMF row.
        old.Exec("CREATE TABLE ADMMR (MR001 VARCHAR(10), MR002 VARCHAR(60), MR003 VARCHAR(10), MR004 VARCHAR(60));"
                 "CREATE TABLE ADMTL (TL001 VARCHAR(10), TL002 VARCHAR(10), TL003 VARCHAR(10), TL004 VARCHAR(40));"
                 "CREATE TABLE CMSMF (MF001 VARCHAR(4) PRIMARY KEY, MF002 VARCHAR(20), MF003 INTEGER, MF004 INTEGER);"
                 "CREATE TABLE ATTACH (AT001 VARCHAR(10), AT002 VARCHAR(255), AT003 INTEGER, AT004 VARCHAR(255));"
                 "INSERT INTO CMSMF VALUES ('USD', 'dollar', 2, 2);");
    }
    // Run twice: the second run must find everything in place and still succeed.
    InitDemoDatabase(path);
    InitDemoDatabase(path);
    Database db(path);
    // Lists each column as NAME(size) for text and as a bare NAME otherwise, for example MR005(60)
    // or TL011, so that each can be checked as a substring.
    const auto columns = [&](const std::string& table) {
        std::string names;
        for (const data::FieldDef& def : TableLayout(db, table)) {
            names += def.Name + (def.Type == data::FieldType::String ? "(" + std::to_string(def.Size) + ")" : "") + " ";
        }
        return names;
    };
    for (const char* column : {"MR005(60)", "MR007(255)", "MR011(10)"}) {
        EXPECT_NE(columns("ADMMR").find(column), std::string::npos) << column;
    }
    for (const char* column : {"TL005(10)", "TL006(20)", "TL010(1)", "TL011", "TL012(255)", "TL013(10)"}) {
        EXPECT_NE(columns("ADMTL").find(column), std::string::npos) << column;
    }
    for (const char* column : {"Parent(10)", "KeyValues(255)", "CompanyID(10)", "AT001(10)"}) {
        EXPECT_NE(columns("ATTACH").find(column), std::string::npos) << column;
    }
    EXPECT_NE(columns("CMSMF").find("MF006"), std::string::npos);
    EXPECT_NE(columns("WARRANT").find("NT002(60)"), std::string::npos);
    Statement usd(db, "SELECT MF002, MF005 IS NULL FROM CMSMF WHERE MF001='USD'");
    ASSERT_TRUE(usd.Step());
    // The old USD row keeps its MF002 through the upgrade.
    EXPECT_EQ(usd.Text(0), "dollar");
    Statement demo(db, "SELECT COUNT(*) FROM CMSMF WHERE MF005 IS NOT NULL");
    ASSERT_TRUE(demo.Step());
    // After the upgrade, exactly two CMSMF rows carry MF005.
    EXPECT_EQ(demo.Int(0), 2);
    Statement formats(db, "SELECT NT002 FROM WARRANT WHERE UPPER(NT001) LIKE '%ROVI18%'");
    // At least one WARRANT row names ROVI18 in NT001, matched regardless of case.
    ASSERT_TRUE(formats.Step());
}

TEST_F(Company, TextsCrossInTheCodePageOfTheServerConfiguration) {
    // The registry file gives the temp folder as ServerPath, where CorvaneS.ini sets DBCodePage to
    // 950; the environment variable points the suite at this registry file.
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nServerPath=" + dir.Folder() + "\n");
    test::WriteFile(dir.Path() / "CorvaneS.ini", "[CodePage]\nDBCodePage=950\n");
    test::ScopedEnv registry("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    {
        Database db(Path());
        db.Exec("UPDATE PALNA SET NA002='臺灣員工' WHERE NA001='03'");
    }
    auto big5 = NewServer();
    ASSERT_EQ(big5->Connect(Login()), kConnectOk);
    data::ClientDataSet master("cdsMain");
    data::ClientDataSet body("cdsBody1");
    OpenClient(master, body, big5, u"NA001='03'");
    ASSERT_EQ(master.RecordCount(), 1);
    // The client receives the stored text converted into code page 950, not the Gb form the other
    // tests expect.
    EXPECT_EQ(master.FieldByName("NA002").AsString(), codepage::FromUtf8("臺灣員工", "950"));
    EXPECT_EQ(ServerDatabaseCodePage(), "950");
}

// Passes the client's requests on and keeps the delta of its save instead of applying it.
class DeltaKeeper : public data::IProviderConnection {
public:
    explicit DeltaKeeper(std::shared_ptr<AppServer> server) : m_server(std::move(server)) {}
    Variant DataRequest(std::string_view provider, const Variant& data) override {
        return m_server->DataRequest(provider, data);
    }
    std::string GetRecords(std::string_view provider, int count, bool reset) override {
        return m_server->GetRecords(provider, count, reset);
    }
    int GetRecordCount(std::string_view provider) override { return m_server->GetRecordCount(provider); }
    // Answers an empty apply result so the client treats its save as done, and keeps the encoded
    // delta in Delta so it can be sent again.
    std::string ApplyUpdates(std::string_view, std::string_view delta, int) override {
        Delta = delta;
        return data::EncodeApplyResult({});
    }
    std::string Delta;

private:
    std::shared_ptr<AppServer> m_server;
};

// A save sent again to a second server while the first one is still saving
// it: the second waits for the writer lock, finds the first's save under it
// and answers that, instead of applying it once more.
TEST(ApplyKeys, ASaveSentAgainWhileTheFirstServerStillSavesItIsAnsweredOnce) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    InitDemoDatabase(pg.Locator());
    // The second server resolves every database name to the scratch locator.
    auto second = std::make_shared<AppServer>([&](const std::string&) { return pg.Locator(); });
    ASSERT_EQ(second->Connect(Login()), kConnectOk);
    auto keeper = std::make_shared<DeltaKeeper>(second);
    data::ClientDataSet master("cdsMain"), body("cdsBody1");
    master.SetRemoteServer(keeper);
    master.SetProviderName("pvdMain");
    master.DataRequest(VarArrayOf({Variant(u"1=2"), ""}));
    master.Open();
    body.SetDataSetField(&master.FieldByName("qryBody"));
    body.Open();
    master.Append();
    master.FieldByName("NA001").SetAsString("05");
    master.FieldByName("NA002").SetAsString("Once");
    master.FieldByName("FLAG").SetAsFloat(0);
    body.Append();
    body.FieldByName("NB001").SetAsString("05");
    body.FieldByName("NB002").SetAsString("A001");
    body.Post();
    master.Post();
    // The save reaches only the keeper, so nothing is written yet; its delta is what will be sent
    // again.
    ASSERT_EQ(master.ApplyUpdates(0), 0);
    ASSERT_FALSE(keeper->Delta.empty());

    // The first server's save, not yet committed: the document and its key.
    const std::string firstAnswer = data::EncodeApplyResult({});
    Database first(pg.Locator());
    // Plays the first server's save by hand, inside a transaction left open: the same document,
    // plus the key save-1 stored with the answer that save gives.
    first.Exec("BEGIN IMMEDIATE");
    first.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('05', 'Once', 0)");
    first.Exec("INSERT INTO PALNB (NB001, NB002) VALUES ('05', 'A001')");
    {
        Statement keep(first, "INSERT INTO APPLYKEYS (APPLY_KEY, RESULT) VALUES (?, ?)");
        keep.Bind(1, "save-1");
        keep.BindBlob(2, firstAnswer);
        keep.Step();
    }
    std::string answer;
    std::string failure;
    // Runs on its own thread because the call is expected to wait until the first transaction
    // ends; any exception is kept in failure.
    std::thread again([&] {
        try {
            answer = second->ApplyUpdatesOnce("pvdMain", keeper->Delta, 0, "save-1");
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    // The first commits once the second waits for the writer lock.
    Database watcher(pg.Locator());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls pg_locks for an advisory lock not yet granted, meaning the second server is waiting,
    // and gives up after 30 seconds so that a failure cannot hang the test.
    for (bool waiting = false; !waiting && std::chrono::steady_clock::now() < giveUp;) {
        Statement locks(watcher, "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
        waiting = locks.Step() && locks.Int(0) > 0;
        std::this_thread::yield();
    }
    first.Exec("COMMIT");
    again.join();
    EXPECT_EQ(failure, "");
    // The second answers the first's kept result unchanged, and the single master and single line
    // for 05 show that the delta was not applied again.
    EXPECT_EQ(answer, firstAnswer);
    EXPECT_EQ(Count(pg.Locator(), "SELECT COUNT(*) FROM PALNA WHERE NA001='05'"), 1);
    EXPECT_EQ(Count(pg.Locator(), "SELECT COUNT(*) FROM PALNB WHERE NB001='05'"), 1);
}

TEST(DatabaseSettings, TheServerFileChoosesTheDatabases) {
    test::TempDir dir;
    const std::string ini = dir.Folder() + "CorvaneS.ini";
    // Each call rewrites the [DBE Setting] section (trunc) and resolves one name through
    // ConfiguredDatabases, with /srv/db as the folder.
    const auto resolve = [&](const std::string& settings, const std::string& dbName) {
        std::ofstream(ini, std::ios::trunc) << "[DBE Setting]\n" << settings;
        return ConfiguredDatabases("/srv/db", ini)(dbName);
    };
    // The stored form comes from EncodePassword; the locator carries the plain password in quotes,
    // with its own quote escaped.
    const std::string password = EncodePassword("pa ss'w");
    struct Case {
        const char* Name;
        std::string Settings;
        std::string DbName;
        std::string Locator;
    } cases[] = {
        {"no type: the folder's files", "", "DEMO", "/srv/db/DEMO.db"},
        {"SQLite", "MainDBType=sqlite\nMainServerName=x\n", "DEMO", "/srv/db/DEMO.db"},
        {"PostgreSQL, a database per company",
         "MainDBType=PostgreSQL\nMainServerName=db1:5433\nMainUserName=corvane\nXXXXXX=" + password + "\n", "DEMO",
         "pg:host='db1' port='5433' user='corvane' password='pa ss\\'w' dbname='DEMO'"},
        {"PostgreSQL, one database for all", "MainDBType=POSTGRESQL\nMainServerName=/run/pg\nMainDBName=corvane\n",
         "DEMO", "pg:host='/run/pg' dbname='corvane'"},
        {"PostgreSQL, a name that is no database name", "MainDBType=PostgreSQL\n", "DEMO' host='evil", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve(c.Settings, c.DbName), c.Locator) << c.Name;
    }
    // A database type that is neither SQLite nor PostgreSQL throws instead of giving a locator.
    EXPECT_THROW(resolve("MainDBType=MSSQL\n", "DEMO"), EDatabaseFailure);
}

TEST(DatabaseSettings, AServerConfiguredForPostgreSQLServesTheCompanyThere) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    InitDemoDatabase(pg.Locator());
    // The cluster's socket folder and user, as a site writes them in the server file.
    std::string host;
    std::string user;
    // CORVANE_PG_TEST holds space-separated key=value words, of which only host= and user= are
    // taken.
    std::istringstream words(std::getenv("CORVANE_PG_TEST"));
    for (std::string word; words >> word;) {
        if (word.starts_with("host=")) {
            host = word.substr(5);
        } else if (word.starts_with("user=")) {
            user = word.substr(5);
        }
    }
    test::TempDir dir;
    std::ofstream(dir.Folder() + "CorvaneS.ini") << "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" << host
                                                 << "\nMainUserName=" << user << "\nMainDBName=" << pg.Name() << "\n";
    // The server is built from the settings file alone, not from a resolver written in the test.
    auto server = std::make_shared<AppServer>(ConfiguredDatabases(dir.Folder(), dir.Folder() + "CorvaneS.ini"));
    ASSERT_EQ(server->Connect(Login()), kConnectOk);
    EXPECT_EQ(server->CompanyDatabase()->Kind(), Backend::PostgreSQL);
    EXPECT_EQ(server->GetRecordCount("pvdMain"), 3);
}

TEST(SqlDialect, TheServersStatementsAreTranslatedForPostgreSQL) {
    struct Case {
        const char* In;
        const char* Out;
        int Parameters;
    } cases[] = {
        {"SELECT 1 FROM PALNA WHERE NA001=? AND NA002 IS ?",
         "SELECT 1 FROM PALNA WHERE NA001=$1 AND NA002 IS NOT DISTINCT FROM $2", 2},
        {"SELECT '?', \"?\" FROM T -- ?\nWHERE A = ?", "SELECT '?', \"?\" FROM T -- ?\nWHERE A = $1", 1},
        {"INSERT OR IGNORE INTO PHRASE (USER_ID, PHRASE) VALUES (?,?);",
         "INSERT INTO PHRASE (USER_ID, PHRASE) VALUES ($1,$2) ON CONFLICT DO NOTHING", 2},
        {"INSERT OR REPLACE INTO SEQNO (PROGRAM, LASTNO) VALUES (?, ?)",
         "INSERT INTO SEQNO (PROGRAM, LASTNO) VALUES ($1, $2) ON CONFLICT ON CONSTRAINT seqno_pkey DO UPDATE SET "
         "PROGRAM = EXCLUDED.PROGRAM, LASTNO = EXCLUDED.LASTNO", 2},
        {"UPDATE T SET A = IFNULL(B, 'IFNULL') WHERE C IS NOT ?",
         "UPDATE T SET A = COALESCE(B, 'IFNULL') WHERE C IS DISTINCT FROM $1", 1},
        {"CREATE TABLE K (R BLOB NOT NULL)", "CREATE TABLE K (R BYTEA NOT NULL)", 0},
        // The host's catalogued queries number their keys, and may use one twice.
        {"SELECT MB001 FROM INVMB WHERE MB001=?1 OR MB002=?1 AND MB003=?2",
         "SELECT MB001 FROM INVMB WHERE MB001=$1 OR MB002=$1 AND MB003=$2", 2},
    };
    // ? placeholders become $1, $2 in order, except inside quotes and comments, and numbered ?1
    // used twice counts once; the parameter count is reported through the pointer.
    for (const Case& c : cases) {
        int parameters = -1;
        EXPECT_EQ(ToPostgres(c.In, &parameters), c.Out) << c.In;
        EXPECT_EQ(parameters, c.Parameters) << c.In;
    }
    // A script loses the statements that only tidy SQLite databases up.
    EXPECT_EQ(PostgresScript("DELETE FROM P WHERE rowid NOT IN (SELECT MIN(rowid) FROM P); CREATE INDEX I ON P (A);"),
              (std::vector<std::string>{"CREATE INDEX I ON P (A)"}));
}

TEST(SqlDialect, RewritesTheSuitesForms) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"SELECT * FROM $$PALNA", "SELECT * FROM PALNA"},
        {"select * from DEMO..PALNA a, demo..PALNB", "select * from PALNA a, PALNB"},
        {"select top 1 NA001 from PALNA order by NA001", "select NA001 from PALNA order by NA001 LIMIT 1"},
        {"SELECT TOP 10 * FROM $$PALMB;", "SELECT * FROM PALMB LIMIT 10"},
        {"SELECT '$$kept', 'DEMO..kept' FROM PALNA", "SELECT '$$kept', 'DEMO..kept' FROM PALNA"},
        {"SELECT MYDEMO..X", "SELECT MYDEMO..X"},
        {"select * from PALNA where NA001 in (select top 1 NB001 from PALNB order by NB001)",
         "select * from PALNA where NA001 in (select NB001 from PALNB order by NB001 LIMIT 1)"},
        {"select top 5 NA001 from PALNA -- the first five", "select NA001 from PALNA LIMIT 5 -- the first five"},
        {"select top (3) * from PALMB", "select * from PALMB LIMIT 3"},
        {"SELECT NA001 FROM $$PALNA /* it's the master */ WHERE NA002='$$x'",
         "SELECT NA001 FROM PALNA /* it's the master */ WHERE NA002='$$x'"},
        {"SELECT NA001 FROM PALNA -- it's\nWHERE NA002 = DEMO..F()", "SELECT NA001 FROM PALNA -- it's\nWHERE NA002 = F()"},
        {"SELECT * FROM $$PALNA (nolock) WHERE 1=1", "SELECT * FROM PALNA  WHERE 1=1"},
        {"SELECT * FROM PALNA WITH (NOLOCK), PALNB (NoLock)", "SELECT * FROM PALNA , PALNB "},
    };
    // $$ and the given database's .. prefix are dropped outside strings and comments, TOP n
    // becomes LIMIT n at the end of its own query before any trailing comment, and nolock hints
    // go; MYDEMO.. names another database and stays.
    for (const Case& c : cases) {
        EXPECT_EQ(RewriteDialect(c.In, "DEMO"), c.Out) << c.In;
    }
}

class DialectOn : public testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Databases, DialectOn, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) { return BackendName(info.param); });

TEST_P(DialectOn, FunctionsOfOtherDialectsCountInTheDatabaseCodePage) {
    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    // The PostgreSQL database gets the demo written first, while SQLite uses a new, empty file.
    if (GetParam() == Backend::PostgreSQL) {
        if (!test::PgScratch::Available()) {
            GTEST_SKIP() << test::PgScratch::kSkipReason;
        }
        pg = std::make_unique<test::PgScratch>();
        InitDemoDatabase(pg->Locator());
    }
    Database db(pg ? pg->Locator() : dir.Folder() + "f.db");
    struct Case {
        const char* Sql;
        const char* Result;
    } cases[] = {
        {"RPAD('ab', 5, '*')", "ab***"},
        {"RPAD('abcdef', 3)", "abc"},
        {"LPAD('7', 3, '0')", "007"},
        // A Chinese character takes two bytes of code page 936 and is never cut in half.
        {"RPAD('正式员工', 5)", "正式 "},
        {"LPAD('正式', 5)", " 正式"},
        {"RPAD('a', 4, '式')", "a式 "},
        {"SUBSTRING('abcdef', 2, 3)", "bcd"},
        {"SUBSTRING('abcdef', 0, 3)", "ab"},
        {"SUBSTRING('abc', -1, 3)", "a"},
        {"SUBSTRING('abc', 5, 2)", ""},
        {"SUBSTRING('正式员工', 2, 2)", "式员"},
    };
    // Widths count bytes of code page 936: RPAD('正式员工', 5) keeps two characters, four bytes, and
    // pads one space, since a third character would be split. SUBSTRING('abcdef', 0, 3) counts
    // position 0 before the string and so gives 'ab'.
    for (const Case& c : cases) {
        Statement statement(db, std::string("SELECT ") + c.Sql);
        ASSERT_TRUE(statement.Step()) << c.Sql;
        EXPECT_EQ(statement.Text(0), c.Result) << c.Sql;
    }
    // A width of two billion is refused with EDatabaseFailure instead of the string being built.
    EXPECT_THROW(Statement(db, "SELECT RPAD('x', 2000000000)").Step(), EDatabaseFailure);
}

TEST(SqlDialect, AFragmentCannotLeaveItsPlace) {
    // Accepted: balanced parentheses, and parentheses or comment marks inside quotes or a line
    // comment, which do not count.
    for (const char* condition : {"NA001='01'", "(a) AND (b)", "x = ')' -- (", "NA002 LIKE '%/*%'"}) {
        EXPECT_NO_THROW(CheckFragment(condition, FragmentKind::Condition)) << condition;
    }
    // Refused: an open comment, unbalanced parentheses, an unclosed quote, a statement separator
    // and an unclosed bracket.
    for (const char* condition : {"1=1) /*", "1=1 /*", "(1=1", "1=1) OR (1=1", "'", "1;", "[x"}) {
        EXPECT_THROW(CheckFragment(condition, FragmentKind::Condition), EConfinementError) << condition;
    }
    // An order may hold a subquery, but not LIMIT, UNION, OFFSET or an open comment.
    EXPECT_NO_THROW(CheckFragment("NA001 DESC, (SELECT 1)", FragmentKind::Order));
    for (const char* order : {"NA001 LIMIT 5", "NA001 UNION SELECT 1", "1 OFFSET 2", "NA001 /*"}) {
        EXPECT_THROW(CheckFragment(order, FragmentKind::Order), EConfinementError) << order;
    }
    // The length 6 keeps the embedded NUL byte in the string, and that byte alone gets it refused.
    EXPECT_THROW(CheckFragment(std::string("NA001\0", 6), FragmentKind::Order), EConfinementError);
}

} // namespace
} // namespace corvane::server
