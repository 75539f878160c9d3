/*
 * Maps each field type to its grid presentation through one constant table: a flag, a horizontal
 * alignment, the in-cell editor and a number for each type. TraitsOf scans the table in order, so
 * the lookup is linear in its nineteen rows. It returns a reference to static data that lives for
 * the whole program.
 */
#include "platform/ui/FieldTraits.h"

#include <array>

namespace corvane::ui {

namespace {
// Each alignment centres vertically; the types differ only in their horizontal side.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

struct Row {
    data::FieldType Type;
    FieldTraits Traits;
};

// Boolean fields get a check box; byte, nested dataset and auto-increment fields get no in-cell
// editor.
constexpr std::array<Row, 19> kTable = {{
    {data::FieldType::String, {false, kLeft, CellEditor::Text, 10}},
    {data::FieldType::FixedChar, {false, kLeft, CellEditor::Text, 10}},
    {data::FieldType::WideString, {false, kLeft, CellEditor::Text, 10}},
    {data::FieldType::Memo, {false, kLeft, CellEditor::Text, 20}},
    {data::FieldType::SmallInt, {true, kRight, CellEditor::Text, 6}},
    {data::FieldType::Integer, {true, kRight, CellEditor::Text, 10}},
    {data::FieldType::Word, {true, kRight, CellEditor::Text, 6}},
    {data::FieldType::Float, {true, kRight, CellEditor::Text, 12}},
    {data::FieldType::Currency, {true, kRight, CellEditor::Text, 12}},
    {data::FieldType::BCD, {true, kRight, CellEditor::Text, 12}},
    {data::FieldType::Date, {false, kLeft, CellEditor::Text, 10}},
    {data::FieldType::Time, {false, kLeft, CellEditor::Text, 8}},
    {data::FieldType::DateTime, {false, kLeft, CellEditor::Text, 18}},
    {data::FieldType::Boolean, {false, kCentre, CellEditor::CheckBox, 5}},
    {data::FieldType::Bytes, {false, kLeft, CellEditor::None, 10}},
    {data::FieldType::VarBytes, {false, kLeft, CellEditor::None, 10}},
    {data::FieldType::AutoInc, {true, kRight, CellEditor::None, 10}},
    {data::FieldType::LargeInt, {true, kRight, CellEditor::Text, 15}},
    {data::FieldType::DataSet, {false, kLeft, CellEditor::None, 10}},
}};
} // namespace

const FieldTraits& TraitsOf(data::FieldType type) {
    for (const Row& row : kTable) {
        if (row.Type == type) {
            return row.Traits;
        }
    }
    // A type not in the table gets the String row: left-aligned and edited as text.
    return kTable[0].Traits;
}

} // namespace corvane::ui
