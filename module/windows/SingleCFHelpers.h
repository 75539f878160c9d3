// Small helpers shared by the single-table window's source files.
#pragma once

#include "platform/sys/SysUtils.h"
#include "platform/variant/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::single_cf {

// The elements of a variant array in order; nothing for a value that is not an array.
inline std::vector<Variant> Elements(const Variant& array) {
    std::vector<Variant> out;
    if (!array.IsArray()) {
        return out;
    }
    for (int i = array.LowBound(); i <= array.HighBound(); ++i) {
        out.push_back(array.At(i));
    }
    return out;
}

// The pieces of `text` between the separators, each trimmed; empty pieces are kept.
inline std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        parts.emplace_back(Trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

} // namespace corvane::single_cf
