#include "workcenter/DocumentLinks.h"

#include "contracts/HostDataContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

namespace corvane::host {

namespace data = contract::hostdata;

bool SplitLink(const std::string& link, std::string& title, std::string& address) {
    // <A href="address">title</A>
    const size_t hrefAt = link.find("href=\"");
    const size_t hrefEnd = hrefAt == std::string::npos ? std::string::npos : link.find('"', hrefAt + 6);
    const size_t titleAt = hrefEnd == std::string::npos ? std::string::npos : link.find('>', hrefEnd);
    const size_t titleEnd = titleAt == std::string::npos ? std::string::npos : link.find("</", titleAt);
    if (titleEnd == std::string::npos) {
        return false;
    }
    address = link.substr(hrefAt + 6, hrefEnd - hrefAt - 6);
    title = link.substr(titleAt + 1, titleEnd - titleAt - 1);
    return true;
}

std::string LinkNotice(const std::string& link) {
    std::string title;
    std::string address;
    return SplitLink(link, title, address) ? title + "\n" + address : link;
}

bool ParseDocumentLink(const std::string& address, DocumentLink& link) {
    const std::string scheme = "pendex://Zenfor/";
    if (address.rfind(scheme, 0) != 0) {
        return false;
    }
    const std::string rest = address.substr(scheme.size());
    const size_t companyEnd = rest.find('/');
    const size_t programEnd = companyEnd == std::string::npos ? std::string::npos : rest.find('/', companyEnd + 1);
    const std::string query = "/query/";
    if (programEnd == std::string::npos || rest.compare(programEnd, query.size(), query) != 0) {
        return false;
    }
    link.Company = rest.substr(0, companyEnd);
    link.Program = UpperCase(rest.substr(companyEnd + 1, programEnd - companyEnd - 1));
    const std::string keys = rest.substr(programEnd + query.size());
    link.Keys = SplitText(keys, "||");
    return !link.Company.empty() && !link.Program.empty() && !keys.empty();
}

std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys) {
    const Variant fields = CompanyData(session, data::ProgramKeys, {Variant(program)});
    if (fields.IsEmptyOrNull()) {
        return {};
    }
    const std::vector<std::string> names = SplitText(VarToStr(fields), ",");
    std::string condition;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string field = Trim(names[i]);
        if (field.empty() || i >= keys.size()) {
            return {};
        }
        condition += (condition.empty() ? "" : " AND ") + field + "=" +
                     QuotedSql(codepage::FromUtf8(keys[i], session.CodePage));
    }
    return condition;
}

} // namespace corvane::host
