// The data link of a control bound to one field of a data source.
//
// The control hears when the field's value may have changed (the record
// moved, the field changed, the rows changed), when the dataset starts or
// stops editing, and when the dataset wants pending input written into the
// record. Modified marks typed input that is not yet written; Reset drops it
// and shows the field again.
#pragma once

#include "platform/dataset/DataLink.h"

#include <functional>
#include <string>

namespace corvane::data {
class Field;
}

namespace corvane::ui {

class FieldDataLink : public data::DataLink {
public:
    const std::string& FieldName() const { return m_fieldName; }
    void SetFieldName(std::string name);
    // The bound field; null while the dataset is closed or has no such field.
    data::Field* GetField() const { return m_field; }

    bool Modified() const { return m_modified; }
    // Typed input that must reach the record. Puts the dataset into edit; false when it cannot.
    bool Modify();
    // Drops typed input and shows the field's value again.
    void Reset();
    // True when the field can be changed through this link.
    bool CanModify() const;

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(data::Field* field) override;
    // Only the bound field's own stored value is shown again.
    void ValueStored(uint32_t row, data::Field* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void BindField();

    std::string m_fieldName;
    data::Field* m_field = nullptr;
    bool m_modified = false;
};

} // namespace corvane::ui
