// TfrmSingle, the maintenance window of one master table: the master record
// on edit pages (pgHead, first page tbsHead1) and the fetched records on the
// browse page (tbsBrowse with the grid gdHead, sorting by title, record
// position, multi-selection). It completes the commands of TfrmBase: query
// (through the query window), save, the page rules of the edit state, the
// call modes a host requests (0 to 11), printing commands, batch selection,
// the calculator, links from grid cells to other programs, voucher print
// formats and the import of documents from XML.
//
// A program derives from it, puts its edit controls on tbsHead1 (or further
// pages it inserts before tbsUDF) and passes its TdmSingle module class.
#pragma once

#include "module/data/SingleCD.h"
#include "module/windows/AttachmentKeys.h"
#include "module/windows/BaseCF.h"
#include "module/windows/ColourComponents.h"
#include "module/windows/ColourConditions.h"
#include "module/windows/ColorQBEForm.h"
#include "module/windows/LinkCondition.h"
#include "module/util/NameValueList.h"

#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace corvane {

class TQBEForm;
namespace controls {
class TExtPageControl;
class TTabSheet;
class TFDBGrid;
} // namespace controls

class TfrmSingle : public TfrmBase {
    Q_OBJECT

  public:
    explicit TfrmSingle(TDataModuleClass dataModuleClass = {}, QWidget* parent = nullptr);
    ~TfrmSingle() override;

    // ---- components ----
    QWidget* pnlHead = nullptr;
    controls::TExtPageControl* pgHead = nullptr;
    controls::TTabSheet* tbsHead1 = nullptr;
    controls::TTabSheet* tbsUDF = nullptr;
    controls::TTabSheet* tbsBrowse = nullptr;
    controls::TFDBGrid* gdHead = nullptr;
    QToolButton* btnOK = nullptr;
    QToolButton* btnCancel = nullptr;
    QToolButton* btnCalc = nullptr;
    // The colour filter: drops down pmColorCondition, one item per colour condition of gdHead.
    QToolButton* btnColorQuery = nullptr;
    QMenu* pmColorCondition = nullptr;
    QAction* miPreview = nullptr;
    QAction* miPrint = nullptr;
    QMenu* miVoucherFormats = nullptr;
    QAction* miOK = nullptr;
    QAction* miCancel = nullptr;
    QMenu* miExport = nullptr;
    QAction* miTable2Excel = nullptr;
    QAction* miTable2Excel2 = nullptr;
    QMenu* P1 = nullptr;
    QAction* miBBPrint = nullptr;
    QAction* miBBSelectAll = nullptr;
    QAction* miBBUnSelectAll = nullptr;
    QMenu* miTools = nullptr;
    QAction* miCacl = nullptr;
    QAction* miOptions = nullptr;
    QMenu* popPrint = nullptr;
    QAction* miDirectPrint = nullptr;
    QAction* miPriewPrint = nullptr;
    QMenu* miVoucherFormatsPrint = nullptr;
    QMenu* mnCondition = nullptr;

    // ---- fields ----
    int PreviousPage = 0;
    QStringList PageLastControls;
    QPointer<QWidget> LastControl;
    QPointer<QWidget> AddFocusControl;
    QPointer<QWidget> EditFocusControl;
    bool IsColorManage() const override { return m_isColorManage; }
    void SetColorManage(bool on) { m_isColorManage = on; }
    TLinkFields LinkFields;
    bool LinkArmed = false;
    bool FilterApplied = false;
    bool CloseAfterShow = false;
    std::string FormatKeyField;
    // The colour conditions of gdHead, read when the window shows with colour management on.
    TColourConditions ColourConditions;
    // The colour-managed controls of the master part (section "head"), painted from cdsMainColor.
    TColorComponents ColourComponents;
    // The colour filter dialog of the conditions of gdHead; made when the window reads conditions for it.
    QPointer<TColorQBEForm> ColourQueryForm;
    void RestoreControlColours() override { ColourComponents.RestoreControlColours(); }
    void ApplyRowColours(data::DataSet& colourRows) override { ColourComponents.ApplyRowColours(colourRows); }
    // The colours of one cell of `grid` from `colourRows`, whose row is found by `keyFields`
    // (comma list) read from row `row` of `rows`; only while browsing with colour management on.
    void PaintColourCell(const TColorComponents& components, ui::DBGrid& grid, data::DataSet& rows,
                         data::DataSet& colourRows, const std::string& keyFields, int row, int column,
                         QColor* background, QColor* text, QFont* font);

    TdmSingle* SingleModule() const;
    // The query window, made once by SetupForm.
    TQBEForm* QueryForm() const { return m_queryForm; }

    // Off here; the master-detail window switches attachments on.
    bool AttachmentsAllowed = false;
    // The keys of this program's and company's documents that have attachments (a cache, reloaded
    // at the points the master-detail window names).
    TAttachmentKeys AttachmentKeys;
    // The current document's attachment key: its MasterKey values joined by `separator`; while a
    // document is added with automatic numbering, the number the server assigned stands for the
    // numbered field.
    std::string BuildAttachmentKey(std::string_view separator) const;

    // ---- user-defined fields (SingleUdfCF.cpp) ----
    // The designed controls of tbsUDF: button edits edUDF01..edUDF12 and edUDF51..edUDF62, combo boxes
    // cboUDF01..cboUDF12 (drop-down lists), on the scrolled panel pnlUDF.
    QWidget* pnlUDF = nullptr;
    // The definitions of group "Z01" (their related master fields hooked), loaded with the rights.
    TUDFFields UdfDefinitions;
    // Binds each master "UDF" field the dataset has to its edit (and combo), labels it from the field
    // dictionary (ADMMD) or "自定义项%d" by its running number, and hides it from the browse grid.
    void SetupUdfFields() override;
    // The hints of the master's user-defined edits: "[F2]" and "<caption>查询" for an F2 lookup, the
    // phrase list's otherwise.
    void SetUdfHints();
    // F2 on a user-defined field: the layout document says which lookup (DataSource, RefFileID: its
    // F2LINK definition; RefCondID: the fields whose values go to the lookup) or, without one or for
    // "Custom", the phrase list. `target` is the edit, or for a grid column null with the field given.
    void UdfLookup(data::DataSet& dataSet, QWidget* target, data::Field* field, const std::string& gridName);
    // The definitions of a program's group: Mode "Y" those with related fields, "N" those without,
    // anything else all of them.
    TUDFFields LoadUdfDefinitions(const std::string& programID, const std::string& group, const std::string& mode);
    // Loads the definitions with related fields and makes every related field that resolves to a field
    // of the window call OnUdfSourceChange after its own change handler.
    TUDFFields HookUdfDefinitions(const std::string& programID, const std::string& group);
    // The definitions of the current program for the data module's new records and lines.
    TUDFFields LoadUdfDefinitions(std::string_view group, std::string_view kind) override;
    // The multi-select column of the list shows the rows selected in gdHead.
    bool IsHeadRowSelected(const data::Bookmark& row) const override;
    void ClearHeadSelection() override;
    // After copying a document: every definition of `group` whose field `dataSet` has is computed again,
    // a related value that is not a field of the window taken from `sourceValues` by the names that
    // ADMTJ gives ("other." + TJ003 + TJ005, in row order). One message for the failures of the call.
    void RecomputeUdfFields(const std::string& programID, const std::string& group, data::DataSet& dataSet,
                            const Variant& sourceValues);
    // Set while a document is being copied: related values that are not fields of the window come from
    // the copy's name=value list; while editing they are sent empty.
    bool UdfCopying() const { return m_udfCopyValues != nullptr; }

    // ---- virtual operations added, in slot order ----
    virtual void pgHeadChange();
    virtual data::Field* FindMasterField(const std::string& table, const std::string& field);
    // Attachments (SingleAttachCF.cpp): opens the attachment service for the current document;
    // whether the current document's key is among AttachmentKeys; reloads AttachmentKeys from the
    // ATTACH rows of this program and company.
    virtual void ShowAttachments();
    virtual bool HasAttachments();
    virtual void LoadAttachmentKeys();
    virtual void AddComboRequired();
    virtual void UpdateBatchMenu();
    // The value of a definition from its related fields' texts in order (a related field that is not a
    // field of the window takes its value from `values`, name=value, or empty). Failures of the server's
    // computation raise with its reason.
    virtual std::string ComputeUdfValue(const TUDFField& definition, const NameValueList* values);
    std::string ComputeUdfValue(const TUDFField& definition) override { return ComputeUdfValue(definition, nullptr); }
    // A related field changed: every master definition that lists it is computed again; one message
    // names the first field that could not be computed, the others are still computed.
    virtual void OnUdfSourceChange(data::Field& field);
    // "TABLE.FIELDx" (x a trailing kind letter): the field of the master when TABLE is M11_TABLE, else none.
    virtual data::Field* FieldOfQualifiedName(const std::string& name);
    virtual void ApplyColourFilter();
    // Chooses exactly the clicked condition and filters the list by it.
    virtual void OnColourMenuClick(QAction* item);
    // The colour conditions of gdHead from the program's colour definition (section "head", the enabled
    // component named "gdHead"); a definition that does not load raises.
    virtual void CreateColourComponents(const std::string& definition);
    // Rebuilds pmColorCondition from ColourConditions.
    void BuildColourMenu();
    virtual void AfterQueryFormInit() {}
    virtual bool AddForHost(const Variant& param);
    virtual bool EditForHost(const Variant& param);
    virtual void FollowLink(ui::DBGrid* grid, data::DataSet& dataSet);
    virtual void OnSavedConditionClick(QAction* item);
    // Rebuilds mnCondition from the user's saved query schemes; btnQuery drops it down when it has any.
    void BuildConditionMenu();
    virtual void GetFormatKey(std::string& key);
    virtual void FillVoucherFormats(QMenu* menu, bool force);
    // Asks whether the clicked format becomes (or stops being) this workstation's default for the
    // current record's key and stores the answer.
    virtual void MenuItemVoucherFormatClick(QAction* item);
    virtual void ImportXml(const std::string& text);
    // Shows the query window; true with a condition and an order when the user pressed OK.
    // The query window of module/query answers here; a program may put its own.
    virtual bool RunQueryForm(std::string& condition, std::string& order, int& topRows);

    // ---- overrides ----
    // F2 on a user-defined edit (edUDF..) runs its lookup after the common F2 step.
    void OnF2Key(int& key, QWidget* control) override;
    void InitSettings() override;
    void LoadRights() override;
    void SetupForm() override;
    void AfterShow() override;
    void UpdateActions() override;
    bool DoAdd(bool clearKept) override;
    bool DoEdit() override;
    bool DoDelete(bool ask) override;
    bool DoQuery() override;
    // Asks the host to print (or preview, with PreviewMode) the current record with the report
    // program PrintProgramID, keyed by the record's MasterKey values.
    bool DoPrint() override;
    bool DoSave() override;
    bool DoCancel(bool ask) override;
    bool CheckRequired(data::DataSet& dataSet) override;
    // Marks the master's fields where they are edited: key fields cyan, required fields yellow.
    void AfterViewsLoaded() override;
    void ShowState(int kind) override;
    void ApplyCondition(data::ClientDataSet& dataSet, const std::string& condition,
                        const std::string& order) override;

  public slots:
    virtual void miOKClick();
    virtual void miCancelClick();
    virtual void miPrintClick();
    virtual void miPreviewClick();
    virtual void MenuItem1Click();
    virtual void popPrintPopup();
    virtual void miTable2ExcelClick();
    virtual void miTable2Excel2Click();
    virtual void P1Click();
    virtual void miBBPrintClick();
    virtual void miBBSelectAllClick();
    virtual void miBBUnSelectAllClick();
    virtual void miCaclClick();
    virtual void miOptionsClick();
    // Runs the colour filter dialog; on OK the list is reloaded with the ticked conditions, and colour
    // management is switched off when the dialog cleared it.
    virtual void btnColorQueryClick();
    virtual void gdHeadDblClick();
    virtual void gdHeadTitleButtonClick(const QString& fieldName);
    virtual void pgHeadChanging(int oldIndex);
    // Over a non-empty cell of a linked column: the link hint, and with Ctrl the hand cursor and the
    // link armed; anywhere else none of them.
    virtual void gdHeadMouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers);

  protected:
    void FormKeyDown(QKeyEvent* event, bool& handled) override;
    // Ctrl and a left click on a linked cell of gdHead follow the link.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The page index of tbsBrowse (always the last page).
    int BrowsePageIndex() const;
    // Shows edit page `index` (0-based) when it may be entered.
    void ShowPage(int index);

    // Shows the one message of a change or a copy whose computation failed for `field`.
    void ShowUdfError(const data::Field& field, const std::string& reason);
    // The detail editors of the user-defined columns; the master-detail window makes them.
    virtual void CreateBodyUdfEditors() {}
    // Builds the designed controls of tbsUDF.
    void CreateUdfControls();
    // Sizes pnlUDF to the controls that are visible.
    void FitUdfPanel();
    // Lets only the user-defined controls in sight take the focus, in their designed order.
    void OrderUdfTabs();
    // Assigns a computed text to a definition's field; false when the field refuses it.
    bool AssignUdfValue(data::Field& field, const std::string& text);
    // Computes every definition of `definitions` that relates to `source`, into its field of
    // `dataSet`; the first one that cannot be assigned is told, the others are still computed.
    void ComputeUdfFieldsOf(const TUDFFields& definitions, data::DataSet& dataSet, const data::Field& source,
                            const NameValueList* values);
    // Set while computed values are assigned: their own change does not start another computation.
    bool m_udfComputing = false;

  private:
    // The key conditions of the documents saved since an add emptied the list, newest last: an add
    // that ends with a cancel lists them again instead of leaving the list empty.
    std::vector<std::string> m_savedSinceAdd;
    // The name=value list of the copy being applied (RecomputeUdfFields), else null.
    const NameValueList* m_udfCopyValues = nullptr;
    // The fields whose change handler already calls OnUdfSourceChange.
    std::vector<data::Field*> m_udfHooked;
    // The definition rows read for each program, group and mode: a window reads them once (every
    // new line asks for them), and a window opened later sees what an administrator changed.
    std::map<std::string, Variant> m_udfDefinitionRows;
    // Runs the query window's condition as the query command does (steps 1 to 3).
    void ApplyQueryResult(const std::string& condition, const std::string& order, int topRows);
    void FocusGrid();
    void ComputeLastControls();
    // Whether a column of gdHead shows a field that links to another program (drawn blue and underlined).
    bool IsLinkCell(int column) const;
    // The controls bound to the MasterKey fields of cdsMain, found once for each layout and key.
    const std::vector<QPointer<QWidget>>& KeyControls();
    // One radio item per voucher format of the report program.
    void BuildVoucherFormats(QMenu& menu);
    // Checks the item of the workstation's default format for the current record; none without one.
    void MarkDefaultVoucherFormat(QMenu& menu);
    // LinkFields: the distinct source fields of the program's link definitions (ADMMR).
    void ReadLinkFields();
    // The tool buttons run the same handlers as the menu items.
    void miOKClickBase();
    void miCancelClickBase();
    void miCaclClickBase();
    void btnColorQueryClickBase();
    // Reads the program's colour definition and builds the colour menu when colour management is on.
    void LoadColourConditions();
    // The colour-filter button shows with colour management, a visible query button and conditions.
    void ShowColourButton();
    // Colour management off at once: no condition chosen, the controls' own colours back, the
    // filter button hidden and the grids painted again.
    void SwitchColourManageOff();

    TQBEForm* m_queryForm = nullptr;
    bool m_isColorManage = false;
    // The key list PaintColourCell was last asked with, its names and their ";" list.
    std::string m_colourKeyList;
    std::vector<std::string> m_colourKeyNames;
    std::string m_colourKeyFields;
    // The cell whose colours PaintColourCell found last, with the font styles they ask for.
    struct TColourCell {
        const ui::DBGrid* Grid = nullptr;
        int Row = -1;
        int Column = -1;
        bool Bold = false;
        bool Italic = false;
    };
    TColourCell m_lastColourCell;
    bool m_pageGuard = false;
    std::vector<QPointer<QWidget>> m_keyControls;
    std::string m_keyControlsKey;
    bool m_keyControlsValid = false;
};

} // namespace corvane
