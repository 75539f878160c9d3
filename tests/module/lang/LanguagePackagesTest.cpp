// The language packages the product ships, read as an installation reads
// them: every text the module asks for by class and key (found in its
// sources) is in the simplified, traditional and English package, comes out
// of the lookup in the interface's code page without a lost character, keeps
// the placeholders of the built-in text in their order, and the simplified
// package says what the built-in text says.

#include "module/lang/LanguageController.h"
#include "platform/sys/CodePage.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = CORVANE_SOURCE_DIR;

struct AskedText {
    std::string Where;                 // the source file that asks
    std::optional<std::string> Builtin; // the built-in text (UTF-8), when the call spells it out
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The string literals of the call whose "(" stands at `open`, in order, with adjacent literals joined and
// the usual escapes read; the end of the call in `end`.
std::vector<std::string> Literals(const std::string& text, size_t open, size_t& end) {
    std::vector<std::string> literals;
    int depth = 0;
    bool joining = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            std::string literal;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[++i];
                    literal += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                } else {
                    literal += text[i];
                }
            }
            if (joining) {
                literals.back() += literal;
            } else {
                literals.push_back(literal);
            }
            joining = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) {
            joining = false;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            end = i;
            break;
        }
    }
    return literals;
}

// Every (class, key) the module's sources ask for with LangText or GetLangText and a written-out class
// name and key.
std::map<std::pair<std::string, std::string>, AskedText> AskedTexts() {
    std::map<std::pair<std::string, std::string>, AskedText> asked;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "module")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
            continue;
        }
        const std::string text = Read(entry.path());
        for (size_t at = text.find("LangText("); at != std::string::npos; at = text.find("LangText(", at + 1)) {
            size_t open = at + 8;
            size_t end = open;
            // Only a call whose first two arguments are written out: a class name and a key.
            size_t first = open + 1;
            while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
                ++first;
            }
            if (first >= text.size() || text[first] != '"') {
                continue;
            }
            const std::vector<std::string> literals = Literals(text, open, end);
            if (literals.size() < 2) {
                continue;
            }
            AskedText& entryText = asked[{literals[0], literals[1]}];
            entryText.Where = fs::relative(entry.path(), kSource).string();
            if (literals.size() >= 3 && !entryText.Builtin) {
                entryText.Builtin = literals[2];
            }
        }
    }
    return asked;
}

// "%s", "%d" ... in order.
std::string Placeholders(const std::string& text) {
    std::string found;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            found += text.substr(i, 2);
            ++i;
        }
    }
    return found;
}

// The Msg of `key` as the package file spells it (UTF-8, the entities the packages use read), or nothing.
std::optional<std::string> WrittenMsg(const fs::path& file, const std::string& key) {
    const std::string text = Read(file);
    const std::string opening = "<" + key + " Msg=\"";
    const size_t at = text.find(opening);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const size_t start = at + opening.size();
    const std::string raw = text.substr(start, text.find('"', start) - start);
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&#13;", "\r"}, {"&#10;", "\n"}, {"&#9;", "\t"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    std::string msg;
    for (size_t i = 0; i < raw.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : kEntities) {
            if (raw.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                msg += character;
                i += std::char_traits<char>::length(entity);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            msg += raw[i++];
        }
    }
    return msg;
}

// An installation with the shipped packages as its MultiLanguage folder.
class ShippedPackages : public testing::Test {
protected:
    ShippedPackages() {
        test::WriteFile(m_dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + m_dir.Folder() + "\n");
        fs::copy(kSource / "module" / "lang" / "packages", m_dir.Path() / "MultiLanguage", fs::copy_options::recursive);
    }
    void SetInterface(const std::string& codePage) {
        test::WriteFile(m_dir.Path() / "CorvaneC.ini", "[CodePage]\nUICodePage=" + codePage + "\n");
    }

    test::TempDir m_dir;
    test::ScopedEnv m_store{"CORVANE_REGISTRY", (m_dir.Path() / "registry.ini").string()};
};

TEST_F(ShippedPackages, EveryTextTheModuleAsksForIsInEachLanguage) {
    const auto asked = AskedTexts();
    ASSERT_FALSE(asked.empty()) << "the sources were not found";
    ASSERT_TRUE(asked.count({"TfrmDouble", "sConflictMerged"})) << "the scan misses the module's calls";
    const char* const kMissing = "\x01missing";
    struct Interface {
        const char* CodePage;
        const char* Language;
    };
    for (const Interface& shipped : {Interface{"936", "CHS"}, Interface{"950", "CHT"}, Interface{"437", "ENG"}}) {
        SCOPED_TRACE(shipped.Language);
        SetInterface(shipped.CodePage);
        TCodeConverter converter;
        ASSERT_EQ(LanguageFolder(TDesignType::dtClient), m_dir.Folder() + "MultiLanguage/" + shipped.Language + "/");
        for (const auto& [name, text] : asked) {
            const std::string what = name.first + "." + name.second + " (" + text.Where + ")";
            const std::string found = GetLangText(converter, name.first, name.second, false, kMissing);
            if (found == kMissing) {
                ADD_FAILURE() << what << " is not in the package";
                continue;
            }
            EXPECT_FALSE(found.empty()) << what;
            const std::string utf8 = codepage::ToUtf8(found, shipped.CodePage);
            // Every character comes through the interface's code page (one it does not hold shows as "?").
            EXPECT_EQ(std::optional<std::string>(utf8),
                      WrittenMsg(kSource / "module" / "lang" / "packages" / shipped.Language / (name.first + ".Lng"),
                                 name.second))
                << what;
            if (std::string(shipped.Language) == "ENG") {
                for (const char c : utf8) {
                    EXPECT_GE(static_cast<unsigned char>(c), 0x09) << what;
                    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << what << " is not in English: " << utf8;
                }
            }
            if (text.Builtin) {
                EXPECT_EQ(Placeholders(utf8), Placeholders(*text.Builtin)) << what << ": " << utf8;
                if (std::string(shipped.Language) == "CHS") {
                    EXPECT_EQ(utf8, *text.Builtin) << what << ": the package and the built-in text differ";
                }
            }
        }
    }
}

} // namespace
} // namespace corvane
