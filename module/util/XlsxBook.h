// TXlsxBook, the workbook behind both spreadsheet writers: today's workbook
// format written through libxlsxwriter in its constant-memory mode, so that
// each row goes to disk once the next one starts and memory does not grow
// with the number of rows.
//
// Rows are numbered as on one long sheet. The first HeadingRows rows are the
// heading; when the rows below it pass what one sheet holds, the book goes on
// on another sheet named after the first with " (2)", " (3)" ..., which
// repeats the heading, so that no row is lost. Rows are written in ascending
// order (the mode's one rule); cells of one row in any order.
//
// Texts arrive as 8-bit text of the book's code page and are stored as the
// Unicode characters they stand for. A text longer than a cell holds (32,767
// characters) is cut after a whole character, and a note on the cell says so.
//
// Each column is made as wide as the longest text of the heading and the first
// rows (kMeasuredRows), so that a reader sees whole labels and names; a sheet
// prints landscape with all its columns on the width of one page.
//
// The book is built under a temporary name; only a finished book takes its
// final name, so a book that fails (a full disk, a folder that cannot be
// written) leaves no half-written file behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace corvane {

// The look of a cell. Empty or zero members keep the book's defaults.
struct TXlsxStyle {
    std::string NumberFormat; // a format code ("#,##0.00_ "), "@" for text
    std::string FontName;     // 8-bit in the book's code page
    double FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint32_t Colour = 0; // 0xRRGGBB of the font; 0 automatic
};

class TXlsxBook {
  public:
    // Rows of one sheet in the format (1,048,576) and characters of one text cell.
    static constexpr uint32_t kSheetRows = 1048576;
    static constexpr size_t kCellChars = 32767;
    // Rows whose texts set the columns' widths, and the widest a column is made (in characters).
    static constexpr uint32_t kMeasuredRows = 1000;
    static constexpr double kWidestColumn = 60;

    TXlsxBook(std::string codePage, uint32_t headingRows);
    ~TXlsxBook();
    TXlsxBook(const TXlsxBook&) = delete;
    TXlsxBook& operator=(const TXlsxBook&) = delete;

    // Rows a sheet takes before the book goes on on the next one (the format's own limit; fewer
    // only to try the overflow with a small book).
    uint32_t SheetRows = kSheetRows;

    // Starts an empty book under a temporary name in `folder` (empty: the system's temporary
    // folder). Throws std::runtime_error naming the file when it cannot be made.
    void Open(const std::string& folder = {});
    bool IsOpen() const { return m_book != nullptr; }
    // The name of the first sheet (8-bit text); set before the first cell is written.
    void SetSheetName(std::string_view name);

    void WriteText(uint32_t row, uint16_t column, std::string_view text, const TXlsxStyle* style = nullptr);
    void WriteNumber(uint32_t row, uint16_t column, double value, const TXlsxStyle* style = nullptr);

    // Writes the finished book as `path`, replacing a file of that name. Throws std::runtime_error
    // naming the path when it fails; nothing is then left at `path` nor under the temporary name.
    void SaveAs(const std::string& path);
    // Drops an unsaved book and its temporary file.
    void Discard();

    int SheetCount() const { return static_cast<int>(m_sheets.size()); }

  private:
    struct HeadingCell {
        uint32_t Row;
        uint16_t Column;
        bool IsText;
        std::string Text;
        double Number;
        lxw_format* Format;
    };
    // The sheet and the row on it of a row of the long sheet; adds sheets as they are needed.
    lxw_worksheet* Place(uint32_t row, uint32_t& sheetRow);
    lxw_worksheet* AddSheet();
    lxw_format* FormatOf(const TXlsxStyle* style);
    void Put(lxw_worksheet* sheet, uint32_t row, const HeadingCell& cell);
    std::string SheetName(int index) const;

    std::string m_codePage;
    uint32_t m_headingRows;
    std::string m_sheetName;
    std::string m_tempPath;
    lxw_workbook* m_book = nullptr;
    std::vector<lxw_worksheet*> m_sheets;
    std::vector<HeadingCell> m_heading;
    std::map<std::string, lxw_format*> m_formats;
    // Per column, the width its measured texts need (0: the sheet's default).
    std::vector<double> m_widths;
};

// How many character widths a text takes on a sheet: a CJK or other wide character takes two.
double TextWidth(std::string_view utf8);

// The text as UTF-8, cut after `maxChars` characters; `cut` tells whether it was and `chars` how many
// characters the whole text has.
std::string CutUtf8(std::string_view utf8, size_t maxChars, bool& cut, size_t& chars);

} // namespace corvane
