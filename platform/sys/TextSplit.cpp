/*
 * Splits text at a separator and builds trimmed lists and line lists on that split. SplitText
 * keeps empty pieces, so n separators give n + 1 parts. SplitList and TextLines then filter or
 * adjust those parts.
 */
#include "platform/sys/TextSplit.h"

#include "platform/sys/SysUtils.h"

namespace corvane {

std::vector<std::string> SplitText(std::string_view text, std::string_view sep) {
    std::vector<std::string> parts;
    // With an empty separator, the whole text is one part.
    if (sep.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        // For example, "a,,b" split at "," gives "a", "" and "b".
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + sep.size();
    }
}

std::vector<std::string> SplitList(std::string_view text, char sep) {
    std::vector<std::string> entries;
    for (const std::string& piece : SplitText(text, std::string_view(&sep, 1))) {
        // Blank entries are dropped after trimming, so "a, ,b" gives "a" and "b".
        if (std::string entry = Trim(piece); !entry.empty()) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<std::string> TextLines(std::string_view text, LastLine last) {
    std::vector<std::string> lines = SplitText(text, "\n");
    for (std::string& line : lines) {
        // This strips the "\r" of "\r\n" line ends; a lone "\r" inside a line stays.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    // SplitText returns at least one part, so back() has an element. Text "a\n" splits into "a"
    // and "", and the empty last part is dropped.
    if (last == LastLine::DroppedIfEmpty && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

} // namespace corvane
