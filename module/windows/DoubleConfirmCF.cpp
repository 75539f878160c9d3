// The confirmation commands of TfrmDouble: confirming a document and
// cancelling its confirmation through the transaction manager, voiding and
// restoring it locally, the same over the selected rows as a batch, and the
// stamp and command states of the document's confirmation code.

#include "module/windows/DoubleCF.h"

#include "contracts/TransactionContract.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/windows/ConfirmDateCF.h"
#include "module/windows/ConfirmFailures.h"
#include "module/windows/ConfirmStamp.h"
#include "module/windows/ShowStatus.h"
#include "module/util/FormatText.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/suite/GbText.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>

namespace corvane {

namespace txn = corvane::contract::txn;

namespace {

// A batch over more rows than this shows the progress window.
constexpr size_t kBatchProgressRows = 20;

// A plain message box with one text (a booking number, a refusal the server words itself).
void ShowPlainText(QWidget* parent, const std::string& text) {
    ui::MessageDialogRequest request;
    request.Text = ui::ToQString(text);
    request.Type = ui::MsgDlgType::Information;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.Parent = parent;
    // The caption follows the parent's window title and stays empty when there is no parent.
    request.Caption = parent ? parent->windowTitle() : QString();
    ui::ShowMessageDialog(request);
}

// The coded form of a result's ResultDesc: [type, code, [arguments]]; false when it is plain.
bool CodedResult(const Variant& result, std::string& type, std::string& code, std::vector<Variant>& args) {
    // The result is the triple built by RunConfirmTransactionCore on failure: [ErrorCode,
    // ResultDesc, ErrorDescript]. Element 1 from the low bound is read as the description.
    if (!result.IsArray() || result.Length() < 3) {
        return false;
    }
    const Variant& desc = result.At(result.LowBound() + 1);
    if (!desc.IsArray() || desc.Length() < 3 || !desc.At(desc.LowBound() + 2).IsArray()) {
        return false;
    }
    // Only the first character of the type is kept, so "Error" and "E" both yield "E".
    type = VarToStr(desc.At(desc.LowBound())).substr(0, 1);
    code = VarToStr(desc.At(desc.LowBound() + 1));
    const Variant& params = desc.At(desc.LowBound() + 2);
    // At most ten arguments are taken and the rest are dropped. The caller's args vector is
    // appended to, not cleared first.
    for (int i = params.LowBound(); i <= params.HighBound() && args.size() < 10; ++i) {
        args.push_back(params.At(i));
    }
    return true;
}

std::string ResultText(const Variant& result, int index) {
    // Counts the index from the array's low bound. A non-array or too-short result gives an empty
    // string. Index 2 is ReturnSeq (the booking number) on success and ErrorDescript on failure.
    return result.IsArray() && result.Length() > index ? VarToStr(result.At(result.LowBound() + index)) : std::string();
}

} // namespace

data::Field* TfrmDouble::ConfirmFieldRef() const {
    TdmDouble* dm = DoubleModule();
    // Null when there is no data module, no ConfirmField name, or no such field in cdsMain.
    return dm && !ConfirmField.empty() ? dm->cdsMain.FindField(ConfirmField) : nullptr;
}

data::Field* TfrmDouble::SignoffStatusFieldRef() const {
    TdmDouble* dm = DoubleModule();
    return dm && !SignoffStatusField.empty() ? dm->cdsMain.FindField(SignoffStatusField) : nullptr;
}

TKtConfirmDateForm* TfrmDouble::ConfirmDateForm() {
    // Created on first use and reused afterwards. setParent is passed the form's own window flags
    // so it stays a separate window while owned by this form.
    if (!m_confirmDateForm) {
        m_confirmDateForm = new TKtConfirmDateForm(this);
        m_confirmDateForm->setParent(this, m_confirmDateForm->windowFlags());
    }
    return m_confirmDateForm;
}

void TfrmDouble::PlaceConfirmStamp() {
    if (!ImgConfirm) {
        return;
    }
    // The cast gives both branches of the conditional one type. The stamp sits on pnlHead while
    // that panel is visible, otherwise on tbsHead1.
    QWidget* host = pnlHead && pnlHead->isVisibleTo(this) ? pnlHead : static_cast<QWidget*>(tbsHead1);
    // Qt hides a widget when it is reparented, so the old visibility is read first and restored
    // after the move.
    if (ImgConfirm->parentWidget() != host) {
        const bool shown = ImgConfirm->isVisibleTo(ImgConfirm->parentWidget());
        ImgConfirm->setParent(host);
        ImgConfirm->setVisible(shown);
    }
    // 5 pixels from the top and from the right edge.
    ImgConfirm->move(std::max(0, host->width() - ImgConfirm->width() - 5), 5);
    ImgConfirm->raise();
}

void TfrmDouble::UpdateConfirmCommands() {
    TdmDouble* dm = DoubleModule();
    const data::Field* code = ConfirmFieldRef();
    const data::Field* status = SignoffStatusFieldRef();
    TConfirmInputs in;
    in.HasConfirmField = code != nullptr;
    // Browsing needs Browse state, no pending edit and an active, non-empty cdsMain. Outside it,
    // the code and sign-off status go to the rules as empty strings.
    in.Browsing = dm && State() == TEditState::Browse && !dm->cdsMain.IsEditing() && dm->cdsMain.Active() &&
                  !dm->cdsMain.IsEmpty();
    in.Code = code && in.Browsing ? code->AsString() : std::string();
    in.HasSignoffStatus = status != nullptr;
    in.SignoffStatus = status && in.Browsing ? status->AsString() : std::string();
    in.Flags = Flags;
    in.Rights = Rights();
    // The rules decide, from these inputs alone, which commands are enabled, which stamp shows and
    // whether the document is locked.
    const TConfirmStates states = TConfirmRules::Evaluate(in);
    EnableCommand(btnConfirm, miConfirm, states.Confirm);
    EnableCommand(btnUnConfirm, miUnConfirm, states.Unconfirm);
    EnableCommand(btnInvalid, miInvalid, states.Invalid);
    // Invalid acts as a toggle. miInvalidClick reads this check mark to choose between restoring
    // and voiding.
    miInvalid->setCheckable(true);
    miInvalid->setChecked(states.InvalidChecked);
    btnInvalid->setCheckable(true);
    btnInvalid->setChecked(states.InvalidChecked);

    // The index selects both the cached pixmap in m_stampImages and the name in Stamps: 0
    // confirmed, 1 voided, 2 refused.
    int stamp = -1;
    switch (states.Stamp) {
    case TConfirmStamp::Confirmed:
        stamp = 0;
        break;
    case TConfirmStamp::Voided:
        stamp = 1;
        break;
    case TConfirmStamp::Refused:
        stamp = 2;
        break;
    case TConfirmStamp::None:
        break;
    }
    if (stamp >= 0) {
        QPixmap& image = m_stampImages[static_cast<size_t>(stamp)];
        // Each stamp is drawn once, at the label's size at that moment, and then served from the
        // cache.
        if (image.isNull() && Stamps[static_cast<size_t>(stamp)]) {
            image = DrawConfirmStamp(Stamps[static_cast<size_t>(stamp)], ImgConfirm->width(), ImgConfirm->height());
        }
        ImgConfirm->setPixmap(image);
        // The Stamp property names the stamp shown, or is empty when none is.
        ImgConfirm->setProperty("Stamp", QString::fromLatin1(Stamps[static_cast<size_t>(stamp)]));
        PlaceConfirmStamp();
        ImgConfirm->show();
    } else {
        ImgConfirm->clear();
        ImgConfirm->setProperty("Stamp", QString());
        ImgConfirm->hide();
    }
    ImgConfirm->update();
    // A locked document also loses edit and delete. This only ever disables, so an unlocked state
    // leaves both as other code set them.
    if (states.Locked) {
        EnableCommand(btnEdit, miEdit, false);
        EnableCommand(btnDelete, miDelete, false);
    }
    UpdateApprovedCommands(states);
}

void TfrmDouble::UpdateBatchMenu() {
    // As the single-table window's, with the batch confirmations beside the batch print (the selection
    // column is switched once, from all three, so that a selection is not cleared on the way).
    if (!miBBConfirm || !miBBPrint) {
        // Without the batch-confirm or batch-print actions, the single-table menu logic applies
        // unchanged.
        TfrmSingle::UpdateBatchMenu();
        return;
    }
    miBBPrint->setEnabled(miDirectPrint->isEnabled() && btnPrint->isEnabled() && !PrintProgramID.empty());
    TdmDouble* dm = DoubleModule();
    const bool browse = State() == TEditState::Browse && dm && dm->cdsMain.Active() && !dm->cdsMain.IsEmpty();
    // Without the sign-off rules no document is known to be free of sign-off: no batch either.
    const bool named = !ConfirmField.empty() && ConfirmFieldRef() && !SignoffRulesUnread();
    miBBConfirm->setEnabled(browse && named && Flags.CanConfirm && (Rights() & rights_bit::Confirm));
    miBBCancelConfirm->setEnabled(browse && named && Flags.CanUnconfirm && (Rights() & rights_bit::Unconfirm));
    // Select-all is offered whenever any batch command would be, and multi-select on the grid and
    // the module follows it.
    miBBSelectAll->setEnabled(miBBConfirm->isEnabled() || miBBCancelConfirm->isEnabled() || miBBPrint->isEnabled());
    miBBUnSelectAll->setEnabled(miBBSelectAll->isEnabled());
    const bool multi = miBBSelectAll->isEnabled();
    if (gdHead->MultiSelect() != multi) {
        gdHead->SetMultiSelect(multi);
    }
    if (dm && dm->MultiSelect != multi) {
        dm->SetMultiSelect(multi);
    }
    // The batch commands need a selected row.
    const bool selected = multi && !gdHead->SelectedRows().isEmpty();
    // The selection check comes last, after multi is taken from the unfiltered states. Folding it
    // in earlier would turn multi-select off with nothing selected, so no selection could ever be
    // made.
    for (QAction* action : {miBBConfirm, miBBCancelConfirm, miBBPrint}) {
        action->setEnabled(action->isEnabled() && selected);
    }
}

// ---- commands ----

void TfrmDouble::miConfirmClick() {
    // Only confirming asks for a date.
    ChangeConfirmState(caConfirm, true);
}

void TfrmDouble::miUnConfirmClick() {
    ChangeConfirmState(caCancel, false);
}

void TfrmDouble::miInvalidClick() {
    // Message C/200002 is shown first, and any answer but OK leaves the document untouched.
    if (Broker().ShowMsg("C", "200002", {}, false) != ui::mrOk) {
        return;
    }
    // A checked Invalid command restores and an unchecked one voids. Both are saved locally and
    // never reach the transaction manager.
    ChangeConfirmState(miInvalid->isChecked() ? caRestore : caVoid, false);
}

void TfrmDouble::miBBConfirmClick() {
    RunConfirmBatch(caConfirm, gdHead->SelectedBookmarks());
}

void TfrmDouble::miBBCancelConfirmClick() {
    RunConfirmBatch(caCancel, gdHead->SelectedBookmarks());
}

// ---- one document ----

bool TfrmDouble::ChangeConfirmState(int action, bool askDate) {
    TdmDouble* dm = DoubleModule();
    // Checked first, so the refusal shows even when the data module is absent.
    if (SignoffRulesUnread()) {
        // The commands are disabled; a call from elsewhere is refused the same way.
        SetStatusText(1, SignoffRulesUnreadText());
        return false;
    }
    // A missing module or a declined check returns true, not false. Only unread sign-off rules and
    // real failures report false.
    if (!dm || !dm->CheckBeforeSave() || !AllowConfirmAction(action)) {
        return true;
    }
    // ConfirmAction holds the action for BuildTransactionParameters. Its earlier value comes back
    // on return or exception.
    const TemporaryChange<int> running(ConfirmAction, action);
    // Whatever happens, the commands follow the document's code afterwards.
    const ScopeExit rights([this] { RefreshRights(); });
    if (action == caRestore || action == caVoid) {
        // Void and restore only write the document's own code. Confirm and cancel go through the
        // transaction manager.
        return ChangeLocalConfirmState(action);
    }
    return ChangeConfirmStateCore(action, askDate, true, nullptr, true);
}

bool TfrmDouble::ChangeLocalConfirmState(int action) {
    TdmDouble* dm = DoubleModule();
    data::Field* code = ConfirmFieldRef();
    // Nothing is done without a module, a confirmation field or a current document.
    if (!dm || !code || dm->cdsMain.IsEmpty()) {
        return false;
    }
    try {
        {
            // The record events would stamp the document again (FLAG included): they rest meanwhile.
            TDataSetEvents saved;
            // Events are suspended on both the master and the lines. The guards restore them in
            // reverse order when the inner block ends, after the browse state is set back.
            TdmRadical::SuspendDataSetEvents(dm->cdsMain, saved);
            const ScopeExit restore([&] { TdmRadical::RestoreDataSetEvents(dm->cdsMain, saved); });
            TDataSetEvents savedLines;
            TdmRadical::SuspendDataSetEvents(dm->cdsBody1, savedLines);
            const ScopeExit restoreLines([&] { TdmRadical::RestoreDataSetEvents(dm->cdsBody1, savedLines); });
            const ScopeExit browse([this] { SetEditState(TEditState::Browse); });
            SetEditState(TEditState::Edit);
            dm->cdsMain.Edit();
            // caVoid writes "V" and caRestore writes "N".
            dm->SetFieldValue(code, action == caVoid ? "V" : "N");
            if (data::Field* flag = dm->cdsMain.FindField("FLAG")) {
                try {
                    dm->SetFieldValue(flag, std::to_string(TConfirmRules::NextFlag(flag->AsFloat())), true);
                } catch (const std::exception&) {
                    // A FLAG that cannot be read stays as it is.
                }
            }
            // Every line repeats the master's code.
            data::Field* line = Trim(BodyConfirmField).empty() ? nullptr : dm->cdsBody1.FindField(BodyConfirmField);
            if (line && dm->cdsBody1.Active()) {
                // Screen updates stay off while the loop walks every line. Lines that already
                // carry the master's code are not edited.
                const data::ControlsDisabled quiet(dm->cdsBody1);
                for (dm->cdsBody1.First(); !dm->cdsBody1.Eof(); dm->cdsBody1.Next()) {
                    if (line->AsString() != code->AsString()) {
                        dm->cdsBody1.Edit();
                        dm->SetFieldValue(line, code->AsString());
                        // The line's counter moves as a save moves it, so the window and the database agree.
                        if (data::Field* lineFlag = dm->cdsBody1.FindField("FLAG")) {
                            // A null FLAG counts as 0 and becomes 1. FLAG 41 becomes 42, and -999
                            // becomes (999 + 1) % 1000 = 0.
                            const long long counter = lineFlag->IsNull() ? 0 : std::llround(lineFlag->AsFloat());
                            dm->SetFieldValue(lineFlag, std::to_string((std::llabs(counter) + 1) % 1000), true);
                        }
                        dm->cdsBody1.Post();
                    }
                }
                // The lines are left on their first row after the walk.
                dm->cdsBody1.First();
            }
            // The master is posted after its lines, still inside the block, so the events come
            // back only after Post and before ApplyChanges.
            dm->cdsMain.Post();
        }
        // If the save is refused, the cached changes are dropped and false is returned.
        if (!dm->ApplyChanges(dm->cdsMain)) {
            dm->cdsMain.CancelUpdates();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        // The silent abort after a message, or any failure: nothing is saved.
        if (dm->cdsMain.IsEditing()) {
            // Cancel ends an open edit before CancelUpdates discards whatever was already posted.
            dm->cdsMain.Cancel();
        }
        dm->cdsMain.CancelUpdates();
        SetEditState(TEditState::Browse);
        return false;
    }
}

bool TfrmDouble::ChangeConfirmStateCore(int action, bool askDate, bool show, int* answer, bool refresh) {
    // Zeroed first, so a caller sees 0 whenever no failure dialog was answered.
    if (answer) {
        *answer = 0;
    }
    // Read before the transaction runs. A just-added document that is confirmed is not refreshed
    // here.
    const bool stillAdding = m_confirmingAdded;
    Variant params;
    Variant result;
    if (RunConfirmTransaction(params, result, askDate)) {
        AfterTransactionSucceeded(action, params, result);
        // The refresh is skipped only when confirming a document that was being added.
        if (refresh && !(action == caConfirm && stillAdding)) {
            RefreshData();
        }
        // In a batch the summary tells of the bookings; one document shows its booking number.
        if (action == caConfirm && show && !InConfirmBatch) {
            const std::string seq = ResultText(result, 2);
            if (!seq.empty()) {
                ShowPlainText(this, seq);
            }
        }
        return true;
    }
    // params is emptied exactly when the parameters could not be built, so no failure is recorded
    // or shown.
    if (params.IsEmpty()) {
        // Nothing was sent (no date, the dialog cancelled).
        return false;
    }
    // A failed send is recorded before any message, even when show is false.
    AfterTransactionFailed(action, params, result);
    int pressed = 0;
    if (show) {
        pressed = ShowTransactionFailure(result, InConfirmBatch);
    }
    if (answer) {
        *answer = pressed;
    }
    std::string type;
    std::string code;
    std::vector<Variant> args;
    // Only a single-document call that showed an E-type coded error stops. Batches, warnings and
    // plain-text failures return false instead.
    const bool stops = !InConfirmBatch && show && CodedResult(result, type, code, args) && type == "E";
    if (refresh) {
        RefreshData();
    }
    if (stops) {
        // The error was shown: the command ends here.
        RefreshRights();
        // Rights are refreshed before Abort because Abort leaves this call without returning, and
        // the command ends there.
        Abort();
    }
    return false;
}

bool TfrmDouble::TransactionFailureStops(const Variant& result) {
    std::string type;
    std::string code;
    std::vector<Variant> args;
    // A plain result with no coded description stops, as does any E-type code. Other coded types
    // let the work go on.
    return !CodedResult(result, type, code, args) || type == "E";
}

int TfrmDouble::ShowTransactionFailure(const Variant& result, bool batch) {
    std::string type;
    std::string code;
    std::vector<Variant> args;
    if (CodedResult(result, type, code, args)) {
        if (!batch) {
            // Outside a batch, the message appears as its own type, code and arguments.
            return Broker().ShowMsg(type, code, args, false);
        }
        if (type == "E") {
            // In a batch, an error is shown as type T with Yes as the extra button.
            // RunConfirmBatch reads the answer: Yes goes on, YesToAll hides later failures and
            // anything else stops.
            return Broker().ShowMsg("T", code, args, false, ui::mbYes);
        }
        // A non-error coded result shows nothing in a batch and counts as continue.
        return 0;
    }
    const std::string text = ResultText(result, 2);
    if (!text.empty()) {
        ShowPlainText(this, text);
        // mrOk is returned even in a batch, where any answer other than 0, Yes or YesToAll ends
        // the walk.
        return ui::mrOk;
    }
    return 0;
}

std::string TfrmDouble::TransactionFailureText(const Variant& result) const {
    std::string type;
    std::string code;
    std::vector<Variant> args;
    // The text is taken in order of preference: the E template filled with the coded arguments,
    // then ErrorDescript, then ErrorCode, trimmed.
    std::string text = ResultText(result, 2);
    if (CodedResult(result, type, code, args)) {
        // The cast is needed because Broker() is not const. The template is always looked up under
        // type E, whatever type the result carries.
        std::string format = const_cast<TfrmDouble*>(this)->Broker().GetMsgText("E", code);
        if (!format.empty()) {
            text = FormatText(ConvertString(format), args);
        }
    }
    if (text.empty()) {
        text = ResultText(result, 0);
    }
    return Trim(text);
}

bool TfrmDouble::RunConfirmTransaction(Variant& params, Variant& result, bool askDate) {
    return RunConfirmTransactionCore(params, result, askDate);
}

bool TfrmDouble::RunConfirmTransactionCore(Variant& params, Variant& result, bool askDate) {
    Variant server;
    Variant block;
    if (!BuildTransactionParameters(ConfirmAction, askDate, server, block)) {
        // An empty params tells ChangeConfirmStateCore that nothing was sent.
        params = Variant();
        return false;
    }
    params = block;
    const ui::WaitCursor wait;
    Variant manager;
    try {
        // With no manager object, the failure is given the same triple shape as a server error, so
        // CodedResult and TransactionFailureText treat it alike.
        manager = Variant(CreateOleObject(txn::TransactionClass));
    } catch (const std::exception& failure) {
        // Without the transaction manager nothing is booked: the reason is shown as the server's own.
        result = VarArrayOf({Variant(txn::kTxnDatabase), Variant(), Variant(std::string(failure.what()))});
        return false;
    }
    // CloseCOM runs on every exit once the manager exists, whether the call succeeded or threw.
    const ScopeExit close([&] {
        try {
            manager.Call(txn::CloseCOM);
        } catch (const std::exception&) {
            // The manager is gone with its connection; nothing is left to close.
        }
    });
    try {
        // DoIt2 receives the parameter block and a two-element pair, [server name, program],
        // copied from the first two entries of server.
        const bool done =
            manager.Call(txn::DoIt2, {block, VarArrayOf({server.At(server.LowBound()), server.At(server.LowBound() + 1)})})
                .ToBool();
        if (done) {
            // On success the result is [empty, empty, ReturnSeq], so ResultText(result, 2) gives
            // the booking number.
            result = VarArrayOf({Variant(), Variant(), manager.Get(txn::ReturnSeq)});
        } else {
            result = VarArrayOf({manager.Get(txn::ErrorCode), manager.Get(txn::ResultDesc), manager.Get(txn::ErrorDescript)});
        }
        return done;
    } catch (const std::exception& failure) {
        result = VarArrayOf({Variant(txn::kTxnDatabase), Variant(), Variant(std::string(failure.what()))});
        return false;
    }
}

void TfrmDouble::GetTransactionServer(Variant& pair) {
    // The defaults are TransactionServerName or DefaultServerName, and TransactionProgramCode or
    // the broker's ProgramID.
    std::string name = TransactionServerName.empty() ? std::string(txn::DefaultServerName) : TransactionServerName;
    std::string program = TransactionProgramCode.empty() ? Broker().ProgramID : TransactionProgramCode;
    // The two TxnParams are joined with ';' and split again at the first ';'. Entries "A;B" and
    // "C" therefore give name "A" and program "B;C".
    const std::string settings = Broker().TxnParams[0] + ";" + Broker().TxnParams[1];
    const size_t semicolon = settings.find(';');
    const std::string first = Trim(settings.substr(0, semicolon));
    const std::string second = Trim(settings.substr(semicolon + 1));
    // A non-empty setting overrides the default; an empty one keeps it.
    if (!first.empty()) {
        name = first;
    }
    if (!second.empty()) {
        program = second;
    }
    pair = VarArrayOf({Variant(name), Variant(program)});
}

bool TfrmDouble::BuildTransactionParameters(int action, bool askDate, Variant& server, Variant& params) {
    TdmDouble* dm = DoubleModule();
    if (!dm || dm->cdsMain.IsEmpty()) {
        return false;
    }
    GetTransactionServer(server);
    // Master key values are sent in MasterKey order, and the last one stands for the document
    // number.
    std::vector<std::string> keys = MasterKeyValues();
    if (m_confirmingAdded && dm->AutoNumber && !Trim(dm->AssignedNumber).empty() && !keys.empty()) {
        // The document was just added: it is stored under the number the server gave it.
        keys.back() = Trim(dm->AssignedNumber);
    }
    std::string date;
    // SYS025 is passed to both the date dialog and ConfirmDateWithoutAsking.
    const std::string sys025 = Trim(Broker().ProgramParams.Value("SYS025"));
    data::Field* dateField = ConfirmDateField.empty() ? nullptr : dm->cdsMain.FindField(ConfirmDateField);
    // Asking needs ConfirmDateField. Without it, or if the dialog cannot be prepared, a message
    // shows and nothing is sent.
    if (askDate) {
        TKtConfirmDateForm* dialog = nullptr;
        try {
            if (!dateField) {
                throw Exception("no confirmation date field");
            }
            dialog = ConfirmDateForm();
            dialog->Prepare(sys025, dateField->AsString(), dateField->DisplayLabel());
        } catch (const std::exception&) {
            ShowPlainText(this, "There is no ConfirmDate !");
            return false;
        }
        // A cancelled dialog or an invalid date also sends nothing.
        if (!dialog->Execute()) {
            return false;
        }
        date = dialog->Date();
        if (!ValidateConfirmDate(date)) {
            return false;
        }
    } else if (action == caConfirm) {
        date = ConfirmDateWithoutAsking(sys025, dateField ? dateField->AsString() : std::string(), DateFormatType,
                                        DateSeparator);
    }
    // The document is laid out as "", "N", the action word (empty for other actions), the key
    // values, |FLAG|, "", the date and ProgramID. For keys A01 and 0005 with FLAG -3, that gives
    // "", "N", word, A01, 0005, "3", "", date, ProgramID.
    std::vector<Variant> document{Variant(""), Variant("N"),
                                  Variant(std::string(action == caCancel    ? txn::WordCancel
                                                      : action == caConfirm ? txn::WordConfirm
                                                                            : std::string_view()))};
    for (const std::string& key : keys) {
        document.emplace_back(key);
    }
    const data::Field* flag = dm->cdsMain.FindField("FLAG");
    // FLAG is rounded to an integer and sent without its sign. A missing or null FLAG sends "0".
    const long long flagValue = flag && !flag->IsNull() ? static_cast<long long>(std::llround(flag->AsFloat())) : 0;
    document.emplace_back(std::to_string(std::llabs(flagValue)));
    document.emplace_back("");
    document.emplace_back(date);
    document.emplace_back(Broker().ProgramID);
    const std::string program = VarToStr(server.At(server.LowBound() + 1));
    // Each slot of the block is filled by its fixed index, and the program part comes from the
    // server pair.
    std::vector<Variant> block(txn::kBlockSize);
    block[txn::kBlockServerInfo] = Variant(std::string(txn::ServerInfoPrefix) + program);
    block[txn::kBlockCompany] = Variant(Broker().CompanyID);
    block[txn::kBlockKind] = Variant("S");
    block[txn::kBlockUser] = Variant(Broker().UserID);
    block[4] = Variant("");
    block[txn::kBlockDocument] = VarArrayOf(document);
    block[txn::kBlockUiCodePage] = Variant(UICodePage());
    // Without KtConverter, a fixed database code page is sent.
    block[txn::kBlockDbCodePage] = Variant(KtConverter ? KtConverter->DBCodePage : std::string("936"));
    block[txn::kBlockProgramFlag] = Variant(Broker().ProgramFlag);
    params = VarArrayOf(block);
    return true;
}

// ---- batch ----

void TfrmDouble::RunConfirmBatch(int action, const std::vector<data::Bookmark>& selection) {
    TdmDouble* dm = DoubleModule();
    // The result is reset before any guard, so even an early return leaves an empty
    // LastConfirmBatch.
    LastConfirmBatch = TConfirmBatchResult();
    // InConfirmBatch stays set for the whole call, including the summary, the failure list and any
    // retry, and is restored on return.
    const TemporaryChange<bool> batch(InConfirmBatch, true);
    // Only confirm and cancel run as a batch; void and restore do not.
    if (!dm || selection.empty() || (action != caConfirm && action != caCancel)) {
        return;
    }
    const TemporaryChange<int> running(ConfirmAction, action);
    TConfirmBatchResult& outcome = LastConfirmBatch;
    std::vector<std::vector<std::string>> failedKeys;
    {
        const data::ControlsDisabled quiet(dm->cdsMain);
        const ui::WaitCursor wait;
        // A long batch shows how far it got.
        TfrmShowStatus* progress = nullptr;
        // More than 20 selected rows show the progress window. It closes through the guard on
        // every exit.
        if (selection.size() > kBatchProgressRows) {
            progress = new TfrmShowStatus(this);
            progress->setAttribute(Qt::WA_DeleteOnClose);
            progress->Start(action == caConfirm
                                ? LangText("TfrmDouble", "sBatchConfirming", GbText("正在整批审核..."))
                                : LangText("TfrmDouble", "sBatchCancelling", GbText("正在整批撤销审核...")),
                            0, static_cast<int>(selection.size()));
        }
        const ScopeExit finished([&] {
            if (progress) {
                progress->Finish();
            }
        });
        bool show = true;
        const data::Field* status = SignoffStatusFieldRef();
        for (const data::Bookmark& bookmark : selection) {
            if (progress) {
                progress->Step();
            }
            // Stale bookmarks are skipped without being counted.
            if (!dm->cdsMain.BookmarkValid(bookmark)) {
                continue;
            }
            dm->cdsMain.GotoBookmark(bookmark);
            const data::Field* code = ConfirmFieldRef();
            // Rows the rules do not take are skipped before Total counts them, so Total covers
            // only documents actually sent.
            if (!code || !TConfirmRules::TakesRow(static_cast<TConfirmAction>(action), code->AsString(),
                                                  status != nullptr, status ? status->AsString() : std::string())) {
                continue;
            }
            ++outcome.Total;
            // Keys are captured before the send. They name the document in the failure list and
            // find it again for a retry.
            const std::vector<std::string> keys = MasterKeyValues();
            try {
                Variant params;
                Variant result;
                // No date is asked in a batch. BuildTransactionParameters derives it when
                // confirming.
                const bool done = RunConfirmTransaction(params, result, false);
                int pressed = 0;
                if (done) {
                    AfterTransactionSucceeded(action, params, result);
                    ++outcome.Successes;
                } else {
                    AfterTransactionFailed(action, params, result);
                    if (show) {
                        pressed = ShowTransactionFailure(result, true);
                    }
                    ++outcome.Failures;
                    outcome.Failed.push_back({keys, TransactionFailureText(result), false});
                }
                // YesToAll silences later failure dialogs, though failures are still counted. 0
                // and Yes continue; any other answer sets Stopped and leaves the remaining rows
                // unsent.
                if (pressed == ui::mrYesToAll) {
                    show = false;
                } else if (pressed != 0 && pressed != ui::mrYes) {
                    outcome.Stopped = true;
                    break;
                }
            } catch (const std::exception& failure) {
                // Anything else counts as an anomaly; the walk goes on.
                ++outcome.Anomalies;
                // An exception is recorded as an anomaly with its message, and the flag marks it
                // apart from server refusals.
                outcome.Failed.push_back({keys, failure.what(), true});
            }
        }
    }
    // The selection is cleared so that the batch commands go back to disabled until rows are
    // chosen again.
    gdHead->clearSelection();
    // The list is read again from its first document, so the documents before the last one walked stay.
    if (dm->cdsMain.Active() && !dm->cdsMain.IsEmpty()) {
        dm->cdsMain.First();
    }
    // Two formats are passed: one that lists the failed documents and one that gives only the
    // counts.
    const std::string summary = outcome.Summary(
        LangText("TfrmDouble", "sConfirmInfo",
                 GbText("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s")),
        LangText("TfrmDouble", "sConfirmInfo2", GbText("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.")));
    Broker().ShowMsg("I", "200010", {Variant(ConvertString(summary))}, false);
    RefreshData();
    if (!outcome.Failed.empty()) {
        // The failed documents stay listed with their reasons; the batch may run again on exactly them.
        TfrmConfirmFailures failures(this, outcome);
        // RunConfirmBatch retries only the failed documents. RefreshData reloaded the list, so
        // each one is located again by its key values rather than by its old bookmark.
        if (failures.Run() == TfrmConfirmFailures::Retry) {
            std::vector<data::Bookmark> again;
            for (const TConfirmBatchResult::Failure& failure : outcome.Failed) {
                if (dm->cdsMain.Active() && !failure.Keys.empty()) {
                    std::vector<Variant> values(failure.Keys.begin(), failure.Keys.end());
                    std::string names;
                    for (const std::string& name : SplitList(dm->MasterKey, ',')) {
                        names += (names.empty() ? "" : ";") + Trim(name);
                    }
                    const data::ControlsDisabled quiet(dm->cdsMain);
                    if (dm->cdsMain.Locate(names, values.size() == 1 ? values.front() : VarArrayOf(values))) {
                        again.push_back(dm->cdsMain.GetBookmark());
                    }
                }
            }
            // The retry runs with its own fresh result. If none of the failed documents is found,
            // it returns at once with LastConfirmBatch reset.
            RunConfirmBatch(action, again);
        }
    }
}

} // namespace corvane
