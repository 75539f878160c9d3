/*
 * Builds the read-only "pvdColor" provider spec from a master spec. ColourSpec copies the master
 * spec and keeps the master and detail key columns. For each enabled component of the definition
 * it then appends a string column computed by a CASE over that component's conditions.
 * StyleExpression builds each CASE, IsColourNumber filters the colour values that may enter the
 * style text, and SqlName quotes the column alias.
 */
#include "appserver/ColourSpec.h"

#include "appserver/SqlDialect.h"
#include "platform/sys/SysUtils.h"
#include "platform/xml/XmlDocument.h"

#include <cctype>

namespace corvane::server {
namespace {

// Doubles each double quote inside the name, so a"b becomes "a""b".
std::string SqlName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// Accepts at most 11 characters, made of digits with an optional leading minus: "-12" passes,
// while "1-2" and a lone "-" fail.
bool IsColourNumber(const std::string& text) {
    if (text.empty() || text.size() > 11) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && !(i == 0 && text[i] == '-')) {
            return false;
        }
    }
    return text != "-";
}

// The style text of a column as a CASE over its conditions: the first
// condition a row meets gives its colours. Conditions that cannot stand as
// a condition are left out.
std::string StyleExpression(const xml::XmlNode& component, const std::string& dbName) {
    std::string expression = "CASE";
    for (const xml::XmlNode& condition : component.SelectNodes("condition")) {
        std::string value;
        try {
            value = RewriteDialect(Trim(condition.Attribute("value")), dbName);
            CheckFragment(value, FragmentKind::Condition);
        } catch (const Exception&) {
            continue;
        }
        // A condition that is empty after the rewrite adds no WHEN.
        if (Trim(value).empty()) {
            continue;
        }
        std::string style;
        const std::string background = Trim(condition.Attribute("bkcolor"));
        const std::string font = Trim(condition.Attribute("colorx"));
        if (IsColourNumber(background)) {
            style += "bkcolor=" + background;
        }
        if (IsColourNumber(font)) {
            // For example, bkcolor 255, colorx 0 and bold Y give "bkcolor=255;colorx=0;bold=Y".
            style += (style.empty() ? "" : ";") + ("colorx=" + font);
        }
        for (const char* key : {"bold", "italic"}) {
            if (Trim(condition.Attribute(key)) == "Y") {
                style += (style.empty() ? "" : ";") + std::string(key) + "=Y";
            }
        }
        // The newline keeps a trailing line comment in the condition from hiding the closing
        // parenthesis.
        expression += " WHEN (" + value + "\n) THEN '" + style + "'";
    }
    // With no usable condition the column is the constant '' rather than a bare CASE, which would
    // not parse; one condition gives "CASE WHEN (x\n) THEN 'bkcolor=1' ELSE '' END".
    return expression == "CASE" ? std::string("''") : expression + " ELSE '' END";
}

} // namespace

ProviderSpec ColourSpec(const ProviderSpec& main, const TableProvider& mainProvider, const std::string& definition) {
    ProviderSpec spec = main;
    spec.ReadOnly = true;
    spec.FieldOrder.clear();
    // For each key, every layout field whose name matches it case-insensitively becomes a column
    // qualified with the table; a key absent from the layout adds nothing.
    const auto keyColumns = [](const std::vector<std::string>& keys, const std::string& table,
                               const std::vector<data::FieldDef>& layout) {
        std::vector<ExtraColumn> columns;
        for (const std::string& key : keys) {
            for (const data::FieldDef& def : layout) {
                if (SameText(def.Name, key)) {
                    columns.push_back({def, table + "." + def.Name});
                }
            }
        }
        return columns;
    };
    std::vector<data::FieldDef> detailLayout;
    // If several fields are DataSet fields, the last one's nested layout is used for the lines.
    for (const data::FieldDef& def : mainProvider.Layout()) {
        if (def.Type == data::FieldType::DataSet) {
            detailLayout = def.Nested;
        }
    }
    std::vector<ExtraColumn> masterColumns = keyColumns(main.Key, main.Table, mainProvider.Layout());
    std::vector<ExtraColumn> detailColumns;
    if (main.Detail) {
        detailColumns = keyColumns(main.Detail->Key, main.Detail->Table, detailLayout);
    }
    xml::XmlDocument document;
    // A definition that does not parse leaves only the key columns, without any error.
    if (!Trim(definition).empty() && document.LoadXml(definition)) {
        for (const char* section : {"head", "body"}) {
            const bool body = std::string(section) == "body";
            if (body && !main.Detail) {
                continue;
            }
            std::vector<ExtraColumn>& columns = body ? detailColumns : masterColumns;
            for (const xml::XmlNode& component :
                 document.SelectNodes(std::string("//colormanager/") + section + "/component[@enable=\"Y\"]")) {
                const std::string name = Trim(component.Attribute("name"));
                // Nameless components, and names already taken by a key or by an earlier
                // component, are skipped, so the first component with a name wins.
                bool known = name.empty();
                for (const ExtraColumn& column : columns) {
                    known = known || SameText(column.Def.Name, name);
                }
                if (known) {
                    continue;
                }
                data::FieldDef def{name, data::FieldType::String, 60, false, true, {}};
                columns.push_back({def, StyleExpression(component, main.DBName) + " AS " + SqlName(name)});
            }
        }
    }
    spec.Columns = masterColumns;
    // The lines are nested under "qryBodyColor", and their field order and extras are cleared so
    // that only key and style columns remain.
    if (spec.Detail) {
        spec.Detail->Nested = "qryBodyColor";
        spec.Detail->FieldOrder.clear();
        spec.Detail->Extras.clear();
        spec.Detail->Columns = detailColumns;
    }
    return spec;
}

} // namespace corvane::server
