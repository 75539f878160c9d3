// The colour conditions of a program's browse grid: read from the program's
// colour definition (an XML text kept in ADMNH), offered one per item of the
// colour-filter menu, and turned into the condition that filters the list.
// Also the key condition that reads the colour rows of the current record.
// Nothing here needs a window: the window keeps the menu and the reopening.
#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
} // namespace pugi

namespace corvane {

namespace data {
class DataSet;
} // namespace data

// A colour condition, as the definition holds it and the colour-filter menu offers it: the condition
// fragment, the caption, the font and background colours (colour values as the definition writes
// them, blue in the high byte) and whether the user chose it.
struct TColorCondition {
    std::string Value;
    std::string Msg;
    std::string ColorX;
    std::string BkColor;
    bool Checked = false;
};

// A condition element of a colour definition (its "value", "colorx", "bkcolor" and "msg").
TColorCondition ColorConditionOf(const pugi::xml_node& condition);

class TColourConditions {
  public:
    // The enabled conditions of `component` (for the browse list "gdHead") in a colour
    // definition; a definition that is not XML raises Exception "颜色管理xml格式错误".
    void Load(const std::string& definition, std::string_view component);
    void Clear() { Items.clear(); }
    bool Empty() const { return Items.empty(); }
    // The user chose the condition at `index`: it alone is checked (-1 checks none).
    void Choose(int index);
    // The list's condition with the chosen conditions: the chosen ones joined with "or", alone when
    // `current` is empty or holds them already, else added to `current` with "and". Without a
    // choice `current` stays as it is.
    std::string FilterCondition(const std::string& current) const;

    std::vector<TColorCondition> Items;
};

// A colour as the definitions write it: a decimal number with red in the low byte; nothing for a
// blank, negative or unreadable text.
std::optional<QColor> DefinitionColour(const std::string& text);

// "T.K1='a' and T.K2=1": the current record of `dataSet` by the key fields of `keyList`
// (comma-separated; names the dataset lacks are left out), each qualified with `table` when given.
std::string RecordKeyCondition(const data::DataSet& dataSet, const std::string& keyList, const std::string& table);

} // namespace corvane
