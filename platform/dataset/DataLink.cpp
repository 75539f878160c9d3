/*
 * Keeps a control's link to a dataset in step: it registers with a DataSource and turns each
 * DataChange into the overridable hooks. It also tracks a window of BufferCount display positions
 * from m_first, and whether the dataset is being edited through this link.
 */
#include "platform/dataset/DataLink.h"

#include "platform/dataset/DataSet.h"
#include "platform/sys/ScopeGuard.h"

#include <algorithm>

namespace corvane::data {

DataLink::~DataLink() {
    if (m_dataSource) {
        m_dataSource->RemoveLink(this);
    }
}

void DataLink::SetDataSource(DataSource* source) {
    if (m_dataSource == source) {
        return;
    }
    if (m_dataSource) {
        m_dataSource->RemoveLink(this);
    }
    m_dataSource = source;
    if (m_dataSource) {
        m_dataSource->AddLink(this);
    }
    // After any change of source the window, the editing flag and ActiveChanged follow in that
    // order, so the hook sees the new window.
    UpdateWindow();
    UpdateEditing();
    ActiveChanged();
}

DataSet* DataLink::GetDataSet() const { return m_dataSource ? m_dataSource->GetDataSet() : nullptr; }

bool DataLink::Active() const {
    DataSet* dataSet = GetDataSet();
    return dataSet && dataSet->Active() && m_dataSource->Enabled();
}

void DataLink::SetBufferCount(int count) {
    m_bufferCount = std::max(1, count);
    UpdateWindow();
}

// Keeps the window of rows around the current record, moving it as little as it can.
void DataLink::UpdateWindow() {
    DataSet* dataSet = GetDataSet();
    if (!Active()) {
        m_first = 0;
        return;
    }
    const int size = static_cast<int>(dataSet->DisplayCount());
    const int current = static_cast<int>(dataSet->DisplayPosition());
    // Moves the window only as far as needed: with BufferCount 10 and m_first 0, current 12 gives
    // m_first 3 (rows 3 to 12), and current 2 then gives m_first 2. The clamp keeps a full window
    // where rows allow; 8 rows and 10 buffers give 0.
    if (current < m_first) {
        m_first = current;
    } else if (current >= m_first + m_bufferCount) {
        m_first = current - m_bufferCount + 1;
    }
    m_first = std::clamp(m_first, 0, std::max(0, size - m_bufferCount));
}

int DataLink::ActiveRecord() const {
    DataSet* dataSet = GetDataSet();
    return Active() ? static_cast<int>(dataSet->DisplayPosition()) - m_first : 0;
}

int DataLink::RecordCount() const {
    DataSet* dataSet = GetDataSet();
    if (!Active()) {
        return 0;
    }
    // 25 rows, m_first 20 and BufferCount 10 give 5.
    return std::clamp(static_cast<int>(dataSet->DisplayCount()) - m_first, 0, m_bufferCount);
}

void DataLink::SetActiveRecord(int index) {
    if (DataSet* dataSet = GetDataSet(); dataSet && Active()) {
        dataSet->SetReadPosition(static_cast<uint32_t>(m_first + index));
    }
}

void DataLink::RestoreActiveRecord() {
    if (DataSet* dataSet = GetDataSet()) {
        // kNoRow ends the read position SetActiveRecord set.
        dataSet->SetReadPosition(kNoRow);
    }
}

bool DataLink::Edit() {
    DataSet* dataSet = GetDataSet();
    if (!Active() || ReadOnly) {
        return false;
    }
    if (dataSet->State() == DataSetState::Browse) {
        dataSet->Edit();
    }
    // m_editing changes only in UpdateEditing, so this is true only when the link was editing
    // already or the dataset's state notice reached it during Edit.
    return m_editing;
}

void DataLink::UpdateRecord() {
    // FieldChange notices raised while the control writes its own input skip RecordChanged, so the
    // control is not reloaded mid-update.
    const TemporaryChange updating(m_updating, true);
    UpdateData();
}

void DataLink::UpdateEditing() {
    DataSet* dataSet = GetDataSet();
    const bool editing = Active() && !ReadOnly && dataSet->IsEditing();
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void DataLink::Notify(const DataChange& change) {
    // Events that can move the current row update the window before their hook runs, so
    // ActiveRecord is current inside it.
    switch (change.Event) {
    case DataEvent::ActiveChange:
        UpdateWindow();
        UpdateEditing();
        ActiveChanged();
        break;
    case DataEvent::UpdateState:
        UpdateEditing();
        break;
    case DataEvent::FieldChange:
        if (!m_updating) {
            RecordChanged(change.ChangedField);
        }
        break;
    case DataEvent::RecordChange:
        RecordChanged(nullptr);
        break;
    case DataEvent::DataSetChange:
        UpdateWindow();
        DataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        UpdateWindow();
        DataSetScrolled(change.Distance);
        break;
    case DataEvent::LayoutChange:
        LayoutChanged();
        break;
    case DataEvent::UpdateRecord:
        UpdateRecord();
        break;
    case DataEvent::CheckBrowseMode:
        CheckBrowseMode();
        break;
    case DataEvent::RowsChange:
        UpdateWindow();
        NotifyRows(change.Rows);
        break;
    }
}

void DataLink::NotifyRows(const RowChange& change) {
    switch (change.Kind) {
    case RowChangeKind::Inserted:
        RowsInserted(change.First, change.Last);
        break;
    case RowChangeKind::Removed:
        RowsRemoved(change.First, change.Last);
        break;
    case RowChangeKind::Changed:
        // A stored value of one field goes to ValueStored for row First; any other change goes to
        // RowsChanged.
        if (change.Stored) {
            ValueStored(change.First, change.Stored);
        } else {
            RowsChanged(change.First, change.Last);
        }
        break;
    case RowChangeKind::Moved:
        RowMoved(change.First, change.To);
        break;
    }
}

} // namespace corvane::data
