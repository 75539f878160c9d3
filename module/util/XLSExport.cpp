/*
 * Adapts the int-indexed cell calls of the exports to a TXlsxBook with one heading row: OpenStream
 * starts the book beside the file name, and CloseStream saves it under that name.
 */
#include "module/util/XLSExport.h"

#include <filesystem>
#include <stdexcept>

namespace corvane {

TXLSExport::TXLSExport(std::string fileName, std::string codePage)
    : m_fileName(std::move(fileName)), m_book(std::move(codePage), 1) {}

bool TXLSExport::OpenStream() {
    m_book.SheetRows = SheetRows;
    try {
        // A bare file name has an empty parent path, so the book is then started in the system's
        // temporary folder.
        m_book.Open(std::filesystem::path(m_fileName).parent_path().string());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TXLSExport::WriteNumber(int row, int column, double value) {
    m_book.WriteNumber(static_cast<uint32_t>(row), static_cast<uint16_t>(column), value);
}

void TXLSExport::WriteText(int row, int column, std::string_view text) {
    m_book.WriteText(static_cast<uint32_t>(row), static_cast<uint16_t>(column), text);
}

void TXLSExport::CloseStream() {
    m_book.SaveAs(m_fileName);
}

} // namespace corvane
