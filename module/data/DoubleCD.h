// TdmDouble: the data module of master-detail work programs. The detail
// lines (cdsBody1) arrive nested in the master record; the module keeps them
// consistent with their master: the master key copied into the lines, a
// placeholder key while a new master has none yet, the numbering of the
// line-number field, duplicate keys found through a second cursor on the
// same lines, per-line stamps and defaults, sorting the lines by a clicked
// column, the detail part of the data-rights check and the record counters
// of the window's status bar.
#pragma once

#include "module/data/DocumentMerge.h"
#include "module/data/SingleCD.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The placeholder of a line's master-key texts while the new master has no key yet.
inline constexpr std::string_view kBodyKeyPlaceholder = "~~~~~~~~~~~~~~~~~~~~";

// The next line number of a field: the largest integer among the rows (texts that are not numbers
// count 0) plus one, zero-padded to the field's declared width; empty when the field is missing.
void NextSequence(data::DataSet& dataSet, std::string_view fieldName, std::string& text);
// Whether another row of `clone` has the key of the current record of the field's dataset; the
// expression lists the key fields joined by "+" (empty: the field alone).
bool IsDuplicateKey(data::DataSet& clone, data::Field& field, std::string_view expression);
// Makes `clone` a cursor on the rows of `source`; false when that is refused.
bool CloneCursor(data::DataSet& source, data::DataSet& clone);

class TdmDouble : public TdmSingle {
    // The class chain names the language packages that apply to the module.
    Q_OBJECT

  public:
    TdmDouble(QObject* parent, IDataModuleOwner* owner);
    ~TdmDouble() override;

    // ---- components ----
    data::ClientDataSet& cdsBody1 = AddClientDataSet("cdsBody1");
    data::DataSource dsBody1{&cdsBody1};
    data::ClientDataSet cdsBodyColor{"cdsBodyColor"};
    data::DataSource dsBodyColor{&cdsBodyColor};

    // ---- state ----
    std::string BodyKey;
    std::string LinkedFields;
    bool BodyAutoNumber = true;
    std::string BodyAutoNumberField;
    data::ClientDataSet BodyClone{"BodyClone"};
    data::Field* BodySortField = nullptr;
    std::string SavedBodyIndex;
    std::string DefaultBodyIndexFieldNames;
    bool EditMasterOnBodyChange = true;
    // Master and line fields (a comma list) that a copied document does not take from its source.
    std::string NoCopyFields;

    // ---- virtual operations ----
    virtual void InitBodyLine();
    virtual void MarkMasterEdited();
    virtual bool RestoreBodyIndex();
    virtual bool IsBodyLineRejected();
    virtual void NextBodyNumber(data::DataSet& dataSet, std::string_view fieldName, std::string& text);
    virtual void PrepareBodyEdit();
    void SyncBodyKeys() override;
    void GetAutoNumberField(std::string& name) override;
    bool CheckBeforeSave() override;
    bool SetupDataSets() override;
    void ShowMasterStampFields(bool show) override;

    // ---- spreadsheet export (DoubleExport.cpp) ----
    // Every line of every master record, one row per line in master order then line order, the master's
    // key fields first and then the visible line fields: the formatted writer (number formats by the
    // fields' decimals with `useDecimals`) or the plain file writer. Each answers true unless an
    // unexpected error stopped it; the datasets, their positions and their controls are as before.
    virtual bool ExportMasterDetailToExcel(data::ClientDataSet& master, data::DataSet& detail, IExportSite& site,
                                           bool useDecimals);
    virtual bool ExportMasterDetailToXlsFile(data::ClientDataSet& master, data::DataSet& detail,
                                             IExportSite& site);

    // ---- a document another user saved first (DoubleConflict.cpp) ----
    // The master fields and the line fields a merge compares: the data fields of the rows, without the
    // record stamps (they come with the saved version), the nested lines and, for the lines, the fields
    // that repeat the master's key.
    std::vector<data::Field*> MergedMasterFields() const;
    std::vector<data::Field*> MergedLineFields() const;
    // The line fields that name a line within its document (the line key after the master's key).
    std::vector<std::string> LineKeyFields() const;
    // The current document with its lines as this user read it and as it stands now.
    void DocumentImages(TDocumentImage& asRead, TDocumentImage& now) const;
    // The document as the server holds it now, selected by a key condition, read without touching the
    // master dataset (the rows of the list still to come are fetched first, so the list stays whole);
    // a document that is not there any more answers an image that does not exist.
    TDocumentImage SavedDocumentImage(const std::string& keyCondition);
    // The line field a merge renumbers when both sides added a line under the same number, and the
    // number's width; -1 when the lines are not numbered by the module.
    int RenumberedLineField(int* width) const;
    // Writes a merged document into the current master (in edit or insert) and its lines: the values
    // that differ, the lines the merge dropped deleted and its new lines appended.
    void WriteDocumentImage(const TDocumentImage& merged);

    // ---- operations ----
    void SetBodyKey(std::string_view list);
    void SetBodyAutoNumber(bool on);
    void CopyMasterKeyToBody();
    bool IsDuplicateBodyKey(data::Field& field, std::string_view expression = {});
    // Makes BodyClone a cursor on the lines again; false when that is refused.
    virtual bool RecloneBody();
    void SortBodyByField(std::string_view fieldName);
    // After the master posts: the detail user-defined fields a master change left pending are
    // computed again for every line, once the user agrees ("200399"); any other answer aborts.
    void RecomputePendingBodyFormulas();

    // ---- line events, bound when the module is made ----
    virtual void cdsBody1NewRecord(data::DataSet& dataSet);
    virtual void cdsBody1AfterEdit(data::DataSet& dataSet);
    virtual void cdsBody1BeforePost(data::DataSet& dataSet);
    virtual void cdsBody1AfterPost(data::DataSet& dataSet);
    virtual void cdsBody1AfterDelete(data::DataSet& dataSet);
    virtual void cdsBody1AfterOpen(data::DataSet& dataSet);
    virtual void cdsBody1AfterScroll(data::DataSet& dataSet);
    void cdsMainAfterScroll(data::DataSet& dataSet) override;

  private:
    bool ExportMasterDetail(data::ClientDataSet& master, data::DataSet& detail, IExportSite& site,
                            TExportKind kind, bool useDecimals);
    void cdsBody1ReconcileError(const data::EReconcileError& error);
    // A refused document, head or lines, is told under "保存错误".
    std::string SaveErrorCaption() const override;
    void ShowRecordCounters(bool lines);
    // The master key fields and the line fields that repeat them, in key order (both present).
    std::vector<std::pair<data::Field*, data::Field*>> BodyKeyPairs() const;
    // Where the line key fields stand among the merged line fields (-1 for one that is not merged).
    std::vector<int> LineKeyPositions(const std::vector<data::Field*>& lineFields) const;
    bool m_bodyIndexTaken = false;
};

} // namespace corvane
