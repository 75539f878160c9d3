#include "module/windows/DoubleCF.h"

#include "module/boundary/CallKinds.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/QBEForm.h"
#include "module/windows/ConfirmStamp.h"
#include "module/windows/ExportCommands.h"
#include "module/windows/PrintView.h"
#include "module/windows/RecordRights.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/ClipboardBlock.h"
#include "platform/ui/CopyData.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/VarElements.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

namespace corvane {

using data::DataSetState;

namespace {

// A handler of this window as the base's tool-button and menu helpers take it.
auto Handler(void (TfrmDouble::*handler)()) { return static_cast<void (TfrmBase::*)()>(handler); }

// The names of a key list ("NA001,NA002" or "NA001+NA002"), trimmed, without empty entries.
std::vector<std::string> KeyNames(std::string names) {
    std::replace(names.begin(), names.end(), '+', ',');
    std::vector<std::string> list;
    for (std::string name : SplitList(names, ',')) {
        list.push_back(name.substr(0, name.find(' ')));
    }
    return list;
}

} // namespace

std::string RefreshRangeCondition(const std::vector<TRefreshKey>& keys, int sqlType) {
    std::string condition;
    std::string padded;
    std::string expression;
    bool numericMet = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const TRefreshKey& key = keys[i];
        const bool last = i + 1 == keys.size();
        const char* comparison = last ? ">=" : "=";
        if (key.Numeric) {
            numericMet = true;
            condition += key.QualifiedName + comparison + key.Value + " and ";
            continue;
        }
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%-*s", std::clamp(key.Size, 0, 255), key.Value.c_str());
        padded += buffer;
        expression += sqlType == 1 ? "RPAD(" + key.QualifiedName + "," + std::to_string(key.Size) + ",' ')"
                                   : key.QualifiedName;
        if (!last) {
            expression += sqlType == 1 ? "||" : "+";
        }
        condition += key.QualifiedName + comparison + QuotedSql(key.Value) + " and ";
    }
    if (!numericMet && !keys.empty()) {
        condition += expression + ">=" + QuotedSql(padded) + " and ";
    }
    return condition;
}

std::string MessageCentreNotice(std::string_view programTitle, std::string_view companyID,
                                std::string_view programID, std::string_view keyCondition,
                                const std::vector<std::pair<std::string, std::string>>& keyLines) {
    std::string notice = "Pendex:" + std::string(programTitle) + "$$";
    notice += "<font size=\"2\"><p>&nbsp</p> ";
    notice += "<A href=\"pendex://Zenfor/" + std::string(companyID) + "/" + std::string(programID) + "/query/" +
              std::string(keyCondition) + "\">";
    std::string lines;
    for (const auto& [label, value] : keyLines) {
        lines = "<p>" + lines + label + " : " + value + "</p>";
    }
    return notice + lines + "</font>" + "</A>";
}

TfrmDouble::TfrmDouble(TDataModuleClass dataModuleClass, QWidget* parent)
    : TfrmSingle(std::move(dataModuleClass), parent) {
    // The head pages keep their design height at the top; the lines take the rest.
    // (Top-aligned panels stack in the order of their positions: the head pages stay below pnlHead.)
    pgHead->setGeometry(0, pnlHead->y() + pnlHead->height() + 1, 10, 120);
    ui::SetAlign(pgHead, ui::TAlign::alTop);
    HeadPageHeight = pgHead->height();

    sprBody = new QFrame(this);
    sprBody->setObjectName(QStringLiteral("sprBody"));
    sprBody->setGeometry(0, pgHead->y() + pgHead->height(), 10, 1);
    ui::SetAlign(sprBody, ui::TAlign::alTop);

    ImgConfirm = new TConfirmStampLabel(tbsHead1);
    ImgConfirm->setObjectName(QStringLiteral("ImgConfirm"));
    ImgConfirm->resize(49, 48);
    ImgConfirm->setAttribute(Qt::WA_TranslucentBackground);
    ImgConfirm->hide();

    pnlFoot = new QFrame(this);
    pnlFoot->setObjectName(QStringLiteral("pnlFoot"));
    pnlFoot->setGeometry(0, 0, 10, 25);
    ui::SetAlign(pnlFoot, ui::TAlign::alBottom);
    pnlFoot->hide();

    pgBody = new controls::TExtPageControl(this);
    pgBody->setObjectName(QStringLiteral("pgBody"));
    pgBody->setFocusPolicy(Qt::NoFocus);
    tbsBody1 = new controls::TTabSheet(pgBody, QStringLiteral("tbsBody1"), QString());
    // The one line page shows without a tab.
    pgBody->tabBar()->hide();
    ui::SetAlign(pgBody, ui::TAlign::alClient);

    gdBody1 = new controls::TFDBGrid(tbsBody1);
    gdBody1->setObjectName(QStringLiteral("gdBody1"));
    gdBody1->SetColor(QColor(251, 255, 236));
    gdBody1->SetShowIndicator(true);
    gdBody1->SetTitleButtons(true);
    ui::SetAlign(gdBody1, ui::TAlign::alClient);
    if (TdmDouble* dm = DoubleModule()) {
        gdBody1->SetDataSource(&dm->dsBody1);
    }
    // Lines are added and removed from the keyboard only while a document is added or edited.
    AllowBodyKeys(false, false);
    // Cells of linked fields show as links while browsing.
    gdBody1->OnCalcCellColors = [this](ui::DBGrid&, int row, int column, QColor& background, QColor& text) {
        PaintBodyCell(row, column, &background, &text, nullptr);
        if (IsLinkCell(row, column)) {
            text = QColor(0, 0, 255);
        }
    };
    gdBody1->OnCalcCellFont = [this](ui::DBGrid&, int row, int column, QFont& font) {
        PaintBodyCell(row, column, nullptr, nullptr, &font);
    };
    gdBody1->viewport()->setMouseTracking(true);
    gdBody1->viewport()->installEventFilter(this);
    m_focusConnection = ui::ConnectGuarded(qApp, &QApplication::focusChanged, this,
                                           [this](QWidget*, QWidget* now) { FollowFocus(now); });
    pgHead->installEventFilter(this);

    btnConfirm = AddToolButton("btnConfirm", "审核", Handler(&TfrmDouble::miConfirmClick));
    btnUnConfirm = AddToolButton("btnUnConfirm", "撤销审核", Handler(&TfrmDouble::miUnConfirmClick));
    btnInvalid = AddToolButton("btnInvalid", "作废", Handler(&TfrmDouble::miInvalidClick));
    btnAttach = AddToolButton("btnAttach", "附件", Handler(&TfrmDouble::btnDezovaRlick));
    ShowAttachImage(16);
    btnAttach->resize(std::max(25, btnAttach->sizeHint().width()), 25);
    btnFlow = AddToolButton("btnFlow", "消息中心", Handler(&TfrmDouble::KTPagerClick));
    DropDownPopupMenu = new QMenu(btnFlow);
    DropDownPopupMenu->setObjectName(QStringLiteral("DropDownPopupMenu"));
    KTPager = AddMenuAction(DropDownPopupMenu, "KTPager", "消息中心", {}, Handler(&TfrmDouble::KTPagerClick));
    mnuCopy = AddMenuAction(DropDownPopupMenu, "mnuCopy", "复制单据", QKeySequence(Qt::CTRL | Qt::Key_D),
                            Handler(&TfrmDouble::mnuCopyClick));
    mnuCopy->setVisible(false);
    mnuCopy->setEnabled(false);
    btnFlow->setMenu(DropDownPopupMenu);
    btnFlow->setPopupMode(QToolButton::MenuButtonPopup);
    CreateSignoffComponents();
    LayoutToolBar(ToolBar1);
    MenuItem1->addSeparator();
    miConfirm = AddMenuAction(MenuItem1, "miConfirm", "单据审核", {}, Handler(&TfrmDouble::miConfirmClick));
    miUnConfirm = AddMenuAction(MenuItem1, "miUnConfirm", "撤销审核", {}, Handler(&TfrmDouble::miUnConfirmClick));
    miInvalid = AddMenuAction(MenuItem1, "miInvalid", "单据作废", {}, Handler(&TfrmDouble::miInvalidClick));
    miAttach = AddMenuAction(MenuItem1, "miAttach", "附件(&J)", QKeySequence(Qt::CTRL | Qt::Key_J),
                             Handler(&TfrmDouble::btnDezovaRlick));
    // The copy is found in the data menu too, where the keyboard reaches the window's commands.
    MenuItem1->addAction(mnuCopy);
    miBBConfirm = AddMenuAction(P1, "miBBConfirm", "整批审核", {}, Handler(&TfrmDouble::miBBConfirmClick));
    miBBCancelConfirm =
        AddMenuAction(P1, "miBBCancelConfirm", "整批撤销审核", {}, Handler(&TfrmDouble::miBBCancelConfirmClick));
    miBodyToExcel = AddMenuAction(miExport, "miBodyToExcel", "单身资料转Excel（含格式）",
                                  QKeySequence(Qt::CTRL | Qt::Key_F3), Handler(&TfrmDouble::miBodyToExcelClick));
    miBodyToExcel2 = AddMenuAction(miExport, "miBodyToExcel2", "单身资料转Excel（不含格式）",
                                   QKeySequence(Qt::CTRL | Qt::Key_F4), Handler(&TfrmDouble::miBodyToExcel2Click));

    SetStatusText(2, ConvertString(codepage::FromUtf8("单据笔数", "936")));
    SetStatusText(3, "0/0");
}

TfrmDouble::~TfrmDouble() {
    // The history watches the lines of the data module, which goes after this level.
    EndLineHistory();
    // The focus moves while the widgets go away: the lines are no longer there to follow it.
    disconnect(m_focusConnection);
}

TdmDouble* TfrmDouble::DoubleModule() const { return dynamic_cast<TdmDouble*>(DataModule()); }

std::array<const char*, 3> TfrmDouble::StampNames(std::string_view codePage) {
    if (codePage == "437") {
        return {"CONFIRM_ENG", "INVALID_ENG", "NOGOOD_ENG"};
    }
    return {"CONFIRM", "INVALID", "NOGOOD"};
}

void TfrmDouble::SetupForm() {
    TfrmSingle::SetupForm();
    RefreshScope = true;
    Stamps = StampNames(UICodePage());
    m_stampImages = {};
    PlaceConfirmStamp();
    ShowSignoffButton();
    LoadSignoffSettings();
    LoadSignoffSettingsEx();
    BodyRequiredMode = Broker().ProgramKind;
    AfterQueryFormInit();
    try {
        ReloadAttachments();
    } catch (const std::exception& error) {
        // The window starts all the same; the picture shows no attachment until the next reload.
        WriteAlertLog("DoubleCF-attach", error.what(), "D");
    }
}

void TfrmDouble::InitSettings() {
    TfrmSingle::InitSettings();
    AttachmentsAllowed = true;
    AutoSendMode = "N";
}

void TfrmDouble::ShowAttachImage(int image) {
    if (image == m_attachImage || !btnAttach) {
        return;
    }
    m_attachImage = image;
    btnAttach->setIcon(QIcon(QStringLiteral(":/toolbar/attach%1.png").arg(image)));
    btnAttach->setIconSize(QSize(18, 18));
    btnAttach->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The hint comes in the interface's language and code page, as every other text of the window.
    btnAttach->setToolTip(Text(image == 17 ? LangText("TfrmDouble", "sAttachHas", GbText("附件（本单据有附件）"))
                                           : LangText("TfrmDouble", "sAttach", GbText("附件"))));
}

void TfrmDouble::ReloadAttachments() {
    LoadAttachmentKeys();
    ShowAttachImage(HasAttachments() ? 17 : 16);
}

void TfrmDouble::btnDezovaRlick() {
    if (AttachmentsAllowed) {
        ShowAttachments();
    }
    // What the service's dialog added or removed shows at once.
    ReloadAttachments();
}

void TfrmDouble::AfterQueryFormInit() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !QueryForm()) {
        return;
    }
    QueryForm()->SetDetailContext(&dm->cdsBody1, Broker().ServerInfo.Value("D11_TABLE"), dm->DetailJoins,
                                  dm->DetailSelectColumns, dm->BodyKey);
}

void TfrmDouble::ApplyLayout() {
    TfrmSingle::ApplyLayout();
    // A header panel the layout shows stays above the head pages.
    if (pnlHead->isVisible() && pnlHead->y() >= pgHead->y()) {
        pnlHead->move(pnlHead->x(), pgHead->y() - 1);
        ui::ArrangeAligned(this);
    }
    ApplyLayoutToGrid(gdHead);
    ApplyLayoutToGrid(gdBody1);
    // The head pages keep the height the layout gave them whenever a document page shows.
    if (pgHead->currentWidget() != tbsBrowse) {
        HeadPageHeight = pgHead->height();
    }
}

void TfrmDouble::RestoreHeadHeight() {
    if (HeadPageHeight > 0 && pgHead->height() != HeadPageHeight) {
        const TemporaryChange keeping(m_keepingHeight, true);
        pgHead->resize(pgHead->width(), HeadPageHeight);
    }
}

void TfrmDouble::UpdateActions() {
    TfrmSingle::UpdateActions();
    if (!btnConfirm) {
        return;
    }
    // The lines take typing only while the document is added or changed.
    gdBody1->SetEditingAllowed(State() != TEditState::Browse);
    // The stamp and the confirmation commands follow the document's code (which may lock Edit and Delete).
    UpdateConfirmCommands();
    // Attachments belong to a saved document: the one browsed, or the one being edited.
    EnableCommand(btnAttach, miAttach,
                  AttachmentsAllowed && ((miLast && miLast->isEnabled() && State() == TEditState::Browse) ||
                                         State() == TEditState::Edit));
    ShowAttachImage(HasAttachments() ? 17 : 16);
    // A notice tells of a saved document.
    const bool saved = State() == TEditState::Browse && DataModule() && !DoubleModule()->cdsMain.IsEmpty();
    btnFlow->setEnabled(saved);
    KTPager->setEnabled(saved);
    miBodyToExcel->setEnabled(miTable2Excel->isEnabled());
    miBodyToExcel2->setEnabled(miTable2Excel->isEnabled());
    // The copy starts from a document of the list and makes a new one: browsing, with the right to add.
    mnuCopy->setVisible(OffersCopy);
    mnuCopy->setEnabled(OffersCopy && miFirst->isEnabled() && miAdd->isEnabled());
    UpdateSignoffCommands();
    ApplyExPowerList();
}

void TfrmDouble::miBodyToExcelClick() {
    ExportDocumentLines(*this, true);
}

void TfrmDouble::miBodyToExcel2Click() {
    ExportDocumentLines(*this, false);
}

void TfrmDouble::AllowBodyKeys(bool insert, bool remove) {
    gdBody1->SetAllowInsert(insert);
    gdBody1->SetAllowDelete(remove);
}

bool TfrmDouble::DoAdd(bool clearKept) {
    if (m_confirmAfterSave) {
        ConfirmSavedDocument();
    }
    const bool added = TfrmSingle::DoAdd(clearKept);
    if (added) {
        AllowBodyKeys(true, true);
        StartLineHistory();
        RestoreHeadHeight();
        ui::ArrangeAligned(this);
        RecloneOrUndo();
    }
    return added;
}

void TfrmDouble::ConfirmSavedDocument() {
    m_confirmAfterSave = false;
    // The document was stored under the number the server gave it; the window is not refreshed from the
    // confirmation (it reads the document again itself, or goes on with the next one).
    const TemporaryChange<bool> added(m_confirmingAdded, true);
    try {
        // A document whose rule sends it through sign-off is sent (or left for the user to send) and
        // not confirmed directly.
        if (btnWendril && !btnWendril->isHidden()) {
            TdmDouble* dm = DoubleModule();
            // The document is read again under the number the server gave it, so that what goes to the
            // workflow (and the status it gets) is the stored document.
            const std::string assigned = dm ? Trim(dm->AssignedNumber) : std::string();
            if (dm && dm->AutoNumber && !assigned.empty()) {
                if (const data::Field* number = dm->cdsMain.FindField(dm->AutoNumberField);
                    number && Trim(number->AsString()) != assigned) {
                    SetEditState(TEditState::Browse);
                    ReopenCurrentDocument(dm->AutoNumberField, assigned);
                }
            }
            if (SendOrConfirmSavedDocument()) {
                return;
            }
        }
        if (AutoConfirmMode == 1 && Flags.CanConfirm && ConfirmFieldRef()) {
            ChangeConfirmState(caConfirm, false);
        }
    } catch (const EAbort&) {
        // The refusal was shown; the document stays saved, not confirmed.
    }
}

void TfrmDouble::RecloneOrUndo() {
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->RecloneBody()) {
        return;
    }
    // Without the second cursor the lines could be neither numbered nor checked for repeated keys: the
    // document just started (nothing typed into it yet) is given up before the error is told.
    DoCancel(false);
    throw Exception("Copy Body Clone Error!!");
}

bool TfrmDouble::DoDelete(bool ask) {
    // A document in the workflow is not deleted.
    if (State() == TEditState::Browse && SignoffLocked()) {
        return false;
    }
    // A confirmed, refused or voided document is not deleted.
    if (const data::Field* code = ConfirmFieldRef(); code && State() == TEditState::Browse &&
                                                     TConfirmRules::Evaluate({true, true, code->AsString()}).Locked) {
        return false;
    }
    const bool deleted = TfrmSingle::DoDelete(ask);
    if (deleted) {
        ShowAttachImage(16);
    }
    return deleted;
}

bool TfrmDouble::DoEdit() {
    // A document in the workflow is not edited.
    if (State() == TEditState::Browse && SignoffLocked()) {
        return false;
    }
    // A confirmed, refused or voided document is not edited.
    if (const data::Field* code = ConfirmFieldRef(); code && State() == TEditState::Browse &&
                                                     TConfirmRules::Evaluate({true, true, code->AsString()}).Locked) {
        return false;
    }
    const bool editing = TfrmSingle::DoEdit();
    if (editing) {
        AllowBodyKeys(true, true);
        StartLineHistory();
        RecloneOrUndo();
    }
    return editing;
}

bool TfrmDouble::CheckBodyLines() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !pgBody->isVisible() || pgBody->height() <= 5 || !gdBody1->isVisible() || !dm->cdsBody1.IsEmpty()) {
        return true;
    }
    const std::string noLines = LangText("TfrmDouble", "sNoBodyRec", codepage::FromUtf8("单身没有资料", "936"));
    if (BodyRequiredMode == 2) {
        Broker().ShowMsg("E", "000032", {Variant(noLines)}, false);
        return false;
    }
    if (BodyRequiredMode == 1) {
        return Broker().ShowMsg("W", "100079", {Variant(noLines)}, false) == 1;
    }
    return true;
}

bool TfrmDouble::DoSave() {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return false;
    }
    // The text of an open cell goes into its line first; a refused cell keeps the document in edit.
    if (!gdBody1->CommitEditor()) {
        LastSaveFailed = true;
        return false;
    }
    // A line still being typed is posted first; a refused line keeps the document in edit. A new line
    // nobody typed into (one Down too many past the last line) is dropped, as leaving the lines drops it.
    if (dm->cdsBody1.State() == DataSetState::Insert && !dm->cdsBody1.Modified()) {
        dm->cdsBody1.Cancel();
    } else if (dm->cdsBody1.IsEditing()) {
        dm->cdsBody1.Post();
    }
    if (!CheckBodyLines()) {
        LastSaveFailed = true;
        if (dm->cdsMain.State() == DataSetState::Browse) {
            dm->cdsMain.Edit();
        }
        return false;
    }
    // The save's own changes of the lines (the master's key copied into each, the stamps) are not the
    // user's to undo: the history does not hear of them, which also keeps a long document's save from
    // keeping an image of every line. After a save that fails the history hears again; a document
    // that keep-on-add starts has a history of its own.
    data::ClientDataSet& lines = dm->cdsBody1;
    data::changelog::ChangeWatcher* const watcher = lines.ChangeWatcher();
    const data::LineHistory* const history = m_lineHistory.get();
    lines.SetChangeWatcher(nullptr);
    const ScopeExit hearAgain([&] {
        if (m_lineHistory.get() == history && history && !lines.ChangeWatcher()) {
            lines.SetChangeWatcher(watcher);
        }
    });
    const bool adding = State() == TEditState::Insert;
    // The number the document was typed with, to tell whether the server gave it another.
    const bool numbered = adding && dm->AutoNumber;
    const data::Field* numberField = numbered ? dm->cdsMain.FindField(dm->AutoNumberField) : nullptr;
    const std::string typedNumber = numberField ? numberField->AsString() : std::string();
    if (adding) {
        // The lines take the key the master has now, in place of their placeholders.
        dm->SyncBodyKeys();
    }
    // A new document is confirmed at once when the program asks for it: right after the save, before
    // keep-on-add starts the next one (DoAdd) or the window reads it again under its number (below).
    m_confirmAfterSave = adding && ((AutoConfirmMode == 1 && Flags.CanConfirm && ConfirmFieldRef()) ||
                                    (btnWendril && !btnWendril->isHidden() && !SignoffRules.Empty()));
    const ScopeExit noConfirm([this] { m_confirmAfterSave = false; });
    const bool saved = TfrmSingle::DoSave();
    if (!saved && dm->SaveConflict() != TdmSingle::TSaveConflict::None) {
        ReviewConflict();
    }
    if (saved) {
        // A saved document's lines take no insert or delete; a new document that keep-on-add started
        // already (in the inherited save) takes them, and keeps them.
        if (State() == TEditState::Browse) {
            AllowBodyKeys(false, false);
            EndLineHistory();
        }
        // After a plain save the next refresh shows this document alone; with the keep-on-add
        // option the refresh keeps showing the range.
        if (!ReturnAfterSave) {
            RefreshScope = IsKeepOnAdd;
        }
        if (m_confirmAfterSave) {
            ConfirmSavedDocument();
        }
        const std::string assigned = Trim(dm->AssignedNumber);
        if (State() == TEditState::Browse && numbered && numberField && !assigned.empty() &&
            assigned != Trim(typedNumber)) {
            // The document is stored under the number the server gave it: it is read again by that number.
            ReopenCurrentDocument(dm->AutoNumberField, assigned);
        }
    }
    return saved;
}

std::vector<std::string> TfrmDouble::MasterKeyValues() const {
    std::vector<std::string> values;
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->cdsMain.IsEmpty()) {
        return values;
    }
    for (const std::string& name : KeyNames(dm->MasterKey)) {
        if (const data::Field* field = dm->cdsMain.FindField(name)) {
            values.push_back(field->AsString());
        }
    }
    return values;
}

std::vector<TRefreshKey> TfrmDouble::CurrentKeys() const {
    std::vector<TRefreshKey> keys;
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        return keys;
    }
    const std::string table = Trim(const_cast<TfrmDouble*>(this)->Broker().ServerInfo.Value("M11_TABLE"));
    for (const std::string& name : KeyNames(dm->MasterKey)) {
        const data::Field* field = dm->cdsMain.FindField(name);
        if (!field) {
            continue;
        }
        TRefreshKey key;
        key.QualifiedName = table.empty() ? name : table + "." + name;
        key.Value = field->AsString();
        key.Numeric = data::IsSqlNumberType(field->DataType());
        key.Size = field->Size();
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string TfrmDouble::CurrentKeyCondition() const {
    std::string condition;
    for (const TRefreshKey& key : CurrentKeys()) {
        condition += (condition.empty() ? "" : " and ") + key.QualifiedName + "=" +
                     (key.Numeric ? key.Value : QuotedSql(key.Value));
    }
    return condition;
}

std::string TfrmDouble::CurrentRangeCondition() const { return RefreshRangeCondition(CurrentKeys(), SqlType); }

void TfrmDouble::ReopenCurrentDocument(std::string_view numberField, std::string_view number) {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return;
    }
    std::string condition;
    if (numberField.empty()) {
        condition = CurrentKeyCondition();
    } else {
        // By the data module's master table, the number field taking the new number.
        for (const std::string& name : KeyNames(dm->MasterKey)) {
            const data::Field* field = dm->cdsMain.FindField(name);
            if (!field) {
                continue;
            }
            const std::string value = SameText(name, numberField) ? std::string(number) : field->AsString();
            condition += (condition.empty() ? "" : " and ") +
                         (dm->MasterTable.empty() ? "" : dm->MasterTable + ".") + name + "=" +
                         data::SqlLiteral(value, field->DataType());
        }
    }
    if (!condition.empty()) {
        ApplyCondition(dm->cdsMain, condition, std::string());
    }
}

void TfrmDouble::RefreshData() {
    TdmDouble* dm = DoubleModule();
    if (!dm || CurrentKeys().empty()) {
        TfrmSingle::RefreshData();
        return;
    }
    const ui::WaitCursor wait;
    if (!RefreshScope) {
        // The first refresh after a save shows the saved document alone.
        ReopenCurrentDocument();
        RefreshScope = true;
    } else {
        // Then the documents from the current one onward, within the query's condition and order.
        std::string condition = CurrentRangeCondition();
        std::string queryCondition;
        std::string order;
        if (TQBEForm* query = QueryForm()) {
            queryCondition = Trim(query->CurrentCondition);
            order = query->CurrentOrder;
        }
        if (!queryCondition.empty()) {
            // Bracketed, so that an "or" of the query stays inside its own condition.
            condition += "(" + queryCondition + ")";
        } else {
            condition.resize(condition.size() >= 4 ? condition.size() - 4 : 0);
        }
        // The key values are the stored texts and the query's condition is kept as it is sent: the
        // whole text is already in the database's code page.
        ApplyCondition(dm->cdsMain, condition, order);
    }
    pgHeadChange();
}

void TfrmDouble::BuildPrintParameters(Variant& request, Variant& result) {
    request = VarArrayOf({Variant(Broker().UserID), Variant(Broker().CompanyID), Variant(PrintProgramID),
                          Variant(static_cast<long long>(OwnerHandle()))});
    std::vector<Variant> keys;
    for (const std::string& value : MasterKeyValues()) {
        keys.emplace_back(value);
    }
    // The document as the window shows it, so that it is printed with the same labels and texts.
    std::vector<QWidget*> areas;
    if (pnlHead && pnlHead->isVisibleTo(this)) {
        areas.push_back(pnlHead);
    }
    for (int i = 0; pgHead && i < pgHead->count(); ++i) {
        auto* page = qobject_cast<controls::TTabSheet*>(pgHead->widget(i));
        if (page && page != tbsBrowse && page->TabVisible()) {
            areas.push_back(page);
        }
    }
    if (pnlFoot && pnlFoot->isVisibleTo(this)) {
        areas.push_back(pnlFoot);
    }
    result = VarArrayOf({Variant(false), VarArrayOf(keys), PrintView(areas, gdBody1, gdBody1 ? &gdBody1->Model() : nullptr)});
}

bool TfrmDouble::DoPrint() {
    // The single-table window prints its master by itself; a document is printed here, once.
    TdmDouble* dm = DoubleModule();
    if (!TfrmBase::DoPrint() || !dm || PrintProgramID.empty() || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        return false;
    }
    Variant request;
    Variant result;
    BuildPrintParameters(request, result);
    if (PreviewMode && result.IsArray() && result.HighBound() >= result.LowBound() + 1) {
        std::vector<Variant> items = VarElements(result);
        items[0] = Variant(true);
        result = VarArrayOf(items);
    }
    return Broker().ExecHostCommand(request, result);
}

bool TfrmDouble::DoCancel(bool ask) {
    const bool cancelled = TfrmSingle::DoCancel(ask);
    if (cancelled) {
        AllowBodyKeys(false, false);
        EndLineHistory();
    }
    return cancelled;
}

bool TfrmDouble::HasUnsavedWork() {
    // Text typed into a line's cell that has not reached its line yet is work too.
    return (State() != TEditState::Browse && gdBody1->HasPendingEdit()) || TfrmSingle::HasUnsavedWork();
}

void TfrmDouble::pgHeadChange() {
    bool browsing = false;
    {
        // Sizes the page switch gives the head pages are not the user's.
        const TemporaryChange keeping(m_keepingHeight, true);
        TfrmSingle::pgHeadChange();
        // The lines belong to the document's pages; the browse page shows the list alone.
        browsing = pgHead->currentWidget() == tbsBrowse;
        pgBody->setVisible(!browsing);
        sprBody->setVisible(!browsing);
        if (browsing) {
            ui::SetAlign(pgHead, ui::TAlign::alClient);
        } else {
            // Top-aligned first: resized while it still fills the client area, the layout would stretch
            // it back.
            ui::SetAlign(pgHead, ui::TAlign::alTop);
            pgHead->resize(pgHead->width(), HeadPageHeight);
            ui::ArrangeAligned(this);
        }
    }
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return;
    }
    // The counters follow the part shown: the list of documents, or the lines of the current one.
    if (browsing) {
        SetStatusText(2, LangText("TfrmDouble", "sHeadRecCount", codepage::FromUtf8("单头笔数", "936")));
        const int recNo = dm->cdsMain.Active() ? dm->cdsMain.RecNo() : 0;
        const int count = dm->cdsMain.Active() ? std::max(dm->ListedRecords(), dm->cdsMain.RecordCount()) : 0;
        SetStatusText(3, recNo > 0 ? std::to_string(recNo) + "/" + std::to_string(count) : std::to_string(count));
    } else {
        SetStatusText(2, LangText("TfrmDouble", "sBodyRecCount", codepage::FromUtf8("单身笔数", "936")));
        data::ClientDataSet& body = dm->cdsBody1;
        const bool adding = body.Active() && body.State() == DataSetState::Insert;
        const int recNo = !body.Active() ? 0 : adding ? static_cast<int>(body.DisplayPosition()) + 1 : body.RecNo();
        const int count = !body.Active() ? 0 : adding ? static_cast<int>(body.DisplayCount()) : body.RecordCount();
        SetStatusText(3, recNo > 0 && count > 0 ? std::to_string(recNo) + "/" + std::to_string(count)
                                                : std::string("0/0"));
    }
}

bool TfrmDouble::CheckRequired(data::DataSet& dataSet) {
    TdmDouble* dm = DoubleModule();
    if (!dm || &dataSet != &dm->cdsBody1 || State() == TEditState::Browse) {
        return TfrmSingle::CheckRequired(dataSet);
    }
    // Every line of a save passes here: the lists are read once for as long as they stay the same.
    // Compared one by one: building one text of them for every line costs more than the check itself.
    if (!m_bodyRequiredKnown || dm->MasterKey != m_bodyRequiredSource[0] || dm->BodyKey != m_bodyRequiredSource[1] ||
        RequiredFields != m_bodyRequiredSource[2]) {
        m_bodyRequiredKnown = true;
        m_bodyRequiredSource = {dm->MasterKey, dm->BodyKey, RequiredFields};
        m_bodyRequired.clear();
        const std::vector<std::string> lineKeys = KeyNames(dm->BodyKey);
        for (size_t i = KeyNames(dm->MasterKey).size(); i < lineKeys.size(); ++i) {
            m_bodyRequired.push_back(lineKeys[i]);
        }
        for (const std::string& name : RequiredFieldsOf(RequiredFields, dataSet.Name())) {
            if (std::none_of(m_bodyRequired.begin(), m_bodyRequired.end(),
                             [&](const std::string& known) { return SameText(known, name); })) {
                m_bodyRequired.push_back(name);
            }
        }
    }
    for (const std::string& name : m_bodyRequired) {
        const data::Field* field = dataSet.FindField(name);
        if (field && !field->ReadOnly() && field->Visible() && field->IsDataField() && Trim(field->Text()).empty()) {
            // Tells the user and shows the field.
            return FindMissingField(dataSet, dataSet.Name() + ":" + name);
        }
    }
    return true;
}

int TfrmDouble::ShownPart() const { return pgHead->currentWidget() == tbsBrowse ? 0 : 1; }

void TfrmDouble::ShowBodyStatus() {
    TdmDouble* dm = DoubleModule();
    if (!dm || Trim(BodyStatusFields).empty() || !dm->cdsBody1.Active()) {
        return;
    }
    std::string text;
    const std::vector<std::string> names = KeyNames(BodyStatusFields);
    for (size_t i = 0; i < names.size() && i < 5; ++i) {
        if (const data::Field* field = dm->cdsBody1.FindField(names[i])) {
            text += (text.empty() ? "" : " ") + Trim(field->Text());
        }
    }
    SetStatusText(1, ToClient(text));
}

bool TfrmDouble::IsLinkCell(int row, int column) const {
    if (LinkFields.Empty() || State() != TEditState::Browse || row < 0 || column < 0) {
        return false;
    }
    const auto& columns = gdBody1->Model().Columns();
    if (column >= static_cast<int>(columns.size())) {
        return false;
    }
    return LinkFields.Links(columns[static_cast<size_t>(column)].FieldName);
}

bool TfrmDouble::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pgHead && event->type() == QEvent::Resize && !m_keepingHeight &&
        pgHead->currentWidget() != tbsBrowse && CallKind() == callkind::PlainShow) {
        // A window laid out by the user keeps the head pages' new height.
        HeadPageHeight = pgHead->height();
    }
    if (gdBody1 && watched == gdBody1->viewport() && State() == TEditState::Browse && !LinkFields.Empty()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = gdBody1->indexAt(mouse->position().toPoint());
            bool onLink = false;
            if (index.isValid() && IsLinkCell(index.row(), index.column())) {
                TdmDouble* dm = DoubleModule();
                data::DataSet::ReadScope read(dm->cdsBody1, static_cast<uint32_t>(index.row()));
                const auto& column = gdBody1->Model().Columns()[static_cast<size_t>(index.column())];
                const data::Field* field = dm->cdsBody1.FindField(column.FieldName);
                onLink = field && !Trim(field->AsString()).empty();
            }
            const bool armed = onLink && (mouse->modifiers() & Qt::ControlModifier);
            if (event->type() == QEvent::MouseMove) {
                gdBody1->viewport()->setToolTip(
                    onLink ? Text(LangText("TfrmSingle", "sGridHint", codepage::FromUtf8("按住CTRL并单击鼠标以跟踪链接", "936")))
                           : QString());
                if (armed) {
                    gdBody1->viewport()->setCursor(Qt::PointingHandCursor);
                } else {
                    gdBody1->viewport()->unsetCursor();
                }
                LinkArmed = armed;
            } else if (armed && mouse->button() == Qt::LeftButton) {
                gdBody1->setCurrentIndex(index);
                ui::RunGuarded([&] { FollowLink(gdBody1, DoubleModule()->cdsBody1); });
                LinkArmed = false;
                gdBody1->viewport()->unsetCursor();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) {
            LinkArmed = false;
            gdBody1->viewport()->unsetCursor();
        }
    }
    return TfrmSingle::eventFilter(watched, event);
}

void TfrmDouble::KTPagerClick() {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return;
    }
    const std::string condition = CurrentKeyCondition();
    if (condition.empty()) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& name : KeyNames(dm->MasterKey)) {
        if (const data::Field* field = dm->cdsMain.FindField(name)) {
            lines.emplace_back(field->DisplayLabel(), field->AsString());
        }
    }
    const std::string notice = MessageCentreNotice(Broker().ProgramTitle(ProgramID()), Broker().CompanyID,
                                                   ProgramID(), condition, lines);
    // The message centre is the work center's main window, found by its name among the top-level
    // windows; it takes the notice as the copy-data message's bytes.
    if (!ui::SendCopyData(QStringLiteral("KTC_Corvane_MainMenu"), this, QByteArray::fromStdString(notice))) {
        ui::MessageDialogRequest request;
        request.Text = Text(ConvertString(codepage::FromUtf8("目标窗口没找到！", "936")));
        request.Type = ui::MsgDlgType::Information;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        request.Parent = this;
        ui::ShowMessageDialog(request);
        return;
    }
    showMinimized();
}

bool TfrmDouble::DoQuery() {
    const bool result = TfrmSingle::DoQuery();
    pgHeadChange();
    if (result) {
        RereadBody();
        ReloadAttachments();
    }
    return result;
}

void TfrmDouble::OnSavedConditionClick(QAction* item) {
    TfrmSingle::OnSavedConditionClick(item);
    pgHeadChange();
    RereadBody();
    ReloadAttachments();
}

void TfrmDouble::RereadBody() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain.Active()) {
        return;
    }
    dm->cdsBody1.Close();
    dm->cdsBody1.Open();
    dm->cdsMain.First();
    dm->cdsMain.Next();
    dm->cdsMain.Prior();
    pgHeadChange();
}

bool TfrmDouble::BodyEditable() const {
    TdmDouble* dm = DoubleModule();
    return dm && State() != TEditState::Browse && !gdBody1->IsReadOnly() && dm->cdsBody1.Active();
}

bool TfrmDouble::InsertBodyLine() {
    if (!BodyEditable() || !gdBody1->AllowInsert()) {
        return false;
    }
    // What is typed in the open cell belongs to the line being left; a refused cell keeps the keyboard there.
    if (gdBody1->CommitEditor()) {
        DoubleModule()->cdsBody1.Append();
    }
    return true;
}

bool TfrmDouble::DeleteBodyLine() {
    TdmDouble* dm = DoubleModule();
    if (!BodyEditable() || !gdBody1->AllowDelete() || dm->cdsBody1.IsEmpty()) {
        return false;
    }
    // The open cell is settled first, so that it cannot fall on the line that takes the deleted one's place.
    gdBody1->CommitEditor();
    const int answer = Broker().ShowMsg("C", "000005", {}, false);
    if (answer == ui::mrOk || answer == ui::mrYes) {
        dm->cdsBody1.Delete();
    }
    return true;
}

void TfrmDouble::FollowFocus(QWidget* now) {
    // Focus going to another window (a message, a lookup) neither enters nor leaves the lines.
    if (!now || now->window() != this) {
        return;
    }
    const bool inBody = now == gdBody1 || gdBody1->isAncestorOf(now);
    if (inBody == m_inBody) {
        return;
    }
    m_inBody = inBody;
    ui::RunGuarded([&] {
        if (inBody) {
            gdBody1Enter();
            return;
        }
        // A line that cannot be posted keeps the keyboard, as it would have kept it in the grid.
        bool left = false;
        ScopeExit stay([&] {
            if (!left) {
                gdBody1->setFocus();
            }
        });
        gdBody1Exit();
        left = true;
    });
}

void TfrmDouble::gdBody1Enter() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !BodyEditable() || dm->cdsBody1.IsEditing()) {
        return;
    }
    data::ClientDataSet& main = dm->cdsMain;
    data::ClientDataSet& body = dm->cdsBody1;
    const int line = body.RecNo();
    if (main.IsEditing()) {
        main.Post();
    }
    main.Edit();
    if (line > 0 && line <= body.RecordCount()) {
        body.SetRecNo(line);
    }
    if (body.RecordCount() == 0 && gdBody1->AllowInsert()) {
        body.Append();
    }
}

void TfrmDouble::gdBody1Exit() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsBody1.Active()) {
        return;
    }
    data::ClientDataSet& body = dm->cdsBody1;
    if (body.State() == data::DataSetState::Insert && !body.Modified()) {
        body.Cancel();
    } else if (body.IsEditing()) {
        body.Post();
    }
}

void TfrmDouble::EnterBody() {
    pgHeadChange();
    if (gdBody1->isVisible() && gdBody1->isEnabled()) {
        gdBody1->setFocus();
        gdBody1->SetSelectedColumn(0);
    }
}

void TfrmDouble::FormKeyDown(QKeyEvent* event, bool& handled) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Down && mods == Qt::ControlModifier) {
        // Ctrl+Down goes to the lines from anywhere.
        handled = true;
        EnterBody();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        State() != TEditState::Browse && focus && focus == LastControl && !focus->inherits("QPlainTextEdit") &&
        !focus->inherits("QTextEdit")) {
        // After the last field of the head the user goes on with the lines.
        handled = true;
        EnterBody();
        return;
    }
    const bool inBody = ActiveGrid() == gdBody1;
    if (inBody && event->key() == Qt::Key_Escape && mods == Qt::NoModifier && focus == gdBody1 &&
        DoubleModule()->cdsBody1.IsEditing()) {
        // Escape on a line being added or changed drops that line's change; the next one the document's.
        handled = true;
        DoubleModule()->cdsBody1.Cancel();
        return;
    }
    if (inBody && focus == gdBody1 && mods == Qt::ControlModifier) {
        // With no cell editor open: the block commands and the history of the lines.
        switch (event->key()) {
        case Qt::Key_V:
            handled = PasteLines();
            break;
        case Qt::Key_C:
            handled = CopyLines();
            break;
        case Qt::Key_Z:
            handled = UndoLines();
            break;
        case Qt::Key_Y:
            handled = RedoLines();
            break;
        default:
            break;
        }
        if (handled) {
            return;
        }
    }
    if (inBody && focus && focus != gdBody1 && gdBody1->isAncestorOf(focus) && mods == Qt::ControlModifier &&
        event->key() == Qt::Key_V) {
        // A block of cells pasted into an open cell editor goes into the lines from that cell, as it would
        // with the editor closed; one cell's text is the editor's to take.
        const ui::ClipboardRows block = ui::ParseClipboardBlock(QApplication::clipboard()->text());
        if (block.size() > 1 || (block.size() == 1 && block.front().size() > 1)) {
            handled = PasteLines();
            if (handled) {
                return;
            }
        }
    }
    if (inBody && event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Insert)) {
        // The key is swallowed once it applies, whatever the answer.
        handled = event->key() == Qt::Key_Delete ? DeleteBodyLine() : InsertBodyLine();
        if (handled) {
            return;
        }
    }
    TfrmSingle::FormKeyDown(event, handled);
}

} // namespace corvane
