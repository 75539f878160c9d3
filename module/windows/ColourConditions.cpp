/*
 * Reads the colour conditions of one component out of a colour definition with pugixml, records
 * which one the user picked, and turns the picked ones into the list's filter condition. Two free
 * helpers turn a definition's colour number into a QColor and turn the current record's key fields
 * into an SQL condition. Load must run before Choose and FilterCondition, since both work on the
 * Items it fills.
 */
#include "module/windows/ColourConditions.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/suite/GbText.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <pugixml.hpp>

namespace corvane {

// Attributes the element lacks come back from pugixml as empty strings, so a condition without
// "bkcolor" gets an empty BkColor instead of failing.
TColorCondition ColorConditionOf(const pugi::xml_node& condition) {
    TColorCondition item;
    item.Value = condition.attribute("value").value();
    item.ColorX = condition.attribute("colorx").value();
    item.BkColor = condition.attribute("bkcolor").value();
    item.Msg = condition.attribute("msg").value();
    return item;
}

void TColourConditions::Load(const std::string& definition, std::string_view component) {
    // Cleared first, so a parse that throws or a component with no match leaves Items empty
    // instead of holding the previous definition's entries.
    Items.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(definition.data(), definition.size())) {
        throw Exception(GbText("颜色管理xml格式错误"));
    }
    // Several enabled component elements with the same name all add their conditions, in document
    // order.
    for (const pugi::xpath_node& node : doc.select_nodes("//colormanager/head/component[@enable=\"Y\"]")) {
        if (std::string_view(node.node().attribute("name").value()) != component) {
            continue;
        }
        for (const pugi::xml_node condition : node.node().children("condition")) {
            Items.push_back(ColorConditionOf(condition));
        }
    }
}

void TColourConditions::Choose(int index) {
    for (size_t i = 0; i < Items.size(); ++i) {
        // An index outside 0..size-1, such as -1, leaves every item unchecked.
        Items[i].Checked = static_cast<int>(i) == index;
    }
}

std::string TColourConditions::FilterCondition(const std::string& current) const {
    std::string chosen;
    for (const TColorCondition& condition : Items) {
        if (condition.Checked) {
            chosen += " ( " + condition.Value + " ) or ";
        }
    }
    if (chosen.empty()) {
        return current;
    }
    chosen.erase(chosen.size() - 3); // the last "or "
    // The find test keeps a repeated filtering from adding the same choice twice; e.g. current
    // "x=1" with only A chosen gives "(x=1) and ( ( A ) )".
    if (Trim(current).empty() || current.find(chosen) != std::string::npos) {
        return chosen;
    }
    return "(" + current + ") and (" + chosen + ")";
}

std::optional<QColor> DefinitionColour(const std::string& text) {
    long long value = 0;
    // Surrounding spaces are trimmed before parsing, and a negative number gives no colour.
    if (Trim(text).empty() || !TryParseInt(Trim(text), value) || value < 0) {
        return std::nullopt;
    }
    // Only the low three bytes count, red first; e.g. 16711680 gives QColor(0, 0, 255), a pure
    // blue.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::string RecordKeyCondition(const data::DataSet& dataSet, const std::string& keyList, const std::string& table) {
    std::string condition;
    for (const std::string& name : SplitList(keyList, ',')) {
        const data::Field* field = dataSet.FindField(name);
        if (!field) {
            continue;
        }
        // Each field found adds Name=literal, joined by " and ", with the literal written by
        // SqlLiteral for the field's data type; when no listed name is found the result is empty.
        condition += (condition.empty() ? "" : " and ") + (table.empty() ? "" : table + ".") + field->FieldName() +
                     "=" + data::SqlLiteral(field->AsString(), field->DataType());
    }
    return condition;
}

} // namespace corvane
