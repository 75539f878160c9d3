/*
 * Writes formatted spreadsheet cells into a TXlsxBook held in m_book. Connect(true) must come
 * before NewWorkbook, and every cell write needs an open workbook, which Book() enforces by
 * throwing. SaveAs writes the file and drops the book, so writing again needs a new workbook.
 * After that, SetVisible opens the saved file through OpenDocument.
 */
#include "module/util/OleExcel.h"

#include "module/util/DocumentOpener.h"

#include <cmath>
#include <stdexcept>

namespace corvane {

TOLEExcel::TOLEExcel() = default;

TOLEExcel::~TOLEExcel() {
    Connect(false);
}

void TOLEExcel::Connect(bool on) {
    if (on) {
        // The callbacks fire only on the change from off to on; repeated calls do nothing.
        if (!m_connected) {
            if (BeforeConnect) {
                BeforeConnect();
            }
            m_connected = true;
            if (AfterConnect) {
                AfterConnect();
            }
        }
        return;
    }
    // OnCloseBook runs only when a workbook is open, and the flag is cleared even when it is
    // already off.
    if (m_book && OnCloseBook) {
        OnCloseBook();
    }
    m_book.reset();
    m_connected = false;
}

void TOLEExcel::SetVisible(bool on) {
    if (!m_connected) {
        return;
    }
    Visible = on;
    if (on && !m_savedPath.empty()) {
        OpenDocument(m_savedPath);
    }
}

void TOLEExcel::NewWorkbook() {
    if (!m_connected) {
        throw std::runtime_error("the spreadsheet writer is not connected");
    }
    // Replaces any open workbook without calling OnCloseBook, and forgets the last saved path.
    auto book = std::make_unique<TXlsxBook>(UICodePage, 1);
    book->SheetRows = SheetRows;
    book->Open();
    m_book = std::move(book);
    m_savedPath.clear();
    if (OnOpenBook) {
        OnOpenBook();
    }
}

TXlsxBook& TOLEExcel::Book() {
    if (!m_book) {
        throw std::runtime_error("no workbook is open");
    }
    return *m_book;
}

void TOLEExcel::SetSheetName(std::string_view name) {
    Book().SetSheetName(name);
}

void TOLEExcel::SaveAs(const std::string& path) {
    Book().SaveAs(path);
    // The book is dropped only after a successful save; when SaveAs throws, the book and
    // m_savedPath stay as they were.
    m_book.reset();
    m_savedPath = path;
}

void TOLEExcel::SelectCell(int row, int column) {
    // The position is only recorded.
    m_selectedRow = row;
    m_selectedColumn = column;
}

uint32_t TOLEExcel::Row(int row) const {
    if (row < 1) {
        throw std::out_of_range("row " + std::to_string(row));
    }
    // Row 1 becomes 0; a row of 0 or less throws.
    return static_cast<uint32_t>(row - 1);
}

uint16_t TOLEExcel::Column(int column) const {
    // 16384 is the xlsx column limit, so columns 1 to 16384 map to 0 to 16383.
    if (column < 1 || column > 16384) {
        throw std::out_of_range("column " + std::to_string(column));
    }
    return static_cast<uint16_t>(column - 1);
}

TXlsxStyle TOLEExcel::StyleOf(const TExcelFont* font) const {
    TXlsxStyle style;
    if (font) {
        style.FontName = font->Name;
        style.FontSize = font->Size;
        style.Bold = font->Bold;
        style.Italic = font->Italic;
        style.Underline = font->Underline;
        style.StrikeOut = font->StrikeOut;
    }
    return style;
}

void TOLEExcel::SetCellText(int row, int column, const TExcelFont* font, bool asText, std::string_view text) {
    TXlsxStyle style = StyleOf(font);
    if (asText) {
        style.NumberFormat = "@";
    }
    // A style is passed only with a font or for text; otherwise the cell keeps the book's default.
    Book().WriteText(Row(row), Column(column), text, font || asText ? &style : nullptr);
}

void TOLEExcel::SetCellInteger(int row, int column, bool withFormat, int value) {
    TXlsxStyle style;
    style.NumberFormat = "0_ ";
    Book().WriteNumber(Row(row), Column(column), value, withFormat ? &style : nullptr);
}

void TOLEExcel::SetCellFloat(int row, int column, const TExcelFont* font, bool withFormat, double value) {
    TXlsxStyle style = StyleOf(font);
    if (withFormat) {
        style.NumberFormat = BuildNumberFormat();
    }
    // The negative colour is applied only when a font is given.
    if (font && value < 0) {
        style.Colour = kNegativeColour;
    }
    Book().WriteNumber(Row(row), Column(column), value, font || withFormat ? &style : nullptr);
}

void TOLEExcel::SetCellGeneral(int row, int column, double value) {
    TXlsxStyle style;
    style.NumberFormat = "General";
    Book().WriteNumber(Row(row), Column(column), value, &style);
}

void TOLEExcel::SetCellError(int row, int column) {
    TXlsxStyle style;
    style.Colour = kErrorColour;
    Book().WriteText(Row(row), Column(column), "Error!", &style);
}

std::string TOLEExcel::BuildNumberFormat() const {
    // For example, Decimals 2, ThousandSign "," and tp_Number4 give "#,##0.00_ ", while tp_Number1
    // gives "#,##0.00_);(#,##0.00)". With Decimals 0 and no thousand sign, the base format is "0".
    const std::string decimals = Decimals > 0 ? "0." + std::string(static_cast<size_t>(Decimals), '0') : "0";
    const std::string grouped = ThousandSign.empty() ? std::string() : "#" + ThousandSign + "##";
    const std::string number = grouped + decimals;
    switch (NumberType) {
    case TNumberType::tp_Number1:
    case TNumberType::tp_Number2:
        return number + "_);(" + number + ")";
    case TNumberType::tp_Number3:
        return number + ";" + number;
    case TNumberType::tp_Number4:
        return number + "_ ";
    case TNumberType::tp_Number5:
        return number + "_ ;" + "-" + number + " ";
    }
    return number;
}

int TOLEExcel::CompareFloat(double a, double b) {
    if (std::fabs(a - b) < 1e-8) {
        return 0;
    }
    // For example, a of 1 and b of 2 give 1.
    return b > a ? 1 : -1;
}

} // namespace corvane
