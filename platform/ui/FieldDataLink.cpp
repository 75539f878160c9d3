/*
 * Binds a control to one named field of the link's dataset and passes the link's notifications on
 * to its callbacks. A new name, opening, closing or a new layout looks the field up again and
 * drops pending input; UpdateData hands pending input to OnUpdateData once.
 */
#include "platform/ui/FieldDataLink.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

namespace corvane::ui {

void FieldDataLink::SetFieldName(std::string name) {
    if (m_fieldName != name) {
        m_fieldName = std::move(name);
        BindField();
    }
}

void FieldDataLink::BindField() {
    data::DataSet* dataSet = GetDataSet();
    // Null while the dataset is closed or no name is set, so CanModify and UpdateData then do
    // nothing.
    m_field = Active() && !m_fieldName.empty() ? dataSet->FindField(m_fieldName) : nullptr;
    m_modified = false;
    if (OnDataChange) {
        OnDataChange();
    }
}

bool FieldDataLink::CanModify() const {
    return !ReadOnly && m_field && !m_field->ReadOnly() && Active();
}

bool FieldDataLink::Modify() {
    if (!CanModify()) {
        return false;
    }
    // Edit is tried only outside edit; a refusal leaves no input marked.
    if (!Editing() && !Edit()) {
        return false;
    }
    m_modified = true;
    return true;
}

void FieldDataLink::Reset() {
    m_modified = false;
    if (OnDataChange) {
        OnDataChange();
    }
}

void FieldDataLink::ActiveChanged() {
    BindField();
    if (OnActiveChange) {
        OnActiveChange();
    }
}

void FieldDataLink::LayoutChanged() { BindField(); }

void FieldDataLink::RecordChanged(data::Field* field) {
    // A null field means the whole record changed; a change of another field is ignored.
    if (field && field != m_field) {
        return;
    }
    m_modified = false;
    if (OnDataChange) {
        OnDataChange();
    }
}

void FieldDataLink::ValueStored(uint32_t /*row*/, data::Field* field) { RecordChanged(field); }

void FieldDataLink::EditingChanged() {
    if (OnEditingChange) {
        OnEditingChange();
    }
}

void FieldDataLink::UpdateData() {
    if (m_modified && m_field) {
        if (OnUpdateData) {
            OnUpdateData();
        }
        m_modified = false;
    }
}

} // namespace corvane::ui
