// User-defined fields in the master-detail window over the demo company, in
// process: labels from the field dictionary or by running number, the hints
// and F2 of the layout document (phrase list, F2 lookup with its parameters,
// fixed lists), lookups that fill several records, and derived fields
// computed on the server while editing and after a copy.

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/controls/KtcEdit.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "module/windows/DoubleCF.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/UiText.h"
#include "platform/variant/VarElements.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class TfrmUdfDouble : public TfrmDouble {
public:
    TfrmUdfDouble()
        : TfrmDouble([](QObject* owner, IDataModuleOwner* window) { return new TdmRovi18(owner, window); }) {
        setObjectName(QStringLiteral("frmUdfDouble"));
        resize(760, 520);
        edNA001 = test::AddFieldEdit(tbsHead1, DoubleModule()->dsMain, "edNA001", "NA001", 10);
        edNA002 = test::AddFieldEdit(tbsHead1, DoubleModule()->dsMain, "edNA002", "NA002", 40);
    }
    void InitSettings() override {
        TfrmDouble::InitSettings();
        Module().SetAutoNumber(false);
        Module().SetBodyAutoNumber(false);
    }
    TdmRovi18& Module() { return *static_cast<TdmRovi18*>(DataModule()); }
    // The lookup-combo protocol's first step: the broker keeps the lookup's parameters instead of opening it.
    void CollectLookupParameters(bool on) { m_lookupMode = on ? 1 : 0; }
    controls::TKtBtnDBEdit* UdfEdit(const char* field) const {
        return findChild<controls::TKtBtnDBEdit*>(QString::fromLatin1("ed") + QString::fromLatin1(field));
    }
    ui::DBEdit* edNA001;
    ui::DBEdit* edNA002;
};

// The company's user-defined fields for these tests: dictionary labels, lookups, a fixed list of the lines,
// and derived fields of the master (group Z01) and of the lines (Z01D).
const char* const kUdfSetUp[] = {
    "DELETE FROM ADMMD WHERE MD002 LIKE 'UDF%'",
    "INSERT OR REPLACE INTO ADMMD (MD001, MD002, MD003, MD004, MD005) VALUES ('PALNA', 'UDF01', '颜色', 'Colour', 20), "
    "('PALNA', 'UDF02', '品号', 'Item', 21), ('PALNA', 'UDF04', '系数', 'Factor', 22), "
    "('PALNB', 'UDF01', '等级', 'Grade', 20), ('PALNB', 'UDF51', '合计比率', 'Total share', 21)",
    "INSERT OR REPLACE INTO F2LINK (LK001, LK002, LK003, LK004, LK005, LK006) VALUES ('1', 'INV', 'MB', 'INVMB', '63', '品号')",
    "DELETE FROM ADMTK",
    "DELETE FROM ADMTL",
    "DELETE FROM ADMTJ",
    "DELETE FROM ADMTM",
    "INSERT INTO ADMTK VALUES ('T1', 'ROVI18', 'Y')",
    "INSERT INTO ADMTL (TL001, TL003, TL005, TL006, TL010, TL011, TL012, TL013) VALUES "
    "('T1', 'ROVI18', 'Z01', 'UDF03', 'Y', 1, 'PALNA.NA002C;other.SRCNA002', 'JOIN2'), "
    "('T1', 'ROVI18', 'Z01', 'UDF04', 'Y', 2, 'PALNA.NA002C', 'NOSUCH'), "
    "('T1', 'ROVI18', 'Z01D', 'UDF51', 'Y', 1, 'PALNB.NB003N;PALNB.NB004N', 'SHARESUM'), "
    "('T1', 'ROVI18', 'Z01D', 'UDF03', 'Y', 2, 'PALNA.NA002C', 'JOIN2')",
    "INSERT INTO ADMTJ (TJ001, TJ002, TJ003, TJ005) VALUES ('ROVI18', 'Z01', 'SRC', 'NA002')",
    "INSERT INTO ADMTM VALUES ('JOIN2', 'name and source', "
    "'COALESCE(CAST(?1 AS VARCHAR(40)), '''') || ''/'' || COALESCE(CAST(?2 AS VARCHAR(40)), '''')'), "
    "('SHARESUM', 'total share', 'CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)')",
    "UPDATE USERDEFINE SET CONTENT = '<?xml version=\"1.0\" encoding=\"GB2312\"?>"
    "<MT_User CompanyID=\"DEMO\" ProgID=\"ROVI18\"><Components>"
    "<Component ID=\"tbsUDF\"><DCVisible>Y</DCVisible></Component>"
    "<Component ID=\"edUDF01\"><DataSource>Custom</DataSource></Component>"
    "<Component ID=\"edUDF02\"><DataSource>INVMB</DataSource><RefFileID>INV-MB</RefFileID>"
    "<RefCondID>NA001,NA002</RefCondID><F2Field>MB001</F2Field></Component>"
    "<Component ID=\"edUDF05\"><DataSource>INVMB</DataSource><RefFileID>NO-SUCH</RefFileID></Component>"
    "<Component ID=\"edUDF06\"><DataSource>INVMB</DataSource><RefFileID>INV-MB</RefFileID>"
    "<RefCondID>NA001,NA009</RefCondID></Component>"
    "</Components><gdBody1>"
    "<Field ID=\"UDF01\"><DCVisible>Y</DCVisible><DataSource>INVMB</DataSource><RefFileID>INV-MB</RefFileID></Field>"
    "<Field ID=\"UDF02\"><DCVisible>Y</DCVisible><ControlType>Combo</ControlType><Items>甲\n\n  \n乙\n</Items></Field>"
    "<Field ID=\"UDF51\"><DCVisible>Y</DCVisible></Field>"
    "</gdBody1></MT_User>' WHERE PROGRAM = 'ROVI18' AND KIND = 'FORMAT'",
};

class UdfWindow : public ::testing::Test {
protected:
    UdfWindow() {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
        for (const char* sql : kUdfSetUp) {
            site.Exec(sql);
        }
        pickers->PickRows = [this](const host::LookupRequest& request) {
            ++lookups;
            lastLookup = request;
            return answerRows;
        };
        pickers->PickPhrase = [this](std::vector<std::string>&, std::string& picked) {
            picked = phrase;
            return !phrase.empty();
        };
    }
    ~UdfWindow() override {
        for (const QPointer<TfrmUdfDouble>& window : m_windows) {
            delete window.data();
        }
    }

    TfrmUdfDouble* Start() {
        auto* window = test::MakeHostedWindow<TfrmUdfDouble>(site.dir.Folder(),
                                                            Variant(std::static_pointer_cast<Dispatch>(host)));
        m_windows.emplace_back(window);
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // The window in Edit on the first identity type.
    TfrmUdfDouble* StartEditing() {
        TfrmUdfDouble* window = Start();
        window->ApplyCondition(window->Module().cdsMain, "PALNA.NA001='01'", "");
        EXPECT_TRUE(window->DoEdit());
        return window;
    }
    std::string Shown(const std::string& text) const { return codepage::ToUtf8(text, "936"); }

    test::DemoSite site{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    Variant answerRows;
    std::string phrase;
    int lookups = 0;
    std::optional<host::LookupRequest> lastLookup;

private:
    // Every window a test started (the tables start one per case).
    std::vector<QPointer<TfrmUdfDouble>> m_windows;
};

TEST_F(UdfWindow, FieldsAreLabelledFromTheDictionaryOrByTheirRunningNumber) {
    TfrmUdfDouble* window = Start();
    data::DataSet& master = window->Module().cdsMain;
    data::DataSet& lines = window->Module().cdsBody1;
    struct Case {
        data::DataSet* DataSet;
        const char* Field;
        const char* CodePage;
        const char* Label;
    };
    const Case cases[] = {
        {&master, "UDF01", "936", "颜色"},
        {&master, "UDF02", "936", "品号"},
        // No dictionary row: the running number of the user-defined fields found so far.
        {&master, "UDF03", "936", "自定义项3"},
        {&master, "UDF51", "936", "自定义项13"},
        // Under code page 437 the dictionary's English label.
        {&master, "UDF01", "437", "Colour"},
        {&master, "UDF03", "437", "自定义项3"},
        {&lines, "UDF51", "936", "合计比率"},
        {&lines, "UDF51", "437", "Total share"},
        {&lines, "UDF03", "936", "自定义项3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.CodePage);
        window->KtConverter->UICodePage = c.CodePage;
        window->SetupUdfFields();
        EXPECT_EQ(Shown(c.DataSet->FieldByName(c.Field).DisplayLabel()), c.Label);
        if (c.DataSet == &master) {
            EXPECT_EQ(window->UdfEdit(c.Field)->Caption(), U(c.Label));
        }
    }
    window->KtConverter->UICodePage = "936";
    // Every master field has its visible, bound edit; the combo waits out of sight; the grid leaves them out.
    int shown = 0;
    for (auto* edit : window->pnlUDF->findChildren<controls::TKtBtnDBEdit*>()) {
        shown += edit->isVisibleTo(window->pnlUDF) && edit->BoundField() ? 1 : 0;
    }
    EXPECT_EQ(shown, 24);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("cboUDF01"))->x(), -1000);
    EXPECT_FALSE(master.FieldByName("UDF01").Visible());
    EXPECT_TRUE(window->tbsUDF->TabVisible()) << "the company's layout shows the page";
}

TEST_F(UdfWindow, HintsAndEditorsFollowTheLayoutDocument) {
    TfrmUdfDouble* window = Start();
    struct Case {
        const char* Field;
        const char* Hint;
    };
    const Case master[] = {
        {"UDF01", "[F2]常用语查询"}, // "Custom": the phrase list
        {"UDF02", "[F2]品号查询"},   // an F2 lookup, named by the edit's caption
        {"UDF03", "[F2]常用语查询"}, // nothing in the layout: the phrase list
    };
    for (const Case& c : master) {
        EXPECT_EQ(window->UdfEdit(c.Field)->toolTip(), U(c.Hint)) << c.Field;
    }
    EXPECT_EQ(window->BodyUdfHint("UDF01"), U("[F2]等级查询"));
    EXPECT_EQ(window->BodyUdfHint("UDF51"), U("[F2]常用语查询"));
    EXPECT_EQ(window->BodyUdfHint("NB002"), QString());
    ASSERT_NE(window->gdBody1->ColumnOf("UDF01"), nullptr);
    EXPECT_EQ(window->gdBody1->ColumnOf("UDF01")->Editor, ui::CellEditor::Lookup);
    // A fixed list offers one item a line, without the list's empty lines.
    const ui::GridColumn* combo = window->gdBody1->ColumnOf("UDF02");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->Editor, ui::CellEditor::PickList);
    EXPECT_EQ(combo->PickList, (QStringList{U("甲"), U("乙")}));
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("cboUDF02G_UDF")), nullptr);
}

TEST_F(UdfWindow, F2OnAMasterFieldRunsItsLookupOrPhraseList) {
    struct Case {
        const char* Field;
        const char* Phrase;        // what the phrase window answers ("" cancels)
        std::vector<const char*> Row; // what the lookup window answers (none: cancelled)
        const char* Expected;      // the field's text afterwards
        const char* Message;       // a part of the one message shown, if any
        int Lookups;
    };
    const Case cases[] = {
        {"UDF01", "常用语一", {}, "常用语一", nullptr, 0},
        // A cancelled phrase window leaves what was typed.
        {"UDF01", "", {}, "typed", nullptr, 0},
        // The first chosen row, all its values joined.
        {"UDF02", "", {"P-1001", "办公椅", "标准"}, "P-1001,办公椅,标准", nullptr, 1},
        {"UDF02", "", {}, "typed", nullptr, 1},
        // A lookup the company has not defined, a condition field the dataset lacks: said, and nothing lost.
        {"UDF05", "", {"P-1001"}, "typed", "NO-SUCH", 0},
        {"UDF06", "", {"P-1001"}, "typed", "NA009", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Expected);
        TfrmUdfDouble* window = StartEditing();
        test::MessageLog messages(ui::mrOk);
        data::Field& field = window->Module().cdsMain.FieldByName(c.Field);
        window->Module().SetFieldValue(&field, "typed");
        phrase = c.Phrase;
        std::vector<Variant> row;
        for (const char* value : c.Row) {
            row.emplace_back(std::string(value));
        }
        answerRows = row.empty() ? Variant() : VarArrayOf({VarArrayOf(row)});
        lookups = 0;
        window->UdfEdit(c.Field)->setFocus();
        test::PressKey(window, Qt::Key_F2);
        EXPECT_EQ(Shown(field.Text()), c.Expected);
        EXPECT_EQ(lookups, c.Lookups);
        if (c.Message) {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_NE(messages.Texts[0].find(c.Message), std::string::npos) << messages.Texts[0];
        } else {
            EXPECT_TRUE(messages.Codes.empty()) << messages.Texts.front();
        }
        window->DoCancel(false);
    }
}

TEST_F(UdfWindow, RefCondIdFillsTheLookupParametersFromPositionZero) {
    TfrmUdfDouble* window = StartEditing();
    window->CollectLookupParameters(true);
    window->UdfLookup(window->Module().cdsMain, window->UdfEdit("UDF02"), nullptr, "");
    window->CollectLookupParameters(false);
    const std::vector<Variant> open = VarElements(window->LookupOpenParams);
    ASSERT_GT(open.size(), 9u);
    EXPECT_EQ(VarToStr(open[0]), "INVMB");
    EXPECT_EQ(VarToStr(open[1]), "63");
    EXPECT_EQ(VarToStr(open[7]), "MB001") << "the layout's F2Field";
    const std::vector<Variant> params = VarElements(open[2]);
    ASSERT_EQ(params.size(), 10u);
    EXPECT_EQ(VarToStr(params[0]), "01");
    EXPECT_EQ(VarToStr(params[1]), window->Module().cdsMain.FieldByName("NA002").Text());
    for (size_t i = 2; i < params.size(); ++i) {
        EXPECT_EQ(VarToStr(params[i]), "") << i;
    }
}

TEST_F(UdfWindow, SeveralChosenRowsFillOneRecordEach) {
    TfrmUdfDouble* window = StartEditing();
    test::MessageLog messages(ui::mrOk);
    data::DataSet& lines = window->Module().cdsBody1;
    const int before = lines.RecordCount();
    lines.Append();
    // Three columns for two fields: the third value has no field and is left out.
    answerRows = VarArrayOf({VarArrayOf({"A001", "第一", "x"}), VarArrayOf({"A002", "第二", "y"})});
    window->LookupFields(lines.FieldByName("NB002"), "NB002,NB007", Variant(), "03", "PALMB");
    // The two rows filled two lines, and a further new line waits for the next entry.
    EXPECT_EQ(lines.State(), data::DataSetState::Insert);
    EXPECT_EQ(lines.RecordCount(), before + 2);
    lines.Cancel();
    std::vector<std::pair<std::string, std::string>> filled;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        filled.emplace_back(lines.FieldByName("NB002").Text(), Shown(lines.FieldByName("NB007").Text()));
    }
    EXPECT_NE(std::find(filled.begin(), filled.end(), std::pair<std::string, std::string>{"A001", "第一"}), filled.end());
    EXPECT_NE(std::find(filled.begin(), filled.end(), std::pair<std::string, std::string>{"A002", "第二"}), filled.end());
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

TEST_F(UdfWindow, ADerivedFieldTakesOtherValuesOnlyWhileCopying) {
    struct Case {
        bool Copying;
        const char* Expected;
    };
    const Case cases[] = {
        // Editing: the value that is not a field of the window is sent empty.
        {false, "新名称/"},
        // Copying: it comes from the copy's values, by the names ADMTJ gives.
        {true, "新名称/源名称"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Copying ? "copying" : "editing");
        TfrmUdfDouble* window = StartEditing();
        test::MessageLog messages(ui::mrOk);
        data::DataSet& master = window->Module().cdsMain;
        const std::string name = codepage::FromUtf8("新名称", "936");
        if (c.Copying) {
            // The copy writes the name, then computes the copy's fields with its values.
            master.FieldByName("NA002").SetValue(name);
            messages.Codes.clear();
            messages.Texts.clear();
            window->RecomputeUdfFields("ROVI18", "Z01", master, VarArrayOf({codepage::FromUtf8("源名称", "936")}));
        } else {
            window->Module().SetFieldValue(&master.FieldByName("NA002"), name);
        }
        EXPECT_EQ(Shown(master.FieldByName("UDF03").Text()), c.Expected);
        // The definition whose computation is unknown fails alone, with one message naming it.
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_NE(messages.Texts[0].find("系数"), std::string::npos) << messages.Texts[0];
        EXPECT_EQ(master.FieldByName("NA002").Text(), name) << "what was typed stays";
        window->DoCancel(false);
    }
}

TEST_F(UdfWindow, ALineFieldIsDerivedWhenItsSourceChanges) {
    TfrmUdfDouble* window = StartEditing();
    test::MessageLog messages(ui::mrOk);
    data::DataSet& lines = window->Module().cdsBody1;
    ASSERT_FALSE(lines.IsEmpty());
    lines.First();
    lines.Edit();
    window->Module().SetFieldValue(&lines.FieldByName("NB003"), "0.25");
    window->Module().SetFieldValue(&lines.FieldByName("NB004"), "0.5");
    EXPECT_DOUBLE_EQ(lines.FieldByName("UDF51").AsFloat(), 0.75);
    EXPECT_TRUE(messages.Codes.empty()) << messages.Texts.front();
}

TEST_F(UdfWindow, AMasterChangeRecomputesTheLinesAfterTheMasterIsPosted) {
    TfrmUdfDouble* window = StartEditing();
    test::MessageLog messages(ui::mrOk);
    data::DataSet& master = window->Module().cdsMain;
    data::DataSet& lines = window->Module().cdsBody1;
    window->Module().SetFieldValue(&master.FieldByName("NA002"), codepage::FromUtf8("新名称", "936"));
    EXPECT_EQ(window->PendingBodyFormulaFields(), "UDF03");
    messages.Texts.clear();
    master.Post();
    // The window asked once and every line took the master's new name.
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(window->PendingBodyFormulaFields(), "");
    ASSERT_FALSE(lines.IsEmpty());
    for (lines.First(); !lines.Eof(); lines.Next()) {
        EXPECT_EQ(Shown(lines.FieldByName("UDF03").Text()), "新名称/") << lines.FieldByName("NB002").Text();
    }
}

} // namespace
} // namespace corvane
