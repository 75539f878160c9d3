// TdmSingle: the data module of single-table work programs and the base of
// the master-detail module. On top of TdmBase it gives a new master record
// its defaults (values kept from the last inserted record, program defaults,
// user-defined-field defaults computed by the server), numbers the last key
// field automatically, builds the key condition of the current record, sorts
// the browse grid by a clicked column, keeps the multi-select column, checks
// the basic-data rights of the lines before a save, reports the rows the
// server refused and refreshes the colour row of the current record.
#pragma once

#include "module/data/BaseCD.h"
#include "module/data/ExportSite.h"
#include "module/data/UdfFields.h"
#include "module/util/NameValueList.h"
#include "module/util/OleExcel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TXLSExport;

class TdmSingle : public TdmBase {
    // The class chain names the language packages that apply to the module.
    Q_OBJECT

  public:
    TdmSingle(QObject* parent, IDataModuleOwner* owner);
    ~TdmSingle() override;

    // ---- components ----
    // The formatted spreadsheet writer of the exports.
    TOLEExcel OLEExcel1;

    // ---- state ----
    bool AutoNumber = false;
    std::string AutoNumberField;
    int KeyFieldCount = 0;
    // name=value lines: the program names the fields, the module keeps their last inserted texts.
    NameValueList KeepValues;
    // Row 0 field names, row 1 values; applied to every new master record.
    std::vector<std::string> DefaultValueNames;
    std::vector<Variant> DefaultValueValues;
    // Takes the host's default values: an array of two arrays (field names, values); anything else
    // leaves none.
    void TakeDefaultValues(const Variant& param);
    data::Field* SortField = nullptr;
    std::string DefaultIndexFieldNames;
    data::Field* MultiSelectField = nullptr;
    bool MultiSelect = false;
    // The number the application server gave the last inserted record ("SEQNO").
    std::string AssignedNumber;
    // Why the last apply was refused when another user had saved the record first: changed or deleted
    // it since this user read it; None for any other outcome.
    enum class TSaveConflict { None, Changed, Deleted };
    TSaveConflict SaveConflict() const { return m_saveConflict; }

    // ---- virtual operations ----
    virtual void SetAutoNumber(bool on);
    virtual void ApplyDefaultValues();
    virtual void GetAutoNumberField(std::string& name);
    virtual void SyncBodyKeys();
    virtual void FetchAll(data::ClientDataSet& dataSet);
    // ---- spreadsheet export (SingleExport.cpp) ----
    // The query result of `dataSet` as a workbook under the site's folder: the plain file writer
    // (typed cells, no formats), the formatted writer (number formats by the fields' decimals with
    // `useDecimals`), and the formatted writer with every cell as shown text. Each answers true unless
    // an unexpected error stopped it; the dataset, its position and its controls are as before.
    virtual bool ExportToXlsFile(data::ClientDataSet& dataSet, IExportSite& site);
    virtual bool ExportToExcel(data::ClientDataSet& dataSet, IExportSite& site, bool useDecimals);
    virtual bool ExportToExcelAsText(data::ClientDataSet& dataSet, IExportSite& site);
    // The text of a cell: the display text, or, when the site has a drop-down list for the field, the
    // part before the tab of its first entry that contains the display text ("2:小数二位").
    virtual void ComboDisplayText(const data::DataSet& dataSet, IExportSite& site, std::string& text,
                                  const std::string& displayText, std::string_view fieldName);
    void SetNewRecordDefaults(data::DataSet& dataSet) override;
    void SetMasterKey(std::string_view list) override;
    bool CheckBeforeSave() override;
    bool ApplyChanges(data::ClientDataSet& dataSet) override;

    // ---- operations ----
    bool BuildCurrentKeyCondition(std::string& condition);
    void SaveKeyValues();
    void ClearKeepValues();
    void SortByField(std::string_view fieldName);
    static bool IsAscendingSort(const data::DataSet& dataSet);
    void SetMultiSelect(bool on);
    void ApplyUDFDefaults(data::DataSet& dataSet, const TUDFFields& definitions);
    void RefreshColourRow();
    // Reads the number the server gave the record just inserted; with automatic numbering and a
    // number other than `oldNumber`, tells the user ("000006" with the field's label and the number).
    // Answers whether the number changed.
    bool TakeAssignedNumber(std::string_view oldNumber);

    void cdsMainAfterScroll(data::DataSet& dataSet) override;
    void cdsMainBeforeOpen(data::DataSet& dataSet) override;

  protected:
    // Sorts a dataset by a clicked column: ascending, then descending, then ascending again.
    // Answers false when the field cannot sort.
    bool SortDataSet(data::DataSet& dataSet, data::Field*& sortField, std::string_view fieldName,
                     const std::string& defaultIndexFieldNames);
    // The reconcile-error report of cdsMain.
    void cdsMainReconcileError(data::DataSet& dataSet, const data::EReconcileError& error);
    // The caption of a refused save's message; empty for the window's own.
    virtual std::string SaveErrorCaption() const { return {}; }
    // The text of a refused row as the user reads it: the refusals the server names by code in the
    // user's language, any other in the server's words.
    std::string ReconcileText(const data::EReconcileError& error) const;
    // Shows a rights refusal: the "ALL" code, or the keys code with the denied keys one per line.
    void ShowDeniedKeys(const std::string& denied, std::string_view allCode, std::string_view keysCode);
    // True for the first refused row of an apply: only that one is shown, every one is logged.
    bool FirstSaveErrorOfApply();
    // Keeps whether a refused row was stale (another user changed or deleted it first).
    void NoteRefusal(const data::EReconcileError& error);
    std::string ProgramID() const;
    std::string LangText(std::string_view className, std::string_view key,
                         std::string_view utf8Default) const;

    // ---- what the exports share (SingleExport.cpp) ----
    enum class TExportKind { Excel, ExcelAsText, XlsFile };
    struct TExportColumn {
        data::Field* Source = nullptr; // the module's field: label, kind, mask
        data::Field* Cursor = nullptr; // the export cursor's field of the same name: the values
        // For a field the rows do not hold, shown through its text handler (the multi-select column):
        // the export cursor, whose row the handler reads on the module's dataset.
        data::DataSet* Rows = nullptr;
        std::vector<std::string> Items; // the window's drop-down list of the field, asked once
    };
    struct TExportJob {
        TExportKind Kind;
        IExportSite& Site;
        bool UseDecimals = false;
        bool MasterDetail = false;
        TXLSExport* File = nullptr; // the plain file writer of a file export
    };
    // The export cursor's fields that stand for the module's visible fields (or `names`, in order),
    // each given the display settings and get-text handler of the module's field.
    static std::vector<TExportColumn> ExportColumns(const data::DataSet& source, data::DataSet& cursor,
                                                    IExportSite& site,
                                                    const std::vector<std::string>* names = nullptr);
    // The part before the tab of the first entry that contains the display text; the text itself when
    // none does.
    static std::string ListText(const std::vector<std::string>& items, const std::string& displayText);
    // Fetches the rows the provider has not sent yet, without moving the dataset or repainting its grid.
    void FetchRemaining(data::ClientDataSet& dataSet);
    // The folder of the exports (made when missing) and the file name; false after telling the user that
    // the folder cannot be made.
    bool ExportTarget(IExportSite& site, TExportKind kind, std::string& folder, std::string& fileName);
    void WriteExportCell(TExportJob& job, int row, int column, const TExportColumn& cell);
    void WriteExportHeading(TExportJob& job, int row, int column, const std::string& label);
    // The heading and every row of the cursor, one progress step a row.
    void WriteExportRows(TExportJob& job, data::DataSet& cursor, const std::vector<TExportColumn>& columns);
    bool StartExcelBook(IExportSite& site);
    // The formatted single-table export (Excel or ExcelAsText).
    bool ExportRowsToExcel(data::ClientDataSet& dataSet, IExportSite& site, TExportKind kind, bool useDecimals);
    // Saves the formatted workbook and asks whether to open it; false when the save failed (told).
    bool FinishExcelBook(IExportSite& site, TExportKind kind, const std::string& path);
    // Asks where the finished book goes and saves it there, or drops it when the folder cannot be
    // made (said already); true either way, as the export itself worked.
    bool SaveExcelBook(IExportSite& site, TExportKind kind);
    bool FinishXlsFile(IExportSite& site, TXLSExport& file);
    // 8-bit text of the interface code page for a UTF-8 literal or path.
    std::string ExportText(std::string_view utf8) const;
    std::string ExportCodePage() const;

  private:
    void SaveKeepValues();
    bool m_saveErrorShown = false;
    TSaveConflict m_saveConflict = TSaveConflict::None;
};

} // namespace corvane
