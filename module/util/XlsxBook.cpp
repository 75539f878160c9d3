/*
 * Builds a workbook through libxlsxwriter under a temporary file, spreading the rows of one long
 * sheet over as many worksheets as they need. Place maps each row to a sheet and a row on it,
 * adding sheets that repeat the recorded heading cells. Put writes one cell, cutting an overlong
 * text and noting the cut. FormatOf keeps one library format per distinct style. Column widths are
 * measured from the early texts and set at SaveAs, which closes the library book and moves the
 * temporary file to its final name. Discard, also run by Open and the destructor, drops an unsaved
 * book and its file.
 */
#include "module/util/XlsxBook.h"

#include "platform/sys/CodePage.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace fs = std::filesystem;

namespace {

// Bytes of the UTF-8 sequence a lead byte starts (1 for a stray continuation byte).
size_t SequenceLength(unsigned char lead) {
    // Example: 0xE4 starts a 3-byte sequence; a byte from 0x80 to 0xBF returns 1, so a scan still
    // moves on over malformed input.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

std::string Describe(lxw_error error) {
    return lxw_strerror(error);
}

// Any library error becomes std::runtime_error naming the step and the library's text, so a failed
// cell write leaves WriteText or WriteNumber by exception.
void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(std::string(what) + ": " + Describe(error));
    }
}

// The note of a cut text, in the book's own words.
std::string CutNote(size_t chars) {
    // The note states the whole text's character count and the cell limit, and says that the rest
    // was not written.
    return "内容共 " + std::to_string(chars) + " 个字符，超过一格可容纳的 " +
           std::to_string(TXlsxBook::kCellChars) + " 个字符，其后部分未写入。";
}

// The text as UTF-8: plain ASCII as it stands (most cells of a result), anything else converted.
std::string Utf8Of(std::string_view text, const std::string& codePage) {
    // Conversion is needed only once a byte of 0x80 or above appears; the whole text is then
    // converted in one call.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return codepage::ToUtf8(text, codePage);
        }
    }
    return std::string(text);
}

} // namespace

// Counting goes on past the cut, so `chars` is the length of the whole text. Example: "aéb" (bytes
// 61 C3 A9 62) with maxChars 2: the third character starts at byte 3, so end = 3 and the result is
// "aé", with cut true and chars 3. An empty text gives "", cut false and chars 0; maxChars 0 on a
// non-empty text gives "".
std::string CutUtf8(std::string_view utf8, size_t maxChars, bool& cut, size_t& chars) {
    cut = false;
    chars = 0;
    size_t end = utf8.size();
    for (size_t i = 0; i < utf8.size(); i += SequenceLength(static_cast<unsigned char>(utf8[i]))) {
        // `!cut` keeps the first offset: later characters only raise the count.
        if (chars == maxChars && !cut) {
            cut = true;
            end = i;
        }
        ++chars;
    }
    return std::string(utf8.substr(0, end));
}

TXlsxBook::TXlsxBook(std::string codePage, uint32_t headingRows)
    : m_codePage(std::move(codePage)), m_headingRows(headingRows) {}

namespace {

// The process's file-creation mask, read without changing it (umask() would set it for a moment,
// which another thread creating a file could see).
mode_t ProcessUmask() {
    // Read from Linux's /proc; 022 is used when the file or its "Umask:" line cannot be read.
    // strtoul reads the octal value after the label and skips the spaces before it.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    return 022;
}

} // namespace

TXlsxBook::~TXlsxBook() {
    Discard();
}

void TXlsxBook::Open(const std::string& folder) {
    // An earlier book of this object, with its temporary file, is dropped first, so Open may be
    // called again.
    Discard();
    const fs::path where = folder.empty() ? fs::temp_directory_path() : fs::path(folder);
    // The temporary file lies in the target folder, so that SaveAs can usually finish with one
    // rename on the same file system; mkstemp replaces the six X with a unique suffix.
    std::string pattern = (where / ".corvane-book-XXXXXX").string();
    // mkstemp creates the file exclusively and writes the chosen name back into `pattern`, which
    // is why its buffer is passed.
    const int handle = ::mkstemp(pattern.data());
    if (handle < 0) {
        throw std::runtime_error("cannot create " + pattern);
    }
    // The temporary name becomes the user's document: it takes the permissions a new file of the user
    // has, not the private ones of a temporary file.
    ::fchmod(handle, 0666 & ~ProcessUmask());
    ::close(handle);
    m_tempPath = pattern;
    lxw_workbook_options options{};
    // In constant-memory mode the library writes out a row once a later one starts, so rows must
    // arrive in ascending order.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    // The library records the name here and writes the file when the workbook is closed.
    m_book = workbook_new_opt(m_tempPath.c_str(), &options);
    // No book: the empty temporary file is removed and the path cleared, so nothing is left to
    // discard.
    if (!m_book) {
        std::error_code ignored;
        fs::remove(m_tempPath, ignored);
        m_tempPath.clear();
        throw std::runtime_error("cannot start a workbook in " + where.string());
    }
}

void TXlsxBook::SetSheetName(std::string_view name) {
    // Read by AddSheet, which runs at the first cell, so a name set after that changes only
    // continuation sheets.
    m_sheetName = codepage::ToUtf8(name, m_codePage);
}

std::string TXlsxBook::SheetName(int index) const {
    // The characters a sheet name may not hold become "_"; the name keeps room for its suffix.
    std::string base;
    // The forbidden characters are all ASCII, so no byte of a multi-byte UTF-8 character is ever
    // replaced.
    for (const char c : m_sheetName) {
        base += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    }
    if (base.empty()) {
        base = "Sheet1";
    }
    // Example: a sheet named "Orders" at index 2 becomes "Orders (3)"; the first sheet keeps the
    // bare name.
    const std::string suffix = index == 0 ? std::string() : " (" + std::to_string(index + 1) + ")";
    bool cut = false;
    size_t chars = 0;
    // The suffix is ASCII, so its byte count equals its character count and the name stays within
    // the library's sheet-name limit.
    base = CutUtf8(base, LXW_SHEETNAME_MAX - suffix.size(), cut, chars);
    return base + suffix;
}

lxw_worksheet* TXlsxBook::AddSheet() {
    const std::string name = SheetName(static_cast<int>(m_sheets.size()));
    lxw_worksheet* sheet = workbook_add_worksheet(m_book, name.c_str());
    // The library answers null for a name or sheet it refuses.
    if (!sheet) {
        throw std::runtime_error("cannot add the sheet " + name);
    }
    // A list prints across: all its columns on the width of one page, as many pages down as it takes.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    // The position in m_sheets is the sheet's index, which SheetName uses for the next sheet.
    m_sheets.push_back(sheet);
    return sheet;
}

lxw_worksheet* TXlsxBook::Place(uint32_t row, uint32_t& sheetRow) {
    // Before Open, or after SaveAs or Discard, no cell can be placed.
    if (!m_book) {
        throw std::logic_error("the workbook is not open");
    }
    // The first sheet is created at the first cell, so SetSheetName can still name it.
    if (m_sheets.empty()) {
        AddSheet();
    }
    // Heading rows stay on the first sheet under their own numbers.
    if (row < m_headingRows) {
        sheetRow = row;
        return m_sheets.front();
    }
    // Data rows per sheet; 1 when SheetRows leaves no room beside the heading, so the division
    // never divides by zero. Example: SheetRows 5 and one heading row give 4 per sheet; row 9 is
    // data row 8, sheet index 2, row 1 on it.
    const uint32_t perSheet = SheetRows > m_headingRows ? SheetRows - m_headingRows : 1;
    const uint32_t data = row - m_headingRows;
    const size_t index = data / perSheet;
    // Each sheet up to the index is added, even when rows skip a whole sheet; each copies the
    // heading cells recorded so far.
    while (m_sheets.size() <= index) {
        lxw_worksheet* sheet = AddSheet();
        for (const HeadingCell& cell : m_heading) {
            Put(sheet, cell.Row, cell);
        }
    }
    sheetRow = m_headingRows + data % perSheet;
    return m_sheets[index];
}

lxw_format* TXlsxBook::FormatOf(const TXlsxStyle* style) {
    if (!style) {
        return nullptr;
    }
    // Every member joins the key, flags as '0' or '1', so styles equal in all members share one
    // library format.
    const std::string key = style->NumberFormat + '\x1f' + style->FontName + '\x1f' +
                            std::to_string(style->FontSize) + '\x1f' + char('0' + style->Bold) +
                            char('0' + style->Italic) + char('0' + style->Underline) +
                            char('0' + style->StrikeOut) + '\x1f' + std::to_string(style->Colour);
    if (auto known = m_formats.find(key); known != m_formats.end()) {
        return known->second;
    }
    // The format belongs to the workbook; the cached pointers are valid until it is closed, when
    // the map is cleared.
    lxw_format* format = workbook_add_format(m_book);
    if (!style->NumberFormat.empty()) {
        format_set_num_format(format, style->NumberFormat.c_str());
    }
    if (!style->FontName.empty()) {
        format_set_font_name(format, codepage::ToUtf8(style->FontName, m_codePage).c_str());
    }
    if (style->FontSize > 0) {
        format_set_font_size(format, style->FontSize);
    }
    if (style->Bold) {
        format_set_bold(format);
    }
    if (style->Italic) {
        format_set_italic(format);
    }
    if (style->Underline) {
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    }
    if (style->StrikeOut) {
        format_set_font_strikeout(format);
    }
    if (style->Colour != 0) {
        format_set_font_color(format, style->Colour);
    }
    m_formats.emplace(key, format);
    return format;
}

void TXlsxBook::Put(lxw_worksheet* sheet, uint32_t row, const HeadingCell& cell) {
    if (!cell.IsText) {
        Check(worksheet_write_number(sheet, row, cell.Column, cell.Number, cell.Format), "write a number");
        return;
    }
    bool cut = false;
    size_t chars = 0;
    // The text keeps at most kCellChars characters, always ending on a whole character.
    const std::string kept = CutUtf8(cell.Text, kCellChars, cut, chars);
    Check(worksheet_write_string(sheet, row, cell.Column, kept.c_str(), cell.Format), "write a text");
    if (cut) {
        Check(worksheet_write_comment(sheet, row, cell.Column, CutNote(chars).c_str()), "write a note");
    }
}

void TXlsxBook::WriteText(uint32_t row, uint16_t column, std::string_view text, const TXlsxStyle* style) {
    uint32_t sheetRow = 0;
    lxw_worksheet* sheet = Place(row, sheetRow);
    // The UTF-8 text is made once and serves the cell, the width measure and the heading copy.
    HeadingCell cell{row, column, true, Utf8Of(text, m_codePage), 0, FormatOf(style)};
    Put(sheet, sheetRow, cell);
    // Rows are counted on the long sheet, so only the first kMeasuredRows rows overall ever widen
    // a column.
    if (row < kMeasuredRows) {
        if (m_widths.size() <= column) {
            // New columns start at width 0, which leaves them at the sheet's default.
            m_widths.resize(column + 1u, 0);
        }
        m_widths[column] = std::max(m_widths[column], TextWidth(cell.Text));
    }
    // Heading cells are kept, with their formats, to be repeated on each later sheet.
    if (row < m_headingRows) {
        m_heading.push_back(std::move(cell));
    }
}

void TXlsxBook::WriteNumber(uint32_t row, uint16_t column, double value, const TXlsxStyle* style) {
    uint32_t sheetRow = 0;
    lxw_worksheet* sheet = Place(row, sheetRow);
    HeadingCell cell{row, column, false, {}, value, FormatOf(style)};
    Put(sheet, sheetRow, cell);
    if (row < m_headingRows) {
        m_heading.push_back(std::move(cell));
    }
}

void TXlsxBook::SaveAs(const std::string& path) {
    if (!m_book) {
        throw std::runtime_error("no workbook to save as " + path);
    }
    // A book without any cell still gets one sheet.
    if (m_sheets.empty()) {
        AddSheet();
    }
    // Every sheet gets the same widths, so continuation sheets look like the first.
    for (lxw_worksheet* sheet : m_sheets) {
        for (size_t column = 0; column < m_widths.size(); ++column) {
            // A little more than the text, as a reader widens a column by hand.
            if (m_widths[column] > 8) {
                // Example: a measured width of 20 gives 22; 70 is held to kWidestColumn (60); a
                // width of 8 or less keeps the default.
                worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                     std::min(m_widths[column] + 2, kWidestColumn), nullptr);
            }
        }
    }
    m_widths.clear();
    // The object is emptied before closing, so whether the close or the move fails, Discard and
    // the destructor find no book and no temporary file to handle twice.
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheets.clear();
    m_heading.clear();
    m_formats.clear();
    const std::string temp = m_tempPath;
    m_tempPath.clear();
    std::error_code error;
    // The whole file is written now; a full disk or an unwritable folder shows up here.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        fs::remove(temp, error);
        throw std::runtime_error("cannot write " + path + ": " + Describe(closed));
    }
    // Same file system: one rename. Otherwise a copy beside the target, renamed once it is whole.
    fs::rename(temp, path, error);
    if (!error) {
        return;
    }
    // Example: "out.xlsx" is first copied as "out.xlsx.part" beside it, so the last step is a
    // rename within the target's folder.
    const std::string part = path + ".part";
    // overwrite_existing replaces a leftover ".part"; the call also resets `error` from the failed
    // rename.
    fs::copy_file(temp, part, fs::copy_options::overwrite_existing, error);
    if (!error) {
        fs::rename(part, path, error);
    }
    std::error_code ignored;
    // Once the rename fails, the temporary file is removed whether the copy succeeds or not.
    fs::remove(temp, ignored);
    if (error) {
        // The ".part" copy goes too, and the exception names the path with the system's message.
        fs::remove(part, ignored);
        throw std::runtime_error("cannot write " + path + ": " + error.message());
    }
}

void TXlsxBook::Discard() {
    // Safe to repeat: each step checks or clears its own state.
    if (m_book) {
        // Closing is the library's only way to free a book; what it writes goes with the temporary file.
        workbook_close(m_book);
        m_book = nullptr;
    }
    m_sheets.clear();
    m_heading.clear();
    m_formats.clear();
    m_widths.clear();
    if (!m_tempPath.empty()) {
        std::error_code ignored;
        fs::remove(m_tempPath, ignored);
        m_tempPath.clear();
    }
}

// Width is counted per byte: ASCII 1, a lead byte of 0xE0 or above 2, a lead byte from 0xC0 to
// 0xDF 1, continuation bytes 0. Example: "ab中" gives 1 + 1 + 2 = 4.
double TextWidth(std::string_view utf8) {
    double width = 0;
    for (size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            width += 1;
        } else if (byte >= 0xE0) {
            // Three- and four-byte characters (CJK, full-width forms) are wide; their following
            // bytes count nothing.
            width += 2;
        } else if (byte >= 0xC0) {
            width += 1;
        }
    }
    return width;
}

} // namespace corvane
