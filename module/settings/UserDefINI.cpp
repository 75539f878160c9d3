/*
 * Keeps per-workstation defaults in one INI section. The constructor and Reload read the section's
 * key/value pairs into m_entries, and GetDefault looks them up by KeyName. SetDefault and
 * DeleteDefault rewrite the file line by line through RewriteKey; only SetDefault reloads the list
 * afterwards.
 */
#include "module/settings/UserDefINI.h"

#include "platform/suite/CorvaneINI.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view kSection = "VoucherFormatDef";

std::string ReplaceEvery(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // scanned again. For example, "a=b=c" with "=" replaced by "$EQUAL$" gives
    // "a$EQUAL$b$EQUAL$c".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The binary read keeps the CRs for TextLines to split on, and the empty piece after a final
    // line break is dropped.
    return TextLines(text.str(), LastLine::DroppedIfEmpty);
}

std::string SectionName(const std::string& line) {
    const std::string trimmed = Trim(line);
    // "[A]" gives "A". A line that is not a section header, and "[]", give an empty name.
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
        return trimmed.substr(1, trimmed.size() - 2);
    }
    return {};
}

// Rewrites the key of the section: a value replaces it (or is added at the
// section's end, the section made when missing); no value deletes it.
void RewriteKey(const std::string& path, const std::string& key, const std::string* value) {
    std::vector<std::string> lines = ReadLines(path);
    bool inSection = false;
    size_t sectionEnd = std::string::npos;
    bool done = false;
    // Stops at the first matching key or at the header that follows the section. Keys are compared
    // trimmed and in any letter case.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string section = SectionName(lines[i]);
        if (!section.empty()) {
            if (inSection) {
                sectionEnd = i;
                break;
            }
            inSection = SameText(section, kSection);
            continue;
        }
        if (!inSection) {
            continue;
        }
        const size_t equal = lines[i].find('=');
        if (equal != std::string::npos && SameText(Trim(lines[i].substr(0, equal)), key)) {
            if (value) {
                // The rewritten line loses its old spacing and spelling and takes `key` exactly as
                // given.
                lines[i] = key + "=" + *value;
            } else {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            }
            done = true;
            break;
        }
    }
    if (!done && value) {
        // When the section was never seen, it is appended at the end of the file together with the
        // key.
        if (!inSection && sectionEnd == std::string::npos) {
            lines.push_back("[" + std::string(kSection) + "]");
            lines.push_back(key + "=" + *value);
        } else if (sectionEnd == std::string::npos) {
            lines.push_back(key + "=" + *value);
        } else {
            // Inserted just before the next section's header, which places it after any blank
            // lines that end this section.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + *value);
        }
    }
    // Deleting a key that is absent leaves the file untouched.
    if (!done && !value) {
        return;
    }
    std::ostringstream text;
    for (const std::string& line : lines) {
        // Every line, the last one included, ends with CRLF.
        text << line << "\r\n";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out) {
        throw Exception("Cannot write " + path);
    }
}

std::string ClientFile() {
    const TCorvaneIniC client;
    std::string folder = client.ClientPath;
    // An empty folder gives a bare "UserDef.ini"; an existing trailing slash or backslash is kept
    // as it is.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + "UserDef.ini";
}

} // namespace

TUserDefIni::TUserDefIni() : TUserDefIni(ClientFile()) {}

TUserDefIni::TUserDefIni(std::string path) : m_path(std::move(path)) { Reload(); }

std::string TUserDefIni::KeyName(std::string_view program, std::string_view key) {
    // For example, program "P" and key "a=b" give "P_a$EQUAL$b", so the key's "=" cannot split the
    // INI line.
    return std::string(program) + "_" + ReplaceEvery(std::string(key), "=", "$EQUAL$");
}

void TUserDefIni::Reload() {
    // A missing file leaves the list empty, and GetDefault then answers kNone for every name.
    m_entries.Clear();
    if (!FileExists(m_path)) {
        return;
    }
    const IniFile ini(m_path);
    for (const auto& [key, value] : ini.ReadSectionValues(kSection)) {
        m_entries.SetValue(key, value);
    }
}

std::string TUserDefIni::GetDefault(std::string_view program, std::string_view key) const {
    const std::string name = KeyName(program, key);
    return m_entries.Contains(name) ? m_entries.Value(name) : std::string(kNone);
}

void TUserDefIni::SetDefault(std::string_view program, std::string_view key, std::string_view value) {
    const std::string name = KeyName(program, key);
    // Compared in any letter case, so "<new>" also deletes the default.
    if (SameText(value, kNone)) {
        RewriteKey(m_path, name, nullptr);
    } else {
        const std::string text(value);
        RewriteKey(m_path, name, &text);
    }
    Reload();
}

void TUserDefIni::DeleteDefault(std::string_view program, std::string_view key) {
    RewriteKey(m_path, KeyName(program, key), nullptr);
}

} // namespace corvane
