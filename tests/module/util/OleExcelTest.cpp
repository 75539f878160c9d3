// The two spreadsheet writers, read back with a real reader: the number formats of the formatted
// writer, its fonts, a negative number in red and a failed cell as "Error!", texts of code pages 936
// and 950 as their Unicode characters, a text longer than a cell cut after a whole character with a
// note, rows past one sheet going on on the next, and a failed save that leaves no file behind.

#include "module/util/DocumentOpener.h"
#include "module/util/OleExcel.h"
#include "module/util/XLSExport.h"
#include "platform/sys/CodePage.h"

#include "tests/support/TestSupport.h"
#include "tests/support/WorkbookReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Each case sets the three inputs on a fresh writer and compares the pattern. The thousand sign
// ',' turns the integer part "0" into "#,##0", and Decimals adds that many zeros after a point.
// For example, tp_Number2 with 3 decimals and no sign gives "0.000_);(0.000)". Types 1 and 2 give
// the same pattern, with negatives in brackets. Type 3 repeats the positive part, with no minus.
// Type 4 is one section ending "_ ". Type 5 adds "-" and a trailing space to a second section.
TEST(BuildNumberFormat, FollowsTheNumberTypeTheDecimalsAndTheThousandSign) {
    struct Case {
        TNumberType Type;
        int Decimals;
        const char* ThousandSign;
        const char* Expected;
    } cases[] = {
        {TNumberType::tp_Number1, 2, ",", "#,##0.00_);(#,##0.00)"},
        {TNumberType::tp_Number2, 2, ",", "#,##0.00_);(#,##0.00)"},
        {TNumberType::tp_Number3, 2, ",", "#,##0.00;#,##0.00"},
        {TNumberType::tp_Number4, 2, ",", "#,##0.00_ "},
        {TNumberType::tp_Number5, 2, ",", "#,##0.00_ ;-#,##0.00 "},
        {TNumberType::tp_Number1, 0, "", "0_);(0)"},
        {TNumberType::tp_Number2, 3, "", "0.000_);(0.000)"},
        {TNumberType::tp_Number3, 0, "", "0;0"},
        {TNumberType::tp_Number4, 1, "", "0.0_ "},
        {TNumberType::tp_Number5, 0, "", "0_ ;-0 "},
        {TNumberType::tp_Number4, 0, ",", "#,##0_ "},
    };
    // A new TOLEExcel per case keeps a setting of one case from reaching the next.
    for (const Case& c : cases) {
        TOLEExcel excel;
        excel.NumberType = c.Type;
        // Decimals is an int16_t field, so the table's int is narrowed here.
        excel.Decimals = static_cast<int16_t>(c.Decimals);
        excel.ThousandSign = c.ThousandSign;
        // The streamed text names the failing case, with the type as its integer.
        EXPECT_EQ(excel.BuildNumberFormat(), c.Expected)
            << static_cast<int>(c.Type) << " " << c.Decimals << " '" << c.ThousandSign << "'";
    }
}

// With only Decimals set to 2, the pattern equals the table's tp_Number4 case with ',' and 2
// decimals, so the defaults act as that type and sign.
TEST(BuildNumberFormat, DefaultsGiveTheGroupedTwoDecimalPatternForTwoDecimals) {
    TOLEExcel excel;
    EXPECT_TRUE(excel.AutoCloseExcel);
    EXPECT_TRUE(excel.ExceptRaise);
    EXPECT_FALSE(excel.Visible);
    EXPECT_EQ(excel.DecimalSeparator, '.');
    // The later code-page tests overwrite this default to choose how the byte texts are converted.
    EXPECT_EQ(excel.UICodePage, "936");
    excel.Decimals = 2;
    EXPECT_EQ(excel.BuildNumberFormat(), "#,##0.00_ ");
}

// The result is 0 when the two values are within the tolerance, 1 when A is below B, and -1 when A
// is above. A gap of 5e-9 counts as equal but 1e-7 does not, so the tolerance lies between them.
TEST(CompareFloat, EqualWithinTheToleranceOtherwiseBySign) {
    struct Case {
        double A, B;
        int Expected;
    } cases[] = {{1.0, 1.0 + 5e-9, 0}, {1.0, 1.1, 1}, {1.1, 1.0, -1}, {-2.0, -2.0, 0}, {0.0, 1e-7, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(TOLEExcel::CompareFloat(c.A, c.B), c.Expected) << c.A << " " << c.B;
    }
}

class Writers : public ::testing::Test {
  protected:
    // The library's temporary files go to a folder of the test's, to see that none stays behind.
    test::TempDir dir;
    test::TempDir scratch;
    // The members are built in declaration order, so scratch exists before its path is put into
    // TMPDIR.
    test::ScopedEnv tmp{"TMPDIR", scratch.Path().string()};
    // Opening a document is replaced by this lambda, which only records the path and reports
    // success. The tests can then check SetVisible without starting any program.
    ScopedDocumentOpener opener{[this](const std::string& path) {
        Opened.push_back(path);
        return true;
    }};
    std::vector<std::string> Opened;

    std::string PathOf(const std::string& name) const { return dir.Folder() + name; }
    static bool IsEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }
};

TEST_F(Writers, FormattedCellsReadBackWithTheirFormatsFontsAndColours) {
    TOLEExcel excel;
    excel.Connect(true);
    excel.NewWorkbook();
    excel.SetSheetName("ROVI18");
    // The four flags read back as bold, italic, underline and strike-out.
    TExcelFont font{test::Gb("宋体"), 11, true, true, true, true};
    // A text cell written with true reads back with the text format "@"; the cell written with
    // false gets "General".
    excel.SetCellText(1, 1, &font, true, test::Gb("身份类型"));
    excel.SetCellText(1, 2, nullptr, false, "plain");
    // This integer is written before Decimals is set, and it reads back as "0_ ".
    excel.SetCellInteger(2, 1, true, 42);
    // The format is taken when a cell is written. Here cell 2,2 gets two decimals under the
    // default type, and cell 2,3 later gets tp_Number5 with none.
    excel.Decimals = 2;
    excel.SetCellFloat(2, 2, &font, true, -1234.5);
    excel.NumberType = TNumberType::tp_Number5;
    excel.Decimals = 0;
    excel.SetCellFloat(2, 3, nullptr, true, 7);
    excel.SetCellGeneral(2, 4, 0.25);
    // The error cell reads back as "Error!" in red, although no font is passed.
    excel.SetCellError(2, 5);
    const std::string path = PathOf("formats.xlsx");
    excel.SaveAs(path);
    // Showing the application after SaveAs hands the saved path to the recording opener.
    excel.SetVisible(true);
    EXPECT_EQ(Opened, std::vector<std::string>{path}) << "showing the application opens the saved workbook";

    const test::Workbook book = test::ReadWorkbook(path);
    ASSERT_EQ(book.Error, "");
    ASSERT_EQ(book.Sheets.size(), 1u);
    const test::WorkbookSheet& sheet = book.Sheets[0];
    EXPECT_EQ(sheet.Name, "ROVI18");
    const test::WorkbookCell& label = sheet.At(1, 1);
    EXPECT_EQ(label.Type, "s");
    EXPECT_EQ(label.Text, "身份类型");
    EXPECT_EQ(label.NumberFormat, "@");
    EXPECT_TRUE(label.Bold && label.Italic && label.Underline && label.StrikeOut);
    EXPECT_EQ(label.FontName, "宋体");
    EXPECT_EQ(label.FontSize, 11);
    EXPECT_EQ(sheet.At(1, 2).Text, "plain");
    EXPECT_EQ(sheet.At(1, 2).NumberFormat, "General");
    const test::WorkbookCell& integer = sheet.At(2, 1);
    EXPECT_EQ(integer.Type, "n");
    EXPECT_EQ(integer.Number, 42);
    EXPECT_EQ(integer.NumberFormat, "0_ ");
    const test::WorkbookCell& negative = sheet.At(2, 2);
    EXPECT_EQ(negative.Number, -1234.5);
    EXPECT_EQ(negative.NumberFormat, "#,##0.00_ ");
    EXPECT_EQ(negative.Colour, "FFFF0000") << "a negative number is red";
    EXPECT_EQ(sheet.At(2, 3).NumberFormat, "#,##0_ ;-#,##0 ");
    EXPECT_EQ(sheet.At(2, 3).Colour, "") << "without a font the colour stays automatic";
    EXPECT_EQ(sheet.At(2, 4).NumberFormat, "General");
    EXPECT_EQ(sheet.At(2, 4).Number, 0.25);
    EXPECT_EQ(sheet.At(2, 5).Text, "Error!");
    EXPECT_EQ(sheet.At(2, 5).Colour, "FFFF0000");
    // An empty TMPDIR folder shows that the save removed whatever temporary files it made.
    EXPECT_TRUE(IsEmptyFolder(scratch.Path()));
}

// Every character of a 3,000-character text of each Chinese code page arrives as the character the
// code page means.
TEST_F(Writers, TextsOfTheChineseCodePagesArriveAsTheirUnicodeCharacters) {
    struct Case {
        const char* CodePage;
        unsigned LeadFirst, LeadLast;
        std::vector<std::pair<unsigned, unsigned>> Trails;
        const char* Known; // the first double-byte character of the census
    } cases[] = {
        {"936", 0xB0, 0xF7, {{0xA1, 0xFE}}, "啊"},
        {"950", 0xA4, 0xC6, {{0x40, 0x7E}, {0xA1, 0xFE}}, "一"},
    };
    for (const Case& c : cases) {
        std::string text;
        int count = 0;
        // The 936 case has 94 trail bytes per lead, so it fills 31 leads (2,914 characters) and
        // stops 86 into the next. The 950 case has 63 + 94 = 157 per lead, so it fills 19 leads
        // (2,983) and stops 17 into the first trail range of the 20th.
        for (unsigned lead = c.LeadFirst; lead <= c.LeadLast && count < 3000; ++lead) {
            for (const auto& [first, last] : c.Trails) {
                // The count test is in this innermost loop, so the census stops at exactly 3,000
                // even in the middle of a lead. A second trail range that starts after the stop
                // adds nothing.
                for (unsigned trail = first; trail <= last && count < 3000; ++trail) {
                    text += static_cast<char>(lead);
                    text += static_cast<char>(trail);
                    ++count;
                }
            }
        }
        ASSERT_EQ(count, 3000);
        const std::u16string expected = codepage::ToUtf16(text, c.CodePage);
        // These checks make sure the census is sound before it is written: 3,000 characters, all
        // distinct, and none a question mark.
        ASSERT_EQ(expected.size(), 3000u);
        EXPECT_EQ(std::u16string_view(expected).find(u'?'), std::u16string_view::npos);
        EXPECT_EQ(std::set<char16_t>(expected.begin(), expected.end()).size(), 3000u);

        TOLEExcel excel;
        // The formatted writer takes the code page through UICodePage; the plain writer below
        // takes it as a constructor argument.
        excel.UICodePage = c.CodePage;
        excel.Connect(true);
        excel.NewWorkbook();
        excel.SetCellText(1, 1, nullptr, true, text);
        const std::string path = PathOf(std::string("census") + c.CodePage + ".xlsx");
        excel.SaveAs(path);
        TXLSExport file(PathOf(std::string("plain") + c.CodePage + ".xlsx"), c.CodePage);
        ASSERT_TRUE(file.OpenStream());
        file.WriteText(0, 0, text);
        file.CloseStream();

        // Both files must give back the same characters. ASSERT stops at the first mismatch and
        // names its index.
        for (const std::string& written : {path, file.FileName()}) {
            const test::Workbook book = test::ReadWorkbook(written);
            ASSERT_EQ(book.Error, "");
            const std::u16string read = codepage::Utf8ToUtf16(book.Sheets.at(0).At(1, 1).Text);
            ASSERT_EQ(read.size(), expected.size()) << written;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(read[i], expected[i]) << c.CodePage << " character " << i;
            }
            EXPECT_EQ(codepage::Utf16ToUtf8(read.substr(0, 1)), c.Known);
        }
    }
}

TEST_F(Writers, ATextLongerThanACellIsCutAfterAWholeCharacterWithANote) {
    // 40,000 characters of two bytes each, with a one-byte character first so that the cut does not
    // fall on an even byte.
    std::string text = "x";
    // The loop starts at 1, so with the leading "x" the text has 40,000 characters and 79,999
    // bytes.
    for (int i = 1; i < 40000; ++i) {
        text += test::Gb(i % 2 ? "汉" : "字");
    }
    TXLSExport file(PathOf("long.xlsx"), "936");
    ASSERT_TRUE(file.OpenStream());
    file.WriteText(0, 0, text);
    file.WriteText(1, 0, "short");
    file.CloseStream();
    const test::Workbook book = test::ReadWorkbook(file.FileName());
    ASSERT_EQ(book.Error, "");
    const test::WorkbookCell& cell = book.Sheets.at(0).At(1, 1);
    const std::u16string read = codepage::Utf8ToUtf16(cell.Text);
    ASSERT_EQ(read.size(), TXlsxBook::kCellChars);
    // Keeping k characters cuts after 1 + 2(k − 1) bytes, an odd offset. Matching the prefix of
    // the converted whole text shows that the cut fell between characters.
    EXPECT_EQ(read, codepage::ToUtf16(text, "936").substr(0, TXlsxBook::kCellChars));
    // The note carries both the full length and the number 32767.
    EXPECT_NE(cell.Note.find("40000"), std::string::npos) << cell.Note;
    EXPECT_NE(cell.Note.find("32767"), std::string::npos) << cell.Note;
    // Only the cut cell gets a note.
    EXPECT_EQ(book.Sheets.at(0).At(2, 1).Note, "");
}

// Rows past what a sheet holds go on on the next sheet, which repeats the heading; none is lost.
TEST_F(Writers, RowsPastOneSheetGoOnOnTheNextWithTheHeadingRepeated) {
    TOLEExcel excel;
    excel.SheetRows = 5; // the heading and four rows a sheet
    excel.Connect(true);
    excel.NewWorkbook();
    excel.SetSheetName(test::Gb("身份类型:导出"));
    excel.SetCellText(1, 1, nullptr, true, "code");
    excel.SetCellText(1, 2, nullptr, true, "value");
    // These are ten rows below the heading. At four rows a sheet, R0–R3 go on the first sheet,
    // R4–R7 on the second and R8–R9 on the third, which gives the three sheets checked below.
    for (int i = 0; i < 10; ++i) {
        excel.SetCellText(2 + i, 1, nullptr, true, "R" + std::to_string(i));
        excel.SetCellInteger(2 + i, 2, true, i);
    }
    const std::string path = PathOf("sheets.xlsx");
    excel.SaveAs(path);
    const test::Workbook book = test::ReadWorkbook(path);
    ASSERT_EQ(book.Error, "");
    ASSERT_EQ(book.Sheets.size(), 3u);
    // The ':' of the given name comes back as '_', and the later sheets add " (2)" and " (3)".
    const char* names[] = {"身份类型_导出", "身份类型_导出 (2)", "身份类型_导出 (3)"};
    int next = 0;
    for (size_t s = 0; s < book.Sheets.size(); ++s) {
        const test::WorkbookSheet& sheet = book.Sheets[s];
        EXPECT_EQ(sheet.Name, names[s]);
        EXPECT_EQ(sheet.At(1, 1).Text, "code");
        EXPECT_EQ(sheet.At(1, 2).Text, "value");
        // next runs across all sheets. Reaching 10 at the end shows that every row arrived once
        // and in order.
        for (int row = 2; row <= sheet.Rows; ++row, ++next) {
            EXPECT_EQ(sheet.At(row, 1).Text, "R" + std::to_string(next));
            EXPECT_EQ(sheet.At(row, 2).Number, next);
        }
    }
    EXPECT_EQ(next, 10);
}

TEST_F(Writers, TheFileWriterWritesTypedCellsWithoutFormats) {
    // A known umask of 022 fixes which permissions a new file of the user gets, so group read can
    // be expected. The old mask is put back at the end.
    const mode_t mask = ::umask(022);
    TXLSExport file(PathOf("plain.xlsx"), "936");
    ASSERT_TRUE(file.OpenStream());
    file.SetSheetName("ROVI18");
    file.WriteText(0, 0, test::Gb("比率"));
    file.WriteNumber(1, 0, 0.125);
    file.WriteText(1, 1, "");
    file.CloseStream();
    const test::Workbook book = test::ReadWorkbook(file.FileName());
    ASSERT_EQ(book.Error, "");
    const test::WorkbookSheet& sheet = book.Sheets.at(0);
    EXPECT_EQ(sheet.Name, "ROVI18");
    EXPECT_EQ(sheet.At(1, 1).Text, "比率");
    EXPECT_EQ(sheet.At(2, 1).Type, "n");
    EXPECT_EQ(sheet.At(2, 1).Number, 0.125);
    EXPECT_EQ(sheet.At(2, 1).NumberFormat, "General");
    // The document has the permissions of any new file of the user, not a temporary file's private ones.
    const auto perms = std::filesystem::status(file.FileName()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_read, std::filesystem::perms::group_read);
    ::umask(mask);
}

// A save that cannot be made leaves neither the file nor a temporary one; the error names the path.
TEST_F(Writers, AFailedSaveNamesThePathAndLeavesNoFile) {
    // The folders on this path do not exist, so neither writer can create the file.
    const std::string missing = PathOf("no/such/folder/book.xlsx");
    TOLEExcel excel;
    excel.Connect(true);
    excel.NewWorkbook();
    excel.SetCellText(1, 1, nullptr, false, "lost?");
    // SaveAs must report the failure by throwing runtime_error; returning normally fails the test.
    try {
        excel.SaveAs(missing);
        FAIL() << "the save answered success";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(IsEmptyFolder(scratch.Path()));

    // The plain writer reports the same failure as false from OpenStream rather than by throwing.
    TXLSExport file(missing, "936");
    EXPECT_FALSE(file.OpenStream());
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
} // namespace corvane
