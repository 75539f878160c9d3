// The range selection panel: putting the ends in order when the focus leaves
// it, the size it keeps per layout, the value list (duplicates, sorting,
// delete and clear), the lookup buttons and the events it raises for its
// children.

#include "module/controls/BitmapLibrary.h"
#include "module/controls/BtChkBox.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/SelectPanel.h"
#include "platform/ui/F2Request.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace corvane::controls {
namespace {

// A work window holding a panel and one other edit to move the focus to; it collects F2 requests.
class PanelWindow : public QWidget {
public:
    // The panel and a second edit sit in one shown, active window, so moving focus to Other takes
    // it out of the panel.
    PanelWindow() {
        resize(420, 200);
        Panel = new TSelectPanel(this);
        Panel->setTitle(QStringLiteral("日期"));
        Panel->move(10, 10);
        Other = new QLineEdit(this);
        Other->move(10, 150);
        show();
        QApplication::setActiveWindow(this);
    }
    // F2 requests are recorded and accepted, as in the other test window.
    bool event(QEvent* event) override {
        if (event->type() == ui::F2RequestEvent::EventType()) {
            Requests.push_back(static_cast<ui::F2RequestEvent*>(event)->Control);
            return true;
        }
        return QWidget::event(event);
    }
    // Types the two ends and moves the focus out of the panel.
    void Leave(const QString& begin, const QString& end) {
        Panel->BeginEdit()->setText(begin);
        Panel->FinalEdit()->setText(end);
        // Focus must first be inside the panel; only then does moving it to Other leave the panel
        // and run the ordering.
        Panel->BeginEdit()->setFocus();
        Other->setFocus();
    }
    TSelectPanel* Panel;
    QLineEdit* Other;
    std::vector<QWidget*> Requests;
};

// One exit case: the panel's settings, the two typed ends, and the ends expected after focus
// leaves.
struct ExitCase {
    const char* name;
    TValueType type;
    TDateType dateType;
    bool autoDate;
    const char* discard; // nullptr: UseDiscard off
    const char* begin;
    const char* end;
    const char* wantBegin;
    const char* wantEnd;
};

// Traces. "abc" counts as 0, which is below 5, so it stays. " 7 " is trimmed to 7 and swapped with
// 2. "2001/07" reads as 2001/07/01, later than 2001/03/15, so it is swapped. Era year 090 is 90 +
// 1911 = 2001, later than 89 (2000). 2001/02/30 reads as the earliest date and stays. 1.05 is
// below 1.5 and stays.
const ExitCase kExitCases[] = {
    {"numbers out of order are exchanged", vt_Number, dt_NoneCare, true, nullptr, "20", "3", "3", "20"},
    {"a start that is no number counts 0", vt_Number, dt_NoneCare, true, nullptr, "abc", "5", "abc", "5"},
    {"blanks around the ends are trimmed", vt_Number, dt_NoneCare, true, nullptr, " 7 ", "2", "2", "7"},
    {"a month reads as its first day", vt_Date, dt_YYYYMMDD, true, nullptr, "2001/07", "2001/03/15", "2001/03/15",
     "2001/07"},
    {"dates in order stay", vt_Date, dt_YYYYMMDD, true, nullptr, "2001/03", "2001/03/15", "2001/03", "2001/03/15"},
    {"month first: the first day is put after the month", vt_Date, dt_MMDDYYYY, true, nullptr, "07/2001",
     "03/15/2001", "03/15/2001", "07/2001"},
    {"day first", vt_Date, dt_DDMMYYYY, true, nullptr, "15/03/2001", "01/03/2001", "01/03/2001", "15/03/2001"},
    {"era years count from 1911", vt_Date, dt_YYYMMDD, true, nullptr, "090/01/01", "89/12/31", "89/12/31",
     "090/01/01"},
    {"an unreadable start is the earliest date", vt_Date, dt_YYYYMMDD, true, nullptr, "2001/02/30", "1999/01/01",
     "2001/02/30", "1999/01/01"},
    {"without AutoChangeDateSite dates stay", vt_Date, dt_YYYYMMDD, false, nullptr, "2001/07/01", "2001/03/15",
     "2001/07/01", "2001/03/15"},
    {"dates of no particular order compare as texts", vt_Date, dt_NoneCare, true, nullptr, "B", "A", "A", "B"},
    {"texts out of order are exchanged", vt_String, dt_NoneCare, true, nullptr, "ZX", "AB", "AB", "ZX"},
    {"the discarded value is never put in order", vt_String, dt_NoneCare, true, "*", "*", "A", "*", "A"},
    {"times compare as texts", vt_Time, dt_NoneCare, true, nullptr, "12:30", "08:00", "08:00", "12:30"},
    {"floats compare as numbers", vt_Float, dt_NoneCare, true, nullptr, "10.5", "9.75", "9.75", "10.5"},
    {"a leading zero of the fraction counts", vt_Float, dt_NoneCare, true, nullptr, "1.05", "1.5", "1.05", "1.5"},
    {"a float without a point", vt_Float, dt_NoneCare, true, nullptr, "12", "3.5", "3.5", "12"},
    {"a float end that is no number stays", vt_Float, dt_NoneCare, true, nullptr, "abc", "1", "abc", "1"},
    {"other masks are never exchanged", vt_OtherMask, dt_NoneCare, true, nullptr, "9", "1", "9", "1"},
    {"an empty end leaves the other", vt_Number, dt_NoneCare, true, nullptr, "9", "", "9", ""},
};

class SelectPanelExit : public testing::TestWithParam<ExitCase> {};

// Each case sets type, date order, AutoChangeDateSite and the discard value, then leaves once.
// OnExit must fire exactly once, with the panel as sender.
TEST_P(SelectPanelExit, PutsTheEndsInOrderWhenTheFocusLeaves) {
    const ExitCase& c = GetParam();
    PanelWindow window;
    TSelectPanel& panel = *window.Panel;
    panel.SetValueType(c.type);
    panel.SetDateType(c.dateType);
    panel.SetAutoChangeDateSite(c.autoDate);
    panel.SetUseDiscard(c.discard != nullptr);
    panel.SetDiscard(c.discard ? QString::fromUtf8(c.discard) : QString());
    int exits = 0;
    panel.OnExit = [&](QObject* sender) {
        EXPECT_EQ(sender, &panel);
        ++exits;
    };
    window.Leave(QString::fromUtf8(c.begin), QString::fromUtf8(c.end));
    EXPECT_EQ(panel.BeginEdit()->text().toStdString(), c.wantBegin) << c.name;
    EXPECT_EQ(panel.FinalEdit()->text().toStdString(), c.wantEnd) << c.name;
    EXPECT_EQ(exits, 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectPanelExit, testing::ValuesIn(kExitCases));

// SetEditMask translates the mask, and BlankText is what it shows when empty, here only the two
// slashes. Setting the mask keeps the end already typed.
TEST(SelectPanel, AnEndShowingTheMasksBlankIsNotCompared) {
    PanelWindow window;
    TSelectPanel& panel = *window.Panel;
    panel.FinalEdit()->setText(QStringLiteral("1999/01/01"));
    panel.SetEditMask(QStringLiteral("0000/00/00;1;_"));
    EXPECT_EQ(panel.BlankText(), QStringLiteral("//"));
    EXPECT_EQ(panel.FinalEdit()->text(), QStringLiteral("1999/01/01")) << "the typed value stays";
    // The empty start shows as "//" and is not compared, so the ends are not exchanged.
    window.Leave(QString(), QStringLiteral("1999/01/01"));
    EXPECT_EQ(panel.BeginEdit()->text(), QStringLiteral("//"));
    EXPECT_EQ(panel.FinalEdit()->text(), QStringLiteral("1999/01/01"));
}

// The range layout keeps 353 x 45 and the other layouts 200 x 105.
TEST(SelectPanel, EachLayoutKeepsItsOwnSize) {
    TSelectPanel panel;
    EXPECT_EQ(panel.size(), QSize(353, 45));
    std::vector<std::pair<TSelectStyle, TSelectStyle>> changes;
    panel.OnStyleChange = [&](QObject*, TSelectStyle from, TSelectStyle to) { changes.emplace_back(from, to); };
    panel.SetStyle(sp_Discrete);
    EXPECT_EQ(panel.size(), QSize(200, 105));
    EXPECT_TRUE(panel.ListPanel()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.RangePanel()->isVisibleTo(&panel));
    panel.SetStyle(sp_UserChoice);
    EXPECT_EQ(panel.size(), QSize(200, 105)) << "neither end of the change is the range layout";
    EXPECT_TRUE(panel.ChoiceBox()->isVisibleTo(&panel));
    // The choice box's tick picks the range panel, and clearing it shows the list panel. This is
    // not a style change, so only the three SetStyle calls reach OnStyleChange.
    EXPECT_TRUE(panel.RangePanel()->isVisibleTo(&panel)) << "the choice box starts ticked";
    panel.SetUserChoice(false);
    EXPECT_TRUE(panel.ListPanel()->isVisibleTo(&panel));
    panel.SetStyle(sp_Range);
    EXPECT_EQ(panel.size(), QSize(353, 45));
    EXPECT_FALSE(panel.ChoiceBox()->isVisibleTo(&panel));
    EXPECT_EQ(changes.size(), 3u);

    // The vertical layout stacks the two ends in one column and takes the 200 x 105 size.
    panel.SetUseVertical(true);
    EXPECT_EQ(panel.size(), QSize(200, 105));
    EXPECT_EQ(panel.BeginEdit()->x(), panel.FinalEdit()->x());
    EXPECT_LT(panel.BeginEdit()->y(), panel.FinalEdit()->y());
}

TEST(SelectPanel, ARefusedStyleChangeChangesNothing) {
    TSelectPanel panel;
    // A handler that clears accept leaves the style, size, range geometry and visibility as they
    // were.
    panel.OnStyleChanging = [](QObject*, TSelectStyle, TSelectStyle&, bool& accept) { accept = false; };
    const QRect range = panel.RangePanel()->geometry();
    panel.SetStyle(sp_Discrete);
    EXPECT_EQ(panel.Style(), sp_Range);
    EXPECT_EQ(panel.size(), QSize(353, 45));
    EXPECT_EQ(panel.RangePanel()->geometry(), range);
    EXPECT_TRUE(panel.RangePanel()->isVisibleTo(&panel));

    // A handler may also change next, and the panel then takes that style instead of the requested
    // one.
    panel.OnStyleChanging = [](QObject*, TSelectStyle, TSelectStyle& next, bool&) { next = sp_UserChoice; };
    panel.SetStyle(sp_Discrete);
    EXPECT_EQ(panel.Style(), sp_UserChoice) << "the handler may replace the new style";
}

TEST(SelectPanel, TheHorizontalRowFitsThePanel) {
    TSelectPanel panel;
    const QLineEdit* begin = panel.BeginEdit();
    const QLineEdit* end = panel.FinalEdit();
    EXPECT_EQ(begin->width(), end->width());
    EXPECT_EQ(begin->y(), end->y());
    EXPECT_LE(panel.FinalButton()->x() + panel.FinalButton()->width(), panel.RangePanel()->width());
    // With the lookup buttons hidden, the final label moves up to 4 pixels right of the begin
    // edit.
    panel.SetCanOpenWin(false);
    EXPECT_FALSE(panel.BeginButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.FinalLabel()->x(), begin->x() + begin->width() + 4);
    // Of three words only the first two are kept, and the label shows the first.
    panel.SetBeginWords({QStringLiteral("从"), QStringLiteral("自"), QStringLiteral("由")});
    EXPECT_EQ(panel.BeginWords().size(), 2);
    EXPECT_EQ(panel.BeginLabel()->text(), QStringLiteral("从"));
}

TEST(SelectPanel, DuplicatesAreRemovedByTheChosenCase) {
    // CheckDuplicate is set after "a", "A" and "b" are added, and SortListBox applies it. Ignoring
    // case, "a" and "A" are one item, leaving 2; checking case leaves all 3.
    for (const auto& [check, want] : {std::pair{cd_CaseInsensitive, 2}, {cd_CheckCase, 3}}) {
        TSelectPanel panel;
        panel.SetStyle(sp_Discrete);
        for (const char* caption : {"a", "A", "b"}) {
            panel.AddItem({QString::fromLatin1(caption)});
        }
        panel.SetCheckDuplicate(check);
        EXPECT_TRUE(panel.SortListBox());
        EXPECT_EQ(panel.ItemCaptions().size(), want) << check;
    }
}

TEST(SelectPanel, AHeaderClickSortsAndTogglesTheDirection) {
    TSelectPanel panel;
    panel.SetStyle(sp_Discrete);
    panel.SetColumnCaptions({QStringLiteral("代号"), QStringLiteral("名称")});
    EXPECT_EQ(panel.ColumnCaptions(), (QStringList{QStringLiteral("代号"), QStringLiteral("名称")}));
    panel.AddItem({"B2", "x"});
    panel.AddItem({"a1", "Y"});
    panel.AddItem({"C3", "x"});
    // The names are "x", "Y" and "x". They come out x, x, Y, so names compare without case, since
    // a case-sensitive compare puts "Y" first. The tie between the two "x" rows is decided by
    // caption, B2 before C3.
    panel.SortByColumn(1); // by name: "x" twice decided by the caption
    EXPECT_EQ(panel.ItemCaptions(), (QStringList{"B2", "C3", "a1"}));
    // A second click on the same column reverses the order.
    panel.SortByColumn(1);
    EXPECT_EQ(panel.ItemCaptions(), (QStringList{"a1", "C3", "B2"}));
    panel.SortByColumn(0);
    EXPECT_EQ(panel.ItemCaptions(), (QStringList{"a1", "B2", "C3"})) << "another column starts ascending";
}

// The delete button acts on the selected item, row 1 ("02"), and removes it only when
// OnDeleteClick answers true.
TEST(SelectPanel, DeleteAsksFirstAndClearEmptiesTheList) {
    PanelWindow window;
    TSelectPanel& panel = *window.Panel;
    panel.SetStyle(sp_Discrete);
    for (const char* caption : {"01", "02", "03"}) {
        panel.AddItem({QString::fromLatin1(caption)});
    }
    panel.ItemList()->topLevelItem(1)->setSelected(true);
    bool accept = false;
    panel.OnDeleteClick = [&](QObject*, bool& answer) { answer = accept; };
    panel.DeleteButton()->click();
    EXPECT_EQ(panel.ItemCaptions().size(), 3);
    accept = true;
    panel.DeleteButton()->click();
    EXPECT_EQ(panel.ItemCaptions(), (QStringList{"01", "03"}));
    int cleared = 0;
    panel.OnClearClick = [&](QObject*) { ++cleared; };
    // Clear empties the list, calls OnClearClick once and moves focus to the item list.
    panel.ClearButton()->click();
    EXPECT_TRUE(panel.ItemCaptions().isEmpty());
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(panel.ItemList()->hasFocus());
}

TEST(SelectPanel, LookupButtonsAskTheWindowForTheirControl) {
    PanelWindow window;
    TSelectPanel& panel = *window.Panel;
    std::vector<QWidget*> opened;
    panel.OnOpenWinClick = [&](TSelectPanel* parent, QWidget* sender) {
        EXPECT_EQ(parent, &panel);
        opened.push_back(sender);
    };
    // Each lookup button posts an F2 request to the window and calls OnOpenWinClick, both with its
    // own control: the begin edit, the final edit, then the item list.
    panel.BeginButton()->click();
    panel.FinalButton()->click();
    panel.SetStyle(sp_Discrete);
    panel.OpenButton()->click();
    const std::vector<QWidget*> want{panel.BeginEdit(), panel.FinalEdit(), panel.ItemList()};
    EXPECT_EQ(window.Requests, want);
    EXPECT_EQ(opened, want);
}

TEST(SelectPanel, ThreeHintsChangeOnlyTheFirstThree) {
    TSelectPanel panel;
    // Hints are given to the children in a fixed order: choice box, begin edit, begin button,
    // final edit, and on to the clear button at index 8. Children past the given list keep their
    // default hints.
    panel.SetChildHints({"h0", "h1", "h2"});
    EXPECT_EQ(panel.ChoiceBox()->toolTip(), "h0");
    EXPECT_EQ(panel.BeginEdit()->toolTip(), "h1");
    EXPECT_EQ(panel.BeginButton()->toolTip(), "h2");
    EXPECT_EQ(panel.FinalEdit()->toolTip(), TSelectPanel::DefaultChildHints()[3]);
    EXPECT_EQ(panel.ClearButton()->toolTip(), TSelectPanel::DefaultChildHints()[8]);
}

// The default picture is 8. A number the library lacks leaves GlyphIndex at 8 while the buttons
// show picture 0. A picture that exists is taken by the panel and its buttons.
TEST(SelectPanel, APictureTheLibraryLacksShowsPictureZeroAndKeepsTheNumber) {
    TSelectPanel panel;
    EXPECT_EQ(panel.GlyphIndex(), 8);
    EXPECT_FALSE(panel.BeginButton()->Glyph().isNull());
    panel.SetGlyphIndex(GetMaxBmpID() + 5);
    EXPECT_EQ(panel.GlyphIndex(), 8);
    EXPECT_EQ(panel.OpenButton()->GlyphIndex(), 0);
    panel.SetGlyphIndex(9);
    EXPECT_EQ(panel.GlyphIndex(), 9);
    EXPECT_EQ(panel.FinalButton()->GlyphIndex(), 9);
}

TEST(SelectPanel, ChildEventsAreRaisedAsThePanels) {
    PanelWindow window;
    TSelectPanel& panel = *window.Panel;
    std::vector<std::pair<QObject*, QPoint>> presses;
    panel.OnMouseDown = [&](QObject* sender, Qt::MouseButton, QPoint at) { presses.emplace_back(sender, at); };
    std::vector<QObject*> keys;
    panel.OnKeyDown = [&](QObject* sender, int, Qt::KeyboardModifiers) { keys.push_back(sender); };
    QString typed;
    panel.OnKeyPress = [&](QObject*, QString text) { typed += text; };

    QLabel* label = panel.BeginLabel();
    // A press on a label is reported with the panel as sender, and its point mapped into panel
    // coordinates. A press on an edit keeps the edit as sender and its local point.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 2));
    QTest::mousePress(panel.FinalEdit(), Qt::LeftButton, {}, QPoint(3, 4));
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].first, &panel) << "a label speaks as the panel";
    EXPECT_EQ(presses[0].second, label->mapTo(&panel, QPoint(1, 2)));
    EXPECT_EQ(presses[1].first, panel.FinalEdit()) << "an edit stays the sender";
    EXPECT_EQ(presses[1].second, QPoint(3, 4));

    panel.BeginEdit()->setFocus();
    // Typing "12" gives one OnKeyDown per key from the begin edit. OnKeyPress passes the text,
    // which joins up to "12".
    QTest::keyClicks(panel.BeginEdit(), "12");
    EXPECT_EQ(keys, (std::vector<QObject*>{panel.BeginEdit(), panel.BeginEdit()}));
    EXPECT_EQ(typed, "12");

    std::vector<int> selected;
    panel.SetStyle(sp_Discrete);
    panel.AddItem({"01"});
    panel.AddItem({"02"});
    // A selection is recorded as its index and a deselection as -1 - index, so selecting then
    // deselecting row 1 gives 1 and -2.
    panel.OnItemSelect = [&](QObject*, QTreeWidgetItem*, int index, bool isSelect) {
        selected.push_back(isSelect ? index : -1 - index);
    };
    panel.ItemList()->topLevelItem(1)->setSelected(true);
    panel.ItemList()->topLevelItem(1)->setSelected(false);
    EXPECT_EQ(selected, (std::vector<int>{1, -2}));
}

TEST(SelectPanel, DisablingThePanelDisablesEveryChild) {
    TSelectPanel panel;
    // The begin edit is disabled on its own first. Enabling the panel still enables it along with
    // every other child.
    panel.BeginEdit()->setEnabled(false);
    panel.SetEnabled(false);
    EXPECT_FALSE(panel.ItemList()->isEnabled());
    panel.SetEnabled(true);
    EXPECT_TRUE(panel.BeginEdit()->isEnabled());
    EXPECT_TRUE(panel.ClearButton()->isEnabled());
}

TEST(QtInputMask, TranslatesTheSuitesMaskCharacters) {
    // Translation drops "!" and swaps the digit codes, because the suite's 0 and 9 mean the
    // opposite of Qt's 9 and 0. It also drops the middle ";1" field.
    EXPECT_EQ(QtInputMask(QStringLiteral("!0000/99/99;1;_")), QStringLiteral("9999/00/00;_"));
    // A and a become N and n, and C and c become X and x. L, l and the escaped \0 stay.
    EXPECT_EQ(QtInputMask(QStringLiteral("LlAaCc\\0")), QStringLiteral("LlNnXx\\0"));
    EXPECT_EQ(QtInputMask(QString()), QString());
}

} // namespace
} // namespace corvane::controls
