/*
 * Puts read-only or hidden state on the dataset fields named in a semicolon list, and records each
 * field it protected. Reapply can then put the same state on fields created anew after a dataset
 * reopens. Protect finds each entry's dataset by a case-insensitive name and expands the field
 * part through RequiredFieldsOf.
 */
#include "module/windows/FieldProtection.h"

#include "module/windows/RecordRights.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <algorithm>

namespace corvane {

void TFieldProtection::ProtectField(data::Field& field, bool readOnly) {
    // Read-only protection leaves the field visible; the other kind hides it but leaves it
    // writable.
    if (readOnly) {
        field.SetReadOnly(true);
    } else {
        field.SetVisible(false);
    }
}

std::vector<data::Field*> TFieldProtection::Protect(std::string_view list, bool readOnly,
                                                    const std::vector<data::ClientDataSet*>& dataSets) {
    std::vector<data::Field*> protectedNow;
    for (const std::string& entry : SplitList(list, ';')) {
        const size_t colon = entry.find(':');
        // An entry without a colon names no dataset and is ignored.
        if (colon == std::string::npos) {
            continue;
        }
        data::ClientDataSet* target = nullptr;
        for (data::ClientDataSet* dataSet : dataSets) {
            // With two datasets of the same name, the later one in `dataSets` is used.
            if (SameText(dataSet->Name(), Trim(entry.substr(0, colon)))) {
                target = dataSet;
            }
        }
        if (!target) {
            continue;
        }
        for (const std::string& name :
             RequiredFieldsOf(std::string(target->Name()) + ":" + entry.substr(colon + 1), target->Name())) {
            data::Field* field = target->FindField(name);
            if (!field) {
                continue;
            }
            ProtectField(*field, readOnly);
            const Entry kept{target->Name(), field->FieldName(), readOnly};
            // An identical entry is kept once, but the same field may be kept both read-only and
            // hidden.
            if (std::find(m_entries.begin(), m_entries.end(), kept) == m_entries.end()) {
                m_entries.push_back(kept);
            }
            protectedNow.push_back(field);
        }
    }
    return protectedNow;
}

void TFieldProtection::Reapply(const std::vector<data::ClientDataSet*>& dataSets) const {
    for (const Entry& entry : m_entries) {
        for (data::ClientDataSet* dataSet : dataSets) {
            // Kept names are the datasets' own Name(), so an exact match finds them again.
            if (dataSet->Name() != entry.DataSet) {
                continue;
            }
            if (data::Field* field = dataSet->FindField(entry.Field)) {
                ProtectField(*field, entry.ReadOnly);
            }
        }
    }
}

} // namespace corvane
