// The text routines of the number display: patterns with and without
// thousand separators and trailing zeros, edit formats, the settings
// document, whole-word lookups in field lists, dataset field lists and
// the largest value a column of a declared precision holds.

#include "module/settings/NumberFormats.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Digits is the number of places rounded to; AutoZero pads the result to that many places, and
// without it trailing zeros are dropped. 2.675 shows as 2.68, and a digit count of 0 drops the
// decimal point.
TEST(NumberFormats, ShowsNumbersWithSeparatorsAndTrailingZerosAsChosen) {
    struct Case {
        double Value;
        int Digits;
        bool Thousand;
        bool AutoZero;
        const char* Shown;
    };
    const Case cases[] = {
        {12.5, 2, false, false, "12.5"},
        {12.5, 2, false, true, "12.50"},
        {1234567.5, 2, true, true, "1,234,567.50"},
        {1234567.5, 2, false, true, "1234567.50"},
        {9999999.9, 3, true, true, "9,999,999.900"},
        {9999999.9, 3, false, false, "9999999.9"},
        {-1234.567, 2, true, true, "-1,234.57"},
        {0, 2, true, false, "0"},
        {1234.4, 0, true, true, "1,234"},
        {2.675, 2, false, true, "2.68"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumberText(c.Value, c.Digits, c.Thousand, c.AutoZero), c.Shown)
            << c.Value << " digits " << c.Digits << " thousand " << c.Thousand << " zero " << c.AutoZero;
    }
    // The arguments are thousand, digits and padding: "#,##0" or "###0", then one '0' for each
    // place when padding, or one '#' for each place when not.
    EXPECT_EQ(NumberPattern(true, 3, true), "#,##0.000");
    EXPECT_EQ(NumberPattern(false, 2, false), "###0.##");
}

TEST(NumberFormats, EditFormatsFollowTheDigits) {
    // -1 gives seven optional places and 0 gives a bare point; 40 gives fewer than forty places.
    EXPECT_EQ(NumberEditFormat(-1), "##0.#######");
    EXPECT_EQ(NumberEditFormat(0), "##0.");
    EXPECT_EQ(NumberEditFormat(2), "##0.##");
    EXPECT_EQ(NumberEditFormat(40), "##0.#####################");
}

TEST(NumberFormats, SettingsDocumentReadsWhatItHoldsAndKeepsTheRest) {
    TNumberSettings settings;
    // Default settings have every flag on, and their document uses two spaces between the
    // elements.
    EXPECT_EQ(
        NumberSettingsXml(settings),
        "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>True</QuantityFieldAutoZero>  "
        "<QuantityFieldThousand>True</QuantityFieldThousand>  <MoneyFieldAutoZero>True</MoneyFieldAutoZero>  "
        "<MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>");

    // The flags are in document order: quantity AutoZero, quantity Thousand, money AutoZero, money
    // Thousand.
    TNumberSettings changed{false, true, false, true};
    TNumberSettings read;
    ASSERT_TRUE(ReadNumberSettings(NumberSettingsXml(changed), read));
    EXPECT_EQ(read, changed);

    // "true" in any case counts; a missing element keeps the flag.
    read = TNumberSettings{false, false, false, false};
    ASSERT_TRUE(ReadNumberSettings("<NumberFieldsSetting><MoneyFieldThousand>tRUE</MoneyFieldThousand>"
                                   "<QuantityFieldAutoZero>no</QuantityFieldAutoZero></NumberFieldsSetting>",
                                   read));
    // Only MoneyFieldThousand turns on; the quantity AutoZero flag stays off and the two elements
    // not in the text keep their values.
    EXPECT_EQ(read, (TNumberSettings{false, false, false, true}));

    // Not a document: nothing changes.
    for (const char* bad : {"", "<NumberFieldsSetting>", "True"}) {
        TNumberSettings kept{true, false, true, false};
        EXPECT_FALSE(ReadNumberSettings(bad, kept)) << bad;
        EXPECT_EQ(kept, (TNumberSettings{true, false, true, false})) << bad;
    }

    // ReadSettingFlag gives the element's value when the element is present, and the default when
    // the element is missing or the text is not a document.
    EXPECT_FALSE(ReadSettingFlag("<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>",
                                 "IsKeepOnAdd", true));
    EXPECT_TRUE(
        ReadSettingFlag("<InputSettings002><Other>False</Other></InputSettings002>", "IsKeepOnAdd", true));
    EXPECT_TRUE(ReadSettingFlag("not xml", "IsKeepOnAdd", true));
    EXPECT_FALSE(ReadSettingFlag("", "IsColorManage", false));
}

// A match needs the start or end of the text, or a list separator (colon, comma, semicolon or
// whitespace), on both sides. The search is case-sensitive, an empty word is never found, and a
// later whole occurrence still counts after a partial one.
TEST(NumberFormats, WholeWordsHaveOnlyListNeighbours) {
    struct Case {
        const char* Text;
        const char* Word;
        bool Found;
    };
    const Case cases[] = {
        {"CdsMain:NA003,NA004", "NA003", true},
        {"CdsMain:NA003,NA004", "NA004", true},
        {"CdsMain:NA0031", "NA003", false},
        {"CdsMain:XNA003", "NA003", false},
        {"NA003", "NA003", true},
        {"CdsMain:NA001;CdsBody1:NB002", "CdsBody1", true},
        {"A\r\nNA003 B", "NA003", true},
        {"CdsMain:NA0031,NA003", "NA003", true},
        {"CdsMain:na003", "NA003", false},
        {"CdsMain:NA003", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContainsWholeWord(c.Text, c.Word), c.Found) << c.Text << " / " << c.Word;
    }
}

TEST(NumberFormats, FieldListsSplitIntoDataSetsAndFields) {
    // Sections are split at ';' and field names at ',', with spaces trimmed and empty names
    // dropped; "broken" has no colon and ":NX001" has no dataset name, so neither section is kept.
    const auto sections = ParseFieldList("CdsMain:NA001; CdsBody1: NB002 ,NB005,;broken;:NX001");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].DataSet, "CdsMain");
    EXPECT_EQ(sections[0].Fields, std::vector<std::string>({"NA001"}));
    EXPECT_EQ(sections[1].DataSet, "CdsBody1");
    EXPECT_EQ(sections[1].Fields, std::vector<std::string>({"NB002", "NB005"}));
    EXPECT_TRUE(ParseFieldList("").empty());
}

TEST(NumberFormats, PrecisionLimits) {
    struct Case {
        int Precision, Scale, Decimals;
        const char* Limit;
    };
    // The limit has precision minus scale nines before the point and min(decimals, scale) nines
    // after it, with a negative decimals count taken as none; 5.2 with 4 decimals gives 999.99. A
    // scale of at least the precision gives an empty text.
    const Case cases[] = {
        {5, 2, 2, "999.99"}, {5, 2, 4, "999.99"}, {5, 2, 1, "999.9"}, {5, 2, 0, "999"},
        {5, 2, -1, "999"},   {5, 0, 2, "99999"},  {5, 5, 2, ""},      {3, 4, 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrecisionLimitText(c.Precision, c.Scale, c.Decimals), c.Limit)
            << c.Precision << "." << c.Scale << " with " << c.Decimals;
    }
    int p = 0;
    int s = 0;
    // "p.s" sets both values and a bare "p" sets the scale to 0; a part that is not digits, or a
    // minus sign, fails.
    EXPECT_TRUE(ParsePrecision("18.4", p, s));
    EXPECT_EQ(p, 18);
    EXPECT_EQ(s, 4);
    EXPECT_TRUE(ParsePrecision("10", p, s));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(ParsePrecision("x.2", p, s));
    EXPECT_FALSE(ParsePrecision("-5.2", p, s));
}

} // namespace
} // namespace corvane
