/*
 * Parses INI text into an ordered list of sections, each holding its key and value pairs in file
 * order, and answers lookups from that list. The constructor reads the file's bytes, and FromText
 * takes text directly; both mark the object as read and pass the text to Parse. Parse first
 * detects UTF-16 and a UTF-8 byte-order mark, then works line by line. Every lookup goes through
 * FindSection and FindValue, which compare names with SameText and return the first match; nothing
 * is ever written back to the file.
 */
#include "platform/sys/IniFile.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include <climits>
#include <fstream>
#include <sstream>

namespace corvane {
namespace {

std::string_view TrimView(std::string_view text) {
    // This trims fewer bytes than Trim in SysUtils, which drops every byte up to 32; here, other
    // control bytes stay in names and values.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Unquote(std::string_view value) {
    // Only a matching pair is removed: "abc' keeps both quotes, and a single quote character on
    // its own is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

// NativePath turns "\" separators into "/"; the name is kept even when reading fails.
IniFile::IniFile(std::string_view path) : m_fileName(NativePath(path)) {
    std::ifstream in(m_fileName, std::ios::binary);
    // A missing file leaves m_isRead false and no sections, so every read answers its default.
    if (!in) {
        return;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // A stream error during the copy also leaves the object unread and empty.
    if (in.bad()) {
        return;
    }
    m_isRead = true;
    Parse(buffer.str());
}

IniFile IniFile::FromText(std::string_view text) {
    IniFile file;
    file.m_isRead = true;
    file.Parse(text);
    return file;
}

// A file saved as UTF-16 (with its byte-order mark, or plain little-endian
// text whose every second byte is zero) is read in the system code page, as
// the 8-bit profile functions read such a file.
std::string IniFile::FromWideText(std::string_view bytes) {
    bool bigEndian = false;
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
        bigEndian = true;
    }
    // Halving the size drops an odd trailing byte.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        // For example, the little-endian bytes 41 00 give the unit 0x0041.
        wide[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    // The code page number is passed to the converter as text.
    return codepage::FromUtf16(wide, std::to_string(codepage::SystemAnsiCodePage()));
}

bool IniFile::IsWideText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    // Without a mark, text is taken as UTF-16 when the first byte is non-zero and the second is
    // zero, as for an ASCII character in little-endian order; input of one byte is never wide.
    return bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0';
}

void IniFile::Parse(std::string_view text) {
    // The converted narrow text is parsed again by the same rules.
    if (IsWideText(text)) {
        const std::string narrow = FromWideText(text);
        Parse(narrow);
        return;
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        // Either "\r" or "\n" ends a line; a "\r\n" pair is consumed as one break just below.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = TrimView(text.substr(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
        // Only ";" starts a comment; a line starting with "#" is parsed like any other line.
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            size_t close = line.find(']');
            // Without a "]", the rest of the line is the name; text after "]" is ignored. For
            // example, "[a]" has close at 2, so the name is the 1 byte "a".
            std::string_view name = TrimView(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            // A repeated header reopens the existing section, so its keys merge into it. The cast
            // is needed because FindSection answers a const pointer.
            current = const_cast<Section*>(FindSection(name));
            if (!current) {
                m_sections.push_back({std::string(name), {}});
                // The pointer is taken after push_back, since push_back may move the earlier
                // sections.
                current = &m_sections.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        // Lines before any section header, and lines without "=", are ignored.
        if (!current || eq == std::string_view::npos) {
            continue;
        }
        std::string_view key = TrimView(line.substr(0, eq));
        if (key.empty()) {
            continue;
        }
        bool duplicate = false;
        // The first occurrence of a key wins; a later duplicate is dropped without notice.
        for (const auto& entry : current->Entries) {
            if (SameText(entry.first, key)) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) {
            // The value is trimmed before unquoting, so a quoted value keeps the spaces inside its
            // quotes.
            current->Entries.emplace_back(std::string(key), std::string(Unquote(TrimView(line.substr(eq + 1)))));
        }
    }
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    for (const auto& section : m_sections) {
        if (SameText(section.Name, name)) {
            return &section;
        }
    }
    return nullptr;
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) {
        return nullptr;
    }
    for (const auto& entry : found->Entries) {
        if (SameText(entry.first, key)) {
            return &entry.second;
        }
    }
    return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::string* value = FindValue(section, key);
    return value ? *value : std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string* text = FindValue(section, key);
    long long value = 0;
    // A number outside the range of int answers the default instead of wrapping.
    if (!text || !TryParseInt(*text, value) || value < INT_MIN || value > INT_MAX) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // A value that is no integer yields the default as 1 or 0, which reads back as the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& section : m_sections) {
        names.push_back(section.Name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        for (const auto& entry : found->Entries) {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

std::vector<IniFile::Pair> IniFile::ReadSectionValues(std::string_view section) const {
    const Section* found = FindSection(section);
    return found ? found->Entries : std::vector<Pair>{};
}

} // namespace corvane
