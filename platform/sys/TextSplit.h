// Splitting a text into pieces: at a separator, as a list of names, as lines.
// Every text routine of the tree that cuts a text up goes through these, so
// that a list such as "NA001, NA002;" reads the same everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Every piece of `text` split at `sep`, empty ones included ("a,,b" gives three);
// an empty separator gives the whole text as one piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view sep);

// The entries of a list written with `sep` between them ("NA001, NA002;"):
// each trimmed, empty entries left out.
std::vector<std::string> SplitList(std::string_view text, char sep);

enum class LastLine {
    Kept,            // "a\n" gives "a" and ""; "" gives one empty line
    DroppedIfEmpty,  // "a\n" gives "a"; "" gives no line, as a file is read
};

// The lines of a text in LF or CR LF form, without their line ends.
std::vector<std::string> TextLines(std::string_view text, LastLine last = LastLine::Kept);

} // namespace corvane
