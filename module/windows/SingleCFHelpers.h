// Small helpers shared by the single-table window's source files.
#pragma once

#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::single_cf {

// The pieces of `text` between the separators, each trimmed; empty pieces are kept.
inline std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts = corvane::SplitText(text, std::string_view(&separator, 1));
    for (std::string& part : parts) {
        part = Trim(part);
    }
    return parts;
}

} // namespace corvane::single_cf
