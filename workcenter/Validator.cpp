/*
 * Makes Com_Validator's dispatch members answer. BaseLimited is a plain string property, and
 * CheckValue and QueryData both run Check, which answers the first row or all rows. QueryMaxSeq
 * asks the company data for the next sequence number. A result goes back through a var argument:
 * rows through the fifth and the number through the seventh.
 */
#include "workcenter/Validator.h"

#include "contracts/HostContract.h"
#include "contracts/HostDataContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"

namespace corvane::host {

namespace names = contract::host;
namespace data = contract::hostdata;

Validator::Validator(std::shared_ptr<Session> session) : DispatchObject("Com_Validator"), m_session(std::move(session)) {
    DefineProperty(names::BaseLimited, [this] { return Variant(BaseLimited); },
                   [this](const Variant& value) { BaseLimited = VarToStr(value); });
    DefineMethod(names::CheckValue, [this](Args& args) { return Variant(Check(args, false)); });
    DefineMethod(names::QueryData, [this](Args& args) { return Variant(Check(args, true)); });
    DefineMethod(names::QueryMaxSeq, [this](Args& args) {
        // (table, key fields, values of all but the last key, date, program, db, var next)
        std::vector<Variant> values;
        // Each key value is turned into its database form first. With no values, the query gets an
        // empty variant rather than an empty array.
        for (const Variant& value : VarElements(ArgAt(args, 2))) {
            values.push_back(Variant(ToDb(*m_session, value)));
        }
        const Variant next = CompanyData(*m_session, data::NextSequence,
                                         {ArgAt(args, 0), ArgAt(args, 1), values.empty() ? Variant() : VarArrayOf(values)});
        if (next.IsEmptyOrNull()) {
            return Variant(false);
        }
        const std::string number = VarToStr(next);
        // The number is written back only when the caller passed the var argument; otherwise true
        // alone says a number exists.
        if (args.size() > 6) {
            args[6] = number;
        }
        return Variant(true);
    });
}

bool Validator::Check(Args& args, bool allRows) {
    const std::string table = VarToStr(ArgAt(args, 0));
    const std::string number = VarToStr(ArgAt(args, 1));
    if (!server::HostCheckQueries().count(Catalogued(table, number))) {
        // A check the program relies on but this work center does not know is a fault to
        // report, not an answer "not found".
        const std::string text = "There is no check " + number + " of table " + table;
        WriteAlertLog("WorkCenter", text);
        throw EOleError(text);
    }
    const std::vector<Variant> rows = CatalogueRows(*m_session, "check", Catalogued(table, number), VarElements(ArgAt(args, 3)));
    // No rows means the code is not there: the answer is false and the var argument keeps what it
    // held.
    if (rows.empty()) {
        return false;
    }
    if (args.size() > 4) {
        args[4] = allRows ? VarArrayOf(rows) : rows.front();
    }
    return true;
}

} // namespace corvane::host
