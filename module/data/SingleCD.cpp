/*
 * Implements TdmSingle, the single-table data module. When a master record is new, the module
 * fills it in this order: values kept from the last insert, the program's defaults, the owner's
 * combo defaults, then user-defined-field defaults that the server computes through Broker. The
 * last master-key field can be numbered automatically, and the module builds a key condition for
 * the current record. A column-title click cycles the sort between ascending and descending, and
 * an internal calculated column shows the multi-select state. Each apply resets m_saveErrorShown
 * and m_saveConflict; the reconcile handler wired in the constructor then reads and sets them, so
 * one dialog is shown and every refused row is logged.
 */
#include "module/data/SingleCD.h"

#include "contracts/AppServerContract.h"
#include "module/boundary/Brokers.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/MessageDialog.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <QString>

#include <utility>

namespace corvane {

namespace server = corvane::contract::appserver;
using data::ClientDataSet;
using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldKind;
using data::FieldType;

// Text and caption come in the interface code page and are converted to UTF-8 for Qt; the result
// is an error box with a single OK button.
void IDataModuleOwner::ShowErrorDialog(std::string_view text, std::string_view caption) {
    ui::MessageDialogRequest request;
    const std::string codePage = InterfaceCodePage();
    request.Text = QString::fromStdString(codepage::ToUtf8(text, codePage));
    request.Caption = QString::fromStdString(codepage::ToUtf8(caption, codePage));
    request.Type = ui::MsgDlgType::Error;
    request.Buttons = {ui::mbOK};
    ui::ShowMessageDialog(std::move(request));
}

namespace {

// A field a click on its column title may sort by: stored data of a plain kind.
bool CanSortBy(const Field& field) {
    // Fields that are not data fields (calculated or lookup kinds) never sort.
    if (!field.IsDataField()) {
        return false;
    }
    // Nested datasets, memos and binary kinds are refused; every other data type may sort.
    switch (field.DataType()) {
    case FieldType::DataSet:
    case FieldType::Memo:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return false;
    default:
        return true;
    }
}

} // namespace

TdmSingle::TdmSingle(QObject* parent, IDataModuleOwner* owner) : TdmBase(parent, owner) {
    setObjectName("dmSingle");
    // Only the dataset and the error are passed on; the update kind and the action are ignored, so
    // the action stays as the dataset set it.
    cdsMain.OnReconcileError = [this](DataSet& dataSet, const data::EReconcileError& error, data::UpdateKind,
                                      data::ReconcileAction&) { cdsMainReconcileError(dataSet, error); };
}

// Both lists are cleared first, so malformed input leaves no defaults. Names and values are paired
// up to the shorter array: names [A,B,C] with values [1,2] give A=1 and B=2.
void TdmSingle::TakeDefaultValues(const Variant& param) {
    DefaultValueNames.clear();
    DefaultValueValues.clear();
    const std::vector<Variant> rows = VarArrayElements(param);
    if (rows.size() < 2) {
        return;
    }
    const std::vector<Variant> names = VarArrayElements(rows[0]);
    const std::vector<Variant> values = VarArrayElements(rows[1]);
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        DefaultValueNames.push_back(VarToStr(names[i]));
        DefaultValueValues.push_back(values[i]);
    }
}

TdmSingle::~TdmSingle() {
    // The module's datasets are closed before its members are destroyed.
    CloseAll();
}

std::string TdmSingle::ProgramID() const {
    // Without a broker the program ID is empty.
    return Broker ? Broker->ProgramID : std::string();
}

std::string TdmSingle::LangText(std::string_view className, std::string_view key,
                                std::string_view utf8Default) const {
    // The default is written as UTF-8 and converted to code page 936 before use; without an owner
    // that converted default is the answer.
    const std::string fallback = codepage::FromUtf8(utf8Default, "936");
    return Owner() ? Owner()->LangText(className, key, fallback) : fallback;
}

// ---- automatic numbering and keys ----

void TdmSingle::SetAutoNumber(bool on) {
    // Setting the same value again does nothing; any real change clears AutoNumberField before it
    // is chosen again.
    if (on == AutoNumber) {
        return;
    }
    AutoNumber = on;
    AutoNumberField.clear();
    if (on && !Trim(MasterKey).empty()) {
        // Tokens are numbered from 1, so the last key field is chosen: with "CORP, BILLNO",
        // CountTokens gives 2 and token 2 trims to "BILLNO".
        AutoNumberField = Trim(NthToken(MasterKey, ",", CountTokens(MasterKey, ",")));
        if (Field* field = cdsMain.FindField(AutoNumberField)) {
            // The number is given when the record is saved.
            field->SetRequired(false);
        }
    }
}

void TdmSingle::SetMasterKey(std::string_view list) {
    TdmBase::SetMasterKey(list);
    // A blank key list counts as 0 fields. The auto-number field is picked here only when
    // numbering is already on and no field has been chosen yet.
    KeyFieldCount = Trim(MasterKey).empty() ? 0 : CountTokens(MasterKey, ",");
    if (AutoNumber && AutoNumberField.empty() && KeyFieldCount > 0) {
        AutoNumberField = Trim(NthToken(MasterKey, ",", KeyFieldCount));
        if (Field* field = cdsMain.FindField(AutoNumberField)) {
            field->SetRequired(false);
        }
    }
}

void TdmSingle::GetAutoNumberField(std::string& name) {
    name = AutoNumberField;
}

// Does nothing at this level; it is virtual so a subclass can supply its own behaviour.
void TdmSingle::SyncBodyKeys() {}

// Each master-key field found in cdsMain adds "table.field = value", joined with " and ". For
// example, table T, keys A (string "x") and B (numeric 5) give T.A = QuotedSql("x") and T.B = 5.
// The answer is false outside browse mode or when no key field exists.
bool TdmSingle::BuildCurrentKeyCondition(std::string& condition) {
    condition.clear();
    if (!cdsMain.Active() || cdsMain.State() != DataSetState::Browse) {
        return false;
    }
    // Edit state 2 is the state this module treats as inserting; ApplyChanges uses the same test.
    const bool inserting = Owner() && Owner()->EditState() == 2;
    for (int i = 1; i <= CountTokens(MasterKey, ","); ++i) {
        const std::string name = Trim(NthToken(MasterKey, ",", i));
        Field* field = cdsMain.FindField(name);
        if (!field) {
            continue;
        }
        std::string value;
        // While inserting, the auto-number field takes the stored AssignedNumber, or else asks the
        // server for SEQNO. A failed call leaves an empty number, which is still quoted into the
        // condition.
        if (inserting && AutoNumber && SameText(name, AutoNumberField)) {
            std::string number = AssignedNumber;
            if (number.empty() && AppServer.IsDispatch()) {
                try {
                    number = VarToStr(AppServer.Call(server::WhatIs, {Variant(std::string(server::SEQNO))}));
                } catch (const std::exception&) {
                    // The number taken after the save serves.
                }
            }
            value = QuotedSql(number);
        } else if (data::IsStringType(field->DataType())) {
            value = QuotedSql(field->IsNull() ? std::string() : field->AsString());
        } else {
            value = field->Text();
        }
        condition += (condition.empty() ? "" : " and ") +
                     (MasterTable.empty() ? field->FieldName() : MasterTable + "." + field->FieldName()) +
                     " = " + value;
    }
    return !condition.empty();
}

void TdmSingle::SaveKeyValues() {
    // Slots 1 to KeyFieldCount are filled, slot 0 is left alone, and the loop stops early if
    // KeyValues is too short.
    for (int i = 1; i <= KeyFieldCount && i < static_cast<int>(KeyValues.size()); ++i) {
        KeyValues[static_cast<size_t>(i)] =
            Variant(cdsMain.FieldByName(Trim(NthToken(MasterKey, ",", i))).Text());
    }
}

bool TdmSingle::TakeAssignedNumber(std::string_view oldNumber) {
    // The save's answer carries the number: the server that gave it may have
    // ended since (a failover), and another one does not know it.
    AssignedNumber = cdsMain.LastAssignedNumber();
    // The server is asked only when the save's answer had no number. Unlike in
    // BuildCurrentKeyCondition, an exception from this call propagates to the caller.
    if (AssignedNumber.empty() && AppServer.IsDispatch()) {
        AssignedNumber = VarToStr(AppServer.Call(server::WhatIs, {Variant(std::string(server::SEQNO))}));
    }
    // Numbers are compared after trimming, so "0001 " against "0001" counts as unchanged and gives
    // false.
    if (!AutoNumber || AssignedNumber.empty() || Trim(AssignedNumber) == Trim(oldNumber)) {
        return false;
    }
    const Field* field = cdsMain.FindField(AutoNumberField);
    ShowMsg("I", "000006",
            {Variant(field ? field->DisplayLabel() : AutoNumberField), Variant(AssignedNumber)});
    return true;
}

// ---- defaults of a new record ----

void TdmSingle::SetNewRecordDefaults(DataSet& dataSet) {
    // The member is assigned directly, so SetAutoNumber's field reset and required-flag change do
    // not run.
    AutoNumber = false;
    // Sources are applied in order and a later one overwrites an earlier one for the same field.
    // Values are trimmed, which drops the trailing space that SaveKeepValues appends.
    for (const auto& [name, value] : KeepValues.Lines()) {
        Field* field = dataSet.FindField(name);
        if (!field) {
            continue;
        }
        try {
            SetFieldValue(field, Trim(value), true);
        } catch (const std::exception&) {
            // A kept value the field refuses is left out.
        }
    }
    ApplyDefaultValues();
    if (Owner()) {
        Owner()->ApplyComboDefaults();
        ApplyUDFDefaults(dataSet, Owner()->LoadUdfDefinitions("Z01", "N"));
    }
}

void TdmSingle::ApplyDefaultValues() {
    // Names and values are paired up to the shorter list; a field that is missing or refuses its
    // value is skipped without stopping the rest.
    for (size_t i = 0; i < DefaultValueNames.size() && i < DefaultValueValues.size(); ++i) {
        Field* field = cdsMain.FindField(DefaultValueNames[i]);
        if (!field) {
            continue;
        }
        try {
            field->SetValue(DefaultValueValues[i]);
        } catch (const std::exception&) {
            // A default the field refuses is left out.
        }
    }
}

void TdmSingle::ClearKeepValues() {
    // Names are kept but every value becomes " ", which trims to empty when the kept values are
    // restored.
    NameValueList cleared;
    for (const auto& [name, value] : KeepValues.Lines()) {
        cleared.SetValue(name, " ");
    }
    KeepValues = cleared;
}

void TdmSingle::SaveKeepValues() {
    // Names are copied first because SetValue below changes the list being walked.
    std::vector<std::string> names;
    for (const auto& [name, value] : KeepValues.Lines()) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        Field* field = cdsMain.FindField(name);
        if (!field) {
            continue;
        }
        std::string text;
        // A null field, or one whose text cannot be read, is stored with an empty value.
        bool readable = !field->IsNull();
        if (readable) {
            try {
                text = field->Text();
            } catch (const std::exception&) {
                readable = false;
            }
        }
        // The space keeps an empty text (and its line); the restore trims it away.
        KeepValues.SetValue(name, readable ? text + " " : std::string());
    }
}

// Numeric fields give their plain string value rather than formatted display text; null gives
// empty.
std::string UdfRelatedText(const Field& field) {
    if (field.IsNull()) {
        return {};
    }
    return data::IsNumericType(field.DataType()) ? field.AsString() : field.Text();
}

// Each definition sends QueryUDFData its UDF code, an empty string, the database name, "N" and the
// texts of its related fields. The first cell of the first answer row becomes the value. Without a
// broker nothing is computed.
void TdmSingle::ApplyUDFDefaults(DataSet& dataSet, const TUDFFields& definitions) {
    if (!Broker) {
        return;
    }
    // Shared by both failure paths, so at most one message appears for the whole pass.
    bool reported = false;
    for (int d = 0; d < definitions.Count(); ++d) {
        const TUDFField& definition = definitions.Items(d);
        std::vector<Variant> related;
        for (int r = 0; r < definition.RelatedFields.Count(); ++r) {
            const TUDFRelatedField& item = definition.RelatedFields.Items(r);
            // A preset field pointer is used first. A related field that cannot be found still
            // adds an empty text, keeping the positions aligned.
            const Field* field = item.Field ? item.Field : dataSet.FindField(item.FieldName);
            related.emplace_back(field ? UdfRelatedText(*field) : std::string());
        }
        Variant answer;
        Field* target = dataSet.FindField(definition.FieldName);
        try {
            answer = Broker->CallCounter(
                "QueryUDFData", VarArrayOf({Variant(definition.UDFCode), Variant(std::string()),
                                            Variant(Broker->DBName), Variant("N"), VarArrayOf(related)}));
        } catch (const std::exception& error) {
            WriteAlertLog(ProgramID(), std::string("QueryUDFData:") + error.what(), "D");
            // A computation that fails is said once, naming its field; the other fields are still computed.
            if (target && !reported) {
                reported = true;
                const std::string text =
                    LangText("TfrmSingle", "sUDFError", "自定义栏位(%s)赋值错误，可能是类型不匹配！！");
                Broker->ShowMsg("E", "000032", {Variant(ReplaceAll(text, "%s", target->DisplayLabel()))}, false,
                                ui::mbOK, error.what());
            }
            continue;
        }
        // The answer must be an array of rows, each row itself an array. Anything empty or of
        // another shape is skipped silently.
        if (!target || !answer.IsArray() || answer.Length() == 0) {
            continue;
        }
        const Variant first = answer.At(answer.LowBound());
        if (!first.IsArray() || first.Length() == 0) {
            continue;
        }
        bool assigned = false;
        try {
            assigned = SetFieldValue(target, VarToStr(first.At(first.LowBound())), true);
        } catch (const std::exception&) {
            assigned = false;
        }
        // A value the target refuses is reported through the module's own ShowMsg, without the
        // error detail that a failed call gets.
        if (!assigned && !reported) {
            reported = true;
            const std::string text =
                LangText("TfrmSingle", "sUDFError", "自定义栏位(%s)赋值错误，可能是类型不匹配！！");
            ShowMsg("E", "000032", {Variant(ReplaceAll(text, "%s", target->DisplayLabel()))});
        }
    }
}

// ---- saving ----

void TdmSingle::ShowDeniedKeys(const std::string& denied, std::string_view allCode,
                               std::string_view keysCode) {
    // "ALL" is the one fixed answer. Otherwise the ";"-separated keys become lines after a blank
    // line: "K1;K2" becomes "\n\nK1\nK2".
    if (denied == "ALL") {
        ShowMsg("E", allCode);
    } else {
        ShowMsg("E", keysCode, {Variant("\n\n" + ReplaceAll(denied, ";", "\n"))});
    }
}

bool TdmSingle::CheckBeforeSave() {
    bool result = TdmBase::CheckBeforeSave();
    // The rights check runs only when the base check passed, a broker exists and the server info
    // has a non-blank H11_KEY.
    if (!result || !Broker || Trim(Broker->ServerInfo.Value("H11_KEY")).empty()) {
        return result;
    }
    // Only the first client dataset nested directly under cdsMain, other than cdsBody1, is
    // checked; the loop breaks after it.
    for (ClientDataSet* dataSet : ClientDataSets()) {
        if (SameText(dataSet->Name(), "cdsBody1") || !dataSet->DataSetField() ||
            &dataSet->DataSetField()->DataSet() != &cdsMain) {
            continue;
        }
        std::string denied;
        result = CheckDataRights(*dataSet, "H11", denied);
        if (!result) {
            ShowDeniedKeys(denied, "200570", "200571");
        }
        break;
    }
    return result;
}

bool TdmSingle::FirstSaveErrorOfApply() {
    // std::exchange sets the flag and returns its old value, so the first call after ApplyChanges
    // resets it is true and every later call is false.
    return !std::exchange(m_saveErrorShown, true);
}

bool TdmSingle::ApplyChanges(ClientDataSet& dataSet) {
    // A refused master refuses each of its changed lines too: one box tells the user, the log keeps them all.
    m_saveErrorShown = false;
    m_saveConflict = TSaveConflict::None;
    const bool result = TdmBase::ApplyChanges(dataSet);
    // Kept values are taken only from a successful save in edit state 2.
    if (result && Owner() && Owner()->EditState() == 2) {
        SaveKeepValues();
    }
    // In edit state 2 the colour condition is applied to the current record only; otherwise it is
    // reapplied as a whole. The colour row is refreshed even when that step throws.
    if (Owner() && Owner()->IsColorManage() && cdsMainColor.Active()) {
        try {
            if (Owner()->EditState() == 2) {
                Owner()->ApplyColourConditionForCurrent();
            } else {
                Owner()->ReapplyColourCondition();
            }
        } catch (const std::exception&) {
            // The colours are not worth failing a save that went through.
        }
        RefreshColourRow();
    }
    return result;
}

std::string TdmSingle::ReconcileText(const data::EReconcileError& error) const {
    namespace server = contract::appserver;
    // Three server codes get localized texts; any other error shows the server's own message
    // converted for display.
    switch (error.ErrorCode) {
    case server::kChangedByAnotherUser:
        return LangText(
            "TdmSingle", "sChangedByOther",
            "这笔资料在您读取之后已被其他用户更改，这次没有保存。请按“重取”读取新的资料后再更改。");
    case server::kDeletedByAnotherUser:
        return LangText("TdmSingle", "sDeletedByOther",
                        "这笔资料在您读取之后已被其他用户删除，这次没有保存。");
    case server::kMasterRefused:
        return LangText("TdmSingle", "sMasterRefused", "单头没有保存，它的单身也没有保存。");
    default:
        return ToDisplay(error.Message());
    }
}

void TdmSingle::NoteRefusal(const data::EReconcileError& error) {
    namespace server = contract::appserver;
    // Deleted outranks Changed: a delete always overwrites, while a change is noted only over
    // None. So changed-then-deleted and deleted-then-changed both end as Deleted.
    if (error.ErrorCode == server::kDeletedByAnotherUser) {
        m_saveConflict = TSaveConflict::Deleted;
    } else if (error.ErrorCode == server::kChangedByAnotherUser && m_saveConflict == TSaveConflict::None) {
        m_saveConflict = TSaveConflict::Changed;
    }
}

void TdmSingle::cdsMainReconcileError(DataSet&, const data::EReconcileError& error) {
    // The conflict is noted first, then the dialog is shown at most once per apply and only when
    // there is an owner. Logging of the context and the previous error code comes last.
    NoteRefusal(error);
    if (Owner() && FirstSaveErrorOfApply()) {
        Owner()->ShowErrorDialog(ReconcileText(error), SaveErrorCaption());
    }
    try {
        const std::string failed = LangText("TdmSingle", "sFailedSave", "保存失败");
        WriteAlertLog(ProgramID(), "Single" + failed + "Context :" + error.Context, "D");
        WriteAlertLog(ProgramID(),
                      "Single" + failed + "PreviousError :" + std::to_string(error.PreviousError), "D");
    } catch (const std::exception&) {
        // Logging never adds to the failure.
    }
}

// ---- sorting ----

bool TdmSingle::IsAscendingSort(const DataSet& dataSet) {
    // A field-name ordering counts as ascending. Otherwise the named index decides, and an index
    // definition that cannot be found counts as not ascending.
    if (!dataSet.IndexFieldNames().empty()) {
        return true;
    }
    const data::IndexDef* index = dataSet.FindIndexDef(dataSet.IndexName());
    return index && (index->Options & data::ixDescending) == 0;
}

bool TdmSingle::SortDataSet(DataSet& dataSet, Field*& sortField, std::string_view fieldName,
                            const std::string& defaultIndexFieldNames) {
    // A blank name returns to the default ordering only if a sort field was set; either way it
    // answers true.
    if (Trim(fieldName).empty()) {
        if (sortField) {
            sortField = nullptr;
            dataSet.SetIndexName("");
            dataSet.SetIndexFieldNames(defaultIndexFieldNames);
        }
        return true;
    }
    Field* field = dataSet.FindField(Trim(fieldName));
    // Sorting is refused outside browse mode, since changing the index could disturb an edit.
    if (!field || !CanSortBy(*field) || dataSet.State() != DataSetState::Browse) {
        return false;
    }
    const std::string name = field->FieldName();
    // A new field sorts ascending. Clicking the same field again adds a descending index named
    // after it; a third click returns to the ascending field ordering.
    if (field != sortField) {
        sortField = field;
        dataSet.SetIndexFieldNames(name);
    } else if (IsAscendingSort(dataSet)) {
        data::IndexDef index;
        index.Name = name;
        index.Fields = name;
        index.DescFields = name;
        index.Options = data::ixDescending;
        dataSet.AddIndex(index);
        dataSet.SetIndexName(name);
    } else {
        dataSet.SetIndexFieldNames(name);
    }
    return true;
}

void TdmSingle::SortByField(std::string_view fieldName) {
    // Title sorting must be allowed and the edit state must be 0. Without an owner, sorting goes
    // ahead.
    if (Owner() && (!Owner()->TitleSort() || Owner()->EditState() != 0)) {
        return;
    }
    if (!cdsMain.Active()) {
        return;
    }
    // If the record count changed, the cursor is set back to a valid record (at least 1) with
    // OnDataChange detached. ScopeExit reattaches it even if SetRecNo throws.
    const int before = cdsMain.RecordCount();
    SortDataSet(cdsMain, SortField, fieldName, DefaultIndexFieldNames);
    if (cdsMain.RecordCount() != before) {
        auto change = std::exchange(dsMain.OnDataChange, nullptr);
        ScopeExit restore([&] { dsMain.OnDataChange = std::move(change); });
        try {
            cdsMain.SetRecNo(std::max(1, cdsMain.RecNo()));
        } catch (const std::exception& error) {
            WriteAlertLog(ProgramID(), std::string("Single-763:") + error.what(), "D");
        }
    }
}

// ---- multi-select column ----

void TdmSingle::cdsMainBeforeOpen(DataSet& dataSet) {
    // The base runs first. The column is added only once, as an internal calculated string of
    // length 1 placed first and read-only.
    TdmBase::cdsMainBeforeOpen(dataSet);
    // Only a dataset with declared fields takes the column: on one without, the column would be its only one.
    if (!MultiSelectField && !dataSet.FindField("MultiSelected") && dataSet.FieldCount() > 0) {
        Field& field = dataSet.AddField("MultiSelected", FieldType::String, 1, FieldKind::InternalCalc);
        field.SetIndex(0);
        field.SetReadOnly(true);
        field.SetVisible(MultiSelect);
        // Until the window's conversion pass turns every label into the interface's page, a label is
        // written as the database writes labels; after it, in the interface's page. Written in the
        // interface's page beforehand, the pass would convert it a second time (garbled under 950).
        const std::string codePage = Owner() ? Owner()->InterfaceCodePage() : std::string("936");
        // The label is chosen by code page: 936 and 950 get their own script, and any other page
        // gets English.
        const std::string label = codePage == "936"   ? codepage::FromUtf8("选定", "936")
                                  : codePage == "950" ? codepage::FromUtf8("選定", "950")
                                                      : std::string("Selected");
        field.SetDisplayLabel(LabelsForDisplay() ? label : ToStorage(label));
        // The text shows the owner's selection of the row. The row being read is used when the
        // dataset is reading another row, otherwise the current bookmark; with no owner it reads
        // "N".
        field.OnGetText = [this](Field& f, std::string& text, bool) {
            DataSet& rows = f.DataSet();
            const data::Bookmark row = rows.ReadPosition() != data::kNoRow
                                           ? rows.BookmarkAt(rows.ReadPosition())
                                           : rows.GetBookmark();
            text = Owner() && Owner()->IsHeadRowSelected(row) ? "Y" : "N";
        };
        MultiSelectField = &field;
    } else if (!MultiSelectField) {
        // A reopened dataset that already holds a MultiSelected field reuses it.
        MultiSelectField = dataSet.FindField("MultiSelected");
    }
    if (Owner()) {
        // Every open clears the owner's head-row selection, so no stale bookmarks remain.
        Owner()->ClearHeadSelection();
    }
}

void TdmSingle::SetMultiSelect(bool on) {
    MultiSelect = on;
    if (MultiSelectField) {
        MultiSelectField->SetVisible(on);
    }
}

// ---- colours and moving ----

void TdmSingle::RefreshColourRow() {
    if (!Owner() || !Owner()->IsColorManage()) {
        return;
    }
    try {
        // At most one more colour packet is fetched per call, and only while the colour rows trail
        // the master rows.
        if (cdsMainColor.Active() && cdsMainColor.RecordCount() < cdsMain.RecordCount() &&
            !cdsMainColor.AllFetched()) {
            cdsMainColor.GetNextPacket();
        }
        Owner()->RestoreControlColours();
        if (!cdsMainColor.Active() || !cdsMain.Active() || cdsMain.IsEmpty()) {
            return;
        }
        std::vector<Variant> values;
        std::string fields;
        for (int i = 1; i <= CountTokens(MasterKey, ","); ++i) {
            const std::string name = Trim(NthToken(MasterKey, ",", i));
            // For keys "A,B" this searches fields "A;B" with the array [text of A, text of B]; a
            // single key is passed as a plain value.
            fields += (fields.empty() ? "" : ";") + name;
            // A search by value, not an SQL text: the key is compared as it stands, quotes and all.
            values.emplace_back(cdsMain.FieldByName(name).Text());
        }
        if (values.empty()) {
            return;
        }
        const Variant keys = values.size() == 1 ? values.front() : VarArrayOf(values);
        if (cdsMainColor.Locate(fields, keys)) {
            Owner()->ApplyRowColours(cdsMainColor);
        }
    } catch (const std::exception&) {
        // Colours are never worth a message.
    }
}

void TdmSingle::cdsMainAfterScroll(DataSet& dataSet) {
    // The colour refresh is skipped while the owner is busy updating; the base handler always runs
    // after it.
    if (Owner() && !Owner()->IsBusyUpdating()) {
        RefreshColourRow();
    }
    TdmBase::cdsMainAfterScroll(dataSet);
}

void TdmSingle::FetchAll(ClientDataSet& dataSet) {
    // Fetching stops when everything has arrived or a packet brings no rows; the dataset is then
    // moved to its first record.
    while (!dataSet.AllFetched() && dataSet.GetNextPacket() > 0) {
    }
    dataSet.First();
}

} // namespace corvane
