// Small text routines shared by the field services: integers of typed text,
// the parts of a text around a separator, blank entries under an edit mask,
// and reading the answers of the lookup and check services.
#pragma once

#include "platform/variant/Variant.h"

#include <string>
#include <string_view>
#include <utility>

namespace corvane::fieldtext {

// An integer of a trimmed text; non-numeric text counts 0.
long long IntOrZero(std::string_view text);
// An integer of a trimmed text; non-numeric text raises EConvertError.
long long StrictInt(std::string_view text);
// The two parts of a text around the first occurrence of `sep` (the second empty when it is missing).
std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view sep);
// True when the text holds nothing but blanks and the separator (an empty entry under a mask).
bool IsBlankEntry(std::string_view text, std::string_view sep);
bool AllDigits(std::string_view text);
// A variant array's element by position from 0 whatever its low bound (the first column of a grid); Empty
// past the end.
Variant ElementAt(const Variant& array, int index);
// The first column of the first row of a lookup answer (an array of row arrays, or a grid).
bool FirstCell(const Variant& rows, Variant& cell);
// A lookup number one higher, as wide as the given one ("63" gives "64", "07" gives "08").
std::string NextNumber(const std::string& number);

} // namespace corvane::fieldtext
