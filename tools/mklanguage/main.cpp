// mklanguage: writes the mapping file "Language" of the table-driven GB and
// BIG5 conversion.
//
// Every GB character is mapped to the BIG5 character of its traditional form,
// chosen so that BIG5 holds it (the Taiwan-standard form, else the plain
// traditional form, else the character itself). Every BIG5 character is
// mapped back to the GB2312 character that goes to it, so that a GB text
// comes back unchanged; where several GB2312 characters share one BIG5 form,
// to the one its simplified form names, and a BIG5 character no GB2312
// character goes to, to the GB character of its simplified form. A character
// without a counterpart gets 0000, which sends it to the system conversion.
//
// Usage: mklanguage <output file>

#include "module/lang/CodeTables.h"
#include "platform/suite/Translator.h"
#include "platform/sys/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Entry {
    uint16_t Source = 0;
    uint16_t Target = 0;
};

// The one character a double-byte code stands for in a code page; 0 when it stands for none.
char32_t Decode(uint16_t code, const char* codePage) {
    const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    const std::u16string text = corvane::codepage::ToUtf16(pair, codePage);
    return text.size() == 1 && text[0] >= 0x80 ? text[0] : 0;
}

// The double-byte code of a character in a code page; 0 when it has none.
uint16_t Encode(char32_t c, const char* codePage) {
    if (c < 0x80 || c > 0xFFFF) {
        return 0;
    }
    const std::string bytes = corvane::codepage::FromUtf16(std::u16string(1, static_cast<char16_t>(c)), codePage);
    if (bytes.size() != 2 || static_cast<unsigned char>(bytes[0]) < 0x81) {
        return 0;
    }
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
}

bool IsGb2312(uint16_t code) {
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}

void Put(std::vector<Entry>& table, int index, Entry entry) {
    if (table.size() <= static_cast<size_t>(index)) {
        table.resize(static_cast<size_t>(index) + 1);
    }
    table[static_cast<size_t>(index)] = entry;
}

void Write(std::ofstream& out, const char* prefix, const std::vector<Entry>& table) {
    char line[32];
    for (const Entry& entry : table) {
        std::snprintf(line, sizeof line, "%s%04X=$%04X\n", prefix, entry.Source, entry.Target);
        out << line;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mklanguage <output file>\n");
        return 2;
    }
    try {
        const corvane::TTranslator translator;
        std::vector<Entry> gb;
        std::map<uint16_t, std::vector<uint16_t>> gb2312Sources;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const auto a = static_cast<unsigned char>(lead);
                const auto t = static_cast<unsigned char>(trail);
                const int index = corvane::IsGbDoubleByte(a, t) ? corvane::GbIndex(a, t) : -1;
                if (index < 0) {
                    continue;
                }
                const auto code = static_cast<uint16_t>(lead << 8 | trail);
                const char32_t c = Decode(code, "936");
                const uint16_t target = c ? Encode(translator.TraditionalForm(c), "950") : 0;
                Put(gb, index, {code, target});
                if (target && IsGb2312(code)) {
                    gb2312Sources[target].push_back(code);
                }
            }
        }
        std::vector<Entry> big5;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const auto a = static_cast<unsigned char>(lead);
                const auto t = static_cast<unsigned char>(trail);
                const int index = corvane::IsBig5DoubleByte(a, t) ? corvane::Big5Index(a, t) : -1;
                if (index < 0) {
                    continue;
                }
                const auto code = static_cast<uint16_t>(lead << 8 | trail);
                const char32_t c = Decode(code, "950");
                uint16_t target = c ? Encode(translator.SimplifiedForm(c), "936") : 0;
                if (auto it = gb2312Sources.find(code); it != gb2312Sources.end()) {
                    const std::vector<uint16_t>& sources = it->second;
                    if (std::find(sources.begin(), sources.end(), target) == sources.end()) {
                        target = sources.front();
                    }
                }
                Put(big5, index, {code, target});
            }
        }
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << "[BIG5]\n";
        Write(out, "BIG5", big5);
        out << "[GB]\n";
        Write(out, "GB", gb);
        if (!out) {
            std::fprintf(stderr, "mklanguage: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mklanguage: %s\n", error.what());
        return 1;
    }
    return 0;
}
