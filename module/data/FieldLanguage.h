// The part of a language package that reaches a data module's fields. A field
// is named as the module's components are, after its dataset and its own name
// ("cdsMainNA001"); the first element of that tag anywhere in the package sets
// the field's DisplayLabel, DisplayWidth, Visible, EditMask or DisplayFormat.
// Other attributes and values a property does not take are ignored, as
// everywhere in a package.
#pragma once

#include <string>
#include <vector>

namespace corvane {

namespace data {
class ClientDataSet;
} // namespace data
namespace xml {
class XmlDocument;
} // namespace xml

// Package texts come as UTF-8 from the document and reach the fields in `codePage`.
void ApplyFieldLanguage(const std::vector<data::ClientDataSet*>& dataSets, const xml::XmlDocument& package,
                        const std::string& codePage);

} // namespace corvane
