#include "module/data/FieldText.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"

namespace corvane::fieldtext {

// An integer of a trimmed text; non-numeric text counts 0.
long long IntOrZero(std::string_view text) {
    long long value = 0;
    return TryParseInt(Trim(text), value) ? value : 0;
}

// An integer of a trimmed text; non-numeric text is the platform's conversion error.
long long StrictInt(std::string_view text) {
    long long value = 0;
    const std::string trimmed = Trim(text);
    if (!TryParseInt(trimmed, value)) {
        throw EConvertError("'" + trimmed + "' is not a valid integer value");
    }
    return value;
}

// The two parts of a text around the first occurrence of `sep` (the second empty when it is missing).
std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view sep) {
    const size_t at = sep.empty() ? std::string_view::npos : text.find(sep);
    if (at == std::string_view::npos) {
        return {std::string(text), std::string()};
    }
    return {std::string(text.substr(0, at)), std::string(text.substr(at + sep.size()))};
}

// True when the text holds nothing but blanks and the separator (an empty entry under a mask).
bool IsBlankEntry(std::string_view text, std::string_view sep) {
    std::string rest(text);
    if (!sep.empty()) {
        rest = ReplaceAll(rest, sep, "");
    }
    return Trim(rest).empty();
}

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Reads a variant array's element whatever its low bound; Empty past the end.
Variant ElementAt(const Variant& array, int index) {
    if (!array.IsArray() || index >= array.Length()) {
        return Variant();
    }
    if (array.DimCount() == 2) {
        return array.At(array.LowBound(1) + index, array.LowBound(2));
    }
    return array.At(array.LowBound() + index);
}

// The first column of the first row of a lookup answer (an array of row arrays, or a grid).
bool FirstCell(const Variant& rows, Variant& cell) {
    if (!rows.IsArray() || rows.Length() == 0) {
        return false;
    }
    if (rows.DimCount() == 2) {
        cell = rows.At(rows.LowBound(1), rows.LowBound(2));
        return true;
    }
    const Variant& row = rows.At(rows.LowBound());
    cell = row.IsArray() ? (row.Length() > 0 ? row.At(row.LowBound()) : Variant()) : row;
    return true;
}

std::string NextNumber(const std::string& number) {
    return ZeroPad(static_cast<int>(number.size()), IntOrZero(number) + 1);
}

} // namespace corvane::fieldtext
