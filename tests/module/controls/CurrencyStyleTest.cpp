// The ledger display of amounts: which fields, how many decimals, where the
// digits, the sign and the ruled lines go.

#include "module/controls/CurrencyStyle.h"

#include <gtest/gtest.h>

namespace corvane::controls {
namespace {

constexpr int kZero = 7;        // width of "0"
// With FixColWidth on, a digit cell is one pixel wider than the width of "0", so 8 pixels here.
// WidthFor adds one pixel per cell for the ruled line, so 10 cells need 10 * 9 = 90 pixels.
constexpr int kCell = kZero + 1; // a digit cell with FixColWidth

// The width that gives N digit cells with FixColWidth.
int WidthFor(int cells) { return cells * (1 + kCell); }

// One row of the layout table. Cells is the number of digit cells the width must give. Decimals is
// how many of those cells hold the fraction. ZeroEmpty and ShowNegativeSign are set on the style
// before the layout runs.
struct AmountCase {
    const char* Name;
    int Cells;
    int Decimals;
    double Value;
    bool ZeroEmpty;
    bool ShowNegativeSign;
    const char* Text; // one character per cell, a space for an empty one
};

// gtest calls this to print a parameter. Printing the case name alone keeps failure messages and
// generated test names readable.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.Name; }

class AmountLayoutCases : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountLayoutCases, PutsEveryCharacterInItsCell) {
    const AmountCase& c = GetParam();
    TCurrencyStyle style;
    style.SetZeroEmpty(c.ZeroEmpty);
    style.SetShowNegativeSign(c.ShowNegativeSign);
    // The width is exactly c.Cells cells, so the layout should count that many cells. Example: 10
    // cells gives a width of 90 and a kZero of 7.
    const AmountLayout layout = style.LayoutAmount(WidthFor(c.Cells), kZero, false, c.Decimals, c.Value);
    EXPECT_EQ(layout.Count, c.Cells);
    // Laying out an amount also stores its cell count in the style, so DigitalNumber follows the
    // last layout.
    EXPECT_EQ(style.DigitalNumber(), c.Cells);
    EXPECT_EQ(layout.Text(), QString::fromLatin1(c.Text));
}

// Traces. 1234.5 with 2 decimals is the digits 123450, right-aligned, and the decimal point takes
// no cell. 12345678.9 needs 10 digits but has 8 cells, so every cell is a hash. A written zero
// fills one integer cell and both decimal cells. The minus sign of -5 takes the cell before "500".
// With no decimals, 42 fills only the last two cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmountLayoutCases,
    testing::Values(AmountCase{"Ledger1234_5", 10, 2, 1234.5, false, true, "    123450"},
                    AmountCase{"OverflowShowsHashes", 8, 2, 12345678.9, false, true, "########"},
                    AmountCase{"ZeroEmpty", 10, 2, 0, true, true, "          "},
                    AmountCase{"ZeroWritten", 10, 2, 0, false, true, "       000"},
                    AmountCase{"NegativeSignInItsOwnCell", 10, 2, -5, false, true, "      -500"},
                    AmountCase{"NegativeWithoutSign", 10, 2, -5, false, false, "       500"},
                    AmountCase{"NoDecimals", 6, 0, 42, false, true, "    42"}),
    [](const testing::TestParamInfo<AmountCase>& info) { return std::string(info.param.Name); });

// Ten cells have nine lines between them, and Lines[i] is the line before cell i + 1.
TEST(CurrencyStyle, RulesTheDecimalPointAndEveryThirdDigit) {
    TCurrencyStyle style;
    const AmountLayout layout = style.LayoutAmount(WidthFor(10), kZero, false, 2, 1234.5);
    ASSERT_EQ(layout.Lines.size(), 9u);
    for (int cell = 1; cell < 10; ++cell) {
        QColor expected = style.GridLineColor();
        // With 2 decimals in 10 cells, the fraction starts at cell 8, so the line before it marks
        // the decimal point. Counting integer digits leftwards from cell 8, groups of three start
        // at cells 5 and 2, and their lines get the thousands colour.
        if (cell == 8) {
            expected = style.DecimalSeparatorColor();
        } else if (cell == 2 || cell == 5) {
            expected = style.KilobitSeparatorColor();
        }
        EXPECT_EQ(layout.Lines[cell - 1], expected) << "line before cell " << cell;
    }
}

// With FixColWidth off, the cell width comes from the given width rather than from the width of
// "0". The part left over after the division goes to the first cell, so every later cell starts
// that many pixels further right.
TEST(CurrencyStyle, CellsShareTheRemainderWithTheFirstCell) {
    TCurrencyStyle style;
    style.SetFixColWidth(false);
    const AmountLayout layout = style.LayoutAmount(105, kZero, false, 2, 1);
    EXPECT_EQ(layout.Count, 10);
    EXPECT_EQ(layout.CellWidth, 9);   // (105 - 9) / 10
    EXPECT_EQ(layout.Extra, 6);       // 105 - 9 - 90
    EXPECT_EQ(layout.CellLeft(1), 16); // 6 + 1 + 9
}

// 12.5 with 2 decimals fills cells 6 to 9 as "1250", so the free-floating symbol takes cell 5,
// just before it. Once aligned, the symbol takes cell 0 whatever the number's length.
TEST(CurrencyStyle, SymbolTakesTheCellBeforeTheNumberOrTheFirstOne) {
    TCurrencyStyle style;
    style.SetCurrencySymbol("$");
    EXPECT_EQ(style.LayoutAmount(WidthFor(10), kZero, false, 2, 12.5).SymbolCell, 5);
    style.SetCurrencySymbolAligned(true);
    EXPECT_EQ(style.LayoutAmount(WidthFor(10), kZero, false, 2, 12.5).SymbolCell, 0);
    // A number that leaves no cell for the symbol shows hashes after it.
    const AmountLayout full = style.LayoutAmount(WidthFor(6), kZero, false, 2, 12345.5);
    EXPECT_EQ(full.Text(), " #####");
    EXPECT_EQ(full.SymbolCell, 0);
}

TEST(CurrencyStyle, CurrencyNamesGiveTheDecimalsOfEachField) {
    TCurrencyStyle style;
    EXPECT_EQ(style.CurrencyNameList().size(), 3) << "\";;\" is three empty entries";
    // Entries are separated by ";" and take the form NAME=decimals. An entry with no "=n" takes no
    // fixed count of its own.
    style.SetCurrencyNames("AMT=2;PRICE=4;QTY");
    // Starting at -1 shows that a successful lookup writes the count.
    int decimals = -1;
    ASSERT_TRUE(style.DecimalsOf("AMT", decimals));
    EXPECT_EQ(decimals, 2);
    // Name lookup ignores case.
    ASSERT_TRUE(style.DecimalsOf("amt", decimals));
    EXPECT_EQ(decimals, 2);
    ASSERT_TRUE(style.DecimalsOf("PRICE", decimals));
    EXPECT_EQ(decimals, 4);
    // QTY has no count of its own, and the lookup reads DecimalNumber at call time. Setting it
    // after SetCurrencyNames therefore still changes QTY's result to 3.
    style.SetDecimalNumber(3);
    ASSERT_TRUE(style.DecimalsOf("QTY", decimals));
    EXPECT_EQ(decimals, 3);
    // A name missing from the list, and the empty name, both return false.
    EXPECT_FALSE(style.DecimalsOf("NAME", decimals));
    EXPECT_FALSE(style.DecimalsOf("", decimals));
}

// Each setter rejects a value outside its range and keeps the default. That default is 10 digit
// cells, 2 decimals and a maximum length of 18.
TEST(CurrencyStyle, OutOfRangeDigitAndDecimalCountsAreIgnored) {
    TCurrencyStyle style;
    style.SetDigitalNumber(20);
    EXPECT_EQ(style.DigitalNumber(), 10);
    style.SetDecimalNumber(10);
    EXPECT_EQ(style.DecimalNumber(), 2);
    style.SetMaxLength(19);
    EXPECT_EQ(style.MaxLength(), 18);
}

// OnChange receives the style itself. The two counts fix which of these setter calls signal: four
// calls give none and the next five give three. Changing any setter's signalling rule breaks this
// expectation.
TEST(CurrencyStyle, SettersSignalByTheirRules) {
    TCurrencyStyle style;
    int changes = 0;
    style.OnChange = [&](TCurrencyStyle&) { ++changes; };
    style.SetEnabled(false);
    style.SetShowNegativeSign(false);
    style.SetValue(3);
    style.SetColor(Qt::red);
    EXPECT_EQ(changes, 0);
    style.SetValue(-3);
    style.SetShowNegativeSign(true);
    style.SetEnabled(true);
    style.SetCurrencyNames("AMT");
    style.SetCurrencyNames("AMT");
    EXPECT_EQ(changes, 3);
}

} // namespace
} // namespace corvane::controls
