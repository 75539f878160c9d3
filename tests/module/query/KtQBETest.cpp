// Query by example: the field catalogue, the exact SQL of grid rows for every
// operator on text, number, date and year-month fields in both dialects, the
// joined grid, the condition lines of the text pages, the detail existence
// test and the ordering; then conditions run against the demo company through
// the application server, and hostile condition texts that the server refuses
// without changing the database.

#include "module/query/KtQBE.h"
#include "tests/module/data/DataTestSupport.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/DateTime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::test {
namespace {

using data::FieldType;
using query::TOrderItem;
using query::TQBEModel;
using query::TQBERow;

// Select-list expression for NAMEC; the catalogue takes the part before the alias as the field's
// SQL name, as the NAMEC entry at 261 expects.
const char* const kSelect = "(SELECT MB002 FROM PALMB WHERE MB001=TA.TA001) NAMEC";

// A master with one field of every kind the catalogue tells apart.
struct Master {
    // sqlType picks the SQL dialect; the tests compare 0 and 1, and any nonzero value also sets
    // the third argument of SetMasterContext.
    explicit Master(int sqlType = 0) {
        // Returns the new field so a caller can change it further, as TA009 is hidden at 222.
        const auto add = [&](const char* name, FieldType type, int size, const char* label) -> data::Field& {
            data::Field& field = main.AddField(name, type, size);
            field.SetDisplayLabel(Gb(label));
            return field;
        };
        add("TA001", FieldType::String, 10, "编号");
        add("TA002", FieldType::Integer, 0, "数量");
        add("TA003", FieldType::String, 8, "日期");
        add("TA004", FieldType::String, 6, "年月");
        add("TA005", FieldType::String, 1, "状态");
        add("TA006", FieldType::Float, 0, "比率");
        add("TA007", FieldType::String, 1, "确认");
        add("NAMEC", FieldType::String, 20, "名称");
        // CREATE_DATE has no presenter entry, yet the catalogue gives it the date mask, as the
        // expected list at 261 shows.
        add("CREATE_DATE", FieldType::String, 17, "建立日期");
        // The memo field and the hidden field are left out of the catalogue, and grid rows naming
        // them give no SQL.
        add("TA008", FieldType::Memo, 0, "说明");
        add("TA009", FieldType::String, 4, "隐藏").SetVisible(false);
        detail.AddField("TB001", FieldType::String, 10);
        detail.AddField("TB002", FieldType::Integer);
        detail.AddField("NAMEC", FieldType::String, 20);
        detail.AddField("CREATE_DATE", FieldType::String, 17);
        model.SqlType = sqlType;
        model.DateMask = "9999/99/99;1;_";
        model.YearMonthMask = "9999/99;1;_";
        model.DBName = "DEMO";
        // The presenter tells the model how each field is shown: a date or year-month mask, a
        // value list of label-tab-value lines, or a check box. TA007 has both a box and a date
        // mask, and the catalogue reports the box with no mask.
        model.Presenter = [](const data::Field& field) {
            query::TFieldPresentation shown;
            if (field.FieldName() == "TA003") {
                shown.Mask = query::TMaskKind::Date;
            } else if (field.FieldName() == "TA004") {
                shown.Mask = query::TMaskKind::YearMonth;
            } else if (field.FieldName() == "TA005") {
                shown.ValueList = Gb("有效\tY\r\n无效\tN");
            } else if (field.FieldName() == "TA007") {
                shown.CheckBox = true;
                shown.Mask = query::TMaskKind::Date;
            }
            return shown;
        };
        // Master columns are qualified with TA and linked by TA001; the detail uses TB with an
        // extra join text and links by TB001, as the count query at 419 shows.
        model.SetMasterContext(&main, "TA", sqlType != 0, kSelect, "TA001");
        model.SetDetailContext(&detail, "TB", " LEFT JOIN TC ON TC.C1=TB.TB002", "(SELECT 1) NAMEC", "TB001");
    }
    data::DataSet main{"cdsMain"};
    data::DataSet detail{"cdsBody1"};
    TQBEModel model;
};

TEST(QBECatalogue, OffersVisibleStoredTextAndNumberFieldsWithTheirSqlNames) {
    Master master;
    // Each entry is flattened to name=label, SQL name, edit mask and a box flag, so one comparison
    // checks the whole catalogue and its order.
    const auto& list = master.model.Catalogue();
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i) {
        entries.push_back(list.Strings(i) + "|" + list.Info(i).SqlName + "|" + list.Info(i).EditMask + "|" +
                          (list.Info(i).CheckBox ? "box" : ""));
    }
    const std::vector<std::string> expected = {
        "TA001=" + Gb("编号") + "|TA.TA001||",
        "TA002=" + Gb("数量") + "|TA.TA002||",
        "TA003=" + Gb("日期") + "|TA.TA003|9999/99/99;1;_|",
        "TA004=" + Gb("年月") + "|TA.TA004|9999/99;1;_|",
        "TA005=" + Gb("状态") + "|TA.TA005||",
        "TA006=" + Gb("比率") + "|TA.TA006||",
        "TA007=" + Gb("确认") + "|TA.TA007||box",
        "NAMEC=" + Gb("名称") + "|(SELECT MB002 FROM PALMB WHERE MB001=TA.TA001)||",
        "CREATE_DATE=" + Gb("建立日期") + "|TA.CREATE_DATE|9999/99/99;1;_|",
    };
    EXPECT_EQ(entries, expected);
    // The pick list gives label-tab-name lines in catalogue order; only the first two are
    // compared.
    const std::string first = Gb("编号") + "\tTA001\r\n" + Gb("数量") + "\tTA002\r\n";
    EXPECT_EQ(master.model.FieldPickList().substr(0, first.size()), first);

    // Without a select list only the numbered fields are offered; the attachment list qualifies every one.
    TQBEModel plain;
    // Without a select list and with prefix TA, only TA001 to TA007 are kept, so NAMEC and
    // CREATE_DATE drop out and the count is 7.
    plain.SetMasterContext(&master.main, "TA", false, "", "TA001");
    EXPECT_EQ(plain.Catalogue().Count(), 7);
    EXPECT_EQ(plain.Catalogue().FindName("NAMEC"), nullptr);
    TQBEModel attach;
    // With prefix ATTACH and no key, every field is qualified by the prefix, NAMEC included.
    attach.SetMasterContext(&master.main, "ATTACH", false, "", "");
    ASSERT_NE(attach.Catalogue().FindName("NAMEC"), nullptr);
    EXPECT_EQ(attach.Catalogue().FindName("NAMEC")->SqlName, "ATTACH.NAMEC");
}

// Expected is empty when the row must add nothing to the condition; DateFormatType 1 reads dates
// as year/month/day.
struct RowCase {
    const char* Field; // UTF-8 label
    const char* Operator;
    const char* Value;
    const char* Connector;
    const char* Expected;
    int DateFormatType = 1;
};

// The same rows give the same SQL in both dialects.
TEST(QBEGrid, EveryOperatorOnTextNumberAndDateFieldsInBothDialects) {
    // Text values are trimmed and single quotes doubled, so " C " gives 'C' and O'Neil gives
    // 'O''Neil'. Numbers are rewritten in plain form, 1.50 as 1.5 and 1e3 as 1000, while like
    // operators quote them as text. In a list each item is trimmed and one that does not read as a
    // number is dropped, so only 1 survives from the DROP text and x,y gives nothing. Date type 2
    // reads month first, 3 day first, 4 reads year 97 as 2008, and 9 gives nothing. A value-list
    // label becomes its stored value; an unknown one such as X is kept.
    const RowCase cases[] = {
        // text
        {"编号", "等于", "O'Neil", "AND", "TA.TA001 = 'O''Neil' AND"},
        {"编号", "大于或等于", "A", "AND", "TA.TA001 >= 'A' AND"},
        {"编号", "小于或等于", "B", "OR", "TA.TA001 <= 'B' OR"},
        {"编号", "大于", " C ", "AND", "TA.TA001 > 'C' AND"},
        {"编号", "小于", "D", "AND", "TA.TA001 < 'D' AND"},
        {"编号", "不等于", "E", "AND", "TA.TA001 <> 'E' AND"},
        {"编号", "起始于", "ab", "OR", "TA.TA001 like 'ab%' OR"},
        {"编号", "终止于", "ab", "AND", "TA.TA001 like '%ab' AND"},
        {"编号", "包含", "a'b", "AND", "TA.TA001 like '%a''b%' AND"},
        {"编号", "存在于", "p, q,r'", "AND", "TA.TA001 IN ('p','q','r''') AND"},
        {"编号", "=", "x", "AND", "TA.TA001 = 'x' AND"},
        {"编号", "~", "x", "AND", "TA.TA001 ~ 'x' AND"},
        // number
        {"数量", "等于", "12", "AND", "TA.TA002 = 12 AND"},
        {"数量", "大于或等于", "1.50", "AND", "TA.TA002 >= 1.5 AND"},
        {"数量", "小于或等于", "-3", "AND", "TA.TA002 <= -3 AND"},
        {"数量", "大于", "1e3", "AND", "TA.TA002 > 1000 AND"},
        {"数量", "小于", ".1", "AND", "TA.TA002 < 0.1 AND"},
        {"数量", "不等于", "7", "OR", "TA.TA002 <> 7 OR"},
        {"数量", "起始于", "12", "AND", "TA.TA002 like '12%' AND"},
        {"数量", "终止于", "12", "AND", "TA.TA002 like '%12' AND"},
        {"数量", "包含", "12", "AND", "TA.TA002 like '%12%' AND"},
        {"数量", "存在于", "1, 2,3", "AND", "TA.TA002 IN (1,2,3) AND"},
        {"比率", "等于", "0.30", "AND", "TA.TA006 = 0.3 AND"},
        // a number that does not read says nothing, also inside a list
        {"数量", "等于", "abc", "AND", ""},
        {"数量", "等于", "1; DELETE FROM PALNA", "AND", ""},
        {"数量", "存在于", "1, 2);DROP TABLE PALNA;--", "AND", "TA.TA002 IN (1) AND"},
        {"数量", "存在于", "x,y", "AND", ""},
        // dates by the date order, year-months by the same rule
        {"日期", "等于", "2008/12/31", "AND", "TA.TA003 = '20081231' AND"},
        {"日期", "大于", "2008/1/5", "AND", "TA.TA003 > '20080105' AND"},
        {"日期", "起始于", "2008/12/01", "AND", "TA.TA003 like '20081201%' AND"},
        {"日期", "等于", "12/31/2008", "AND", "TA.TA003 = '20081231' AND", 2},
        {"日期", "等于", "31/12/2008", "AND", "TA.TA003 = '20081231' AND", 3},
        {"日期", "等于", "97/12/31", "AND", "TA.TA003 = '20081231' AND", 4},
        {"日期", "等于", "2008/x/31", "AND", ""},
        {"日期", "等于", "2008/12", "AND", ""},
        {"日期", "等于", "2008/12/31", "AND", "", 9},
        {"年月", "小于", "2008/7", "AND", "TA.TA004 < '200807' AND"},
        {"年月", "小于", "7/2008", "AND", "TA.TA004 < '200807' AND", 2},
        {"年月", "小于", "97/7", "AND", "TA.TA004 < '200807' AND", 4},
        {"建立日期", "大于或等于", "2026/01/01", "AND", "TA.CREATE_DATE >= '20260101' AND"},
        // value lists, select-list expressions
        {"状态", "等于", "有效", "AND", "TA.TA005 = 'Y' AND"},
        {"状态", "存在于", "有效, 无效,X", "AND", "TA.TA005 IN ('Y','N','X') AND"},
        {"状态", "等于", "X", "AND", "TA.TA005 = 'X' AND"},
        {"名称", "包含", "ab", "AND", "(SELECT MB002 FROM PALMB WHERE MB001=TA.TA001) like '%ab%' AND"},
        // nothing to say
        {"无此栏", "等于", "1", "AND", ""},
        {"说明", "等于", "1", "AND", ""},
        {"隐藏", "等于", "1", "AND", ""},
        {"编号", "等于", "   ", "AND", ""},
        {"编号", "", "x", "AND", ""},
        {"", "等于", "x", "AND", ""},
    };
    // Every case runs in both dialects; DateFormatType is set per case because the model keeps it
    // between calls.
    for (int sqlType : {0, 1}) {
        Master master(sqlType);
        for (const RowCase& c : cases) {
            master.model.DateFormatType = c.DateFormatType;
            // A row is the field label, the operator name, the value and the connector.
            const TQBERow row{Gb(c.Field), Gb(c.Operator), Gb(c.Value), c.Connector};
            EXPECT_EQ(master.model.RowToSql(row), Gb(c.Expected))
                << "dialect " << sqlType << ": " << c.Field << " " << c.Operator << " " << c.Value;
        }
    }
}

TEST(QBEGrid, JoinsRowsByTheirConnectorsAndDropsTheLastOne) {
    Master master;
    const std::vector<TQBERow> rows = {
        {Gb("数量"), Gb("等于"), "1", "AND"},
        {Gb("编号"), Gb("起始于"), "ab", "OR"},
        {"", "", "", ""}, // an empty row in between says nothing
        {Gb("编号"), Gb("存在于"), "p, q", "AND"},
    };
    // Each row is wrapped in parentheses and followed by its connector, except the last row whose
    // connector is dropped; the empty row adds nothing, and the spacing is compared exactly.
    EXPECT_EQ(master.model.GridToSql(rows),
              " (TA.TA002 = 1 ) AND (TA.TA001 like 'ab%')  OR (TA.TA001 IN ('p','q') ) ");
    EXPECT_EQ(master.model.GridToSql({rows[0]}), " (TA.TA002 = 1 ) ");
    // A grid holding only an empty row gives an empty condition, not empty parentheses.
    EXPECT_EQ(master.model.GridToSql({rows[2]}), "");
}

// Existing says a condition is already there, which puts the connector before the line; by these
// cases operator 0 is equal, 1 at least, 2 at most, 3 greater, 4 less, 5 not equal, 6 starts with,
// 7 ends with and 8 contains.
struct LineCase {
    bool Detail;
    const char* Field;
    int Operator;
    const char* Value;
    bool Existing;
    const char* Dialect0;
    const char* Dialect1;
};

TEST(QBETextPages, ConditionLinesInBothDialects) {
    // CREATE_DATE is compared on its first eight characters, through SUBSTRING in dialect 0 and
    // SUBSTR in dialect 1, the only difference between the two columns here; NAMEC stays
    // unqualified on both pages.
    const LineCase cases[] = {
        {false, "TA001", 0, "O'Neil", false, "(TA.TA001 = 'O''Neil')", "(TA.TA001 = 'O''Neil')"},
        {false, "TA001", 5, "x", true, "  OR (TA.TA001 <> 'x')", "  OR (TA.TA001 <> 'x')"},
        {false, "TA002", 4, "5", false, "(TA.TA002 < 5)", "(TA.TA002 < 5)"},
        {false, "TA002", 8, "12", false, "(TA.TA002 like '%12%')", "(TA.TA002 like '%12%')"},
        {false, "NAMEC", 6, "ab", false, "(NAMEC like 'ab%')", "(NAMEC like 'ab%')"},
        {false, "TA001", 7, "ab", false, "(TA.TA001 like '%ab')", "(TA.TA001 like '%ab')"},
        {false, "CREATE_DATE", 1, "20260101", false, "(SUBSTRING(TA.CREATE_DATE ,1,8 ) >= '20260101')",
         "(SUBSTR(TA.CREATE_DATE ,1,8 ) >= '20260101')"},
        {true, "TB002", 3, "2", true, "  OR (TB.TB002 > 2)", "  OR (TB.TB002 > 2)"},
        {true, "NAMEC", 0, "n", false, "(NAMEC = 'n')", "(NAMEC = 'n')"},
        {true, "CREATE_DATE", 2, "2026", false, "(SUBSTRING(TB.CREATE_DATE ,1,8 ) <= '2026')",
         "(SUBSTR(TB.CREATE_DATE ,1,8 ) <= '2026')"},
    };
    for (int sqlType : {0, 1}) {
        Master master(sqlType);
        for (const LineCase& c : cases) {
            EXPECT_EQ(master.model.ConditionLine(c.Detail, c.Field, c.Operator, c.Value, "OR", c.Existing),
                      sqlType == 0 ? c.Dialect0 : c.Dialect1)
                << "dialect " << sqlType << ": " << c.Field;
        }
    }
}

TEST(QBETextPages, DetailExistenceTestAndOrdering) {
    Master master;
    TQBEModel& model = master.model;
    // The count reads the detail table from the model's DBName with its join, links each master
    // key to its detail key, and adds the detail condition in parentheses.
    const std::string count = " select count(*) FROM DEMO..TB TB LEFT JOIN TC ON TC.C1=TB.TB002 where  "
                              "(TA.TA001=TB.TB001) and  ( TB.TB002 > 1 ) ";
    EXPECT_EQ(model.DetailCountQuery(" TB.TB002 > 1 "), count);
    // The master condition is trimmed and ANDed with a test that the count is above zero; with no
    // master condition only the count test is left, and a blank detail condition leaves just the
    // trimmed master one.
    EXPECT_EQ(model.CombinedCondition(" TA.TA002 = 1 ", "TB.TB002 > 1"),
              "(TA.TA002 = 1) and  (" + count + ") > 0 ");
    EXPECT_EQ(model.CombinedCondition("", "TB.TB002 > 1"), " (" + count + ") > 0 ");
    EXPECT_EQ(model.CombinedCondition(" TA.TA002 = 1 ", "  "), "TA.TA002 = 1");
    EXPECT_EQ(model.CombinedCondition("", ""), "");

    // Two keys link pair by pair.
    model.SetMasterContext(&master.main, "TA", false, kSelect, "TA001,TA002");
    model.SetDetailContext(&master.detail, "TB", "", "", "TB001, TB002");
    EXPECT_EQ(model.DetailCountQuery("x=1"), " select count(*) FROM DEMO..TB TB where  (TA.TA001=TB.TB001) "
                                             "and  (TA.TA002=TB.TB002) and  ( x=1 ) ");

    // Each ordering item is label-tab-name with true for descending; NAMEC stays unqualified
    // because it is a select-list alias.
    EXPECT_EQ(model.Ordering({{Gb("编号") + "\tTA001", false}, {Gb("名称") + "\tNAMEC", true}}),
              "TA.TA001 asc,NAMEC desc");
    EXPECT_EQ(model.Ordering({}), "");
    // A blank ordering falls back to the master key list set at 429.
    EXPECT_EQ(model.ResultOrdering(" "), "TA001,TA002");
    EXPECT_EQ(model.ResultOrdering("TA.TA002 desc"), "TA.TA002 desc");
}

// ---- against the demo company ----

class QBEServer : public testing::Test {
  protected:
    QBEServer() : site(Transport::InProcess), window(site) {}
    void SetUp() override {
        ASSERT_TRUE(Module().ConnectServer());
        // The database name comes from the window's broker so the count query names the database
        // the demo site opened.
        model.DBName = window.owner.Broker.DBName;
        // Both contexts come from the identity module itself, so the catalogue offers its real
        // fields and the detail test links the master to its lines by NB001 and NB002.
        model.SetMasterContext(&Module().cdsMain, Module().MasterTable, false, Module().MasterSelectColumns,
                               Module().MasterKey);
        model.SetDetailContext(&Module().cdsBody1, "PALNB", Module().DetailJoins,
                               Module().DetailSelectColumns, "NB001,NB002");
    }
    IdentityModule& Module() { return *window.module; }
    // Grid rows name fields by label, so tests look labels up here; a field the catalogue does not
    // offer gives an empty label.
    std::string Label(const char* name) {
        const query::TRecordInfo* info = model.Catalogue().FindName(name);
        return info ? info->Label : std::string();
    }
    // The keys of the master rows a condition opens; "closed" when the server refused it.
    std::string Keys(const std::string& condition, const std::string& order = "") {
        // Reopens the master with the condition and returns its type codes in order, each followed
        // by a blank, such as 01 03; a thrown error becomes closed or refused but open, so a
        // refusal that leaves rows open is told apart.
        auto& main = Module().cdsMain;
        try {
            Module().ReopenWithCondition(main, condition, model.ResultOrdering(order));
        } catch (const std::exception&) {
            return main.Active() ? "refused but open" : "closed";
        }
        if (!main.Active()) {
            return "open failed quietly";
        }
        std::string keys;
        for (main.First(); !main.Eof(); main.Next()) {
            keys += main.FieldByName("NA001").AsString() + " ";
        }
        return keys;
    }
    std::string Log() {
        // The server's alert log is one file per day under the client folder; a missing file reads
        // as empty.
        const auto path = std::filesystem::path(site.ClientFolder()) / "Log" /
                          ("Alert_knlBase-103_" + FormatDateTime("yyyymmdd", Now()) + ".log");
        return std::filesystem::exists(path) ? ReadFile(path) : std::string();
    }

    DemoSite site;
    Window window;
    TQBEModel model;
};

TEST_F(QBEServer, GridAndDetailConditionsOpenTheMatchingRows) {
    ASSERT_EQ(model.Catalogue().FindName("NA001")->SqlName, "PALNA.NA001");
    const std::string id = Label("NA001");
    const std::string name = Label("NA002");
    const std::string remark = Label("NA003");
    // The demo site holds types 01, 02 and 03, the three rows counted at 529.
    EXPECT_EQ(Keys(model.GridToSql({{id, Gb("存在于"), "01, 03", "AND"}})), "01 03 ");
    EXPECT_EQ(Keys(model.GridToSql({{id, Gb("大于"), "01", "AND"}, {name, Gb("包含"), Gb("临时"), "AND"}})),
              "02 ");
    EXPECT_EQ(
        Keys(model.GridToSql({{id, Gb("等于"), "01", "OR"}, {remark, Gb("起始于"), Gb("按日"), "AND"}})),
        "01 02 ");
    // The doubled quote lets a name with an apostrophe run without error; no type has that name.
    EXPECT_EQ(Keys(model.GridToSql({{name, Gb("等于"), "O'Neil", "AND"}})), "");
    EXPECT_EQ(Keys(model.GridToSql({{id, Gb("不等于"), "02", "AND"}}), "PALNA.NA001 desc"), "03 01 ");
    // An empty grid gives no condition, so all three types come back in descending key order.
    EXPECT_EQ(Keys(model.GridToSql({}), model.Ordering({{id + "\tNA001", true}})), "03 02 01 ");

    // The detail existence test: documents with a line of the item.
    EXPECT_EQ(Keys(model.CombinedCondition("", "PALNB.NB002 = 'D003'")), "01 ");
    // Type 01 is excluded by the master condition, and of the others only 02 has a D001 line.
    EXPECT_EQ(Keys(model.CombinedCondition("PALNA.NA001 <> '01'", "PALNB.NB002 = 'D001'")), "02 ");
    // Operator 3 gives NA001 > '00' and operator 4 gives NB003 < 0.25; the second detail line has
    // Existing set, so it is joined by AND across the line break.
    EXPECT_EQ(
        Keys(model.CombinedCondition(model.ConditionLine(false, "NA001", 3, "00", "AND", false),
                                     model.ConditionLine(true, "NB003", 4, "0.25", "AND", false) + "\r\n" +
                                         model.ConditionLine(true, "NB002", 0, "D001", "AND", true))),
        "01 02 ");
}

TEST_F(QBEServer, HostileConditionTextsAreRefusedAndChangeNothing) {
    // The attach target lies in the test folder; its absence at 531 shows the attach never ran.
    const std::string attached = site.dir.Folder() + "evil.db";
    const std::vector<std::string> hostile = {
        "1=1; DELETE FROM PALNA",
        "NA001 IN (SELECT name FROM sqlite_master)",
        "1=1; ATTACH DATABASE '" + attached + "' AS evil",
        "NA001 = '01') OR (1=1",
        // through the detail page: the text lands inside the count query
        model.CombinedCondition("", "1=1 ) ) > 0; DELETE FROM PALNB; SELECT ( ( 1"),
        model.CombinedCondition("", "NB001 IN (SELECT sql FROM sqlite_master)"),
    };
    for (const std::string& condition : hostile) {
        // The log's size before the attempt limits the search for refused to what this condition
        // wrote.
        const size_t logged = Log().size();
        // Each condition must leave the master closed, not open with rows from a partly run
        // statement.
        EXPECT_EQ(Keys(condition), "closed") << condition;
        const std::string log = Log();
        EXPECT_NE(log.find("refused", logged), std::string::npos) << condition << "\n" << log.substr(logged);
    }
    // The demo data keeps its three types and four lines, so no deletion got through.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 3);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB"), 4);
    EXPECT_FALSE(std::filesystem::exists(attached));
    // The module stays usable.
    EXPECT_EQ(Keys(model.GridToSql({{Label("NA001"), Gb("等于"), "02", "AND"}})), "02 ");
}

} // namespace
} // namespace corvane::test
