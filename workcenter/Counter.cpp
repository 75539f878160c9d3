/*
 * Serves the programs' counter object: each function name passed to GETCOUNTER is dispatched to a
 * company-data member, or to the sign-off and web-service helpers, with texts converted to UTF-8
 * on the way in and back on the way out. SetUserDefine builds its XML on top of what GetUserDefine
 * answers, so a stored setting can start from the all-programs document. Both calls of GETCOUNTER
 * and GetSysInfo read through the shared session, whose company data must already be open.
 */
#include "workcenter/Counter.h"

#include "contracts/HostContract.h"
#include "contracts/HostDataContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "platform/xml/XmlDocument.h"
#include "workcenter/SignoffClient.h"

#include <cctype>

namespace corvane::host {

namespace names = contract::host;
namespace data = contract::hostdata;

namespace {

const char* const kAllPrograms = "********************";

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
    // A name that begins with "xml", in any case, is refused as well.
    return name.size() < 3 || !SameText(name.substr(0, 3), "xml");
}

} // namespace

Counter::Counter(std::shared_ptr<Session> session) : DispatchObject("Com_Counter"), m_session(std::move(session)) {
    // The second argument is passed whole; GetCounter reads positions from it.
    DefineMethod(names::GETCOUNTER, [this](Args& args) { return GetCounter(VarToStr(ArgAt(args, 0)), ArgAt(args, 1)); });
    DefineMethod(names::GetSysInfo, [this](Args& args) {
        std::vector<std::pair<std::string, std::string>> params;
        for (const Variant& row : VarElements(CompanyData(*m_session, data::SysParams, {Variant(VarToStr(ArgAt(args, 0)))}))) {
            params.emplace_back(VarToStr(row.At(row.LowBound())),
                                codepage::FromUtf8(VarToStr(row.At(row.LowBound() + 1)), m_session->CodePage));
        }
        // With no parameters the answer is an empty Variant, so no array with an upper bound of -1
        // is made.
        if (params.empty()) {
            return Variant();
        }
        // Two rows by n columns: for three parameters the bounds are 0..1 and 0..2, with the names
        // in row 0 and the values in row 1.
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
    // A missing position reads as an empty Variant, so a short parameter array does not index past
    // its end.
    const auto at = [&](size_t i) { return i < p.size() ? p[i] : Variant(); };
    if (SameText(function, names::SimpleSQL)) {
        // The SQL text is converted to UTF-8 here, and RunSimpleSql converts the returned cells
        // back.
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
            // The path "Doc/Sub/Key" splits into "Doc", "Sub" and "Key". A trailing or doubled "/"
            // yields an empty part, which the name check then refuses.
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
            // The current document is read through GetUserDefine, so it may be the all-programs
            // one, and the result is then stored under this program.
            const Variant current = GetCounter(std::string(names::GetUserDefine), VarArrayOf({at(0), at(1), at(2), name}));
            // Stored content that is empty, cannot be parsed or has a different root name is
            // dropped, and a fresh document with only that root is built.
            if (VarToStr(current).empty() || !doc.LoadXml(VarToStr(current)) || doc.DocumentElement().IsNull() ||
                doc.DocumentElement().Name() != name) {
                doc = xml::XmlDocument();
                doc.CreateRoot(name);
            }
            xml::XmlNode element = doc.DocumentElement();
            for (size_t i = 1; i < parts.size(); ++i) {
                xml::XmlNode child = element.Child(parts[i]);
                // An element already there with that name is reused; otherwise a new one is
                // appended, so the path is created as needed.
                element = child.IsNull() ? element.AppendChild(parts[i]) : child;
            }
            element.SetText(value);
            content = doc.Xml();
        }
        // Checked after both branches, so a whole document whose root name is too long is refused
        // too.
        if (name.size() > 20) {
            return Variant("The settings name " + name + " is longer than 20 characters");
        }
        return CompanyData(*m_session, data::SetUserDefine,
                           {Variant(VarToStr(at(0))), Variant(VarToStr(at(1))), Variant(VarToStr(at(2))), Variant(name),
                            Variant(content)});
    }
    if (SameText(function, names::QueryUDFData)) {
        // [code, "", db, "N", related values]: the server runs the code's computation with the values
        // bound (UdfComputation.h); the answer is one row of one value, or nothing. A failing
        // computation raises with the server's reason.
        std::vector<Variant> values;
        for (const Variant& value : VarElements(at(4))) {
            values.push_back(Variant(ToDb(*m_session, value)));
        }
        // With no related values an empty Variant is sent rather than an empty array.
        const Variant value = CompanyData(*m_session, data::UdfValue,
                                          {Variant(VarToStr(at(0))), values.empty() ? Variant() : VarArrayOf(values)});
        if (value.IsEmpty()) {
            return Variant();
        }
        // The single value is wrapped as one row of one column so that the caller can read it like
        // a query result.
        return VarArrayOf({VarArrayOf({FromDb(*m_session, value)})});
    }
    if (SameText(function, names::INSERTWDJOB)) {
        return Variant(InsertSignoffJob(*m_session, params));
    }
    if (SameText(function, names::GetWDApprove)) {
        return Variant(ApprovalXml(*m_session, params));
    }
    if (SameText(function, names::CallWebService)) {
        return Variant(WebServiceAnswer(*m_session, params));
    }
    // Any other function name raises rather than answering empty.
    throw EOleError("The counter function " + function + " is not available in this work center");
}

} // namespace corvane::host
