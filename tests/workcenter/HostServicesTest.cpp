// The host's members and service objects against the demo company database,
// called by name as a plug-in calls them.

#include "appserver/AppServer.h"
#include "platform/sys/CodePage.h"
#include "workcenter/HostServices.h"
#include "workcenter/Windows.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace corvane::host {
namespace {

using test::Gb;

// Tests the host object a plug-in talks to, calling its members and service objects by name
// through Variant Get, Put and Call against a demo company database in a temporary folder. The
// fixture opens the demo session and replaces the interactive pickers with scripted lambdas that
// answer without a window and record what they were shown. The cancel flag decides, at each call,
// whether those pickers answer or give up. The tests cover the validator, counter and
// lookup-window services, ExecWork's program, print and notice commands, document links, help,
// user settings and the Qt lookup, calculator and translation windows.
class Services : public testing::Test {
protected:
    // The pickers are scripted here so the host's lookups, phrase list and calendar answer at
    // once; each test reads lookups, lastColumns and cancel to see or steer what a picker did.
    Services() {
        OpenDemoSession(*session, company);
        // Each lookup is recorded as title:column count:row count:search, for example
        // "津贴扣款信息查询:3:6:" for three columns, six rows and no search text.
        pickers->PickRows = [this](const LookupRequest& request) {
            const auto& rows = request.Rows;
            lookups.push_back(request.Title + ":" + std::to_string(request.Columns.size()) + ":" +
                              std::to_string(rows.size()) + ":" + request.Search);
            lastColumns = request.Columns;
            // The answer is the first two cells of the second row, so over the six PALMB rows it
            // is A002; with fewer than two rows, or when cancelled, it is an empty Variant.
            return rows.size() < 2 || cancel ? Variant() : VarArrayOf({VarArrayOf({rows[1][0], rows[1][1]})});
        };
        pickers->PickPhrase = [this](std::vector<std::string>& phrases, std::string& picked) {
            // The picker adds a phrase to the list it is handed and picks the list's first entry;
            // LookupsAndPickers counts the user's PHRASE rows after this runs.
            phrases.push_back("新的常用语");
            picked = phrases.front();
            return !cancel;
        };
        // An empty date gets a fixed date, which ShowInputDay later answers as 2026/12/11; any
        // other date is passed back unchanged.
        pickers->PickDate = [](const std::string& date) { return date.empty() ? std::string("20261211") : date; };
        // The host holds the same session and pickers the tests keep, so later changes to
        // session->UICodePage or to the picker state reach it.
        host = Variant(std::make_shared<HostObject>(session, pickers));
    }
    // A service object such as Com_Validator is read as a named property of the host.
    Variant Service(const char* name) { return host.Get(name); }

    // Declaration order matters: company is built from dir's folder and companyDb from company's
    // locator, so these must stay in this order.
    test::TempDir dir;
    // The test's own connection, to set rows up and to look at what was saved.
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::shared_ptr<Pickers> pickers = std::make_shared<Pickers>();
    Variant host;
    std::vector<std::string> lookups;
    std::vector<std::string> lastColumns;
    bool cancel = false;
};

// The version is fixed at 8000, and messages are looked up by kind and number in the session's
// interface code page.
TEST_F(Services, VersionAndMessages) {
    EXPECT_EQ(host.Get("DependencyVersion").ToInt(), 8000);
    EXPECT_EQ(host.Call("GetMessage", {"E", "000001"}).ToString(), Gb("%s 不存在!"));
    // An unknown message number answers an English notice rather than throwing.
    EXPECT_EQ(host.Call("GetMessage", {"E", "999999"}).ToString(), "Message E 999999 is not in the message table.");
    // Code page 437 switches the same message to its English text.
    session->UICodePage = "437";
    EXPECT_EQ(host.Call("GetMessage", {"E", "000001"}).ToString(), "%s does not exist!");
}

TEST_F(Services, ChecksByTableAndNumber) {
    Variant validator = Service("Com_Validator");
    // BaseLimited is a plain property that reads back what was put.
    validator.Put("BaseLimited", "LIMITS");
    EXPECT_EQ(validator.Get("BaseLimited").ToString(), "LIMITS");
    // One CheckValue case: table, check number, keys, whether a row is expected, and the length
    // and first element of the data returned; keys may be an array or, as in the PALNA row with
    // "01", a single value.
    struct Case {
        const char* Table;
        const char* Kind;
        Variant Keys;
        bool Found;
        int Length;
        std::string First;
    } cases[] = {
        {"ADMMB", "06", VarArrayOf({"ROVI18", "DEMO"}), true, 10, Gb("身份类别维护")},
        {"PALNA", "01", VarArrayOf({"01"}), true, 3, "01"},
        {"PALNA", "01", VarArrayOf({"99"}), false, 0, ""},
        {"PALMB", "04", VarArrayOf({"D001", "1"}), true, 3, Gb("劳保费")},
        {"PALNC", "01", VarArrayOf({"03"}), true, 7, "03"},
        {"PALNA", "01", "01", true, 3, "01"},
        {"ADMMD", "02", VarArrayOf({"PALNB", "NB003"}), true, 2, Gb("员工负担比率")},
        {"ADMMD", "02", VarArrayOf({"PALNB", "UDF01"}), false, 0, ""},
        {"DOCUS", "01", VarArrayOf({"mine", "DS", "ROVI18"}), false, 0, ""},
        {"WDJOBQUE", "02", VarArrayOf({"DEMO", "ROVI18", "01"}), false, 0, ""},
        {"ADMMQ", "02", VarArrayOf({"ROVI18", "01"}), false, 0, ""},
    };
    for (const Case& c : cases) {
        // All three are passed by reference because the service writes into them; they are fresh
        // for each case so one case's data cannot satisfy the next.
        Variant db = "DEMO";
        Variant keys = c.Keys;
        Variant data;
        EXPECT_EQ(validator.Call("CheckValue", {c.Table, c.Kind, VarRef(db), VarRef(keys), VarRef(data)}).ToBool(), c.Found)
            << c.Table << c.Kind;
        // Data is only checked when a row was found; a miss says nothing about its contents.
        if (c.Found) {
            EXPECT_EQ(data.Length(), c.Length);
            EXPECT_EQ(data.At(0).ToString(), c.First);
        }
    }
    // A check the work center does not know is an error, not "not found".
    for (const auto& [table, kind] : {std::pair{"PALNC", "99"}, std::pair{"NOSUCH", "01"}}) {
        Variant db = "DEMO";
        Variant keys = VarArrayOf({"03"});
        Variant data;
        EXPECT_THROW(validator.Call("CheckValue", {table, kind, VarRef(db), VarRef(keys), VarRef(data)}), EOleError) << table;
    }
    // QueryData answers every row: the dictionary of a table in its order.
    Variant db = "DEMO";
    Variant keys = VarArrayOf({"PALNA"});
    Variant data;
    // QueryData ADMMD 03 for PALNA answers every field of that table, each as [field, caption,
    // English caption].
    EXPECT_TRUE(validator.Call("QueryData", {"ADMMD", "03", VarRef(db), VarRef(keys), VarRef(data)}).ToBool());
    // The type's three fields and the demo's three user-defined fields.
    ASSERT_EQ(data.Length(), 6);
    // Index 1 is the table's second field, NA002.
    EXPECT_EQ(VarDebugText(data.At(1)), "[\"NA002\", \"" + Gb("身份名称") + "\", \"Name\"]");
    EXPECT_EQ(VarDebugText(data.At(3)), "[\"UDF01\", \"" + Gb("适用说明") + "\", \"Note\"]");
    // A lookup definition is found by all three of its keys.
    companyDb.Exec("INSERT INTO F2LINK VALUES ('1', 'C1', 'C2', 'PALMB', '03', ''), ('1', 'C1', 'C3', 'PALNC', '01', '')");
    keys = VarArrayOf({"1", "C1", "C3"});
    EXPECT_TRUE(validator.Call("CheckValue", {"F2LINK", "01", VarRef(db), VarRef(keys), VarRef(data)}).ToBool());
    EXPECT_EQ(data.At(0).ToString(), "PALNC");
    keys = VarArrayOf({"1", "C1", "C4"});
    // With no row for C4 the check answers false.
    EXPECT_FALSE(validator.Call("CheckValue", {"F2LINK", "01", VarRef(db), VarRef(keys), VarRef(data)}).ToBool());

    // Every QueryMaxSeq argument is passed by reference; the next sequence for NB001='01' comes
    // back as four-digit text in next.
    Variant table = "PALNB", fields = "NB001,NB002", values = VarArrayOf({"01", ""}), date = "", program = "ROVI18",
            next;
    EXPECT_TRUE(validator.Call("QueryMaxSeq", {VarRef(table), VarRef(fields), VarRef(values), VarRef(date),
                                               VarRef(program), VarRef(db), VarRef(next)})
                    .ToBool());
    EXPECT_EQ(next.ToString(), "0001");
}

TEST_F(Services, SimpleSqlResolvesTheDialectAndRefusesHostileSql) {
    Variant counter = Service("Com_Counter");
    Variant name = "SimpleSQL";
    // Parameters are [statement, field list]; the $$ before the table name is resolved and the
    // third argument names the databases.
    Variant params = VarArrayOf({"SELECT MB002,MB011 FROM $$ADMMB WHERE MB001='ROVI18'", "MB002,MB011"});
    const Variant rows = counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), VarArrayOf({"DEMO", "DEMO"})});
    ASSERT_EQ(rows.Length(), 1);
    EXPECT_EQ(rows.At(0).At(0).ToString(), Gb("身份类别维护"));
    // MB011 is the English caption of the same row.
    EXPECT_EQ(rows.At(0).At(1).ToString(), "Identity types");
    // The function name is accepted in this spelling too.
    name = "SimpleSql";
    // A statement in another SQL dialect, with "top 1" and a DEMO..PALNA table name, is resolved
    // and answers the highest NA001, "03".
    params = VarArrayOf({"select top 1 NA001 from DEMO..PALNA order by NA001 desc", "NA001", "DEMO", "N"});
    EXPECT_EQ(counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()}).At(0).At(0).ToString(), "03");
    params = VarArrayOf({"SELECT NA001 FROM PALNA WHERE 1=2", "NA001"});
    // A query that matches nothing answers an empty Variant.
    EXPECT_TRUE(counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()}).IsEmpty());

    for (const char* hostile : {"DELETE FROM PALNA", "UPDATE PALNA SET NA002='x'", "DROP TABLE PALNA",
                                "ATTACH DATABASE '/tmp/other.db' AS other", "PRAGMA writable_schema=1",
                                "SELECT * FROM PALNA; DELETE FROM PALNA", "SELECT readfile('/etc/passwd')",
                                "SELECT load_extension('/tmp/x.so')", "SELECT * FROM sqlite_master",
                                "SELECT NA001 FROM other.PALNA"}) {
        params = VarArrayOf({hostile, ""});
        EXPECT_THROW(counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()}), Exception) << hostile;
    }
    // PALNA still has its three rows, so none of the refused statements, including the DELETE
    // after a semicolon, changed it.
    server::Statement count(companyDb, "SELECT COUNT(*) FROM PALNA");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 3);
}

TEST_F(Services, TransactionSqlIsAllOrNothing) {
    Variant counter = Service("Com_Counter");
    Variant name = "TransactionSQL";
    // The insert repeats the key the update touched, so the batch is expected to fail as a whole.
    Variant params = VarArrayOf({VarArrayOf({"UPDATE $$PALNA SET NA003='a' WHERE NA001='01'",
                                             "INSERT INTO PALNA (NA001) VALUES ('01')"}),
                                 ""});
    EXPECT_THROW(counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()}), Exception);
    // A batch with one refused statement throws as well.
    params = VarArrayOf({VarArrayOf({"UPDATE PALNA SET NA003='b' WHERE NA001='01'", "ATTACH DATABASE 'x' AS y"}), ""});
    EXPECT_THROW(counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()}), Exception);
    params = VarArrayOf({VarArrayOf({"UPDATE PALNA SET NA003='c' WHERE NA001='01'"}), ""});
    counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), Variant()});
    // Only the value of the last, successful batch is read back here.
    server::Statement read(companyDb, "SELECT NA003 FROM PALNA WHERE NA001='01'");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.Text(0), "c");
}

TEST_F(Services, UserSettingsParametersAndOtherFunctions) {
    Variant counter = Service("Com_Counter");
    // Every function is called through GETCOUNTER with the DEMO databases, its name and parameters
    // passed by reference.
    const auto call = [&](const char* function, const Variant& args) {
        Variant name = function;
        Variant params = args;
        return counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), VarArrayOf({"DEMO", "DEMO"})});
    };
    // The demo user starts without input settings here (a company `appserver init` made starts with colour
    // management on for all programs).
    companyDb.Exec("DELETE FROM USERDEFINE WHERE USER_ID='DS' AND KIND='InputSettings003'");
    // A user without the document answers an empty string.
    EXPECT_EQ(call("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "InputSettings003"})).ToString(), "");
    // The path names the document root and the element; the value is stored under the asterisk
    // program and is read back below under ROVI18.
    call("SetUserDefine", VarArrayOf({"DEMO", "DS", "********************", "InputSettings003/IsColorManage", "True"}));
    const std::string document = call("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "InputSettings003"})).ToString();
    EXPECT_NE(document.find("<IsColorManage>True</IsColorManage>"), std::string::npos) << document;
    // With the path "." the value is a whole document and is stored under its root element's name.
    call("SetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", ".", "<NumberFieldsSetting><MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>"}));
    EXPECT_NE(call("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "NumberFieldsSetting"})).ToString().find("MoneyFieldThousand"),
              std::string::npos);
    // A derived field's computation: the demo's total share in percent; a code without a computation
    // is refused with its name.
    EXPECT_EQ(VarToStr(call("QueryUDFData", VarArrayOf({"SHARESUM", "", "DEMO", "N", VarArrayOf({"0.2", "0.7"})})).At(0).At(0)),
              "90");
    // The refusal must be an EOleError whose message names the unknown code.
    try {
        call("QueryUDFData", VarArrayOf({"F01", "", "DEMO", "N", VarArrayOf({})}));
        ADD_FAILURE() << "an unknown computation was not refused";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("F01"), std::string::npos) << error.what();
    }
    // INSERTWDJOB with one empty job answers 1.
    EXPECT_EQ(call("INSERTWDJOB", VarArrayOf({VarArrayOf({})})).ToInt(), 1);
    EXPECT_THROW(call("NoSuchFunction", VarArrayOf({})), EOleError);

    Variant company = "DEMO";
    // GetSysInfo answers a two-dimensional array whose first index selects name or value and whose
    // second index selects the entry.
    const Variant info = counter.Call("GetSysInfo", {VarRef(company)});
    ASSERT_EQ(info.DimCount(), 2);
    EXPECT_EQ(info.At(0, 0).ToString(), "KTC002");
    bool found = false;
    // The bounds are read from the array rather than assumed to start at zero.
    for (int i = info.LowBound(2); i <= info.HighBound(2); ++i) {
        found = found || (info.At(0, i).ToString() == "SYS002" && info.At(1, i).ToString() == "/");
    }
    EXPECT_TRUE(found);
}

TEST_F(Services, LookupsAndPickers) {
    Variant window = Service("Com_F2Window");
    // A PALMB 03 lookup: the fifth element is the current text and the tenth marks a code input;
    // the scripted picker answers the second of the six rows.
    Variant request = VarArrayOf({"PALMB", "03", Variant(), false, "", "DEMO", "DEMO", 0, 1, false});
    const Variant picked = window.Call("F2GetData", {VarRef(request)});
    ASSERT_EQ(picked.Length(), 1);
    EXPECT_EQ(picked.At(0).At(0).ToString(), "A002");
    EXPECT_EQ(picked.At(0).At(1).ToString(), Gb("交通津贴"));
    // Exactly one window was opened, with three columns, six rows and no search text.
    EXPECT_EQ(lookups, std::vector<std::string>{"津贴扣款信息查询:3:6:"});
    // A cancelled picker makes F2GetData answer empty.
    cancel = true;
    EXPECT_TRUE(window.Call("F2GetData", {VarRef(request)}).IsEmpty());
    // Under code page 950 the window's title and column titles are traditional; the rows are the data's.
    cancel = false;
    // The session's code page is changed between calls and the next lookup follows it.
    session->UICodePage = "950";
    const Variant pickedThere = window.Call("F2GetData", {VarRef(request)});
    EXPECT_EQ(lookups.back(), "津貼扣款資訊查詢:3:6:");
    EXPECT_EQ(lastColumns, (std::vector<std::string>{"編號", "名稱", "類別"}));
    ASSERT_EQ(pickedThere.Length(), 1);
    EXPECT_EQ(pickedThere.At(0).At(1).ToString(), Gb("交通津贴"));
    // The code page is set back before the requests that must fail.
    session->UICodePage = "936";
    request = VarArrayOf({"PALMB", "77"});
    // An unknown lookup number and a request that is not an array both throw EOleError.
    EXPECT_THROW(window.Call("F2GetData", {VarRef(request)}), EOleError);
    request = 5;
    EXPECT_THROW(window.Call("F2GetData", {VarRef(request)}), EOleError);

    // The calendar answers in the company's date format: type 1 with "/".
    EXPECT_EQ(window.Call("ShowInputDay", {VarArrayOf({true, "", "DEMO"})}).ToString(), "2026/12/11");
    // A given date is answered zero-padded in the same format.
    EXPECT_EQ(window.Call("ShowInputDay", {VarArrayOf({true, "2001/7/23", "DEMO"})}).ToString(), "2001/07/23");
    cancel = false;
    Variant phrase = "";
    // GetPhrase2 answers 0 and writes the picked phrase, the first of the user's phrases, into
    // phrase.
    EXPECT_EQ(window.Call("GetPhrase2", {"DS", "DEMO", 0, VarRef(phrase)}).ToInt(), 0);
    EXPECT_EQ(phrase.ToString(), Gb("按月计算"));
    server::Statement phrases(companyDb, "SELECT COUNT(*) FROM PHRASE WHERE USER_ID='DS'");
    ASSERT_TRUE(phrases.Step());
    // The user's PHRASE rows are counted after the picker added one to the list.
    EXPECT_EQ(phrases.Int(0), 3);
    cancel = true;
    // A cancelled phrase picker answers -1.
    EXPECT_EQ(window.Call("GetPhrase2", {"DS", "DEMO", 0, VarRef(phrase)}).ToInt(), -1);

    struct Calc {
        const char* Expression;
        const char* Value;
    } sums[] = {{"(1+2)*3/4", "2.25"}, {"-2*-3", "6"}, {"10/4+0.5", "3"}, {"1/0", ""}, {"2+", ""}, {"abc", ""}, {"((1)", ""}};
    for (const Calc& c : sums) {
        Variant expression = c.Expression;
        EXPECT_EQ(window.Call("GetCalcValue", {VarRef(expression), 0}).ToString(), c.Value) << c.Expression;
    }
}

TEST_F(Services, ExecWorkStartsProgramsWithTheirParametersAndFillsTheResult) {
    // The dispatch is cast back to HostObject so its callbacks can be replaced.
    auto hostObject = std::static_pointer_cast<HostObject>(host.ToDispatch());
    std::vector<std::string> started;
    // The starter records code, parameters and options, and fails only for MISSING, with -1 and a
    // false result.
    hostObject->StartProgram = [&](const std::string& code, const Variant& params, const Variant& options, Variant& result) {
        started.push_back(code + ":" + VarDebugText(params) + ":" + VarDebugText(options));
        result = code == "MISSING" ? Variant(false) : Variant("returned");
        return code == "MISSING" ? -1 : 0;
    };
    Variant program = VarArrayOf({"DS", "DEMO", "palr01", 0});
    Variant options = VarArrayOf({0, 7, "NA001=01"});
    Variant result;
    // The program is [user, company, program, window]; its code reaches the starter upper-cased,
    // as PALR01, and the starter's result is written to result.
    EXPECT_EQ(host.Call("ExecWork", {VarRef(program), VarArrayOf({"", "x"}), VarRef(options), 2, VarRef(result)}).ToInt(), 0);
    EXPECT_EQ(result.ToString(), "returned");
    program = VarArrayOf({"DS", "DEMO", "MISSING", 0});
    // Empty parameters reach the starter as Empty, and the starter's -1 is ExecWork's answer.
    EXPECT_EQ(host.Call("ExecWork", {VarRef(program), Variant(), VarRef(options), 2, VarRef(result)}).ToInt(), -1);
    EXPECT_FALSE(result.ToBool());
    EXPECT_EQ(started, (std::vector<std::string>{"PALR01:[\"\", \"x\"]:[Integer:0, Integer:7, \"NA001=01\"]",
                                                 "MISSING:Empty:[Integer:0, Integer:7, \"NA001=01\"]"}));
}

// A print request as the master-detail window sends it: [user, company, report program,
// window] and [preview, key values].
TEST_F(Services, PrintRequestsAnswerWhetherTheDocumentWasPrinted) {
    auto hostObject = std::static_pointer_cast<HostObject>(host.ToDispatch());
    std::vector<std::string> printed;
    // Command 6 carries the print data [preview, key values]; only the result is inspected.
    const auto print = [&](const Variant& target, const Variant& data) {
        Variant program = target;
        Variant options = VarArrayOf({6, 0, data});
        Variant result = "untouched";
        host.Call("ExecWork", {VarRef(program), Variant(), VarRef(options), 0, VarRef(result)});
        return result;
    };
    const Variant request = VarArrayOf({"DS", "DEMO", "ROVR18", 4242});
    // Without a printer nothing can be served: false, never success.
    EXPECT_FALSE(print(request, VarArrayOf({true, VarArrayOf({"01"})})).ToBool());

    // The scripted printer records program, mode and keys and refuses only a first key of "99".
    hostObject->Print = [&](const PrintRequest& r) {
        std::string keys;
        for (const auto& key : r.Keys) {
            keys += "[" + key + "]";
        }
        printed.push_back(r.ReportProgram + (r.Preview ? " preview " : " print ") + keys);
        return r.Keys.front() != "99";
    };
    struct Case {
        const char* Name;
        Variant Target;
        Variant Data;
        bool Printed;
    } cases[] = {
        {"preview", request, VarArrayOf({true, VarArrayOf({"01"})}), true},
        {"print with a Chinese key", request, VarArrayOf({false, VarArrayOf({Gb("甲"), "2"})}), true},
        {"the printer refuses", request, VarArrayOf({false, VarArrayOf({"99"})}), false},
        {"no key values", request, VarArrayOf({false, VarArrayOf({})}), false},
        {"the target as text", "ROVR18", VarArrayOf({false, VarArrayOf({"01"})}), false},
        {"no data", request, Variant(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(print(c.Target, c.Data).ToBool(), c.Printed) << c.Name;
    }
    // Only three requests reached the printer: no key values, a target given as text and no data
    // all answer false without calling Print.
    EXPECT_EQ(printed, (std::vector<std::string>{"ROVR18 preview [01]", "ROVR18 print [甲][2]", "ROVR18 print [99]"}));

    // Command 11 renders the document's pages as pictures; it starts no program.
    std::vector<std::string> rendered;
    // The starter answers -7, so a -1 below shows that command 11 did not go through it.
    hostObject->StartProgram = [](const std::string&, const Variant&, const Variant&, Variant&) { return -7; };
    Variant program = request;
    // Command 11's data is [key values, a number, base name of the images, dots per inch, a text];
    // without a renderer the call answers -1.
    Variant options = VarArrayOf({11, 0, VarArrayOf({VarArrayOf({"01"}), 1, "/tmp/c_temp/DEMO/01", 96, "<New>"})});
    Variant result;
    EXPECT_EQ(host.Call("ExecWork", {VarRef(program), Variant(), VarRef(options), 0, VarRef(result)}).ToInt(), -1);
    hostObject->RenderImages = [&](const ImageRequest& r) {
        rendered.push_back(r.ReportProgram + " " + r.Keys.front() + " " + r.BaseName + " " + std::to_string(r.Dpi) +
                           (r.Gif ? " GIF" : " JPG"));
        return true;
    };
    // With a renderer the same call answers 0; the request reaches it with JPG chosen and 96 dpi.
    EXPECT_EQ(host.Call("ExecWork", {VarRef(program), Variant(), VarRef(options), 0, VarRef(result)}).ToInt(), 0);
    EXPECT_EQ(rendered, std::vector<std::string>{"ROVR18 01 /tmp/c_temp/DEMO/01 96 JPG"});

    // A printer that fails answers false too.
    hostObject->Print = [](const PrintRequest&) -> bool { throw Exception("out of paper"); };
    // Inform is replaced by a no-op so any message about the failure is swallowed.
    hostObject->Inform = [](const std::string&) {};
    EXPECT_FALSE(print(request, VarArrayOf({false, VarArrayOf({"01"})})).ToBool());
}

TEST_F(Services, LinkNoticesReadTheModulesCodePage) {
    auto hostObject = std::static_pointer_cast<HostObject>(host.ToDispatch());
    std::vector<std::string> shown;
    // Only Inform is set at first, so the notice arrives as text.
    hostObject->Inform = [&](const std::string& text) { shown.push_back(text); };
    Variant program = VarArrayOf({"DS", "DEMO", "TMCI05"});
    Variant options = VarArrayOf({0, 4, Variant()});
    Variant result;
    const std::string link = "<A href=\"pendex://Zenfor/DEMO/ROVI18/query/01\">" + Gb("身份类别维护") + "</A>";
    // The parameters carry the notice's anchor in the third element of the inner array; it is
    // shown as its text, a newline and its address, and the result is true.
    host.Call("ExecWork", {VarRef(program), VarArrayOf({"0", VarArrayOf({"", "", link})}), VarRef(options), 2, VarRef(result)});
    EXPECT_EQ(shown, std::vector<std::string>{"身份类别维护\npendex://Zenfor/DEMO/ROVI18/query/01"});
    EXPECT_TRUE(result.ToBool());
    std::vector<std::string> links;
    // Once ShowLink is set, the same notice reaches it as title and address.
    hostObject->ShowLink = [&](const std::string& title, const std::string& address) { links.push_back(title + "|" + address); };
    host.Call("ExecWork", {VarRef(program), VarArrayOf({"0", VarArrayOf({"", "", link})}), VarRef(options), 2, VarRef(result)});
    EXPECT_EQ(links, std::vector<std::string>{"身份类别维护|pendex://Zenfor/DEMO/ROVI18/query/01"});
}

TEST_F(Services, ALinkOpensItsDocumentByTheProgramsKeys) {
    DocumentLink link;
    // The program code is upper-cased and the part after /query/ becomes the keys.
    ASSERT_TRUE(ParseDocumentLink("pendex://Zenfor/DEMO/rovi18/query/01", link));
    EXPECT_EQ(link.Company, "DEMO");
    EXPECT_EQ(link.Program, "ROVI18");
    EXPECT_EQ(link.Keys, std::vector<std::string>{"01"});
    // The condition quotes each key against the program's key field and doubles a single quote
    // inside it; an unknown program gives an empty condition.
    EXPECT_EQ(DocumentCondition(*session, link.Program, link.Keys), "NA001='01'");
    EXPECT_EQ(DocumentCondition(*session, "ROVI18", {"0'1"}), "NA001='0''1'");
    EXPECT_EQ(DocumentCondition(*session, "NOPE01", {"01"}), "");
    // "||" separates the keys of a program with several key fields.
    ASSERT_TRUE(ParseDocumentLink("pendex://Zenfor/DEMO/PURI07/query/A||B", link));
    EXPECT_EQ(link.Keys, (std::vector<std::string>{"A", "B"}));
    // Another scheme, a missing /query/ segment and an empty key are each refused.
    for (const char* address : {"http://x/DEMO/ROVI18/query/01", "pendex://Zenfor/DEMO/ROVI18/01", "pendex://Zenfor/DEMO/ROVI18/query/"}) {
        EXPECT_FALSE(ParseDocumentLink(address, link)) << address;
    }
}

// The notices of the programs write a key condition after "/query/": it opens the one document it
// names, and anything else is refused, as is a link of another company or of a program the user may
// not open.
TEST_F(Services, ALinkIsCheckedForTheCompanyTheUserAndItsKeyCondition) {
    // PURI07 is catalogued with the two key fields MA001 and MA002, but the user has no right to
    // it yet.
    companyDb.Exec("INSERT INTO ADMMB (MB001, MB002) VALUES ('PURI07', 'Purchase')");
    companyDb.Exec("INSERT INTO PROGCAT (PROGRAM, M_TABLE, M_KEY) VALUES ('PURI07', 'PURMA', 'MA001,MA002')");
    struct Case {
        const char* Address;
        LinkRefusal Refusal;
        const char* Condition;
    };
    // A condition passes only when it compares each catalogued key once with one literal: a table
    // prefix, spaces and %27 quotes are accepted, while an added OR, a field that is no key, a key
    // repeated and a subquery are refused as NotCatalogued.
    const Case cases[] = {
        {"pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01'", LinkRefusal::None, "NA001='01'"},
        {"pendex://Zenfor/DEMO/ROVI18/query/NA001 = 'O''Brien'", LinkRefusal::None, "NA001='O''Brien'"},
        {"pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001=%2701%27", LinkRefusal::None, "NA001='01'"},
        {"pendex://Zenfor/DEMO/ROVI18/query/02", LinkRefusal::None, "NA001='02'"},
        {"pendex://Zenfor/DEMO/ROVI18/query/NA001='01' or 1=1", LinkRefusal::NotCatalogued, ""},
        {"pendex://Zenfor/DEMO/ROVI18/query/NA002='x'", LinkRefusal::NotCatalogued, ""},
        {"pendex://Zenfor/DEMO/ROVI18/query/NA001='01' and NA001='02'", LinkRefusal::NotCatalogued, ""},
        {"pendex://Zenfor/DEMO/ROVI18/query/NA001=(SELECT 1)", LinkRefusal::NotCatalogued, ""},
        {"pendex://Zenfor/OTHER/ROVI18/query/NA001='01'", LinkRefusal::OtherCompany, ""},
        {"pendex://Zenfor/DEMO/PURI07/query/MA001='A' and MA002='B'", LinkRefusal::ProgramNotAllowed, ""},
        {"mailto:someone", LinkRefusal::NotADocumentLink, ""},
    };
    for (const Case& c : cases) {
        DocumentLink link;
        std::string condition;
        EXPECT_EQ(CheckDocumentLink(*session, c.Address, link, condition), c.Refusal) << c.Address;
        if (c.Refusal == LinkRefusal::None) {
            EXPECT_EQ(condition, c.Condition) << c.Address;
        }
    }
    // Once the user's group may open the program, its link opens the document by both keys.
    companyDb.Exec("INSERT INTO ADMRIGHT (SUBJECT, PROGRAM, EX_POWER, POWER_DATA) VALUES ('ADMIN', 'PURI07', '1FF', '')");
    DocumentLink link;
    std::string condition;
    EXPECT_EQ(CheckDocumentLink(*session, "pendex://Zenfor/DEMO/PURI07/query/purma.MA002='B' and MA001='A'", link,
                                condition),
              LinkRefusal::None);
    // The condition is rebuilt in the catalogue's key order, MA001 then MA002, with AND
    // upper-cased, although the link named MA002 first with a lower-case table prefix.
    EXPECT_EQ(condition, "MA001='A' AND MA002='B'");
}

TEST_F(Services, HelpOpensTheTopicsPage) {
    auto hostObject = std::static_pointer_cast<HostObject>(host.ToDispatch());
    std::vector<std::string> opened;
    // The help callback records file and topic.
    hostObject->ShowHelp = [&](const std::string& file, const std::string& topic) { opened.push_back(file + "|" + topic); };
    session->ClientPath = "/opt/client/";
    // The file is ClientPath/Help/module/program.html and the topic is the program; an empty
    // program opens index.html with the topic index.
    host.Call("CallHelp", {VarArrayOf({"ROV", "ROVI18"})});
    host.Call("CallHelp", {VarArrayOf({"ROV", ""})});
    // A ".." module leaves the file empty and passes the program text as the topic.
    host.Call("CallHelp", {VarArrayOf({"..", "../../etc/passwd"})});
    EXPECT_EQ(opened, (std::vector<std::string>{"/opt/client/Help/ROV/ROVI18.html|ROVI18", "/opt/client/Help/ROV/index.html|index",
                                                "|../../etc/passwd"}));
}

TEST_F(Services, SettingsKeysThatAreNoElementPathAreRefused) {
    Variant counter = Service("Com_Counter");
    const auto call = [&](const char* function, const Variant& args) {
        Variant name = function;
        Variant params = args;
        // An empty answer means the value was stored; any other answer is the refusal's text.
        return counter.Call("GETCOUNTER", {VarRef(name), VarRef(params), VarArrayOf({"DEMO", "DEMO"})}).ToString();
    };
    // One SetUserDefine path: whether it is stored, which document to read back and what it must
    // contain; a null Document or Expected skips the read.
    struct Case {
        const char* Path;
        bool Stored;
        const char* Document;
        const char* Expected;
    } cases[] = {
        {"Doc/Key", true, "Doc", "<Key>v</Key>"},
        {"Doc/Sub/Key", true, "Doc", "<Sub>\n    <Key>v</Key>"},
        {"1x/y", false, "1x", nullptr},
        {"Doc/1y", false, nullptr, nullptr},
        {"Doc", false, "Doc", nullptr},
        {"Doc//Key", false, nullptr, nullptr},
        {"A<b/c", false, nullptr, nullptr},
        {".", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string answer = call("SetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", c.Path, "v"}));
        EXPECT_EQ(answer.empty(), c.Stored) << c.Path << ": " << answer;
        if (c.Expected) {
            const std::string stored = call("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", c.Document}));
            EXPECT_NE(stored.find(c.Expected), std::string::npos) << c.Path << ": " << stored;
        }
    }
    // Both values of "Doc" are kept in one document; no document without a root was stored.
    const std::string doc = call("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "Doc"}));
    EXPECT_NE(doc.find("<Key>v</Key>"), std::string::npos);
    // No USERDEFINE row besides Doc was written for this user and program, so the refused paths
    // stored nothing.
    server::Statement count(companyDb,
                            "SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID = 'DS' AND PROGRAM = 'ROVI18' AND KIND <> 'Doc'");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 0);
}

// Code inputs translate typed text into a code through the lookup service: one match
// answers at once, several open the window on them, none answers empty; all in the
// database code page.
TEST_F(Services, CodeInputLookupsTranslateTypedText) {
    Variant window = Service("Com_F2Window");
    struct Case {
        const char* Table;
        const char* Number;
        std::string Typed;
        std::string Answer;
    } cases[] = {
        {"INVMB", "64", "P-1001", "P-1001"},
        {"INVMB", "64", Gb("办公椅"), "P-1001"},
        {"INVMB", "63", Gb("办公"), "P-1001"},
        {"INVMH", "01", "6901234567892", "P-1001"},
        {"COPMA", "62", Gb("华东贸易"), "C001"},
        {"COPMA", "61", "C00", "C001"},
        {"PURMA", "62", "V001", "V001"},
        {"PURMA", "61", Gb("五金"), "V001"},
        {"ACTMA", "67", Gb("管理费用"), "6602"},
        {"ACTMA", "66", "66", "6602"},
        {"ACTMA", "67", "9999", ""},
    };
    for (const Case& c : cases) {
        // The typed text is the third element and the tenth element, true, marks a code input.
        Variant request = VarArrayOf({c.Table, c.Number, VarArrayOf({c.Typed}), false, "", "DEMO", "DEMO", 0, 1, true});
        const Variant answer = window.Call("F2GetData", {VarRef(request)});
        if (c.Answer.empty()) {
            EXPECT_TRUE(answer.IsEmpty()) << c.Table << c.Number;
        } else {
            ASSERT_TRUE(answer.IsArray()) << c.Table << c.Number;
            EXPECT_EQ(answer.At(0).At(0).ToString(), c.Answer) << c.Table << c.Number;
        }
    }
    // None of these opened the window: one match answered at once and none answered empty.
    EXPECT_TRUE(lookups.empty());
    // The answer's texts are in the database code page.
    Variant request = VarArrayOf({"COPMA", "62", VarArrayOf({"C001"}), false, "", "DEMO", "DEMO", 0, 1, true});
    // The second column of the answer is the row's name.
    EXPECT_EQ(window.Call("F2GetData", {VarRef(request)}).At(0).At(1).ToString(), Gb("华东贸易"));
    // Typed text matching several rows opens the window on the typed text.
    request = VarArrayOf({"PALMB", "03", VarArrayOf({"A00"}), false, "", "DEMO", "DEMO", 0, 1, true});
    // "A00" matches several rows, so the window opens with that search text over all six rows and
    // the scripted picker answers A002.
    EXPECT_EQ(window.Call("F2GetData", {VarRef(request)}).At(0).At(0).ToString(), "A002");
    // The current text of an ordinary lookup opens the window filtered.
    request = VarArrayOf({"PALMB", "03", Variant(), false, "D00", "DEMO", "DEMO", 0, 1, false});
    // An ordinary lookup with current text "D00" opens the window with that search.
    window.Call("F2GetData", {VarRef(request)});
    // The user's basic-data limits leave only the allowed codes of the limited table.
    request = VarArrayOf({"PALMB", "03", Variant(), false, "", "DEMO", "DEMO", 0, 1, false, 0, "", "", "",
                          "PALNC=01;PALMB=A001, D002"});
    window.Call("F2GetData", {VarRef(request)});
    EXPECT_EQ(lookups, (std::vector<std::string>{"津贴扣款信息查询:3:6:A00", "津贴扣款信息查询:3:6:D00", "津贴扣款信息查询:3:2:"}));
    // A table not named in the limits has no limited codes.
    EXPECT_TRUE(LimitedCodes("PALNC=01", "PALMB").empty());
}

TEST(LookupWindowRequest, OpensFilteredByTheCurrentText) {
    LookupRequest request{"PALMB", {"code", "name"}, {{"A001", "Meal"}, {"D001", "Insurance"}, {"D002", "Health"}}, false, "D00"};
    // The current text "D00" hides A001 and leaves the first visible row, D001, as the pick.
    LookupWindow window(request, "936");
    EXPECT_TRUE(window.Table()->isRowHidden(0));
    EXPECT_FALSE(window.Table()->isRowHidden(1));
    EXPECT_EQ(VarDebugText(window.Picked()), "[[\"D001\", \"Insurance\"]]");
}

TEST(Pickers, CharacterKindsAndTheCalculator) {
    // Kind 2 starts with α, and an unknown kind such as 99 gives the same characters as kind 0.
    EXPECT_NE(PickerCharacters(0), PickerCharacters(2));
    EXPECT_EQ(PickerCharacters(2).front(), "α");
    EXPECT_EQ(PickerCharacters(99), PickerCharacters(0));
    CalculatorWindow calculator("(1+2)*3", "936");
    // The value follows the expression as it is typed; an expression ending in an operator shows
    // "= ?".
    EXPECT_EQ(calculator.ValueText(), "= 9");
    calculator.Expression()->clear();
    QTest::keyClicks(calculator.Expression(), "10/4");
    EXPECT_EQ(calculator.ValueText(), "= 2.5");
    QTest::keyClicks(calculator.Expression(), "+");
    EXPECT_EQ(calculator.ValueText(), "= ?");
}

TEST(QtTranslations, DialogButtonsFollowTheInterfaceLanguage) {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Code page 437 installs no translations; 936 does, and buttons built afterwards show Chinese
    // text.
    EXPECT_FALSE(InstallQtTranslations(*QCoreApplication::instance(), "437"));
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), "936"));
    QDialogButtonBox translated(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(translated.button(QDialogButtonBox::Ok)->text().toStdString(), "确定");
    EXPECT_EQ(translated.button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
    // The translators are children of the application, so they are removed and deleted here to
    // keep them out of later tests.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(LookupWindowKeys, SearchBoxFiltersAndArrowsMove) {
    LookupWindow window("PALMB", {"code", "name"}, {{"A001", "Meal"}, {"A002", "Travel"}, {"D001", "Insurance"}}, false, "936");
    window.show();
    // The search is case-insensitive: "a00" hides D001 and leaves both A rows.
    QTest::keyClicks(window.Search(), "a00");
    EXPECT_TRUE(window.Table()->isRowHidden(2));
    // The Down key moves the pick from A001 to A002.
    QTest::keyClick(window.Search(), Qt::Key_Down);
    EXPECT_EQ(VarDebugText(window.Picked()), "[[\"A002\", \"Travel\"]]");
    // Typing on to "a002" keeps A002 as the pick.
    QTest::keyClicks(window.Search(), "2");
    EXPECT_EQ(VarDebugText(window.Picked()), "[[\"A002\", \"Travel\"]]");
    window.Search()->clear();
    // A search that matches no row leaves nothing picked.
    QTest::keyClicks(window.Search(), "zzz");
    EXPECT_TRUE(window.Picked().IsEmpty());
}

} // namespace
} // namespace corvane::host
