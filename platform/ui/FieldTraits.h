// What the grid and the edits need to know about a field type, in one table:
// whether it is a number, how its cells align, which in-cell editor it gets
// by default and how wide its column is when nothing else says so.
#pragma once

#include "platform/dataset/FieldTypes.h"

#include <Qt>

namespace corvane::ui {

enum class CellEditor { Text, Lookup, PickList, CheckBox, None };

struct FieldTraits {
    bool IsNumber = false;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    CellEditor Editor = CellEditor::Text;
    // Characters of a column when the field gives no display width.
    int DefaultChars = 10;
};

const FieldTraits& TraitsOf(data::FieldType type);

} // namespace corvane::ui
