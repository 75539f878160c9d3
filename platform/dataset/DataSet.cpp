/*
 * Implements a cursor over rows held in a shared RowStore. Fields bind either to store columns or
 * to slots in a cache of calculated values, and an ordered view maps display positions to row ids.
 * Values of the record being edited or inserted live in an edit buffer until Post writes them to
 * the store and the change log. A nested dataset is bound to a dataset-typed field of a master and
 * reads the lines of the master's current row; master moves, posts and cancels reach it through
 * NotifyNested and MasterChanged. Views are rebuilt lazily when a version counter in the shared
 * rows moves past the one the view was built at, and every change is announced to data sources
 * through Tell, which holds back while controls are disabled.
 */
#include "platform/dataset/DataSet.h"

#include "platform/dataset/ChangeLog.h"
#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataPacket.h"
#include "platform/sys/Assert.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <utility>

namespace corvane::data {
namespace {

// Marks the calculated values of the record being edited.
constexpr uint32_t kEditBufferRow = kNoRow - 1;

} // namespace

// m_saved is read before SetReadPosition runs, so the destructor can put back the caller's read
// position.
DataSet::ReadScope::ReadScope(DataSet& dataSet, uint32_t displayPosition)
    : m_dataSet(dataSet), m_saved(dataSet.m_readPos) {
    m_dataSet.SetReadPosition(displayPosition);
}

// Runs on exceptions too, so a Lookup that throws while reading a row still leaves reads on the
// caller's record.
DataSet::ReadScope::~ReadScope() { m_dataSet.SetReadPosition(m_saved); }

DataSet::DataSet(std::string name) : m_name(std::move(name)) {}

// Detaches data sources, takes this set out of its master's nested list, and leaves its own nested
// sets unbound and inactive.
DataSet::~DataSet() {
    // Sources keep a pointer back to this set; clearing it keeps them from reaching a destroyed
    // dataset.
    m_sources.ForEachPresent([](DataSource& source) { source.m_dataSet = nullptr; });
    if (m_masterField) {
        auto& siblings = m_masterField->DataSet().m_nestedSets;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // The field's m_nested moves to the first remaining entry of the master's nested list, or
        // to null when the list is empty.
        if (m_masterField->m_nested == this) {
            m_masterField->m_nested = siblings.empty() ? nullptr : siblings.front();
        }
    }
    // Nested sets are marked Inactive directly, without Close, so no events fire while this set is
    // being destroyed.
    for (DataSet* nested : m_nestedSets) {
        nested->m_masterField = nullptr;
        nested->m_state = DataSetState::Inactive;
    }
}

// The field is destroyed when the unique_ptr goes out of scope at return, after every nested set
// bound to it has been closed and unbound.
void DataSet::ReleaseField(std::unique_ptr<Field> field) {
    // A copy, because SetDataSetField(nullptr) erases from m_nestedSets while the loop runs.
    const std::vector<DataSet*> nested = m_nestedSets;
    for (DataSet* set : nested) {
        if (set->m_masterField == field.get()) {
            set->Close();
            set->SetDataSetField(nullptr);
        }
    }
}

// ---- fields ----

Field& DataSet::AddField(std::string name, FieldType type, int size, FieldKind kind) {
    // Fields can only be added while closed. Names are unique regardless of case, because
    // FindField compares with SameText.
    if (Active()) {
        throw EDatabaseError("Cannot add field '" + name + "' to the open dataset " + m_name);
    }
    if (FindField(name)) {
        throw EDatabaseError("Dataset " + m_name + " has a field '" + name + "' already");
    }
    m_fields.push_back(std::make_unique<Field>(*this, std::move(name), type, size, kind));
    // From now on BindFields keeps the field list as it is instead of rebuilding it from the
    // store's definitions.
    m_hasPersistentFields = true;
    return *m_fields.back();
}

// Negative or too-large indexes throw instead of reading past m_fields.
Field& DataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) {
        throw EDatabaseError("Field index " + std::to_string(index) + " out of range in " + m_name);
    }
    return *m_fields[static_cast<size_t>(index)];
}

// Linear scan that ignores case; the first match wins, and null means there is no field of that
// name.
Field* DataSet::FindField(std::string_view name) const {
    for (const auto& field : m_fields) {
        if (SameText(field->FieldName(), name)) {
            return field.get();
        }
    }
    return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) const {
    Field* field = FindField(name);
    if (!field) {
        // The dataset name is appended only when the set has one.
        throw EDatabaseError("Field '" + std::string(name) + "' not found" + (m_name.empty() ? "" : " in " + m_name));
    }
    return *field;
}

// Dynamic fields go with the data; a nested-dataset field that nested
// datasets are bound to is kept aside so that they stay bound across a
// reopen (the next BindFields takes it back when the data still has it).
void DataSet::RemoveDynamicFields() {
    // Fields the program added are never removed here.
    if (m_hasPersistentFields) {
        return;
    }
    for (auto& field : m_fields) {
        const bool bound = std::any_of(m_nestedSets.begin(), m_nestedSets.end(),
                                       [&](const DataSet* set) { return set->m_masterField == field.get(); });
        if (bound) {
            // The move leaves a null unique_ptr in m_fields; the clear below discards it, together
            // with the unbound fields, which are destroyed.
            m_parkedFields.push_back(std::move(field));
        }
    }
    m_fields.clear();
}

// Binds every field to its column, making the fields from the columns when
// there are no persistent ones.
void DataSet::BindFields() {
    // Store() must not be null here: Open and AttachRows set m_shared, or the master field, before
    // calling this.
    const RowStore& store = *Store();
    if (!m_hasPersistentFields) {
        // Field objects that nested datasets or clones may point to are kept
        // when the data still has a field of that name and type.
        std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
        for (auto& field : m_parkedFields) {
            old.push_back(std::move(field));
        }
        m_parkedFields.clear();
        m_fields.clear();
        // Example: old fields ID (Integer) and Lines (DataSet), new definitions ID (Integer) and
        // Name (String). ID is reused with its size refreshed, Name is created, and Lines stays in
        // old and is handed to ReleaseField.
        for (const FieldDef& def : store.Defs()) {
            std::unique_ptr<Field> field;
            for (auto& candidate : old) {
                if (candidate && candidate->DataType() == def.Type && SameText(candidate->FieldName(), def.Name)) {
                    field = std::move(candidate);
                    field->m_size = def.Size;
                    break;
                }
            }
            if (!field) {
                field = std::make_unique<Field>(*this, def.Name, def.Type, def.Size, FieldKind::Data);
            }
            // For dynamic fields, Required and ReadOnly always follow the store's definitions.
            field->m_required = def.Required;
            field->m_readOnly = def.ReadOnly;
            m_fields.push_back(std::move(field));
        }
        // Only unmatched candidates are still non-null here, because matched ones were moved out.
        for (auto& field : old) {
            if (field) {
                ReleaseField(std::move(field));
            }
        }
    }
    // m_slot indexes different arrays by kind: a data field holds its store column, while
    // calculated and lookup fields get consecutive indexes into m_calcValues.
    int calcSlots = 0;
    for (auto& field : m_fields) {
        if (field->IsDataField()) {
            field->m_slot = store.ColumnOf(field->FieldName());
            if (field->m_slot < 0) {
                throw EDatabaseError("Field '" + field->FieldName() + "' not found in the data of " + m_name);
            }
            const FieldDef& def = store.Defs()[static_cast<size_t>(field->m_slot)];
            // Only a mismatch between dataset-typed and other types is rejected; other type
            // differences bind without error.
            if ((def.Type == FieldType::DataSet) != (field->DataType() == FieldType::DataSet)) {
                throw EDatabaseError("Field '" + field->FieldName() + "' of " + m_name + " is of type " +
                                     std::string(FieldTypeName(field->DataType())) + ", the data holds " +
                                     std::string(FieldTypeName(def.Type)));
            }
            // The data's Required flag is taken when the field is first bound;
            // a later open keeps what the program set (an automatic number clears it).
            if (m_hasPersistentFields && def.Required && !field->m_bound) {
                field->m_required = true;
            }
            // Marks the first binding, so the data's Required flag is taken only once.
            field->m_bound = true;
        } else {
            field->m_slot = calcSlots++;
        }
    }
    // The cache is sized to the calculated slots and marked stale, so the first read calculates.
    m_calcValues.assign(static_cast<size_t>(calcSlots), Variant::Null());
    m_calcValid = false;
}

// ---- opening and closing ----

RowStore* DataSet::Store() const {
    // A nested set has no store of its own: it reaches its rows through the master's store, one
    // level per master up the chain. The result is null when any level has no data.
    if (m_masterField) {
        RowStore* masterStore = m_masterField->DataSet().Store();
        return masterStore ? masterStore->Nested(m_masterField->m_slot) : nullptr;
    }
    return m_shared ? m_shared->Store.get() : nullptr;
}

void DataSet::OpenData() {
    // Nested sets never come here; Open takes their rows from the master.
    if (!m_shared) {
        throw EDatabaseError("Dataset " + m_name + " has no data: give it a provider, a packet or fields to create");
    }
    AttachRows(m_shared);
}

// ~0 makes the next SyncView rebuild, unless the level version happens to hold that same value.
void DataSet::AttachRows(std::shared_ptr<SharedRows> shared) {
    m_shared = std::move(shared);
    BindFields();
    RebuildOrder();
    m_viewVersion = ~0ULL;
}

// Opening an open set does nothing. The cursor starts at position 0 with BOF set, and EOF is set
// only when the view is empty.
void DataSet::Open() {
    if (Active()) {
        return;
    }
    Fire(BeforeOpen);
    if (m_masterField) {
        DataSet& master = m_masterField->DataSet();
        if (!master.Active()) {
            throw EDatabaseError("Cannot open " + m_name + ": its master " + master.Name() + " is closed");
        }
        // A nested set shares the master's rows, so both see the same store and version counters.
        m_shared = master.m_shared;
        BindFields();
        RebuildOrder();
    } else {
        OpenData();
    }
    RebuildView(false);
    m_pos = 0;
    m_bof = true;
    m_eof = m_view.Size() == 0;
    SetState(DataSetState::Browse);
    DataEvent(DataEvent::ActiveChange);
    // Nested sets, if open, rebuild for this set's first record.
    NotifyNested();
    Fire(AfterOpen);
}

void DataSet::Close() {
    if (!Active()) {
        return;
    }
    Fire(BeforeClose);
    // Nested sets close before this one drops its buffers and rows.
    for (DataSet* nested : m_nestedSets) {
        nested->Close();
    }
    ClearBuffers();
    SetState(DataSetState::Inactive);
    m_view.Clear();
    m_viewVersion = ~0ULL;
    // Clones and nested sets keep their field objects across a close; top-level sets rebuild them
    // from the data on the next open.
    if (!m_masterField && !m_isClone && !m_hasPersistentFields) {
        RemoveDynamicFields();
    }
    // A clone leaves the shared rows alone, so the source and other clones keep their data.
    if (!m_isClone) {
        m_shared.reset();
    }
    DataEvent(DataEvent::ActiveChange);
    Fire(AfterClose);
}

// Only data fields become columns; calculated and lookup fields stay cache slots. At least one
// data field is required.
void DataSet::CreateDataSet() {
    if (Active()) {
        throw EDatabaseError("Cannot create " + m_name + " while it is open");
    }
    std::vector<FieldDef> defs;
    for (const auto& field : m_fields) {
        if (field->IsDataField()) {
            FieldDef def;
            def.Name = field->FieldName();
            def.Type = field->DataType();
            def.Size = field->Size();
            def.Required = field->Required();
            defs.push_back(def);
        }
    }
    if (defs.empty()) {
        throw EDatabaseError("Cannot create " + m_name + " without data fields");
    }
    auto shared = std::make_shared<SharedRows>();
    shared->Store = std::make_unique<RowStore>(std::move(defs));
    m_shared = std::move(shared);
    // With persistent fields, Open's BindFields finds each field's column by name in the
    // definitions built above.
    Open();
}

// Replaces any open data: the set is closed first, then the packet's definitions and rows become
// new shared rows that this set alone holds.
void DataSet::SetData(std::string_view packet) {
    if (Active()) {
        Close();
    }
    PacketReader reader(packet);
    auto shared = std::make_shared<SharedRows>();
    shared->Store = std::make_unique<RowStore>(reader.Defs());
    shared->TopRows = reader.ReadInto(*shared->Store);
    shared->Store->ShrinkToFit();
    m_shared = std::move(shared);
    Open();
}

// Encodes the base rows in their stored order rather than view order. For a nested set these are
// the lines of the master's current record. Removed rows and rows with Deleted status are left
// out.
std::string DataSet::Data() const {
    CheckActive();
    const RowStore& store = *Store();
    std::vector<uint32_t> rows;
    for (uint32_t row : BaseRows()) {
        if (!store.IsRemoved(row) && store.Status(row) != UpdateStatus::Deleted) {
            rows.push_back(row);
        }
    }
    return EncodeStoreRows(store, rows);
}

// Binding is only allowed while closed. The set leaves its old master's nested list and joins the
// new field's dataset's list; the first set bound to a field becomes its m_nested.
void DataSet::SetDataSetField(Field* field) {
    if (Active()) {
        throw EDatabaseError("Cannot bind the open dataset " + m_name + " to a nested field");
    }
    if (m_masterField) {
        auto& siblings = m_masterField->DataSet().m_nestedSets;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_masterField = field;
    if (field) {
        if (field->DataType() != FieldType::DataSet) {
            throw EDatabaseError("Field '" + field->FieldName() + "' holds no nested dataset");
        }
        field->DataSet().m_nestedSets.push_back(this);
        if (!field->m_nested) {
            field->m_nested = this;
        }
    }
}

// Follows the master chain up to the set that has no master field.
DataSet* DataSet::TopLevel() { return m_masterField ? m_masterField->DataSet().TopLevel() : this; }

const DataSet* DataSet::TopLevel() const { return m_masterField ? m_masterField->DataSet().TopLevel() : this; }

// ---- state and notification ----

void DataSet::SetState(DataSetState state) {
    // Any real change of state clears m_modified, so values written before the change do not
    // count.
    if (m_state == state) {
        return;
    }
    m_state = state;
    m_modified = false;
    // Entering CalcFields through here sends no event.
    if (state == DataSetState::CalcFields) {
        return;
    }
    DataEvent(DataEvent::UpdateState);
}

void DataSet::CheckActive() const {
    if (!Active()) {
        throw EDatabaseError("Cannot perform this operation on a closed dataset" + (m_name.empty() ? "" : " (" + m_name + ")"));
    }
}

void DataSet::CheckEditing(const char* what) const {
    if (!IsEditing()) {
        throw EDatabaseError(std::string(what) + ": dataset " + m_name + " is not in edit or insert mode");
    }
}

// Handlers that are not set are skipped.
void DataSet::Fire(const DataSetNotify& event) {
    if (event) {
        event(*this);
    }
}

void DataSet::Tell(const DataChange& change) {
    // Any announced change, even one held back, makes calculated values stale.
    m_calcValid = false;
    if (ControlsDisabled()) {
        // Only state and activity changes are remembered, because EnableControls sends a single
        // DataSetChange that covers everything else.
        if (change.Event == DataEvent::UpdateState || change.Event == DataEvent::ActiveChange) {
            m_stateChangedWhileDisabled = true;
        }
        // A change of rows or fields is covered by the one DataSetChange that EnableControls sends.
        return;
    }
    ListenerList<DataSource>::Telling(m_sources).Tell([&](DataSource& source) { source.Notify(change); });
}

void DataSet::DataEvent(data::DataEvent event) {
    Tell({event});
}

void DataSet::FieldEvent(Field& field) {
    Tell({DataEvent::FieldChange, &field});
}

void DataSet::RowEvent(const RowChange& change) {
    Tell({DataEvent::RowsChange, nullptr, 0, change});
}

void DataSet::EnableControls() {
    // Extra enables at zero are ignored, so unbalanced calls cannot push the counter below zero.
    if (m_disableCount == 0) {
        return;
    }
    if (--m_disableCount == 0) {
        // A remembered state change goes out before the DataSetChange, so links see the new state
        // first.
        if (m_stateChangedWhileDisabled) {
            m_stateChangedWhileDisabled = false;
            DataEvent(DataEvent::UpdateState);
        }
        DataEvent(DataEvent::DataSetChange);
    }
}

void DataSet::EnableConstraints() {
    // Clamped at zero, like EnableControls.
    if (m_constraintsOff > 0) {
        --m_constraintsOff;
    }
}

// ---- rows and views ----

bool DataSet::HoldsElsewhere(const std::vector<const Field*>& fields, const std::vector<Variant>& values,
                             uint32_t exceptRow) const {
    // Reports whether a live row other than exceptRow holds every given value in its field. A
    // closed set, a count mismatch, or any field that is foreign, calculated, unbound or
    // dataset-typed gives false instead of an exception.
    const RowStore* store = Active() ? Store() : nullptr;
    if (!store || fields.size() != values.size()) {
        return false;
    }
    for (const Field* field : fields) {
        if (!field || &field->DataSet() != this || !field->IsDataField() || field->m_slot < 0 ||
            field->DataType() == FieldType::DataSet) {
            return false;
        }
    }
    // An empty or null wanted value matches a stored null or an empty text, so "" and null count
    // as the same key.
    const auto holds = [store](uint32_t row, int slot, const Variant& value) {
        const std::string* text = value.TextIf();
        if (value.IsEmptyOrNull() || (text && text->empty())) {
            return store->IsNull(row, slot) || store->Holds(row, slot, Variant(std::string()));
        }
        return store->Holds(row, slot, value);
    };
    const auto holdsAll = [&](uint32_t row) {
        // Skipping exceptRow lets a caller test the key of the row it is editing without matching
        // that row itself.
        if (row == exceptRow || store->IsRemoved(row) || store->Status(row) == UpdateStatus::Deleted) {
            return false;
        }
        // The last fields first: a line's key usually begins with its master's key, which every
        // line holds.
        for (size_t i = fields.size(); i > 0; --i) {
            if (!holds(row, fields[i - 1]->m_slot, values[i - 1])) {
                return false;
            }
        }
        return true;
    };
    // Lines keyed by texts are looked up in the store's index instead of read one by one: the
    // lines of the master's record are those whose master is that record.
    if (m_masterField) {
        // The index path is used only when every field is a byte-text column and every value is
        // text or empty/null; any other value clears slots and falls back to the scan.
        std::vector<int> slots;
        std::vector<std::string_view> texts;
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string* text = values[i].TextIf();
            if (!store->IsByteText(fields[i]->m_slot) || (!text && !values[i].IsEmptyOrNull())) {
                slots.clear();
                break;
            }
            slots.push_back(fields[i]->m_slot);
            texts.emplace_back(text ? std::string_view(*text) : std::string_view());
        }
        // Lines of empty keys are read one by one: the rows a malformed packet left unlisted are
        // such lines, and the index would find them.
        const bool someText = std::any_of(texts.begin(), texts.end(), [](std::string_view t) { return !t.empty(); });
        if (!slots.empty() && someText) {
            const DataSet& master = m_masterField->DataSet();
            // Without a master record there are no lines to match.
            const uint32_t masterRow = master.Active() ? master.CurrentRow() : kNoRow;
            if (masterRow == kNoRow) {
                return false;
            }
            for (uint32_t row : store->RowsWithTexts(slots, texts)) {
                // The index spans the lines of every master record, so rows under other parents
                // are filtered out by Parent.
                if (store->Parent(row) == masterRow && holdsAll(row)) {
                    return true;
                }
            }
            return false;
        }
    }
    // Fallback: every base row is tested, newest-agnostic, in stored order.
    const std::vector<uint32_t>& rows = BaseRows();
    return std::any_of(rows.begin(), rows.end(), holdsAll);
}

// Returns a reference into the store's line lists or the shared top rows. It is valid only until
// the rows change, and it is an empty static list when there is no master record or no data.
const std::vector<uint32_t>& DataSet::BaseRows() const {
    static const std::vector<uint32_t> kNone;
    if (m_masterField) {
        const DataSet& master = m_masterField->DataSet();
        const uint32_t masterRow = master.Active() ? master.CurrentRow() : kNoRow;
        if (masterRow == kNoRow) {
            return kNone;
        }
        return master.Store()->Lines(masterRow, m_masterField->m_slot);
    }
    return m_shared ? m_shared->TopRows : kNone;
}

// Precondition for top-level sets: m_shared is set. A nested set whose master has no record throws
// here, because there is no list to add lines to.
std::vector<uint32_t>* DataSet::MutableBaseRows() {
    if (m_masterField) {
        DataSet& master = m_masterField->DataSet();
        const uint32_t masterRow = master.CurrentRow();
        if (masterRow == kNoRow) {
            throw EDatabaseError("Cannot add lines to " + m_name + ": its master " + master.Name() + " has no record");
        }
        return &master.Store()->Lines(masterRow, m_masterField->m_slot);
    }
    return &m_shared->TopRows;
}

const RowComparator& DataSet::Order() const { return m_order; }

// Every line level shares one LineVersion counter, while the top level uses Version. The reference
// lets Post, Delete and SetStoredValue bump the right counter.
uint64_t& DataSet::LevelVersion() const { return m_masterField ? m_shared->LineVersion : m_shared->Version; }

// Passes the row's prior state to the change watcher, if any, and to every master up the chain
// that has a line journal open. This is how a master's Cancel can restore line changes made during
// its edit.
void DataSet::JournalLine(RowStore& store, uint32_t row, int col) {
    if (m_changeWatcher) {
        m_changeWatcher->BeforeChange(store, row, col);
    }
    for (Field* field = m_masterField; field; field = field->DataSet().m_masterField) {
        DataSet& master = field->DataSet();
        if (master.m_lineJournal) {
            master.m_lineJournal->Keep(store, row, col);
        }
    }
}

// A named index takes precedence over field names. An unknown name throws, and field names get no
// descending or case-insensitive fields.
void DataSet::RebuildOrder() {
    const RowStore* store = Store();
    if (!store) {
        m_order = RowComparator();
        return;
    }
    if (!m_indexName.empty()) {
        const IndexDef* def = FindIndexDef(m_indexName);
        if (!def) {
            throw EDatabaseError("Index '" + m_indexName + "' not found in " + m_name);
        }
        m_order = RowComparator::ForIndex(*store, def->Fields, def->DescFields, def->CaseInsFields, def->Options);
    } else {
        m_order = RowComparator::ForIndex(*store, m_indexFieldNames, "", "", 0);
    }
}

// Const, but it may rebuild the mutable view. The cursor keeps its row only while the master row
// is unchanged; a new master record puts it back at the start.
void DataSet::SyncView() const {
    if (!Active() || !Store()) {
        return;
    }
    uint32_t masterRow = kNoRow;
    if (m_masterField) {
        masterRow = m_masterField->DataSet().CurrentRow();
    }
    if (m_viewVersion != LevelVersion() || m_viewMasterRow != masterRow) {
        RebuildView(m_viewMasterRow == masterRow);
    }
}

void DataSet::RebuildView(bool keepRow) const {
    // m_pos may equal the view size while an appended record is pending, which gives kNoRow here.
    const uint32_t oldRow = keepRow && m_pos < m_view.Size() ? m_view.RowAt(m_pos) : kNoRow;
    const uint32_t oldPos = m_pos;
    m_view.Build(*Store(), BaseRows(), m_order);
    m_viewVersion = LevelVersion();
    m_viewMasterRow = m_masterField ? m_masterField->DataSet().CurrentRow() : kNoRow;
    // Example: view [r5, r2, r9] with pos 1 on r2; after a rebuild that sorts r2 first, pos
    // becomes 0. If r2 is gone and keepRow is set, pos becomes min(1, size - 1).
    const int found = oldRow == kNoRow ? -1 : m_view.PositionOf(oldRow);
    if (m_state == DataSetState::Insert && m_appendPending) {
        // A record being appended stays after the last row.
        m_pos = m_view.Size();
    } else if (found >= 0) {
        m_pos = static_cast<uint32_t>(found);
    } else {
        m_pos = keepRow ? std::min(oldPos, m_view.Size() ? m_view.Size() - 1 : 0) : 0;
    }
    m_calcValid = false;
}

void DataSet::Resync() {
    // Bumping both counters forces this set's view to rebuild, and every other level's view too.
    BumpVersion();
    RebuildView(true);
    // BOF stays set, or becomes set when the view is empty. EOF survives only if the cursor is
    // still on the last row.
    m_bof = m_view.Size() == 0 || m_bof;
    m_eof = m_view.Size() == 0 || (m_eof && m_pos + 1 >= m_view.Size());
    DataEvent(DataEvent::DataSetChange);
    NotifyNested();
}

void DataSet::BumpVersion() {
    if (m_shared) {
        ++m_shared->Version;
        ++m_shared->LineVersion;
    }
}

uint32_t DataSet::ViewSize() const {
    SyncView();
    return m_view.Size();
}

uint32_t DataSet::DisplayCount() const {
    // A pending insert adds a display row that is not in the view.
    return ViewSize() + (m_state == DataSetState::Insert ? 1 : 0);
}

uint32_t DataSet::DisplayPosition() const {
    SyncView();
    return m_pos;
}

uint32_t DataSet::DisplayOf(uint32_t viewPosition) const {
    // Example: inserting at position 2, view position 2 shows at display position 3, while
    // positions 0 and 1 stay as they are.
    return m_state == DataSetState::Insert && viewPosition >= m_pos ? viewPosition + 1 : viewPosition;
}

// The inverse of DisplayOf. The display position of the inserted record has no bookmark, because
// its row is not in the view.
Bookmark DataSet::BookmarkAt(uint32_t displayPosition) const {
    if (!Active()) {
        return {};
    }
    SyncView();
    uint32_t position = displayPosition;
    if (m_state == DataSetState::Insert) {
        if (displayPosition == m_pos) {
            return {};
        }
        position = displayPosition > m_pos ? displayPosition - 1 : displayPosition;
    }
    return position < m_view.Size() ? Bookmark{m_view.RowAt(position)} : Bookmark{};
}

int DataSet::RecordPosition(const Bookmark& bookmark) const {
    if (!Active() || !bookmark.IsValid()) {
        return -1;
    }
    SyncView();
    const int position = m_view.PositionOf(bookmark.Row);
    return position < 0 ? -1 : static_cast<int>(DisplayOf(static_cast<uint32_t>(position)));
}

uint32_t DataSet::CurrentRow() const {
    if (!Active()) {
        return kNoRow;
    }
    // While editing or inserting, this returns the edit row. For an insert, that row is not yet in
    // the view or the base rows.
    if (IsEditing() || (m_state == DataSetState::CalcFields && m_editRow != kNoRow)) {
        return m_editRow;
    }
    SyncView();
    return m_pos < m_view.Size() ? m_view.RowAt(m_pos) : kNoRow;
}

// The row that reads see; kNoRow with an edit buffer in use means the buffer.
uint32_t DataSet::RowForRead() const {
    // m_readPos is a display position. Example: while inserting at position 2, a read position of
    // 3 reads view position 2, and read position 2 reads the edit row.
    if (m_readPos != kNoRow) {
        SyncView();
        if (IsEditing() && m_readPos == m_pos) {
            return m_editRow;
        }
        const uint32_t position = m_state == DataSetState::Insert && m_readPos > m_pos ? m_readPos - 1 : m_readPos;
        return position < m_view.Size() ? m_view.RowAt(position) : kNoRow;
    }
    return CurrentRow();
}

// Reads of the record being edited or inserted see its edit buffer.
bool DataSet::ReadsEditBuffer() const {
    if (!IsEditing()) {
        return false;
    }
    if (m_readPos == kNoRow) {
        return true;
    }
    SyncView();
    return m_readPos == m_pos;
}

// The calculated values stay cached per row (they are keyed by the row read),
// so a grid reading a row cell by cell calculates it once; every change the
// dataset announces drops them.
void DataSet::SetReadPosition(uint32_t position) { m_readPos = position; }

// A pending edit of this set is cancelled, not posted. The cursor goes back to the first line of
// the new master record, and the change passes down to this set's own nested sets.
void DataSet::MasterChanged() {
    if (!Active()) {
        return;
    }
    if (IsEditing()) {
        Cancel();
    }
    RebuildView(false);
    m_pos = 0;
    m_bof = true;
    m_eof = m_view.Size() == 0;
    DataEvent(DataEvent::DataSetChange);
    NotifyNested();
}

void DataSet::NotifyNested() {
    // A copy, so sets added or removed while the handlers run do not disturb the loop.
    const std::vector<DataSet*> nested = m_nestedSets;
    for (DataSet* set : nested) {
        set->MasterChanged();
    }
}

// A line changes only while its master is open for change.
void DataSet::CheckParentState() {
    // Putting the master into Edit opens its line journal, so the master's Cancel can undo the
    // line change that follows.
    if (m_masterField) {
        DataSet& master = m_masterField->DataSet();
        if (!master.IsEditing()) {
            master.Edit();
        }
    }
}

// ---- values ----

Variant DataSet::ReadValue(const Field& field) const {
    if (!Active()) {
        return Variant::Null();
    }
    if (field.IsDataField()) {
        // Dataset-typed fields read as an empty Variant, not as Null.
        if (field.DataType() == FieldType::DataSet || field.m_slot < 0) {
            return Variant();
        }
        // While calculating, the calculation's key decides the source; otherwise the read position
        // does. This way OnCalcFields for the edit buffer reads the unposted values.
        const bool fromBuffer = (m_calculating && m_calcRow == kEditBufferRow) || (!m_calculating && ReadsEditBuffer());
        if (fromBuffer) {
            CORVANE_ASSERT(static_cast<size_t>(field.m_slot) < m_buffer.size(),
                           "a field past the edit buffer");
            return m_buffer[static_cast<size_t>(field.m_slot)];
        }
        const uint32_t row = m_calculating ? m_calcRow : RowForRead();
        return row == kNoRow ? Variant::Null() : Store()->Get(row, field.m_slot);
    }
    // During a calculation the cache is read as it stands, so a handler can read calculated values
    // it has already set without starting another calculation.
    if (!m_calculating) {
        const uint32_t key = ReadsEditBuffer() ? kEditBufferRow : RowForRead();
        if (!m_calcValid || m_calcRow != key) {
            CalculateFields(key);
        }
    }
    return m_calcValues[static_cast<size_t>(field.m_slot)];
}

// The cache is cleared and marked valid before any handler runs, so reads from handlers never
// recurse into another calculation. m_calculating and m_state are restored on exit, even when a
// handler throws.
void DataSet::CalculateFields(uint32_t row) const {
    auto* self = const_cast<DataSet*>(this);
    std::fill(m_calcValues.begin(), m_calcValues.end(), Variant::Null());
    m_calcRow = row;
    m_calcValid = true;
    if (m_calcValues.empty() || row == kNoRow) {
        return;
    }
    const TemporaryChange calculating(m_calculating, true);
    const TemporaryChange state(self->m_state, DataSetState::CalcFields);
    for (const auto& field : m_fields) {
        // Lookup fields are filled only when their lookup dataset is open. Otherwise they stay
        // Null.
        if (field->Kind() == FieldKind::Lookup && field->LookupDataSet && field->LookupDataSet->Active()) {
            Variant keys;
            const auto names = SplitFieldNames(field->KeyFields);
            // One key field passes a single value; several pass an array in the order listed.
            if (names.size() == 1) {
                keys = FieldByName(names[0]).Value();
            } else {
                std::vector<Variant> values;
                for (const auto& name : names) {
                    values.push_back(FieldByName(name).Value());
                }
                keys = VarArrayOf(values);
            }
            m_calcValues[static_cast<size_t>(field->m_slot)] =
                field->LookupDataSet->Lookup(field->LookupKeyFields, keys, field->LookupResultField);
        }
    }
    if (OnCalcFields) {
        OnCalcFields(*self);
    }
}

void DataSet::WriteValue(Field& field, const Variant& value) {
    // In CalcFields state, writes to calculated fields go to the cache. Every other write goes to
    // the edit buffer, so nothing reaches the store before Post.
    if (m_state == DataSetState::CalcFields && !field.IsDataField()) {
        CORVANE_ASSERT(static_cast<size_t>(field.m_slot) < m_calcValues.size(),
                       "a field past the calculated values");
        m_calcValues[static_cast<size_t>(field.m_slot)] = value;
        return;
    }
    CORVANE_ASSERT(field.m_slot >= 0 && static_cast<size_t>(field.m_slot) < m_buffer.size(),
                   "a field written past the edit buffer, or outside edit and insert");
    m_buffer[static_cast<size_t>(field.m_slot)] = value;
    // Marks the record modified, so CheckBrowseMode posts it instead of cancelling.
    m_modified = true;
    m_calcValid = false;
}

void DataSet::ClearBuffers() {
    m_buffer.clear();
    m_editRow = kNoRow;
    // Dropping the line journal here means line changes kept during an edit are discarded whenever
    // the buffers go, not only on Post.
    m_lineJournal.reset();
    m_calcValid = false;
}

// ---- navigation ----

void DataSet::ScrollTo(uint32_t position, bool bof, bool eof, bool events) {
    // Example: moving from position 4 to 1 sends a scroll event with distance -3.
    const auto distance = static_cast<long long>(position) - static_cast<long long>(m_pos);
    const bool moved = position != m_pos;
    m_pos = position;
    m_bof = bof;
    m_eof = eof;
    m_calcValid = false;
    // A scroll with events set is announced even when the cursor stays put, so nested sets resync.
    if (moved || events) {
        Tell({DataEvent::DataSetScroll, nullptr, static_cast<int>(distance)});
        NotifyNested();
    }
    if (events) {
        Fire(AfterScroll);
    }
}

void DataSet::First() {
    // CheckBrowseMode first posts or cancels a pending edit, so a failed post stops the move.
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    SyncView();
    // EOF is set together with BOF only when the view is empty.
    ScrollTo(0, true, m_view.Size() == 0, true);
}

void DataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    FetchOnDemandRows(true);
    SyncView();
    // On an empty view, position 0 gets both BOF and EOF.
    ScrollTo(m_view.Size() ? m_view.Size() - 1 : 0, m_view.Size() == 0, true, true);
}

void DataSet::Next() {
    CheckActive();
    // At EOF this does nothing; at the last row, MoveBy(1) clamps, sets EOF and moves nothing.
    if (!m_eof) {
        MoveBy(1);
    }
}

void DataSet::Prior() {
    CheckActive();
    if (!m_bof) {
        MoveBy(-1);
    }
}

// Returns the distance actually moved. Example: size 5, pos 3, distance 4 gives target 7; if
// nothing more is fetched, it clamps to 4 with EOF set and returns 1. BeforeScroll fires even when
// nothing moves.
int DataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeScroll);
    SyncView();
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof)) {
        return 0;
    }
    long long target = static_cast<long long>(m_pos) + distance;
    // Fetches more rows only when moving forward past the end and a fetch adds rows.
    while (distance > 0 && target >= static_cast<long long>(m_view.Size()) && FetchOnDemandRows(false)) {
        SyncView();
    }
    const long long size = m_view.Size();
    bool bof = false;
    bool eof = false;
    if (target >= size) {
        target = size - 1;
        eof = true;
    }
    // Example: pos 1, distance -3 gives target -2, which clamps to 0 with BOF set and returns -1.
    if (target < 0) {
        target = 0;
        bof = true;
    }
    const int moved = static_cast<int>(target - static_cast<long long>(m_pos));
    // On an empty view, target is -1 after the first clamp, and the max guards the unsigned cast.
    ScrollTo(static_cast<uint32_t>(std::max(0LL, target)), bof || size == 0, eof || size == 0, true);
    return moved;
}

int DataSet::RecNo() const {
    // Record numbers count from 1. The result is 0 when closed or empty and -1 while inserting.
    if (!Active()) {
        return 0;
    }
    if (m_state == DataSetState::Insert) {
        return -1;
    }
    SyncView();
    return m_view.Size() == 0 ? 0 : static_cast<int>(m_pos) + 1;
}

void DataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    SyncView();
    // Only 1 to RecordCount is allowed. Reaching the first or last row this way still clears BOF
    // and EOF.
    if (recNo < 1 || recNo > static_cast<int>(m_view.Size())) {
        throw EDatabaseError("Record number " + std::to_string(recNo) + " out of range in " + m_name);
    }
    Fire(BeforeScroll);
    const auto position = static_cast<uint32_t>(recNo - 1);
    ScrollTo(position, false, false, true);
}

int DataSet::RecordCount() const {
    if (!Active()) {
        return 0;
    }
    SyncView();
    return static_cast<int>(m_view.Size());
}

// ---- editing ----

void DataSet::Append() {
    // Insert reads and clears the flag first; a failure before that must not leave it for the next insert.
    ScopeExit reset([this] { m_appending = false; });
    // Insert reads m_appending as its append flag.
    m_appending = true;
    Insert();
}

// The new row is created in the store under the master's current row. It joins the base rows and
// the view only on Post; until then m_pos marks where it shows among the display rows.
void DataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    // The flag is read and cleared before any handler runs, so an insert started from a handler
    // does not inherit it.
    const bool appending = m_appending;
    m_appending = false;
    Fire(BeforeInsert);
    CheckParentState();
    Fire(BeforeScroll);
    SyncView();
    RowStore& store = *Store();
    uint32_t parent = kNoRow;
    if (m_masterField) {
        parent = m_masterField->DataSet().CurrentRow();
        if (parent == kNoRow) {
            throw EDatabaseError("Cannot add lines to " + m_name + ": its master has no record");
        }
    }
    // Appending puts the record after the last row; a position past the end is clamped there too.
    if (appending || m_pos > m_view.Size()) {
        m_pos = m_view.Size();
    }
    m_editRow = store.NewRow(parent);
    m_buffer.assign(static_cast<size_t>(store.ColumnCount()), Variant::Null());
    m_appendPending = appending;
    m_calcValid = false;
    SetState(DataSetState::Insert);
    // The new row is the links' before the new-record handler fills, posts or
    // cancels it, so that the row events of those steps name a row they know.
    const uint32_t position = m_pos;
    RowEvent({RowChangeKind::Inserted, position, position, position});
    NotifyNested();
    // If the new-record handler throws while the insert is still pending, the row is marked
    // removed and links are told it left the same position before the exception continues.
    try {
        Fire(OnNewRecord);
    } catch (...) {
        if (m_state == DataSetState::Insert) {
            store.MarkRemoved(m_editRow);
            ClearBuffers();
            m_appendPending = false;
            SetState(DataSetState::Browse);
            RebuildView(true);
            RowEvent({RowChangeKind::Removed, position, position, position});
            NotifyNested();
        }
        throw;
    }
    if (m_state != DataSetState::Insert) {
        // The new-record handler cancelled or posted the insert.
        return;
    }
    // Values the new-record handler filled in do not count as changes, so CheckBrowseMode cancels
    // an insert nobody touched.
    m_modified = false;
    Fire(AfterInsert);
    Fire(AfterScroll);
}

// Editing an edited record does nothing, and an empty dataset starts an insert instead. The buffer
// is a copy of the stored row, so the store is unchanged until Post.
void DataSet::Edit() {
    CheckActive();
    if (IsEditing()) {
        return;
    }
    if (RecordCount() == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    Fire(BeforeEdit);
    CheckParentState();
    const uint32_t row = CurrentRow();
    RowStore& store = *Store();
    m_buffer = store.RowValues(row);
    // Lines are kept one by one when they change (JournalLine), not copied here.
    m_lineJournal = std::make_unique<changelog::LineJournal>();
    m_editRow = row;
    SetState(DataSetState::Edit);
    DataEvent(DataEvent::RecordChange);
    Fire(AfterEdit);
}

void DataSet::UpdateRecord() {
    // Data sources hear UpdateRecord before Post reads the buffer.
    CheckEditing("UpdateRecord");
    DataEvent(DataEvent::UpdateRecord);
}

// Writes one value straight to the store of the current row in browse state, bypassing the edit
// buffer. It is logged as an edit and moved within the sorted view.
void DataSet::SetStoredValue(Field& field, const Variant& value) {
    CheckActive();
    if (m_state != DataSetState::Browse) {
        throw EDatabaseError("Cannot store a value in " + m_name + " while it is being edited");
    }
    if (&field.DataSet() != this || !field.IsDataField() || field.DataType() == FieldType::DataSet ||
        field.m_slot < 0) {
        throw EDatabaseError("Field '" + field.FieldName() + "' is not a data field of " + m_name);
    }
    SyncView();
    const uint32_t row = CurrentRow();
    if (row == kNoRow) {
        throw EDatabaseError("Cannot store a value in " + m_name + ": it has no current record");
    }
    RowStore& store = *Store();
    const Variant converted = field.ConvertForStorage(value);
    // An unchanged value, compared after conversion, does nothing: no log entry, no version bump
    // and no event.
    if (store.Holds(row, field.m_slot, converted)) {
        return;
    }
    JournalLine(store, row, -1);
    changelog::RecordEdit(store, row);
    store.Set(row, field.m_slot, converted);
    const uint32_t from = m_pos;
    m_pos = m_view.Reposition(store, m_pos, m_order);
    // The counter is bumped and the view adopts it at once; Reposition has already placed the row,
    // so no rebuild follows.
    ++LevelVersion();
    m_viewVersion = LevelVersion();
    m_calcValid = false;
    // The master's record now holds a changed line, so its CheckBrowseMode posts it.
    if (m_masterField) {
        m_masterField->DataSet().m_modified = true;
    }
    if (from != m_pos) {
        RowEvent({RowChangeKind::Moved, from, from, m_pos});
    }
    // Calculated fields may follow the stored one: with any, every link hears the whole row.
    RowEvent({RowChangeKind::Changed, m_pos, m_pos, m_pos, m_calcValues.empty() ? &field : nullptr});
}

void DataSet::Post() {
    CheckActive();
    if (!IsEditing()) {
        return;
    }
    UpdateRecord();
    DataEvent(DataEvent::CheckBrowseMode);
    Fire(BeforePost);
    // A BeforePost handler may itself post or cancel. In that case nothing is left to do.
    if (!IsEditing()) {
        return;
    }
    // Nested sets finish their own edits first, over a copy of the list because their handlers may
    // change it.
    for (DataSet* nested : std::vector<DataSet*>(m_nestedSets)) {
        if (nested->Active()) {
            nested->CheckBrowseMode();
        }
    }
    // Required data fields must hold a value unless constraints are disabled; dataset-typed fields
    // are never checked.
    if (!ConstraintsDisabled()) {
        for (const auto& field : m_fields) {
            if (field->IsDataField() && field->Required() && field->DataType() != FieldType::DataSet &&
                m_buffer[static_cast<size_t>(field->m_slot)].IsEmptyOrNull()) {
                throw EDatabaseError("Field '" + field->DisplayLabel() + "' must have a value");
            }
        }
    }
    RowStore& store = *Store();
    const uint32_t row = m_editRow;
    // Another cursor on the same rows may have changed them since this one last looked.
    SyncView();
    const uint32_t from = m_pos;
    if (m_state == DataSetState::Insert) {
        std::vector<uint32_t>& base = *MutableBaseRows();
        if (m_masterField) {
            const DataSet& master = m_masterField->DataSet();
            // The master's line column is journaled before the line list changes, so a master
            // Cancel can take the new line back out.
            JournalLine(*master.Store(), master.CurrentRow(), m_masterField->m_slot);
        }
        store.SetRowValues(row, m_buffer);
        changelog::RecordInsert(store, row);
        // The new row stands before the current one, or at the end when appended.
        if (m_appendPending || m_pos >= m_view.Size()) {
            base.push_back(row);
        } else {
            const uint32_t before = m_view.RowAt(m_pos);
            auto it = std::find(base.begin(), base.end(), before);
            base.insert(it, row);
        }
        // The view's position for the new row is recalculated from its sort order; an appended row
        // is placed from the end.
        m_pos = m_view.Place(store, row, m_appendPending ? m_view.Size() : m_pos, m_order);
    } else {
        // Only columns that differ from the stored row are written; an edit that changed nothing
        // adds no log entry.
        std::vector<int> changed;
        for (int col = 0; col < store.ColumnCount(); ++col) {
            if (!store.Holds(row, col, m_buffer[static_cast<size_t>(col)])) {
                changed.push_back(col);
            }
        }
        if (!changed.empty()) {
            JournalLine(store, row, -1);
            changelog::RecordEdit(store, row);
            for (int col : changed) {
                store.Set(row, col, m_buffer[static_cast<size_t>(col)]);
            }
            m_pos = m_view.Reposition(store, m_pos, m_order);
        }
    }
    const uint32_t to = m_pos;
    ++LevelVersion();
    m_viewVersion = LevelVersion();
    m_appendPending = false;
    ClearBuffers();
    // After a post the cursor is on a record, so neither BOF nor EOF is set.
    m_bof = false;
    m_eof = false;
    SetState(DataSetState::Browse);
    if (m_masterField) {
        // The master's record now holds changed lines.
        m_masterField->DataSet().m_modified = true;
    }
    // Links hear a move before the change, so they update the row at its new position.
    if (from != to) {
        RowEvent({RowChangeKind::Moved, from, from, to});
    }
    RowEvent({RowChangeKind::Changed, to, to, to});
    Fire(AfterPost);
}

// Nested edits are cancelled first. An inserted row is marked removed; an edit restores the lines
// kept in its journal and bumps LineVersion, so nested views rebuild.
void DataSet::Cancel() {
    CheckActive();
    if (!IsEditing()) {
        return;
    }
    DataEvent(DataEvent::CheckBrowseMode);
    Fire(BeforeCancel);
    for (DataSet* nested : std::vector<DataSet*>(m_nestedSets)) {
        if (nested->IsEditing()) {
            nested->Cancel();
        }
    }
    RowStore& store = *Store();
    const bool wasInsert = m_state == DataSetState::Insert;
    bool linesRestored = false;
    if (wasInsert) {
        store.MarkRemoved(m_editRow);
    } else if (m_lineJournal && !m_lineJournal->Empty()) {
        m_lineJournal->Restore();
        ++m_shared->LineVersion;
        linesRestored = true;
    }
    const uint32_t position = m_pos;
    m_appendPending = false;
    ClearBuffers();
    SetState(DataSetState::Browse);
    // The rows of the view did not change: the new row never joined it, and an
    // edited row keeps its stored values.
    SyncView();
    // Example: a cancelled append at position 3 of a 3-row view puts the cursor back on position
    // 2.
    if (m_pos >= m_view.Size()) {
        m_pos = m_view.Size() ? m_view.Size() - 1 : 0;
    }
    // EOF stays set only when the view is empty.
    m_eof = m_eof && m_view.Size() == 0;
    RowEvent({wasInsert ? RowChangeKind::Removed : RowChangeKind::Changed, position, position, position});
    if (linesRestored || wasInsert) {
        NotifyNested();
    }
    Fire(AfterCancel);
}

// Deleting during an insert is a cancel. An empty set throws, and a pending edit is dropped
// without posting before the current row goes.
void DataSet::Delete() {
    CheckActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (RecordCount() == 0) {
        throw EDatabaseError("Cannot perform this operation on an empty dataset" +
                             (m_name.empty() ? "" : " (" + m_name + ")"));
    }
    DataEvent(DataEvent::CheckBrowseMode);
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    CheckParentState();
    if (m_state == DataSetState::Edit) {
        for (DataSet* nested : std::vector<DataSet*>(m_nestedSets)) {
            nested->Cancel();
        }
        // Line changes already posted in this edit stay: deleting the lines
        // and then their master is how a document is deleted, and the server
        // checks each deleted line against its own copy. Only the master's
        // own unposted values are dropped.
        m_lineJournal.reset();
        ClearBuffers();
        SetState(DataSetState::Browse);
    }
    SyncView();
    const uint32_t position = m_pos;
    // The view is not empty here, because RecordCount was checked above.
    const uint32_t row = m_view.RowAt(m_pos);
    RowStore& store = *Store();
    JournalLine(store, row, -1);
    if (m_masterField) {
        const DataSet& master = m_masterField->DataSet();
        JournalLine(*master.Store(), master.CurrentRow(), m_masterField->m_slot);
    }
    // When RecordDelete returns false, the row is taken out of the base rows; otherwise it stays
    // listed there.
    if (!changelog::RecordDelete(store, row)) {
        std::vector<uint32_t>& base = *MutableBaseRows();
        base.erase(std::remove(base.begin(), base.end(), row), base.end());
    }
    m_view.Remove(m_pos);
    ++LevelVersion();
    m_viewVersion = LevelVersion();
    // Deleting the last row moves the cursor back one and sets EOF.
    if (m_pos >= m_view.Size()) {
        m_pos = m_view.Size() ? m_view.Size() - 1 : 0;
        m_eof = true;
    }
    m_bof = m_view.Size() == 0 || m_bof;
    m_eof = m_view.Size() == 0 || m_eof;
    m_calcValid = false;
    if (m_masterField) {
        m_masterField->DataSet().m_modified = true;
    }
    RowEvent({RowChangeKind::Removed, position, position, position});
    NotifyNested();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

// Leaves edit and insert: a modified record is posted, an untouched one
// cancelled. Pending line edits are changes of this record: they are posted
// first (an error there stops here, and the caller's move with it).
void DataSet::CheckBrowseMode() {
    // Finishing the nested edits first means Post's own loop over nested sets finds them in browse
    // state.
    CheckActive();
    DataEvent(DataEvent::CheckBrowseMode);
    for (DataSet* nested : std::vector<DataSet*>(m_nestedSets)) {
        if (nested->Active()) {
            nested->CheckBrowseMode();
        }
    }
    if (IsEditing()) {
        if (m_modified) {
            Post();
        } else {
            Cancel();
        }
    }
}

// ---- finding ----

bool DataSet::RowMatches(uint32_t row, const std::vector<int>& columns, const std::vector<Variant>& values,
                         unsigned options) const {
    // Precondition: values and columns have the same length. A wanted null or empty value matches
    // only a stored null. Example: with loPartialKey, stored "Smithson" is cut to "Smith" and
    // matches wanted "Smith". The partial-key option applies only to strings; other values go
    // through CompareValues.
    const RowStore& store = *Store();
    for (size_t i = 0; i < columns.size(); ++i) {
        const Variant value = store.Get(row, columns[i]);
        const Variant& wanted = values[i];
        if (wanted.IsEmptyOrNull() || value.IsNull()) {
            if (wanted.IsEmptyOrNull() != value.IsNull()) {
                return false;
            }
            continue;
        }
        const bool caseInsensitive = options & loCaseInsensitive;
        if (value.IsString()) {
            std::string have = value.ToString();
            std::string want = wanted.ToString();
            if (options & loPartialKey) {
                have = have.substr(0, want.size());
            }
            if (caseInsensitive ? !SameText(have, want) : have != want) {
                return false;
            }
        } else if (CompareValues(value, wanted, caseInsensitive) != 0) {
            return false;
        }
    }
    return true;
}

// Posts or cancels a pending edit, then scans the view in order. The first match becomes current;
// without a match, the cursor stays where it was and the result is false.
bool DataSet::Locate(std::string_view keyFields, const Variant& keyValues, unsigned options) {
    CheckActive();
    CheckBrowseMode();
    const auto names = SplitFieldNames(keyFields);
    std::vector<int> columns;
    for (const auto& name : names) {
        Field& field = FieldByName(name);
        if (!field.IsDataField()) {
            throw EDatabaseError("Locate needs data fields; '" + name + "' is calculated");
        }
        columns.push_back(field.m_slot);
    }
    std::vector<Variant> values;
    // A single field takes a plain value. Several fields need an array with one element per field,
    // or the call throws.
    if (names.size() == 1 && !keyValues.IsArray()) {
        values.push_back(keyValues);
    } else {
        if (!keyValues.IsArray() || keyValues.Length() != static_cast<int>(names.size())) {
            throw EDatabaseError("Locate needs one value for each of the fields " + std::string(keyFields));
        }
        for (int i = keyValues.LowBound(); i <= keyValues.HighBound(); ++i) {
            values.push_back(keyValues.At(i));
        }
    }
    SyncView();
    for (uint32_t position = 0; position < m_view.Size(); ++position) {
        if (RowMatches(m_view.RowAt(position), columns, values, options)) {
            Fire(BeforeScroll);
            ScrollTo(position, false, false, true);
            return true;
        }
    }
    return false;
}

// Finds the first row in view order that matches exactly, without moving the cursor. A wrong key
// count returns Null instead of throwing. One result field gives its value; several give an array.
Variant DataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
    CheckActive();
    const auto names = SplitFieldNames(keyFields);
    std::vector<int> columns;
    for (const auto& name : names) {
        Field& field = FieldByName(name);
        if (!field.IsDataField() || field.DataType() == FieldType::DataSet) {
            throw EDatabaseError("Lookup needs data fields as keys; '" + name + "' is not one");
        }
        columns.push_back(field.m_slot);
    }
    std::vector<Variant> values;
    if (names.size() == 1 && !keyValues.IsArray()) {
        values.push_back(keyValues);
    } else if (keyValues.IsArray() && keyValues.Length() == static_cast<int>(names.size())) {
        for (int i = keyValues.LowBound(); i <= keyValues.HighBound(); ++i) {
            values.push_back(keyValues.At(i));
        }
    } else {
        return Variant::Null();
    }
    std::vector<Field*> results;
    for (const auto& name : SplitFieldNames(resultFields)) {
        results.push_back(&FieldByName(name));
    }
    SyncView();
    for (uint32_t position = 0; position < m_view.Size(); ++position) {
        if (!RowMatches(m_view.RowAt(position), columns, values, 0)) {
            continue;
        }
        // Read through the row's read scope so that calculated results are
        // calculated for that row; the cursor does not move.
        ReadScope scope(*this, DisplayOf(position));
        std::vector<Variant> found;
        for (Field* field : results) {
            found.push_back(field->DataType() == FieldType::DataSet ? Variant::Null() : field->Value());
        }
        return found.size() == 1 ? found.front() : VarArrayOf(found);
    }
    return Variant::Null();
}

Bookmark DataSet::GetBookmark() const {
    // A pending insert has no bookmark, because its row is not in the view.
    if (!Active() || m_state == DataSetState::Insert) {
        return {};
    }
    return {CurrentRow()};
}

bool DataSet::BookmarkValid(const Bookmark& bookmark) const {
    if (!Active() || !bookmark.IsValid()) {
        return false;
    }
    SyncView();
    // A bookmark is valid only while its row is in the current view. A line of another master
    // record, for example, is not.
    return m_view.PositionOf(bookmark.Row) >= 0;
}

void DataSet::GotoBookmark(const Bookmark& bookmark) {
    CheckActive();
    CheckBrowseMode();
    SyncView();
    // An empty bookmark or a row missing from the view throws, and the cursor stays where it was.
    const int position = bookmark.IsValid() ? m_view.PositionOf(bookmark.Row) : -1;
    if (position < 0) {
        throw EDatabaseError("Record not found in " + m_name);
    }
    Fire(BeforeScroll);
    ScrollTo(static_cast<uint32_t>(position), false, false, true);
}

// ---- order ----

void DataSet::SetIndexFieldNames(std::string names) { ChangeOrder(std::move(names), {}); }

// Setting an index name clears the field-name order, and setting field names clears the index
// name.
void DataSet::SetIndexName(std::string name) { ChangeOrder({}, std::move(name)); }

// One order is active: field names or a named index. An order that cannot be
// built leaves the previous one in place.
void DataSet::ChangeOrder(std::string fieldNames, std::string indexName) {
    // On a closed set the names are just stored; a bad one throws at the next Open. Example: on an
    // open set, SetIndexName("X") with no such index throws after the previous names are restored
    // and their order rebuilt.
    std::string oldNames = std::exchange(m_indexFieldNames, std::move(fieldNames));
    std::string oldIndex = std::exchange(m_indexName, std::move(indexName));
    if (!Active()) {
        return;
    }
    CheckBrowseMode();
    try {
        RebuildOrder();
    } catch (...) {
        m_indexFieldNames = std::move(oldNames);
        m_indexName = std::move(oldIndex);
        RebuildOrder();
        throw;
    }
    RebuildView(true);
    DataEvent(DataEvent::DataSetChange);
}

// The first definition whose name matches, ignoring case.
const IndexDef* DataSet::FindIndexDef(std::string_view name) const {
    for (const IndexDef& def : m_indexDefs) {
        if (SameText(def.Name, name)) {
            return &def;
        }
    }
    return nullptr;
}

// A definition with the same name, ignoring case, is replaced. The view is re-sorted only if that
// index is the active one; new names are just added.
void DataSet::AddIndex(IndexDef def) {
    for (IndexDef& existing : m_indexDefs) {
        if (SameText(existing.Name, def.Name)) {
            existing = std::move(def);
            if (Active() && SameText(existing.Name, m_indexName)) {
                RebuildOrder();
                RebuildView(true);
                DataEvent(DataEvent::DataSetChange);
            }
            return;
        }
    }
    m_indexDefs.push_back(std::move(def));
}

// ---- change log ----

int DataSet::ChangeCount() const {
    // Counts from the top-level store, whichever level it is called on, and gives 0 when that
    // level is closed.
    const DataSet* top = TopLevel();
    return top->Active() && top->Store() ? changelog::CountChanges(*top->Store()) : 0;
}

UpdateStatus DataSet::GetUpdateStatus() const {
    // A pending insert reports Inserted, though its row is not logged until Post.
    if (m_state == DataSetState::Insert) {
        return UpdateStatus::Inserted;
    }
    const uint32_t row = CurrentRow();
    return row == kNoRow ? UpdateStatus::Unmodified : Store()->Status(row);
}

// Acts on the top-level set, whichever level it is called on: its edit is cancelled, its logged
// changes are undone, and every level is resynced.
void DataSet::CancelUpdates() {
    DataSet* top = TopLevel();
    top->CheckActive();
    if (top->IsEditing()) {
        top->Cancel();
    }
    changelog::CancelRows(*top->Store(), top->m_shared->TopRows);
    top->BumpVersion();
    top->RebuildView(true);
    top->DataEvent(DataEvent::DataSetChange);
    top->NotifyNested();
}

// Cancels a pending edit, then undoes the logged changes of the current row. It returns false when
// there is no current row or the row has no logged change.
bool DataSet::RevertRecord() {
    CheckActive();
    if (IsEditing()) {
        Cancel();
    }
    const uint32_t row = CurrentRow();
    if (row == kNoRow) {
        return false;
    }
    std::vector<uint32_t>* base = MutableBaseRows();
    if (!changelog::HasChanges(*Store(), row)) {
        return false;
    }
    // Journaled first, so a master Cancel can undo the revert as well.
    JournalLine(*Store(), row, -1);
    if (m_masterField) {
        const DataSet& master = m_masterField->DataSet();
        JournalLine(*master.Store(), master.CurrentRow(), m_masterField->m_slot);
    }
    changelog::RevertRow(*Store(), *base, row);
    BumpVersion();
    RebuildView(true);
    DataEvent(DataEvent::DataSetChange);
    NotifyNested();
    return true;
}

void DataSet::RestoreKept(const std::vector<changelog::Kept>& kept) {
    CheckActive();
    if (IsEditing()) {
        Cancel();
    }
    CheckParentState();
    {
        // The change watcher is silenced while kept values go back in, but master line journals
        // still keep each put-back.
        const TemporaryChange<changelog::ChangeWatcher*> quiet(m_changeWatcher, nullptr);
        for (const changelog::Kept& entry : kept) {
            JournalLine(*entry.Store, entry.Row, entry.Col);
            changelog::PutBack(entry);
        }
    }
    if (m_masterField) {
        m_masterField->DataSet().m_modified = true;
    }
    BumpVersion();
    RebuildView(true);
    DataEvent(DataEvent::DataSetChange);
    NotifyNested();
}

// Posts or cancels a pending edit, then folds every logged change of the top-level data into its
// rows, so ChangeCount falls to zero.
void DataSet::MergeChangeLog() {
    DataSet* top = TopLevel();
    top->CheckActive();
    top->CheckBrowseMode();
    changelog::Merge(*top->Store(), top->m_shared->TopRows, {}, "");
    top->BumpVersion();
    top->RebuildView(true);
    top->NotifyNested();
}

// Appends fetched rows to the top-level base rows. An unsorted view places the live ones at its
// end without a rebuild; a sorted view is rebuilt. Example: old size 10 and 3 live rows added
// gives an Inserted event for display positions 10 to 12.
void DataSet::RowsAppended(const std::vector<uint32_t>& rows) {
    if (rows.empty()) {
        return;
    }
    SyncView();
    const uint32_t oldSize = m_view.Size();
    auto& base = m_shared->TopRows;
    base.insert(base.end(), rows.begin(), rows.end());
    ++m_shared->Version;
    m_eof = false;
    if (!m_order.Empty()) {
        // Fetched rows fall anywhere in a sorted view.
        RebuildView(true);
        DataEvent(DataEvent::DataSetChange);
        return;
    }
    const RowStore& store = *Store();
    for (uint32_t row : rows) {
        if (!store.IsRemoved(row) && store.Status(row) != UpdateStatus::Deleted) {
            m_view.Place(store, row, m_view.Size(), m_order);
        }
    }
    // The view already holds the new rows, so it adopts the bumped version instead of rebuilding.
    m_viewVersion = m_shared->Version;
    // A pending append moves along to stay after the last row.
    if (m_state == DataSetState::Insert && m_appendPending) {
        m_pos = m_view.Size();
    }
    if (m_view.Size() > oldSize) {
        const uint32_t first = DisplayOf(oldSize);
        RowEvent({RowChangeKind::Inserted, first, first + (m_view.Size() - oldSize) - 1, first});
    }
}

// ---- clones ----

void DataSet::CloneCursor(DataSet& source, bool keepSettings) {
    // The clone shares the source's rows and version counters. m_isClone keeps its Close from
    // dropping them, and its fields are always rebuilt from the data on Open.
    source.CheckActive();
    if (Active()) {
        Close();
    }
    if (m_masterField) {
        SetDataSetField(nullptr);
    }
    m_isClone = true;
    m_fields.clear();
    m_hasPersistentFields = false;
    if (keepSettings) {
        m_indexDefs = source.m_indexDefs;
        m_indexFieldNames = source.m_indexFieldNames;
        m_indexName = source.m_indexName;
    } else {
        m_indexFieldNames.clear();
        m_indexName.clear();
    }
    // A clone of a nested set binds to the same master field and joins the master's nested list,
    // so it follows the master's record like the source does.
    if (source.m_masterField) {
        SetDataSetField(source.m_masterField);
        m_shared = source.m_shared;
        Open();
    } else {
        m_shared = source.m_shared;
        Open();
    }
}

} // namespace corvane::data
