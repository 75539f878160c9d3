#include "workcenter/HostServices.h"

#include "contracts/HostContract.h"
#include "workcenter/WorkCenterText.h"
#include "platform/suite/DateUtils.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "platform/xml/XmlDocument.h"

#include <QString>

#include <cctype>
#include <cmath>

namespace corvane::host {

namespace names = contract::host;
namespace data = server::hostdata;

namespace {

const char* const kAllPrograms = "********************";

std::string ToDb(const Session& session, const Variant& value) {
    if (value.Type() == VarType::WideString) {
        return codepage::Utf16ToUtf8(value.ToWideString());
    }
    return codepage::ToUtf8(VarToStr(value), session.CodePage);
}

Variant FromDb(const Session& session, const Variant& value) {
    if (value.Type() == VarType::String) {
        return Variant(codepage::FromUtf8(value.ToString(), session.CodePage));
    }
    return value;
}

// Rows with a cell that contains the text (without regard to case); all rows for no text.
std::vector<size_t> MatchingRows(const std::vector<std::vector<std::string>>& rows, const std::string& text) {
    std::vector<size_t> matching;
    const QString wanted = QString::fromStdString(text);
    for (size_t r = 0; r < rows.size(); ++r) {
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

// True for a name an XML element may carry (ASCII letters, digits, "_", "-", "."; not
// starting with a digit, "-" or ".").
bool IsElementName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-' || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return name.size() < 3 || !SameText(name.substr(0, 3), "xml");
}

std::string Catalogued(const std::string& table, const std::string& number) {
    return UpperCase(table) + "/" + number;
}

// The rows of a catalogued query of the server for the given keys, in the database code page.
std::vector<Variant> CatalogueRows(Session& session, const char* kind, const std::string& key,
                                   const std::vector<Variant>& keys) {
    std::vector<Variant> texts;
    for (const Variant& value : keys) {
        texts.push_back(Variant(ToDb(session, value)));
    }
    const Variant answer = CompanyData(session, data::CatalogueRows,
                                       {Variant(kind), Variant(key), texts.empty() ? Variant() : VarArrayOf(texts)});
    std::vector<Variant> rows;
    for (const Variant& row : VarElements(answer.At(answer.LowBound()))) {
        std::vector<Variant> values;
        for (const Variant& value : VarElements(row)) {
            values.push_back(FromDb(session, value));
        }
        rows.push_back(VarArrayOf(values));
    }
    return rows;
}

} // namespace

WindowView ReadWindowView(const Variant& view, const std::string& codePage) {
    // [[label, text] per field, column titles, a number flag per column, [texts] per line]
    const std::vector<Variant> parts = VarElements(view);
    const auto part = [&](size_t i) { return i < parts.size() ? VarElements(parts[i]) : std::vector<Variant>(); };
    const auto text = [&](const Variant& value) { return codepage::ToUtf8(VarToStr(value), codePage); };
    WindowView read;
    for (const Variant& field : part(0)) {
        const std::vector<Variant> pair = VarElements(field);
        read.Fields.emplace_back(pair.empty() ? std::string() : text(pair[0]), pair.size() < 2 ? std::string() : text(pair[1]));
    }
    for (const Variant& title : part(1)) {
        read.LineColumns.push_back(text(title));
    }
    for (const Variant& numeric : part(2)) {
        read.NumericColumns.push_back(!numeric.IsEmptyOrNull() && numeric.ToBool());
    }
    read.NumericColumns.resize(read.LineColumns.size(), false);
    for (const Variant& line : part(3)) {
        std::vector<std::string> cells;
        for (const Variant& cell : VarElements(line)) {
            cells.push_back(text(cell));
        }
        cells.resize(read.LineColumns.size());
        read.Lines.push_back(std::move(cells));
    }
    return read;
}

std::set<std::string> LimitedCodes(const std::string& limits, const std::string& table) {
    std::set<std::string> codes;
    for (size_t start = 0; start <= limits.size();) {
        const size_t end = std::min(limits.find(';', start), limits.size());
        const std::string part = limits.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos && SameText(Trim(part.substr(0, equals)), table)) {
            const std::string list = part.substr(equals + 1);
            for (size_t from = 0; from <= list.size();) {
                const size_t comma = std::min(list.find(',', from), list.size());
                const std::string code = Trim(list.substr(from, comma - from));
                if (!code.empty()) {
                    codes.insert(code);
                }
                from = comma + 1;
            }
        }
        start = end + 1;
    }
    return codes;
}

int OpenCompanyData(Session& session, DispatchPtr object) {
    Variant data(std::move(object));
    const int answer = data.Call(data::OpenSession,
                                 {VarArrayOf({Variant(session.User), Variant(session.Company), Variant(session.DBName)})})
                           .ToInt();
    session.Data = answer == 0 ? data : Variant();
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
    if (!texts.empty()) {
        CompanyData(session, data::TransactionSql, {VarArrayOf(texts)});
    }
}

void CompanyDateFormat(const Session& session, int& type, std::string& separator) {
    for (const Variant& row : VarElements(CompanyData(session, data::SysParams, {Variant(session.Company)}))) {
        const std::string name = VarToStr(row.At(row.LowBound()));
        const std::string value = VarToStr(row.At(row.LowBound() + 1));
        if (name == "SYS001") {
            long long number = 1;
            if (TryParseInt(value, number)) {
                type = static_cast<int>(number);
            }
        } else if (name == "SYS002") {
            separator = value;
        }
    }
}

// ---- Com_Validator ----

Validator::Validator(std::shared_ptr<Session> session) : DispatchObject("Com_Validator"), m_session(std::move(session)) {
    DefineProperty(names::BaseLimited, [this] { return Variant(BaseLimited); },
                   [this](const Variant& value) { BaseLimited = VarToStr(value); });
    DefineMethod(names::CheckValue, [this](Args& args) { return Variant(Check(args, false)); });
    DefineMethod(names::QueryData, [this](Args& args) { return Variant(Check(args, true)); });
    DefineMethod(names::QueryMaxSeq, [this](Args& args) {
        // (table, key fields, values of all but the last key, date, program, db, var next)
        std::vector<Variant> values;
        for (const Variant& value : VarElements(ArgAt(args, 2))) {
            values.push_back(Variant(ToDb(*m_session, value)));
        }
        const Variant next = CompanyData(*m_session, data::NextSequence,
                                         {ArgAt(args, 0), ArgAt(args, 1), values.empty() ? Variant() : VarArrayOf(values)});
        if (next.IsEmptyOrNull()) {
            return Variant(false);
        }
        const std::string number = VarToStr(next);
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
    if (rows.empty()) {
        return false;
    }
    if (args.size() > 4) {
        args[4] = allRows ? VarArrayOf(rows) : rows.front();
    }
    return true;
}

// ---- Com_F2Window ----

F2Window::F2Window(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers)
    : DispatchObject("Com_F2Window"), m_session(std::move(session)), m_pickers(std::move(pickers)) {
    DefineMethod(names::F2GetData, [this](Args& args) {
        const Variant& request = ArgAt(args, 0);
        if (!request.IsArray() || request.Length() < 2) {
            throw EOleError("F2GetData needs the 19-element lookup array");
        }
        const int low = request.LowBound();
        const auto element = [&](int i) { return i < request.Length() ? request.At(low + i) : Variant(); };
        const std::string table = VarToStr(element(0));
        const std::string number = VarToStr(element(1));
        const auto& catalogue = server::HostLookupQueries();
        auto it = catalogue.find(Catalogued(table, number));
        if (it == catalogue.end()) {
            throw EOleError("There is no lookup " + number + " of table " + table);
        }
        const std::vector<Variant> extra = VarElements(element(2));
        const bool multiple = !element(3).IsEmptyOrNull() && element(3).ToBool();
        const bool codeInput = !element(9).IsEmptyOrNull() && element(9).ToBool();
        // The user's basic-data limits: only the listed codes of a limited table are offered.
        const std::set<std::string> allowed = LimitedCodes(VarToStr(element(14)), table);
        std::vector<std::vector<std::string>> rows;
        for (const Variant& row : CatalogueRows(*m_session, "lookup", Catalogued(table, number), extra)) {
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
        if (search.empty() && codeInput && it->second.Keys == 0 && !extra.empty()) {
            search = codepage::ToUtf8(VarToStr(extra.front()), m_session->CodePage);
        }
        Variant picked;
        const std::vector<size_t> matching = MatchingRows(rows, search);
        if (codeInput && matching.empty()) {
            // Nothing answers the typed text: the caller keeps the text as it is.
            return Variant();
        }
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
        // Picked rows come back in the database code page.
        Variant answer = picked;
        for (Variant& row : answer.Array().Elements()) {
            for (Variant& value : row.Array().Elements()) {
                value = codepage::FromUtf8(VarToStr(value), m_session->CodePage);
            }
        }
        return answer;
    });
    DefineMethod(names::ShowInputDay, [this](Args& args) {
        // The calendar answers the date in the company's date format (SYS001 type, SYS002 separator).
        const Variant& request = ArgAt(args, 0);
        const std::string typed = request.IsArray() && request.Length() > 1 ? VarToStr(request.At(request.LowBound() + 1)) : "";
        int dateType = 1;
        std::string separator = "/";
        CompanyDateFormat(*m_session, dateType, separator);
        const std::string stored = typed.empty() ? std::string() : DateTextToYYYYMMDD(typed, dateType, separator);
        const std::string picked = m_pickers && m_pickers->PickDate ? m_pickers->PickDate(stored == "0" ? std::string() : stored)
                                                                   : std::string();
        const TDateTime date = YYYYMMDDToDate(picked);
        return Variant(date == 0 ? typed : FormatDateByType(dateType, separator, date));
    });
    DefineMethod(names::GetPhrase2, [this](Args& args) {
        std::vector<std::string> phrases;
        for (const Variant& phrase : VarElements(CompanyData(*m_session, data::Phrases, {ArgAt(args, 0), ArgAt(args, 1)}))) {
            phrases.push_back(VarToStr(phrase));
        }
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
        if (args.size() > 3) {
            args[3] = codepage::FromUtf8(picked, m_session->CodePage);
        }
        return Variant(0);
    });
    DefineMethod(names::ShowCharaters, [this](Args& args) {
        const int kind = ArgAt(args, 2).IsEmptyOrNull() ? 0 : ArgAt(args, 2).ToInt();
        const std::string picked = m_pickers && m_pickers->PickCharacter ? m_pickers->PickCharacter(kind) : std::string();
        return Variant(codepage::FromUtf8(picked, m_session->CodePage));
    });
    DefineMethod(names::GetCalcValue, [this](Args& args) {
        // The calculator window opens on the expression; without one the expression is evaluated.
        std::string expression = VarToStr(ArgAt(args, 0));
        if (m_pickers && m_pickers->Calculate && !m_pickers->Calculate(expression)) {
            return Variant(std::string());
        }
        double value = 0;
        if (!EvaluateExpression(expression, value)) {
            return Variant(std::string());
        }
        return Variant(FloatToStr(value));
    });
}

// ---- Com_Counter ----

Counter::Counter(std::shared_ptr<Session> session) : DispatchObject("Com_Counter"), m_session(std::move(session)) {
    DefineMethod(names::GETCOUNTER, [this](Args& args) { return GetCounter(VarToStr(ArgAt(args, 0)), ArgAt(args, 1)); });
    DefineMethod(names::GetSysInfo, [this](Args& args) {
        std::vector<std::pair<std::string, std::string>> params;
        for (const Variant& row : VarElements(CompanyData(*m_session, data::SysParams, {Variant(VarToStr(ArgAt(args, 0)))}))) {
            params.emplace_back(VarToStr(row.At(row.LowBound())),
                                codepage::FromUtf8(VarToStr(row.At(row.LowBound() + 1)), m_session->CodePage));
        }
        if (params.empty()) {
            return Variant();
        }
        Variant grid = VarArrayCreate({0, 1, 0, static_cast<int>(params.size()) - 1});
        for (size_t i = 0; i < params.size(); ++i) {
            grid.At(0, static_cast<int>(i)) = params[i].first;
            grid.At(1, static_cast<int>(i)) = params[i].second;
        }
        return grid;
    });
}

Variant Counter::GetCounter(const std::string& function, const Variant& params) {
    const std::vector<Variant> p = VarElements(params);
    const auto at = [&](size_t i) { return i < p.size() ? p[i] : Variant(); };
    if (SameText(function, names::SimpleSQL)) {
        return RunSimpleSql(*m_session, ToDb(*m_session, at(0)), VarToStr(at(1)));
    }
    if (SameText(function, names::TransactionSQL)) {
        RunTransactionSql(*m_session, at(0));
        return Variant();
    }
    if (SameText(function, names::GetUserDefine)) {
        // [company, user, program, name]: this program's document, else the one for all programs.
        for (const std::string& program : {VarToStr(at(2)), std::string(kAllPrograms)}) {
            const std::string content = VarToStr(
                CompanyData(*m_session, data::UserDefine, {Variant(VarToStr(at(0))), Variant(VarToStr(at(1))), Variant(program),
                                                           Variant(VarToStr(at(3)))}));
            if (!content.empty()) {
                return Variant(content);
            }
        }
        return Variant(std::string());
    }
    if (SameText(function, names::SetUserDefine)) {
        // [company, user, program, key path, value]: "." stores the value as the whole
        // document; "Name/Element" (or deeper, "Doc/Sub/Key") sets one element of the
        // document "Name". The answer is empty on success and says what was wrong otherwise;
        // nothing is stored then.
        const std::string path = VarToStr(at(3));
        const std::string value = VarToStr(at(4));
        std::string name;
        std::string content;
        if (path == ".") {
            xml::XmlDocument doc;
            if (!doc.LoadXml(value) || doc.DocumentElement().IsNull()) {
                return Variant("The settings are not an XML document: " + doc.ErrorText());
            }
            name = doc.DocumentElement().Name();
            content = value;
        } else {
            std::vector<std::string> parts;
            for (size_t start = 0; start <= path.size();) {
                const size_t end = std::min(path.find('/', start), path.size());
                parts.push_back(path.substr(start, end - start));
                start = end + 1;
            }
            for (const std::string& part : parts) {
                if (!IsElementName(part)) {
                    return Variant("The settings key \"" + path + "\" is not a path of element names (Name/Element)");
                }
            }
            if (parts.size() < 2) {
                return Variant("The settings key \"" + path + "\" needs a document and an element (Name/Element)");
            }
            name = parts.front();
            xml::XmlDocument doc;
            const Variant current = GetCounter(std::string(names::GetUserDefine), VarArrayOf({at(0), at(1), at(2), name}));
            if (VarToStr(current).empty() || !doc.LoadXml(VarToStr(current)) || doc.DocumentElement().IsNull() ||
                doc.DocumentElement().Name() != name) {
                doc = xml::XmlDocument();
                doc.CreateRoot(name);
            }
            xml::XmlNode element = doc.DocumentElement();
            for (size_t i = 1; i < parts.size(); ++i) {
                xml::XmlNode child = element.Child(parts[i]);
                element = child.IsNull() ? element.AppendChild(parts[i]) : child;
            }
            element.SetText(value);
            content = doc.Xml();
        }
        if (name.size() > 20) {
            return Variant("The settings name " + name + " is longer than 20 characters");
        }
        return CompanyData(*m_session, data::SetUserDefine,
                           {Variant(VarToStr(at(0))), Variant(VarToStr(at(1))), Variant(VarToStr(at(2))), Variant(name),
                            Variant(content)});
    }
    if (SameText(function, names::QueryUDFData)) {
        // No formulas of user-defined fields are kept: nothing to compute.
        return Variant();
    }
    if (SameText(function, names::INSERTWDJOB)) {
        // No sign-off flow is defined for any program: the answer the module reports as "no flow".
        return Variant(1);
    }
    if (SameText(function, names::GetWDApprove)) {
        return Variant();
    }
    throw EOleError("The counter function " + function + " is not available in this work center");
}

// ---- Host ----

HostObject::HostObject(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers)
    : DispatchObject("Host"),
      m_session(session),
      m_validator(std::make_shared<Validator>(session)),
      m_f2Window(std::make_shared<F2Window>(session, pickers)),
      m_counter(std::make_shared<Counter>(session)) {
    DefineProperty(names::DependencyVersion, [this] { return Variant(Version); });
    DefineProperty(names::Com_Validator, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_validator)); });
    DefineProperty(names::Com_F2Window, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_f2Window)); });
    DefineProperty(names::Com_Counter, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_counter)); });
    DefineMethod(names::GetMessage, [this](Args& args) {
        return Variant(MessageText(VarToStr(ArgAt(args, 0)), VarToStr(ArgAt(args, 1))));
    });
    DefineMethod(names::ExecWork, [this](Args& args) {
        Variant result;
        const int rc = ExecWork(ArgAt(args, 0), ArgAt(args, 1), ArgAt(args, 2), result);
        if (args.size() > 4) {
            args[4] = result;
        }
        return Variant(rc);
    });
    DefineMethod(names::CallHelp, [this](Args& args) {
        // [first three letters of the program, topic]: the topic's page under the client's Help folder.
        const std::vector<Variant> topic = VarElements(ArgAt(args, 0));
        const std::string folder = topic.empty() ? std::string() : Trim(VarToStr(topic[0]));
        const std::string page = topic.size() > 1 && !Trim(VarToStr(topic[1])).empty() ? Trim(VarToStr(topic[1])) : "index";
        const auto plain = [](const std::string& part) {
            return part.find_first_of("/\\") == std::string::npos && part.find("..") == std::string::npos;
        };
        const std::string file = plain(folder) && plain(page) ? m_session->ClientPath + "Help/" + folder + "/" + page + ".html"
                                                              : std::string();
        if (ShowHelp) {
            ShowHelp(file, codepage::ToUtf8(page, ModuleCodePage()));
        }
        return Variant();
    });
}

std::string HostObject::ModuleCodePage() const {
    const std::string& page = m_session->UICodePage;
    return page == "437" || !codepage::IsKnownCodePage(page) ? std::string(page == "437" ? "1252" : "936") : page;
}

int HostObject::ExecWork(const Variant& program, const Variant& params, const Variant& options, Variant& result) {
    // options: [command, call mode, data]. Command 0 starts a program, 6 prints a document
    // (data: [preview, key values]), 11 renders a document's pages as pictures (data: [key
    // values, 1 JPG or 2 GIF, folder and base name, resolution, print format]).
    const std::vector<Variant> opts = VarElements(options);
    const int command = opts.empty() || opts[0].IsEmptyOrNull() ? 0 : opts[0].ToInt();
    const std::vector<Variant> parts = VarElements(program);
    const std::string code = parts.size() > 2 && program.IsArray() ? UpperCase(Trim(VarToStr(parts[2]))) : std::string();
    const Variant data = opts.size() > 2 ? opts[2] : Variant();
    result = Variant();
    if (command == kPrintCommand || command == kImageCommand) {
        result = false;
        if (code.empty()) {
            // Only a program array [user, company, report program, window] names what to print.
            return -1;
        }
        const std::vector<Variant> items = VarElements(data);
        const auto keysOf = [this](const Variant& keys) {
            std::vector<std::string> texts;
            for (const Variant& key : VarElements(keys)) {
                texts.push_back(codepage::ToUtf8(VarToStr(key), m_session->CodePage));
            }
            return texts;
        };
        try {
            if (command == kPrintCommand) {
                PrintRequest request;
                request.ReportProgram = code;
                request.Preview = !items.empty() && !items[0].IsEmptyOrNull() && items[0].ToBool();
                request.Keys = keysOf(items.size() > 1 ? items[1] : Variant());
                request.Window = parts.size() > 3 && !parts[3].IsEmptyOrNull() && parts[3].IsNumeric()
                                     ? static_cast<uintptr_t>(parts[3].ToInt64())
                                     : 0;
                if (items.size() > 2 && items[2].IsArray()) {
                    request.View = ReadWindowView(items[2], ModuleCodePage());
                }
                const bool printed = !request.Keys.empty() && Print && Print(request);
                result = printed;
                return printed ? 0 : -1;
            }
            ImageRequest request;
            request.ReportProgram = code;
            request.Keys = keysOf(!items.empty() ? items[0] : Variant());
            request.Gif = items.size() > 1 && !items[1].IsEmptyOrNull() && items[1].ToInt() == 2;
            request.BaseName = items.size() > 2 ? VarToStr(items[2]) : std::string();
            request.Dpi = items.size() > 3 && !items[3].IsEmptyOrNull() ? items[3].ToInt() : 96;
            request.Format = items.size() > 4 ? VarToStr(items[4]) : std::string();
            const bool rendered = !request.Keys.empty() && !request.BaseName.empty() && RenderImages && RenderImages(request);
            result = Variant();
            return rendered ? 0 : -1;
        } catch (const std::exception& error) {
            WriteAlertLog("WorkCenter", std::string("Print request of ") + code + ": " + error.what());
            if (Inform) {
                Inform(TrUtf8(Text::CannotPrint, m_session->UICodePage, {code, error.what()}));
            }
            return -1;
        }
    }
    if (code == names::MessageProgram) {
        // ["0", [sender, receiver, link]]: the notice with a link to a document.
        const std::vector<Variant> message = VarElements(params);
        const std::vector<Variant> fields = message.size() > 1 ? VarElements(message[1]) : std::vector<Variant>();
        const std::string link = fields.size() > 2 ? codepage::ToUtf8(VarToStr(fields[2]), ModuleCodePage()) : std::string();
        std::string title;
        std::string address;
        if (ShowLink && SplitLink(link, title, address)) {
            ShowLink(title, address);
        } else if (Inform) {
            Inform(LinkNotice(link));
        }
        result = true;
        return 0;
    }
    if (code.empty()) {
        return -1;
    }
    return StartProgram ? StartProgram(code, params, options, result) : -1;
}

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
    link.Keys.clear();
    const std::string keys = rest.substr(programEnd + query.size());
    for (size_t start = 0; start <= keys.size();) {
        const size_t end = std::min(keys.find("||", start), keys.size());
        link.Keys.push_back(keys.substr(start, end - start));
        start = end + 2;
    }
    return !link.Company.empty() && !link.Program.empty() && !keys.empty();
}

std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys) {
    const Variant fields = CompanyData(session, data::ProgramKeys, {Variant(program)});
    if (fields.IsEmptyOrNull()) {
        return {};
    }
    std::string condition;
    size_t i = 0;
    const std::string list = VarToStr(fields);
    for (size_t start = 0; start <= list.size(); ++i) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string field = Trim(list.substr(start, end - start));
        start = end + 1;
        if (field.empty() || i >= keys.size()) {
            return {};
        }
        condition += (condition.empty() ? "" : " AND ") + field + "='" +
                     ReplaceAll(codepage::FromUtf8(keys[i], session.CodePage), "'", "''") + "'";
    }
    return condition;
}

std::string HostObject::MessageText(const std::string& type, const std::string& code) const {
    const std::string column = m_session->UICodePage == "437" ? "ENG" : "CHS";
    const Variant text = CompanyData(*m_session, data::MessageText, {Variant(type), Variant(code), Variant(column == "ENG")});
    if (!text.IsEmptyOrNull()) {
        return codepage::FromUtf8(VarToStr(text), column == "ENG" ? "1252" : m_session->CodePage);
    }
    return "Message " + type + " " + code + " is not in the message table.";
}

// ---- calculator ----

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}
    bool Parse(double& value) {
        if (!Sum(value)) {
            return false;
        }
        Skip();
        return m_pos == m_text.size() && std::isfinite(value);
    }

private:
    void Skip() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            ++m_pos;
        }
    }
    bool Sum(double& value) {
        if (!Product(value)) {
            return false;
        }
        for (Skip(); m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'); Skip()) {
            const char op = m_text[m_pos++];
            double right = 0;
            if (!Product(right)) {
                return false;
            }
            value = op == '+' ? value + right : value - right;
        }
        return true;
    }
    bool Product(double& value) {
        if (!Factor(value)) {
            return false;
        }
        for (Skip(); m_pos < m_text.size() && (m_text[m_pos] == '*' || m_text[m_pos] == '/'); Skip()) {
            const char op = m_text[m_pos++];
            double right = 0;
            if (!Factor(right) || (op == '/' && right == 0)) {
                return false;
            }
            value = op == '*' ? value * right : value / right;
        }
        return true;
    }
    bool Factor(double& value) {
        if (++m_depth > 200) {
            return false;
        }
        Skip();
        if (m_pos < m_text.size() && (m_text[m_pos] == '-' || m_text[m_pos] == '+')) {
            const bool negative = m_text[m_pos++] == '-';
            if (!Factor(value)) {
                return false;
            }
            value = negative ? -value : value;
            --m_depth;
            return true;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == '(') {
            ++m_pos;
            if (!Sum(value)) {
                return false;
            }
            Skip();
            if (m_pos >= m_text.size() || m_text[m_pos] != ')') {
                return false;
            }
            ++m_pos;
            --m_depth;
            return true;
        }
        const size_t start = m_pos;
        while (m_pos < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.')) {
            ++m_pos;
        }
        --m_depth;
        return m_pos > start && TryStrToFloat(m_text.substr(start, m_pos - start), value);
    }

    const std::string& m_text;
    size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

bool EvaluateExpression(const std::string& text, double& value) {
    Parser parser(text);
    return parser.Parse(value);
}

} // namespace corvane::host
