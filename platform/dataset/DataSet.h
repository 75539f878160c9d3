// A dataset: a cursor over rows held in memory, with fields, the record
// states browse, edit and insert, events, data links, indexes, bookmarks,
// nested datasets, clones and a change log.
//
// Every public operation has the same shape: check, before-event, the work,
// the new state, notify the data links, after-event. The state changes in one
// place (SetState). Notifications go to the data sources in the order they
// were joined; while controls are disabled (a counter) none is sent, and the
// last EnableControls sends one refresh.
//
// Rows live in a RowStore shared with clones. A nested dataset is bound to a
// nested-dataset field of its master and shows the lines of the master's
// current record; changing a line puts a browsing master into edit, and
// cancelling the master's edit undoes the line changes made since (a line's
// image is kept when the line first changes, so editing a master copies none
// of its lines). A pending line edit or insert is a change of the master:
// every move of the master posts it first (CheckBrowseMode), and a line that
// cannot be posted stops the move with its error. Changes of rows and lines
// are kept in the change log of the top-level rows (status and original
// values per row) until they are merged or cancelled.
//
// Display positions. A grid shows the view with the record being inserted at
// the cursor: DisplayCount() counts it, and a position at or after the
// cursor's is one row further down than in the view. Row-level notifications
// (RowChange, see DataSource.h), ReadScope and RecordPosition speak display
// positions. Inserting, posting, cancelling and deleting one record tell the
// links only that row; "everything changed" (DataSetChange) is sent only when
// the order or the content changed as a whole (open, reorder, the master
// moved, changes applied or cancelled, packets fetched into a sorted view).
#pragma once

#include "platform/dataset/DataSetErrors.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DataView.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/RowStore.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::data {

namespace changelog {
class ChangeWatcher;
class LineJournal;
struct Kept;
} // namespace changelog

using DataSetNotify = std::function<void(DataSet& dataSet)>;

enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

// A saved cursor position: the id of a row.
struct Bookmark {
    uint32_t Row = kNoRow;
    bool IsValid() const { return Row != kNoRow; }
};

// The rows a dataset shares with its clones and its nested datasets.
struct SharedRows {
    std::unique_ptr<RowStore> Store;
    std::vector<uint32_t> TopRows;
    // Incremented on every change of which rows exist or where they stand, so
    // that cursors sharing the rows rebuild their views: Version for the
    // top-level rows, LineVersion for the lines of every nested level (a
    // posted line does not make the master views sort again).
    uint64_t Version = 0;
    uint64_t LineVersion = 0;
};

class DataSet {
public:
    explicit DataSet(std::string name = {});
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // ---- fields ----
    // A persistent field, declared before the dataset opens. A dataset with
    // persistent fields shows only those; otherwise it makes one per column.
    Field& AddField(std::string name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int index) const;
    Field* FindField(std::string_view name) const;
    // Throws EDatabaseError naming the field when it is missing.
    Field& FieldByName(std::string_view name) const;

    // ---- opening and closing ----
    void Open();
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // An empty dataset from the persistent data fields (no provider).
    void CreateDataSet();
    // Opens on the rows of an encoded data packet.
    void SetData(std::string_view packet);
    // The current rows (with their lines) as an encoded data packet.
    std::string Data() const;

    // Binds this dataset to a nested-dataset field of its master.
    void SetDataSetField(Field* field);
    Field* DataSetField() const { return m_masterField; }

    // Edit or Insert: a record is being changed or added.
    bool IsEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    DataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // 1-based; 0 when empty, -1 for a record being inserted.
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0 && m_state != DataSetState::Insert; }

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    // Asks the controls to write pending input (edit and insert only).
    void UpdateRecord();
    // Writes one data field of the current record straight into its row, in Browse, as an edit
    // and a post of that one value would leave the rows, without the edit: no events, no edit
    // buffer, no field handlers. The change log keeps the row's original, a master being edited
    // keeps the line for its cancel, the row moves when the order asks it and the links hear
    // that the row changed. For bulk corrections made by code (stamps, copied keys).
    void SetStoredValue(Field& field, const Variant& value);

    // ---- finding ----
    // Fields are ";"-separated; several values come as an array.
    bool Locate(std::string_view keyFields, const Variant& keyValues, unsigned options = 0);
    Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields);
    // Whether a record of this level other than the one in row `exceptRow` holds `values` in the data
    // fields `fields`, an empty text matching an empty field. It compares the stored values where they
    // lie, over the rows under the cursor's master whatever the order or filter, without moving the
    // cursor or running a handler: a check of a new line against a long document's lines reads no
    // record. False when a field is not a data field of this dataset.
    bool HoldsElsewhere(const std::vector<const Field*>& fields, const std::vector<Variant>& values,
                        uint32_t exceptRow) const;
    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark& bookmark);
    bool BookmarkValid(const Bookmark& bookmark) const;

    // ---- order ----
    const std::string& IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(std::string names);
    const std::string& IndexName() const { return m_indexName; }
    void SetIndexName(std::string name);
    std::vector<IndexDef>& IndexDefs() { return m_indexDefs; }
    const IndexDef* FindIndexDef(std::string_view name) const;
    // Adds or replaces an index definition.
    void AddIndex(IndexDef def);

    // ---- controls and constraints ----
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void DisableConstraints() { ++m_constraintsOff; }
    void EnableConstraints();
    bool ConstraintsDisabled() const { return m_constraintsOff > 0; }

    // ---- change log (kept by the top-level dataset for every level) ----
    int ChangeCount() const;
    UpdateStatus GetUpdateStatus() const;
    // Undoes every change since the rows were read or last merged.
    void CancelUpdates();
    // Undoes the changes of the current record (and its lines); false when it had none.
    bool RevertRecord();
    // Accepts every change as read (as after a successful apply).
    void MergeChangeLog();

    // ---- edit history ----
    // The watcher hears of every change this dataset makes to its rows and to its master's line
    // list, before it is made (null: none).
    void SetChangeWatcher(changelog::ChangeWatcher* watcher) { m_changeWatcher = watcher; }
    changelog::ChangeWatcher* ChangeWatcher() const { return m_changeWatcher; }
    // Puts rows and line lists back as they were kept, in the order given, as one change of the
    // rows: a pending edit is cancelled first, the master goes into edit (a master being edited
    // keeps what they held for its cancel), the watcher hears nothing of it, and the links hear
    // that everything changed. The cursor stays on its row where that row remains.
    void RestoreKept(const std::vector<changelog::Kept>& kept);

    // A cursor of its own on the rows of `source`: a new row of either is seen by
    // the other at once. With keepSettings the order is copied too.
    void CloneCursor(DataSet& source, bool keepSettings = false);

    // ---- events ----
    DataSetNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    DataSetNotify BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    DataSetNotify OnNewRecord, OnCalcFields;

    // ---- for grids: display positions (see the top of this file) ----
    // The rows a grid shows: the view plus the record being inserted.
    uint32_t DisplayCount() const;
    // The current record's display position (the new record's while inserting).
    uint32_t DisplayPosition() const;
    // The display position of a bookmarked record, or -1 when it is not in the
    // view; answered from an index of the view, not by a walk over it.
    int RecordPosition(const Bookmark& bookmark) const;
    // The bookmark of the record at a display position (none for the record
    // being inserted or past the end), for selections kept across moves.
    Bookmark BookmarkAt(uint32_t displayPosition) const;

    // Reads the fields of the record at a display position while it lives,
    // without moving the cursor; the record being edited or inserted reads its
    // edit buffer. The read position in force before comes back when the scope
    // ends, also when a get-text or calculation handler throws. Scopes nest.
    // Calculated fields are calculated once for the row read and again after
    // any change the dataset announces.
    class ReadScope {
    public:
        ReadScope(DataSet& dataSet, uint32_t displayPosition);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        DataSet& m_dataSet;
        uint32_t m_saved;
    };

    // ---- for fields, data links and the client dataset ----
    void DataEvent(DataEvent event);
    // Tells the data sources that a field of the current record changed.
    void FieldEvent(Field& field);
    // Tells the data sources which rows changed (display positions).
    void RowEvent(const RowChange& change);
    uint32_t CurrentRow() const;
    RowStore* Store() const;
    std::shared_ptr<SharedRows> Shared() const { return m_shared; }
    // The rows of the view (without a record being inserted).
    uint32_t ViewSize() const;
    // Data links read another row by display position (kNoRow: the current
    // record); prefer ReadScope, which restores the previous position.
    void SetReadPosition(uint32_t position);
    uint32_t ReadPosition() const { return m_readPos; }
    uint32_t Position() const { return m_pos; }

protected:
    // Fills the shared rows when the dataset opens; the base class needs rows
    // given by CreateDataSet or SetData.
    virtual void OpenData();
    // Asked when the cursor runs past the last row (all: for Last); answers
    // whether rows were added. The client dataset fetches packets here.
    virtual bool FetchOnDemandRows(bool /*all*/) { return false; }
    // Attaches shared rows and makes the fields.
    void AttachRows(std::shared_ptr<SharedRows> shared);
    // Rows appended to the top level (a fetched packet); tells the links.
    void RowsAppended(const std::vector<uint32_t>& rows);
    DataSet* TopLevel();
    const DataSet* TopLevel() const;
    // Tells every cursor on the rows that they changed.
    void BumpVersion();
    // Shows the rows again after they changed underneath, staying on the current row where it remains.
    void Resync();
    void CheckActive() const;

private:
  // The one way a change reaches the data sources (none while the controls are disabled).
  void Tell(const DataChange& change);
  friend class Field;
  friend class DataSource;

  // State machine and notification.
  void SetState(DataSetState state);
  void CheckEditing(const char* what) const;
  void Fire(const DataSetNotify& event);
  void ScrollTo(uint32_t position, bool bof, bool eof, bool events);

  // Fields.
  void BindFields();
  void RemoveDynamicFields();
  // Drops a field object; nested datasets bound to it are closed and unbound.
  void ReleaseField(std::unique_ptr<Field> field);
  Variant ReadValue(const Field& field) const;
  void WriteValue(Field& field, const Variant& value);
  void CalculateFields(uint32_t row) const;
  void ClearBuffers();

  // Rows and views.
  const std::vector<uint32_t>& BaseRows() const;
  std::vector<uint32_t>* MutableBaseRows();
  const RowComparator& Order() const;
  // The version counter of this dataset's level in the shared rows.
  uint64_t& LevelVersion() const;
  // Keeps the image of a line (or of a line list: col >= 0) in the journal
  // of every master above that is being edited, before the line changes.
  void JournalLine(RowStore& store, uint32_t row, int col);
  uint32_t DisplayOf(uint32_t viewPosition) const;
  void RebuildOrder();
  void ChangeOrder(std::string fieldNames, std::string indexName);
  void SyncView() const;
  void RebuildView(bool keepRow) const;
  uint32_t RowForRead() const;
  bool ReadsEditBuffer() const;
  void MasterChanged();
  void CheckParentState();
  void NotifyNested();
  bool RowMatches(uint32_t row, const std::vector<int>& columns, const std::vector<Variant>& values,
                  unsigned options) const;

  std::string m_name;
  std::vector<std::unique_ptr<Field>> m_fields;
  // Dynamic nested-dataset fields kept across a close because nested
  // datasets are bound to them; the next open takes them back by name.
  std::vector<std::unique_ptr<Field>> m_parkedFields;
  bool m_hasPersistentFields = false;
  ListenerList<DataSource> m_sources;

  DataSetState m_state = DataSetState::Inactive;
  bool m_modified = false;
  bool m_bof = true;
  bool m_eof = true;
  int m_disableCount = 0;
  bool m_stateChangedWhileDisabled = false;
  int m_constraintsOff = 0;

  std::shared_ptr<SharedRows> m_shared;
  Field* m_masterField = nullptr;
  std::vector<DataSet*> m_nestedSets;
  bool m_isClone = false;

  // The view, rebuilt lazily when the shared rows' version moves on.
  mutable DataView m_view;
  mutable uint64_t m_viewVersion = ~0ULL;
  mutable uint32_t m_viewMasterRow = kNoRow;
  mutable uint32_t m_pos = 0;
  uint32_t m_readPos = kNoRow;

  std::string m_indexFieldNames;
  std::string m_indexName;
  std::vector<IndexDef> m_indexDefs;
  RowComparator m_order;

  // Edit and insert.
  std::vector<Variant> m_buffer;
  uint32_t m_editRow = kNoRow;
  bool m_appending = false;
  bool m_appendPending = false;
  std::unique_ptr<changelog::LineJournal> m_lineJournal;
  changelog::ChangeWatcher* m_changeWatcher = nullptr;

  // Calculated fields of the row last read.
  mutable std::vector<Variant> m_calcValues;
  mutable uint32_t m_calcRow = kNoRow;
  mutable bool m_calcValid = false;
  mutable bool m_calculating = false;
};

} // namespace corvane::data
