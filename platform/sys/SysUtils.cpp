/*
 * Implements text helpers that act on ASCII only, path helpers, and process queries built on POSIX
 * and Linux interfaces. The trim functions share IsTrimmed, which treats every byte up to 32 as
 * blank. The case functions use AsciiUpper and AsciiLower, so bytes above 127 are never changed.
 * Path readers accept both "/" and "\", while path writers add "/". Filesystem queries pass an
 * error_code, so a failing query answers false or empty instead of throwing.
 */
#include "platform/sys/SysUtils.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace corvane {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The cast to unsigned keeps bytes of 128 and up from counting as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

// The blanks of one end left out, as a view into `text`.
std::string_view LeftTrimmed(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view RightTrimmed(std::string_view text) {
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Both sides are folded to upper case, so "a" equals "A"; bytes outside ASCII must be
        // identical.
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

std::string TrimLeft(std::string_view text) { return std::string(LeftTrimmed(text)); }

std::string TrimRight(std::string_view text) { return std::string(RightTrimmed(text)); }

// TrimmedView is defined further down and declared in the header.
std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

std::string QuotedSql(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (const char c : text) {
        quoted += c;
        // For example, O'Brien becomes 'O''Brien'.
        if (c == '\'') {
            quoted += '\'';
        }
    }
    quoted += '\'';
    return quoted;
}

std::string_view TrimmedView(std::string_view text) { return LeftTrimmed(RightTrimmed(text)); }

std::string NativePath(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    // Either separator counts as already ending the path; an empty path stays empty rather than
    // becoming "/".
    if (!out.empty() && out.back() != '/' && out.back() != '\\') {
        out += '/';
    }
    return out;
}

std::string ExtractFilePath(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    // The trailing separator is kept, so "dir/file.txt" gives "dir/".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool FileExists(std::string_view path) {
    std::error_code ec;
    // With the error_code, a path that cannot be examined answers false instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(NativePath(path), ec);
}

bool DirectoryExists(std::string_view path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(NativePath(path), ec);
}

bool ForceDirectories(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::path native(NativePath(path));
    // The result of create_directories is ignored; checking is_directory afterwards also counts a
    // folder that already existed as success.
    std::filesystem::create_directories(native, ec);
    return std::filesystem::is_directory(native, ec);
}

std::string UserName() {
    // The account of the effective user ID is asked first; the USER variable is used only when no
    // entry or name is found.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) {
        return entry->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string ProgramFileName() {
    std::error_code ec;
    // This is the Linux link to the running executable; on failure the answer is empty, and so is
    // ProgramFolder's.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ProgramFolder() { return ExtractFilePath(ProgramFileName()); }

std::string ModuleFileName(const void* address) {
    Dl_info info{};
    // dladdr answers 0 when the address belongs to no loaded object.
    if (dladdr(address, &info) == 0 || !info.dli_fname) {
        return {};
    }
    std::error_code ec;
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    // When canonical fails, the name is returned as dladdr reported it, which may be relative.
    return ec ? std::string(info.dli_fname) : path.string();
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return IncludeTrailingPathDelimiter(tmp && *tmp ? tmp : "/tmp");
}

bool TryParseInt(std::string_view text, long long& value) {
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    // The sign comes before the prefix, so "-$1F" gives -31 while "$-1" fails.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    unsigned long long magnitude = 0;
    // from_chars takes no sign, blank or prefix, which is why those were removed above; it must
    // consume the whole rest of the text.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || ptr != text.data() + text.size()) {
        return false;
    }
    // Only a negative value may reach one above LLONG_MAX, so "-9223372036854775808" is accepted
    // while "9223372036854775808" fails.
    if (magnitude > static_cast<unsigned long long>(LLONG_MAX) + (negative ? 1 : 0)) {
        return false;
    }
    // Negating in unsigned arithmetic and converting (modular in C++20) yields LLONG_MIN too,
    // where negating a signed value would overflow.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

} // namespace corvane
