// What survives a conversion between GB and BIG5: a real text of several
// thousand characters through the library and the tables, in both
// directions, and a census of the GB2312 hanzi that have no BIG5 form at all
// or share one with another character.

#include "module/lang/CodeTables.h"
#include "platform/suite/Translator.h"
#include "platform/sys/CodePage.h"

#include "tests/support/TestSupport.h"

#include <opencc/opencc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace corvane {
namespace {

const MappingTables& ShippedTables() {
    static const MappingTables tables = [] {
        MappingTables loaded;
        EXPECT_TRUE(LoadMappingFile(CORVANE_LANGUAGE_FILE, loaded));
        return loaded;
    }();
    return tables;
}

std::string RealText() {
    return test::ReadFile(std::filesystem::path(CORVANE_LANG_TEST_DATA) / "RoundTripText.txt");
}

std::u16string Characters(std::string_view text, std::string_view codePage) {
    return codepage::ToUtf16(text, codePage);
}

// The characters of two texts that differ, position by position, as "was>became" in UTF-8.
std::string Differences(std::string_view expected, std::string_view actual, std::string_view codePage) {
    const std::u16string a = Characters(expected, codePage);
    const std::u16string b = Characters(actual, codePage);
    if (a.size() != b.size()) {
        return "lengths differ: " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            out += codepage::Utf16ToUtf8(std::u16string{a[i]}) + ">" + codepage::Utf16ToUtf8(std::u16string{b[i]}) + " ";
        }
    }
    return out;
}

// The source characters that came out as "?".
std::string Lost(std::string_view gb, std::string_view big5) {
    const std::u16string a = Characters(gb, "936");
    const std::u16string b = Characters(big5, "950");
    std::string out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (b[i] == u'?' && a[i] != u'?') {
            out += codepage::Utf16ToUtf8(std::u16string{a[i]});
        }
    }
    return out;
}

struct Path {
    const char* Name;
    std::function<std::string(std::string_view)> ToBig5;
    std::function<std::string(std::string_view)> ToGb;
};

std::vector<Path> Paths() {
    static const TTranslator library;
    return {{"library", [](std::string_view t) { return library.GBtoBIG5(t); },
             [](std::string_view t) { return library.BIG5toGB(t); }},
            {"tables", [](std::string_view t) { return GBToBig5(t, ShippedTables()); },
             [](std::string_view t) { return Big5ToGB(t, ShippedTables()); }}};
}

TEST(RoundTrip, RealTextComesBackThroughBothPaths) {
    const std::string gb = codepage::FromUtf8(RealText(), "936");
    ASSERT_GT(Characters(gb, "936").size(), 3000u);
    ASSERT_EQ(gb.find('?'), std::string::npos);
    for (const Path& path : Paths()) {
        SCOPED_TRACE(path.Name);
        const std::string big5 = path.ToBig5(gb);
        EXPECT_EQ(big5.find('?'), std::string::npos) << Lost(gb, big5);
        const std::string back = path.ToGb(big5);
        EXPECT_EQ(back, gb) << Differences(gb, back, "936");
        EXPECT_EQ(path.ToBig5(back), big5) << Differences(big5, path.ToBig5(back), "950");
    }
}

TEST(RoundTrip, CommonCharactersTakeTheFormBig5Holds) {
    // The Taiwan-standard form where the plain traditional one is not in BIG5
    // (爲 衆 僞 啓), the character itself where it is in BIG5 unchanged.
    const std::string simplified = codepage::FromUtf8("为公众服务，伪启着床峰群灶粽", "936");
    const std::string traditional = codepage::FromUtf8("為公眾服務，偽啟著床峰群灶粽", "950");
    for (const Path& path : Paths()) {
        SCOPED_TRACE(path.Name);
        EXPECT_EQ(path.ToBig5(simplified), traditional) << Differences(traditional, path.ToBig5(simplified), "950");
        EXPECT_EQ(path.ToGb(traditional), simplified) << Differences(simplified, path.ToGb(traditional), "936");
    }
}

// The GB2312 hanzi (rows 16 to 87) as code page 936 pairs.
std::vector<std::string> Gb2312Hanzi() {
    std::vector<std::string> out;
    for (unsigned lead = 0xB0; lead <= 0xF7; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string c = codepage::ToUtf16(pair, "936");
            if (c.size() == 1 && c[0] >= 0x80) {
                out.push_back(pair);
            }
        }
    }
    return out;
}

std::string Utf8(std::string_view gb) { return codepage::ToUtf8(gb, "936"); }

// One character through one OpenCC configuration, opened for the test.
class OpenCCForm {
public:
    explicit OpenCCForm(const char* config) : m_handle(opencc_open(config)) {}
    ~OpenCCForm() { opencc_close(m_handle); }
    OpenCCForm(const OpenCCForm&) = delete;
    OpenCCForm& operator=(const OpenCCForm&) = delete;

    std::string operator()(const std::string& utf8) const {
        char* converted = opencc_convert_utf8(m_handle, utf8.data(), utf8.size());
        std::string out(converted);
        opencc_convert_utf8_free(converted);
        return out;
    }

private:
    opencc_t m_handle;
};

bool InBig5(const std::string& utf8) { return codepage::FromUtf8(utf8, "950").find('?') == std::string::npos; }

// GB2312 hanzi that no form in BIG5 has: radicals used as characters, and
// rare characters of chemistry, place and family names, fishes and birds
// that BIG5 never took in.
constexpr const char* kWithoutBig5Form =
    "硷傈酶钎叁墒酞锨丨丿鼗丶刂劐冂亻仫伲倮氽勹亠冫凇冖讠卩阝郄勐廴凼厶垡坂垅垧垴埯埝塄塬墚艹苊芪苄苷苘茚荬荮莜萘"
    "萜葜蒈蒽蔸藁扌揸揞擀甙卟吖呋吡吣吲咔咝哐咴咣哌哚唣啉唿喹嗪嗬嗵嘞嘣嘭噍噔噻噼嚯幞岙岜岽峁崾嵛嵴彡犭犸狍猹猸夂饣"
    "馇馓馕忄憷丬氵沲浜溻漤宀辶彐胬尜纟绔巛珏珉枧桕桊榀榘檫轱轷軎攴晗犟犏毪攵敫肟肼肽肷胨胩脎脒脲腈腙腚膪臁飚炻烀"
    "煳煅煊煺熘灬礻肀砘砜砹砼硇碹磙礴眍睃畲疃罱钅钚钷铘铞锃锍锎锏锘锝锪锫锿镅镎镥镩镲鹋鹚鹛鹱疒疬痃痖瘘癀癍癔癯衤耠"
    "耢耥耱颥蝽蝰螋螨蟮筻筢箢篼舭舾酰醌踺鐾鲅鲆鲴鲺鲼鳊鳋鳘鳙鞒鞴骶骺鬏黢齄";

TEST(Gb2312Census, OnlyCharactersWithoutABig5FormBecomePlaceholders) {
    const MappingTables& tables = ShippedTables();
    ASSERT_EQ(tables.GbToBig5.size(), 22729u);
    ASSERT_EQ(tables.Big5ToGb.size(), 14758u);
    const std::u16string expected = codepage::Utf8ToUtf16(kWithoutBig5Form);
    const std::set<char16_t> without(expected.begin(), expected.end());
    const auto hanzi = Gb2312Hanzi();
    ASSERT_EQ(hanzi.size(), 6763u);
    std::string blankInTable;
    std::string questionFromLibrary;
    static const TTranslator library;
    for (const std::string& gb : hanzi) {
        const auto index = static_cast<size_t>(GbIndex(static_cast<unsigned char>(gb[0]), static_cast<unsigned char>(gb[1])));
        if (index >= tables.GbToBig5.size() || tables.GbToBig5[index] == 0) {
            blankInTable += Utf8(gb);
        }
        if (library.GBtoBIG5(gb) == "?") {
            questionFromLibrary += Utf8(gb);
        }
    }
    EXPECT_EQ(blankInTable, kWithoutBig5Form);
    EXPECT_EQ(questionFromLibrary, kWithoutBig5Form);
    // Each is justified: neither the character nor its traditional forms (plain or Taiwan standard) are in BIG5.
    const OpenCCForm plain("s2t.json");
    const OpenCCForm taiwan("s2tw.json");
    for (char16_t c : without) {
        const std::string utf8 = codepage::Utf16ToUtf8(std::u16string(1, c));
        EXPECT_FALSE(InBig5(utf8) || InBig5(plain(utf8)) || InBig5(taiwan(utf8))) << utf8;
    }
}

// GB2312 hanzi whose BIG5 form another, commoner GB2312 hanzi shares, so
// that the tables bring that other one back: "partner<merged", one pair each.
constexpr const char* kSharedBig5Form = "着<著 咨<谘 咤<吒 后<後 征<徵 伙<夥 余<馀 于<於 钟<锺 腭<颚 鲇<鲶 么<麽 ";

TEST(Gb2312Census, EveryOtherCharacterComesBackThroughTheTables) {
    const MappingTables& tables = ShippedTables();
    std::string merged;
    for (const std::string& gb : Gb2312Hanzi()) {
        const std::string big5 = GBToBig5(gb, tables);
        if (big5 == "?") {
            continue;
        }
        ASSERT_EQ(big5.size(), 2u) << Utf8(gb);
        const std::string back = Big5ToGB(big5, tables);
        if (back != gb) {
            merged += Utf8(back) + "<" + Utf8(gb) + " ";
            // The partner has the same BIG5 form, so no table could give both back.
            EXPECT_EQ(GBToBig5(back, tables), big5) << Utf8(gb);
        }
    }
    EXPECT_EQ(merged, kSharedBig5Form);
}

} // namespace
} // namespace corvane
