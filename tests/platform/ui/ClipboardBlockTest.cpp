// A block from a spreadsheet's clipboard read into rows of cells, and rows written so that the same
// reader (and a spreadsheet) gets them back.

#include "platform/ui/ClipboardBlock.h"

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// Text is written in UTF-8 and converted before parsing, and Rows is what the parser must return
// for it.
struct Case {
    const char* Name;
    const char* Text; // UTF-8
    ClipboardRows Rows;
};

// Builds one row of cells from UTF-8 literals, so the cases can hold Chinese text directly.
QStringList Cells(std::initializer_list<const char*> cells) {
    QStringList list;
    for (const char* cell : cells) {
        list << QString::fromUtf8(cell);
    }
    return list;
}

// Tabs split cells, and CR LF, LF or CR end a row. A final line break adds no empty row. A quote
// groups a cell only when the cell starts with one, and a doubled quote inside it reads as one.
// When the closing quote never comes, the quote stays literal text.
TEST(ClipboardBlock, ReadsRowsAndCellsAsSpreadsheetsWriteThem) {
    const Case cases[] = {
        {"empty", "", {}},
        {"one cell", "D001", {Cells({"D001"})}},
        {"last line break optional", "a\tb\r\nc\td\r\n", {Cells({"a", "b"}), Cells({"c", "d"})}},
        {"LF and CR line breaks", "a\nb\rc", {Cells({"a"}), Cells({"b"}), Cells({"c"})}},
        {"ragged rows", "a\tb\tc\nd\ne\tf", {Cells({"a", "b", "c"}), Cells({"d"}), Cells({"e", "f"})}},
        {"empty cells kept", "\tb\t\n", {Cells({"", "b", ""})}},
        {"empty row in the middle", "a\n\nb", {Cells({"a"}), Cells({""}), Cells({"b"})}},
        {"quoted tab and line breaks", "\"x\ty\"\t\"1\r\n2\"\nz", {Cells({"x\ty", "1\r\n2"}), Cells({"z"})}},
        {"doubled quotes", "\"say \"\"hi\"\"\"\tb", {Cells({"say \"hi\"", "b"})}},
        {"quote inside a cell is text", "5\"\tb", {Cells({"5\"", "b"})}},
        {"an unclosed quote does not swallow the block", "\"abc\tb\nc\td",
         {Cells({"\"abc", "b"}), Cells({"c", "d"})}},
        {"Chinese text", "福利金\t20%", {Cells({"福利金", "20%"})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseClipboardBlock(QString::fromUtf8(c.Text)), c.Rows);
    }
}

// The writer quotes each cell holding a tab, a line break or a quote, and ends rows with CR LF.
// Parsing its output must give back every row, including an empty cell and a row holding one empty
// cell.
TEST(ClipboardBlock, WrittenRowsReadBackTheSame) {
    const ClipboardRows rows = {Cells({"a", "x\ty", "", "line\nbreak"}), Cells({"\"quoted\"", "5\"", "福利金"}),
                                Cells({""})};
    const QString text = WriteClipboardBlock(rows);
    EXPECT_TRUE(text.startsWith(QStringLiteral("a\t\"x\ty\"\t\t\"line\nbreak\"\r\n")));
    EXPECT_EQ(ParseClipboardBlock(text), rows);
}

} // namespace
} // namespace corvane::ui
