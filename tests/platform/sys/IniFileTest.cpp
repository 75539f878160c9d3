// INI files: sections and keys without regard to case, and malformed files
// that read as far as they can and answer defaults for the rest.

#include "platform/sys/IniFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    // FromText parses text with no file behind it. Lines starting with ';' are skipped, and both
    // CRLF and LF end lines. Spaces around keys and values are trimmed, but double quotes are
    // stripped with their inner spaces kept. Backslashes are kept, and ReadSection lists keys in
    // file order.
    const IniFile ini = IniFile::FromText("; comment\r\n"
                                          "[Server Information]\r\n"
                                          "  ComputerName =  host1;host2  \r\n"
                                          "ServerPort=300\r\n"
                                          "Quoted=\" spaced \"\r\n"
                                          "[WorkDLLPath]\n"
                                          "A=C_PKG\\\n"
                                          "B=\\other\n");
    EXPECT_EQ(ini.ReadString("server information", "COMPUTERNAME", ""), "host1;host2");
    EXPECT_EQ(ini.ReadInteger("Server Information", "serverport", 211), 300);
    EXPECT_EQ(ini.ReadString("Server Information", "Quoted", ""), " spaced ");
    EXPECT_EQ(ini.ReadString("Server Information", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadSection("workdllpath"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadSectionValues("WorkDLLPath")[1].second, "\\other");
}

// For a missing file, IsRead is false, every read answers its default, and there are no sections.
TEST(IniFile, MissingFileAnswersEveryDefault) {
    const IniFile ini("/nonexistent/folder/CorvaneC.ini");
    EXPECT_FALSE(ini.IsRead());
    EXPECT_EQ(ini.ReadString("CodePage", "UICodePage", "936"), "936");
    EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 211);
    EXPECT_TRUE(ini.ReadSections().empty());
}

struct Malformed {
    const char* Name;
    std::string Text;
    std::string Section, Key, Expected;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.Name; }

class IniFileMalformed : public testing::TestWithParam<Malformed> {};

// Each case goes through a real file and the path constructor. IsRead stays true even for empty or
// malformed content.
TEST_P(IniFileMalformed, ReadsWhatItCanAndDefaultsTheRest) {
    const Malformed& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.Path() / "bad.ini", c.Text);
    const IniFile ini((dir.Path() / "bad.ini").string());
    EXPECT_TRUE(ini.IsRead());
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), c.Expected) << c.Name;
}

// A single one-megabyte line, which must be read in full.
const std::string kLongValue(1 << 20, 'x');

// Lines before any section cannot be read, and the first of duplicate keys wins, without regard to
// case. A section repeated in other case is merged. Bytes such as 0x01, 0xff and 0x80 are kept,
// and the explicit length keeps the embedded NULs in the string. "[S" still opens S, lines without
// '=' and empty keys are unreadable, a bare CR ends a line, and a UTF-8 byte order mark is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFileMalformed,
    testing::Values(Malformed{"no sections", "Key=value\nOther=1\n", "", "Key", "default"},
                    Malformed{"duplicate keys keep the first", "[S]\nKey=first\nkey=second\n", "S", "Key", "first"},
                    Malformed{"repeated section is merged", "[S]\nA=1\n[T]\nB=2\n[s]\nC=3\n", "S", "C", "3"},
                    Malformed{"binary bytes", std::string("[S]\nKey=a\x01\xff\x80z\n\0\0\0[T]\n", 22), "S", "Key",
                              "a\x01\xff\x80z"},
                    Malformed{"unterminated last line", "[S]\nKey=tail", "S", "Key", "tail"},
                    Malformed{"unterminated section header", "[S\nKey=v\n", "S", "Key", "v"},
                    Malformed{"line without equals sign", "[S]\njunk line\nKey=v\n", "S", "junk line", "default"},
                    Malformed{"empty key", "[S]\n=v\n", "S", "", "default"},
                    Malformed{"carriage returns only", "[S]\rKey=v\rNext=w\r", "S", "Next", "w"},
                    Malformed{"byte order mark", "\xEF\xBB\xBF[S]\nKey=v\n", "S", "Key", "v"},
                    Malformed{"one megabyte line", "[S]\nKey=" + kLongValue + "\nNext=n\n", "S", "Key", kLongValue},
                    Malformed{"empty file", "", "S", "Key", "default"}),
    [](const testing::TestParamInfo<Malformed>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character becomes '_'.
        std::string name = info.param.Name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST(IniFile, IntegersAndBooleans) {
    // ReadInteger takes "$"-prefixed hexadecimal ($1F is 31) and trims spaces. It gives the
    // default for a value beyond int range or with trailing letters. ReadBool reads "0" as false
    // and "2" as true, and "12abc" yields true with a true default.
    const IniFile ini = IniFile::FromText("[S]\nHex=$1F\nBig=99999999999\nText=12abc\nZero=0\nTwo=2\nNeg= -4 \n");
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Text", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -4);
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_TRUE(ini.ReadBool("S", "Text", true));
}

TEST(IniFile, FilesSavedAsUtf16AreRead) {
    const std::u16string text = u"[Server Information]\r\nServerPort=300\r\nComputerName=host1\r\n";
    struct Case {
        const char* Name;
        std::string Mark;
        bool BigEndian;
    } cases[] = {{"little endian with mark", "\xFF\xFE", false},
                 {"big endian with mark", "\xFE\xFF", true},
                 {"little endian without mark", "", false}};
    // The file bytes are built by hand from the UTF-16 text, in either byte order, with the mark
    // omitted in the last case. Each must read the same values.
    for (const Case& c : cases) {
        std::string bytes = c.Mark;
        for (const char16_t ch : text) {
            // The text is ASCII, so every high byte is zero and every low byte is the character
            // itself.
            const char low = static_cast<char>(ch & 0xFF);
            const char high = static_cast<char>(ch >> 8);
            bytes += c.BigEndian ? std::string{high, low} : std::string{low, high};
        }
        test::TempDir dir;
        test::WriteFile(dir.Path() / "wide.ini", bytes);
        const IniFile ini((dir.Path() / "wide.ini").string());
        EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 300) << c.Name;
        EXPECT_EQ(ini.ReadString("Server Information", "ComputerName", ""), "host1") << c.Name;
    }
}

} // namespace
} // namespace corvane
