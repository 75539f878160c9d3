// Speed buttons with library pictures, lookup buttons and labels bound to
// edits, and captioned edits: their pixel rules and how label and button
// follow their control.

#include "module/controls/BitmapLibrary.h"
#include "module/controls/DBLabel.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/KtcEdit.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/PropertyText.h"
#include "platform/ui/Responder.h"
#include "tests/platform/ui/UiFixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::controls {
namespace {

// A work window: counts F2 requests and collects the messages shown.
class TestWindow : public QWidget {
public:
    // The responder answers every message dialog raised while the window lives. It records the
    // dialog's text and returns mrOk, so a test that triggers a dialog neither blocks nor needs a
    // user.
    TestWindow() {
        resize(400, 300);
        m_responder = std::make_unique<ui::ScopedMessageResponder>([this](const ui::MessageDialogRequest& request) {
            Messages.push_back(request.Text);
            return ui::mrOk;
        });
    }
    // An F2 request is recorded and accepted, so it is not passed on to QWidget's own handling.
    bool event(QEvent* event) override {
        if (event->type() == ui::F2RequestEvent::EventType()) {
            Requests.push_back(static_cast<ui::F2RequestEvent*>(event)->Control);
            return true;
        }
        return QWidget::event(event);
    }
    // The window must be shown and active before clicks and setFocus act on its children, as the
    // focus checks in the tests need.
    void Activate() {
        show();
        QApplication::setActiveWindow(this);
    }
    std::vector<QWidget*> Requests;
    QStringList Messages;

private:
    // The responder is held here so that message capture ends together with the window.
    std::unique_ptr<ui::ScopedMessageResponder> m_responder;
};

// The button starts at glyph index 0 with no caption. Setting 0 again changes nothing, because it
// is already the value.
TEST(TGSpeedButton, GlyphIndexLoadsThePictureOrShowsTheNumber) {
    TGSpeedButton button;
    EXPECT_EQ(button.Caption(), "");
    button.SetGlyphIndex(0);
    EXPECT_EQ(button.Caption(), "") << "0 is already the value";
    // A number past the library's highest picture loads nothing, so the button shows the number as
    // its caption instead.
    button.SetGlyphIndex(GetMaxBmpID() + 1);
    EXPECT_TRUE(button.Glyph().isNull());
    EXPECT_EQ(button.Caption(), QString::number(GetMaxBmpID() + 1));
    button.SetGlyphIndex(8);
    EXPECT_FALSE(button.Glyph().isNull());
    EXPECT_EQ(button.Caption(), "");
    EXPECT_EQ(button.NumGlyphs(), 1);
    // Returning to 0 after another index runs the load. The library has no picture 0, so the
    // caption becomes "0".
    button.SetGlyphIndex(0);
    EXPECT_TRUE(button.Glyph().isNull());
    EXPECT_EQ(button.Caption(), "0");
}

// NumGlyphs is the picture's width divided by its height: 48 / 16 = 3 images for picture 20.
// Picture 4 holds two.
TEST(TGSpeedButton, ImageCountIsWidthOverHeight) {
    TGSpeedButton button;
    button.SetGlyphIndex(20);
    EXPECT_EQ(button.Glyph().size(), QSize(48, 16));
    EXPECT_EQ(button.NumGlyphs(), 3);
    button.SetGlyphIndex(4);
    EXPECT_EQ(button.NumGlyphs(), 2);
}

TEST(BitmapLibrary, HoldsThePicturesTheWindowsUse) {
    // Every listed picture exists and is 16 pixels high. Number 5 is missing, and "CHECKED" is
    // loaded by name rather than by number.
    for (int number : {4, 8, 9, 11, 28, 29, 30, 31, 39, 47}) {
        QPixmap picture;
        EXPECT_TRUE(LoadBmp(picture, number)) << number;
        EXPECT_EQ(picture.height(), 16) << number;
    }
    QPixmap none;
    EXPECT_FALSE(LoadBmp(none, 5));
    EXPECT_EQ(LoadModuleBitmap("CHECKED").size(), QSize(19, 14));
}

// The edit's right edge is at 65 + 100 = 165. With the default gap of 2, the button sits at x =
// 167, and it is 21 square to match the edit's height.
TEST(TF2Button, SitsSquareRightOfItsEditAndRefusesASecondBinding) {
    TestWindow window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(65, 64, 100, 21);
    auto* first = new TF2Button(&window);
    auto* second = new TF2Button(&window);
    first->SetF2Control(edit);
    EXPECT_EQ(first->geometry(), QRect(167, 64, 21, 21));
    EXPECT_EQ(first->GlyphIndex(), 8);
    // A second button bound to an edit that already has one is refused. Its F2Control stays null,
    // and the message says two F2Buttons cannot point to the same Edit.
    second->SetF2Control(edit);
    EXPECT_EQ(second->F2Control(), nullptr);
    EXPECT_EQ(window.Messages, QStringList{QString::fromUtf8("不能同时有两个 F2Button 指到同一个 Edit.")});
    first->SetF2Control(edit);
    EXPECT_EQ(window.Messages.size(), 1) << "binding a button again to its own edit shows nothing";
    // The gap moves the button at once: 65 + 100 + 10 = 175.
    first->SetGap(10);
    EXPECT_EQ(first->x(), 175);
}

// A click moves focus to the bound edit and posts an F2RequestEvent to the window, with that edit
// as Control.
TEST(TF2Button, ClickFocusesTheEditAndAsksTheWindowForItsLookup) {
    TestWindow window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 100, 21);
    auto* button = new TF2Button(&window);
    button->SetF2Control(edit);
    window.Activate();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(window.Requests.size(), 1u);
    EXPECT_EQ(window.Requests[0], edit);
    // A disabled edit makes the click post no request.
    edit->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.Requests.size(), 1u);
}

struct LabelCase {
    const char* Name;
    TPos Pos;
    QRect Control;
    QPoint Expected;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.Name; }

class TDBLabelPlacement : public testing::TestWithParam<LabelCase> {};

// AutoSize is off and the size is fixed at 36 x 13, so the expected positions depend only on the
// placement rules.
TEST_P(TDBLabelPlacement, FollowsThePixelRules) {
    const LabelCase& c = GetParam();
    TestWindow window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(c.Control);
    auto* label = new TDBLabel(&window);
    label->SetAutoSize(false);
    label->resize(36, 13);
    label->SetPos(c.Pos);
    label->SetFocusControl(edit);
    EXPECT_EQ(label->pos(), c.Expected);
}

// Traces with a spacing of 4. Left: x = 94 - 36 - 4 = 54 and y = 32 + (21 - 13) / 2 = 36. A height
// of 20 also expects 36, so half of 7 counts as 4 here. Right: 94 + 100 + 4 = 198. Top: 32 - 13 -
// 4 = 15. Bottom: 32 + 21 + 4 = 57. A left end of 10 - 40 = -30 is moved to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TDBLabelPlacement,
    testing::Values(LabelCase{"LeftHeight21", psLeft, QRect(94, 32, 100, 21), QPoint(54, 36)},
                    LabelCase{"LeftHeight20", psLeft, QRect(94, 32, 100, 20), QPoint(54, 36)},
                    LabelCase{"LeftEqualHeights", psLeft, QRect(94, 32, 100, 13), QPoint(54, 32)},
                    LabelCase{"Right", psRight, QRect(94, 32, 100, 21), QPoint(198, 36)},
                    LabelCase{"Top", psTop, QRect(94, 32, 100, 21), QPoint(94, 15)},
                    LabelCase{"Bottom", psBottom, QRect(94, 32, 100, 21), QPoint(94, 57)},
                    LabelCase{"PastTheLeftEdgeMovesTo0", psLeft, QRect(10, 32, 100, 21), QPoint(0, 36)}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.Name); });

TEST(TDBLabel, TakesItsCaptionFromTheFieldAndIsUniquePerControl) {
    test::UiData data;
    TestWindow window;
    auto* edit = new TKtDBEdit(&window);
    edit->SetDataSource(&data.Source);
    edit->SetDataField("CODE");
    auto* label = new TDBLabel(&window);
    // An unbound label shows its default caption.
    EXPECT_EQ(label->text(), QString::fromUtf8("挂靠标签"));
    label->SetFocusControl(edit);
    // Once bound to a data edit, the label takes the field's display name, which is "Code" for
    // CODE in the fixture.
    EXPECT_EQ(label->text(), "Code");
    auto* second = new TDBLabel(&window);
    // A second label on the same control is refused and shows the message that two DBLabels cannot
    // point to the same Control.
    second->SetFocusControl(edit);
    EXPECT_EQ(second->FocusControl(), nullptr);
    EXPECT_EQ(window.Messages, QStringList{QString::fromUtf8("不能同时有两个 DBLabel 指到同一个 Control.")});
}

struct CaptionCase {
    const char* Name;
    TLabelPosition Position;
    int Height;
    QPoint Expected;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.Name; }

class CaptionedEditPlacement : public testing::TestWithParam<CaptionCase> {};

// The caption is set and its label resized before the geometry change, so the label's position
// comes only from setGeometry and the spacing of 4.
TEST_P(CaptionedEditPlacement, PutsItsLabelBySpacing) {
    const CaptionCase& c = GetParam();
    TestWindow window;
    auto* edit = new TKtDBEdit(&window);
    window.show();
    edit->SetCaption("Code");
    edit->EditLabel()->resize(36, 13);
    edit->SetLabelPosition(c.Position);
    edit->setGeometry(133, 3, 100, c.Height);
    EXPECT_EQ(edit->EditLabel()->pos(), c.Expected);
}

// Left: 133 - 36 - 4 = 93. The y of 3 + (21 - 13) / 2 = 7 becomes 6 for a height of 20, so half of
// 7 counts as 3 here, unlike TDBLabel. Right: 133 + 100 + 4 = 237. Above: 3 - 13 - 4 = -14, and it
// is not clamped to 0. Below: 3 + 21 + 4 = 28.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionedEditPlacement,
    testing::Values(CaptionCase{"LeftHeight21", lpLeft, 21, QPoint(93, 7)},
                    CaptionCase{"LeftHeight20", lpLeft, 20, QPoint(93, 6)},
                    CaptionCase{"Right", lpRight, 21, QPoint(237, 7)},
                    CaptionCase{"AboveStaysNegative", lpAbove, 21, QPoint(133, -14)},
                    CaptionCase{"Below", lpBelow, 21, QPoint(133, 28)}),
    [](const testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.Name); });

TEST(CaptionedEdit, LabelLeftOfTheWindowEdgeKeepsANegativeLeft) {
    TestWindow window;
    auto* combo = new TKtComboBox(&window);
    window.show();
    combo->SetCaption("Rows");
    combo->EditLabel()->resize(36, 13);
    combo->setGeometry(10, 40, 80, 21);
    // 10 - 36 - 4 = -30: unlike TDBLabel, a captioned control's label may sit past the window's
    // left edge.
    EXPECT_EQ(combo->EditLabel()->x(), -30);
    EXPECT_EQ(combo->EditLabel()->objectName(), "EditLabel");
    // A negative spacing is rejected, and the spacing keeps 4.
    combo->SetLabelSpacing(-3);
    EXPECT_EQ(combo->LabelSpacing(), 4);
}

TEST(TKtBtnDBEdit, LabelAndButtonFollowTheEdit) {
    TestWindow window;
    auto* edit = new TKtBtnDBEdit(&window);
    window.show();
    edit->SetCaption("Phrase");
    edit->SetGlyphIndex(11);
    edit->SetButtonHint(QString::fromUtf8("常用语开窗"));
    // The button goes right of the edit with a gap of 2 (100 + 120 + 2 = 222) and is square at the
    // edit's height.
    edit->setGeometry(100, 50, 120, 21);
    TGSpeedButton* button = edit->Button();
    EXPECT_EQ(button->objectName(), "F2Button");
    EXPECT_EQ(button->geometry(), QRect(222, 50, 21, 21));
    EXPECT_EQ(button->GlyphIndex(), 11);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("常用语开窗"));
    // A spacing of 5 gives 100 + 120 + 5 = 225.
    edit->SetButtonSpacing(5);
    EXPECT_EQ(button->x(), 225);

    // Visibility, enabled state and parent all pass from the edit to its label and button.
    edit->hide();
    EXPECT_TRUE(edit->EditLabel()->isHidden());
    EXPECT_TRUE(button->isHidden());
    edit->show();
    EXPECT_FALSE(edit->EditLabel()->isHidden());
    EXPECT_FALSE(button->isHidden());
    edit->setEnabled(false);
    EXPECT_FALSE(edit->EditLabel()->isEnabled());
    EXPECT_FALSE(button->isEnabled());

    QWidget other(&window);
    edit->setParent(&other);
    EXPECT_EQ(edit->EditLabel()->parentWidget(), &other);
    EXPECT_EQ(button->parentWidget(), &other);
}

// With OnDialog assigned, a click calls it with the edit as sender, and focus stays on the other
// edit. No F2 request is posted.
TEST(TKtBtnDBEdit, ButtonClickAsksForTheLookupUnlessOnDialogIsAssigned) {
    TestWindow window;
    auto* other = new QLineEdit(&window);
    auto* edit = new TKtBtnDBEdit(&window);
    edit->setGeometry(10, 10, 100, 21);
    window.Activate();
    other->setFocus();
    QObject* sender = nullptr;
    edit->OnDialog = [&](QObject* s) { sender = s; };
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(sender, edit);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(window.Requests.empty());
    // With OnDialog cleared, a click falls back to focusing the edit and posting the F2 request.
    edit->OnDialog = nullptr;
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(window.Requests.size(), 1u);
    EXPECT_EQ(window.Requests[0], edit);
}

// The label and button can be deleted while the edit lives. Later setters and hide must not touch
// them, and Caption and ButtonHint then read as empty.
TEST(TKtBtnDBEdit, AFreedLabelOrButtonIsForgotten) {
    TestWindow window;
    auto* edit = new TKtBtnDBEdit(&window);
    delete edit->EditLabel();
    delete edit->Button();
    edit->SetCaption("X");
    edit->SetGlyphIndex(9);
    edit->setGeometry(5, 5, 50, 20);
    edit->hide();
    EXPECT_EQ(edit->Caption(), "");
    EXPECT_EQ(edit->ButtonHint(), "");
}

} // namespace
} // namespace corvane::controls

namespace corvane::controls {
namespace {

// A window whose F2 handler shows its message and ends with the silent abort.
class AbortingWindow : public TestWindow {
public:
    bool event(QEvent* event) override {
        if (event->type() == ui::F2RequestEvent::EventType()) {
            // Abort raises the silent abort from inside the event handler that handles the click's
            // F2 request.
            Abort();
        }
        return TestWindow::event(event);
    }
};

TEST(TF2Button, ASilentAbortOfTheLookupEndsTheClickQuietly) {
    AbortingWindow window;
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 100, 21);
    auto* button = new TF2Button(&window);
    button->SetF2Control(edit);
    window.Activate();
    // The silent abort must not escape the click. An empty message list shows that no dialog was
    // raised for it.
    EXPECT_NO_THROW(QTest::mouseClick(button, Qt::LeftButton));
    EXPECT_TRUE(window.Messages.isEmpty());
}

} // namespace
} // namespace corvane::controls

namespace corvane::controls {
namespace {

// The edit sits inside a nested page and is named with different case. SetPropertyFromText still
// finds it and binds the button, which is then placed just as a direct SetF2Control would place
// it.
TEST(ControlReferences, AreSetByComponentNameFromText) {
    TestWindow window;
    auto* page = new QWidget(&window);
    auto* edit = new QLineEdit(page);
    edit->setObjectName("edNA003");
    edit->setGeometry(65, 64, 100, 21);
    auto* button = new TF2Button(&window);
    ASSERT_TRUE(ui::SetPropertyFromText(button, "F2Control", "EDNA003"));
    EXPECT_EQ(button->F2Control(), edit);
    EXPECT_EQ(button->geometry(), QRect(167, 64, 21, 21));
    auto* label = new TDBLabel(&window);
    // A name that matches no control throws EConvertError.
    EXPECT_THROW(ui::SetPropertyFromText(label, "FocusControl", "edMissing"), EConvertError);
    // Empty text clears the binding.
    ASSERT_TRUE(ui::SetPropertyFromText(button, "F2Control", ""));
    EXPECT_EQ(button->F2Control(), nullptr);
}

} // namespace
} // namespace corvane::controls
