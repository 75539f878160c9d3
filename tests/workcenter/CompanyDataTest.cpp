// Every statement, check and lookup that the program windows and the data
// module send through the host, run against the demo company database as
// they send them: the tables and columns they name exist, the dialect
// ("$$", "top", "..", "(nolock)") is understood, and the answers carry the
// columns in the order the callers read them.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "workcenter/HostServices.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::host {
namespace {

using test::Gb;

class CompanyData : public testing::Test {
protected:
    CompanyData() {
        // The rows are inserted through the test's own connection after the session is open.
        // ROVI18's ADMNH row is deleted first so that exactly one row remains.
        OpenDemoSession(*session, company);
        // One row in each table the demo company leaves empty, so every answer has a row.
        companyDb.Exec(
            "DELETE FROM ADMNH WHERE NH001='ROVI18';"
            "INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '1', '<Colors/>');"
            "INSERT INTO ADMMR (MR001, MR002, MR003, MR004, MR005, MR006, MR007, MR008, MR009, MR010, MR011) VALUES "
            "('ROVI18', '01', '', 'NA001', 'NB002', 'PALI01', 'NA002', 'MB001', ',', '', '1');"
            "INSERT INTO ADMMQ VALUES ('ROVI18', '****', 'FLOW1', 'Y', 1, 'A', 'B', 'C');"
            "INSERT INTO WDSMC VALUES ('ROVI18', '****', 'FLOW2', 'X', 'Y', 'Z');"
            "INSERT INTO ADMTK (TK001, TK002, TK003) VALUES ('T1', 'K', 'Y');"
            "INSERT INTO ADMTL (TL001, TL003, TL005, TL006, TL010, TL011, TL012, TL013) VALUES "
            "('T1', 'ROVI18', '1', 'UDF01', 'Y', 1, 'PALNA.NA002', 'F01');"
            "INSERT INTO ADMTJ (TJ001, TJ002, TJ003, TJ005) VALUES ('ROVI18', '1', 'NA', '002');"
            "INSERT INTO ADMMD (MD001, MD002, MD003, MD004, MD005) VALUES ('PALNB', 'UDF01', '附注', 'Note', 20);"
            "INSERT INTO F2LINK VALUES ('1', 'PAL', 'MB', 'PALMB', '03', 'Items');"
            "INSERT INTO NUMFD VALUES ('PALNB', 'NB003', 5, 4);"
            "INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004) VALUES ('DEMO', 'ROVI18', '01', '1');");
        // The host is built after the rows are in place, and every call in these tests goes
        // through it.
        host = Variant(std::make_shared<HostObject>(session, std::make_shared<Pickers>()));
    }

    // Calls GETCOUNTER on the host's Com_Counter with the function name and parameters passed by
    // reference, plus the pair DEMO, DEMO. Local copies are passed so the caller's values are
    // never written to.
    Variant Counter(const std::string& function, const Variant& params) {
        Variant counter = host.Get("Com_Counter");
        Variant name = function;
        Variant args = params;
        return counter.Call("GETCOUNTER", {VarRef(name), VarRef(args), VarArrayOf({"DEMO", "DEMO"})});
    }

    test::TempDir dir;
    // The test's own connection, to set rows up and to look at what was saved.
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
    Variant host;
};

struct SqlCase {
    const char* Caller;
    std::string Sql;
    const char* Fields;
    // The first row as text, or empty when no row is expected.
    std::string FirstRow;
};

// The user-defined field query is put together as udf + a middle condition + udfTail. The only TL
// row has TL012 'PALNA.NA002', so "TL012 <> ''" and "1=1" find it, while "TL012 = ''" finds no
// row.
TEST_F(CompanyData, EveryStatementTheWindowsSendRuns) {
    const std::string udf = " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 AND TL010 = 'Y'  WHERE ";
    const std::string udfTail = " AND TK003 = 'Y' AND TL005 = '1' AND TL003 = 'ROVI18' ORDER BY TL011 ";
    const SqlCase cases[] = {
        {"colour definition", "SELECT NH003 FROM $$ADMNH WHERE NH001 = 'ROVI18'", "NH003", "[\"<Colors/>\"]"},
        {"link fields", "SELECT MR004,MR005 FROM ADMMR WHERE MR001= 'ROVI18'", "MR004,MR005", "[\"NA001\", \"NB002\"]"},
        {"link definitions",
         "SELECT * FROM ADMMR AS ADMMR  WHERE MR001='ROVI18' and (MR004='NA001' or MR005='NA001')  order by MR011",
         "MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011",
         "[\"01\", \"\", \"NA001\", \"NB002\", \"PALI01\", \"NA002\", \"MB001\", \",\", \"\", \"1\"]"},
        {"voucher formats", "select NT001,NT002 from WARRANT where UPPER(NT001) like '%ROVR18%' order by NT002", "NT002",
         "[\"" + Gb("身份类别标准格式") + "\"]"},
        {"sign-off flow", " SELECT MQ001,MQ002,MQ003 \r\n FROM $$ADMMQ AS ADMMQ   \r\n WHERE MQ001='ROVI18' AND (MQ002='01' OR MQ002='****') ",
         "MQ003", "[\"FLOW1\"]"},
        {"sign-off flow, newer format",
         " SELECT MC001,MC002,MC006 \r\n FROM $$WDSMC AS WDSMC   \r\n WHERE MC001='ROVI18' AND (MC002='01' OR MC002='****') ",
         "MC006", "[\"FLOW2\"]"},
        {"sign-off top",
         " SELECT top  1  MQ003,MQ004 \r\n FROM $$ADMMQ AS ADMMQ \r\n WHERE MQ001='ROVI18' AND (MQ002='01' OR MQ002='****') \r\n "
         "ORDER  BY  MQ002 DESC  ",
         "MQ003,MQ004", "[\"FLOW1\", \"Y\"]"},
        {"sign-off top, newer format",
         " SELECT top  1  MC006,MC009 \r\n FROM $$WDSMC AS WDSMC \r\n WHERE MC001='ROVI18' AND (MC002='01' OR MC002='****') \r\n "
         "ORDER  BY  MC002 DESC  ",
         "MC006,MC009", "[\"FLOW2\", \"Z\"]"},
        {"sign-off fields", "  SELECT  MR005,MR004,MR007 \r\n  FROM $$ADMMR \r\n  WHERE  MR001='ROVI18' AND MR002='01'",
         "MR005,MR004,MR007", "[\"NB002\", \"NA001\", \"NA002\"]"},
        {"sign-off field value", " SELECT   NA002 FROM  DEMO..PALNA PALNA  WHERE NA001='01'", "NA002", "[\"" + Gb("正式员工") + "\"]"},
        {"user-defined fields with sources", udf + " TL012 <> '' " + udfTail, "TL006,TL013,TL012",
         "[\"UDF01\", \"F01\", \"PALNA.NA002\"]"},
        {"user-defined fields without sources", udf + " TL012 = '' " + udfTail, "TL006,TL013,TL012", ""},
        {"all user-defined fields", udf + " 1=1 " + udfTail, "TL006,TL013,TL012", "[\"UDF01\", \"F01\", \"PALNA.NA002\"]"},
        {"user-defined field sources", "SELECT TJ003,TJ005 FROM ADMTJ ADMTJ  WHERE TJ002 = '1' AND TJ001 = 'ROVI18'",
         "TJ003,TJ005", "[\"NA\", \"002\"]"},
        {"currency decimals", "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='RMB'",
         "MF001,MF003,MF004,MF005,MF006", "[\"RMB\", Integer:2, Integer:2, Integer:4, Integer:2]"},
        {"sign-off queue", "select TOP 1 1 AS REC from WDJOBQUE(nolock) where WD001='DEMO' and WD002='ROVI18' and WD003='01' ",
         "REC", "[Integer:1]"},
        {"program title", "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='ROVI18'", "MB002,MB011,MB012,MB013",
         "[\"" + Gb("身份类别维护") + "\", \"Identity types\", \"\", \"\"]"},
    };
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(c.Caller);
        Variant rows;
        // SimpleSql takes the statement, the field list, the database name and "N"; the field list
        // sets the columns and their order in each answered row.
        ASSERT_NO_THROW(rows = Counter("SimpleSql", VarArrayOf({c.Sql, c.Fields, "DEMO", "N"})));
        // An empty FirstRow expects an empty answer. Otherwise the first row's debug text must
        // match, with the types shown, e.g. Integer:2 for numeric columns.
        if (c.FirstRow.empty()) {
            EXPECT_TRUE(rows.IsEmpty());
        } else {
            ASSERT_TRUE(rows.IsArray());
            EXPECT_EQ(VarDebugText(rows.At(0)), c.FirstRow);
        }
    }
}

struct CheckCase {
    const char* Caller;
    const char* Member;
    const char* Table;
    const char* Kind;
    Variant Keys;
    // The answer as text, or empty when nothing is found.
    std::string Data;
};

TEST_F(CompanyData, EveryCheckTheWindowsAskAnswers) {
    const CheckCase cases[] = {
        {"program information", "CheckValue", "ADMMB", "06", VarArrayOf({"ROVI18", "DEMO"}),
         "[\"" + Gb("身份类别维护") + "\", \"ROVR18\", \"\", \"\", \"\", \"\", \"\", \"N\", \"W\", \"Identity types\"]"},
        {"detail field label", "CheckValue", "ADMMD", "02", VarArrayOf({"PALNB", "UDF01"}), "[\"" + Gb("附注") + "\", \"Note\"]"},
        {"master dictionary", "QueryData", "ADMMD", "03", VarArrayOf({"PALNA"}), ""},
        {"lookup definition", "CheckValue", "F2LINK", "01", VarArrayOf({"1", "PAL", "MB"}), "[\"PALMB\", \"03\", \"Items\"]"},
        {"numeric precision", "QueryData", "NUMFD", "01", VarArrayOf({"PALNB"}), "[[\"NB003\", Integer:5, Integer:4]]"},
        {"already queued", "CheckValue", "WDJOBQUE", "02", VarArrayOf({"DEMO", "ROVI18", "01"}),
         "[\"DEMO\", \"ROVI18\", \"01\", \"1\"]"},
        {"not queued", "CheckValue", "WDJOBQUE", "02", VarArrayOf({"DEMO", "ROVI18", "02"}), ""},
        // The type has no flow of its own: the one for every type, [type, form (MQ004), rule (MQ003)] and
        // no field map (ADMMR holds none for "****" here).
        {"sign-off flow", "CheckValue", "ADMMQ", "02", VarArrayOf({"ROVI18", "01"}),
         "[\"****\", \"Y\", \"FLOW1\", Null, Null, Null]"},
        {"sign-off field map", "QueryData", "ADMMQ", "02", VarArrayOf({"ROVI18", "01"}),
         "[[\"****\", \"Y\", \"FLOW1\", Null, Null, Null]]"},
        {"sign-off contact", "CheckValue", "KTCMA", "01", VarArrayOf({"DS"}), "[\"DS\", \"" + Gb("示范用户") + "\"]"},
        {"saved scheme", "CheckValue", "DOCUS", "01", VarArrayOf({"mine", "DS", "ROVI18"}), ""},
        {"identity type", "CheckValue", "PALNA", "01", VarArrayOf({"01"}), "[\"01\", \"" + Gb("正式员工") + "\", \"\"]"},
        {"item", "CheckValue", "PALMB", "04", VarArrayOf({"D001", "1"}), "[\"" + Gb("劳保费") + "\", \"D001\", \"2\"]"},
        {"base", "CheckValue", "PALNC", "01", VarArrayOf({"03"}),
         "[\"03\", \"" + Gb("本薪") + "\", Double:0, Double:0, \"2\", \"\", \"1\"]"},
        {"currency", "CheckValue", "CMSMF", "01", VarArrayOf({"NTD"}),
         "[\"NTD\", \"" + Gb("新台币") + "\", Integer:0, Integer:2, Integer:2, Integer:2]"},
    };
    // Each case calls CheckValue or QueryData with the table, kind, database, keys and an out
    // parameter for the data, all but the first two passed by reference.
    Variant validator = host.Get("Com_Validator");
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.Caller);
        Variant db = "DEMO";
        Variant keys = c.Keys;
        Variant data;
        bool found = false;
        ASSERT_NO_THROW(found = validator.Call(c.Member, {c.Table, c.Kind, VarRef(db), VarRef(keys), VarRef(data)}).ToBool());
        // "master dictionary" must be found even though its data is not compared, which is why its
        // Data is empty while it is still expected to succeed.
        if (c.Data.empty() && std::string(c.Caller) != "master dictionary") {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            if (!c.Data.empty()) {
                EXPECT_EQ(VarDebugText(data), c.Data);
            }
        }
    }
    // A scheme saved by the user is found by its name.
    companyDb.Exec("INSERT INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME) VALUES ('mine', 'DS', 'ROVI18')");
    Variant db = "DEMO";
    Variant keys = VarArrayOf({"mine", "DS", "ROVI18"});
    Variant data;
    EXPECT_TRUE(validator.Call("CheckValue", {"DOCUS", "01", VarRef(db), VarRef(keys), VarRef(data)}).ToBool());
}

TEST(TableHints, NoLockIsDroppedOutsideQuotedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"select 1 from WDJOBQUE(nolock) where A='x'", "select 1 from WDJOBQUE  where A='x'"},
        {"select 1 from T with ( NOLOCK ) join U (nolock) on 1=1", "select 1 from T   join U   on 1=1"},
        {"select '(nolock)' from T", "select '(nolock)' from T"},
    };
    // Each hint becomes a single space: "WDJOBQUE(nolock) where" turns into "WDJOBQUE  where", and
    // "T with ( NOLOCK ) join" into "T   join". Case is ignored, and a hint inside quotes is kept.
    for (const auto& [sql, expected] : cases) {
        EXPECT_EQ(WithoutTableHints(sql), expected) << sql;
    }
}

TEST_F(CompanyData, UserSettingsRoundTripAndPhrasesAreKeptOnce) {
    // SetUserDefine takes a path of element names and answers an empty string; GetUserDefine of
    // the top element then returns XML holding the value that was set.
    EXPECT_EQ(Counter("SetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "InputSettings003/IsColorManage", "True"})).ToString(), "");
    EXPECT_NE(Counter("GetUserDefine", VarArrayOf({"DEMO", "DS", "ROVI18", "InputSettings003"})).ToString().find(
                  "<IsColorManage>True</IsColorManage>"),
              std::string::npos);
    // Setting the company up again adds no second copy of the demo phrases.
    server::InitDemoDatabase(company.Locator());
    server::Statement count(companyDb, "SELECT COUNT(*), COUNT(DISTINCT PHRASE) FROM PHRASE");
    ASSERT_TRUE(count.Step());
    // Both the total count and the distinct count are 2, so the demo's two phrases exist once
    // each.
    EXPECT_EQ(count.Int(0), 2);
    EXPECT_EQ(count.Int(1), 2);
}

} // namespace
} // namespace corvane::host
