/*
 * Keeps a data source's place in its dataset's list of sources and passes each notification first
 * to the source's own handlers, then to every link. Both SetDataSet and SetEnabled announce
 * ActiveChange. A disabled source still passes ActiveChange on but drops every other event.
 */
#include "platform/dataset/DataSource.h"

#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSet.h"

namespace corvane::data {

DataSource::~DataSource() {
    // Leaving the dataset first takes this source off the dataset's list, so the dataset can no
    // longer reach it. When a dataset was set, the links still hear that ActiveChange before they
    // are cut loose below.
    SetDataSet(nullptr);
    m_links.ForEachPresent([](DataLink& link) { link.m_dataSource = nullptr; });
}

void DataSource::SetDataSet(DataSet* dataSet) {
    // Setting the same dataset again does nothing and sends no ActiveChange.
    if (m_dataSet == dataSet) {
        return;
    }
    if (m_dataSet) {
        m_dataSet->m_sources.Remove(this);
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->m_sources.Add(this);
    }
    Notify({DataEvent::ActiveChange});
}

void DataSource::SetEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Notify({DataEvent::ActiveChange});
    }
}

void DataSource::AddLink(DataLink* link) { m_links.Add(link); }

void DataSource::RemoveLink(DataLink* link) { m_links.Remove(link); }

void DataSource::Notify(const DataChange& change) {
    // ActiveChange gets through even while the source is disabled, so links still learn that the
    // source was attached, detached or switched.
    if (!m_enabled && change.Event != DataEvent::ActiveChange) {
        return;
    }
    // Held from the first handler on: one may destroy this source.
    ListenerList<DataLink>::Telling telling(m_links);
    switch (change.Event) {
    case DataEvent::UpdateState:
        if (OnStateChange) {
            OnStateChange();
        }
        break;
    case DataEvent::FieldChange:
        if (OnDataChange) {
            OnDataChange(change.ChangedField);
        }
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::RowsChange:
    case DataEvent::LayoutChange:
        if (OnDataChange) {
            OnDataChange(nullptr);
        }
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData) {
            OnUpdateData();
        }
        break;
    default:
        break;
    }
    // Links hear each change only after the source's own handler has run for it.
    telling.Tell([&](DataLink& link) { link.Notify(change); });
}

} // namespace corvane::data
