/*
 * Reads the links that programs hand to the host and turns a document address into the filter that
 * opens its program on one document. ParseDocumentLink splits the address into company, program
 * and key text. CheckDocumentLink then checks the company against the session and the program's
 * permission through CompanyData. When the key text is a condition, KeyValuesOfCondition reads it
 * back into the program's key values, and DocumentCondition builds the filter from the catalogued
 * key fields, so the filter is always written here from field names and quoted values.
 */
#include "workcenter/DocumentLinks.h"

#include "contracts/HostDataContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <QUrl>

#include <cctype>

namespace corvane::host {

namespace data = contract::hostdata;

bool SplitLink(const std::string& link, std::string& title, std::string& address) {
    // <A href="address">title</A>
    const size_t hrefAt = link.find("href=\"");
    // Each search starts where the previous one ended, and npos carries through, so the one check
    // on titleEnd covers any missing piece; 6 is the length of `href="`.
    const size_t hrefEnd = hrefAt == std::string::npos ? std::string::npos : link.find('"', hrefAt + 6);
    const size_t titleAt = hrefEnd == std::string::npos ? std::string::npos : link.find('>', hrefEnd);
    const size_t titleEnd = titleAt == std::string::npos ? std::string::npos : link.find("</", titleAt);
    if (titleEnd == std::string::npos) {
        return false;
    }
    // Example: `<A href="x/y">Doc 1</A>` gives address "x/y" and title "Doc 1".
    address = link.substr(hrefAt + 6, hrefEnd - hrefAt - 6);
    title = link.substr(titleAt + 1, titleEnd - titleAt - 1);
    return true;
}

std::string LinkNotice(const std::string& link) {
    std::string title;
    std::string address;
    // A text that is not such a link is shown as it is.
    return SplitLink(link, title, address) ? title + "\n" + address : link;
}

bool ParseDocumentLink(const std::string& address, DocumentLink& link) {
    // A link that went through a browser has its host in lower case.
    const std::string scheme = "pendex://Zenfor/";
    if (address.size() < scheme.size() || !SameText(address.substr(0, scheme.size()), scheme)) {
        return false;
    }
    // Example: rest "C1/palna/query/01||A" gives company "C1", program "PALNA" and keys {"01",
    // "A"}; the company keeps its case, while the program is upper-cased.
    const std::string rest = address.substr(scheme.size());
    const size_t companyEnd = rest.find('/');
    const size_t programEnd = companyEnd == std::string::npos ? std::string::npos : rest.find('/', companyEnd + 1);
    const std::string query = "/query/";
    // A company segment and a program segment must be followed by exactly "/query/"; anything else
    // is not a document link.
    if (programEnd == std::string::npos || rest.compare(programEnd, query.size(), query) != 0) {
        return false;
    }
    link.Company = rest.substr(0, companyEnd);
    link.Program = UpperCase(rest.substr(companyEnd + 1, programEnd - companyEnd - 1));
    // Percent-decoding happens before the split, so an encoded "|" also separates keys.
    const std::string keys = QUrl::fromPercentEncoding(QByteArray::fromStdString(rest.substr(programEnd + query.size())))
                                 .toStdString();
    link.Query = keys;
    link.Keys = SplitText(keys, "||");
    // An empty company, program or key text fails, even though `link` has already been filled.
    return !link.Company.empty() && !link.Program.empty() && !keys.empty();
}

std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys) {
    // The catalogue gives the program's key field names as one comma-separated text, in key order.
    const Variant fields = CompanyData(session, data::ProgramKeys, {Variant(program)});
    if (fields.IsEmptyOrNull()) {
        return {};
    }
    const std::vector<std::string> names = SplitText(VarToStr(fields), ",");
    std::string condition;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string field = Trim(names[i]);
        // Each key field needs a value, and keys beyond the field list are ignored; a blank field
        // name or a missing key gives an empty filter, which callers treat as not catalogued.
        // Example: fields "NA001, NA002" with keys {"01"} give "".
        if (field.empty() || i >= keys.size()) {
            return {};
        }
        // Each value is converted from UTF-8 to the session's code page and quoted by QuotedSql,
        // so every term compares a field with a literal; terms are joined by " AND ".
        condition += (condition.empty() ? "" : " AND ") + field + "=" +
                     QuotedSql(codepage::FromUtf8(keys[i], session.CodePage));
    }
    return condition;
}

bool KeyValuesOfCondition(const std::string& condition, const std::vector<std::string>& keyFields,
                          std::vector<std::string>& values) {
    // `values` and `seen` are index-aligned with `keyFields`, so the values come out in key order
    // whatever order the condition names them in.
    values.assign(keyFields.size(), std::string());
    std::vector<bool> seen(keyFields.size(), false);
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < condition.size() && std::isspace(static_cast<unsigned char>(condition[at]))) {
            ++at;
        }
    };
    while (true) {
        skipBlanks();
        const size_t nameStart = at;
        while (at < condition.size() && (std::isalnum(static_cast<unsigned char>(condition[at])) || condition[at] == '_' ||
                                         condition[at] == '.')) {
            ++at;
        }
        std::string name = condition.substr(nameStart, at - nameStart);
        // A table prefix is dropped: "PALNA.NA001" is matched as "NA001".
        name = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
        skipBlanks();
        if (name.empty() || at >= condition.size() || condition[at] != '=') {
            return false;
        }
        ++at;
        skipBlanks();
        std::string value;
        if (at < condition.size() && condition[at] == '\'') {
            ++at;
            bool closed = false;
            while (at < condition.size()) {
                if (condition[at] == '\'') {
                    // Inside quotes a doubled quote stands for one quote character: 'O''K' reads
                    // as O'K.
                    if (at + 1 < condition.size() && condition[at + 1] == '\'') {
                        value += '\'';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                value += condition[at++];
            }
            if (!closed) {
                return false;
            }
        } else {
            // An unquoted value may hold only digits, dots and minus signs; anything else, such as
            // a function call or another field, stops the parse.
            const size_t numberStart = at;
            while (at < condition.size() && (std::isdigit(static_cast<unsigned char>(condition[at])) ||
                                             condition[at] == '.' || condition[at] == '-')) {
                ++at;
            }
            value = condition.substr(numberStart, at - numberStart);
            if (value.empty()) {
                return false;
            }
        }
        size_t index = keyFields.size();
        for (size_t i = 0; i < keyFields.size(); ++i) {
            if (SameText(keyFields[i], name)) {
                index = i;
            }
        }
        // A field that is not among the keys, or is named twice, refuses the whole condition.
        if (index == keyFields.size() || seen[index]) {
            return false;
        }
        seen[index] = true;
        values[index] = value;
        skipBlanks();
        if (at >= condition.size()) {
            break;
        }
        // The joiner must be "and" in any case, followed by whitespace, so "andX" or "or" fail.
        if (condition.size() - at < 4 || !SameText(condition.substr(at, 3), "and") ||
            !std::isspace(static_cast<unsigned char>(condition[at + 3]))) {
            return false;
        }
        at += 3;
    }
    // Every key field must have appeared, so a condition naming only part of the key is refused.
    for (bool found : seen) {
        if (!found) {
            return false;
        }
    }
    return true;
}

LinkRefusal CheckDocumentLink(Session& session, const std::string& address, DocumentLink& link, std::string& condition) {
    if (!ParseDocumentLink(address, link)) {
        return LinkRefusal::NotADocumentLink;
    }
    // The company is compared exactly, unlike the scheme.
    if (link.Company != session.Company) {
        return LinkRefusal::OtherCompany;
    }
    if (!CompanyData(session, data::ProgramAllowed, {Variant(link.Program)}).ToBool()) {
        return LinkRefusal::ProgramNotAllowed;
    }
    // Key text containing '=' is taken as a condition; otherwise the keys are the "||"-split list
    // from ParseDocumentLink.
    if (link.Query.find('=') != std::string::npos) {
        // The notice's key condition: read back into the key values, so that nothing but the key is asked for.
        const Variant fields = CompanyData(session, data::ProgramKeys, {Variant(link.Program)});
        std::vector<std::string> names;
        for (const std::string& name : SplitText(VarToStr(fields), ",")) {
            names.push_back(Trim(name));
        }
        std::vector<std::string> values;
        if (fields.IsEmptyOrNull() || !KeyValuesOfCondition(link.Query, names, values)) {
            return LinkRefusal::NotCatalogued;
        }
        link.Keys = values;
    }
    condition = DocumentCondition(session, link.Program, link.Keys);
    // An empty filter from DocumentCondition also covers a link with too few keys.
    return condition.empty() ? LinkRefusal::NotCatalogued : LinkRefusal::None;
}

} // namespace corvane::host
