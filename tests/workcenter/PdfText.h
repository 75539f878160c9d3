// The text of a PDF as pdftotext reads it, for tests that print.
#pragma once

#include <cstdio>
#include <string>

namespace corvane::test {

// The text of a PDF's pages (all, or from `first` to `last`).
inline std::string PdfText(const std::string& path, int first = 0, int last = 0) {
    std::string command = "pdftotext -enc UTF-8";
    if (first > 0) {
        command += " -f " + std::to_string(first) + " -l " + std::to_string(last);
    }
    command += " '" + path + "' - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
        text += buffer;
    }
    if (pipe) {
        pclose(pipe);
    }
    return text;
}

} // namespace corvane::test
