/*
 * Implements the Com_F2Window dispatch methods over the session's catalogue and company data, and
 * leaves every window to the optional Pickers callbacks. F2GetData finds the lookup in the host
 * catalogue, fetches its rows and drops those outside the user's limited codes. It converts the
 * rows to UTF-8 for the picker, then converts the picked rows back to the database code page,
 * keeping only the requested columns. Without a picker, F2GetData answers Empty and GetPhrase2
 * answers -1; the date method gives back the typed text and the calculator evaluates the
 * expression directly.
 */
#include "workcenter/F2Window.h"

#include "contracts/HostContract.h"
#include "contracts/HostDataContract.h"
#include "platform/suite/DateUtils.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/VarElements.h"
#include "workcenter/Calculator.h"
#include "workcenter/WorkCenterText.h"

#include <QString>

#include <algorithm>

namespace corvane::host {

namespace names = contract::host;
namespace data = contract::hostdata;

namespace {

// Rows with a cell that contains the text (without regard to case); all rows for no text.
std::vector<size_t> MatchingRows(const std::vector<std::vector<std::string>>& rows, const std::string& text) {
    std::vector<size_t> matching;
    const QString wanted = QString::fromStdString(text);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Every row counts as matching when the search is empty, so the cell loop is skipped;
        // otherwise the loop stops at the first cell that contains the text.
        bool match = wanted.isEmpty();
        for (size_t c = 0; c < rows[r].size() && !match; ++c) {
            match = QString::fromStdString(rows[r][c]).contains(wanted, Qt::CaseInsensitive);
        }
        if (match) {
            matching.push_back(r);
        }
    }
    return matching;
}

// Where the fields a lookup returns ("MB001" or "MB001,MB002") stand in its rows; all columns when
// none are named. A name the lookup does not select is refused: storing another column in its place
// would put a wrong value into the document.
std::vector<size_t> ReturnedColumns(const std::string& returned, const server::HostQuery& query,
                                    const std::string& lookup) {
    std::vector<size_t> positions;
    const std::vector<std::string> columns = server::SelectedColumns(query);
    // Positions index the query's selected columns in the order the names are listed, with
    // duplicates kept and case ignored; e.g. "MB002, mb001" against [MB001, MB002] gives [1, 0].
    for (const std::string& raw : SplitList(returned, ',')) {
        const std::string name = UpperCase(Trim(raw));
        // Empty items, as in "MB001,," or an empty request, are skipped; an empty result makes the
        // caller keep every column.
        if (name.empty()) {
            continue;
        }
        const auto found = std::find(columns.begin(), columns.end(), name);
        if (found == columns.end()) {
            throw EOleError("The lookup " + lookup + " has no field " + name + " to return");
        }
        positions.push_back(static_cast<size_t>(found - columns.begin()));
    }
    return positions;
}

} // namespace

// ---- Com_F2Window ----

F2Window::F2Window(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers)
    : DispatchObject("Com_F2Window"), m_session(std::move(session)), m_pickers(std::move(pickers)) {
    DefineMethod(names::F2GetData, [this](Args& args) {
        const Variant& request = ArgAt(args, 0);
        // The request must hold at least the table and the lookup number; later elements the array
        // lacks read as Empty through element().
        if (!request.IsArray() || request.Length() < 2) {
            throw EOleError("F2GetData needs the 19-element lookup array");
        }
        const int low = request.LowBound();
        // Indices are offset from the array's lower bound, so element(i) is the i-th element
        // whatever base the caller's array uses.
        const auto element = [&](int i) { return i < request.Length() ? request.At(low + i) : Variant(); };
        const std::string table = VarToStr(element(0));
        const std::string number = VarToStr(element(1));
        const auto& catalogue = server::HostLookupQueries();
        auto it = catalogue.find(Catalogued(table, number));
        if (it == catalogue.end()) {
            throw EOleError("There is no lookup " + number + " of table " + table);
        }
        const std::vector<Variant> extra = VarElements(element(2));
        // Empty or Null flags count as false without going through ToBool.
        const bool multiple = !element(3).IsEmptyOrNull() && element(3).ToBool();
        const bool codeInput = !element(9).IsEmptyOrNull() && element(9).ToBool();
        // The user's basic-data limits: only the listed codes of a limited table are offered.
        const std::set<std::string> allowed = LimitedCodes(VarToStr(element(14)), table);
        std::vector<std::vector<std::string>> rows;
        for (const Variant& row : CatalogueRows(*m_session, "lookup", Catalogued(table, number), extra)) {
            // A limit checks the row's first cell against the listed codes; when no limits apply,
            // allowed is empty and every row passes.
            if (!allowed.empty() && row.Length() > 0 && !allowed.count(VarToStr(row.At(row.LowBound())))) {
                continue;
            }
            std::vector<std::string> texts;
            for (const Variant& value : row.Array().Elements()) {
                texts.push_back(codepage::ToUtf8(VarToStr(value), m_session->CodePage));
            }
            rows.push_back(texts);
        }
        // The window opens on what the user has typed: the current text, or the typed code
        // of a code input.
        std::string search = codepage::ToUtf8(VarToStr(element(4)), m_session->CodePage);
        // When nothing was typed, the first extra parameter becomes the search, but only for a
        // code input whose lookup has Keys == 0.
        if (search.empty() && codeInput && it->second.Keys == 0 && !extra.empty()) {
            search = codepage::ToUtf8(VarToStr(extra.front()), m_session->CodePage);
        }
        Variant picked;
        const std::vector<size_t> matching = MatchingRows(rows, search);
        if (codeInput && matching.empty()) {
            // Nothing answers the typed text: the caller keeps the text as it is.
            return Variant();
        }
        // A code input that matches exactly one row is answered with that row without a window, in
        // the same array-of-rows shape that PickRows answers.
        if (codeInput && matching.size() == 1) {
            const std::vector<std::string>& row = rows[matching.front()];
            std::vector<Variant> values(row.begin(), row.end());
            picked = VarArrayOf({VarArrayOf(values)});
        } else if (m_pickers && m_pickers->PickRows) {
            std::vector<std::string> columns;
            for (const std::string& column : it->second.Columns) {
                columns.push_back(ForInterface(column, m_session->UICodePage));
            }
            LookupRequest lookup{LookupWindowTitle(Catalogued(table, number), m_session->UICodePage).toStdString(),
                                 columns, rows, multiple, search};
            picked = m_pickers->PickRows(lookup);
        }
        if (!picked.IsArray()) {
            return Variant();
        }
        // Picked rows come back in the database code page, with the fields the caller asked the
        // lookup to return (element 12), else every column.
        const std::vector<size_t> returned =
            ReturnedColumns(VarToStr(element(12)), it->second, Catalogued(table, number));
        std::vector<Variant> answer;
        for (const Variant& row : picked.Array().Elements()) {
            const std::vector<Variant> values = VarElements(row);
            std::vector<Variant> kept;
            if (returned.empty()) {
                kept = values;
            } else {
                for (const size_t position : returned) {
                    // A picked row shorter than a position gets an empty string there, so every
                    // kept row has one value per requested field.
                    kept.push_back(position < values.size() ? values[position] : Variant(std::string()));
                }
            }
            for (Variant& value : kept) {
                // Each value is turned into text before the code-page conversion, so numbers also
                // come back as strings.
                value = codepage::FromUtf8(VarToStr(value), m_session->CodePage);
            }
            answer.push_back(VarArrayOf(kept));
        }
        return VarArrayOf(answer);
    });
    DefineMethod(names::ShowInputDay, [this](Args& args) {
        // The calendar answers the date in the company's date format (SYS001 type, SYS002 separator).
        const Variant& request = ArgAt(args, 0);
        const std::string typed = request.IsArray() && request.Length() > 1 ? VarToStr(request.At(request.LowBound() + 1)) : "";
        // dateType and separator are passed to CompanyDateFormat for filling, starting from type 1
        // and "/".
        int dateType = 1;
        std::string separator = "/";
        CompanyDateFormat(*m_session, dateType, separator);
        const std::string stored = typed.empty() ? std::string() : DateTextToYYYYMMDD(typed, dateType, separator);
        // A typed text that DateTextToYYYYMMDD turns into "0" opens the picker with no date.
        const std::string picked = m_pickers && m_pickers->PickDate ? m_pickers->PickDate(stored == "0" ? std::string() : stored)
                                                                   : std::string();
        const TDateTime date = YYYYMMDDToDate(picked);
        // When YYYYMMDDToDate reads the picked text as 0, as for an empty pick, the typed text
        // comes back unchanged; otherwise the date is written in the company format.
        return Variant(date == 0 ? typed : FormatDateByType(dateType, separator, date));
    });
    DefineMethod(names::GetPhrase2, [this](Args& args) {
        std::vector<std::string> phrases;
        for (const Variant& phrase : VarElements(CompanyData(*m_session, data::Phrases, {ArgAt(args, 0), ArgAt(args, 1)}))) {
            phrases.push_back(VarToStr(phrase));
        }
        // The list is copied before the pick, so any edits the picker makes are written back
        // through SetPhrases, even after a cancel; an emptied list is stored as Empty.
        const std::vector<std::string> before = phrases;
        std::string picked = codepage::ToUtf8(VarToStr(ArgAt(args, 3)), m_session->CodePage);
        const bool ok = m_pickers && m_pickers->PickPhrase && m_pickers->PickPhrase(phrases, picked);
        if (phrases != before) {
            std::vector<Variant> kept(phrases.begin(), phrases.end());
            CompanyData(*m_session, data::SetPhrases,
                        {ArgAt(args, 0), ArgAt(args, 1), kept.empty() ? Variant() : VarArrayOf(kept)});
        }
        if (!ok) {
            return Variant(-1);
        }
        // Element 3 is written back only when the caller passed it, holding the picked phrase in
        // the database code page.
        if (args.size() > 3) {
            args[3] = codepage::FromUtf8(picked, m_session->CodePage);
        }
        return Variant(0);
    });
    DefineMethod(names::ShowCharaters, [this](Args& args) {
        // An Empty or Null third argument selects kind 0.
        const int kind = ArgAt(args, 2).IsEmptyOrNull() ? 0 : ArgAt(args, 2).ToInt();
        const std::string picked = m_pickers && m_pickers->PickCharacter ? m_pickers->PickCharacter(kind) : std::string();
        return Variant(codepage::FromUtf8(picked, m_session->CodePage));
    });
    DefineMethod(names::GetCalcValue, [this](Args& args) {
        // The calculator window opens on the expression; without one the expression is evaluated.
        std::string expression = VarToStr(ArgAt(args, 0));
        // When Calculate returns false, the call answers an empty string. When it returns true,
        // its possibly edited expression is evaluated; without the callback, the given expression
        // is evaluated as it stands.
        if (m_pickers && m_pickers->Calculate && !m_pickers->Calculate(expression)) {
            return Variant(std::string());
        }
        double value = 0;
        // An expression that does not evaluate also answers an empty string.
        if (!EvaluateExpression(expression, value)) {
            return Variant(std::string());
        }
        return Variant(FloatToStr(value));
    });
}

} // namespace corvane::host
