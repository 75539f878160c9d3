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

// A document a link points to: "pendex://Zenfor/<company>/<program>/query/<key string>",
// the key values joined by "||".
struct DocumentLink {
    std::string Company;
    std::string Program;
    std::vector<std::string> Keys;
};
bool ParseDocumentLink(const std::string& address, DocumentLink& link);
// The condition that opens a program on one document: its master key fields (program
// catalogue) equal to the key values, quoted; empty when the program is not catalogued.
std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys);

} // namespace corvane::host
