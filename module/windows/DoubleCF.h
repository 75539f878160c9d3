// TfrmDouble, the maintenance window of a document: a master record (the
// head, on the edit pages of TfrmSingle) with its lines (the body) in the
// grid gdBody1 under the head pages. It ties the two together: the body grid
// takes lines while the document is added or edited (Ctrl+Insert adds one,
// Ctrl+Delete removes the current one after asking), a pending line is posted
// before the document is saved, and a document without lines is refused or
// warned about by the program's kind. A program that names its confirmation
// field gets the confirmation commands (DoubleConfirmCF.cpp): confirm and
// cancel through the transaction manager, void and restore locally, the same
// over the selected rows as a batch, and the stamp of the document's code.
// Attachments are on: btnAttach opens the attachment service for the document
// and shows whether the current document has attachments (image 17) or not
// (image 16) from the cached keys. A program that names its sign-off status
// field takes part in the workflow (DoubleSignoffCF.cpp): btnWendril and its
// menu send a document for sign-off (confirm, cancel the confirmation, void)
// by the program's rules, lock it while it is in the workflow, and show its
// approval history; rules that cannot be read leave confirming, cancelling
// and voiding disabled, with the reason in the status bar. A program that offers the copy (OffersCopy) gets
// "复制单据" (Ctrl+D, DoubleCopyCF.cpp): the copy dialog (TfrmCopy) reads a
// source document and the window starts a new one with the source's values
// and lines under the key the user typed.
#pragma once

#include "module/data/DoubleCD.h"
#include "module/windows/ConfirmRules.h"
#include "module/windows/CopyDialogOwner.h"
#include "module/windows/SignoffJob.h"
#include "module/windows/SignoffRules.h"
#include "module/windows/SingleCF.h"
#include "platform/dataset/LineHistory.h"

#include <QPixmap>
#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;

namespace corvane {

class TKtConfirmDateForm;
class TfrmSetWDINFO;
class TfrmWDInfo;

// One master key field as the refresh from the current document onward sees it.
struct TRefreshKey {
    std::string QualifiedName; // table "." field, or the field alone
    std::string Value;
    bool Numeric = false;
    int Size = 0; // the declared width of a text field
};

// The condition that selects the documents from a key onward: every key but the last equal, the
// last at least its value, and text keys compared together as one padded text ("+" joins them
// for SqlType 0, "||" over RPAD for SqlType 1) unless a numeric key is among them. The text ends
// in " and ", ready for one more term.
std::string RefreshRangeCondition(const std::vector<TRefreshKey>& keys, int sqlType);
// The message-centre notice of a document: the program's title, a link to the document by its key
// condition, and one line per key field ("label : value").
std::string MessageCentreNotice(std::string_view programTitle, std::string_view companyID,
                                std::string_view programID, std::string_view keyCondition,
                                const std::vector<std::pair<std::string, std::string>>& keyLines);

class TfrmDouble : public TfrmSingle, public ICopyDialogOwner {
    Q_OBJECT

public:
    explicit TfrmDouble(TDataModuleClass dataModuleClass = {}, QWidget* parent = nullptr);
    ~TfrmDouble() override;

    TdmDouble* DoubleModule() const;

    // ---- components ----
    QWidget* sprBody = nullptr;
    QLabel* ImgConfirm = nullptr;
    controls::TExtPageControl* pgBody = nullptr;
    controls::TTabSheet* tbsBody1 = nullptr;
    controls::TFDBGrid* gdBody1 = nullptr;
    QWidget* pnlFoot = nullptr;
    QToolButton* btnConfirm = nullptr;
    QToolButton* btnUnConfirm = nullptr;
    QToolButton* btnInvalid = nullptr;
    QToolButton* btnAttach = nullptr;
    QToolButton* btnFlow = nullptr;
    QMenu* DropDownPopupMenu = nullptr;
    QAction* KTPager = nullptr;
    QAction* miConfirm = nullptr;
    QAction* miUnConfirm = nullptr;
    QAction* miInvalid = nullptr;
    QAction* miBBConfirm = nullptr;
    QAction* miBBCancelConfirm = nullptr;
    QAction* miBodyToExcel = nullptr;
    QAction* miBodyToExcel2 = nullptr;
    // The attachment command in the menu, with its key (Ctrl+J), as btnAttach.
    QAction* miAttach = nullptr;
    // "复制单据" (Ctrl+D) in the drop-down of btnFlow: copies a document into a new one.
    QAction* mnuCopy = nullptr;
    // Sign-off: the button with its menu (also under the data menu).
    QWidget* btnSepWendril = nullptr;
    QToolButton* btnWendril = nullptr;
    QMenu* popWendril = nullptr;
    QAction* miGoConfirm = nullptr;
    QAction* miGoUnConfirm = nullptr;
    QAction* miGoInvalid = nullptr;
    QAction* miViewWendril = nullptr;
    QAction* mConfirmErp = nullptr;
    QAction* mUpdateConfirm = nullptr;

    // ---- program settings ----
    // The master field of the confirmation code; the feature is off without it.
    std::string ConfirmField;
    // The master field of the confirmation date, and the line field that repeats the code.
    std::string ConfirmDateField;
    std::string BodyConfirmField;
    // The master field of the sign-off status; sign-off is off without it.
    std::string SignoffStatusField;
    // The transaction server pair's defaults; the broker's TxnParams override them.
    std::string TransactionServerName;
    std::string TransactionProgramCode;
    uint8_t AutoConfirmMode = 2;
    std::string MasterUdfGroup = "F01";
    // The program offers the copy of a document (mnuCopy); hidden and disabled otherwise.
    bool OffersCopy = false;

    // ---- run-time state ----
    // 2: a document without lines is refused; 1: the user is warned and may go on; else no check.
    int BodyRequiredMode = 0;
    // The names of the confirmation stamps for the window's code page (see StampNames).
    std::array<const char*, 3> Stamps{};
    int HeadPageHeight = 0;
    // Clear after a plain save: the next refresh shows the saved document alone; set again by that
    // refresh, after which a refresh shows the documents from the current key onward.
    bool RefreshScope = true;
    // Up to five line fields whose texts status panel 1 shows (a program's setting).
    std::string BodyStatusFields;
    // The confirmation action running (-1: none) and whether a batch runs.
    int ConfirmAction = -1;
    bool InConfirmBatch = false;
    // The last batch: its counts and the failed documents with their reasons.
    TConfirmBatchResult LastConfirmBatch;
    // The key values of the document being copied and of its lines, one array per line.
    Variant CopySourceMasterKeys;
    Variant CopySourceLineKeys;
    // The program's sign-off rules, loaded by SetupForm.
    TSignoffRules SignoffRules;
    // Position 0 of the rule that allowed the last confirmation check ("N" after InitSettings).
    std::string AutoSendMode = "N";
    // The field names and values the last send mapped for the workflow (the window's return value).
    Variant SignoffMatrix;

    // ---- user-defined fields of the lines (DoubleUdfCF.cpp) ----
    // Labels the line "UDF" fields from the field dictionary (or "自定义项%d") and hides them.
    void SetupUdfFields() override;
    // The editors of the visible line "UDF" columns: a lookup cell with its hint, or for the layout's
    // "Combo" a drop-down list of the layout's items; each a hidden control "cbo" + field + "G_UDF".
    void CreateBodyUdfEditors() override;
    // The hint of a line "UDF" column's editor; empty for other columns.
    QString BodyUdfHint(const std::string& fieldName) const;
    // F2 on a line "UDF" column runs its lookup.
    void OnF2Key(int& key, QWidget* control) override;
    void LoadRights() override;
    // The definitions of group "Z01D" and what a master change left to recompute in the lines.
    const TUDFFields* BodyFormulaFields() const override { return &m_bodyFormulas; }
    std::string PendingBodyFormulaFields() const override { return m_pendingBodyFormulas; }
    void ClearPendingBodyFormulas() override { m_pendingBodyFormulas.clear(); }
    using TfrmSingle::ComputeUdfValue;
    // A master field: the master's definitions, and the line definitions that read it wait for the
    // master's post. A line field: the line definitions that read it are computed for the current line.
    void OnUdfSourceChange(data::Field& field) override;
    // "TABLE.FIELDx": the master's field for M11_TABLE, the line's for D11_TABLE.
    data::Field* FieldOfQualifiedName(const std::string& name) override;

    // ---- overrides ----
    void SetupForm() override;
    void ApplyLayout() override;
    void UpdateActions() override;
    bool DoAdd(bool clearKept) override;
    bool DoEdit() override;
    bool DoDelete(bool ask) override;
    bool DoSave() override;
    bool DoCancel(bool ask) override;
    bool HasUnsavedWork() override;
    bool DoPrint() override;
    void InitSettings() override;
    // A query, or a saved scheme chosen from the query menu, reads the lines of the current document again.
    bool DoQuery() override;
    void OnSavedConditionClick(QAction* item) override;
    void pgHeadChange() override;
    void RefreshData() override;
    int ShownPart() const override;
    // A line needs the line keys after the master's and the program's required line fields.
    bool CheckRequired(data::DataSet& dataSet) override;
    void ShowBodyStatus() override;

    // The condition on the key of the current document (qualified by the M11_TABLE setting).
    std::string CurrentKeyCondition() const;
    // The refresh condition from the current document's key onward, without the query's condition.
    std::string CurrentRangeCondition() const;
    // The query window learns the lines: their dataset, table, joins, extra columns and key list.
    void AfterQueryFormInit() override;

    // The host's print request for the current document: [user, company, report program, window] and
    // [preview, the master's key values in key order, what the window shows of the document (PrintView)].
    virtual void BuildPrintParameters(Variant& request, Variant& result);
    // The values of the master's key fields of the current document, in key order.
    std::vector<std::string> MasterKeyValues() const;

    // The names of the three stamp images for an interface code page.
    static std::array<const char*, 3> StampNames(std::string_view codePage);

    // ---- sign-off (DoubleSignoffCF.cpp) ----
    // Reads the rules of the program from the legacy or the newer tables.
    virtual void LoadSignoffSettings();
    // A hook for programs with rules of their own; nothing here.
    virtual void LoadSignoffSettingsEx() {}
    // Opens the page of the document's approval opinion that the newer workflow keeps.
    virtual void ViewApprovalOpinion();
    // Whether the options dialog is asked: not for a document being added under auto-send "Y".
    virtual bool AskSignoffOptions();
    // The sign-off commands and what they take over or lock, for the document's status.
    virtual void UpdateSignoffCommands();
    // The switches of sign-off for this program and user.
    TSignoffSwitches SignoffSwitches() const;
    // Whether `action` (0 restore, 1 void, 2 cancel, 3 confirm) of the current document goes through
    // sign-off; sets AutoSendMode.
    bool CanSendAction(int action);
    // Sends the current document for `action`; true when it went into the workflow queue.
    bool SendForSignoff(int action);
    // The options dialog, made on first use and kept.
    TfrmSetWDINFO* SetWDINFOForm();
    // Renders the document's pages through the host and reads them (one retry); false after a second
    // failure, which is logged and named.
    bool RenderSignoffImages(const std::string& keyString, const std::string& printFormat, TSignoffImages& images);
    // The folder the pages are written to (UTF-8): ProfilePath/c_temp/<company>, made when missing.
    std::string SignoffImageFolder() const;
    // Reads the history from the workflow and shows it; the dialog stays for a test to look at.
    void ShowApprovalHistory(const std::string& reply);
    TfrmWDInfo* LastHistoryWindow() const;

    // ---- confirmation (DoubleConfirmCF.cpp) ----
    // The confirmation field and the sign-off status field of cdsMain, or null.
    data::Field* ConfirmFieldRef() const;
    data::Field* SignoffStatusFieldRef() const;
    // Restores (0) or voids (1) locally, cancels (2) or confirms (3) through the transaction manager,
    // asking for the date with `askDate`; true when it was done.
    virtual bool ChangeConfirmState(int action, bool askDate);
    virtual bool RunConfirmTransaction(Variant& params, Variant& result, bool askDate);
    virtual bool RunConfirmTransactionCore(Variant& params, Variant& result, bool askDate);
    virtual bool BuildTransactionParameters(int action, bool askDate, Variant& server, Variant& params);
    virtual void GetTransactionServer(Variant& pair);
    virtual bool ValidateConfirmDate(const std::string&) { return true; }
    virtual bool AllowConfirmAction(int) { return true; }
    virtual void AfterTransactionSucceeded(int, const Variant&, const Variant&) {}
    virtual void AfterTransactionFailed(int, const Variant&, const Variant&) {}
    // Moves the stamp onto the header panel when it shows, else keeps it on the first head page.
    virtual void PlaceConfirmStamp();
    // The date dialog, made on first use and kept.
    TKtConfirmDateForm* ConfirmDateForm();
    // Runs `action` (2 or 3) over the rows of `selection` (bookmarks of cdsMain, in order) as the batch
    // commands do and shows the summary; the result stays in LastConfirmBatch.
    void RunConfirmBatch(int action, const std::vector<data::Bookmark>& selection);
    void UpdateBatchMenu() override;
    // True when the body may be saved as it is: lines present, or the mode lets it go (asking in mode 1).
    bool CheckBodyLines();
    // Ctrl+Delete on the body grid: asks, then deletes the current line. False when the key does not apply.
    bool DeleteBodyLine();
    // Ctrl+Insert on the body grid: appends a line. False when the key does not apply.
    bool InsertBodyLine();
    // Ctrl+V on the body grid while the document is added or edited: the clipboard's block from the
    // current cell rightwards and downwards (LinePaste), with the progress window for a long block, the
    // result in the status bar and the refused rows listed (TfrmPasteFailures). False when the key does
    // not apply.
    bool PasteLines();
    // Ctrl+C on the body grid: the selected lines (all of them when at most one is selected) with the
    // column titles, as a tab-separated block on the clipboard.
    bool CopyLines();
    // Ctrl+Z and Ctrl+Y on the body grid while the document is added or edited: undoes or redoes the
    // last change of the lines and says in the status bar what it was. False when the key does not apply.
    bool UndoLines();
    bool RedoLines();
    // After a save refused because another user saved or deleted the document first: the review of both
    // users' changes (TfrmConflictReview). Accepted, the window holds the merged document in Edit on top
    // of the other user's saved version, or, when that user deleted it, this user's version as a new
    // document in Add; given up, the window stays as the refusal left it. Answers whether it was accepted.
    bool ReviewConflict();
    // The history of line changes since the document was added or edited; null in Browse.
    data::LineHistory* LineHistory() const { return m_lineHistory.get(); }
    // The keyboard comes to the lines while the document is added or edited: the master is posted and
    // edited again (its key is what the lines repeat), and an empty document gets its first line.
    virtual void gdBody1Enter();
    // The keyboard leaves the lines for another control of the window: the current line is posted, or
    // dropped when it was added and nothing was typed into it.
    virtual void gdBody1Exit();
    // Opens the master again on the key of the current document (its lines with it); with a number
    // field, on the number the server assigned in place of that field's value.
    void ReopenCurrentDocument(std::string_view numberField = {}, std::string_view number = {});

    // The picture btnAttach shows: 17 when the current document has attachments, else 16.
    int AttachImage() const { return m_attachImage; }
    void ShowAttachImage(int image);
    // Reloads the cached attachment keys and shows the picture of the current document.
    void ReloadAttachments();

    // ---- copying a document (DoubleCopyCF.cpp) ----
    // Asks for a source document and the new key (TfrmCopy), then fills the new document in Add with the
    // source's values and lines; the user saves it as any new document.
    virtual void CopyDocument();
    // Shows the copy dialog (ShowCopyDialog) and answers whether the user finished it.
    virtual bool OpenCopyDialog(data::DataSet& dataSet, data::DataSource& dataSource, bool allowBlank,
                                Variant& sourceMaster, Variant& sourceLineKeys, Variant& sourceLines,
                                const std::string& keyFields);
    // Hooks of a program: the source was read; its master values, a line's values were written.
    virtual void OnCopySourceRead() {}
    virtual void OnCopyMasterApplied() {}
    virtual void OnCopyLineApplied() {}
    // The value a copy takes from a source field: unassigned for what the new document does not take
    // (keys, record stamps, confirmation and sign-off codes, calculated fields, the data module's
    // NoCopyFields), else the field's value.
    virtual void CopyValueOfMasterField(const data::Field& field, Variant& value);
    virtual void CopyValueOfLineField(const data::Field& field, Variant& value);
    // A program's own value of a source line, handed back after the copied line is posted (an array).
    virtual void GetCopyLineExtra(Variant& value) { value = Variant(); }
    virtual void ApplyCopyLineExtra(const Variant&) {}
    // ICopyDialogOwner: the dialog's F2 goes to the window's own F2 handler.
    TKtForm& CopyOwnerForm() override { return *this; }
    void CopyKeyLookup(int& key, QWidget* control) override;
    bool ReadCopySource(const Variant& sourceKeys, Variant& master, Variant& lineKeys, Variant& lines) override;
    bool CheckCopyTarget(const Variant& destKeys, int& offending) override;
    void ReleaseCopySource() override;

    // The colour-managed parts of the lines (section "body"): the line grid as a whole or one of its
    // columns, painted from cdsBodyColor, the lines' colour rows nested in the master's.
    TColorComponents BodyColourComponents;
    void CreateColourComponents(const std::string& definition) override;
    void AfterColourApplied() override;

public slots:
    // The attachment command's work comes with the attachment layer; here it only exists and follows
    // its enabling.
    // The documents with their lines to a workbook, with formats or as a plain file.
    virtual void miBodyToExcelClick();
    virtual void miBodyToExcel2Click();
    virtual void miConfirmClick();
    virtual void miUnConfirmClick();
    virtual void miInvalidClick();
    virtual void miBBConfirmClick();
    virtual void miBBCancelConfirmClick();
    // Opens the attachment service for the current document, then reloads the keys and the picture.
    virtual void btnDezovaRlick();
    // Sends the message centre a notice with a link to the current document, then minimises.
    virtual void KTPagerClick();
    virtual void mnuCopyClick();
    virtual void btnWendrilClick();
    virtual void miGoConfirmClick();
    virtual void miGoUnConfirmClick();
    virtual void miGoInvalidClick();
    virtual void miViewWendrilClick();
    virtual void mConfirmErpClick();
    virtual void mUpdateConfirmClick();

protected:
    void FormKeyDown(QKeyEvent* event, bool& handled) override;
    // The head pages' height kept on resize; Ctrl and a click on a linked line cell follow the link.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The stamp and the confirmation commands for the current document's code.
    void UpdateConfirmCommands();
    // A local void or restore: the code and the next FLAG into the master (and the code into the lines),
    // then saved. False, with the master's edit cancelled, when anything fails.
    bool ChangeLocalConfirmState(int action);
    // One document through the transaction manager; `show` shows the result; `answer` receives the
    // button the user pressed at a failure message (0: none shown).
    bool ChangeConfirmStateCore(int action, bool askDate, bool show, int* answer, bool refresh);
    // Shows a failure of the transaction result; the button pressed (0: nothing shown).
    int ShowTransactionFailure(const Variant& result, bool batch);
    // The reason of a failure in words, for the failed list of a batch.
    std::string TransactionFailureText(const Variant& result) const;
    TKtConfirmDateForm* m_confirmDateForm = nullptr;
    TfrmSetWDINFO* m_setWDINFOForm = nullptr;
    QPointer<TfrmWDInfo> m_historyWindow;
    // The approved-document commands, for the confirmation states of the document.
    void UpdateApprovedCommands(const TConfirmStates& states);
    // A new document just saved goes to the workflow when its rule says so; false when no rule applies.
    bool SendOrConfirmSavedDocument();
    void CreateSignoffComponents();
    // btnWendril and its menu show when sign-off is on for the program.
    void ShowSignoffButton();
    // The document is in the workflow: it is not edited, deleted, confirmed or sent.
    bool SignoffLocked() const;
    // Sign-off is on for the program but its rules could not be read: nothing they govern is done (the
    // commands are disabled and the status bar says why).
    bool SignoffRulesUnread() const;
    // Why: the text in the interface's language.
    std::string SignoffRulesUnreadText();
    // Whether a failed check of the transaction manager ends the command (anything but a coded warning).
    static bool TransactionFailureStops(const Variant& result);
    std::array<QPixmap, 3> m_stampImages;
    // Set while a document just added is confirmed: its number is the one the server assigned.
    bool m_confirmingAdded = false;
    // Set during the save of a new document that is confirmed as soon as it is saved.
    bool m_confirmAfterSave = false;
    void ConfirmSavedDocument();
    bool BodyEditable() const;
    void AllowBodyKeys(bool insert, bool remove);
    bool IsLinkCell(int row, int column) const;
    // The colours of a line cell: the master's colour row is found first, its nested rows hold the lines'.
    void PaintBodyCell(int row, int column, QColor* background, QColor* text, QFont* font);
    // Shows the lines and puts the focus on their first column when the grid can take it.
    void EnterBody();
    std::vector<TRefreshKey> CurrentKeys() const;
    // Opens the lines again and moves the master first, next and prior, so that they follow it.
    void RereadBody();
    void RestoreHeadHeight();
    // Follows the keyboard between the lines and the other controls of the window.
    void FollowFocus(QWidget* now);
    // Starts the history of line changes anew (Add, Edit); ends it (save, cancel).
    void StartLineHistory();
    void EndLineHistory() { m_lineHistory.reset(); }
    void ShowHistoryStep(const data::LineHistory::Step& step, bool redone);
    std::unique_ptr<data::LineHistory> m_lineHistory;
    // A new document was started from a copy's source; the list and whether it was open before.
    bool m_copyStarted = false;
    std::string m_copyListCondition;
    std::string m_copyListOrder;
    bool m_copyListOpen = false;
    // The number field's value in the new document as started: kept, the server numbers it.
    std::string m_copyNumberPlaceholder;
    std::vector<Variant> m_copyLineExtras;
    // Writes the source's master values and lines into the new document.
    void ApplyCopiedDocument(const Variant& master, const Variant& lines);
    // After Add or Edit: the line cursor for keys and numbers follows the lines, or the command is undone.
    void RecloneOrUndo();
    TUDFFields m_bodyFormulas;
    std::string m_pendingBodyFormulas;
    int m_attachImage = 0;
    bool m_inBody = false;
    QMetaObject::Connection m_focusConnection;
    bool m_keepingHeight = false;
    // The required line fields, read from the lists they come from while those stay the same.
    std::array<std::string, 3> m_bodyRequiredSource; // master keys, line keys, required fields
    bool m_bodyRequiredKnown = false;
    std::vector<std::string> m_bodyRequired;
};

} // namespace corvane
