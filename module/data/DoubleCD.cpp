/*
 * Keeps the detail lines of a master-detail document in step with their master. The constructor
 * binds the line events to virtual handlers: a new line is stamped, keyed, numbered and given
 * defaults through InitBodyLine, lines are checked before they post, and a posted or deleted line
 * puts the master into edit. BodyClone is recloned whenever the lines open, and it is the second
 * cursor that NextSequence numbers from, that IsDuplicateKey searches and whose last row supplies
 * the repeat fields. SyncBodyKeys rewrites lines whose key differs from the master's, and pending
 * detail formulas are recomputed after the master posts. The status-bar counters, line sorting,
 * the saved line order and the detail data-rights check complete the module.
 */
#include "module/data/DoubleCD.h"

#include "module/boundary/Brokers.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/MessageDialog.h"

#include <algorithm>

#include <cstdio>

namespace corvane {

using data::ClientDataSet;
using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldType;

namespace {

// A key list entry trimmed and cut at its first space ("NB001 desc" names NB001).
std::string KeyEntry(std::string_view list, int index) {
    // Callers count entries from 1, and the text after the first space, such as a sort direction,
    // is dropped, so "LINE_NO desc" gives "LINE_NO".
    std::string entry = Trim(NthToken(list, ",", index));
    if (const size_t space = entry.find(' '); space != std::string::npos) {
        entry.resize(space);
    }
    return entry;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    // Case-insensitive prefix test; a text shorter than the prefix never matches, so substr is
    // never asked for more than the text holds.
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

int EntryCount(std::string_view list) {
    // A blank list counts 0 entries before CountTokens is asked.
    return Trim(list).empty() ? 0 : CountTokens(list, ",");
}

} // namespace

void NextSequence(DataSet& dataSet, std::string_view fieldName, std::string& text) {
    text.clear();
    Field* field = dataSet.FindField(fieldName);
    if (!field) {
        return;
    }
    // Starting at 0 means an empty dataset, or one holding only non-numbers or negative numbers,
    // numbers its next row 1.
    long long largest = 0;
    // Controls stay quiet while the walk moves this dataset's cursor through every row; the walk
    // ends on Eof.
    const data::ControlsDisabled quiet(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        long long value = 0;
        if (!field->IsNull() && TryParseInt(Trim(field->AsString()), value)) {
            largest = std::max(largest, value);
        }
    }
    // Only text fields are padded: a string field of size 4 whose largest value is 12 gives
    // "0013", while a numeric field gets width 0 and plain "13".
    const int width = field->DataType() == FieldType::String || field->DataType() == FieldType::FixedChar
                          ? field->Size()
                          : 0;
    char buffer[64];
    // The precision of %.*lld pads with leading zeros up to width digits; a value with more digits
    // than the width is written whole.
    std::snprintf(buffer, sizeof buffer, "%.*lld", width, largest + 1);
    text = buffer;
}

bool IsDuplicateKey(DataSet& clone, Field& field, std::string_view expression) {
    std::vector<std::string> names;
    // Expression "DOC_NO + LINE_NO" yields the names DOC_NO and LINE_NO, while a blank expression
    // checks the field's own name alone.
    const std::string list = Trim(expression).empty() ? field.FieldName() : std::string(expression);
    for (int i = 1; i <= CountTokens(list, "+"); ++i) {
        names.push_back(Trim(NthToken(list, "+", i)));
    }
    // Without an open clone nothing can be compared, so the key counts as free.
    if (!clone.Active()) {
        return false;
    }
    DataSet& lines = field.DataSet();
    // The line itself is recognised by its row, not by its record number: the two cursors may
    // order the lines differently (a line being inserted has no row yet).
    const data::Bookmark current = lines.GetBookmark();
    // The stored values of the lines are compared where they lie: a line added at the end of a long
    // document reads none of the others.
    std::vector<const Field*> keyFields;
    std::vector<Variant> values;
    for (const std::string& name : names) {
        // Key fields are looked up on the field's own dataset; a missing one contributes a null
        // pointer and a null value.
        const Field* own = lines.FindField(name);
        keyFields.push_back(own);
        values.push_back(own ? own->Value() : Variant());
    }
    // When every key field is stored, the dataset's own row values are searched, leaving out the
    // current line's row; an invalid bookmark passes kNoRow, so no row is left out.
    if (std::all_of(keyFields.begin(), keyFields.end(), [](const Field* f) { return f && f->IsDataField(); })) {
        return lines.HoldsElsewhere(keyFields, values, current.IsValid() ? current.Row : data::kNoRow);
    }
    // A key with a calculated or lookup field is compared by text, line by line.
    std::vector<std::string> wanted;
    std::vector<const Field*> cloneFields;
    for (size_t i = 0; i < names.size(); ++i) {
        // The wanted texts come from the current line; a key field missing on either side compares
        // as an empty text.
        wanted.push_back(keyFields[i] ? keyFields[i]->Text() : std::string());
        cloneFields.push_back(clone.FindField(names[i]));
    }
    const uint32_t count = clone.ViewSize();
    for (uint32_t position = 0; position < count; ++position) {
        // Each view position of the clone is read in turn under a read scope.
        const DataSet::ReadScope scope(clone, position);
        bool same = true;
        for (size_t i = 0; same && i < cloneFields.size(); ++i) {
            same = (cloneFields[i] ? cloneFields[i]->Text() : std::string()) == wanted[i];
        }
        // A match on the current line's own row is not a duplicate; with no valid bookmark (no row
        // yet) any match counts.
        if (same && (!current.IsValid() || clone.BookmarkAt(position).Row != current.Row)) {
            return true;
        }
    }
    return false;
}

bool CloneCursor(DataSet& source, DataSet& clone) {
    try {
        // Any std::exception thrown while cloning becomes a false answer instead of propagating.
        clone.CloneCursor(source);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TdmDouble::TdmDouble(QObject* parent, IDataModuleOwner* owner) : TdmSingle(parent, owner) {
    setObjectName("dmDouble");
    // Each line event is forwarded to a virtual handler, so a derived module changes behaviour by
    // overriding the handler, not by rebinding the event.
    cdsBody1.OnNewRecord = [this](DataSet& ds) { cdsBody1NewRecord(ds); };
    cdsBody1.AfterEdit = [this](DataSet& ds) { cdsBody1AfterEdit(ds); };
    cdsBody1.BeforePost = [this](DataSet& ds) { cdsBody1BeforePost(ds); };
    cdsBody1.AfterPost = [this](DataSet& ds) { cdsBody1AfterPost(ds); };
    cdsBody1.AfterDelete = [this](DataSet& ds) { cdsBody1AfterDelete(ds); };
    cdsBody1.AfterOpen = [this](DataSet& ds) { cdsBody1AfterOpen(ds); };
    cdsBody1.AfterScroll = [this](DataSet& ds) { cdsBody1AfterScroll(ds); };
    // Only the error is passed on; the update kind and the reconcile action are left untouched.
    cdsBody1.OnReconcileError = [this](DataSet&, const data::EReconcileError& error, data::UpdateKind,
                                       data::ReconcileAction&) { cdsBody1ReconcileError(error); };
    // Every data change in the lines refreshes the owner's body status, when an owner exists.
    dsBody1.OnDataChange = [this](Field*) {
        if (Owner()) {
            Owner()->ShowBodyStatus();
        }
    };
    // The detail formulas a master change left pending are computed once the master is posted.
    cdsMain.AfterPost = [this](DataSet&) { RecomputePendingBodyFormulas(); };
}

TdmDouble::~TdmDouble() {
    try {
        // An exception from closing the clone or the colour dataset is swallowed, so CloseAll
        // always runs.
        BodyClone.Close();
        cdsBodyColor.Close();
    } catch (const std::exception&) {
        // Nothing left to keep.
    }
    CloseAll();
}

// ---- keys ----

void TdmDouble::SetBodyKey(std::string_view list) {
    BodyKey = std::string(list);
    // The auto-number field is taken from the last key entry only while numbering is on and no
    // field is named yet; "DOC_NO,LINE_NO desc" gives "LINE_NO", and a name set earlier stays.
    if (BodyAutoNumber && BodyAutoNumberField.empty() && EntryCount(BodyKey) > 0) {
        BodyAutoNumberField = KeyEntry(BodyKey, EntryCount(BodyKey));
    }
}

void TdmDouble::SetBodyAutoNumber(bool on) {
    BodyAutoNumber = on;
    // Unlike SetBodyKey, this always overwrites: turning numbering on takes the last key entry
    // again, and turning it off clears the name.
    BodyAutoNumberField =
        on && EntryCount(BodyKey) > 0 ? KeyEntry(BodyKey, EntryCount(BodyKey)) : std::string();
}

void TdmDouble::GetAutoNumberField(std::string& name) {
    // Position 0 means AutoNumberField is not among the master key entries.
    int position = 0;
    for (int i = 1; i <= EntryCount(MasterKey); ++i) {
        if (SameText(KeyEntry(MasterKey, i), AutoNumberField)) {
            position = i;
            break;
        }
    }
    // The master field is paired with the line key entry at the same position: MasterKey "DOC_NO",
    // BodyKey "DOC_NO,LINE_NO" and AutoNumberField "DOC_NO" give "DOC_NO,DOC_NO", and when no
    // position is found the part after the comma is empty.
    name = AutoNumberField + "," + (position > 0 ? KeyEntry(BodyKey, position) : std::string());
}

std::vector<std::pair<Field*, Field*>> TdmDouble::BodyKeyPairs() const {
    std::vector<std::pair<Field*, Field*>> pairs;
    // Entries pair by position up to the shorter list, so extra line key entries never pair; a
    // name that either dataset lacks drops only its own pair.
    const int count = std::min(EntryCount(MasterKey), EntryCount(BodyKey));
    for (int i = 1; i <= count; ++i) {
        Field* master = cdsMain.FindField(KeyEntry(MasterKey, i));
        Field* line = cdsBody1.FindField(KeyEntry(BodyKey, i));
        if (master && line) {
            pairs.emplace_back(master, line);
        }
    }
    return pairs;
}

void TdmDouble::CopyMasterKeyToBody() {
    for (const auto& [master, line] : BodyKeyPairs()) {
        // The line enters edit on the first pair, and later pairs find it already editing; with no
        // pairs the line is not touched.
        if (cdsBody1.State() == DataSetState::Browse) {
            cdsBody1.Edit();
        }
        const bool readOnly = line->ReadOnly();
        line->SetReadOnly(false);
        // The read-only flag is lifted only around the write, and the guard puts it back even if
        // SetValue throws.
        ScopeExit restore([&] { line->SetReadOnly(readOnly); });
        line->SetValue(master->Value());
    }
}

void TdmDouble::SyncBodyKeys() {
    // A closed or empty lines dataset returns before any handler is detached or any order changed.
    if (!cdsBody1.Active() || cdsBody1.IsEmpty()) {
        return;
    }
    cdsBody1.DisableControls();
    // Data-change notifications are detached for the walk; the guard below reattaches them with
    // the scroll handler and re-enables controls even when the walk throws.
    auto change = std::exchange(dsBody1.OnDataChange, nullptr);
    // The counters of the status bar are written once, after the walk, not for every line passed.
    auto scrolled = std::exchange(cdsBody1.AfterScroll, nullptr);
    // Both orders are saved because the restore prefers a named index and falls back to the
    // field-name order.
    const std::string indexName = cdsBody1.IndexName();
    const std::string indexFieldNames = cdsBody1.IndexFieldNames();
    ScopeExit restore([&] {
        if (!indexName.empty()) {
            cdsBody1.SetIndexName(indexName);
        } else {
            cdsBody1.SetIndexFieldNames(indexFieldNames);
        }
        cdsBody1.AfterScroll = std::move(scrolled);
        dsBody1.OnDataChange = std::move(change);
        cdsBody1.EnableControls();
        ShowRecordCounters(true);
    });
    // An order that the key texts do not decide, so that the lines keep their places during the walk.
    cdsBody1.SetIndexFieldNames("FLAG");
    const std::vector<std::pair<Field*, Field*>> keys = BodyKeyPairs();
    cdsBody1.First();
    while (!cdsBody1.Eof()) {
        // With no key pairs all_of holds for every line, so the walk only moves.
        if (std::all_of(keys.begin(), keys.end(),
                        [](const auto& pair) { return pair.second->Value() == pair.first->Value(); })) {
            // A line that carries its master's key already is left as it is.
            cdsBody1.Next();
            continue;
        }
        try {
            // CopyMasterKeyToBody finds the line already in edit, so it issues no second Edit.
            cdsBody1.Edit();
            CopyMasterKeyToBody();
            cdsBody1.Post();
        } catch (const std::exception&) {
            // The line that cannot be posted keeps its old key; the walk goes on with the next one.
            cdsBody1.Cancel();
        }
        // This is reached after a post and after a cancel alike, moving on in the FLAG order.
        cdsBody1.Next();
    }
}

bool TdmDouble::IsDuplicateBodyKey(Field& field, std::string_view expression) {
    return IsDuplicateKey(BodyClone, field, expression);
}

bool TdmDouble::RecloneBody() {
    return CloneCursor(cdsBody1, BodyClone);
}

void TdmDouble::NextBodyNumber(DataSet& dataSet, std::string_view fieldName, std::string& text) {
    // Derived modules may override this; here the next number is largest-plus-one from
    // NextSequence.
    NextSequence(dataSet, fieldName, text);
}

// ---- new lines ----

void TdmDouble::InitBodyLine() {
    // A master being inserted has no key yet, so the line's string key fields get the placeholder;
    // a master in any other state gives its key through CopyMasterKeyToBody.
    if (cdsMain.State() == DataSetState::Insert) {
        const int count = EntryCount(BodyKey);
        // The last key entry is never given the placeholder, and non-text key fields are left as
        // they are.
        for (int i = 1; i < count; ++i) {
            Field* field = cdsBody1.FindField(KeyEntry(BodyKey, i));
            if (field &&
                (field->DataType() == FieldType::String || field->DataType() == FieldType::FixedChar)) {
                SetFieldValue(field, kBodyKeyPlaceholder);
            }
        }
    } else {
        CopyMasterKeyToBody();
    }
    if (!BodyAutoNumberField.empty()) {
        std::string text;
        // The number is computed over BodyClone's rows, so the walk in NextSequence does not move
        // the new line's cursor.
        NextBodyNumber(BodyClone, BodyAutoNumberField, text);
        SetFieldValue(cdsBody1.FindField(BodyAutoNumberField), text, true);
    }
    // LinkedFields holds comma-separated "MASTER->LINE" pairs, such as "CUST_NO->CUST_NO"; an
    // entry without "->" is skipped.
    for (int i = 1; i <= CountTokens(LinkedFields, ","); ++i) {
        const std::string pair = NthToken(LinkedFields, ",", i);
        const size_t arrow = pair.find("->");
        if (arrow == std::string::npos) {
            continue;
        }
        Field* master = cdsMain.FindField(Trim(pair.substr(0, arrow)));
        Field* line = cdsBody1.FindField(Trim(pair.substr(arrow + 2)));
        // A field missing on either side, or texts that are already equal, leave the line as it
        // is.
        if (!master || !line || master->Text() == line->Text()) {
            continue;
        }
        if (cdsBody1.State() == DataSetState::Browse) {
            cdsBody1.Edit();
        }
        // A null master value is written as an empty text, not as null.
        SetFieldValue(line, master->IsNull() ? std::string() : master->AsString());
    }
    if (Owner()) {
        const std::string repeat = Owner()->RepeatBodyFields();
        // Repeat fields are copied only when the owner names some and the clone has at least one
        // row.
        if (!Trim(repeat).empty() && BodyClone.Active() && !BodyClone.IsEmpty()) {
            BodyClone.Last();
            for (int i = 1; i <= CountTokens(repeat, ","); ++i) {
                const std::string name = Trim(NthToken(repeat, ",", i));
                Field* line = cdsBody1.FindField(name);
                const Field* previous = BodyClone.FindField(name);
                // Only line fields that are still null take the previous row's value, so anything
                // set above is kept.
                if (line && previous && line->IsNull()) {
                    // The stored value, not the clone's text: the clone's fields have none of the
                    // line fields' text handlers, so a percentage read as "0.06" would come back
                    // through the line's set-text handler as 0.06 %.
                    const bool readOnly = line->ReadOnly();
                    line->SetReadOnly(false);
                    ScopeExit restore([&] { line->SetReadOnly(readOnly); });
                    line->SetValue(previous->Value());
                }
            }
        }
        // Grid combo and user-defined defaults are applied after the key, number, linked and
        // repeated values.
        Owner()->ApplyGridComboDefaults();
        ApplyUDFDefaults(cdsBody1, Owner()->LoadUdfDefinitions("Z01D", "ALL"));
    }
}

void TdmDouble::cdsBody1NewRecord(DataSet& dataSet) {
    if (!cdsMain.IsEditing()) {
        // Lines are added only while the master is open for change.
        dataSet.Cancel();
        return;
    }
    // FillNullDefaults runs last, after the stamp, key, number and copied values are in place.
    StampRecord(dataSet);
    InitBodyLine();
    FillNullDefaults(dataSet);
    if (Owner()) {
        Owner()->FocusFirstBodyColumn();
    }
}

// ---- line events ----

void TdmDouble::cdsBody1AfterEdit(DataSet& dataSet) {
    // Each time a line enters edit it is stamped again.
    StampRecord(dataSet);
}

// Hook for derived modules; here no preparation is done.
void TdmDouble::PrepareBodyEdit() {}

bool TdmDouble::IsBodyLineRejected() {
    // Hook for derived modules; here no line is rejected.
    return false;
}

void TdmDouble::cdsBody1BeforePost(DataSet& dataSet) {
    // A failed required-field check stops the post through Abort before the hooks run; without an
    // owner that check is skipped.
    if (Owner() && !Owner()->CheckRequired(dataSet)) {
        Abort();
    }
    PrepareBodyEdit();
    if (IsBodyLineRejected()) {
        Abort();
    }
}

void TdmDouble::MarkMasterEdited() {
    // Only with EditMasterOnBodyChange set and a browsing master; a master already in edit or
    // insert keeps its state.
    if (EditMasterOnBodyChange && cdsMain.Active() && cdsMain.State() == DataSetState::Browse) {
        cdsMain.Edit();
    }
}

void TdmDouble::cdsBody1AfterPost(DataSet&) {
    MarkMasterEdited();
}

void TdmDouble::cdsBody1AfterDelete(DataSet&) {
    MarkMasterEdited();
}

void TdmDouble::cdsBody1AfterOpen(DataSet&) {
    // Each open of the lines reclones BodyClone, so numbering and duplicate checks see the lines
    // now open; a refused clone is ignored here.
    RecloneBody();
}

std::string TdmDouble::SaveErrorCaption() const {
    return LangText("TdmDouble", "sSaveError", "保存错误");
}

void TdmDouble::cdsBody1ReconcileError(const data::EReconcileError& error) {
    NoteRefusal(error);
    // Only the first error of an apply raises a dialog, while every error is still noted and
    // logged.
    if (Owner() && FirstSaveErrorOfApply()) {
        Owner()->ShowErrorDialog(ReconcileText(error), SaveErrorCaption());
    }
    try {
        WriteAlertLog("保存失败", "Context :" + error.Context, "D");
        WriteAlertLog("保存失败", "PreviousError :" + std::to_string(error.PreviousError), "D");
    } catch (const std::exception&) {
        // Logging never adds to the failure.
    }
}

// ---- counters ----

// The counters' titles come from LangText already in the interface's code page.
void TdmDouble::ShowRecordCounters(bool lines) {
    if (!Owner()) {
        return;
    }
    // Part 0 is the master and part 1 the lines; any other part writes nothing.
    const int part = Owner()->ShownPart();
    // Line-side calls write only while the lines are shown, so a scroll in the lines never
    // overwrites the master counter.
    if (lines && part != 1) {
        return;
    }
    if (part == 0) {
        Owner()->SetStatusText(2, LangText("TdmDouble", "sHeadRecCount", "单头笔数"));
        // An inactive master, a RecNo of 0 or less, or a total of zero shows "0/0".
        const int recNo = cdsMain.Active() ? cdsMain.RecNo() : 0;
        const int total = ListedRecords();
        Owner()->SetStatusText(3, recNo <= 0 || total == 0
                                      ? std::string("0/0")
                                      : std::to_string(recNo) + "/" + std::to_string(total));
    } else if (part == 1) {
        Owner()->SetStatusText(2, LangText("TdmDouble", "sBodyRecCount", "单身笔数"));
        // A line being added counts where it stands among the lines.
        const bool adding = cdsBody1.Active() && cdsBody1.State() == DataSetState::Insert;
        // DisplayPosition counts from 0, so a new line at display position 2 among 5 shows "3/5".
        const int recNo = !cdsBody1.Active() ? 0
                          : adding         ? static_cast<int>(cdsBody1.DisplayPosition()) + 1
                                           : cdsBody1.RecNo();
        const int count = !cdsBody1.Active() ? 0
                          : adding         ? static_cast<int>(cdsBody1.DisplayCount())
                                           : cdsBody1.RecordCount();
        Owner()->SetStatusText(3, recNo <= 0 || count == 0
                                      ? std::string("0/0")
                                      : std::to_string(recNo) + "/" + std::to_string(count));
    }
}

void TdmDouble::cdsMainAfterScroll(DataSet& dataSet) {
    // The base handler runs first, then the master counters are written.
    TdmSingle::cdsMainAfterScroll(dataSet);
    ShowRecordCounters(false);
}

void TdmDouble::cdsBody1AfterScroll(DataSet&) {
    ShowRecordCounters(true);
}

// ---- detail formulas ----

void TdmDouble::RecomputePendingBodyFormulas() {
    if (!Owner()) {
        return;
    }
    const TUDFFields* definitions = Owner()->BodyFormulaFields();
    const std::string pending = Owner()->PendingBodyFormulaFields();
    // Without pending names or formula definitions nothing is done, and the pending list is left
    // as it is.
    if (Trim(pending).empty() || !definitions || definitions->Count() == 0) {
        return;
    }
    if (cdsBody1.Active() && !cdsBody1.IsEmpty()) {
        if (ShowMsg("W", "200399") != ui::mrOk) {
            // The master stays posted; the pending fields wait for the next post.
            Abort();
        }
        // Pending names are split on ";", trimmed and upper-cased, so the match below ignores case
        // and spaces.
        std::vector<std::string> names;
        for (int i = 1; i <= CountTokens(pending, ";"); ++i) {
            names.push_back(UpperCase(Trim(NthToken(pending, ";", i))));
        }
        const data::RowWalk walk(cdsBody1);
        bool reported = false;
        for (cdsBody1.First(); !cdsBody1.Eof(); cdsBody1.Next()) {
            for (int d = 0; d < definitions->Count(); ++d) {
                const TUDFField& definition = definitions->Items(d);
                if (std::find(names.begin(), names.end(), UpperCase(Trim(definition.FieldName))) ==
                    names.end()) {
                    continue;
                }
                // The value is computed while the line is current and compared as text, so an
                // unchanged value causes no edit.
                const std::string value = Owner()->ComputeUdfValue(definition);
                Field* field = cdsBody1.FindField(definition.FieldName);
                if (!field || value == field->Text()) {
                    continue;
                }
                bool assigned = false;
                try {
                    cdsBody1.Edit();
                    // SetFieldValue's answer counts as the assignment's success, and an exception
                    // counts as failure.
                    assigned = SetFieldValue(field, value, true);
                } catch (const std::exception&) {
                    assigned = false;
                }
                // Only the first failed assignment of the walk is reported.
                if (!assigned && !reported) {
                    reported = true;
                    ShowMsg("E", "000032",
                            {Variant(codepage::FromUtf8("自定义栏位(", "936") + field->DisplayLabel() +
                                     codepage::FromUtf8(")赋值错误，可能是类型不匹配！！", "936"))});
                }
            }
            // A line put in edit by any assignment is posted before the walk moves on; a failing
            // post cancels that line's changes.
            if (cdsBody1.State() != DataSetState::Browse) {
                try {
                    cdsBody1.Post();
                } catch (const std::exception&) {
                    cdsBody1.Cancel();
                }
            }
        }
    }
    // Also reached when there are no lines, so the pending list is cleared either way.
    Owner()->ClearPendingBodyFormulas();
}

// ---- order ----

void TdmDouble::SortBodyByField(std::string_view fieldName) {
    // Title sort applies only when the owner allows it and its edit state is 0; without an owner
    // the sort goes ahead.
    if (Owner() && (!Owner()->BodyTitleSort() || Owner()->EditState() != 0)) {
        return;
    }
    if (!cdsBody1.Active()) {
        return;
    }
    const int before = cdsBody1.RecordCount();
    SortDataSet(cdsBody1, BodySortField, fieldName, DefaultBodyIndexFieldNames);
    // If sorting changed the record count, the lines move to their first row and the status is
    // refreshed with both datasets' controls quiet; a failure there is logged, not thrown.
    if (cdsBody1.RecordCount() != before) {
        const data::ControlsDisabled quietMaster(cdsMain);
        const data::ControlsDisabled quietLines(cdsBody1);
        try {
            cdsBody1.First();
            if (Owner()) {
                Owner()->ShowBodyStatus();
            }
        } catch (const std::exception& error) {
            WriteAlertLog(ProgramID(), std::string("DoubleCD-1025:") + error.what(), "D");
        }
    }
}

bool TdmDouble::RestoreBodyIndex() {
    // SavedBodyIndex holds "IndexName=name" or "IndexFieldNames=list"; substr cuts off the 10 or
    // 16 characters of those prefixes.
    if (StartsText("IndexName=", SavedBodyIndex)) {
        cdsBody1.SetIndexName(SavedBodyIndex.substr(10));
    } else if (StartsText("IndexFieldNames=", SavedBodyIndex)) {
        cdsBody1.SetIndexFieldNames(SavedBodyIndex.substr(16));
    } else {
        cdsBody1.SetIndexName("");
        // With no saved order the lines sort by the first line key entry after the master key:
        // MasterKey "DOC_NO" and BodyKey "DOC_NO,LINE_NO" give "LINE_NO".
        cdsBody1.SetIndexFieldNames(KeyEntry(BodyKey, EntryCount(MasterKey) + 1));
    }
    // BodySortField is cleared on every restore, and the call always answers true.
    BodySortField = nullptr;
    return true;
}

// ---- setting up and saving ----

bool TdmDouble::SetupDataSets() {
    // The lines' order is recorded once, before the first base setup, and later setups keep it; an
    // index name wins over field names, and with neither SavedBodyIndex stays as it was.
    if (!m_bodyIndexTaken) {
        m_bodyIndexTaken = true;
        if (!cdsBody1.IndexName().empty()) {
            SavedBodyIndex = "IndexName=" + cdsBody1.IndexName();
        } else if (!cdsBody1.IndexFieldNames().empty()) {
            SavedBodyIndex = "IndexFieldNames=" + cdsBody1.IndexFieldNames();
        }
    }
    TdmSingle::SetupDataSets();
    if (cdsMain.Active()) {
        // The line key comes from the server info entry "D11_KEY"; without a broker it is empty,
        // which leaves BodyAutoNumberField as it was.
        SetBodyKey(Broker ? Broker->ServerInfo.Value("D11_KEY") : std::string());
        if (!cdsBody1.Active()) {
            cdsBody1.Open();
        }
        try {
            // The colour lines are bound to the nested field of the master colour dataset; any
            // failure leaves them without colours while setup goes on.
            if (cdsMainColor.Active()) {
                if (Field* nested = cdsMainColor.FindField("qryBodyColor")) {
                    cdsBodyColor.Close();
                    cdsBodyColor.SetDataSetField(nested);
                    cdsBodyColor.Open();
                }
            }
        } catch (const std::exception&) {
            // Lines without colours.
        }
        LabelStampFields(cdsBody1);
    }
    // True only when both master and lines ended open.
    return cdsMain.Active() && cdsBody1.Active();
}

void TdmDouble::ShowMasterStampFields(bool show) {
    TdmSingle::ShowMasterStampFields(show);
    ShowStampFields(cdsBody1, show);
}

bool TdmDouble::CheckBeforeSave() {
    // The master's checks come first, and a failure there stops before the lines are checked.
    if (!TdmSingle::CheckBeforeSave()) {
        return false;
    }
    std::string denied;
    if (!CheckDataRights(cdsBody1, "D11", denied)) {
        ShowDeniedKeys(denied, "200572", "200573");
        return false;
    }
    // The check on the lines' own nested data applies only when the server names an "F11_KEY".
    if (!Broker || Trim(Broker->ServerInfo.Value("F11_KEY")).empty()) {
        return true;
    }
    ClientDataSet* sub = nullptr;
    // The first client dataset nested in a field of cdsBody1 is taken as the sub-lines.
    for (ClientDataSet* dataSet : ClientDataSets()) {
        if (!sub && dataSet->DataSetField() && &dataSet->DataSetField()->DataSet() == &cdsBody1) {
            sub = dataSet;
        }
    }
    if (!sub || cdsBody1.IsEmpty()) {
        return true;
    }
    bool result = true;
    const data::RowWalk walk(cdsBody1);
    // Each line is made current in turn so the nested dataset holds that line's rows; the first
    // denial is shown and ends the walk.
    for (cdsBody1.First(); !cdsBody1.Eof(); cdsBody1.Next()) {
        if (!CheckDataRights(*sub, "F11", denied)) {
            ShowDeniedKeys(denied, "200574", "200575");
            result = false;
            break;
        }
    }
    return result;
}

} // namespace corvane
