/*
 * Applies a language package to the fields of the given datasets. Each field is looked up by a tag
 * built from its dataset's name and its own name. Tags that cannot be XML element names are
 * skipped, since they cannot be put into an XPath query. The first matching element anywhere in
 * the document supplies attributes. Each attribute value is converted from UTF-8 to the code page
 * before it reaches a property. Unknown attribute names, widths out of range and unreadable flags
 * leave the field's property as it was.
 */
#include "module/data/FieldLanguage.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/xml/XmlDocument.h"

#include <cctype>

namespace corvane {

namespace {

// Element names must start with a letter or underscore and hold only letters, digits and
// underscores. "cdsMainNA001" passes; "1cds" or a name with a dot or a hyphen fails, and the field
// is then skipped.
bool IsElementName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Answers false on any other text, and the caller then keeps the field's current Visible. "true"
// and " TRUE " both read as true, since the text is trimmed and compared without case.
bool ReadFlag(const std::string& text, bool& flag) {
    if (SameText(Trim(text), "True") || Trim(text) == "-1" || Trim(text) == "1") {
        flag = true;
        return true;
    }
    if (SameText(Trim(text), "False") || Trim(text) == "0") {
        flag = false;
        return true;
    }
    return false;
}

void ApplyToField(data::Field& field, const xml::XmlNode& element, const std::string& codePage) {
    for (const auto& [name, utf8] : element.Attributes()) {
        const std::string value = codepage::FromUtf8(utf8, codePage);
        if (SameText(name, "DisplayLabel")) {
            field.SetDisplayLabel(value);
        } else if (SameText(name, "DisplayWidth")) {
            long long width = 0;
            // Only widths from 1 to 9999 are taken; "0", "-5", "12000" and non-numeric text change
            // nothing.
            if (TryParseInt(value, width) && width > 0 && width < 10000) {
                field.SetDisplayWidth(static_cast<int>(width));
            }
        } else if (SameText(name, "Visible")) {
            bool visible = true;
            if (ReadFlag(value, visible)) {
                field.SetVisible(visible);
            }
        } else if (SameText(name, "EditMask")) {
            field.SetEditMask(value);
        } else if (SameText(name, "DisplayFormat")) {
            field.SetDisplayFormat(value);
        }
    }
}

} // namespace

void ApplyFieldLanguage(const std::vector<data::ClientDataSet*>& dataSets, const xml::XmlDocument& package,
                        const std::string& codePage) {
    for (data::ClientDataSet* dataSet : dataSets) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            data::Field& field = dataSet->Fields(i);
            const std::string tag = dataSet->Name() + field.FieldName();
            if (!IsElementName(tag)) {
                continue;
            }
            // "(//tag)[1]" takes the first such element in document order, at any depth, not just
            // among the root's children.
            const xml::XmlNode element = package.SelectSingleNode("(//" + tag + ")[1]");
            if (!element.IsNull()) {
                ApplyToField(field, element, codePage);
            }
        }
    }
}

} // namespace corvane
