// The spreadsheet exports of the single-table data module and what the
// master-detail exports share with them.
//
// An export walks its own cursor (a clone of the dataset), so that the
// dataset, its position and its grid stay as they are however many rows go
// out; the cursor's fields take the display settings and get-text handlers
// of the module's fields, so that a cell reads as the grid shows it. The
// workbook is written row by row and holds every row: past what one sheet
// holds it goes on on the next sheet.

#include "module/data/SingleCD.h"

#include "module/boundary/Brokers.h"
#include "module/util/DocumentOpener.h"
#include "module/util/XLSExport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

#include <QDateTime>

#include <filesystem>
#include <system_error>

namespace corvane {

using data::ClientDataSet;
using data::DataSet;
using data::Field;
using data::FieldType;

namespace {

// The edit mask of a share shown as a percentage: such a field exports its shown text.
constexpr std::string_view kPercentMask = "###.##%;1; ";

// The kind of cell a field exports as; None types get no column when ExportColumns picks columns
// by visibility, and write nothing if a named list includes them.
enum class CellClass { Text, FixedText, Integer, Float, Money, Boolean, Other, None };

// Any field type not named here falls to Other, which the formatted export writes as its shown
// text.
CellClass ClassOf(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
        return CellClass::Text;
    case FieldType::FixedChar:
        return CellClass::FixedText;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return CellClass::Integer;
    case FieldType::Float:
        return CellClass::Float;
    case FieldType::Currency:
    case FieldType::BCD:
        return CellClass::Money;
    case FieldType::Boolean:
        return CellClass::Boolean;
    case FieldType::DataSet:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return CellClass::None;
    default:
        return CellClass::Other;
    }
}

// The number a shown text stands for ("1,234.50"); false for a text that is not one.
bool ShownNumber(const std::string& shown, double& value) {
    // Drops thousands separators and spaces, so "1,234.50" becomes "1234.50" and parses to 1234.5;
    // a text made only of separators leaves nothing to parse and gives false without calling
    // TryStrToFloat.
    std::string digits;
    for (const char c : shown) {
        if (c != ',' && c != ' ') {
            digits += c;
        }
    }
    return !digits.empty() && TryStrToFloat(digits, value);
}

// Replaces the first "%s" of a message text.
std::string Formatted(std::string text, std::string_view argument) {
    // Only the first "%s" is replaced; a looked-up text without one comes back unchanged and the
    // argument is not shown.
    if (const size_t at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, argument);
    }
    return text;
}

} // namespace

// Falls back to "936" when there is no owner or the owner's interface code page is not one the
// codepage library knows, so every conversion below gets a page it can use.
std::string TdmSingle::ExportCodePage() const {
    const std::string page = Owner() ? Owner()->InterfaceCodePage() : "936";
    return codepage::IsKnownCodePage(page) ? page : "936";
}

// Paths and the literal message parts below go through this before being shown, so they match the
// code page of the looked-up texts.
std::string TdmSingle::ExportText(std::string_view utf8) const {
    return codepage::FromUtf8(utf8, ExportCodePage());
}

// Each column pairs the module's field (heading, type, edit mask, text handler) with the cursor's
// field of the same name (the values), so cells are read on the cursor while headings come from
// the source; copying the display settings and get-text handler makes the cursor's DisplayText
// match the grid.
std::vector<TdmSingle::TExportColumn> TdmSingle::ExportColumns(const DataSet& source, DataSet& cursor,
                                                               IExportSite& site,
                                                               const std::vector<std::string>* names) {
    std::vector<TExportColumn> columns;
    auto add = [&](Field& field) {
        Field* copy = cursor.FindField(field.FieldName());
        if (copy) {
            copy->SetDisplayLabel(field.DisplayLabel());
            copy->SetEditMask(field.EditMask());
            copy->SetDisplayFormat(field.DisplayFormat());
            copy->SetEditFormat(field.EditFormat());
            copy->OnGetText = field.OnGetText;
        }
        TExportColumn column;
        column.Source = &field;
        column.Cursor = copy;
        // The drop-down list is asked once per column here and reused for every row by
        // WriteExportCell.
        column.Items = site.DropDownItems(source, field.FieldName());
        // A field the cursor lacks but that has a text handler gets Rows set, which tells
        // WriteExportCell to read it on the module's dataset; without a handler both Cursor and
        // Rows stay null and every cell of the column is left empty.
        if (!copy && field.OnGetText) {
            column.Rows = &cursor;
        }
        columns.push_back(std::move(column));
    };
    // With names given, their order is kept, visibility and type are not checked, and names the
    // dataset lacks are skipped.
    if (names) {
        for (const std::string& name : *names) {
            if (Field* field = source.FindField(name)) {
                add(*field);
            }
        }
        return columns;
    }
    for (int i = 0; i < source.FieldCount(); ++i) {
        Field& field = source.Fields(i);
        if (field.Visible() && ClassOf(field.DataType()) != CellClass::None) {
            add(field);
        }
    }
    return columns;
}

// Pulls packets until the dataset reports all fetched or a packet brings no rows; the zero check
// ends the loop when the server has nothing more even though AllFetched stays false.
void TdmSingle::FetchRemaining(ClientDataSet& dataSet) {
    if (dataSet.AllFetched()) {
        return;
    }
    // The new rows reach the grid as one refresh once they are all in.
    dataSet.DisableControls();
    // The guard re-enables controls even when GetNextPacket throws.
    const ScopeExit enable([&dataSet] { dataSet.EnableControls(); });
    while (!dataSet.AllFetched() && dataSet.GetNextPacket() > 0) {
    }
}

// Items are "shown text<TAB>rest" lines; the first item that contains the display text anywhere
// gives its part before the tab, e.g. display "Closed" with items {"Open\tO", "Closed\tC"} gives
// "Closed". An item without a tab is returned whole; no match returns the display text itself.
std::string TdmSingle::ListText(const std::vector<std::string>& items, const std::string& displayText) {
    for (const std::string& item : items) {
        if (item.find(displayText) != std::string::npos) {
            return item.substr(0, item.find('\t'));
        }
    }
    return displayText;
}

void TdmSingle::ComboDisplayText(const DataSet& dataSet, IExportSite& site, std::string& text,
                                 const std::string& displayText, std::string_view fieldName) {
    text = ListText(site.DropDownItems(dataSet, fieldName), displayText);
}

// Builds profile + "c_data/" + user ID + "/" and ProgramID_yyyyMMddHHmmss.xlsx, e.g.
// "/home/u/c_data/42/" and "P01_20000101120000.xlsx"; a profile path without a trailing slash gets
// one first.
bool TdmSingle::ExportTarget(IExportSite& site, TExportKind kind, std::string& folder, std::string& fileName) {
    std::string profile = site.ProfilePath();
    if (!profile.empty() && profile.back() != '/') {
        profile += '/';
    }
    const std::string userID = Broker ? Broker->UserID : std::string();
    folder = profile + "c_data/" + userID + "/";
    fileName = ProgramID() + "_" +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() + ".xlsx";
    std::error_code error;
    // The error_code overload does not throw; a folder that already exists is no error, and
    // is_directory confirms the path is usable.
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) {
        return true;
    }
    const std::string shownFolder = ExportText(folder);
    // The Excel export shows the looked-up message with the folder put in; the other kinds build
    // it from fixed parts converted to the export code page and passed through ToDisplay.
    const std::string text =
        kind == TExportKind::Excel
            ? Formatted(LangText("TdmSingle", "sCreateDirError", "创建目录%s失败!"), shownFolder)
            : ToDisplay(ExportText("创建目录：") + shownFolder + ExportText(" 失败!"));
    site.ShowConvertedDialog(text, ui::MsgDlgType::Warning, {ui::mbOK});
    return false;
}

// The code page is set before Connect, and the workbook stays hidden while it is filled; on
// failure Excel is disconnected and the user told, and the caller then ends with true.
bool TdmSingle::StartExcelBook(IExportSite& site) {
    try {
        OLEExcel1.UICodePage = ExportCodePage();
        OLEExcel1.Connect(true);
        OLEExcel1.SetVisible(false);
        OLEExcel1.NewWorkbook();
        OLEExcel1.SetSheetName(ProgramID());
        return true;
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("SingleCD-Excel:") + error.what(), "D");
        OLEExcel1.Connect(false);
        // The looked-up text comes in the interface's code page already: converting it again would garble it.
        site.ShowConvertedDialog(LangText("TdmSingle", "sFailedCreateExcell", "创建新的 EXCEL 文件"),
                                 ui::MsgDlgType::Warning, {ui::mbOK});
        return false;
    }
}

// Returns true both when the folder cannot be made and when saving fails, since either outcome has
// already been shown to the user by a dialog.
bool TdmSingle::SaveExcelBook(IExportSite& site, TExportKind kind) {
    std::string folder;
    std::string fileName;
    if (!ExportTarget(site, kind, folder, fileName)) {
        // Releases the workbook that StartExcelBook opened and WriteExportRows filled.
        OLEExcel1.Connect(false);
        return true;
    }
    FinishExcelBook(site, kind, folder + fileName);
    return true;
}

// Saves, then asks whether to open: yes makes the hidden Excel visible and leaves the workbook
// with the user, no disconnects it.
bool TdmSingle::FinishExcelBook(IExportSite& site, TExportKind kind, const std::string& path) {
    const std::string shownPath = ExportText(path);
    try {
        OLEExcel1.SaveAs(path);
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("SingleCD-SaveAs:") + error.what(), "D");
        OLEExcel1.Connect(false);
        const std::string text =
            kind == TExportKind::Excel
                ? Formatted(LangText("TdmSingle", "sSaveAsError", "保存为----> %s 失败!"), shownPath)
                : ToDisplay(ExportText("保存为---->  ") + shownPath + ExportText(" 失败!"));
        site.ShowConvertedDialog(text, ui::MsgDlgType::Warning, {ui::mbOK});
        return false;
    }
    const std::string question =
        kind == TExportKind::Excel
            ? Formatted(LangText("TdmSingle", "sOpenDoc", "转出文档: \n%s\n\n是否打开文档?"), shownPath)
            : ToDisplay(ExportText("转出文档: \n") + shownPath + ExportText("\n\n是否打开文档?"));
    if (site.ShowConvertedDialog(question, ui::MsgDlgType::Confirmation, {ui::mbYes, ui::mbNo}) == ui::mrYes) {
        OLEExcel1.SetVisible(true);
    } else {
        OLEExcel1.Connect(false);
    }
    return true;
}

bool TdmSingle::FinishXlsFile(IExportSite& site, TXLSExport& file) {
    // A reference into file, which the caller owns and keeps alive until this returns.
    const std::string& path = file.FileName();
    try {
        // Closing the stream is where a failure to complete the file shows up, so it is checked
        // before the user is asked to open it.
        file.CloseStream();
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("SingleCD-XlsFile:") + error.what(), "D");
        site.ShowPlainMessage("create file: " + ExportText(path) + "  failed!");
        return false;
    }
    const std::string question =
        ToDisplay(ExportText("转出文档: \n") + ExportText(path) + ExportText("\n\n是否打开文档?"));
    if (site.ShowConvertedDialog(question, ui::MsgDlgType::Confirmation, {ui::mbYes, ui::mbNo}) == ui::mrYes) {
        OpenDocument(path);
    }
    return true;
}

// Rows and columns come 0-based; the xls writer takes them as they are, Excel cells are 1-based,
// so heading (0, 0) lands in cell (1, 1).
void TdmSingle::WriteExportHeading(TExportJob& job, int row, int column, const std::string& label) {
    if (job.Kind == TExportKind::XlsFile) {
        job.File->WriteText(row, column, label);
    } else {
        OLEExcel1.SetCellText(row + 1, column + 1, nullptr, true, label);
    }
}

void TdmSingle::WriteExportCell(TExportJob& job, int row, int column, const TExportColumn& cell) {
    if (!cell.Cursor) {
        // A field the rows do not hold: its text handler tells it (the multi-select column's Y or N),
        // read on the module's dataset at the cursor's row; without a handler there is nothing to write.
        if (!cell.Rows) {
            return;
        }
        // The cursor's bookmark is looked up on the module's dataset to find the same record
        // there; a negative position means it was not found and the cell stays empty.
        DataSet& rows = cell.Source->DataSet();
        const int position = rows.RecordPosition(cell.Rows->GetBookmark());
        if (position < 0) {
            return;
        }
        std::string text;
        {
            // The read scope points field reads at that record only while the handler runs, so the
            // module's dataset keeps its own position.
            const DataSet::ReadScope read(rows, static_cast<uint32_t>(position));
            cell.Source->OnGetText(*cell.Source, text, true);
        }
        if (job.Kind == TExportKind::XlsFile) {
            job.File->WriteText(row, column, text);
        } else {
            OLEExcel1.SetCellText(row + 1, column + 1, nullptr, true, text);
        }
        return;
    }
    Field& value = *cell.Cursor;
    const Field& source = *cell.Source;
    const CellClass kind = ClassOf(source.DataType());
    // ComboDisplayText with the list asked once per export.
    const auto comboText = [&] { return ListText(cell.Items, value.DisplayText()); };
    // Null and false both export as "N".
    const auto yesNo = [&value] { return std::string(value.IsNull() || !value.AsBoolean() ? "N" : "Y"); };

    // The xls file keeps integers and floats as numbers, booleans as Y/N, and writes every other
    // class, money included, as shown text mapped through the drop-down list.
    if (job.Kind == TExportKind::XlsFile) {
        TXLSExport& file = *job.File;
        try {
            switch (kind) {
            case CellClass::Integer:
            case CellClass::Float:
                // A number without a value is an empty cell, not a zero.
                if (value.IsNull()) {
                    file.WriteText(row, column, "");
                } else {
                    file.WriteNumber(row, column, value.AsFloat());
                }
                return;
            case CellClass::Boolean:
                file.WriteText(row, column, yesNo());
                return;
            default:
                file.WriteText(row, column, comboText());
                return;
            }
        } catch (const std::exception& error) {
            // As in the formatted export: the cell is marked and the export goes on.
            WriteAlertLog(ProgramID(), "SingleCD-Cell " + source.FieldName() + ": " + error.what(), "D");
            file.WriteText(row, column, "Error!");
            return;
        }
    }

    const int r = row + 1;
    const int c = column + 1;
    try {
        // As text every cell is a string: text fields go through the drop-down list, the rest use
        // DisplayText so numbers keep the grid's formatting.
        if (job.Kind == TExportKind::ExcelAsText) {
            switch (kind) {
            case CellClass::Text:
                OLEExcel1.SetCellText(r, c, nullptr, true, comboText());
                return;
            case CellClass::Boolean:
                OLEExcel1.SetCellText(r, c, nullptr, true, yesNo());
                return;
            default:
                OLEExcel1.SetCellText(r, c, nullptr, true, value.DisplayText());
                return;
            }
        }
        switch (kind) {
        case CellClass::Text:
            OLEExcel1.SetCellText(r, c, nullptr, true, comboText());
            return;
        case CellClass::FixedText:
        case CellClass::Other:
            // Dates and times too: their shown text rather than an empty cell.
            OLEExcel1.SetCellText(r, c, nullptr, true, value.DisplayText());
            return;
        case CellClass::Boolean:
            OLEExcel1.SetCellText(r, c, nullptr, true, yesNo());
            return;
        // A null integer leaves the cell empty; Decimals is set to 0 before the write so the cell
        // shows no fraction.
        case CellClass::Integer:
            if (!value.IsNull()) {
                OLEExcel1.Decimals = 0;
                OLEExcel1.SetCellInteger(r, c, true, static_cast<int>(value.AsLargeInt()));
            }
            return;
        case CellClass::Float:
        case CellClass::Money:
            // The mask must match exactly; such a field exports its shown text, e.g. "12.50%",
            // rather than the stored fraction.
            if (source.EditMask() == kPercentMask) {
                OLEExcel1.SetCellText(r, c, nullptr, true, value.DisplayText());
                return;
            }
            if (value.IsNull()) {
                return;
            }
            // Without decimals a single-table job writes the field's Text, while a master-detail
            // job parses the shown text back to a number, e.g. "1,234.50" becomes 1234.5 in a
            // general cell, and keeps the shown text unformatted when it does not parse.
            if (!job.UseDecimals) {
                if (!job.MasterDetail) {
                    OLEExcel1.SetCellText(r, c, nullptr, true, value.Text());
                } else if (double shown = 0; ShownNumber(value.DisplayText(), shown)) {
                    OLEExcel1.SetCellGeneral(r, c, shown);
                } else {
                    OLEExcel1.SetCellText(r, c, nullptr, false, value.DisplayText());
                }
                return;
            }
            // A negative result means no decimal count is set for the field: the float is written
            // without the format flag and Decimals is left as it was.
            if (const int decimals = NumberDisplay.GetDecimalsOfField(source.FieldName(), 7); decimals < 0) {
                OLEExcel1.SetCellFloat(r, c, nullptr, false, value.AsFloat());
            } else {
                OLEExcel1.Decimals = static_cast<int16_t>(decimals);
                OLEExcel1.SetCellFloat(r, c, nullptr, true, value.AsFloat());
            }
            return;
        case CellClass::None:
            return;
        }
    } catch (const std::exception& error) {
        // The cell is marked and the export goes on.
        WriteAlertLog(ProgramID(), "SingleCD-Cell " + source.FieldName() + ": " + error.what(), "D");
        OLEExcel1.SetCellError(r, c);
    }
}

namespace {

// An inactive or empty dataset makes each export end with true and write nothing.
bool IsReady(const ClientDataSet& dataSet) {
    return dataSet.Active() && !dataSet.IsEmpty();
}

} // namespace

// Headings fill row 0 from the source labels and data starts at row 1, so three records fill rows
// 1 to 3 (Excel rows 2 to 4); progress steps once per record.
void TdmSingle::WriteExportRows(TExportJob& job, DataSet& cursor, const std::vector<TExportColumn>& columns) {
    for (size_t c = 0; c < columns.size(); ++c) {
        WriteExportHeading(job, 0, static_cast<int>(c), columns[c].Source->DisplayLabel());
    }
    int row = 1;
    for (cursor.First(); !cursor.Eof(); cursor.Next(), ++row) {
        for (size_t c = 0; c < columns.size(); ++c) {
            WriteExportCell(job, row, static_cast<int>(c), columns[c]);
        }
        job.Site.StepProgress();
    }
}

bool TdmSingle::ExportToXlsFile(ClientDataSet& dataSet, IExportSite& site) {
    if (!IsReady(dataSet)) {
        return true;
    }
    try {
        std::string folder;
        std::string fileName;
        if (!ExportTarget(site, TExportKind::XlsFile, folder, fileName)) {
            return true;
        }
        TXLSExport file(folder + fileName, ExportCodePage());
        if (!file.OpenStream()) {
            site.ShowPlainMessage("create file: " + ExportText(file.FileName()) + "  failed!");
            return false;
        }
        file.SetSheetName(ProgramID());
        // Fetched before cloning so the cursor sees every row and RecordCount gives the full
        // progress range.
        FetchRemaining(dataSet);
        DataSet cursor("ExportCursor");
        cursor.CloneCursor(dataSet);
        const std::vector<TExportColumn> columns = ExportColumns(dataSet, cursor, site);
        site.StartProgress(ExportText("查询结果转 Excel 文件进度"), 0, cursor.RecordCount());
        // Closes the progress display on every exit, exceptions included.
        const ScopeExit finish([&site] { site.FinishProgress(); });
        TExportJob job{TExportKind::XlsFile, site};
        job.File = &file;
        WriteExportRows(job, cursor, columns);
        return FinishXlsFile(site, file);
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("SingleCD-ExportToXlsFile:") + error.what(), "D");
        return false;
    }
}

bool TdmSingle::ExportToExcel(ClientDataSet& dataSet, IExportSite& site, bool useDecimals) {
    return ExportRowsToExcel(dataSet, site, TExportKind::Excel, useDecimals);
}

bool TdmSingle::ExportToExcelAsText(ClientDataSet& dataSet, IExportSite& site) {
    return ExportRowsToExcel(dataSet, site, TExportKind::ExcelAsText, false);
}

// Same order as the xls export, but the Excel book is started first so a failed start stops before
// any rows are fetched.
bool TdmSingle::ExportRowsToExcel(ClientDataSet& dataSet, IExportSite& site, TExportKind kind, bool useDecimals) {
    if (!IsReady(dataSet)) {
        return true;
    }
    try {
        if (!StartExcelBook(site)) {
            return true;
        }
        FetchRemaining(dataSet);
        DataSet cursor("ExportCursor");
        cursor.CloneCursor(dataSet);
        const std::vector<TExportColumn> columns = ExportColumns(dataSet, cursor, site);
        site.StartProgress(LangText("TdmSingle", "sConvertStat", "查询结果转 Excel 文件进度"), 0,
                           cursor.RecordCount());
        {
            // The block ends the progress display before SaveExcelBook asks for the folder and
            // shows its dialogs.
            const ScopeExit finish([&site] { site.FinishProgress(); });
            TExportJob job{kind, site};
            job.UseDecimals = useDecimals;
            WriteExportRows(job, cursor, columns);
        }
        return SaveExcelBook(site, kind);
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("SingleCD-ExportToExcel:") + error.what(), "D");
        // Any failure while filling the book releases Excel before returning false.
        OLEExcel1.Connect(false);
        return false;
    }
}

} // namespace corvane
