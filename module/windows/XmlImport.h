// The documents a host hands over for import (call kind 11): an XML text
// whose "//dataimport" element names the head and body fields ("headfields",
// "bodyfields", separated by "|"), and one child element per document with
// its "head/row" and its "body/*" rows, the fields as attributes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane {

struct TImportDocument {
    // Field name and text, in the order of the field lists; a field the row lacks has "".
    using Row = std::vector<std::pair<std::string, std::string>>;
    Row Head;
    std::vector<Row> Body;
};

// The documents of `text`, in order; raises Exception when the text is not XML.
std::vector<TImportDocument> ReadImportDocuments(const std::string& text);

} // namespace corvane
