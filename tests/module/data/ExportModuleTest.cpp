// The spreadsheet exports of the data modules, read back with a real reader: the cells by field kind
// for each writer, the identity types alone and with their lines (labels, the decimals shown as their
// list text, shares as shown), every line of a large result, an empty result, a folder that cannot be
// made, and the dataset left where it was.

#include "tests/module/data/DataTestSupport.h"

#include "module/programs/rovi18/Rovi18CD.h"
#include "module/util/DocumentOpener.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"

#include "tests/support/WorkbookReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

// The window as the exports see it: a profile folder, messages recorded (UTF-8) and answered, the
// progress counted and the drop-down lists of the identity-type lines.
class RecordingSite : public IExportSite {
  public:
    explicit RecordingSite(std::string profile) : Profile(std::move(profile)) {}
    std::string ProfilePath() const override { return Profile; }
    // Dialog text is converted from code page 936 to UTF-8 before it is recorded, so tests compare
    // it with UTF-8 literals. The returned Answer lets each test choose how the open-document
    // question is answered.
    int ShowConvertedDialog(std::string_view text, ui::MsgDlgType, const std::vector<ui::MsgDlgBtn>&) override {
        Messages.push_back(codepage::ToUtf8(text, "936"));
        return Answer;
    }
    // Plain messages are stored as given, with no conversion, so a test can tell which of the two
    // paths a message came through.
    void ShowPlainMessage(std::string_view text) override { Messages.push_back(std::string(text)); }
    // Only the maximum of the latest start is kept. Starts counts the calls, so a test can check
    // that progress began exactly once.
    void StartProgress(std::string_view, int, int max) override {
        ++Starts;
        Maximum = max;
    }
    void StepProgress() override { ++Steps; }
    void FinishProgress() override { ++Finishes; }
    // Only the dataset named cdsBody1 (compared with SameText) gets the module's choice items for
    // the field; any other dataset gets an empty list.
    std::vector<std::string> DropDownItems(const data::DataSet& dataSet, std::string_view name) const override {
        return SameText(dataSet.Name(), "cdsBody1") ? TdmRovi18::ChoiceItems(name) : std::vector<std::string>();
    }

    std::string Profile;
    // The default answer is No, so nothing is opened unless a test sets mrYes.
    int Answer = ui::mrNo;
    std::vector<std::string> Messages;
    // Maximum starts at -1, which tells a test that no progress was ever started.
    int Starts = 0, Steps = 0, Finishes = 0, Maximum = -1;
};

// The exports written under the site's folder.
std::vector<fs::path> Written(const std::string& profile) {
    std::vector<fs::path> files;
    // The listing is not recursive: only files directly in c_data/DS are returned.
    const fs::path folder = fs::path(profile) / "c_data" / "DS";
    // Checked first because directory_iterator throws on a missing folder. An absent folder
    // therefore gives an empty list.
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

class Exports : public ::testing::Test {
  protected:
    // Members are built in declaration order. The window takes the site and makes the module, so
    // reordering site, window and module would pass on objects that are not yet built.
    Exports() : site(Transport::InProcess), window(site), module(window.Make<TdmRovi18>()) {}
    void SetUp() override {
        // Every test needs the server connection. An ASSERT in SetUp stops the test before any
        // dataset is opened.
        ASSERT_TRUE(module->ConnectServer());
        for (const char* share : {"NB003", "NB004"}) {
            // The two share fields of the lines get a percent edit mask. The formatted lines
            // export is expected to show them as masked text such as "20.00%".
            module->cdsBody1.FieldByName(share).SetEditMask("###.##%;1; ");
        }
    }
    // The one workbook the export wrote, read back.
    Workbook TheBook(bool outline = false) {
        const std::vector<fs::path> files = Written(exportSite.Profile);
        // Exactly one file is expected per export. On any other count an empty Workbook is
        // returned, so the caller's check on the sheet count fails instead of indexing.
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) {
            return {};
        }
        // The name must be ROVI18_ followed by fourteen digits and .xlsx.
        EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("ROVI18_[0-9]{14}\\.xlsx")))
            << files[0];
        Workbook book = outline ? ReadWorkbookOutline(files[0].string()) : ReadWorkbook(files[0].string());
        EXPECT_EQ(book.Error, "");
        // The file is removed so that the next case in a loop again finds exactly one file.
        fs::remove(files[0]);
        return book;
    }

    DemoSite site;
    Window window;
    std::unique_ptr<TdmRovi18> module;
    TempDir profile;
    // Declared after profile because it is built from profile.Folder(). Moving it above would read
    // a folder that is not yet made.
    RecordingSite exportSite{profile.Folder()};
    std::vector<std::string> opened;
    // Each path the export asks to open is recorded, and true is returned as if opening had
    // worked; the tests count these paths.
    ScopedDocumentOpener opener{[this](const std::string& path) {
        opened.push_back(path);
        return true;
    }};
};

// A result with a field of every kind, made in memory.
struct KindsResult {
    data::ClientDataSet rows{"cdsKinds"};
    KindsResult() {
        // The display label becomes the heading of column 1, which the tests read as "名称".
        rows.AddField("NAME", data::FieldType::String, 10).SetDisplayLabel(Gb("名称"));
        rows.AddField("CODE", data::FieldType::FixedChar, 4);
        rows.AddField("QTY", data::FieldType::Integer);
        rows.AddField("AMOUNT", data::FieldType::Float);
        rows.AddField("SHARE", data::FieldType::Float).SetEditMask("###.##%;1; ");
        rows.AddField("PRICE", data::FieldType::Currency);
        rows.AddField("ACTIVE", data::FieldType::Boolean);
        // An invisible field is left out of every export, so column 8 of the sheet stays empty.
        rows.AddField("HIDDEN", data::FieldType::String, 4).SetVisible(false);
        // Shown text is the value times 100, truncated to an int, plus "%". For example, 0.25
        // gives 25.0 and then "25%". A null gives an empty string.
        rows.FieldByName("SHARE").OnGetText = [](data::Field& field, std::string& text, bool) {
            text = field.IsNull() ? "" : std::to_string(static_cast<int>(field.AsFloat() * 100)) + "%";
        };
        // The name of the second row cannot be shown: its cell fails.
        rows.FieldByName("NAME").OnGetText = [](data::Field& field, std::string& text, bool) {
            if (field.AsString() == "broken") {
                throw Exception("cannot show");
            }
            text = field.AsString();
        };
        // All fields must be added before the dataset is created and rows appended.
        rows.CreateDataSet();
        // These values are traced in the expected first rows: QTY 12, AMOUNT 1234.5, SHARE 0.25
        // shown as "25%", PRICE 3.5, ACTIVE true shown as "Y".
        Add("first", "AB", 12, 1234.5, 0.25, 3.5, true);
        // Its NAME throws in OnGetText, so row 3 column 1 must read "Error!" while the other cells
        // of the row are still written.
        Add("broken", "CD", -3, -0.125, 0.5, -1, false);
    }
    void Add(const char* name, const char* code, int qty, double amount, double share, double price, bool active) {
        rows.Append();
        rows.FieldByName("NAME").SetAsString(name);
        rows.FieldByName("CODE").SetAsString(code);
        rows.FieldByName("QTY").SetAsInteger(qty);
        rows.FieldByName("AMOUNT").SetAsFloat(amount);
        rows.FieldByName("SHARE").SetAsFloat(share);
        // PRICE is a Currency field but is set through SetAsFloat.
        rows.FieldByName("PRICE").SetAsFloat(price);
        rows.FieldByName("ACTIVE").SetAsBoolean(active);
        rows.FieldByName("HIDDEN").SetAsString("no");
        rows.Post();
    }
};

// Each writer writes each kind of field as its table says; a cell that fails reads "Error!" in red
// and the export goes on.
TEST_F(Exports, CellsFollowTheFieldKindForEachWriter) {
    KindsResult result;
    // AMOUNT of cdsKinds is given decimal kind 2. The writer with decimals is expected to format
    // it "#,##0.00_ ", while PRICE gets seven decimals.
    module->NumberDisplay.SetDecimalKindFields(2, "cdsKinds:AMOUNT");
    struct Expect {
        // Number is compared only for type "n" cells and Text only for type "s" cells; Format is
        // compared for both.
        int Column;
        const char* Type;
        const char* Text;
        double Number;
        const char* Format;
    };
    struct Case {
        const char* Writer;
        std::function<bool()> Export;
        std::vector<Expect> FirstRow;
    } cases[] = {
        {"formatted with decimals",
         [&] { return module->ExportToExcel(result.rows, exportSite, true); },
         {{1, "s", "first", 0, "@"},
          {2, "s", "AB", 0, "@"},
          {3, "n", "", 12, "0_ "},
          {4, "n", "", 1234.5, "#,##0.00_ "},
          {5, "s", "25%", 0, "@"},
          {6, "n", "", 3.5, "#,##0.0000000_ "},
          {7, "s", "Y", 0, "@"}}},
        {"formatted without decimals",
         [&] { return module->ExportToExcel(result.rows, exportSite, false); },
         {{1, "s", "first", 0, "@"},
          {3, "n", "", 12, "0_ "},
          {4, "s", "1234.5", 0, "@"},
          {5, "s", "25%", 0, "@"},
          {7, "s", "Y", 0, "@"}}},
        {"formatted as text",
         [&] { return module->ExportToExcelAsText(result.rows, exportSite); },
         {{1, "s", "first", 0, "@"}, {3, "s", "12", 0, "@"}, {4, "s", "1234.5", 0, "@"}, {7, "s", "Y", 0, "@"}}},
        {"plain file",
         [&] { return module->ExportToXlsFile(result.rows, exportSite); },
         {{1, "s", "first", 0, "General"},
          {2, "s", "AB", 0, "General"},
          {3, "n", "", 12, "General"},
          {4, "n", "", 1234.5, "General"},
          {5, "n", "", 0.25, "General"},
          {6, "s", "3.5", 0, "General"},
          {7, "s", "Y", 0, "General"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Writer);
        // All cases share one result, so messages are cleared to leave only this export's open
        // question.
        exportSite.Messages.clear();
        ASSERT_TRUE(c.Export());
        ASSERT_EQ(exportSite.Messages.size(), 1u) << "the open question";
        EXPECT_NE(exportSite.Messages[0].find("是否打开文档?"), std::string::npos) << exportSite.Messages[0];
        const Workbook book = TheBook();
        ASSERT_EQ(book.Sheets.size(), 1u);
        const WorkbookSheet& sheet = book.Sheets[0];
        EXPECT_EQ(sheet.Name, "ROVI18");
        EXPECT_EQ(sheet.At(1, 1).Text, "名称");
        EXPECT_EQ(sheet.At(1, 7).Text, "ACTIVE");
        EXPECT_EQ(sheet.At(1, 8).Type, "") << "a hidden field is not exported";
        // Three rows: the heading plus the two data rows.
        EXPECT_EQ(sheet.Rows, 3);
        for (const Expect& e : c.FirstRow) {
            const WorkbookCell& cell = sheet.At(2, e.Column);
            EXPECT_EQ(cell.Type, e.Type) << "column " << e.Column;
            if (std::string(e.Type) == "s") {
                EXPECT_EQ(cell.Text, e.Text) << "column " << e.Column;
            } else {
                EXPECT_EQ(cell.Number, e.Number) << "column " << e.Column;
            }
            EXPECT_EQ(cell.NumberFormat, e.Format) << "column " << e.Column;
        }
        EXPECT_EQ(sheet.At(3, 7).Text, "N");
        EXPECT_EQ(sheet.At(3, 1).Text, "Error!");
        // The plain file writer is not expected to colour the failed cell, so the red check is
        // skipped for it.
        if (std::string(c.Writer) != "plain file") {
            EXPECT_EQ(sheet.At(3, 1).Colour, "FFFF0000");
        }
        EXPECT_EQ(sheet.At(3, 2).Text, "CD") << "the row goes on after the failed cell";
    }
    // Every case was answered No by default, so no file reaches the opener.
    EXPECT_TRUE(opened.empty()) << "answered No: nothing is opened";
}

TEST_F(Exports, TheIdentityTypesGoOutWithTheirLabelsAndTheDatasetStaysWhereItWas) {
    // The condition 1=1 loads every type. Next moves to record 2 so the test can check that the
    // export puts the cursor back there.
    module->ReopenWithCondition(module->cdsMain, "1=1", "");
    module->cdsMain.Next();
    exportSite.Answer = ui::mrYes;
    ASSERT_TRUE(module->ExportToXlsFile(module->cdsMain, exportSite));
    EXPECT_EQ(module->cdsMain.RecNo(), 2);
    EXPECT_EQ(exportSite.Starts, 1);
    // One step per exported row: three types give a maximum of 3 and three steps.
    EXPECT_EQ(exportSite.Maximum, 3);
    EXPECT_EQ(exportSite.Steps, 3);
    EXPECT_EQ(exportSite.Finishes, 1);
    ASSERT_EQ(opened.size(), 1u) << "answered Yes: the file is opened";
    ASSERT_EQ(exportSite.Messages.size(), 1u);
    // The open question must contain the same path that was handed to the opener.
    EXPECT_NE(exportSite.Messages[0].find(opened[0]), std::string::npos) << "the question names the file";
    const Workbook book = TheBook();
    ASSERT_EQ(book.Sheets.size(), 1u);
    const WorkbookSheet& sheet = book.Sheets[0];
    const char* heading[] = {"身份类型", "身份名称", "备注"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sheet.At(1, c + 1).Text, heading[c]);
    }
    // Only three fields of the types are shown, so column 4 is empty.
    EXPECT_EQ(sheet.At(1, 4).Type, "");
    EXPECT_EQ(sheet.At(2, 1).Text, "01");
    EXPECT_EQ(sheet.At(3, 2).Text, "临时员工");
    EXPECT_EQ(sheet.At(3, 3).Text, "按日计酬");
    EXPECT_EQ(sheet.At(4, 1).Text, "03");
    // Four rows: the heading plus three types.
    EXPECT_EQ(sheet.Rows, 4);
}

// The types with their lines: the type's key first, then the shown line fields; the decimals as their
// list text, the shares as shown.
TEST_F(Exports, TheTypesGoOutWithTheirLinesOneRowPerLine) {
    module->ReopenWithCondition(module->cdsMain, "1=1", "");
    // The cursor moves to the second type, "02", which must still be current after each export.
    module->cdsMain.Next();
    struct Case {
        const char* Writer;
        std::function<bool()> Export;
    } cases[] = {
        {"formatted", [&] { return module->ExportMasterDetailToExcel(module->cdsMain, module->cdsBody1, exportSite, true); }},
        {"plain file", [&] { return module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, exportSite); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Writer);
        // Steps are reset for each case. Maximum is overwritten by each start, so it needs no
        // reset.
        exportSite.Steps = 0;
        ASSERT_TRUE(c.Export());
        const char* pictures = std::getenv("CORVANE_SCREENSHOT_DIR");
        // The workbook is copied before TheBook reads and removes it.
        if (pictures && std::string(c.Writer) == "formatted") {
            // The screenshot script shows the workbook as a spreadsheet program does.
            const std::vector<fs::path> files = Written(exportSite.Profile);
            ASSERT_EQ(files.size(), 1u);
            fs::copy_file(files[0], fs::path(pictures) / "exported-identity-types.xlsx",
                          fs::copy_options::overwrite_existing);
        }
        EXPECT_EQ(module->cdsMain.FieldByName("NA001").AsString(), "02") << "the master did not move";
        // After the export the lines must again be those of the current type: one line for "02".
        EXPECT_EQ(module->cdsBody1.RecordCount(), 1) << "the lines are the current type's";
        // Four lines in all are expected: three under "01" and one under "02", one step each.
        EXPECT_EQ(exportSite.Maximum, 4);
        EXPECT_EQ(exportSite.Steps, 4);
        const Workbook book = TheBook();
        ASSERT_EQ(book.Sheets.size(), 1u);
        const WorkbookSheet& sheet = book.Sheets[0];
        const char* heading[] = {"身份类型", "福利金编号", "福利金名称", "员工负担比率", "资方负担比率",
                                 "基数类型", "基数名称", "金额取位", "进位原则", "备注"};
        for (int col = 0; col < 10; ++col) {
            EXPECT_EQ(sheet.At(1, col + 1).Text, heading[col]) << col;
        }
        EXPECT_EQ(sheet.At(1, 11).Type, "") << "the hidden line fields stay out";
        // Five rows: the heading plus one row per line.
        EXPECT_EQ(sheet.Rows, 5);
        const char* types[] = {"01", "01", "01", "02"};
        const char* items[] = {"D001", "D002", "D003", "D001"};
        for (int line = 0; line < 4; ++line) {
            EXPECT_EQ(sheet.At(line + 2, 1).Text, types[line]);
            EXPECT_EQ(sheet.At(line + 2, 2).Text, items[line]);
        }
        // Row 4 is the third line of "01". Its decimals field is written as its list text, code
        // and label, not as the bare code.
        EXPECT_EQ(sheet.At(4, 8).Text, "2:小数二位");
        EXPECT_EQ(sheet.At(2, 8).Text, "0:整数");
        EXPECT_EQ(sheet.At(4, 9).Text, "1:无条件进位");
        // A reader sees whole labels and names: "员工负担比率" and "劳保投保薪资" take twelve widths.
        EXPECT_GE(sheet.Widths.count(4) ? sheet.Widths.at(4) : 0, 12) << "a label";
        EXPECT_GE(sheet.Widths.count(7) ? sheet.Widths.at(7) : 0, 12) << "a name";
        // No width entry for column 1 means the writer set no width there.
        EXPECT_EQ(sheet.Widths.count(1), 0u) << "a short column keeps the default width";
        if (std::string(c.Writer) == "formatted") {
            // The formatted writer shows the shares through their percent edit mask.
            EXPECT_EQ(sheet.At(2, 4).Text, "20.00%");
            EXPECT_EQ(sheet.At(4, 5).Text, "6.00%");
        } else {
            // The plain file writes the share as the stored number.
            EXPECT_EQ(sheet.At(2, 4).Number, 0.2);
        }
    }
}

TEST_F(Exports, AnEmptyResultWritesNothing) {
    // The condition 1=2 gives no rows, so every export below has nothing to write.
    module->ReopenWithCondition(module->cdsMain, "1=2", "");
    EXPECT_TRUE(module->ExportToExcel(module->cdsMain, exportSite, true));
    EXPECT_TRUE(module->ExportToXlsFile(module->cdsMain, exportSite));
    EXPECT_TRUE(module->ExportMasterDetailToExcel(module->cdsMain, module->cdsBody1, exportSite, true));
    EXPECT_TRUE(module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, exportSite));
    EXPECT_TRUE(exportSite.Messages.empty());
    EXPECT_EQ(exportSite.Starts, 0);
    // Not even the c_data folder is made when there is nothing to write.
    EXPECT_FALSE(fs::exists(profile.Path() / "c_data"));
}

// A folder that cannot be made is told with its path, and nothing is written.
TEST_F(Exports, AFolderThatCannotBeMadeIsToldAndNothingIsWritten) {
    module->ReopenWithCondition(module->cdsMain, "1=1", "");
    // A regular file named c_data stops the DS folder beneath it from being made.
    WriteFile(profile.Path() / "c_data", "a file where the folder should be");
    struct Case {
        const char* Writer;
        std::function<bool()> Export;
        const char* Message;
    } cases[] = {
        {"formatted", [&] { return module->ExportToExcel(module->cdsMain, exportSite, true); }, "创建目录"},
        {"as text", [&] { return module->ExportToExcelAsText(module->cdsMain, exportSite); }, "创建目录："},
        {"plain file", [&] { return module->ExportToXlsFile(module->cdsMain, exportSite); }, "创建目录："},
        {"lines", [&] { return module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, exportSite); },
         "创建目录："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Writer);
        exportSite.Messages.clear();
        // The exports still return true after the folder fails.
        EXPECT_TRUE(c.Export());
        ASSERT_EQ(exportSite.Messages.size(), 1u);
        const std::string& text = exportSite.Messages[0];
        // rfind from position 0 checks that the message starts with the expected prefix.
        EXPECT_EQ(text.rfind(c.Message, 0), 0u) << text;
        EXPECT_NE(text.find((profile.Path() / "c_data" / "DS").string()), std::string::npos) << text;
        EXPECT_NE(text.find("失败!"), std::string::npos) << text;
    }
    EXPECT_TRUE(fs::is_regular_file(profile.Path() / "c_data"));
    // The profile folder must hold only the blocking file, so no other folder or file was left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(profile.Path()), fs::directory_iterator()), 1);
}

// A workbook that cannot be started is told once, in the interface's code page: the text the window
// looked up (converted by it) is not converted a second time.
TEST_F(Exports, AWorkbookThatCannotBeStartedIsToldConvertedOnce) {
    module->ReopenWithCondition(module->cdsMain, "1=1", "");
    window.owner.Tagging = true;
    // Connecting the spreadsheet object throws, so no workbook can be started.
    module->OLEExcel1.BeforeConnect = [] { throw std::runtime_error("no spreadsheet writer"); };
    module->ExportToExcel(module->cdsMain, exportSite, true);
    ASSERT_EQ(exportSite.Messages.size(), 1u);
    // Exactly one message is expected, equal to this UTF-8 text. A second conversion of text that
    // was already converted would not match it.
    EXPECT_EQ(exportSite.Messages[0], "d:创建新的 EXCEL 文件");
    // No file may be left after the failed start.
    EXPECT_TRUE(Written(exportSite.Profile).empty());
}

// Far more lines than the old format's 65,535: every one is written and no limit is told.
TEST_F(Exports, EveryLineOfALargeResultIsWritten) {
    // Seven types, L1 to L7.
    site.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('L1','l1',0),('L2','l2',0),('L3','l3',0),"
              "('L4','l4',0),('L5','l5',0),('L6','l6',0),('L7','l7',0)");
    // The recursive query counts i from 0 to 9999, giving 10,000 lines for each of the seven
    // types: 70,000 lines. NB002 is the count padded to four digits.
    site.Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
              "INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) "
              "SELECT t.NA001, printf('%04d', n.i), 0.1, 0.2, '01', '2', '0', 'line ' || n.i, 0 "
              "FROM n, PALNA t WHERE t.NA001 LIKE 'L%'");
    module->ReopenWithCondition(module->cdsMain, "NA001 LIKE 'L%'", "");
    ASSERT_TRUE(module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, exportSite));
    // The master cursor must be back on its first record after the export.
    EXPECT_EQ(module->cdsMain.RecNo(), 1);
    // One progress step per line: 7 × 10,000 = 70,000.
    EXPECT_EQ(exportSite.Maximum, 70000);
    EXPECT_EQ(exportSite.Steps, 70000);
    // A single message, the open question, means no row limit was reported.
    ASSERT_EQ(exportSite.Messages.size(), 1u) << "only the open question: no limit was reached";
    // The outline reader is requested for this large book.
    const Workbook book = TheBook(true);
    ASSERT_EQ(book.Sheets.size(), 1u);
    const WorkbookSheet& sheet = book.Sheets[0];
    // 70,001 rows: the heading plus every line, more than 65,535.
    EXPECT_EQ(sheet.Rows, 70001);
    EXPECT_EQ(sheet.At(2, 1).Text, "L1");
    EXPECT_EQ(sheet.At(2, 2).Text, "0000");
    EXPECT_EQ(sheet.At(70001, 1).Text, "L7");
    EXPECT_EQ(sheet.At(70001, 2).Text, "9999");
    EXPECT_EQ(sheet.At(70001, 10).Text, "line 9999");
}

} // namespace
} // namespace corvane::test
