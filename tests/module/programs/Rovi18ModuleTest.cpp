// The identity-type data module: its fields and lists, and the checks of
// its codes, shares and bases against the demo company database.

#include "tests/module/data/DataTestSupport.h"

#include "module/programs/rovi18/Rovi18CD.h"
#include "platform/sys/Exceptions.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using data::DataSetState;

// The required fields the identity-type window names.
constexpr const char* kRequired = "CdsMain:NA001;CdsBody1:NB002,NB005,NB006,NB008";

// Runs each test once for every transport listed at 169, so the module's fields, defaults and
// checks are proved both in process and over TCP.
class Rovi18Module : public testing::TestWithParam<Transport> {
  protected:
    // Members are built in declaration order, which this list follows: the window is built on the
    // site and the module is made by the window, so moving a member above the one it needs would
    // hand it an unbuilt object.
    Rovi18Module() : site(GetParam()), window(site), module(window.Make<TdmRovi18>()) {}
    void SetUp() override {
        // Posting asks this hook whether the data set may be saved; it answers false as soon as
        // FindEmptyRequiredField finds an empty field among kRequired, which is what stops the
        // post at 104 with EAbort.
        window.owner.Required = [this](data::DataSet& dataSet) {
            data::Field* empty = nullptr;
            return !module->FindEmptyRequiredField(dataSet, kRequired, empty);
        };
        // Nothing below can open data without the server, so a failed connection ends SetUp
        // instead of letting every later step fail on its own.
        ASSERT_TRUE(module->ConnectServer());
        window.owner.State = 2;
        // The condition 1=2 matches no row, so the master opens empty and each test starts from a
        // new type rather than one of the demo types.
        module->ReopenWithCondition(module->cdsMain, "1=2", "");
        module->cdsMain.Append();
        // The tests depend on this code staying in the field: the duplicate check at 163 must
        // leave 09 in place after refusing 01.
        module->cdsMain.FieldByName("NA001").SetAsString("09");
        // Each test begins with one body line in insert state, which is where the defaults checked
        // at 87 and 88 come from.
        Body().Append();
    }
    data::ClientDataSet& Body() { return module->cdsBody1; }
    data::Field& Line(const char* name) { return Body().FieldByName(name); }

    DemoSite site;
    Window window;
    std::unique_ptr<TdmRovi18> module;
};

TEST_P(Rovi18Module, DeclaresTheFieldsOfTypesAndLines) {
    struct Expect {
        const char* Field;
        const char* Label;
        int Width;
    };
    // Every master field checked here must be visible, with its label and its display width in
    // characters.
    for (const Expect& e :
         {Expect{"NA001", "身份类型", 2}, Expect{"NA002", "身份名称", 10}, Expect{"NA003", "备注", 20}}) {
        const data::Field& field = module->cdsMain.FieldByName(e.Field);
        EXPECT_EQ(field.DisplayLabel(), Gb(e.Label)) << e.Field;
        EXPECT_EQ(field.DisplayWidth(), e.Width) << e.Field;
        EXPECT_TRUE(field.Visible()) << e.Field;
    }
    for (const Expect& e :
         {Expect{"NB002", "福利金编号", 4}, Expect{"NB002C", "福利金名称", 10},
          Expect{"NB003", "员工负担比率", 10}, Expect{"NB004", "资方负担比率", 10},
          Expect{"NB005", "基数类型", 2}, Expect{"NB005C", "基数名称", 20}, Expect{"NB006", "金额取位", 10},
          Expect{"NB008", "进位原则", 16}, Expect{"NB007", "备注", 20}}) {
        const data::Field& field = Line(e.Field);
        EXPECT_EQ(field.DisplayLabel(), Gb(e.Label)) << e.Field;
        EXPECT_EQ(field.DisplayWidth(), e.Width) << e.Field;
        EXPECT_TRUE(field.Visible()) << e.Field;
    }
    // The two name fields are filled by the item and base lookups, so they must not be editable.
    EXPECT_TRUE(Line("NB002C").ReadOnly());
    EXPECT_TRUE(Line("NB005C").ReadOnly());
    // Key, flag and user-defined fields stay in the data set but are kept out of view.
    for (const char* hidden : {"NB001", "FLAG", "UDF01", "UDF62"}) {
        EXPECT_FALSE(Line(hidden).Visible()) << hidden;
    }
    EXPECT_FALSE(module->cdsMain.FieldByName("qryBody").Visible());
    EXPECT_EQ(module->cdsMain.FieldByName("UDF06").DisplayWidth(), 20);
    EXPECT_EQ(module->cdsMain.FieldByName("MODI_DATE").DisplayWidth(), 23);
    // Each choice item is the shown text, a tab, then the stored value; for example the stored 2
    // of NB006 shows as its third text.
    EXPECT_EQ(
        TdmRovi18::ChoiceItems("NB006"),
        (std::vector<std::string>{Gb("0:整数") + "\t0", Gb("1:小数一位") + "\t1", Gb("2:小数二位") + "\t2"}));
    EXPECT_EQ(TdmRovi18::ChoiceItems("NB008"),
              (std::vector<std::string>{Gb("0:四舍五入") + "\t0", Gb("1:无条件进位") + "\t1",
                                        Gb("2:无条件舍位") + "\t2"}));
    // Neither type codes nor line codes are numbered automatically, so the user types them.
    EXPECT_FALSE(module->AutoNumber);
    EXPECT_EQ(module->BodyAutoNumberField, "");
    // The body is cancelled before the master so no inserted line is left under a cancelled type.
    Body().Cancel();
    module->cdsMain.Cancel();
}

TEST_P(Rovi18Module, ANewLineStartsWithTwoDecimalsRoundedHalfUp) {
    EXPECT_EQ(Line("NB006").AsString(), "2");
    EXPECT_EQ(Line("NB008").AsString(), "0");
    EXPECT_EQ(TdmRovi18::ChoiceText("NB006", Line("NB006").AsString()), Gb("2:小数二位"));
    EXPECT_EQ(TdmRovi18::ChoiceText("NB008", Line("NB008").AsString()), Gb("0:四舍五入"));
    // A base replaces both with its own; clearing the base clears its name, decimals and rounding.
    Line("NB005").SetAsString("04");
    // Base 04 brings its own name, 0 decimals and rounding 2, overwriting the new line's defaults
    // of 2 and 0.
    EXPECT_EQ(Line("NB005C").AsString(), Gb("职务加给"));
    EXPECT_EQ(Line("NB006").AsString(), "0");
    EXPECT_EQ(Line("NB008").AsString(), "2");
    Line("NB005").SetAsString("");
    EXPECT_TRUE(Line("NB005C").IsNull());
    EXPECT_TRUE(Line("NB006").IsNull());
    EXPECT_TRUE(Line("NB008").IsNull());
    // Saving a line without decimals is stopped by the required fields.
    Line("NB002").SetAsString("A001");
    // With item and base filled in, decimals is the only required body field left empty.
    Line("NB005").SetAsString("01");
    Line("NB006").SetAsString("");
    EXPECT_THROW(Body().Post(), EAbort);
    // A refused post keeps the line in insert state with what was typed, so the user can fill the
    // gap and post again.
    EXPECT_EQ(Body().State(), DataSetState::Insert);
    EXPECT_EQ(Line("NB002").AsString(), "A001");
    Line("NB006").SetAsString("1");
    Body().Post();
    // The master was opened with no rows, so this first posted line is the only one.
    EXPECT_EQ(Body().RecordCount(), 1);
}

TEST_P(Rovi18Module, ChecksCodesSharesAndItems) {
    struct Case {
        const char* Field;
        const char* Text;
        const char* Code;   // the message shown, or "" when accepted
        const char* Stored; // the field's text afterwards
        const char* Named;  // a text the message names (UTF-8)
    };
    // Shares are shown with two decimals, so 12.5% comes back as 12.50%; an unknown item or base
    // is refused with E000001 and leaves the field empty.
    const Case cases[] = {
        // A refused share keeps the line's value (0 for a new line).
        {"NB003", "-5%", "E100012", "0.00%", "员工负担比率"},
        {"NB004", "-5%", "E100012", "0.00%", "资方负担比率"},
        {"NB003", "0%", "", "0.00%", ""},
        {"NB004", "12.5%", "", "12.50%", ""},
        {"NB002", "Z999", "E000001", "", ""},
        {"NB002", "D001", "", "D001", ""},
        {"NB005", "99", "E000001", "", ""},
    };
    for (const Case& c : cases) {
        MessageLog log;
        // An empty Code marks an accepted entry, which must log no message at all.
        if (*c.Code) {
            // SetText goes through the field's text entry, so the percent sign is parsed and the
            // checks run as if typed.
            EXPECT_THROW(Line(c.Field).SetText(c.Text), EAbort) << c.Field << " " << c.Text;
            EXPECT_EQ(log.Codes, std::vector<std::string>{c.Code}) << c.Field << " " << c.Text;
        } else {
            Line(c.Field).SetText(c.Text);
            EXPECT_TRUE(log.Codes.empty()) << c.Field << " " << c.Text;
        }
        EXPECT_EQ(Line(c.Field).Text(), c.Stored) << c.Field << " " << c.Text;
        // The named text is only looked for when a message was logged, since accepted cases log
        // none.
        if (*c.Named && !log.Texts.empty()) {
            EXPECT_NE(log.Texts[0].find(c.Named), std::string::npos) << log.Texts[0];
        }
    }
    // The last accepted item, D001, has filled in its name by lookup.
    EXPECT_EQ(Line("NB002C").AsString(), Gb("劳保费"));
    // A base is set so every required field is filled and the line can be posted for the duplicate
    // check below.
    Line("NB005").SetAsString("01");
    Body().Post();

    // The same item twice under one type.
    Body().Append();
    {
        MessageLog log;
        // D001 is already on the posted line of type 09, so a second line with it is refused with
        // E000002 and the message names the key pair.
        EXPECT_THROW(Line("NB002").SetAsString("D001"), EAbort);
        ASSERT_EQ(log.Codes, std::vector<std::string>{"E000002"});
        EXPECT_NE(log.Texts[0].find("身份类型+福利金编号"), std::string::npos) << log.Texts[0];
    }
    // The refused code is not kept, so the line can take another item at once.
    EXPECT_EQ(Line("NB002").AsString(), "");
    Line("NB002").SetAsString("D002");
    EXPECT_EQ(Line("NB002C").AsString(), Gb("健保费"));
    Body().Cancel();

    // A type code that exists already is refused as soon as it is entered.
    MessageLog log;
    EXPECT_THROW(module->cdsMain.FieldByName("NA001").SetAsString("01"), EAbort);
    EXPECT_EQ(log.Codes, std::vector<std::string>{"E000002"});
    // The refused code leaves the type at 09, the code set in SetUp.
    EXPECT_EQ(module->cdsMain.FieldByName("NA001").AsString(), "09");
    module->cdsMain.Cancel();
}

// The name function gives each instance its transport's name, so a failure shows which transport
// ran.
INSTANTIATE_TEST_SUITE_P(Transports, Rovi18Module, testing::Values(Transport::InProcess, Transport::Tcp),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return TransportName(info.param);
                         });

} // namespace
} // namespace corvane::test
