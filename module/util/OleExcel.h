// TOLEExcel, the formatted spreadsheet writer of the exports. It keeps the
// properties and operations of the suite's spreadsheet-application component
// (connect, a new workbook with one named sheet, cells written one at a time
// with number formats and fonts, save as, show), and builds the workbook
// itself with TXlsxBook instead of driving an application. "Showing the
// application" opens the saved workbook with the desktop's handler for it.
//
// Rows and columns count from 1, as the application's cells do. Texts are
// 8-bit in UICodePage.
#pragma once

#include "module/util/XlsxBook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

enum class TNumberType { tp_Number1, tp_Number2, tp_Number3, tp_Number4, tp_Number5 };
enum class TDateType {
    tpDate_1, tpDate_2, tpDate_3, tpDate_4, tpDate_5, tpDate_6,
    tpDate_7, tpDate_8, tpDate_9, tpDate_10, tpDate_11
};
enum class TTimeType { tp_Time1, tp_Time2, tp_Time3, tp_Time4, tp_Time5, tp_Time6, tp_Time7, tp_Time8 };
enum class TDateTimeType { tp_DateTime1, tp_DateTime2 };

// The font of a written cell (a name in UICodePage, a size in points, the styles).
struct TExcelFont {
    std::string Name;
    int Size = 9;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The font colours the application knows by number: 255 (red, as a colour value) for a negative
// number, colour index 3 (red) for a cell that failed.
inline constexpr uint32_t kNegativeColour = 0xFF0000;
inline constexpr uint32_t kErrorColour = 0xFF0000;

class TOLEExcel {
  public:
    TOLEExcel();
    ~TOLEExcel();
    TOLEExcel(const TOLEExcel&) = delete;
    TOLEExcel& operator=(const TOLEExcel&) = delete;

    // ---- published properties ----
    bool AutoCloseExcel = true;
    bool ExceptRaise = true;
    bool Visible = false;
    int16_t Decimals = 0;
    char DecimalSeparator = '.';
    std::string ThousandSign = ",";
    TNumberType NumberType = TNumberType::tp_Number4;
    TDateType DateType = TDateType::tpDate_8;
    TTimeType TimeType = TTimeType::tp_Time1;
    TDateTimeType DateTimeType = TDateTimeType::tp_DateTime1;
    std::string UICodePage = "936";
    std::function<void()> BeforeConnect, AfterConnect, OnOpenBook, OnCloseBook;

    // Rows of one sheet before the workbook goes on on the next (the format's limit by default).
    uint32_t SheetRows = TXlsxBook::kSheetRows;

    // ---- operations ----
    // On: ready to make workbooks. Off: the workbook not saved is dropped; the connected flag follows.
    void Connect(bool on);
    bool Connected() const { return m_connected; }
    // When connected: keeps the flag; on with a saved workbook opens it on the desktop.
    void SetVisible(bool on);
    // A new workbook of one sheet. Throws when it cannot be made.
    void NewWorkbook();
    void SetSheetName(std::string_view name);
    // Writes the workbook as `path` (UTF-8 file name). Throws std::runtime_error naming the path.
    void SaveAs(const std::string& path);
    void SelectCell(int row, int column);
    void SetCellText(int row, int column, const TExcelFont* font, bool asText, std::string_view text);
    void SetCellInteger(int row, int column, bool withFormat, int value);
    void SetCellFloat(int row, int column, const TExcelFont* font, bool withFormat, double value);
    // A number shown in the application's general format (the cell keeps the value).
    void SetCellGeneral(int row, int column, double value);
    // A cell whose value could not be written: "Error!" in the font colour of index 3.
    void SetCellError(int row, int column);
    // The number format of a float cell from Decimals, ThousandSign and NumberType.
    std::string BuildNumberFormat() const;
    // 0 when a and b differ by less than 1e-8, 1 when b is greater, -1 otherwise.
    static int CompareFloat(double a, double b);

    // The workbook last saved (empty before a save).
    const std::string& SavedPath() const { return m_savedPath; }
    int SheetCount() const { return m_book ? m_book->SheetCount() : 0; }

  private:
    TXlsxBook& Book();
    TXlsxStyle StyleOf(const TExcelFont* font) const;
    uint32_t Row(int row) const;
    uint16_t Column(int column) const;

    bool m_connected = false;
    std::unique_ptr<TXlsxBook> m_book;
    std::string m_savedPath;
    int m_selectedRow = 1;
    int m_selectedColumn = 1;
};

} // namespace corvane
