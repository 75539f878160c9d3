// The layout document: its template and loading, the properties it reads,
// how it applies itself to a window (parents, visibility, captions, combo
// items, required fields) and to a grid (labels and column order), and the
// workstation's voucher format defaults.

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/controls/KtcEdit.h"
#include "module/settings/MT_Doc.h"
#include "module/settings/UserDefINI.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/Components.h"
#include "platform/xml/XmlDocument.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFrame>

namespace corvane {
namespace {

using test::Gb;

// Widget texts such as captions and titles are compared as QString built from UTF-8 literals; text
// placed inside a layout document goes through Gb instead.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Wraps a body in the MT_User root, with the GB2312 declaration and the CompanyID and ProgID
// attributes, so each test writes only the children of the root.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" ProgID=\"ROVI18\">" + body +
           "</MT_User>";
}

// A window with the panels, pages and edits a layout document refers to.
struct LayoutWindow {
    // The fields are added before CreateDataSet and the source is bound before any edit or the
    // grid is made, so every control here binds to a dataset that already has its fields; the
    // form's object name is the ID that Component entries use to reach the form itself.
    LayoutWindow() {
        form.setObjectName("frmRovi18");
        master.AddField("NA001", data::FieldType::String, 2).SetDisplayLabel("Code");
        master.AddField("NA002", data::FieldType::String, 10).SetDisplayLabel("Name");
        master.AddField("NA003", data::FieldType::String, 20).SetDisplayLabel("Remark");
        master.AddField("NA004", data::FieldType::Memo, 0).SetDisplayLabel("Note");
        master.AddField("UDF01", data::FieldType::String, 20).SetDisplayLabel("UDF01");
        master.CreateDataSet();
        source.SetDataSet(&master);
        pnlHead = new QFrame(&form);
        pnlHead->setObjectName("pnlHead");
        pnlFoot = new QFrame(&form);
        pnlFoot->setObjectName("pnlFoot");
        pgHead = new controls::TExtPageControl(&form);
        pgHead->setObjectName("pgHead");
        // Each sheet gets an object name and a caption; a Parent value can name a sheet by either,
        // so Gb("其他") and "tbsHead2" both lead to tbsHead2.
        tbsHead1 = new controls::TTabSheet(pgHead, "tbsHead1", U("详细字段"));
        tbsHead2 = new controls::TTabSheet(pgHead, "tbsHead2", U("其他"));
        tbsUDF = new controls::TTabSheet(pgHead, "tbsUDF", U("自定义信息"));
        edNA001 = Edit("edNA001", "NA001");
        edNA002 = Edit("edNA002", "NA002");
        // The combo starts on tbsUDF with no data binding; the combo-defaults test moves it onto
        // the form and binds it.
        cboUDF01 = new controls::TKtDBComboBox(tbsUDF);
        cboUDF01->setObjectName("cboUDF01");
        grid = new controls::TFDBGrid(&form);
        grid->setObjectName("gdHead");
        grid->SetDataSource(&source);
    }
    // Every edit is made on tbsHead1, so a Parent value that matches nothing leaves it there; x
    // starts at 80, so a Left of 5 shows that the position was applied.
    controls::TKtDBEdit* Edit(const char* name, const char* field) {
        auto* edit = new controls::TKtDBEdit(tbsHead1);
        edit->setObjectName(name);
        edit->setGeometry(80, 10, 100, 22);
        edit->SetDataSource(&source);
        edit->SetDataField(field);
        return edit;
    }
    // Reads the grid model's columns, not the dataset's fields, so a field hidden by DCVisible is
    // still in the field order but missing here.
    std::vector<std::string> Columns() const {
        std::vector<std::string> names;
        for (const auto& column : grid->Model().Columns()) {
            names.push_back(column.FieldName);
        }
        return names;
    }

    ui::Form form;
    data::DataSet master{"cdsMain"};
    data::DataSource source;
    QFrame* pnlHead;
    QFrame* pnlFoot;
    controls::TExtPageControl* pgHead;
    controls::TTabSheet* tbsHead1;
    controls::TTabSheet* tbsHead2;
    controls::TTabSheet* tbsUDF;
    controls::TKtDBEdit* edNA001;
    controls::TKtDBEdit* edNA002;
    controls::TKtDBComboBox* cboUDF01;
    controls::TFDBGrid* grid;
};

// kAbsent is two NUL characters, so a property that is missing can be told apart from a property
// whose stored value is empty.
TEST(MT_Doc, AnEmptyDocumentHasTheTemplateAndAbsentPropertiesAreMarked) {
    TMT_Doc doc;
    EXPECT_STREQ(doc.Root().name(), "MT_User");
    EXPECT_TRUE(doc.Root().attribute("CompanyID"));
    EXPECT_TRUE(doc.Root().attribute("ProgID"));
    EXPECT_TRUE(doc.Components());
    EXPECT_FALSE(doc.Components().first_child());
    EXPECT_NE(doc.Xml().find("encoding=\"GB2312\""), std::string::npos);
    EXPECT_NE(doc.Xml().find(Gb("ZenforERP用户设置")), std::string::npos);
    EXPECT_EQ(doc.GetComponentProperty("edNA001", "Caption"), TMT_Doc::kAbsent);
    EXPECT_EQ(TMT_Doc::kAbsent, std::string(2, '\0'));
}

// The body has no Components element, and loading adds one directly under the root; a field lookup
// that names a missing field or a missing grid gives kAbsent.
TEST(MT_Doc, LoadingAddsMissingComponentsAndReadsProperties) {
    auto doc = TMT_Doc::CreateFrom(Doc("<gdHead><Field ID=\"NA001\"><DisplayLabel>" + Gb("代号") +
                                       "</DisplayLabel></Field></gdHead>"));
    ASSERT_TRUE(doc->Components());
    EXPECT_EQ(doc->Components().parent(), doc->Root());
    EXPECT_EQ(doc->GetFieldProperty("gdHead", "NA001", "DisplayLabel"), Gb("代号"));
    EXPECT_EQ(doc->GetFieldProperty("gdHead", "NA002", "DisplayLabel"), TMT_Doc::kAbsent);
    EXPECT_EQ(doc->GetFieldProperty("gdBody1", "NA001", "DisplayLabel"), TMT_Doc::kAbsent);

    // LoadXml replaces the content of the same object, so the earlier gdHead entry does not take
    // part in this lookup.
    doc->LoadXml(Doc("<Components><Component ID=\"edNA001\"><Hint>x</Hint></Component></Components>"));
    EXPECT_EQ(doc->GetComponentProperty("edNA001", "Hint"), "x");
    // An ID with quotes selects by its value, never as part of the selection.
    EXPECT_EQ(doc->GetComponentProperty("a' or '1'='1", "Hint"), TMT_Doc::kAbsent);
}

// CreateFrom raises on empty or malformed text, while LayoutDocFromText turns each such text into
// the empty template document, with an empty Components element.
TEST(MT_Doc, TextThatDoesNotLoadGivesAnEmptyDocument) {
    EXPECT_THROW(TMT_Doc::CreateFrom("<MT_User><Components>"), xml::EXmlError);
    EXPECT_THROW(TMT_Doc::CreateFrom(""), xml::EXmlError);
    for (const char* text : {"", "   ", "<MT_User><Components>", "not xml at all"}) {
        auto doc = LayoutDocFromText(text, nullptr);
        ASSERT_TRUE(doc) << text;
        EXPECT_TRUE(doc->Components()) << text;
        EXPECT_FALSE(doc->Components().first_child()) << text;
    }
}

// Case-insensitive false, 0, N and F hide; every other value, including empty, yes and -1, leaves
// the control shown. An edit is hidden as a widget, and a tab sheet through TabVisible.
TEST(MT_Doc, DCVisibleHidesForFalseZeroNAndFOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"false", false}, {"0", false}, {"N", false}, {"f", false}, {"n", false}, {"FALSE", false},
        {"Y", true},      {"1", true},  {"", true},   {"yes", true}, {"-1", true},
    };
    for (const auto& [value, visible] : cases) {
        LayoutWindow window;
        window.form.show();
        auto doc = TMT_Doc::CreateFrom(Doc(std::string("<Components><Component ID=\"edNA002\"><DCVisible>") + value +
                                           "</DCVisible></Component><Component ID=\"tbsHead2\"><DCVisible>" + value +
                                           "</DCVisible></Component></Components>"));
        doc->ApplyToForm(&window.form);
        EXPECT_EQ(!window.edNA002->isHidden(), visible) << value;
        EXPECT_EQ(window.tbsHead2->TabVisible(), visible) << value;
    }
}

// Head words in either language go to pnlHead, tail words go to pnlFoot, and a sheet's name or
// caption goes to that sheet; an unknown value keeps the edit on tbsHead1. Left is applied after
// the move in every case, and the caption label moves with its edit.
TEST(MT_Doc, ParentMovesToPanelsAndPages) {
    const std::tuple<std::string, const char*> cases[] = {
        {Gb("单头"), "pnlHead"}, {"Header", "pnlHead"}, {Gb("单尾"), "pnlFoot"}, {"Tail", "pnlFoot"},
        {"tbsHead2", "tbsHead2"}, {Gb("其他"), "tbsHead2"}, {"nowhere", "tbsHead1"},
    };
    for (const auto& [value, parent] : cases) {
        LayoutWindow window;
        auto doc = TMT_Doc::CreateFrom(
            Doc("<Components><Component ID=\"edNA001\"><Parent>" + value + "</Parent><Left>5</Left></Component></Components>"));
        doc->ApplyToForm(&window.form);
        ASSERT_TRUE(window.edNA001->parentWidget()) << value;
        EXPECT_EQ(window.edNA001->parentWidget()->objectName().toStdString(), parent) << value;
        EXPECT_EQ(window.edNA001->x(), 5) << value;
        // The caption label goes with its edit.
        EXPECT_EQ(window.edNA001->EditLabel()->parentWidget(), window.edNA001->parentWidget()) << value;
    }
}

// The form itself keeps no parent, a panel is never made its own parent, and the page control is
// not moved into one of its own sheets; each stays directly on the form.
TEST(MT_Doc, NothingMovesIntoItselfOrItsOwnControls) {
    LayoutWindow window;
    auto* pnlHead = window.pnlHead;
    auto doc = TMT_Doc::CreateFrom(Doc(
        "<Components><Component ID=\"frmRovi18\"><Parent>Header</Parent></Component>"
        "<Component ID=\"pnlHead\"><Parent>Header</Parent></Component>"
        "<Component ID=\"pgHead\"><Parent>tbsHead2</Parent></Component></Components>"));
    doc->ApplyToForm(&window.form);
    EXPECT_EQ(window.form.parentWidget(), nullptr);
    EXPECT_EQ(pnlHead->parentWidget(), &window.form);
    EXPECT_EQ(window.pgHead->parentWidget(), &window.form);
}

// DisplayLabel sets an edit's caption and Caption on the form's own ID sets the window title; the
// entry for edMissing names no control and is passed over without an error.
TEST(MT_Doc, CaptionsItemsAndTheFormItself) {
    LayoutWindow window;
    auto doc = TMT_Doc::CreateFrom(Doc(
        "<Components><Component ID=\"edNA002\"><DisplayLabel>" + Gb("类别名称") +
        "</DisplayLabel></Component><Component ID=\"cboUDF01\"><Items>A\n\n  \nB\tb\n</Items></Component>"
        "<Component ID=\"frmRovi18\"><Caption>" + Gb("身份") + "</Caption></Component>"
        "<Component ID=\"edMissing\"><Caption>x</Caption></Component></Components>"));
    doc->ApplyToForm(&window.form);
    EXPECT_EQ(window.edNA002->Caption(), U("类别名称"));
    EXPECT_EQ(window.form.windowTitle(), U("身份"));
    // A user-defined combo offers one item a line (text, tab, code), without the list's empty lines.
    EXPECT_EQ(window.cboUDF01->Items(), (QStringList{QStringLiteral("A"), QStringLiteral("B\tb")}));
}

// A Left value that is not a number is not skipped: ApplyToForm raises EConvertError.
TEST(MT_Doc, AValueThatDoesNotFitItsPropertyRaises) {
    LayoutWindow window;
    auto doc = TMT_Doc::CreateFrom(
        Doc("<Components><Component ID=\"edNA001\"><Left>left</Left></Component></Components>"));
    EXPECT_THROW(doc->ApplyToForm(&window.form), EConvertError);
}

// Each matching ID is cut to its last five characters and the results are joined by commas:
// edNA001 gives NA001, cboUDF01 gives UDF01, NB005C gives B005C, and NB002 is already five. A grid
// with no matches gives an empty string, and applying the form marks only the field of the edit
// whose Required is -1.
TEST(MT_Doc, RequiredListTakesTheLastFiveCharactersOfEachID) {
    LayoutWindow window;
    auto doc = TMT_Doc::CreateFrom(Doc(
        "<Components><Component ID=\"edNA001\"><Required>-1</Required></Component>"
        "<Component ID=\"edNA002\"><Required>0</Required></Component>"
        "<Component ID=\"cboUDF01\"><Required>-1</Required></Component></Components>"
        "<gdBody1><Field ID=\"NB002\"><Required>-1</Required></Field><Field ID=\"NB005C\"><Required>-1</Required>"
        "</Field></gdBody1>"));
    EXPECT_EQ(doc->RequiredFieldList("Components/*[Required='-1']"), "NA001,UDF01");
    EXPECT_EQ(doc->RequiredFieldList("gdBody1/*[Required='-1']"), "NB002,B005C");
    EXPECT_EQ(doc->RequiredFieldList("gdHead/*[Required='-1']"), "");
    doc->ApplyToForm(&window.form);
    EXPECT_TRUE(window.master.FieldByName("NA001").Required());
    EXPECT_FALSE(window.master.FieldByName("NA002").Required());
}

// From the gdHead entries, DisplayLabel renames a field, except a memo field, and DCVisible N
// hides UDF01.
TEST(MT_Doc, GridIndexesApplyInTheOrderOfTheirTexts) {
    LayoutWindow window;
    // Applied as 1 (NA003), 10 (NA001), 2 (UDF01): NA001 asks for a place past the end and goes last,
    // then UDF01 moves before it.
    auto doc = TMT_Doc::CreateFrom(Doc(
        "<gdHead><Field ID=\"NA001\"><Index>10</Index><DisplayLabel>" + Gb("代号") + "</DisplayLabel></Field>"
        "<Field ID=\"NA003\"><Index>1</Index></Field><Field ID=\"UDF01\"><Index>2</Index>"
        "<DCVisible>N</DCVisible></Field><Field ID=\"NA004\"><DisplayLabel>memo</DisplayLabel></Field></gdHead>"));
    doc->ApplyToGrid(window.grid, "gdHead");
    EXPECT_EQ(window.master.FieldByName("NA001").DisplayLabel(), Gb("代号"));
    // Memo fields are left alone.
    EXPECT_EQ(window.master.FieldByName("NA004").DisplayLabel(), "Note");
    EXPECT_FALSE(window.master.FieldByName("UDF01").Visible());
    std::vector<std::string> order;
    for (int i = 0; i < window.master.FieldCount(); ++i) {
        order.push_back(window.master.Fields(i).FieldName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"NA002", "NA003", "UDF01", "NA004", "NA001"}));
    // UDF01 is hidden, so it keeps its place in the field order but has no grid column.
    EXPECT_EQ(window.Columns(), (std::vector<std::string>{"NA002", "NA003", "NA004", "NA001"}));

    // A grid the document does not name is left as it is.
    doc->ApplyToGrid(window.grid, "gdBody1");
    EXPECT_EQ(window.Columns(), (std::vector<std::string>{"NA002", "NA003", "NA004", "NA001"}));
}

TEST(MT_Doc, ComboDefaultsFillTheFieldsOfVisibleBoundCombos) {
    LayoutWindow window;
    // Moving the combo onto the form, giving it a size and binding it to UDF01 makes it a visible,
    // bound combo; Append gives the dataset a current record to write the default into.
    window.cboUDF01->setParent(&window.form);
    window.cboUDF01->setGeometry(10, 10, 80, 22);
    window.cboUDF01->SetDataSource(&window.source);
    window.cboUDF01->SetDataField("UDF01");
    window.master.Append();
    auto doc = TMT_Doc::CreateFrom(Doc(
        "<Components><Component ID=\"cboUDF01\"><DefaultText>A1</DefaultText></Component></Components>"
        "<gdHead><Field ID=\"UDF01\"><ControlType>Combo</ControlType><DefaultText> B2</DefaultText></Field>"
        "<Field ID=\"NA002\"><ControlType>Combo</ControlType><DefaultText>no</DefaultText></Field></gdHead>"));
    std::vector<std::string> assigned;
    // FieldSetter replaces the plain assignment, so the test records each default in the order it
    // is applied and still sets the field.
    doc->FieldSetter = [&](data::Field& field, const std::string& text) {
        assigned.push_back(field.FieldName() + "=" + text);
        field.SetAsString(text);
    };
    doc->ApplyComboDefaults(&window.form);
    doc->ApplyGridComboDefaults(window.grid);
    // The form entry gives A1 and the grid's Combo entry for UDF01 gives " B2" with its leading
    // space kept; the Combo entry for NA002 assigns nothing.
    EXPECT_EQ(assigned, (std::vector<std::string>{"UDF01=A1", "UDF01= B2"}));
}

TEST(UserDefIni, DefaultsAreKeptByProgramAndEncodedKey) {
    test::TempDir dir;
    const std::string path = dir.Folder() + "UserDef.ini";
    TUserDefIni ini(path);
    // A key with no stored value reads as "<New>"; the key name joins program and key with an
    // underscore and writes '=' as $EQUAL$.
    EXPECT_EQ(ini.GetDefault("R", "A=B"), "<New>");
    EXPECT_EQ(TUserDefIni::KeyName("R", "A=B"), "R_A$EQUAL$B");

    ini.SetDefault("R", "A=B", "Format 1");
    ini.SetDefault("ROVR18", "01", "Standard");
    EXPECT_EQ(ini.GetDefault("R", "A=B"), "Format 1");
    // Lookups ignore case in both the program and the key.
    EXPECT_EQ(ini.GetDefault("r", "a=b"), "Format 1");
    EXPECT_NE(test::ReadFile(path).find("R_A$EQUAL$B=Format 1"), std::string::npos);
    EXPECT_NE(test::ReadFile(path).find("[VoucherFormatDef]"), std::string::npos);

    ini.SetDefault("R", "A=B", "Format 2");
    // A new object reading the same path sees "Format 2", so SetDefault writes the file and does
    // not only update memory.
    EXPECT_EQ(TUserDefIni(path).GetDefault("R", "A=B"), "Format 2");
    // Storing "<new>" reads back as "<New>", and the other program's key is not affected.
    ini.SetDefault("R", "A=B", "<new>");
    EXPECT_EQ(ini.GetDefault("R", "A=B"), "<New>");
    EXPECT_EQ(ini.GetDefault("ROVR18", "01"), "Standard");

    ini.DeleteDefault("ROVR18", "01");
    // The list is not reloaded by a delete; the file no longer has the key.
    EXPECT_EQ(ini.GetDefault("ROVR18", "01"), "Standard");
    EXPECT_EQ(TUserDefIni(path).GetDefault("ROVR18", "01"), "<New>");
}

} // namespace
} // namespace corvane
