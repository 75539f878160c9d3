// The rules of the window root that need no running window: the user's data
// rights from POWER_DATA, program IDs from module file names, help topics,
// the date masks of the dialogs and the progress window's gauge.

#include "module/boundary/Brokers.h"
#include "module/controls/GSpeedButton.h"
#include "module/windows/DisabledGlyph.h"
#include "module/windows/KtDialog.h"
#include "module/windows/PowerRights.h"
#include "module/windows/ShowStatus.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DataControls.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

#include <numeric>

namespace corvane {
namespace {

// Builds the inclusive run first..last, so Range(0, 14) holds the 15 numbers 0 through 14 and
// Range(38, 42) holds 38, 39, 40, 41 and 42.
std::vector<int> Range(int first, int last) {
    std::vector<int> range(static_cast<size_t>(last - first + 1));
    std::iota(range.begin(), range.end(), first);
    return range;
}

// Concatenates the parts and sorts the result, so an expected element list can be written in any
// order and still compare equal with a sorted answer; a number given twice stays twice.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

// One POWER_DATA text and the sorted element numbers it should grant.
struct PowerCase {
    const char* PowerData;
    std::vector<int> Elements;
};

// Every expected set contains elements 0 to 14 and element 37, whatever the text, even "x"; only
// the other elements depend on the items and their characters.
TEST(PowerRights, PowerDataGrantsTheElementsOfEachItem) {
    const PowerCase cases[] = {
        {",,y,YYYYYYRY", Join({Range(0, 14), {31, 33, 34, 37}, Range(38, 42)})},
        {",,y,YYYYYYYR", Join({Range(0, 14), {31, 32, 35, 37}, Range(38, 42)})},
        // Item 0 and the first character of item 3 are not consulted; lower-case y counts only in items 1 and 2.
        {"Y,y,Y,Nyyyyyyyyyyy", Join({Range(0, 14), {30, 31, 37}})},
        {",Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", Join({Range(0, 14), Range(30, 33), Range(36, 59)})},
        // Missing items and characters never match.
        {"x", Join({Range(0, 14), {37}})},
        {",N,YES,YYY", Join({Range(0, 14), {37, 38, 39}})},
        {",,,,YNY,NNNNNNY", Join({Range(0, 14), {37, 46, 48, 59}})},
        // Item 3 characters 10-12.
        {",,,NNNNNNNNNYYY", Join({Range(0, 14), {37, 43, 44, 45}})},
        {",,,NNNNNNNNYYY", Join({Range(0, 14), {36, 37, 43, 44}})},
    };
    // The text is parsed into rights, and those rights are listed as element numbers. The
    // comparison is against a sorted vector, so the list is expected in ascending order. The
    // POWER_DATA text names the failing case.
    for (const PowerCase& c : cases) {
        EXPECT_EQ(PowerRightElements(PowerRightsFromText(c.PowerData)), c.Elements) << c.PowerData;
    }
}

// The starting rights give 0..14 and 22..59 and leave out 15..21. The empty rights give exactly
// 15..29, so the two sets share only 22..29.
TEST(PowerRights, StartAndEmptySetsLeaveThePageElementsAsTheyAre) {
    EXPECT_EQ(PowerRightElements(InitialPowerRights()), Join({Range(0, 14), Range(22, 59)}));
    // Without POWER_DATA no page may be edited and no granted command is there: elements 15..29 only.
    EXPECT_EQ(PowerRightElements(NoPowerRights()), Range(15, 29));
}

// The folder and the extension play no part. A lower-case name gives the same upper-case ID.
// Helmar.exe and the empty name give no ID at all.
TEST(ProgramID, ComesFromTheModuleFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"ROVI18C.dll", "ROVI18"},  {"/opt/corvane/ROVI18C.so", "ROVI18"}, {"ABCI12X3Y.DLL", "ABCI12X3"},
        {"abci12x3y.dll", "ABCI12X3"}, {"Helmar.exe", ""}, {"", ""}, {"ROVI18.tar.gz", "ROVI18"},
    };
    for (const auto& [file, id] : cases) {
        EXPECT_EQ(ProgramIDFromFileName(file), id) << file;
    }
}

// In each base the last two digits are the ID's last two digits. The ID is accepted in lower case.
// ROVR18 and the too-short ROV give an empty base.
TEST(HelpTopic, BaseAndFieldTopicsFollowTheProgramID) {
    const std::pair<const char*, const char*> bases[] = {
        {"ROVI18", "1118"}, {"ROVQ18", "1418"}, {"PALA05", "6405"}, {"INVM20", "8420"},
        {"rovi18", "1118"}, {"ROVR18", ""},     {"ROV", ""},
    };
    for (const auto& [id, base] : bases) {
        EXPECT_EQ(HelpBase(id), base) << id;
    }
    // The base, the kind digit and the field's digits are joined: "1118" + '1' + "001" gives
    // "11181001".
    EXPECT_EQ(FieldHelpTopic("1118", '1', "NA001"), "11181001");
    // Only the three digits after the two letters are taken, so the trailing C of NB005C is
    // dropped: "1118" + '2' + "005".
    EXPECT_EQ(FieldHelpTopic("1118", '2', "NB005C"), "11182005");
    // The third character must be a digit.
    EXPECT_EQ(FieldHelpTopic("1118", '1', "UDF01"), "");
    // A name too short to hold the digits gives no topic.
    EXPECT_EQ(FieldHelpTopic("1118", '1', "NA"), "");
    // Without a base there is no field topic either.
    EXPECT_EQ(FieldHelpTopic("", '1', "NA001"), "");
}

// A space stands for each digit and the separator goes between the groups. Type 1 gives groups of
// 4-2-2, type 2 gives 2-2-4, type 4 gives 2-2-2 and type 5 gives 3-2-2. With an empty separator,
// type 1 is eight spaces with nothing between them.
TEST(DialogDateMask, FollowsTheDateFormatType) {
    const std::tuple<int, const char*, const char*> cases[] = {
        {1, "/", "    /  /  "}, {2, "/", "  /  /    "}, {3, "-", "  -  -    "},
        {4, "/", "  /  /  "},   {5, "/", "   /  /  "},  {1, "", "        "},
        {5, ".", "   .  .  "},
    };
    for (const auto& [type, separator, mask] : cases) {
        EXPECT_EQ(DateMaskFor(type, separator), mask) << type << separator;
    }
}

TEST(KtForm, TheSuiteFontIsAnInstalledCJKFontOf13Pixels) {
    const QFont font = TKtForm::SuiteFont();
    EXPECT_EQ(font.family(), QString::fromUtf8("宋体"));
    EXPECT_EQ(font.pixelSize(), 13);
    // QFontInfo reports the font the platform actually matched, which can differ from the one
    // asked for. That is why the size and the writing system are checked on the matched font.
    const QFontInfo shown(font);
    EXPECT_EQ(shown.pixelSize(), 13);
    // The family the platform takes for it writes Chinese.
    EXPECT_TRUE(QFontDatabase::writingSystems(shown.family()).contains(QFontDatabase::SimplifiedChinese))
        << shown.family().toStdString();
}

// A 4 x 3 picture on magenta (the bottom-left pixel): white, one black pixel.
QImage SmallPicture() {
    const QRgb m = qRgb(255, 0, 255), w = qRgb(255, 255, 255), k = qRgb(0, 0, 0);
    // Rows are indexed [y][x]. Magenta fills the left column and the top-right corner, and the one
    // black pixel sits at (1, 1).
    const QRgb rows[3][4] = {{m, w, w, m}, {m, k, w, w}, {m, w, w, w}};
    QImage image(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            image.setPixel(x, y, rows[y][x]);
        }
    }
    return image;
}

TEST(DisabledGlyph, MasksDarkPixelsAndPixelsBesideTheTransparentColour) {
    const QImage image = SmallPicture();
    EXPECT_EQ(TransparentColorOf(image), QColor(255, 0, 255));
    const QImage mask = DisabledMask(image, TransparentColorOf(image));
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (mask.pixelIndex(x, y) == 1) {
                set.emplace_back(x, y);
            }
        }
    }
    // The mask holds the dark pixel (1, 1) and each white pixel with a magenta neighbour to its
    // left, right, top or bottom: (1, 0), (2, 0), (3, 1) and (1, 2). The pixel (2, 1) touches
    // magenta only diagonally and stays out. The set is collected row by row.
    EXPECT_EQ(set, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {1, 1}, {3, 1}, {1, 2}}));

    const QColor face(192, 192, 192), light(255, 255, 255), shadow(128, 128, 128);
    // The result puts the original and the greyed copy side by side, so its width is 4 + 4 = 8.
    // The greyed half starts at x = 4, which maps mask pixel (1, 1) to (5, 1).
    const QImage both = AddDisabledGlyph(QPixmap::fromImage(image), face, light, shadow).toImage();
    ASSERT_EQ(both.size(), QSize(8, 3));
    EXPECT_EQ(both.copy(0, 0, 4, 3).convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(both.pixelColor(5, 1), shadow);  // mask pixel (1, 1)
    EXPECT_EQ(both.pixelColor(6, 1), light);   // highlight of mask pixel (1, 0), one right and down
    // (3, 2) is not in the mask and gets no highlight from the unmasked (2, 1), so only the face
    // colour remains.
    EXPECT_EQ(both.pixelColor(7, 2), face);
    EXPECT_EQ(both.pixelColor(4, 0), face);
}

// A button with one glyph gains the greyed glyph: two glyphs, width 4 to 8. A button that already
// has two glyphs keeps its 4-pixel picture.
TEST(DisabledGlyph, OneImageButtonsOfAFormGetTheGreyedImage) {
    TKtForm form;
    auto* single = new controls::TGSpeedButton(&form);
    single->SetGlyph(QPixmap::fromImage(SmallPicture()));
    single->SetNumGlyphs(1);
    auto* twice = new controls::TGSpeedButton(&form);
    twice->SetGlyph(QPixmap::fromImage(SmallPicture()));
    twice->SetNumGlyphs(2);
    form.AddDisabledGlyphs();
    EXPECT_EQ(single->NumGlyphs(), 2);
    EXPECT_EQ(single->Glyph().width(), 8);
    EXPECT_EQ(twice->NumGlyphs(), 2);
    EXPECT_EQ(twice->Glyph().width(), 4);
    // Only once.
    form.AddDisabledGlyphs();
    EXPECT_EQ(single->Glyph().width(), 8);
}

TEST(KtDialog, UnderAConversionModeBoundCombosShowTheirItemsTextPart) {
    data::DataSet lines{"cdsBody1"};
    lines.AddField("NB006", data::FieldType::String, 1);
    lines.CreateDataSet();
    data::DataSource source;
    source.SetDataSet(&lines);
    // Each mode gets a fresh dialog, which owns its combo and deletes it at the end of the
    // iteration. Items are "text\tvalue", and under mode 2 only the part before the tab is shown.
    for (const int mode : {0, 2}) {
        TfrmKtDialog dialog(nullptr);
        dialog.KtConverter->SetModes(mode, mode);
        auto* combo = new ui::DBComboBox(&dialog);
        combo->SetStyle(ui::DBComboBox::csDropDown);
        combo->SetItems({QStringLiteral("Two\t2"), QStringLiteral("One\t1")});
        combo->SetDataSource(&source);
        combo->SetDataField("NB006");
        combo->setCurrentIndex(0);
        combo->setEditText(QStringLiteral("Two\t2"));
        dialog.show();
        EXPECT_EQ(combo->currentText(), mode == 0 ? QStringLiteral("Two\t2") : QStringLiteral("Two")) << mode;
    }
}

// The font is checked after show(). Under code page 437 the label's own Courier family becomes
// Tahoma, while its 11-pixel size is kept in both cases.
TEST(KtForm, TheEnglishInterfaceGivesEveryControlTahoma) {
    for (const char* page : {"936", "437"}) {
        TKtForm form;
        form.KtConverter->UICodePage = page;
        auto* label = new QLabel(QStringLiteral("Name"), &form);
        QFont own(QStringLiteral("Courier"));
        own.setPixelSize(11);
        label->setFont(own);
        form.show();
        EXPECT_EQ(label->font().family(), std::string(page) == "437" ? QStringLiteral("Tahoma") : QStringLiteral("Courier"))
            << page;
        EXPECT_EQ(label->font().pixelSize(), 11) << page;
    }
}

TEST(ShowStatus, StartShowsTheRangeAndStepStopsAtTheMaximum) {
    TfrmShowStatus status;
    // A range of 0..0 shows only the text: the bar stays hidden, and the label and the title both
    // carry the text.
    status.Start(test::Gb("处理中"), 0, 0);
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.StatusBar()->isHidden());
    EXPECT_EQ(status.Label()->text(), QString::fromUtf8("处理中"));
    EXPECT_EQ(status.windowTitle(), QString::fromUtf8("处理中"));

    status.Start("Copy", 0, 10);
    EXPECT_FALSE(status.StatusBar()->isHidden());
    EXPECT_EQ(status.StatusBar()->value(), 0);
    // Eleven steps over 0..10 still end at 10, so Step does not pass the maximum.
    for (int i = 0; i < 11; ++i) {
        status.Step();
    }
    EXPECT_EQ(status.StatusBar()->value(), 10);

    // A new Start resets the bar to the range's minimum, here 5.
    status.Start("Again", 5, 7);
    EXPECT_EQ(status.StatusBar()->value(), 5);
    status.Finish();
    EXPECT_FALSE(status.isVisible());
}

} // namespace
} // namespace corvane
