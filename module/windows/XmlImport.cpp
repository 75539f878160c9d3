/*
 * Reads the import text into one TImportDocument per child of the dataimport element: its head/row
 * element gives the head row, and each child of its body gives one body row. The pipe-separated
 * headfields and bodyfields attributes name which attributes become fields; text that does not
 * parse raises Exception.
 */
#include "module/windows/XmlImport.h"

#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <pugixml.hpp>

namespace corvane {

namespace {

TImportDocument::Row RowOf(const pugi::xml_node& node, const std::vector<std::string>& fields) {
    TImportDocument::Row row;
    for (const std::string& name : fields) {
        if (!name.empty()) {
            // Pairs keep the field-list order; an attribute the node lacks, or a null node, gives
            // an empty value.
            row.emplace_back(name, node.attribute(name.c_str()).value());
        }
    }
    return row;
}

std::vector<std::string> FieldList(const char* text) {
    std::vector<std::string> fields;
    for (const std::string& name : SplitText(text, "|")) {
        // Names are trimmed: "A | B" gives A and B.
        fields.push_back(Trim(name));
    }
    return fields;
}

} // namespace

std::vector<TImportDocument> ReadImportDocuments(const std::string& text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) {
        throw Exception("The import document does not load");
    }
    const pugi::xml_node root = doc.select_node("//dataimport").node();
    const std::vector<std::string> headFields = FieldList(root.attribute("headfields").value());
    const std::vector<std::string> bodyFields = FieldList(root.attribute("bodyfields").value());
    std::vector<TImportDocument> documents;
    for (const pugi::xpath_node& item : doc.select_nodes("//dataimport/*")) {
        TImportDocument document;
        document.Head = RowOf(item.node().select_node("head/row").node(), headFields);
        for (const pugi::xpath_node& row : item.node().select_nodes("body/*")) {
            document.Body.push_back(RowOf(row.node(), bodyFields));
        }
        documents.push_back(std::move(document));
    }
    return documents;
}

} // namespace corvane
