/*
 * Builds the query for the attachment keys of one program and company, turns its answer into a
 * sorted list, and answers membership and removal by binary search over that order.
 */
#include "module/windows/AttachmentKeys.h"

#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"

#include <algorithm>

namespace corvane {

std::string TAttachmentKeys::LoadStatement(std::string_view programId, std::string_view companyId) {
    // Quoted, so that a code holding a quote cannot reach the rows of another program or company.
    return " SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = " + QuotedSql(std::string(programId)) +
           " AND CompanyID = " + QuotedSql(std::string(companyId));
}

std::string TAttachmentKeys::JoinKey(const std::vector<std::string>& values, std::string_view separator) {
    std::string key;
    for (size_t i = 0; i < values.size(); ++i) {
        // Example: {"A", "01"} with "|" gives "A|01"; an empty list gives "".
        key += (i ? std::string(separator) : std::string()) + values[i];
    }
    return key;
}

void TAttachmentKeys::Load(const Variant& rows) {
    m_keys.clear();
    if (!rows.IsArray()) {
        return;
    }
    for (const Variant& row : VarElements(rows)) {
        // An array row gives its lowest-bound element, an empty array an empty Variant; any other
        // row is taken whole.
        const Variant first = row.IsArray() ? (row.Length() > 0 ? row.At(row.LowBound()) : Variant()) : row;
        m_keys.push_back(VarToStr(first));
    }
    // Contains and Remove rely on this order; duplicates stay, and Remove erases all equal keys.
    std::sort(m_keys.begin(), m_keys.end());
}

bool TAttachmentKeys::Contains(const std::string& key) const {
    return std::binary_search(m_keys.begin(), m_keys.end(), key);
}

void TAttachmentKeys::Remove(const std::string& key) {
    const auto range = std::equal_range(m_keys.begin(), m_keys.end(), key);
    m_keys.erase(range.first, range.second);
}

} // namespace corvane
