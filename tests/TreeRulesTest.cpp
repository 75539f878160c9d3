// Rules of the tree that the compiler does not keep, read from the sources: the floors (what each
// folder may include), and every handler of ours that a Qt signal calls runs inside the error
// boundary (Qt's own slots, such as QWidget::update or QDialog::accept, are connected directly).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = CORVANE_SOURCE_DIR;

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source and header files below `folder` (relative to the tree).
std::vector<fs::path> SourcesUnder(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::string Relative(const fs::path& path) {
    return fs::relative(path, kSource).string();
}

// The arguments of the call whose "(" stands at `open`, split at its top-level commas.
std::vector<std::string> Arguments(const std::string& text, size_t open) {
    std::vector<std::string> arguments;
    int depth = 0;
    size_t start = open + 1;
    char quote = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) {
                arguments.push_back(text.substr(start, i - start));
                break;
            }
        } else if (c == ',' && depth == 1) {
            arguments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return arguments;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The floors: each folder may include only from the folders below it. The application server and
// the work center share with the plug-in only what stands in contracts/.
TEST(TreeRules, EachFloorIncludesOnlyFromTheFloorsBelowIt) {
    const struct {
        const char* folder;
        std::vector<std::string> forbidden;
    } floors[] = {
        {"platform", {"contracts/", "module/", "appserver/", "workcenter/"}},
        {"contracts", {"module/", "appserver/", "workcenter/"}},
        {"appserver", {"module/", "workcenter/"}},
        {"workcenter", {"module/"}},
        {"module", {"appserver/", "workcenter/"}},
    };
    std::vector<std::string> found;
    for (const auto& floor : floors) {
        for (const fs::path& file : SourcesUnder(floor.folder)) {
            std::istringstream lines(Read(file));
            std::string line;
            while (std::getline(lines, line)) {
                for (const std::string& above : floor.forbidden) {
                    if (line.rfind("#include \"" + above, 0) == 0) {
                        found.push_back(Relative(file) + ": " + line);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(found.empty()) << found.size() << " includes across the floors, the first " << found.front();
}

TEST(TreeRules, EveryHandlerOfOursThatASignalCallsRunsInsideTheErrorBoundary) {
    std::vector<std::string> found;
    for (const char* folder : {"platform", "module", "workcenter", "appserver"}) {
        for (const fs::path& file : SourcesUnder(folder)) {
            const std::string text = Read(file);
            for (size_t at = text.find("connect("); at != std::string::npos;
                 at = text.find("connect(", at + 1)) {
                // Names that merely end in "connect(" (disconnect, ConnectGuarded's own body) are other
                // calls.
                const char before = at > 0 ? text[at - 1] : ' ';
                if (std::isalnum(static_cast<unsigned char>(before)) || before == '_') {
                    continue;
                }
                // The system's socket call, written ::connect, connects no signal (QObject::connect does).
                if (at >= 2 && text.compare(at - 2, 2, "::") == 0 &&
                    (at == 2 || !(std::isalnum(static_cast<unsigned char>(text[at - 3])) || text[at - 3] == '_'))) {
                    continue;
                }
                const std::vector<std::string> arguments =
                    Arguments(text, at + std::string("connect").size());
                if (arguments.size() < 3) {
                    continue;
                }
                const std::string handler = Trimmed(arguments.back());
                const bool qtSlot = handler.rfind("&Q", 0) == 0 || handler.rfind("qOverload", 0) == 0;
                const bool guarded = handler.find("Guarded(") != std::string::npos ||
                                     handler.find("GuardedMethod(") != std::string::npos;
                if (!qtSlot && !guarded) {
                    const auto line =
                        std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
                    found.push_back(Relative(file) + ":" + std::to_string(line) + ": " +
                                    handler.substr(0, 60));
                }
            }
        }
    }
    EXPECT_TRUE(found.empty()) << found.size() << " handlers connected without the boundary, the first "
                               << (found.empty() ? std::string() : found.front());
}

} // namespace
} // namespace corvane
