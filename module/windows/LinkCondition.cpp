#include "module/windows/LinkCondition.h"

#include "platform/sys/SysUtils.h"

namespace corvane {

std::optional<std::string> BuildLinkCondition(const TLinkDefinition& link, const std::string& v1,
                                              const std::string& v2, int sqlType) {
    const bool sameSource = link.SourceField1 == link.SourceField2;
    const bool sameTarget = link.TargetField1 == link.TargetField2;
    const std::string& t1 = link.TargetField1;
    const std::string& t2 = link.TargetField2;
    const std::string& x = link.Separator;
    const bool blank1 = Trim(v1).empty();
    const bool blank2 = Trim(v2).empty();
    if (sameSource && sameTarget) {
        if (blank1) {
            return std::nullopt;
        }
        return t1 + "='" + v1 + "'";
    }
    if (!sameSource && !sameTarget) {
        if (blank1 && blank2) {
            return std::nullopt;
        }
        return t1 + "='" + v1 + "' and " + t2 + "='" + v2 + "'";
    }
    if (!sameSource && sameTarget) {
        if (blank1 && blank2) {
            return std::nullopt;
        }
        return t1 + "='" + v1 + x + v2 + "'";
    }
    // One source field feeding two target fields.
    if (!x.empty()) {
        const size_t at = v1.find(x);
        const std::string a = at == std::string::npos ? v1 : v1.substr(0, at);
        const std::string b = at == std::string::npos ? std::string() : v1.substr(at + x.size());
        if (Trim(a).empty() && Trim(b).empty()) {
            return std::nullopt;
        }
        if (sqlType == 0) {
            return "SUBSTRING(" + t1 + ",1," + std::to_string(a.size()) + ")" + "+'" + x + "'+SUBSTRING(" +
                   t2 + ",1," + std::to_string(b.size()) + ")='" + a + x + b + "'";
        }
        return t1 + "||'" + x + "'||" + t2 + "='" + a + x + b + "'";
    }
    if (blank1) {
        return std::nullopt;
    }
    return t1 + (sqlType == 0 ? "+" : "||") + t2 + "='" + v1.substr(0, 15) + "'";
}

} // namespace corvane
