// Conversion between simplified and traditional Chinese: round trips through
// the converter and the table-driven functions, the edge cases of the tables,
// variant arrays, whole windows and the extended BIG5 mapping.

#include "module/lang/CodeConverter.h"
#include "module/lang/CodeTables.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/Responder.h"

#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

using test::Gb;

// Encodes UTF-8 text into code page 950, the BIG5 page used throughout, so that expectations can
// be written as readable characters.
std::string Big5(std::string_view utf8) { return codepage::FromUtf8(utf8, "950"); }

// Characters with exactly one counterpart in the other script.
constexpr const char* kSimplified = "工资身份类别维护：员工与公司负担比例，津贴与扣款项目，金额的小数位数及进位方式。";
// Matches kSimplified character for character. Converting either string must give exactly the
// other, which only works because each character here has a single counterpart.
constexpr const char* kTraditional = "工資身份類別維護：員工與公司負擔比例，津貼與扣款項目，金額的小數位數及進位方式。";

// Reads the mapping file set at build time. A failed load is only a non-fatal expectation, so the
// tables are still returned and the calling test keeps running.
MappingTables ShippedTables() {
    MappingTables tables;
    EXPECT_TRUE(LoadMappingFile(CORVANE_LANGUAGE_FILE, tables));
    return tables;
}

// Fixture: every test starts with a converter set to modes 2 and 2. The registry variable points
// at a file inside the temporary directory that the fixture never writes.
class Converter : public testing::Test {
protected:
    Converter() { converter.SetModes(2, 2); }
    // Members are built in declaration order. The variable is therefore set before the converter
    // is constructed, and it is restored only after the converter is destroyed.
    test::TempDir dir;
    test::ScopedEnv store{"CORVANE_REGISTRY", (dir.Path() / "absent.ini").string()};
    TCodeConverter converter;
};

TEST_F(Converter, ParagraphRoundTripsThroughTheLibraryAndTheTables) {
    const std::string gb = Gb(kSimplified);
    const std::string big5 = Big5(kTraditional);
    // Mode 2 turns GB bytes into BIG5 and mode 1 does the reverse, as these two expectations show.
    EXPECT_EQ(converter.ConvertString(2, gb), big5);
    EXPECT_EQ(converter.ConvertString(1, big5), gb);

    // The table functions must give the same bytes as the converter, so both paths are held to one
    // result for the same paragraph.
    const MappingTables tables = ShippedTables();
    EXPECT_EQ(GBToBig5(gb, tables), big5);
    EXPECT_EQ(Big5ToGB(big5, tables), gb);
}

// One parameterised case. Run receives the shipped tables and may change its own copy before
// converting; Name only labels the case.
struct TableCase {
    const char* Name;
    std::function<std::string(const MappingTables&)> Run;
    std::string Expected;
};

// gtest uses this to print a parameter. Without it, a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.Name; }

class TableEdges : public testing::TestWithParam<TableCase> {};

TEST_P(TableEdges, Convert) {
    // Each case loads the file afresh, so no case can see what another case did to the tables.
    MappingTables tables = ShippedTables();
    EXPECT_EQ(GetParam().Run(tables), GetParam().Expected);
}

// Several cases expect exactly what the system conversion between 936 and 950 produces. In those
// cases the table lookup must give up and leave the pair to the system.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableEdges,
    testing::Values(
        TableCase{"euro to BIG5", [](const MappingTables& t) { return GBToBig5("\x80" "5", t); }, "\xA3\xE1" "5"},
        TableCase{"euro to GB", [](const MappingTables& t) { return Big5ToGB("5\xA3\xE1", t); }, "5\x80"},
        TableCase{"index equal to the table size uses the system",
                  [](const MappingTables& t) {
                      // Cutting the vector to exactly this index makes the index equal to the
                      // size. The lookup must treat that index as out of range and must not read
                      // one element past the end.
                      MappingTables shorter = t;
                      const int index = GbIndex(0xB0, 0xA1);
                      shorter.GbToBig5.resize(static_cast<size_t>(index));
                      return GBToBig5("\xB0\xA1", shorter);
                  },
                  codepage::Convert("\xB0\xA1", "936", "950")},
        TableCase{"blank entry uses the system",
                  [](const MappingTables& t) {
                      MappingTables blank = t;
                      // A zero entry counts as no mapping, even though the index is inside the
                      // table.
                      blank.GbToBig5[static_cast<size_t>(GbIndex(0xB0, 0xA1))] = 0;
                      return GBToBig5("\xB0\xA1", blank);
                  },
                  codepage::Convert("\xB0\xA1", "936", "950")},
        TableCase{"entry that is no BIG5 character uses the system",
                  [](const MappingTables& t) {
                      MappingTables odd = t;
                      // Both entries must be refused, because the expected text is the system's
                      // conversion of both pairs. 0x0041 has a zero high byte, so it is no
                      // double-byte code at all.
                      odd.GbToBig5[static_cast<size_t>(GbIndex(0xB0, 0xA1))] = 0x0041;  // "$0041"
                      odd.GbToBig5[static_cast<size_t>(GbIndex(0xB0, 0xA2))] = 0xA430;
                      return GBToBig5("\xB0\xA1\xB0\xA2", odd);
                  },
                  codepage::Convert("\xB0\xA1\xB0\xA2", "936", "950")},
        TableCase{"entry that is no GB character uses the system",
                  [](const MappingTables& t) {
                      MappingTables odd = t;
                      // The same check for the reverse table. 0xB07F has trail byte 0x7F, which
                      // the invalid-sequence cases further down also treat as no trail byte.
                      odd.Big5ToGb[static_cast<size_t>(Big5Index(0xA4, 0x40))] = 0x0041;
                      odd.Big5ToGb[static_cast<size_t>(Big5Index(0xA4, 0x41))] = 0xB07F;
                      return Big5ToGB("\xA4\x40\xA4\x41", odd);
                  },
                  codepage::Convert("\xA4\x40\xA4\x41", "950", "936")},
        TableCase{"text ending in a lead byte", [](const MappingTables& t) { return GBToBig5("ab\xB0", t); }, "ab?"},
        TableCase{"BIG5 text ending in a lead byte", [](const MappingTables& t) { return Big5ToGB("a\xA4", t); }, "a?"},
        TableCase{"ASCII stays", [](const MappingTables& t) { return GBToBig5("NA001 = '01'", t); }, "NA001 = '01'"},
        TableCase{"no tables at all", [](const MappingTables&) { return GBToBig5(Gb("类别"), MappingTables{}); },
                  Big5("类别")}),
    [](const testing::TestParamInfo<TableCase>& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so spaces in the
        // label have to become underscores before it can be registered.
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Worked example: GbIndex(168, 161) = 15792 + 161 - 15295 = 658. Big5Index(161, 161) = 63 shows
// that trail bytes 64..126 take slots 0..62 and 161 comes next. So trail 130, which falls between
// those ranges, gives -1, as does lead 129 or lead 128.
TEST(CodeTableIndexes, FormulasOfThePart) {
    EXPECT_EQ(GbIndex(161, 161), 0);
    EXPECT_EQ(GbIndex(129, 64), 8178);
    EXPECT_EQ(GbIndex(170, 64), 14290);
    EXPECT_EQ(GbIndex(168, 64), 22535);
    EXPECT_EQ(GbIndex(168, 161), 168 * 94 + 161 - 15295);
    EXPECT_EQ(GbIndex(128, 64), -1);
    EXPECT_EQ(Big5Index(161, 64), 0);
    EXPECT_EQ(Big5Index(161, 161), 63);
    EXPECT_EQ(Big5Index(161, 130), -1);
    EXPECT_EQ(Big5Index(129, 64), -1);
}

// As the expectations show, entries are taken in line order. Each line that starts with the
// section's prefix fills the next slot, and blank or unrelated lines fill none. A line without
// "=", a value that is not hex, a lowercase value, and a 200000-character key each fill their slot
// with 0. Both CRLF and LF line endings are read.
TEST(MappingFile, MalformedLinesReadAsBlankEntries) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "Language",
                    "[BIG5]\r\nBIG5A140=$A1A1\r\nBIG5A141=$zz\r\nBIG5A142\r\n\r\nnoise\r\nBIG5A143=$a1a1\r\n"
                    "[GB]\nGBB0A1=$B0A2\nGB=\nGB" + std::string(200000, 'x') + "\n");
    MappingTables tables;
    ASSERT_TRUE(LoadMappingFile((dir.Path() / "Language").string(), tables));
    EXPECT_EQ(tables.Big5ToGb, (std::vector<uint16_t>{0xA1A1, 0, 0, 0}));
    ASSERT_EQ(tables.GbToBig5.size(), 3u);
    EXPECT_EQ(tables.GbToBig5[0], 0xB0A2);
    EXPECT_EQ(tables.GbToBig5[2], 0);
    // A missing file makes the load return false.
    EXPECT_FALSE(LoadMappingFile((dir.Path() / "missing").string(), tables));
}

TEST(MappingFile, MissingFileShowsItsMessageOnceAndFallsBack) {
    test::TempDir dir;
    const std::filesystem::path client = dir.Path() / "client";
    const std::filesystem::path other = dir.Path() / "other";
    std::filesystem::create_directories(client);
    std::filesystem::create_directories(other);
    // The client path points at a directory that holds no Language file, so loading the tables
    // fails.
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + client.string() + "/\n");
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    std::vector<QString> messages;
    std::string convertedDuringMessage;
    // The responder records each message without showing a window. It also converts while the
    // message is still being reported, which checks that a second conversion does not wait on the
    // first.
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
        messages.push_back(request.Text);
        // Something converting while the message is up must not wait for the message.
        convertedDuringMessage = GBToBig5(Gb("类别"));
        return ui::mrOk;
    });
    // Clears the cached tables so that the next conversion looks for the file again under the
    // current configuration.
    ResetMappingTables();
    // Two conversions but one message: the missing file is reported once, and both calls fall back
    // to the system conversion.
    EXPECT_EQ(GBToBig5(Gb("类别")), Big5("类别"));
    EXPECT_EQ(GBToBig5(Gb("类别")), Big5("类别"));
    EXPECT_EQ(messages, std::vector<QString>{"Can't find file Language !!"});
    EXPECT_EQ(convertedDuringMessage, Big5("类别"));
    // The administrator finds in the alert log where the file was looked for.
    std::string log;
    // Every file in the client's Log directory is read, because the test does not fix the log
    // file's name.
    for (const auto& entry : std::filesystem::directory_iterator(client / "Log")) {
        log += test::ReadFile(entry.path());
    }
    EXPECT_NE(log.find("The mapping file Language is missing (looked for " + client.string() + "/Language"),
              std::string::npos)
        << log;

    // Later uses look again where the file was looked for, without reading the configuration again.
    const std::string mapping = test::ReadFile(CORVANE_LANGUAGE_FILE);
    // Changes one entry of the shipped file, so the output shows which file, if any, was read.
    std::string changed = mapping;
    const std::string entry = "GBB0A1=$B0DA";  // 啊 to 啊 in the shipped file
    ASSERT_NE(changed.find(entry), std::string::npos);
    changed.replace(changed.find(entry), entry.size(), "GBB0A1=$A4A4");  // 啊 to 一
    test::WriteFile(other / "Language", changed);
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + other.string() + "/\n");
    // The registry now points elsewhere, yet the result is still the system's. The configuration
    // is not read again, and the new path is never searched.
    EXPECT_EQ(GBToBig5("\xB0\xA1"), "\xB0\xDA");
    test::WriteFile(client / "Language", changed);
    // Once the changed file appears at the remembered path it is used. The next conversion looks
    // again there, and no second message is raised.
    EXPECT_EQ(GBToBig5("\xB0\xA1"), "\xA4\xA4");
    EXPECT_EQ(messages.size(), 1u);
    // Clears the tables loaded from the temporary directory so that later tests start without
    // them.
    ResetMappingTables();
}

TEST_F(Converter, VariantsAtEveryLevel) {
    // Nested arrays, a number and a null: conversion reaches into every level and leaves elements
    // that are not text as they are.
    const Variant nested = VarArrayOf({Gb("类别"), VarArrayOf({Gb("员工"), 5, VarArrayOf({Gb("金额")})}), Variant::Null()});
    const Variant converted = converter.ConvertText(2, nested);
    EXPECT_EQ(converted.At(0).ToString(), Big5("類別"));
    EXPECT_EQ(converted.At(1).At(0).ToString(), Big5("員工"));
    EXPECT_EQ(converted.At(1).At(1).ToInt(), 5);
    EXPECT_EQ(converted.At(1).At(2).At(0).ToString(), Big5("金額"));
    EXPECT_TRUE(converted.At(2).IsNull());

    // A two-dimensional array. The converted copy must keep the text addressed by two indices at
    // the same place.
    Variant grid = VarArrayCreate({0, 1, 1, 2});
    grid.At(1, 2) = Gb("项目");
    EXPECT_EQ(converter.ConvertText(2, grid).At(1, 2).ToString(), Big5("項目"));
    // A wide string is converted as Unicode text and comes back as a wide string.
    EXPECT_EQ(converter.ConvertText(2, Variant(u"类别")).ToWideString(), u"類別");

    // Mode 4 only chooses fonts; modes 0 and 3 convert nothing either.
    for (int mode : {0, 3, 4}) {
        // Comparing with the input shows that these modes return the variant unchanged, nested
        // levels included.
        EXPECT_EQ(converter.ConvertText(mode, nested), nested) << mode;
    }
    // The interface converts simplified to traditional, so storage is the reverse.
    EXPECT_EQ(converter.ToStorage(Variant(Big5("類別"))).ToString(), Gb("类别"));
    EXPECT_EQ(converter.ToDisplay(Variant(Gb("类别"))).ToString(), Big5("類別"));
    EXPECT_EQ(converter.DisplayToDB(Variant(Big5("類別"))).ToString(), Gb("类别"));
    EXPECT_EQ(converter.GBToBig5Text(""), "");
    EXPECT_EQ(converter.Big5ToGBText(Big5("類別")), Gb("类别"));
}

// With no registry file the converter has no translator, and ConvertText returns its input in
// either direction.
TEST(ConverterWithoutTranslator, LeavesEverythingAsItIs) {
    test::TempDir dir;
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "absent.ini").string());
    TCodeConverter converter;
    EXPECT_FALSE(converter.HasTranslator());
    const Variant text = Gb("类别");
    EXPECT_EQ(converter.ConvertText(1, text), text);
    EXPECT_EQ(converter.ConvertText(2, text), text);
    // The direct library calls need no interface conversion.
    EXPECT_EQ(converter.GBToBig5Text(Gb("类别")), Big5("類別"));
}

// Every mode sets the same font family. Modes 0, 1 and 4 give character set 134, and modes 2 and 3
// give 136.
TEST(ModeFonts, SimSunWithTheModesCharacterSet) {
    for (const auto& [mode, charset] : {std::pair{0, 134}, std::pair{1, 134}, std::pair{2, 136}, std::pair{3, 136},
                                        std::pair{4, 134}}) {
        QFont font("Arial");
        TCodeConverter::SetModeFont(mode, font);
        EXPECT_EQ(font.family(), "SimSun");
        EXPECT_EQ(TCodeConverter::ModeCharset(mode), charset);
    }
}

// A window with the kinds of components the converter visits.
struct SampleForm {
    // The object names are the ones the exclusion test lists. The combo selects its third item so
    // a test can check that converting the items keeps the selection.
    SampleForm() {
        form.setWindowTitle(QString::fromUtf8("身份类别"));
        label->setObjectName("lblCode");
        label->setToolTip(QString::fromUtf8("类别代码"));
        button->setObjectName("btnSave");
        combo->setObjectName("cboKind");
        combo->addItems({QString::fromUtf8("津贴"), QString::fromUtf8("扣款"), QString::fromUtf8("福利")});
        combo->setCurrentIndex(2);
        list->setObjectName("lvItems");
        list->setHeaderLabels({QString::fromUtf8("项目"), QString::fromUtf8("金额")});
        list->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8("员工"), QString::fromUtf8("负担")}));
        tree->setObjectName("tvTypes");
        auto* parent = new QTreeWidgetItem({QString::fromUtf8("类别")});
        parent->addChild(new QTreeWidgetItem({QString::fromUtf8("员工")}));
        tree->addTopLevelItem(parent);
    }
    QWidget form;
    // Each widget is owned by form through its Qt parent and is deleted with it. The raw pointers
    // are only for reading back.
    QLabel* label = new QLabel(QString::fromUtf8("代码"), &form);
    QPushButton* button = new QPushButton(QString::fromUtf8("保存"), &form);
    QComboBox* combo = new QComboBox(&form);
    QTreeWidget* list = new QTreeWidget(&form);
    QTreeWidget* tree = new QTreeWidget(&form);
};

TEST_F(Converter, WholeFormIsConvertedAndKeepsItsSelection) {
    SampleForm sample;
    converter.SystemCodePage = "950";
    converter.ConvertForm(&sample.form, false, true);
    EXPECT_EQ(sample.form.windowTitle(), QString::fromUtf8("身份類別"));
    EXPECT_EQ(sample.label->text(), QString::fromUtf8("代碼"));
    EXPECT_EQ(sample.label->toolTip(), QString::fromUtf8("類別代碼"));
    EXPECT_EQ(sample.label->font().family(), "SimSun");
    EXPECT_EQ(sample.button->text(), QString::fromUtf8("保存"));
    EXPECT_EQ(sample.combo->itemText(0), QString::fromUtf8("津貼"));
    // Rewriting the item texts must not move the selection, which stays on the third item.
    EXPECT_EQ(sample.combo->currentIndex(), 2);
    EXPECT_EQ(sample.list->headerItem()->text(0), QString::fromUtf8("項目"));
    EXPECT_EQ(sample.list->topLevelItem(0)->text(1), QString::fromUtf8("負擔"));
    EXPECT_EQ(sample.tree->topLevelItem(0)->child(0)->text(0), QString::fromUtf8("員工"));
}

TEST_F(Converter, ExclusionLinesLeaveWhatTheyName) {
    SampleForm sample;
    // A pair names a component and one of its properties, while a lone string names a whole
    // component. The list stores the pair joined by byte 0x03.
    const Variant data = VarArrayOf({VarArrayOf({"lblCode", "Caption"}), "cboKind"});
    converter.ConvertFormWithData(&sample.form, data, true);
    ASSERT_EQ(converter.ExclusionList.size(), 2u);
    EXPECT_EQ(converter.ExclusionList[0], "lblCode\x03" "Caption");
    // The caption stays; the hint is converted.
    EXPECT_EQ(sample.label->text(), QString::fromUtf8("代码"));
    EXPECT_EQ(sample.label->toolTip(), QString::fromUtf8("類別代碼"));
    // A line with only the name converts nothing on that component.
    EXPECT_EQ(sample.combo->itemText(0), QString::fromUtf8("津贴"));
    EXPECT_EQ(sample.button->text(), QString::fromUtf8("保存"));
}

TEST_F(Converter, ConvertedDialogCarriesCaptionAndSpaces) {
    QWidget form;
    form.setWindowTitle("Identity types");
    std::vector<ui::MessageDialogRequest> shown;
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
        shown.push_back(request);
        return ui::mrOk;
    });
    // An empty text shows nothing and returns mrNone, so the responder records only the second
    // call.
    EXPECT_EQ(converter.ShowConvertedDialog(&form, "", ui::MsgDlgType::Error, {ui::mbOK}), ui::mrNone);
    converter.UICodePage = "950";
    converter.SystemCodePage = "936";
    EXPECT_EQ(converter.ShowConvertedDialog(&form, Big5("保存失敗"), ui::MsgDlgType::Error, {ui::mbOK}), ui::mrOk);
    ASSERT_EQ(shown.size(), 1u);
    // The text is decoded with the UI code page and six spaces are appended. The caption comes
    // from the form's title, and the charset follows the UI code page.
    EXPECT_EQ(shown[0].Text, QString::fromUtf8("保存失敗      "));
    EXPECT_EQ(shown[0].Caption, "Identity types");
    EXPECT_EQ(shown[0].FontCharset, "BIG5");
}

// Double-byte sequences that the source code page does not define, or that
// are not a pair at all, through each path: one "?" per pair, both bytes
// consumed, and no stray ASCII byte ("@", "\", "A") left behind.
struct InvalidCase {
    const char* Name;
    bool FromGb;
    std::string Input;
    std::string Tables;
    std::string Library;
};

// The tables and the library are checked separately because their outputs differ when a lead byte
// is followed by a byte outside the trail range. For the other cases the two columns agree.
TEST(InvalidSequences, ExactOutputOfEveryPath) {
    MappingTables tables;
    ASSERT_TRUE(LoadMappingFile(CORVANE_LANGUAGE_FILE, tables));
    const TTranslator library;
    const InvalidCase cases[] = {
        {"BIG5 user-defined FA40", false, "a\xFA\x40" "b", "a?b", "a?b"},
        {"BIG5 user-defined FA5C, a backslash trail", false, "a\xFA\x5C" "b", "a?b", "a?b"},
        {"BIG5 undefined 8E41", false, "\x8E\x41", "?", "?"},
        {"BIG5 undefined pair with a high trail FAA1", false, "\xFA\xA1" "b", "?b", "?b"},
        {"BIG5 lead before a byte that is no trail", false, "\xA4\x30", "\xA4" "0", "?0"},
        {"BIG5 text ending in a lead byte", false, "b\xA4", "b?", "b?"},
        {"GB A140", true, "a\xA1\x40" "b", "a?b", "a?b"},
        {"GB user-defined AAA1 with a high trail", true, "\xAA\xA1" "b", "?b", "?b"},
        {"GB lead before a space", true, "\x81\x20" "b", "?b", "? b"},
        {"GB lead before DEL", true, "\x81\x7F" "b", "\x81\x7F" "b", "?\x7F" "b"},
        {"GB text ending in a lead byte", true, "b\xB0", "b?", "b?"},
    };
    // SCOPED_TRACE attaches the case name to any failure, because both expectations in the loop
    // share one source line.
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.FromGb ? GBToBig5(c.Input, tables) : Big5ToGB(c.Input, tables), c.Tables);
        EXPECT_EQ(c.FromGb ? library.GBtoBIG5(c.Input) : library.BIG5toGB(c.Input), c.Library);
    }
    // The system conversion itself: one "?" for an undefined pair.
    EXPECT_EQ(codepage::ToUtf16("\xFA\x40\xFA\x5C\xFA\xA1", "950"), u"???");
    EXPECT_EQ(codepage::ToUtf16("\xA1\x40" "@", "936"), u"?@");
}

// A window with every kind of component that holds text in its own parts.
struct TextForm {
    TextForm() {
        memo->setObjectName("mmoRemark");
        memo->setPlainText(QString::fromUtf8("员工负担\n公司负担"));
        rich->setObjectName("redNote");
        rich->setHtml(QString::fromUtf8("<p><b>项目</b>金额</p>"));
        combo->setObjectName("cboKind");
        combo->setEditable(true);
        combo->addItems({QString::fromUtf8("津贴"), QString::fromUtf8("扣款")});
        // Both the edit text and a tab use kTwice, so a text visited twice would show up in either
        // part.
        combo->setEditText(kTwice);
        pages->setObjectName("pgMain");
        page->setObjectName("tbsMain");
        pages->addTab(page, kTwice);
        pages->addTab(new QWidget(), QString::fromUtf8("明细"));
        // Selects the second tab so the test can check that conversion does not change the current
        // page.
        pages->setCurrentIndex(1);
        onPage->setObjectName("lblOnPage");
        grid->setObjectName("sgdItems");
        grid->setHorizontalHeaderLabels({QString::fromUtf8("项目"), kTwice});
        grid->setVerticalHeaderLabels({QString::fromUtf8("员工")});
        grid->setItem(0, 0, new QTableWidgetItem(QString::fromUtf8("负担")));
        action->setObjectName("miSave");
        tools->addAction(action);
    }
    // A text whose conversion converted again changes once more (幺 > 么 > 麼): converted twice shows.
    inline static const QString kTwice = QString::fromUtf8("幺");
    QWidget form;
    QPlainTextEdit* memo = new QPlainTextEdit(&form);
    QTextEdit* rich = new QTextEdit(&form);
    QComboBox* combo = new QComboBox(&form);
    QTabWidget* pages = new QTabWidget(&form);
    // The page starts without a parent. addTab reparents it into the tab widget, so it is deleted
    // along with the form.
    QWidget* page = new QWidget();
    QLabel* onPage = new QLabel(QString::fromUtf8("代码"), page);
    QTableWidget* grid = new QTableWidget(1, 2, &form);
    // The action comes first among the window's children, its tool bar button after it.
    QAction* action = new QAction(kTwice, &form);
    QToolBar* tools = new QToolBar(&form);
};

TEST_F(Converter, FormWithEditorsTabsAndGridsIsConvertedOnce) {
    // Converting twice must differ from converting once, otherwise the form test below could not
    // detect a second visit. The ASSERT stops the test if the tables lack that chain.
    const QString once = converter.ConvertWidgetText(2, TextForm::kTwice);
    ASSERT_NE(converter.ConvertWidgetText(2, once), once);
    TextForm sample;
    // Each text is expected to equal "once". A part reached twice, such as the tool button that
    // shows the action's text, would show the text converted twice.
    converter.ConvertForm(&sample.form, false, true);
    EXPECT_EQ(sample.memo->toPlainText(), QString::fromUtf8("員工負擔\n公司負擔"));
    EXPECT_EQ(sample.rich->toPlainText(), QString::fromUtf8("項目金額"));
    EXPECT_EQ(sample.combo->currentText(), once);
    EXPECT_EQ(sample.combo->itemText(1), QString::fromUtf8("扣款"));
    EXPECT_EQ(sample.pages->tabText(0), once);
    EXPECT_EQ(sample.pages->tabText(1), QString::fromUtf8("明細"));
    EXPECT_EQ(sample.pages->currentIndex(), 1);
    EXPECT_EQ(sample.onPage->text(), QString::fromUtf8("代碼"));
    EXPECT_EQ(sample.grid->horizontalHeaderItem(0)->text(), QString::fromUtf8("項目"));
    EXPECT_EQ(sample.grid->horizontalHeaderItem(1)->text(), once);
    EXPECT_EQ(sample.grid->verticalHeaderItem(0)->text(), QString::fromUtf8("員工"));
    EXPECT_EQ(sample.grid->item(0, 0)->text(), QString::fromUtf8("負擔"));
    EXPECT_EQ(sample.action->text(), once);
    auto* button = qobject_cast<QToolButton*>(sample.tools->widgetForAction(sample.action));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), once);
}

TEST_F(Converter, ExcludedComponentsKeepTheTextsOfTheirInnerParts) {
    TextForm sample;
    // "CBOKIND" still excludes cboKind, so names are compared without regard to case.
    const Variant data = VarArrayOf({"CBOKIND", "pgMain", "mmoRemark", VarArrayOf({"redNote", "Font"})});
    converter.ConvertFormWithData(&sample.form, data, true);
    EXPECT_EQ(sample.combo->currentText(), TextForm::kTwice);
    EXPECT_EQ(sample.combo->itemText(0), QString::fromUtf8("津贴"));
    EXPECT_EQ(sample.pages->tabText(0), TextForm::kTwice);
    EXPECT_EQ(sample.pages->tabText(1), QString::fromUtf8("明细"));
    EXPECT_EQ(sample.memo->toPlainText(), QString::fromUtf8("员工负担\n公司负担"));
    // A line with fields converts what it does not name.
    EXPECT_EQ(sample.rich->toPlainText(), QString::fromUtf8("項目金額"));
    // What an excluded page control holds on its pages is still converted.
    EXPECT_EQ(sample.onPage->text(), QString::fromUtf8("代碼"));
    EXPECT_EQ(sample.grid->horizontalHeaderItem(0)->text(), QString::fromUtf8("項目"));
}

// Each pair must decode to its code point, and that code point must encode back to the same two
// bytes.
TEST(ExtendedBig5, RulesInBothDirections) {
    struct Case {
        unsigned char Lead, Trail;
        char32_t Unicode;
    } cases[] = {{129, 128, 0xA001}, {254, 160, 0xC07E}, {163, 192, 0xC101}, {163, 223, 0xC120}, {163, 254, 0xC13F}};
    for (const Case& c : cases) {
        char32_t decoded = 0;
        ASSERT_TRUE(ExtendedBig5Decode(c.Lead, c.Trail, decoded));
        EXPECT_EQ(decoded, c.Unicode);
        unsigned char lead = 0;
        unsigned char trail = 0;
        ASSERT_TRUE(ExtendedBig5Encode(c.Unicode, lead, trail));
        EXPECT_EQ(lead, c.Lead);
        EXPECT_EQ(trail, c.Trail);
    }
    char32_t decoded = 0;
    // Pair 163/224, code point 0xC121 and ordinary pairs or characters are refused in both
    // directions.
    EXPECT_FALSE(ExtendedBig5Decode(163, 224, decoded));
    EXPECT_FALSE(ExtendedBig5Decode(0xA4, 0x40, decoded));
    unsigned char lead = 0;
    unsigned char trail = 0;
    EXPECT_FALSE(ExtendedBig5Encode(0xC121, lead, trail));
    EXPECT_FALSE(ExtendedBig5Encode(0x4E00, lead, trail));
}

TEST(ExtendedBig5, InstalledOnlyOnATraditionalSystemThatAllowsIt) {
    test::TempDir dir;
    // With UseKBIG5 set to 0, installation is refused on both the 936 and the 950 system code
    // page.
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nUseKBIG5=0\n");
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    {
        test::ScopedEnv acp("CORVANE_ACP", "936");
        EXPECT_FALSE(InstallExtendedBig5IfConfigured());
    }
    test::ScopedEnv acp("CORVANE_ACP", "950");
    EXPECT_FALSE(InstallExtendedBig5IfConfigured());
    // After rewriting the file without the switch, only the system code page decides, so on 950
    // the extension installs.
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=/x\n");
    const std::string userDefined = "\x81\x80";
    // Captured before installing so that the removal can later be checked against the system's own
    // reading.
    const std::u16string bySystem = codepage::ToUtf16(userDefined, "950");
    EXPECT_NE(bySystem, u"\xA001");
    ASSERT_TRUE(InstallExtendedBig5IfConfigured());
    // Every BIG5 conversion of the process now knows the user-defined characters.
    EXPECT_EQ(codepage::ToUtf16("a" + userDefined + Big5("類"), "950"), u"a\xA001類");
    EXPECT_EQ(codepage::FromUtf16(u"\xA001\xC101", "950"), "\x81\x80\xA3\xC0");
    // A lone byte 0x80 is one character; the pair after it is still read as a pair.
    EXPECT_EQ(codepage::ToUtf16("\x80" + userDefined, "950"), u"\x0080\xA001");
    EXPECT_EQ(codepage::ToUtf16("\xA4" "0" + userDefined, "950"), u"?0\xA001");
    // Removing the extension brings back the system's decoding, so later tests in the process see
    // the plain code page again.
    RemoveExtendedBig5();
    EXPECT_EQ(codepage::ToUtf16(userDefined, "950"), bySystem);
}

} // namespace
} // namespace corvane
