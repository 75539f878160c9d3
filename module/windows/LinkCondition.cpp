/*
 * Holds the parts of a link from a grid cell to another program. TLinkFields keeps a program's
 * link field names upper case, and ChooseLink picks, from rows of variants, the definition a cell
 * follows. BuildLinkCondition turns that definition and the record's two values into a condition
 * text, or nothing when the values it reads are blank.
 */
#include "module/windows/LinkCondition.h"

#include "platform/dataset/DataSet.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"

#include <algorithm>

namespace corvane {

void TLinkFields::Add(const std::string& name) {
    const std::string upper = UpperCase(Trim(name));
    // A name already contained in a stored one, even as part of a longer name, is left out: with
    // CUSTNO stored, cust is not added.
    if (!upper.empty() && !Mentions(upper)) {
        m_names.push_back(upper);
    }
}

// The name is upper-cased but not trimmed before the whole-name comparison.
bool TLinkFields::Links(const std::string& fieldName) const {
    const std::string upper = UpperCase(fieldName);
    return std::find(m_names.begin(), m_names.end(), upper) != m_names.end();
}

// True when the name occurs anywhere inside any stored name; an empty name occurs in every name,
// so any non-empty list mentions it.
bool TLinkFields::Mentions(const std::string& fieldName) const {
    const std::string upper = UpperCase(fieldName);
    return std::any_of(m_names.begin(), m_names.end(),
                       [&](const std::string& name) { return name.find(upper) != std::string::npos; });
}

std::optional<TLinkDefinition> ChooseLink(const std::vector<Variant>& rows, const data::DataSet& dataSet) {
    if (rows.empty()) {
        return std::nullopt;
    }
    // Reads one column of a row, trimmed; a row with fewer columns gives an empty string. Index 1
    // is the selector, 2 to 7 the definition and 8 the selector's value.
    const auto cell = [](const Variant& row, size_t index) {
        const std::vector<Variant> cells = VarArrayElements(row);
        return index < cells.size() ? Trim(VarToStr(cells[index])) : std::string();
    };
    const Variant* chosen = &rows.front();
    if (const std::string selector = cell(rows.front(), 1); !selector.empty()) {
        const data::Field* selectorField = dataSet.FindField(selector);
        // A selector field missing from the dataset gives an empty value, which no row can match,
        // so the result is nothing.
        const std::string value = selectorField ? Trim(selectorField->AsString()) : std::string();
        // The first row whose value column is non-empty and equals the selector field's trimmed
        // text wins; that may be the first row itself.
        const auto match = std::find_if(rows.begin(), rows.end(), [&](const Variant& row) {
            const std::string wanted = cell(row, 8);
            return !wanted.empty() && wanted == value;
        });
        if (match == rows.end()) {
            return std::nullopt;
        }
        chosen = &*match;
    }
    TLinkDefinition link;
    link.SourceField1 = cell(*chosen, 2);
    link.SourceField2 = cell(*chosen, 3);
    link.TargetProgram = cell(*chosen, 4);
    link.TargetField1 = cell(*chosen, 5);
    link.TargetField2 = cell(*chosen, 6);
    link.Separator = cell(*chosen, 7);
    return link;
}

std::optional<std::string> BuildLinkCondition(const TLinkDefinition& link, const std::string& v1,
                                              const std::string& v2, int sqlType) {
    // The case is chosen by whether the two source names and the two target names are equal. The
    // values go to QuotedSql untrimmed and are trimmed only for the blank tests.
    const bool sameSource = link.SourceField1 == link.SourceField2;
    const bool sameTarget = link.TargetField1 == link.TargetField2;
    const std::string& t1 = link.TargetField1;
    const std::string& t2 = link.TargetField2;
    const std::string& x = link.Separator;
    const bool blank1 = Trim(v1).empty();
    const bool blank2 = Trim(v2).empty();
    // One field to one field: only v1 counts, and v2 is ignored.
    if (sameSource && sameTarget) {
        if (blank1) {
            return std::nullopt;
        }
        return t1 + "=" + QuotedSql(v1);
    }
    if (!sameSource && !sameTarget) {
        // Two fields to two fields: one blank value still gives a condition that compares its
        // field with that blank value.
        if (blank1 && blank2) {
            return std::nullopt;
        }
        return t1 + "=" + QuotedSql(v1) + " and " + t2 + "=" + QuotedSql(v2);
    }
    if (!sameSource && sameTarget) {
        // Two sources into one target: the values are joined with the separator, so v1 A,
        // separator - and v2 7 compare T1 with the quoted A-7.
        if (blank1 && blank2) {
            return std::nullopt;
        }
        return t1 + "=" + QuotedSql(v1 + x + v2);
    }
    // One source field feeding two target fields.
    if (!x.empty()) {
        // v1 is split at the first separator; without one, all of v1 is the first part and the
        // second part is empty. Example: separator - and v1 AB-123 give AB and 123, so dialect 0
        // compares SUBSTRING(T1,1,2)+x+SUBSTRING(T2,1,3) with the quoted AB-123.
        const size_t at = v1.find(x);
        const std::string a = at == std::string::npos ? v1 : v1.substr(0, at);
        const std::string b = at == std::string::npos ? std::string() : v1.substr(at + x.size());
        if (Trim(a).empty() && Trim(b).empty()) {
            return std::nullopt;
        }
        if (sqlType == 0) {
            return "SUBSTRING(" + t1 + ",1," + std::to_string(a.size()) + ")" + "+" + QuotedSql(x) +
                   "+SUBSTRING(" + t2 + ",1," + std::to_string(b.size()) + ")=" + QuotedSql(a + x + b);
        }
        // Any sqlType other than 0 takes the || form.
        return t1 + "||" + QuotedSql(x) + "||" + t2 + "=" + QuotedSql(a + x + b);
    }
    if (blank1) {
        return std::nullopt;
    }
    // Without a separator, the two target fields are concatenated and compared with the first 15
    // bytes of v1.
    return t1 + (sqlType == 0 ? "+" : "||") + t2 + "=" + QuotedSql(v1.substr(0, 15));
}

} // namespace corvane
