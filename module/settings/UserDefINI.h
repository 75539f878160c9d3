// TUserDefIni, the per-workstation defaults kept in "UserDef.ini" in the
// client folder: section "VoucherFormatDef" holds the default voucher print
// format of a report program for a document key, under the name program +
// "_" + key, with every "=" of the key written as "$EQUAL$".
#pragma once

#include "module/util/NameValueList.h"

#include <string>
#include <string_view>

namespace corvane {

class TUserDefIni {
public:
    // The file in the client folder of the client configuration.
    TUserDefIni();
    // The file at `path` (tests, and callers that know the folder).
    explicit TUserDefIni(std::string path);

    static constexpr std::string_view kNone = "<New>";

    void Reload();
    // "<New>" when there is no default.
    std::string GetDefault(std::string_view program, std::string_view key) const;
    // Writes the default, or deletes it when `value` is "<New>" in any letter case; reloads.
    void SetDefault(std::string_view program, std::string_view key, std::string_view value);
    // Deletes the default from the file (the list is not reloaded).
    void DeleteDefault(std::string_view program, std::string_view key);

    static std::string KeyName(std::string_view program, std::string_view key);
    const std::string& FileName() const { return m_path; }
    const NameValueList& Entries() const { return m_entries; }

private:
    std::string m_path;
    NameValueList m_entries;
};

} // namespace corvane
