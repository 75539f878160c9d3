// Check boxes, radio buttons, the check list and the page control.

#include "module/controls/BtChkBox.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FCheckListBox.h"
#include "module/controls/KtCheckBox.h"
#include "platform/dataset/Field.h"
#include "tests/platform/ui/UiFixture.h"

#include "platform/sys/Exceptions.h"
#include "platform/ui/Responder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::controls {
namespace {

// With grayed allowed, each click steps Unchecked to Grayed to Checked to Unchecked and fires
// OnClick each time. Once grayed is no longer allowed, a space press goes straight from Unchecked
// to Checked. The default size is also checked at 97 by 17.
TEST(TBitCheckBox, ClicksCycleThroughGrayedWhenAllowed) {
    TBitCheckBox box;
    box.SetAllowGrayed(true);
    int clicks = 0;
    box.OnClick = [&](QObject*) { ++clicks; };
    std::vector<TCheckBoxState> seen;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(&box, Qt::LeftButton);
        seen.push_back(box.State());
    }
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    EXPECT_EQ(clicks, 3);
    box.SetAllowGrayed(false);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(box.size(), QSize(97, 17));
}

// A 38 by 19 glyph holds two 19-pixel images side by side, so the count reads 2. The enabled box
// draws the left image from x 0 and the disabled box the right one from x 19. Asking for 5 images
// leaves the count at 2, and asking for 0 raises it to 1.
TEST(TBitCheckBox, AGlyphOfTwoImagesShowsItsRightHalfWhenDisabled) {
    TBitCheckBox box;
    QPixmap glyph(38, 19);
    glyph.fill(Qt::blue);
    box.SetCheckedGlyph(glyph);
    EXPECT_EQ(box.CheckedNumGlyphs(), 2);
    box.SetChecked(true);
    EXPECT_EQ(box.GlyphSourceRect(), QRect(0, 0, 19, 19));
    box.setEnabled(false);
    EXPECT_EQ(box.GlyphSourceRect(), QRect(19, 0, 19, 19));
    box.SetCheckedNumGlyphs(5);
    EXPECT_EQ(box.CheckedNumGlyphs(), 2);
    box.SetCheckedNumGlyphs(0);
    EXPECT_EQ(box.CheckedNumGlyphs(), 1);
}

// Binds the box to the FLAG field of the fixture's DataSet through Source. The two entries of
// "Y;1" both read as checked.
struct BoundCheck : test::UiData {
    BoundCheck() {
        box.SetDataSource(&Source);
        box.SetDataField("FLAG");
        box.SetValueChecked("Y;1");
    }
    // Edits, sets and posts, so the box reads the value only after it is committed to the row.
    void ShowText(const char* text) {
        DataSet.Edit();
        DataSet.FieldByName("FLAG").SetAsString(text);
        DataSet.Post();
    }
    TFDbCheckBox box;
};

// Matching ignores case, since "y" reads as checked. Text that matches no entry, and empty text,
// reads as grayed, while a null field reads as unchecked.
TEST(TFDbCheckBox, ReadsEveryCheckedEntryAndGraysAnUnknownText) {
    BoundCheck f;
    const std::pair<const char*, TCheckBoxState> cases[] = {
        {"y", cbChecked}, {"1", cbChecked}, {"n", cbUnchecked}, {"X", cbGrayed}, {"", cbGrayed}};
    for (const auto& [text, state] : cases) {
        f.ShowText(text);
        EXPECT_EQ(f.box.State(), state) << text;
    }
    f.DataSet.Edit();
    f.DataSet.FieldByName("FLAG").Clear();
    EXPECT_EQ(f.box.State(), cbUnchecked) << "null";
}

// Toggling from "N" puts the data set into Edit and writes "Y", the first entry of the checked
// list. With grayed allowed, toggling from unchecked goes to grayed, which posts as null.
TEST(TFDbCheckBox, WritesTheFirstEntryAndGrayedWritesNull) {
    BoundCheck f;
    f.ShowText("N");
    f.box.Toggle();
    EXPECT_EQ(f.DataSet.State(), data::DataSetState::Edit);
    f.DataSet.Post();
    EXPECT_EQ(f.DataSet.FieldByName("FLAG").AsString(), "Y");
    f.box.SetAllowGrayed(true);
    f.ShowText("N");
    f.box.Toggle();
    EXPECT_EQ(f.box.State(), cbGrayed);
    f.DataSet.Post();
    EXPECT_TRUE(f.DataSet.FieldByName("FLAG").IsNull());
}

// A click on a read-only binding changes neither the box state nor the data set, which stays in
// Browse.
TEST(TFDbCheckBox, ReadOnlyBindingIgnoresClicks) {
    BoundCheck f;
    f.box.SetReadOnly(true);
    const TCheckBoxState before = f.box.State();
    QTest::mouseClick(&f.box, Qt::LeftButton);
    EXPECT_EQ(f.box.State(), before);
    EXPECT_EQ(f.DataSet.State(), data::DataSetState::Browse);
}

// Exclusion applies only within the parent group box, so checking backward clears forward but
// leaves cursor in the other box checked. SetChecked fires OnClick once. Only the checked button
// keeps tab focus. The real click at (7, 8) needs the window shown.
TEST(TKtRadioButton, CheckingOneUnchecksTheOthersOfItsGroupBoxOnly) {
    QWidget window;
    auto* left = new QGroupBox(&window);
    auto* right = new QGroupBox(&window);
    auto* forward = new TKtRadioButton(left);
    auto* backward = new TKtRadioButton(left);
    auto* cursor = new TKtRadioButton(right);
    forward->setText("Forward");
    backward->setText("Backward");
    cursor->setText("Cursor");
    forward->SetChecked(true);
    cursor->SetChecked(true);
    int clicks = 0;
    backward->OnClick = [&](QObject*) { ++clicks; };
    backward->SetChecked(true);
    EXPECT_FALSE(forward->isChecked());
    EXPECT_TRUE(backward->isChecked());
    EXPECT_TRUE(cursor->isChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(backward->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(forward->focusPolicy() & Qt::TabFocus, 0);
    window.show();
    QTest::mouseClick(forward, Qt::LeftButton, {}, QPoint(7, 8));
    EXPECT_TRUE(forward->isChecked());
    EXPECT_FALSE(backward->isChecked());
}

// The offset grows in steps with the point size, for example 9 points gives 19 and 81 points gives
// 44. At 9 points in a 120 by 17 box, the caption rect starts at x 19 and y 2, giving width 120 -
// 19 = 101 and height 17 - 2 = 15.
TEST(TKTCheckBox, CaptionOffsetFollowsThePointSize) {
    const std::pair<int, int> cases[] = {{8, 17}, {9, 19}, {15, 19}, {16, 20}, {23, 21},
                                         {29, 23}, {43, 29}, {60, 31}, {80, 39}, {81, 44}};
    for (const auto& [size, offset] : cases) {
        EXPECT_EQ(CaptionOffset(size), offset) << size;
    }
    TKTCheckBox box;
    QFont font = box.font();
    font.setPointSize(9);
    box.setFont(font);
    box.resize(120, 17);
    EXPECT_EQ(box.CaptionRect(), QRect(19, 2, 101, 15));
}

// The default style is 1. Style 2 draws an unchecked item with character 254 in red. Space toggles
// the current row 1, and SetItemChecked notifies again even though nothing changed. A box size of
// 40 is capped at kRowHeight, and a row at y 24 gets a 24-pixel square box at x 4.
TEST(TFCheckListBox, MarksTogglesAndNotifies) {
    TFCheckListBox list;
    list.SetItems({"NA001", "NA002"});
    EXPECT_EQ(list.CheckStyle(), 1);
    list.SetCheckStyle(2);
    const CheckMark unchecked = list.MarkOf(false);
    EXPECT_EQ(unchecked.Character, 254);
    EXPECT_EQ(unchecked.Colour, QColor(Qt::red));
    std::vector<int> notified;
    list.OnCheck = [&](TFCheckListBox&, int index) { notified.push_back(index); };
    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(list.IsItemChecked(1));
    EXPECT_FALSE(list.IsItemChecked(0));
    list.SetItemChecked(1, true);
    EXPECT_EQ(notified, (std::vector<int>{1, 1})) << "SetItemChecked notifies even without a change";
    list.SetBoxSize(40);
    EXPECT_EQ(list.BoxSize(), TFCheckListBox::kRowHeight);
    EXPECT_EQ(list.CheckBoxRect(QRect(0, 24, 100, 24)), QRect(4, 24, 24, 24));
}

// A click at the centre of the box rect toggles item 0. A click at x 150 on the same row falls
// outside the box and leaves it checked.
TEST(TFCheckListBox, ClickInTheBoxToggles) {
    TFCheckListBox list;
    list.SetItems({"A", "B"});
    list.resize(200, 100);
    list.show();
    const QRect row = list.visualItemRect(list.item(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.CheckBoxRect(row).center());
    EXPECT_TRUE(list.IsItemChecked(0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(150, row.center().y()));
    EXPECT_TRUE(list.IsItemChecked(0));
}

// Selected items A and B are copied, but B is already in the target, so only A is appended after
// it.
TEST(TFCheckListBox, CopySelectedItemsSkipsThoseAlreadyThere) {
    TFCheckListBox source;
    TFCheckListBox target;
    source.setSelectionMode(QAbstractItemView::MultiSelection);
    source.SetItems({"A", "B", "C"});
    target.SetItems({"B"});
    source.item(0)->setSelected(true);
    source.item(1)->setSelected(true);
    TFCheckListBox::CopySelectedItems(source, target);
    EXPECT_EQ(target.Items(), (QStringList{"B", "A"}));
}

// Tab indexes skip the hidden tab, so index 1 is the third sheet and index 2 has no page.
// PageIndex still counts the hidden sheet, giving 2 for the third.
TEST(TExtPageControl, TabIndexesCountVisibleTabsOnly) {
    TExtPageControl pages;
    auto* first = new TTabSheet(&pages, "tbsHead1", "Detail");
    auto* hidden = new TTabSheet(&pages, "tbsUDF", "User");
    auto* third = new TTabSheet(&pages, "tbsBrowse", "Browse");
    hidden->SetTabVisible(false);
    EXPECT_EQ(pages.PageForTabIndex(0), first);
    EXPECT_EQ(pages.PageForTabIndex(1), third);
    EXPECT_EQ(pages.PageForTabIndex(2), nullptr);
    EXPECT_FALSE(hidden->TabVisible());
    EXPECT_EQ(third->PageIndex(), 2);
}

// A tab hidden, or hidden and shown again, on a page control on screen leaves the tab bar laid out as
// a fresh one with that tab, whether the tabs fit the control or overflow it: at once, and still after
// the layout pass the bar asks for.
TEST(TExtPageControl, AHiddenOrShownTabLeavesTheBarAsAFreshOne) {
    // Four runs: a width of 600 or 150, with the browse tab either left hidden or shown again.
    for (const int width : {600, 150}) {
        for (const bool shownAgain : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (shownAgain ? " shown again" : " hidden"));
            // Builds the same four-tab control on a shown window. Pages(3) is tbsBrowse, the last
            // sheet, and browseVisible sets its tab before the first layout.
            auto build = [width](QWidget& window, bool browseVisible) {
                auto* pages = new TExtPageControl(&window);
                for (const char* name : {"tbsHead1", "tbsHead2", "tbsUDF", "tbsBrowse"}) {
                    new TTabSheet(pages, name, QString::fromLatin1(name) + " page");
                }
                pages->Pages(3)->SetTabVisible(browseVisible);
                pages->setGeometry(0, 0, width, 200);
                window.resize(width, 200);
                window.show();
                return pages;
            };
            QWidget freshWindow;
            QWidget toggledWindow;
            // The fresh control starts in the end state the toggled one reaches by hiding, and
            // optionally showing again, its already laid-out browse tab.
            TExtPageControl* fresh = build(freshWindow, shownAgain);
            TExtPageControl* toggled = build(toggledWindow, true);
            toggled->Pages(3)->SetTabVisible(false);
            if (shownAgain) {
                toggled->Pages(3)->SetTabVisible(true);
            }
            // Compares visibility, the bar geometry, every tab rect, the current index and the
            // current page geometry of the toggled control against the fresh one.
            const auto expectFresh = [&] {
                EXPECT_EQ(toggled->Pages(3)->TabVisible(), shownAgain);
                EXPECT_EQ(toggled->tabBar()->geometry(), fresh->tabBar()->geometry());
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(toggled->tabBar()->tabRect(i), fresh->tabBar()->tabRect(i)) << i;
                }
                EXPECT_EQ(toggled->currentIndex(), 0);
                EXPECT_EQ(toggled->currentWidget()->geometry(), fresh->currentWidget()->geometry());
            };
            expectFresh();
            // Delivers the layout events the bar posted, so the second check proves the deferred
            // pass does not undo the match.
            QCoreApplication::sendPostedEvents();
            expectFresh();
        }
    }
}

// Only edNA002 is expected. The hidden edit, the disabled remark on the second page, and the
// controls of the user and browse pages are all left out. Name is reported as the last control.
TEST(TExtPageControl, CollectLastControlsLeavesOutTheBrowseAndUserPages) {
    QWidget window;
    auto* pages = new TExtPageControl(&window);
    auto* head = new TTabSheet(pages, "tbsHead1", "Detail");
    auto* second = new TTabSheet(pages, "tbsHead2", "More");
    auto* udf = new TTabSheet(pages, "tbsUDF", "User");
    auto* browse = new TTabSheet(pages, "tbsBrowse", "Browse");
    auto* code = new QLineEdit(head);
    code->setObjectName("edNA001");
    auto* name = new QLineEdit(head);
    name->setObjectName("edNA002");
    auto* hiddenEdit = new QLineEdit(head);
    hiddenEdit->setObjectName("edHidden");
    hiddenEdit->hide();
    auto* remark = new QLineEdit(second);
    remark->setObjectName("edNA003");
    remark->setEnabled(false);
    (new QLineEdit(udf))->setObjectName("edUDF01");
    (new QLineEdit(browse))->setObjectName("gdHead");
    // While browsing the edit pages are disabled: their controls count by their own flag.
    head->setEnabled(false);
    second->setEnabled(false);
    QStringList names;
    QWidget* last = nullptr;
    pages->CollectLastControls(names, last);
    EXPECT_EQ(names, QStringList{"edNA002"});
    EXPECT_EQ(last, name);
}

// A page that is not showing takes the state it was given when it shows next; the showing page takes
// it at once, also while its window is hidden. What a clerk can reach is checked through the edit of the
// page that shows.
TEST(TTabSheet, APageShowsWithTheLastStateItWasGiven) {
    QWidget window;
    auto* pages = new TExtPageControl(&window);
    pages->setGeometry(0, 0, 300, 200);
    TTabSheet* sheets[] = {new TTabSheet(pages, "tbsHead1", "Detail"), new TTabSheet(pages, "tbsBrowse", "Browse")};
    QLineEdit* edits[] = {new QLineEdit(sheets[0]), new QLineEdit(sheets[1])};
    // One case: whether the window is shown, which page is current, the states given in order to
    // one page, and which page is then made current to check its edit.
    struct Step {
        const char* what;
        bool windowShown;
        int current;              // the page showing while the states are given
        int page;                 // the page given them, in this order
        std::vector<bool> states;
        int show;                 // the page made current afterwards
        bool shownEnabled;        // what that page's edit is then
    };
    const Step steps[] = {
        {"the showing page at once", true, 0, 0, {false}, 0, false},
        {"a hidden page when it shows", true, 0, 1, {false}, 1, false},
        {"a hidden page, the last of several", true, 0, 1, {true, false, true}, 1, true},
        {"a hidden page given back the state it has", true, 1, 0, {true, false}, 0, false},
        {"a hidden page enabled again", true, 1, 0, {true}, 0, true},
        {"the current page of a hidden window", false, 0, 0, {false}, 0, false},
    };
    // PageEnabled must report the last state given at once, even before the page shows. The edit's
    // enabled flag is read only after the checked page is made current.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        window.setVisible(step.windowShown);
        pages->setCurrentIndex(step.current);
        for (const bool enabled : step.states) {
            sheets[step.page]->SetPageEnabled(enabled);
        }
        EXPECT_EQ(sheets[step.page]->PageEnabled(), step.states.back());
        pages->setCurrentIndex(step.show);
        EXPECT_EQ(edits[step.show]->isEnabled(), step.shownEnabled);
    }
}

} // namespace
} // namespace corvane::controls

namespace corvane::controls {
namespace {

// OnValidate throws, and the responder captures the message dialog instead of showing it. Space
// toggles the box. Moving focus away then fails the update, so focus stays on the box and the text
// is shown once. The box is detached at the end because the window would otherwise delete it, and
// it is a member of the fixture.
TEST(TFDbCheckBox, AFailingUpdateOnLeavingKeepsTheFocusAndReportsTheError) {
    BoundCheck f;
    f.DataSet.FieldByName("FLAG").OnValidate = [](data::Field&) { throw Exception("FLAG cannot change now"); };
    QStringList shown;
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
        shown.append(request.Text);
        return ui::mrOk;
    });
    QWidget window;
    f.box.setParent(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    f.box.setFocus();
    EXPECT_TRUE(f.box.hasFocus());
    QTest::keyClick(&f.box, Qt::Key_Space);
    other->setFocus();
    EXPECT_TRUE(f.box.hasFocus());
    EXPECT_EQ(shown, QStringList{"FLAG cannot change now"});
    f.box.setParent(nullptr);
}

// Alt+V matches the "&Valid" caption, so the box takes focus from the other edit and toggles to
// checked, all without firing OnClick.
TEST(TBitCheckBox, TheAcceleratorFocusesAndTogglesWithoutAClick) {
    QWidget window;
    auto* box = new TBitCheckBox(&window);
    box->SetCaption("&Valid");
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    int clicks = 0;
    box->OnClick = [&](QObject*) { ++clicks; };
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QTest::keyClick(&window, Qt::Key_V, Qt::AltModifier);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace corvane::controls
