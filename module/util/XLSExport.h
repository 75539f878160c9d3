// TXLSExport, the plain spreadsheet file writer of the exports: typed number
// and text cells without formats, rows and columns counted from 0, written
// straight into a workbook file (TXlsxBook). Opening the stream makes the
// book beside its file name; closing it stores the book under that name.
#pragma once

#include "module/util/XlsxBook.h"

#include <string>
#include <string_view>

namespace corvane {

class TXLSExport {
  public:
    // `fileName` is a UTF-8 path; texts are 8-bit in `codePage`.
    TXLSExport(std::string fileName, std::string codePage);

    const std::string& FileName() const { return m_fileName; }
    // Rows of one sheet before the file goes on on the next (the format's limit by default).
    uint32_t SheetRows = TXlsxBook::kSheetRows;

    // Opens the output on the file name; false when the file cannot be created there.
    bool OpenStream();
    void SetSheetName(std::string_view name) { m_book.SetSheetName(name); }
    void WriteNumber(int row, int column, double value);
    void WriteText(int row, int column, std::string_view text);
    // Stores the page and closes the stream: the file then exists whole under its name. Throws
    // std::runtime_error naming the file when it cannot be written; nothing is left behind then.
    void CloseStream();

  private:
    std::string m_fileName;
    TXlsxBook m_book;
};

} // namespace corvane
