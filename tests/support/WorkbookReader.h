// Reads a written workbook back with a real spreadsheet reader (openpyxl, run
// through python3), so that the export tests check what a spreadsheet
// program finds in the file rather than its bytes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

struct WorkbookCell {
    // "s" text, "n" number, "b" boolean, "" empty.
    std::string Type;
    std::string Text;  // a text cell's value (UTF-8)
    double Number = 0; // a number cell's value
    std::string NumberFormat;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::string FontName;
    double FontSize = 0;
    std::string Colour; // the font colour as "FFRRGGBB", empty when automatic
    std::string Note;   // the cell's comment
};

struct WorkbookSheet {
    std::string Name;
    int Rows = 0; // the last row that holds a value (1-based)
    // Cells by (row, column), both counted from 1.
    std::map<std::pair<int, int>, WorkbookCell> Cells;
    // The widths set on columns (from 1), in characters; a column at the default width is absent.
    std::map<int, double> Widths;
    const WorkbookCell& At(int row, int column) const;
};

struct Workbook {
    std::vector<WorkbookSheet> Sheets;
    std::string Error; // what the reader said when it could not read the file
};

// Every cell of every sheet with its style.
Workbook ReadWorkbook(const std::string& path);
// Sheet names and row counts, and the cells of the first `head` rows and of the last row of each sheet,
// values only (quick for large books).
Workbook ReadWorkbookOutline(const std::string& path, int head = 2);

} // namespace corvane::test
