// Links to documents that programs hand to the host: the notice of a link
// "<A href=...>title</A>", and a document address
// "pendex://Zenfor/<company>/<program>/query/<key string>" with the
// condition that opens its program on that document.
#pragma once

#include "workcenter/CompanySession.h"

#include <string>
#include <vector>

namespace corvane::host {

// The notice of a link "<A href=...>title</A>": the title, a line break and the address.
std::string LinkNotice(const std::string& link);
// The title and address of a link "<A href="address">title</A>"; false when it is none.
bool SplitLink(const std::string& link, std::string& title, std::string& address);

// A document a link points to: "pendex://Zenfor/<company>/<program>/query/<key>", the key being
// the values of the document's key fields joined by "||", or the condition on them that the
// programs' notices write ("PALNA.NA001='01' and ..."; percent-encoded characters are decoded).
struct DocumentLink {
    std::string Company;
    std::string Program;
    std::vector<std::string> Keys;
    std::string Query; // the text after "/query/"
};
bool ParseDocumentLink(const std::string& address, DocumentLink& link);
// The condition that opens a program on one document: its master key fields (program
// catalogue) equal to the key values, quoted; empty when the program is not catalogued.
std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys);

// Why a link cannot be opened in this session.
enum class LinkRefusal {
    None,
    NotADocumentLink,  // not "pendex://Zenfor/<company>/<program>/query/<keys>"
    OtherCompany,      // a document of another company
    ProgramNotAllowed, // the user may not open the program
    NotCatalogued,     // the program's keys are not known, or the link has too few
};
// The values of `keyFields` (in their order) that a key condition names: terms "[table.]field=value"
// joined by "and", each value quoted (quotes doubled) or a number, every key field once and nothing
// else. False for any other condition, so that a link can select nothing but one document.
bool KeyValuesOfCondition(const std::string& condition, const std::vector<std::string>& keyFields,
                          std::vector<std::string>& values);
// Checks a link for the session's company and user; on success `link` names the program and
// `condition` is the filter that opens it on the document.
LinkRefusal CheckDocumentLink(Session& session, const std::string& address, DocumentLink& link, std::string& condition);

} // namespace corvane::host
