/*
 * Lists a print program's voucher formats from WARRANT, and reads or stores a document key's
 * default format through TUserDefIni, where an empty default is written as kNone and read back as
 * empty.
 */
#include "module/windows/VoucherFormats.h"

#include "module/settings/UserDefINI.h"
#include "platform/sys/SysUtils.h"

namespace corvane {

std::string TVoucherFormats::ListSql() const {
    // Both sides upper-cased make this a case-insensitive substring match on NT001.
    return "select NT001,NT002 from WARRANT where UPPER(NT001) like " +
           QuotedSql("%" + UpperCase(m_printProgram) + "%") + " order by NT002";
}

std::string TVoucherFormats::DefaultFor(const std::string& key) const {
    std::string name;
    try {
        name = TUserDefIni().GetDefault(m_printProgram, key);
    } catch (const std::exception&) {
        return {}; // an unreadable file has no defaults
    }
    return SameText(name, TUserDefIni::kNone) ? std::string() : name;
}

void TVoucherFormats::SetDefaultFor(const std::string& key, const std::string& name) const {
    TUserDefIni().SetDefault(UpperCase(m_printProgram), key, name.empty() ? std::string(TUserDefIni::kNone) : name);
}

} // namespace corvane
