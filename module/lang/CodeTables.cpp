/*
 * Converts texts between GB (936) and BIG5 (950) byte by byte. Each double-byte character is
 * looked up in process-wide tables, and the system's conversion is used when the table has no
 * usable entry. LoadedTables reads the mapping file lazily and keeps it in ProcessTables under a
 * mutex; if no file is found it records where it looked and shows the failure once. Per-pair
 * fallback results are cached in two SystemFallback singletons, one per direction. The extended
 * BIG5 rules are plain functions that are installed into the code-page layer only on a 950 system.
 */
#include "module/lang/CodeTables.h"

#include "platform/suite/CorvaneINI.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/MessageDialog.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace corvane {
namespace {

constexpr unsigned char kGbEuro = 128;
constexpr unsigned char kBig5EuroLead = 163;
constexpr unsigned char kBig5EuroTrail = 225;

// Only upper-case hexadecimal digits count: 'a' gives -1, so a lower-case entry reads as 0.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Characters 2 to 5 of the value as a code; 0 when they are not hexadecimal.
uint16_t ParseCode(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return 0;
    }
    // Example: "GB0001=$A140" has the value "$A140", and characters 1 to 4 of it give 0xA140; the
    // first character is skipped whatever it is.
    const std::string_view value = line.substr(eq + 1);
    if (value.size() < 5) {
        return 0;
    }
    unsigned code = 0;
    for (size_t i = 1; i <= 4; ++i) {
        const int digit = HexValue(value[i]);
        if (digit < 0) {
            return 0;
        }
        code = code * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<uint16_t>(code);
}

// The process's tables. The lock is never held while a message is shown, so a
// conversion made while the message is up does not wait for itself.
struct ProcessTables {
    std::mutex Lock;
    std::shared_ptr<const MappingTables> Tables;
    // After a search that found no file: the places searched, which are
    // looked at again on each use without reading the configuration again.
    std::vector<std::string> Searched;
    // Keeps the missing-file message to one showing per process until ResetMappingTables clears
    // it.
    bool Reported = false;
};

ProcessTables& TheTables() {
    static ProcessTables tables;
    return tables;
}

bool LoadFirstOf(const std::vector<std::string>& candidates, MappingTables& tables) {
    for (const std::string& path : candidates) {
        if (!path.empty() && FileExists(path) && LoadMappingFile(path, tables)) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<const MappingTables> LoadedTables() {
    ProcessTables& process = TheTables();
    std::vector<std::string> candidates;
    {
        std::lock_guard guard(process.Lock);
        // An empty GB table, including the placeholder stored when no file is found, is never
        // taken as loaded, so each call searches again.
        if (process.Tables && !process.Tables->GbToBig5.empty()) {
            return process.Tables;
        }
        candidates = process.Searched;
    }
    // The configuration is read only for a first search; after a failed one the remembered
    // candidates are reused.
    if (candidates.empty()) {
        const std::string clientPath = TCorvaneIniC().ClientPath;
        // An empty client path yields an empty candidate, which LoadFirstOf skips.
        candidates = {clientPath.empty() ? std::string() : clientPath + "Language", ProgramFolder() + "Language"};
    }
    // The file is read outside the lock. Two threads may both load it; the last to store wins, and
    // both results come from the same candidates.
    auto loaded = std::make_shared<MappingTables>();
    const bool found = LoadFirstOf(candidates, *loaded);
    bool report = false;
    std::shared_ptr<const MappingTables> result;
    {
        std::lock_guard guard(process.Lock);
        if (found) {
            process.Tables = loaded;
            process.Searched.clear();
        } else {
            process.Searched = candidates;
            report = !process.Reported;
            process.Reported = true;
            // A placeholder is stored only when nothing is held yet, so tables already loaded are
            // not replaced by empty ones.
            if (!process.Tables) {
                process.Tables = std::make_shared<const MappingTables>();
            }
        }
        result = process.Tables;
    }
    if (report) {
        // The administrator finds in the log where the file was looked for.
        std::string searched;
        for (const std::string& path : candidates) {
            if (!path.empty()) {
                searched += (searched.empty() ? "" : ", ") + path;
            }
        }
        WriteAlertLog("CodeTables", "The mapping file Language is missing (looked for " + searched +
                                        "): texts between code pages 936 and 950 are converted without it");
        ui::MessageDialogRequest request;
        request.Text = "Can't find file Language !!";
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        ui::ShowMessageDialog(request);
    }
    return result;
}

void AppendCode(std::string& out, uint16_t code) {
    // The lead byte goes first: 0xA140 appends 0xA1, then 0x40.
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// A table entry is used only when it names a double-byte character of the
// target code page; anything else (a blank entry, "$0041") goes to the fallback.
bool IsBig5Code(uint16_t code) {
    // The 0x8100 bound rejects 0 and single-byte values, so an unread or "$0041" entry goes to the
    // fallback.
    return code >= 0x8100 && IsBig5DoubleByte(static_cast<unsigned char>(code >> 8), code & 0xFF);
}

bool IsGbCode(uint16_t code) {
    const unsigned trail = code & 0xFF;
    // Example: 0xB0A1 passes, 0xB07F fails on its trail and 0x4141 fails on its lead.
    return code >= 0x8100 && trail >= 0x40 && trail != 0x7F && trail != 0xFF;
}

// The system's conversion of one double-byte character: one character of the
// target code page, or one "?" when the source code page does not define the
// pair or the target lacks it; both bytes are consumed either way. Results
// are remembered for the process, so a text full of characters the tables do
// not hold costs little more than one without. (The extended BIG5 mapping
// does not change them: the characters it adds, Yi syllables and Hangul, are
// not in code page 936 either way.)
class SystemFallback {
public:
    SystemFallback(const char* from, const char* to) : m_from(from), m_to(to) {}

    void Append(std::string& out, unsigned char lead, unsigned char trail) const {
        const auto code = static_cast<uint16_t>(lead << 8 | trail);
        {
            // The lock is held only for the lookup and the insert. Two threads may convert the
            // same pair, and emplace keeps the first result.
            std::lock_guard guard(m_lock);
            if (auto it = m_known.find(code); it != m_known.end()) {
                out += it->second;
                return;
            }
        }
        std::string converted = Convert(lead, trail);
        out += converted;
        std::lock_guard guard(m_lock);
        m_known.emplace(code, std::move(converted));
    }

private:
    std::string Convert(unsigned char lead, unsigned char trail) const {
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        const std::u16string decoded = codepage::ToUtf16(pair, m_from);
        // A pair that decodes to several units, to none, or to an ASCII unit gives "?" instead of
        // a character.
        if (decoded.size() != 1 || decoded[0] < 0x80) {
            return "?";
        }
        return codepage::FromUtf16(decoded, m_to);
    }

    const char* m_from;
    const char* m_to;
    mutable std::mutex m_lock;
    mutable std::unordered_map<uint16_t, std::string> m_known;
};

SystemFallback& GbToBig5Fallback() {
    static SystemFallback fallback("936", "950");
    return fallback;
}

SystemFallback& Big5ToGbFallback() {
    static SystemFallback fallback("950", "936");
    return fallback;
}

} // namespace

int GbIndex(unsigned char a, unsigned char t) {
    // Example: (161,161) gives 0 and (162,161) gives 94, so each lead in these ranges has 94
    // slots.
    if (((a >= 161 && a <= 169) || (a >= 176 && a <= 247)) && t >= 161 && t <= 254) {
        return a * 94 + t - 15295;
    }
    const int offset = t - 64;
    // Example: (129,64) gives 0 + 24639 - 16461 = 8178.
    if (a >= 129 && a <= 160 && offset >= 0 && offset <= 190) {
        return offset + a * 191 - 16461;
    }
    if (a >= 170 && a <= 254 && offset >= 0 && offset <= 96) {
        return offset + a * 97 - 2200;
    }
    // Leads 168 and 169 with trails 161 to 254 are taken by the first range; only their low trails
    // reach this branch, e.g. (168,64) gives 22535.
    if ((a == 168 || a == 169) && offset >= 0 && offset <= 96) {
        return offset + a * 97 + 6239;
    }
    return -1;
}

int Big5Index(unsigned char a, unsigned char t) {
    int index = -1;
    // Each lead has 157 slots: trails 64 to 126 take 0 to 62 and trails 161 to 254 take 63 to 156,
    // e.g. (161,64) gives 0 and (161,161) gives 63.
    if (t >= 161 && t <= 254) {
        index = a * 157 + t - 25375;
    } else if (t >= 64 && t <= 126) {
        index = a * 157 + t - 25341;
    }
    // Leads below 161 give negative values, e.g. (160,64) gives -157, which becomes -1.
    return index < 0 ? -1 : index;
}

bool IsGbDoubleByte(unsigned char lead, unsigned char trail) { return lead >= 129 && trail != 127; }

bool IsBig5DoubleByte(unsigned char lead, unsigned char trail) {
    return lead >= 128 && ((trail >= 64 && trail <= 126) || (trail >= 161 && trail <= 254));
}

bool LoadMappingFile(const std::string& path, MappingTables& tables) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    // The tables are cleared only after the file opens, so a failed open leaves the caller's
    // tables as they were.
    tables = {};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '[') {
            continue;
        }
        // Lines are appended in file order, so an entry's position in its table is its index.
        if (line.starts_with("BIG5")) {
            tables.Big5ToGb.push_back(ParseCode(line));
        } else if (line.starts_with("GB")) {
            tables.GbToBig5.push_back(ParseCode(line));
        }
    }
    return true;
}

std::string GBToBig5(std::string_view text, const MappingTables& tables) {
    SystemFallback& fallback = GbToBig5Fallback();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        // This must come before the single-byte test, which would otherwise copy byte 128 through
        // unchanged.
        if (a == kGbEuro) {
            out.push_back(static_cast<char>(kBig5EuroLead));
            out.push_back(static_cast<char>(kBig5EuroTrail));
            continue;
        }
        if (a < 129) {
            out.push_back(static_cast<char>(a));
            continue;
        }
        if (i + 1 >= text.size()) {
            // A text ending in a lead byte: the byte is converted alone.
            out += codepage::Convert(text.substr(i, 1), "936", "950");
            continue;
        }
        const auto t = static_cast<unsigned char>(text[i + 1]);
        // With trail 127 only the lead is copied, and the trail is handled on the next pass as a
        // byte of its own.
        if (!IsGbDoubleByte(a, t)) {
            out.push_back(static_cast<char>(a));
            continue;
        }
        const int index = GbIndex(a, t);
        const uint16_t code = index >= 0 && static_cast<size_t>(index) < tables.GbToBig5.size()
                                  ? tables.GbToBig5[static_cast<size_t>(index)]
                                  : 0;
        if (IsBig5Code(code)) {
            AppendCode(out, code);
        } else {
            fallback.Append(out, a, t);
        }
        // Skips the trail byte, which was consumed together with the lead.
        ++i;
    }
    return out;
}

std::string Big5ToGB(std::string_view text, const MappingTables& tables) {
    SystemFallback& fallback = Big5ToGbFallback();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        if (a < 128) {
            out.push_back(static_cast<char>(a));
            continue;
        }
        if (i + 1 >= text.size()) {
            out += codepage::Convert(text.substr(i, 1), "950", "936");
            continue;
        }
        const auto t = static_cast<unsigned char>(text[i + 1]);
        // Tested before IsBig5DoubleByte, which accepts (163,225), so this pair never reaches the
        // table.
        if (a == kBig5EuroLead && t == kBig5EuroTrail) {
            out.push_back(static_cast<char>(kGbEuro));
            ++i;
            continue;
        }
        if (!IsBig5DoubleByte(a, t)) {
            // Only the lead is copied; its trail is handled on the next pass.
            out.push_back(static_cast<char>(a));
            continue;
        }
        const int index = Big5Index(a, t);
        const uint16_t code = index >= 0 && static_cast<size_t>(index) < tables.Big5ToGb.size()
                                  ? tables.Big5ToGb[static_cast<size_t>(index)]
                                  : 0;
        if (IsGbCode(code)) {
            AppendCode(out, code);
        } else {
            fallback.Append(out, a, t);
        }
        ++i;
    }
    return out;
}

std::string GBToBig5(std::string_view text) { return GBToBig5(text, *LoadedTables()); }

std::string Big5ToGB(std::string_view text) { return Big5ToGB(text, *LoadedTables()); }

void ResetMappingTables() {
    ProcessTables& process = TheTables();
    std::lock_guard guard(process.Lock);
    // Clearing Searched and Reported makes the next load read the configuration again and lets the
    // message show again.
    process.Tables.reset();
    process.Searched.clear();
    process.Reported = false;
}

bool ExtendedBig5Decode(unsigned char lead, unsigned char trail, char32_t& out) {
    // Example: lead 129 with trail 128 gives (160 << 8) | 1 = 0xA001.
    if (lead >= 129 && trail >= 128 && trail <= 160) {
        out = static_cast<char32_t>((trail + 32) << 8 | (lead - 128));
        return true;
    }
    // Trail 224 is outside both ranges. Example: trail 192 gives 0xC101 and trail 225 gives
    // 0xC122.
    if (lead == 163 && ((trail >= 192 && trail <= 223) || (trail >= 225 && trail <= 254))) {
        out = static_cast<char32_t>(0xC100 | (trail - 191));
        return true;
    }
    return false;
}

bool ExtendedBig5Encode(char32_t in, unsigned char& lead, unsigned char& trail) {
    const unsigned high = (in >> 8) & 0xFF;
    const unsigned low = in & 0xFF;
    if (in > 0xFFFF) {
        return false;
    }
    // The inverse of the first decode rule: 0xA001 gives lead 1 + 128 = 129 and trail 160 - 32 =
    // 128.
    if (high >= 160 && high <= 192 && low >= 1 && low <= 126) {
        lead = static_cast<unsigned char>(low + 128);
        trail = static_cast<unsigned char>(high - 32);
        return true;
    }
    // Low 33 is skipped to match the trail 224 that decoding leaves out, so 0xC122 gives trail
    // 225.
    if (high == 0xC1 && ((low >= 1 && low <= 32) || (low >= 34 && low <= 63))) {
        lead = 163;
        trail = static_cast<unsigned char>(low + 191);
        return true;
    }
    return false;
}

bool InstallExtendedBig5IfConfigured() {
    if (codepage::SystemAnsiCodePage() != 950) {
        return false;
    }
    auto key = RegistryKey::OpenReadOnly(kCorvaneKey);
    // Only an existing value that reads "0" after trimming prevents installing; a missing key or
    // value installs the mapping.
    if (key && key->ValueExists("UseKBIG5") && Trim(key->ReadString("UseKBIG5")) == "0") {
        return false;
    }
    codepage::InstallExtension("950", {&ExtendedBig5Decode, &ExtendedBig5Encode});
    return true;
}

void RemoveExtendedBig5() { codepage::RemoveExtension("950"); }

} // namespace corvane
