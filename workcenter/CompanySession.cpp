/*
 * Converts values between the session's code page and UTF-8 and sends every company-data call
 * through the session's host-data object. OpenCompanyData must succeed first: it stores the object
 * in `Data` and loads `Messages`, and CompanyData raises while `Data` holds no dispatch object.
 * The SQL and catalogue helpers convert texts with ToDb on the way out and convert each returned
 * cell with FromDb on the way back.
 */
#include "workcenter/CompanySession.h"

#include "contracts/HostDataContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/VarElements.h"

namespace corvane::host {

namespace data = contract::hostdata;

std::string ToDb(const Session& session, const Variant& value) {
    // Wide strings go straight from UTF-16. Any other value is first made text with VarToStr and
    // then converted from the session's code page.
    if (value.Type() == VarType::WideString) {
        return codepage::Utf16ToUtf8(value.ToWideString());
    }
    return codepage::ToUtf8(VarToStr(value), session.CodePage);
}

Variant FromDb(const Session& session, const Variant& value) {
    // Only narrow strings are converted; numbers, dates and wide strings come back unchanged.
    if (value.Type() == VarType::String) {
        return Variant(codepage::FromUtf8(value.ToString(), session.CodePage));
    }
    return value;
}

std::string Catalogued(const std::string& table, const std::string& number) {
    // Only the table is upper-cased: ("item", "12") gives "ITEM/12".
    return UpperCase(table) + "/" + number;
}

std::vector<Variant> CatalogueRows(Session& session, const char* kind, const std::string& key,
                                   const std::vector<Variant>& keys) {
    std::vector<Variant> texts;
    for (const Variant& value : keys) {
        texts.push_back(Variant(ToDb(session, value)));
    }
    const Variant answer = CompanyData(session, data::CatalogueRows,
                                       {Variant(kind), Variant(key), texts.empty() ? Variant() : VarArrayOf(texts)});
    std::vector<Variant> rows;
    // The rows are taken from the answer's first element, at its low bound, and any further
    // elements are ignored.
    for (const Variant& row : VarElements(answer.At(answer.LowBound()))) {
        std::vector<Variant> values;
        for (const Variant& value : VarElements(row)) {
            values.push_back(FromDb(session, value));
        }
        rows.push_back(VarArrayOf(values));
    }
    return rows;
}

std::set<std::string> LimitedCodes(const std::string& limits, const std::string& table) {
    std::set<std::string> codes;
    for (const std::string& part : SplitText(limits, ";")) {
        const size_t equals = part.find('=');
        // Parts without "=" are skipped, and the table name is trimmed before SameText compares
        // it. Given "ITEM=a,b;UNIT=k;ITEM=c" and "ITEM", the result is {a, b, c}, because repeated
        // entries add up.
        if (equals != std::string::npos && SameText(Trim(part.substr(0, equals)), table)) {
            for (const std::string& code : SplitList(part.substr(equals + 1), ',')) {
                codes.insert(code);
            }
        }
    }
    return codes;
}

int OpenCompanyData(Session& session, DispatchPtr object) {
    Variant data(std::move(object));
    const int answer = data.Call(data::OpenSession,
                                 {VarArrayOf({Variant(session.User), Variant(session.Company), Variant(session.DBName)})})
                           .ToInt();
    // Any nonzero code clears `Data`, so every later CompanyData call raises instead of reaching a
    // refused object.
    session.Data = answer == 0 ? data : Variant();
    // Cleared before reading, so a failed open leaves no messages from an earlier company.
    session.Messages.clear();
    if (answer == 0) {
        for (const Variant& row : VarElements(data.Call(data::MessageTable))) {
            const std::vector<Variant> cells = VarElements(row);
            // Rows that do not have exactly four cells are skipped; the (type, code) key maps to
            // the pair of texts.
            if (cells.size() == 4) {
                session.Messages[{VarToStr(cells[0]), VarToStr(cells[1])}] = {VarToStr(cells[2]), VarToStr(cells[3])};
            }
        }
    }
    return answer;
}

Variant CompanyData(const Session& session, std::string_view member, std::vector<Arg> args) {
    if (!session.Data.IsDispatch()) {
        throw EOleError("The work center has no company data open");
    }
    return session.Data.Call(member, std::move(args));
}

Variant RunSimpleSql(Session& session, const std::string& sql, const std::string& fields) {
    const Variant rows = CompanyData(session, data::SimpleSql, {Variant(sql), Variant(fields)});
    // A non-array answer, such as no rows, comes back as an empty Variant.
    if (!rows.IsArray()) {
        return Variant();
    }
    std::vector<Variant> converted;
    for (const Variant& row : VarElements(rows)) {
        std::vector<Variant> values;
        for (const Variant& value : VarElements(row)) {
            values.push_back(FromDb(session, value));
        }
        converted.push_back(VarArrayOf(values));
    }
    return VarArrayOf(converted);
}

void RunTransactionSql(Session& session, const Variant& statements) {
    std::vector<Variant> texts;
    for (const Variant& statement : VarElements(statements)) {
        texts.push_back(Variant(ToDb(session, statement)));
    }
    // With no statements the server is not called at all.
    if (!texts.empty()) {
        CompanyData(session, data::TransactionSql, {VarArrayOf(texts)});
    }
}

void CompanyDateFormat(const Session& session, int& type, std::string& separator) {
    for (const Variant& row : VarElements(CompanyData(session, data::SysParams, {Variant(session.Company)}))) {
        const std::string name = VarToStr(row.At(row.LowBound()));
        const std::string value = VarToStr(row.At(row.LowBound() + 1));
        if (name == "SYS001") {
            // A value that does not parse leaves `type` as the caller gave it. A later row with
            // the same name overwrites an earlier one.
            long long number = 1;
            if (TryParseInt(value, number)) {
                type = static_cast<int>(number);
            }
        } else if (name == "SYS002") {
            separator = value;
        }
    }
}

} // namespace corvane::host
