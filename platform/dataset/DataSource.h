// A data source joins a dataset to the controls that show it: the dataset
// sends every change through its data sources, in the order they were joined,
// and each data source passes it on to its data links in the order they were
// joined.
#pragma once

#include "platform/dataset/ListenerList.h"

#include <cstdint>
#include <functional>

namespace corvane::data {

class DataLink;
class DataSet;
class Field;

// The notifications a dataset sends to its data sources.
enum class DataEvent {
    FieldChange,     // a field of the current record changed (DataChange::ChangedField)
    RecordChange,    // the current record changed as a whole
    DataSetChange,   // the rows or their order changed: show everything again
    DataSetScroll,   // the cursor moved (DataChange::Distance)
    RowsChange,      // some rows changed (DataChange::Rows)
    LayoutChange,    // fields were added, moved, shown or hidden
    UpdateRecord,    // controls: write your pending input into the record
    UpdateState,     // the dataset's state changed
    CheckBrowseMode, // the dataset is about to leave edit or insert
    ActiveChange,    // the dataset opened or closed
};

// Which rows of a dataset changed, in display positions (the record being
// inserted counts as a row, see DataSet.h). Sent after the change.
enum class RowChangeKind {
    Inserted, // rows First..Last appeared; the rows from First on moved down
    Removed,  // rows First..Last (as numbered before) went away
    Changed,  // the values of rows First..Last changed in place
    Moved,    // the row at First now stands at To (positions after the move)
};

struct RowChange {
    RowChangeKind Kind = RowChangeKind::Changed;
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t To = 0;
    // Set when the change is one stored value of the current record (row First, Kind Changed): the
    // field that took it. Links that show that record alone need hear only this field.
    Field* Stored = nullptr;
};

// One notification from a dataset, told to its data sources and by them to their links.
struct DataChange {
    DataEvent Event = DataEvent::RecordChange;
    Field* ChangedField = nullptr; // FieldChange
    int Distance = 0;              // DataSetScroll: rows the cursor moved, negative upwards
    RowChange Rows;                // RowsChange
};

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(DataSet* dataSet) { SetDataSet(dataSet); }
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    DataSet* GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // Called with the changed field, or null when the record or the rows changed.
    std::function<void(Field* field)> OnDataChange;
    std::function<void()> OnStateChange;
    std::function<void()> OnUpdateData;

    // Sent by the dataset; OnDataChange hears a change of rows as a change of the record.
    void Notify(const DataChange& change);

  private:
    friend class DataLink;
    friend class DataSet;
    void AddLink(DataLink* link);
    void RemoveLink(DataLink* link);

    DataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    ListenerList<DataLink> m_links;
};

} // namespace corvane::data
