// The spreadsheet exports of a master with its lines. The walk goes over a
// clone of the master and a lines cursor bound to the clone's nested field,
// so that neither the master nor the line grid moves. Every line is written:
// the workbook goes on on another sheet past what one sheet holds.

#include "module/data/DoubleCD.h"

#include "module/util/XLSExport.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

#include <stdexcept>

namespace corvane {

using data::ClientDataSet;
using data::DataSet;

bool TdmDouble::ExportMasterDetailToExcel(ClientDataSet& master, DataSet& detail, IExportSite& site,
                                          bool useDecimals) {
    return ExportMasterDetail(master, detail, site, TExportKind::Excel, useDecimals);
}

bool TdmDouble::ExportMasterDetailToXlsFile(ClientDataSet& master, DataSet& detail, IExportSite& site) {
    return ExportMasterDetail(master, detail, site, TExportKind::XlsFile, false);
}

bool TdmDouble::ExportMasterDetail(ClientDataSet& master, DataSet& detail, IExportSite& site, TExportKind kind,
                                   bool useDecimals) {
    if (!master.Active() || master.IsEmpty()) {
        return true;
    }
    const bool toFile = kind == TExportKind::XlsFile;
    try {
        const data::Field* nested = detail.DataSetField();
        if (!nested || &nested->DataSet() != &master) {
            throw std::logic_error(detail.Name() + " is not the lines of " + master.Name());
        }
        std::string folder;
        std::string fileName;
        std::unique_ptr<TXLSExport> file;
        if (toFile) {
            if (!ExportTarget(site, kind, folder, fileName)) {
                return true;
            }
            file = std::make_unique<TXLSExport>(folder + fileName, ExportCodePage());
            if (!file->OpenStream()) {
                site.ShowPlainMessage("create file: " + ExportText(file->FileName()) + "  failed!");
                return false;
            }
            file->SetSheetName(ProgramID());
        } else if (!StartExcelBook(site)) {
            return true;
        }
        FetchRemaining(master);

        DataSet cursor("ExportCursor");
        cursor.CloneCursor(master);
        DataSet lines("ExportLines");
        lines.SetDataSetField(&cursor.FieldByName(nested->FieldName()));
        lines.Open();
        std::vector<std::string> keyNames;
        for (int i = 1; i <= CountTokens(MasterKey, ","); ++i) {
            if (std::string name = Trim(NthToken(MasterKey, ",", i)); !name.empty()) {
                keyNames.push_back(std::move(name));
            }
        }
        const std::vector<TExportColumn> keys = ExportColumns(master, cursor, site, &keyNames);
        const std::vector<TExportColumn> columns = ExportColumns(detail, lines, site);

        int total = 0;
        for (cursor.First(); !cursor.Eof(); cursor.Next()) {
            total += lines.RecordCount();
        }
        site.StartProgress(toFile ? ExportText("查询结果转 Excel 文件进度")
                                  : LangText("TdmSingle", "sConvertStat", "查询结果转 Excel 文件进度"),
                           0, total);
        {
            const ScopeExit finish([&site] { site.FinishProgress(); });
            TExportJob job{kind, site};
            job.UseDecimals = useDecimals;
            job.MasterDetail = true;
            job.File = file.get();
            int column = 0;
            for (const TExportColumn& key : keys) {
                WriteExportHeading(job, 0, column++, key.Source->DisplayLabel());
            }
            for (const TExportColumn& line : columns) {
                WriteExportHeading(job, 0, column++, line.Source->DisplayLabel());
            }
            int row = 1;
            for (cursor.First(); !cursor.Eof(); cursor.Next()) {
                for (lines.First(); !lines.Eof(); lines.Next(), ++row) {
                    column = 0;
                    for (const TExportColumn& key : keys) {
                        if (toFile) {
                            WriteExportCell(job, row, column++, key);
                        } else {
                            // The keys as their text, whatever their kind.
                            OLEExcel1.SetCellText(row + 1, ++column, nullptr, true,
                                                  key.Cursor ? key.Cursor->DisplayText() : std::string());
                        }
                    }
                    for (const TExportColumn& line : columns) {
                        WriteExportCell(job, row, column++, line);
                    }
                    site.StepProgress();
                }
            }
        }
        if (toFile) {
            return FinishXlsFile(site, *file);
        }
        return SaveExcelBook(site, kind);
    } catch (const std::exception& error) {
        WriteAlertLog(ProgramID(), std::string("DoubleCD-Export:") + error.what(), "D");
        OLEExcel1.Connect(false);
        return false;
    }
}

} // namespace corvane
