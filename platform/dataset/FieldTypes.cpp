/*
 * Sorts field types into groups (text, integer, numeric, date and time, variable-length, SQL
 * number) by fixed membership tests. For each type it also answers the byte width in a row, the
 * display name, the range an integer type holds and how a value's text is written into SQL.
 * IntegerFits and IntegerRangeMessage share one private table of bounds, so the range a check
 * refuses is the range its message reports.
 */
#include "platform/dataset/FieldTypes.h"

#include "platform/sys/SysUtils.h"

namespace corvane::data {

bool IsStringType(FieldType type) {
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::WideString ||
           type == FieldType::Memo;
}

bool IsIntegerType(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word ||
           type == FieldType::AutoInc || type == FieldType::LargeInt;
}

bool IsNumericType(FieldType type) {
    return IsIntegerType(type) || type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD;
}

bool IsDateTimeType(FieldType type) {
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool IsVariableType(FieldType type) {
    return IsStringType(type) || type == FieldType::Bytes || type == FieldType::VarBytes;
}

// Bytes is in this set while AutoInc, LargeInt, Currency and BCD are not, so SqlLiteral quotes a
// LargeInt value although IsNumericType counts it.
bool IsSqlNumberType(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word ||
           type == FieldType::Float || type == FieldType::Bytes;
}

bool IsSqlValueType(FieldType type) {
    // True for every numeric and date-time type and for Bytes, which enters only through
    // IsSqlNumberType.
    return IsSqlNumberType(type) || IsNumericType(type) || IsDateTimeType(type);
}

std::string SqlLiteral(std::string_view text, FieldType type) {
    // The text is not checked or converted: for an Integer field "42" comes back as 42, while for
    // a LargeInt or Date field it goes through QuotedSql.
    return IsSqlNumberType(type) ? std::string(text) : QuotedSql(text);
}

bool IsValidFieldType(uint8_t code) {
    // Accepts the enum's numbered range, String (1) through DataSet (19); 0 and anything above 19
    // are refused.
    return code >= static_cast<uint8_t>(FieldType::String) && code <= static_cast<uint8_t>(FieldType::DataSet);
}

int FixedWidth(FieldType type) {
    switch (type) {
    case FieldType::Boolean:
        return 1;
    case FieldType::SmallInt:
    case FieldType::Word:
        return 2;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return 4;
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return 8;
    default:
        return 0;
    }
}

std::string_view FieldTypeName(FieldType type) {
    static constexpr std::string_view kNames[] = {
        "Unknown", "String", "FixedChar", "WideString", "Memo",     "SmallInt", "Integer",  "Word",  "Float",
        "Currency", "BCD",   "Date",      "Time",       "DateTime", "Boolean",  "Bytes",    "VarBytes",
        "AutoInc",  "LargeInt", "DataSet"};
    // kNames is indexed by the enum value, so String (1) is entry 1 and entry 0 serves any value
    // past the table.
    const auto index = static_cast<size_t>(type);
    return index < std::size(kNames) ? kNames[index] : kNames[0];
}

namespace {

// LargeInt and every non-integer type fall to the default, the whole int64_t range, so every
// int64_t value fits a LargeInt.
void IntegerBounds(FieldType type, int64_t& low, int64_t& high) {
    switch (type) {
    case FieldType::SmallInt:
        low = INT16_MIN;
        high = INT16_MAX;
        return;
    case FieldType::Word:
        low = 0;
        high = UINT16_MAX;
        return;
    case FieldType::Integer:
    case FieldType::AutoInc:
        low = INT32_MIN;
        high = INT32_MAX;
        return;
    default:
        low = INT64_MIN;
        high = INT64_MAX;
        return;
    }
}

} // namespace

bool IntegerFits(FieldType type, int64_t value) {
    if (!IsIntegerType(type)) {
        return false;
    }
    int64_t low = 0;
    int64_t high = 0;
    IntegerBounds(type, low, high);
    return value >= low && value <= high;
}

std::string IntegerRangeMessage(FieldType type, int64_t value, std::string_view fieldName) {
    int64_t low = 0;
    int64_t high = 0;
    IntegerBounds(type, low, high);
    // Example: 70000 for a Word field named Qty reads "70000 is out of range for field 'Qty'
    // (Word: 0 to 65535)".
    return std::to_string(value) + " is out of range for field '" + std::string(fieldName) + "' (" +
           std::string(FieldTypeName(type)) + ": " + std::to_string(low) + " to " + std::to_string(high) + ")";
}

} // namespace corvane::data
