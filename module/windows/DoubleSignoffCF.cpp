// The sign-off commands of TfrmDouble: the rules read at start-up, the
// enabling of the sign-off commands and of the direct commands they take
// over, sending a document to the workflow (the queue check, the field map,
// the transaction manager's check, the options dialog, the rendered pages and
// the job), the automatic send of a new document, and the two views of the
// approval history.

#include "module/windows/DoubleCF.h"

#include "contracts/HostContract.h"
#include "contracts/TransactionContract.h"
#include "module/util/DocumentOpener.h"
#include "module/windows/FWDInfo.h"
#include "module/windows/SetWDINFO.h"
#include "module/windows/SignoffHistory.h"
#include "module/windows/SignoffJob.h"
#include "module/windows/VoucherFormats.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/Dispatch.h"
#include "platform/xml/XmlDocument.h"

#include <QDateTime>
#include <QFrame>
#include <QMenu>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane {

namespace host = corvane::contract::host;
namespace txn = corvane::contract::txn;
namespace fs = std::filesystem;

namespace {

// Casts this window's handler to the TfrmBase member type that AddToolButton and AddMenuAction
// take, so the builders can be given the window's own handlers.
auto Handler(void (TfrmDouble::*handler)()) { return static_cast<void (TfrmBase::*)()>(handler); }

void ShowInformation(QWidget* parent, const std::string& text) {
    ui::MessageDialogRequest request;
    request.Text = ui::ToQString(text);
    request.Type = ui::MsgDlgType::Information;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.Parent = parent;
    // The caption is the parent's title; a message with no parent gets an empty caption.
    request.Caption = parent ? parent->windowTitle() : QString();
    ui::ShowMessageDialog(request);
}

// The text of the first row's first column of a SimpleSql answer, or of column `index`.
std::string Cell(const Variant& rows, int index) {
    if (!rows.IsArray() || rows.Length() == 0) {
        return {};
    }
    // Rows and cells are read from their low bounds, since a variant array need not start at 0; a
    // first row shorter than index + 1 gives an empty text: Cell(rows, 3) needs at least 4
    // columns.
    const Variant& row = rows.At(rows.LowBound());
    return row.IsArray() && row.Length() > index ? VarToStr(row.At(row.LowBound() + index)) : std::string();
}

// The text of the first node at `path` of an XML text; empty when it is not there.
std::string NodeText(const std::string& text, std::string_view path) {
    xml::XmlDocument doc;
    // Empty text and text that does not load both give an empty result, the same as a missing
    // node, so callers cannot tell the three apart.
    if (text.empty() || !doc.LoadXml(text)) {
        return {};
    }
    const xml::XmlNode node = doc.SelectSingleNode(path);
    return node.IsNull() ? std::string() : node.Text();
}

} // namespace

void TfrmDouble::CreateSignoffComponents() {
    // Every sign-off control starts hidden and disabled; ShowSignoffButton shows them and
    // UpdateSignoffCommands enables them.
    auto* separator = new QFrame(ToolBar1);
    separator->setObjectName(QStringLiteral("btnSepWendril"));
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->resize(8, 25);
    separator->hide();
    btnSepWendril = separator;
    btnWendril = AddToolButton("btnWendril", "送签", Handler(&TfrmDouble::btnWendrilClick));
    btnWendril->setToolTip(QString::fromUtf8("送签 (Ctrl+W)"));
    popWendril = new QMenu(QString::fromUtf8("送签(&W)"), this);
    popWendril->setObjectName(QStringLiteral("popWendril"));
    miGoConfirm = AddMenuAction(popWendril, "miGoConfirm", "送签-审核", QKeySequence(Qt::CTRL | Qt::Key_W),
                                Handler(&TfrmDouble::miGoConfirmClick));
    miGoUnConfirm = AddMenuAction(popWendril, "miGoUnConfirm", "送签-取消审核", {}, Handler(&TfrmDouble::miGoUnConfirmClick));
    miGoInvalid = AddMenuAction(popWendril, "miGoInvalid", "送签-作废", {}, Handler(&TfrmDouble::miGoInvalidClick));
    popWendril->addSeparator()->setObjectName(QStringLiteral("miSeprator"));
    miViewWendril = AddMenuAction(popWendril, "miViewWendril", "查看Wendril签核状况",
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), Handler(&TfrmDouble::miViewWendrilClick));
    popWendril->addSeparator()->setObjectName(QStringLiteral("miSeprator2"));
    mConfirmErp = AddMenuAction(popWendril, "mConfirmErp", "审核'已核准'单据", {}, Handler(&TfrmDouble::mConfirmErpClick));
    mUpdateConfirm =
        AddMenuAction(popWendril, "mUpdateConfirm", "修改'已核准'单据", {}, Handler(&TfrmDouble::mUpdateConfirmClick));
    btnWendril->setMenu(popWendril);
    // In this mode a click on the button's face runs btnWendrilClick and its arrow opens the menu.
    btnWendril->setPopupMode(QToolButton::MenuButtonPopup);
    btnWendril->hide();
    // The same commands under the data menu, for the keyboard (Alt+D, W).
    MenuItem1->addMenu(popWendril)->setVisible(false);
    // Every action, the separators included, starts disabled until the rights are worked out for a
    // document.
    for (QAction* item : popWendril->actions()) {
        item->setEnabled(false);
    }
}

TSignoffSwitches TfrmDouble::SignoffSwitches() const {
    // Broker is not const, hence the cast; the switches are read afresh on each call, so a changed
    // parameter counts at once.
    TBrokers& broker = const_cast<TfrmDouble*>(this)->Broker();
    TSignoffSwitches switches;
    // Only a trimmed "Y" turns sign-off on: a lowercase "y" or an empty parameter leaves it off.
    switches.On = Trim(broker.GetParam("SYS060")) == "Y";
    switches.NewerTables = Trim(broker.GetParam("SYS174")) == "Y";
    switches.HasStatusField = !Trim(SignoffStatusField).empty();
    switches.FlowSettingA = Trim(broker.FlowSettingA);
    switches.FlowSettingB = Trim(broker.FlowSettingB);
    return switches;
}

void TfrmDouble::ShowSignoffButton() {
    // The data menu's copy follows the button; the toolbar is laid out again because the separator
    // and the button take or give back room.
    const bool shown = TSignoffRules::ButtonVisible(SignoffSwitches());
    btnSepWendril->setVisible(shown);
    btnWendril->setVisible(shown);
    popWendril->menuAction()->setVisible(shown);
    LayoutToolBar(ToolBar1);
}

void TfrmDouble::LoadSignoffSettings() {
    // Cleared first, so a hidden button leaves empty rules; ShowSignoffButton must have run before
    // this, or the button is still hidden and no rule is read.
    SignoffRules.Clear();
    // Without the button no rule is ever asked for: the program's rules are not read.
    if (!btnWendril || btnWendril->isHidden()) {
        return;
    }
    const bool newer = SignoffSwitches().NewerTables;
    // The SQL text and its field list are chosen together by the same switch, so the rows always
    // match the fields Load expects.
    const std::string sql = newer ? TSignoffRules::NewerSql(Broker().ProgramID) : TSignoffRules::LegacySql(Broker().ProgramID);
    const std::string fields(newer ? TSignoffRules::NewerFields() : TSignoffRules::LegacyFields());
    try {
        const Variant rows = Broker().CallCounter(
            host::SimpleSQL, VarArrayOf({Variant(sql), Variant(fields), Variant(Broker().DBName), Variant("N")}));
        SignoffRules.Load(rows);
    } catch (const std::exception& error) {
        // Rules that cannot be read refuse: the window cannot tell what goes through sign-off, so
        // nothing they govern is done (not even directly) until the program is opened again.
        WriteAlertLog("DoubleCF-signoff", error.what(), "D");
        // Unread rules count only while the button is visible, so SignoffRulesUnread and the
        // commands keyed on it stay off once the button is hidden.
        SignoffRules.MarkUnread();
        SetStatusText(1, SignoffRulesUnreadText());
    }
}

bool TfrmDouble::SignoffRulesUnread() const { return btnWendril && !btnWendril->isHidden() && SignoffRules.Unread(); }

std::string TfrmDouble::SignoffRulesUnreadText() {
    return LangText("TfrmDouble", "sSignoffRulesUnread",
                    GbText("签核规则无法读取：审核、取消审核与作废都已停用，请稍后重新打开本作业。"));
}

bool TfrmDouble::CanSendAction(int action) {
    TdmDouble* dm = DoubleModule();
    // No data module, no button or an empty document means no action may be sent.
    if (!dm || !btnWendril || dm->cdsMain.IsEmpty()) {
        return false;
    }
    // The type of the document shown: its first key value (the saved key values may be another
    // document's while the user browses).
    const std::vector<std::string> keys = MasterKeyValues();
    // With no key values shown, the type falls back to the saved key values' element at index 1.
    const std::string type = keys.empty() ? VarToStr(dm->KeyValues[1]) : keys.front();
    std::string code;
    std::string status;
    // A field whose text cannot be read counts as empty, for both the confirmation code and the
    // status.
    try {
        code = ConfirmFieldRef() ? ConfirmFieldRef()->AsString() : std::string();
        status = SignoffStatusFieldRef() ? SignoffStatusFieldRef()->AsString() : std::string();
    } catch (const std::exception&) {
        code.clear();
        status.clear();
    }
    return SignoffRules.CanSendAction(action, !btnWendril->isHidden(), type, SignoffSwitches(), code, status,
                                      AutoSendMode);
}

// The options dialog is skipped only when AutoSendMode is exactly "Y" and the document is being
// inserted or was just confirmed after being added; under any other mode, "C" included, the user
// is asked.
bool TfrmDouble::AskSignoffOptions() { return !(AutoSendMode == "Y" && (State() == TEditState::Insert || m_confirmingAdded)); }

void TfrmDouble::UpdateApprovedCommands(const TConfirmStates& states) {
    if (!mConfirmErp) {
        return;
    }
    // The two approved-document commands need the status field as well as their state; the three
    // send commands follow their states alone.
    const bool named = SignoffStatusFieldRef() != nullptr;
    mConfirmErp->setEnabled(named && states.ConfirmErp);
    mUpdateConfirm->setEnabled(named && states.UpdateConfirm);
    mConfirmErp->setText(QString::fromUtf8(states.ConfirmErpCancels ? "取消审核'未处理'单据" : "审核'已核准'单据"));
    miGoConfirm->setEnabled(states.GoConfirm);
    miGoUnConfirm->setEnabled(states.GoUnconfirm);
    miGoInvalid->setEnabled(states.GoInvalid);
}

void TfrmDouble::UpdateSignoffCommands() {
    if (!btnWendril) {
        return;
    }
    const bool shown = !btnWendril->isHidden();
    const data::Field* status = SignoffStatusFieldRef();
    // The current enabled states are taken in, so the rules start from what other code has already
    // set on these commands.
    TSignoffCommands before;
    before.View = miViewWendril->isEnabled();
    before.Go = {miGoConfirm->isEnabled(), miGoUnConfirm->isEnabled(), miGoInvalid->isEnabled()};
    before.Direct = {btnConfirm->isEnabled(), btnUnConfirm->isEnabled(), btnInvalid->isEnabled()};
    const std::string current = status ? status->AsString() : std::string();
    const bool unread = SignoffRulesUnread();
    // Unread rules use the rule-free table, which gets no CanSendAction callback, so no rule is
    // consulted for any action.
    const TSignoffCommands after =
        unread ? TSignoffRules::CommandsWithoutRules(shown, status != nullptr, btnFirst->isEnabled(), current, before)
               : TSignoffRules::Commands(shown, status != nullptr, btnFirst->isEnabled(), current, before,
                                         [this](int action) { return CanSendAction(action); });
    // Only the button's state is set when it is hidden or the status field is missing; every other
    // command keeps what it had.
    btnWendril->setEnabled(after.Wendril);
    if (!shown || !status) {
        return;
    }
    miViewWendril->setEnabled(after.View);
    miGoConfirm->setEnabled(after.Go[0]);
    miGoUnConfirm->setEnabled(after.Go[1]);
    miGoInvalid->setEnabled(after.Go[2]);
    EnableCommand(btnConfirm, miConfirm, after.Direct[0]);
    EnableCommand(btnUnConfirm, miUnConfirm, after.Direct[1]);
    EnableCommand(btnInvalid, miInvalid, after.Direct[2]);
    // The lock runs after the direct commands are set, so it overrides whatever the rules allowed
    // for edit and delete.
    if (after.LockEdit) {
        EnableCommand(btnEdit, miEdit, false);
        EnableCommand(btnDelete, miDelete, false);
        // A document in the workflow is not changed from the approved-document commands either.
        mConfirmErp->setEnabled(false);
        mUpdateConfirm->setEnabled(false);
    }
    // Only confirming an approved document is switched off here; changing one follows the lock
    // above.
    if (unread) {
        // Confirming or cancelling an approved document is as unknown as the rest.
        mConfirmErp->setEnabled(false);
    }
}

bool TfrmDouble::SignoffLocked() const {
    const data::Field* status = SignoffStatusFieldRef();
    // The lock needs a visible button and a status field; which status texts lock is up to
    // IsLocked.
    return btnWendril && !btnWendril->isHidden() && status && TSignoffRules::IsLocked(status->AsString());
}

// ---- commands ----

void TfrmDouble::btnWendrilClick() {
    // A click on the face sends for confirmation when that is allowed; otherwise the menu opens so
    // that another action can be picked.
    if (miGoConfirm->isEnabled()) {
        miGoConfirmClick();
        return;
    }
    btnWendril->showMenu();
}

void TfrmDouble::miGoConfirmClick() { SendForSignoff(caConfirm); }

void TfrmDouble::miGoUnConfirmClick() { SendForSignoff(caCancel); }

void TfrmDouble::miGoInvalidClick() { SendForSignoff(caVoid); }

void TfrmDouble::mConfirmErpClick() {
    const data::Field* code = ConfirmFieldRef();
    // A trimmed "Y" code is cancelled; any other code, or no confirmation field, is confirmed.
    ChangeConfirmState(code && Trim(code->AsString()) == "Y" ? caCancel : caConfirm, false);
}

void TfrmDouble::mUpdateConfirmClick() {
    TdmDouble* dm = DoubleModule();
    data::Field* status = SignoffStatusFieldRef();
    if (!dm || !status || dm->cdsMain.IsEmpty()) {
        return;
    }
    dm->cdsMain.Edit();
    // The status "0" is posted locally first, so the commands follow the edited record before the
    // server answers.
    dm->SetFieldValue(status, "0");
    dm->cdsMain.Post();
    RefreshRights();
    // A refused apply drops the local edit, and the rights are worked out again for the record as
    // it was.
    if (!dm->ApplyChanges(dm->cdsMain)) {
        dm->cdsMain.CancelUpdates();
        RefreshRights();
    }
}

// ---- sending ----

TfrmSetWDINFO* TfrmDouble::SetWDINFOForm() {
    // Made once and kept; the second setParent keeps its own window flags, so it stays a separate
    // window owned by this one.
    if (!m_setWDINFOForm) {
        m_setWDINFOForm = new TfrmSetWDINFO(this);
        m_setWDINFOForm->setParent(this, m_setWDINFOForm->windowFlags());
    }
    return m_setWDINFOForm;
}

bool TfrmDouble::SendForSignoff(int action) {
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->cdsMain.IsEmpty() || !dm->cdsMain.Active()) {
        return false;
    }
    // ConfirmAction holds the action only for this call and goes back to its earlier value on
    // every return.
    const TemporaryChange<int> running(ConfirmAction, action);
    // Whatever happens, the commands follow the document afterwards.
    const ScopeExit rights([this] { RefreshRights(); });
    TBrokers& broker = Broker();
    const TSignoffSwitches switches = SignoffSwitches();
    // Sign-off is off: nothing is sent.
    if (!switches.On) {
        return false;
    }
    std::vector<std::string> keys = MasterKeyValues();
    const std::string keyString = TSignoffJob::KeyString(keys);
    Variant queued;
    // The queue is checked before anything else; a found row means the same key string is already
    // waiting, and the send stops after its message.
    if (broker.CheckValue("WDJOBQUE", "02", VarArrayOf({Variant(broker.CompanyID), Variant(broker.ProgramID),
                                                        Variant(keyString)}),
                          queued)) {
        broker.ShowMsg("E", "200130",
                       {Variant(LangText("TfrmDouble", "sWendrilQueued", GbText("单据已在签核队列中, 不可重复送签!")))},
                       false);
        return false;
    }
    // Sending needs the newer tables or both flow settings, and the action must be allowed and the
    // document must pass the pre-save check; each failing check returns quietly.
    if (!(switches.NewerTables || (!switches.FlowSettingA.empty() && !switches.FlowSettingB.empty())) ||
        !CanSendAction(action) || !dm->CheckBeforeSave()) {
        return false;
    }
    if (!AllowConfirmAction(action)) {
        return false;
    }
    dm->SaveKeyValues();
    const std::string type = keys.empty() ? std::string() : keys.front();

    Variant mapRows;
    // The field map is keyed by program and document type; no row, or an answer that is not an
    // array, stops with an error message.
    if (!broker.QueryData("ADMMQ", "02", VarArrayOf({Variant(broker.ProgramID), Variant(type)}), mapRows) ||
        !mapRows.IsArray() || mapRows.Length() == 0) {
        broker.ShowMsg("E", "200132",
                       {Variant(LangText("TfrmDouble", "sWendrilNoFieldMap", GbText("签核流程没有设定送签字段!")))},
                       false);
        return false;
    }
    const std::string masterTable = Trim(broker.ServerInfo.Value("M11_TABLE"));
    const std::string detailTable = Trim(broker.ServerInfo.Value("D11_TABLE"));
    const TSignoffFieldMap map = TSignoffJob::BuildFieldMap(
        mapRows, masterTable, detailTable,
        [dm](const std::string& name, bool master) -> std::optional<TSignoffFieldValue> {
            data::ClientDataSet& dataSet = master ? dm->cdsMain : dm->cdsBody1;
            const data::Field* field = dataSet.Active() ? dataSet.FindField(name) : nullptr;
            if (!field || (!master && dataSet.IsEmpty())) {
                return std::nullopt;
            }
            const data::FieldType kind = field->DataType();
            const bool numeric = kind == data::FieldType::SmallInt || kind == data::FieldType::Integer ||
                                 kind == data::FieldType::Float;
            return TSignoffFieldValue{numeric, field->AsString()};
        });
    SignoffMatrix = map.Matrix();
    m_returnValue = SignoffMatrix;

    std::string condition;
    // Without a key condition the send stops with no message.
    if (!dm->BuildCurrentKeyCondition(condition) || Trim(condition).empty()) {
        return false;
    }

    // The transaction manager checks that the action could be booked, as confirming would.
    Variant server;
    Variant block;
    // The manager knows the words of confirming and cancelling: a void is checked as a confirmation,
    // which asks the same of the document (not confirmed, not changed since it was read).
    if (!BuildTransactionParameters(action == caCancel ? caCancel : caConfirm, true, server, block)) {
        return false;
    }
    Variant result;
    bool checked = false;
    {
        // A new manager is made for each send; the close in the scope guard runs before the catch
        // below sees an error from DoCheck.
        const ui::WaitCursor wait;
        try {
            Variant manager(CreateOleObject(txn::TransactionClass));
            const ScopeExit close([&] {
                try {
                    manager.Call(txn::CloseCOM);
                } catch (const std::exception&) {
                    // The manager is gone with its connection; nothing is left to close.
                }
            });
            checked = manager
                          .Call(txn::DoCheck, {block, VarArrayOf({server.At(server.LowBound()),
                                                                  server.At(server.LowBound() + 1)})})
                          .ToBool();
            // The result always has three elements: a passed check carries ReturnSeq third; a
            // failed one carries the error code, the description and the error text; an exception
            // gives the database code with its message third.
            result = checked ? VarArrayOf({Variant(), Variant(), manager.Get(txn::ReturnSeq)})
                             : VarArrayOf({manager.Get(txn::ErrorCode), manager.Get(txn::ResultDesc),
                                           manager.Get(txn::ErrorDescript)});
        } catch (const std::exception& failure) {
            result = VarArrayOf({Variant(txn::kTxnDatabase), Variant(), Variant(std::string(failure.what()))});
        }
    }
    if (!checked) {
        // A coded error stops the send after its message, and so does a refusal in plain words (the
        // manager could not check the document); a warning the user has answered lets it go on.
        ShowTransactionFailure(result, false);
        if (TransactionFailureStops(result)) {
            return false;
        }
    }

    // When the options are not asked for, the job goes at urgency 1 with the sender as contact.
    int urgency = 1;
    std::string contact = broker.UserID;
    if (AskSignoffOptions()) {
        TfrmSetWDINFO* options = SetWDINFOForm();
        options->Prepare(broker.UserID);
        // Cancelling the options dialog stops the send before anything is sent.
        if (!options->Execute()) {
            return false;
        }
        urgency = options->Urgency();
        contact = options->Contact();
    }

    std::string formatKey;
    GetFormatKey(formatKey);
    // The print program's default format for the document's format key is used; no print program,
    // or no default, gives "<New>".
    std::string printFormat = PrintProgramID.empty() ? std::string() : TVoucherFormats(PrintProgramID).DefaultFor(formatKey);
    if (printFormat.empty()) {
        printFormat = "<New>";
    }

    TSignoffJobInput job;
    job.FormCode = map.FormCode;
    job.KeyCondition = condition;
    job.Summary = map.Summary;
    job.Action = action;
    job.PrintProgramID = PrintProgramID;
    job.Status = SignoffStatusFieldRef() ? SignoffStatusFieldRef()->AsString() : std::string();
    job.KeyString = keyString;
    job.ServerPair = server;
    job.Urgency = urgency;
    job.Contact = contact;
    job.PrintFormat = printFormat;
    job.TableText = TSignoffJob::TableText(masterTable, Trim(broker.ServerInfo.Value("M11_KEY")), detailTable,
                                           Trim(broker.ServerInfo.Value("D11_KEY")));
    job.MapText = map.MapText;
    if (action == caConfirm) {
        // The date the sender chose for the confirmation: the last approval books the document with it.
        const Variant& document = block.At(block.LowBound() + txn::kBlockDocument);
        // The date is counted back from the document part's high bound: with a high bound of 20
        // and the two constants 2 apart, element 18 is read.
        job.ConfirmDate = Trim(VarToStr(document.At(document.HighBound() - (txn::kAfterKeyProgram - txn::kAfterKeyDate))));
    }
    // Pages are rendered by the document's print program; without one there is nothing to render.
    if (Trim(CreateGifBeforeSend) != "N" && !switches.NewerTables && !Trim(PrintProgramID).empty()) {
        TSignoffImages images;
        // A render failure has already been logged and reported to the user; the job is not sent.
        if (!RenderSignoffImages(keyString, printFormat, images)) {
            return false;
        }
        job.Images = images;
    }
    if (!broker.SendWorkflowJob(1, TSignoffJob::JobData(job))) {
        return false;
    }
    // The job is in the queue when the queue shows it: only then does the document wait for the workflow.
    const Variant rows = broker.CallCounter(
        host::SimpleSQL, VarArrayOf({Variant(TSignoffJob::QueueSql(broker.CompanyID, broker.ProgramID, keyString)),
                                     Variant("REC"), Variant(""), Variant("N")}));
    // An empty queue answer ends the send with false, and the status is left as it was.
    if (!rows.IsArray() || rows.Length() == 0) {
        return false;
    }
    data::Field* status = SignoffStatusFieldRef();
    // Without a status field the job is queued and nothing is left to mark.
    if (!status) {
        return true;
    }
    // The status "S" is posted and applied; a refused apply drops the local edit, and an exception
    // cancels the edit, drops the updates and goes on to the caller.
    try {
        dm->cdsMain.Edit();
        dm->SetFieldValue(status, "S");
        dm->cdsMain.Post();
        RefreshRights();
        if (!dm->ApplyChanges(dm->cdsMain)) {
            dm->cdsMain.CancelUpdates();
        }
    } catch (const std::exception&) {
        if (dm->cdsMain.IsEditing()) {
            dm->cdsMain.Cancel();
        }
        dm->cdsMain.CancelUpdates();
        throw;
    }
    return true;
}

std::string TfrmDouble::SignoffImageFolder() const {
    fs::path folder = fs::path(ProfilePath) / "c_temp";
    const std::string company = const_cast<TfrmDouble*>(this)->Broker().CompanyID;
    // Errors are ignored here; a folder that cannot be made shows up later, when rendering finds
    // no page.
    std::error_code ignored;
    fs::create_directories(folder / company, ignored);
    return (folder / company).string();
}

bool TfrmDouble::RenderSignoffImages(const std::string& keyString, const std::string& printFormat,
                                     TSignoffImages& images) {
    TBrokers& broker = Broker();
    const std::string& setting = broker.FlowSettingA;
    // JPG pages are chosen when FlowSettingA holds the mark in code page 936, in code page 950 or
    // as written; otherwise pages are GIF.
    const bool jpg = setting.find(codepage::FromUtf8("§", "936")) != std::string::npos ||
                     setting.find(codepage::FromUtf8("§", "950")) != std::string::npos ||
                     setting.find("§") != std::string::npos;
    const std::string extension = jpg ? ".JPG" : ".GIF";
    std::string error;
    // Two attempts, each starting from no pages; only the last attempt's error is logged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        images = TSignoffImages();
        try {
            const fs::path folder = SignoffImageFolder();
            const std::string base = TSignoffJob::ImageBaseName(keyString);
            // Files whose names start with the base name and end with the extension in any case,
            // sorted by path, so the pages join in name order.
            const auto matching = [&] {
                std::vector<fs::path> files;
                std::error_code ignored;
                for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
                    const std::string name = entry.path().filename().string();
                    if (entry.is_regular_file() && name.rfind(base, 0) == 0 && name.size() >= extension.size() &&
                        SameText(name.substr(name.size() - extension.size()), extension)) {
                        files.push_back(entry.path());
                    }
                }
                std::sort(files.begin(), files.end());
                return files;
            };
            // Pages left from an earlier render are removed first, so only this render's files are
            // picked up below.
            for (const fs::path& old : matching()) {
                fs::remove(old);
            }
            std::vector<Variant> keyValues;
            for (const std::string& key : MasterKeyValues()) {
                keyValues.emplace_back(key);
            }
            Variant program =
                VarArrayOf({Variant(broker.UserID), Variant(broker.CompanyID), Variant(PrintProgramID), Variant("")});
            // The page type (1 for JPG, 2 for GIF) and the target path folder/base go with the key
            // values; the matching above looks for what lands at that path.
            Variant options = VarArrayOf({Variant(11), Variant(0),
                                          VarArrayOf({VarArrayOf(keyValues), Variant(jpg ? 1 : 2),
                                                      Variant((folder / base).string()), Variant(96), Variant(printFormat)})});
            Variant answer;
            if (!broker.Host.IsDispatch()) {
                throw Exception("The work center does not render pages");
            }
            const Variant rc =
                broker.Host.Call(host::ExecWork, {VarRef(program), Variant(), VarRef(options), Variant(0), VarRef(answer)});
            if (answer.IsDispatch()) {
                try {
                    answer.Call("Quit");
                } catch (const std::exception&) {
                    // The renderer ended by itself.
                }
            }
            // Each page's bytes are appended to Bytes and its length to Sizes, so Sizes splits
            // Bytes back into pages: pages of 1200 and 800 bytes give 2000 bytes with sizes 1200
            // and 800; each file is removed once read.
            for (const fs::path& file : matching()) {
                std::ifstream in(file, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // A read error other than end of file throws, which moves on to the second
                // attempt.
                if (!in.good() && !in.eof()) {
                    throw Exception("The page " + file.string() + " cannot be read");
                }
                images.Bytes += bytes;
                images.Sizes.push_back(static_cast<long long>(bytes.size()));
                fs::remove(file);
            }
            if (!images.Empty()) {
                return true;
            }
            // No page after rendering is an error naming the renderer's return code, or -1 when
            // that code is not a number.
            error = "No page of the document was rendered (" + std::to_string(rc.IsNumeric() ? rc.ToInt() : -1) + ")";
        } catch (const std::exception& failure) {
            error = failure.what();
        }
    }
    // Reached only when both attempts fail: the last error is logged with a time stamp and the
    // user gets one message.
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    WriteAlertLog(broker.ProgramID, stamp + " " + error, "D");
    ShowInformation(this, ConvertString(GbText(TSignoffJob::kImageFailure)));
    return false;
}

bool TfrmDouble::SendOrConfirmSavedDocument() {
    if (SignoffRulesUnread()) {
        // Without its rules the document is neither sent nor confirmed: it waits for the user.
        SetStatusText(1, SignoffRulesUnreadText());
        // True here means the saved document is settled for now: it is neither sent nor confirmed
        // until the rules can be read.
        return true;
    }
    // The rules of the document just saved: a rule "Y" or "C" sends it, "y" waits for the user.
    if (CanSendAction(caConfirm)) {
        if (TSignoffRules::SendsAfterSave(AutoSendMode)) {
            SendForSignoff(caConfirm);
        }
        return true;
    }
    // False means the rules do not allow sending this document for confirmation, and the caller
    // decides what comes next.
    return false;
}

// ---- history ----

void TfrmDouble::miViewWendrilClick() {
    TdmDouble* dm = DoubleModule();
    const data::Field* status = SignoffStatusFieldRef();
    if (!dm || !status || dm->cdsMain.IsEmpty()) {
        return;
    }
    const std::string state = Trim(status->AsString());
    // A document that was never sent, is being sent, or has status "N" has no history to show.
    if (state == "0" || state == "S" || state == "N") {
        ShowInformation(this, LangText("TfrmDouble", "sNoWendrilInfo", GbText("表单未送签或在传送中，无签核信息 !")));
        return;
    }
    if (SignoffSwitches().NewerTables) {
        ViewApprovalOpinion();
        return;
    }
    TBrokers& broker = Broker();
    const std::vector<std::string> keys = MasterKeyValues();
    Variant flow;
    std::string condition;
    // A missing flow row or key condition ends the view with no message.
    if (!broker.CheckValue("ADMMQ", "02", VarArrayOf({Variant(broker.ProgramID), Variant(keys.empty() ? "" : keys.front())}),
                           flow) ||
        !dm->BuildCurrentKeyCondition(condition) || Trim(condition).empty()) {
        return;
    }
    // The form code is the flow row's second element; a shorter answer gives an empty code.
    const std::string form = flow.IsArray() && flow.Length() > 1 ? VarToStr(flow.At(flow.LowBound() + 1)) : std::string();
    const Variant reply = broker.CallCounter(
        host::GetWDApprove, VarArrayOf({Variant(broker.UserID), Variant(form), Variant(condition), Variant("936")}));
    // The reply is converted for display only when a converter is set.
    ShowApprovalHistory(VarToStr(KtConverter ? KtConverter->ToDisplay(reply) : reply));
}

// An empty reply shows nothing; a failed parse shows its error number and message; a parse with no
// rows shows nothing either.
void TfrmDouble::ShowApprovalHistory(const std::string& reply) {
    if (Trim(reply).empty()) {
        return;
    }
    const TApprovalHistory history = TSignoffHistory::Parse(reply);
    if (history.Failed()) {
        std::string text = LangText("TfrmDouble", "sWendrilErrorInfo",
                                    GbText("取签核信息失败 !\n\r错误代号: %s\n\r错误消息: %s"));
        const size_t first = text.find("%s");
        if (first != std::string::npos) {
            text.replace(first, 2, history.ErrNum);
            // The second placeholder is searched after the inserted error number, so a number that
            // itself contains "%s" is not replaced again.
            const size_t second = text.find("%s", first + history.ErrNum.size());
            if (second != std::string::npos) {
                text.replace(second, 2, history.ErrDis);
            }
        }
        ShowInformation(this, text);
        return;
    }
    if (history.Rows.empty()) {
        return;
    }
    // Each view makes a new window; the one shown before is deleted later, and only the newest is
    // kept for LastHistoryWindow.
    if (m_historyWindow) {
        m_historyWindow->deleteLater();
    }
    m_historyWindow = new TfrmWDInfo(this);
    m_historyWindow->setParent(this, m_historyWindow->windowFlags() | Qt::Window);
    m_historyWindow->SetRows(history.Rows);
    m_historyWindow->Execute();
}

TfrmWDInfo* TfrmDouble::LastHistoryWindow() const { return m_historyWindow.data(); }

void TfrmDouble::ViewApprovalOpinion() {
    TBrokers& broker = Broker();
    // Three calls run in a chain: the opinion row gives the XML with the target form and sheet,
    // the endpoint row gives four columns, and the web service answers with the page address.
    const std::array<std::string, 5> parts = TSignoffHistory::OpinionKeyParts(MasterKeyValues());
    const Variant opinion = broker.CallCounter(
        host::SimpleSQL, VarArrayOf({Variant(TSignoffHistory::OpinionSql(broker.ProgramID, parts)), Variant("ME007"),
                                     Variant(broker.DBName), Variant("N")}));
    const std::string content = Cell(opinion, 0);
    const std::string formID = NodeText(content, "//Response/ResponseContent/ContentText/Form/TargetFormID");
    const std::string sheetNo = NodeText(content, "//Response/ResponseContent/ContentText/Form/TargetSheetNo");
    const Variant endpoint =
        broker.CallCounter(host::SimpleSQL, VarArrayOf({Variant(TSignoffHistory::EndpointSql(broker.CompanyID)),
                                                        Variant("MB008,MB009,MB010,MB011"), Variant(broker.DBName),
                                                        Variant("N")}));
    // Endpoint columns 3 and 2 go into the request, and columns 0 and 1 address the service; any
    // missing node or column goes through as an empty text.
    const std::string request = TSignoffHistory::OpinionRequest(TSignoffHistory::kSenderAddress, Cell(endpoint, 3),
                                                                Cell(endpoint, 2), broker.UserID, formID, sheetNo);
    const Variant answer = broker.CallCounter(
        host::CallWebService,
        VarArrayOf({Variant(Cell(endpoint, 0)), Variant(Cell(endpoint, 1)), Variant(request), Variant("N")}));
    // The answer gets an XML declaration naming GB2312 before it is parsed; only a non-empty URL
    // is opened.
    const std::string page =
        NodeText("<?xml version=\"1.0\" encoding=\"GB2312\"?>" + VarToStr(answer), "//Response/ResponseContent/ContentText/URL");
    if (!Trim(page).empty()) {
        OpenAddress(Trim(page));
    }
}

} // namespace corvane
