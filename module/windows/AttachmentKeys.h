// The keys of the documents of one program and company that have
// attachments, as the window caches them: loaded from the ATTACH rows through
// the host's SQL, kept sorted, and searched by binary search with the same
// comparison that sorted them, so the indicator follows the current record
// without asking the server on every move.
#pragma once

#include "platform/variant/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TAttachmentKeys {
public:
    // The statement that reads the distinct keys of a program's and company's rows.
    static std::string LoadStatement(std::string_view programId, std::string_view companyId);
    // A document's attachment key: its key values joined by `separator`, none after the last.
    static std::string JoinKey(const std::vector<std::string>& values, std::string_view separator);

    void Clear() { m_keys.clear(); }
    // Takes element 0 of every row of a "SimpleSql" answer, in row order, then sorts them; an
    // answer that is not an array (no rows) leaves the list empty.
    void Load(const Variant& rows);
    bool Contains(const std::string& key) const;
    void Remove(const std::string& key);
    const std::vector<std::string>& Keys() const { return m_keys; }

private:
    std::vector<std::string> m_keys;
};

} // namespace corvane
