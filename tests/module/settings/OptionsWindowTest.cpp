// The options dialog driven by keys over the demo company: it shows what
// the user stored (every box on except colour management the first time),
// redraws its samples as boxes change, and OK writes the changed choices
// through the host's user-define service, where they read back; Esc and a
// box toggled back write nothing.

#include "module/settings/OptionsCF.h"

#include "tests/module/data/DataTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class OptionsWindow : public testing::Test {
  protected:
    OptionsWindow() : site(Transport::InProcess), window(site) {
        window.owner.Broker.Com_Counter =
            Variant(std::static_pointer_cast<Dispatch>(std::make_shared<host::Counter>(window.session)));
        dialog.Broker = Broker();
    }
    TBrokers* Broker() { return &window.owner.Broker; }
    long long Stored() { return site.Count("SELECT COUNT(*) FROM USERDEFINE"); }
    // Prepares and shows the dialog as Execute does, without its modal loop.
    void Show() {
        dialog.Prepare();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
    }
    TOptionChoices ReadBack() {
        TOptionChoices read;
        read.Input = LoadInputSettings(Broker());
        LoadNumberSettings(Broker(), read.Number);
        return read;
    }

    DemoSite site;
    Window window;
    TfrmOptions dialog{nullptr};
};

TEST_F(OptionsWindow, AFirstTimeUserSeesTheDefaultsAndTheirSamples) {
    Show();
    EXPECT_EQ(dialog.windowTitle(), U("选项"));
    EXPECT_EQ(dialog.pgMain->currentWidget(), dialog.tsGeneral);
    EXPECT_EQ(dialog.lstType->currentRow(), 0);
    EXPECT_EQ(dialog.Choices(), (TOptionChoices{{true, true, false, true}, {true, true, true, true}}));
    EXPECT_EQ(dialog.lblNumberSample->text(), "9,999,999.900");
    EXPECT_EQ(dialog.lblMoneySample->text(), "9,999,999.90");
    EXPECT_EQ(dialog.chkKeepOnAdd->Caption(), U("保存后继续录入下一笔(&N)"));
}

TEST_F(OptionsWindow, ChoicesChangedByKeysAreWrittenOnOkAndReadBack) {
    TOptionChoices stored;
    stored.Input.FocusPageOne = false;
    stored.Number.QuantityAutoZero = false;
    SaveOptionChoices(Broker(), TOptionChoices{}, stored);
    Show();
    EXPECT_EQ(dialog.Choices(), stored);
    EXPECT_EQ(dialog.lblNumberSample->text(), "9,999,999.9");

    // General page: Alt+N turns keep on add off, Space on the focused fuzzy-input box turns it off.
    Key(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(dialog.chkKeepOnAdd->hasFocus());
    dialog.chkFastInput->setFocus();
    Key(dialog.chkFastInput, Qt::Key_Space);
    // Display page: Ctrl+Tab, Alt+C to the list, Down to amounts, Alt+U and Alt+Z on its boxes.
    Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog.pgMain->currentWidget(), dialog.tsDisplay);
    Key(&dialog, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(dialog.lstType->hasFocus());
    Key(dialog.lstType, Qt::Key_Down);
    EXPECT_TRUE(dialog.pnlMoney->isVisible());
    EXPECT_FALSE(dialog.pnlNumber->isVisible());
    Key(&dialog, Qt::Key_U, Qt::AltModifier);
    EXPECT_FALSE(dialog.chkMoneyThousand->Checked());
    EXPECT_TRUE(dialog.chkNumberThousand->Checked()) << "the hidden panel's box keeps its state";
    EXPECT_EQ(dialog.lblMoneySample->text(), "9999999.90");
    Key(&dialog, Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(dialog.lblMoneySample->text(), "9999999.9");

    const TOptionChoices expected{{false, false, false, false}, {false, true, false, false}};
    EXPECT_EQ(dialog.Choices(), expected);
    dialog.btnOK->setFocus();
    Key(dialog.btnOK, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.Accepted());
    EXPECT_EQ(ReadBack(), expected);
    // Keep on add is kept for all programs, fuzzy input for this program only.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM USERDEFINE WHERE PROGRAM='********************' AND "
                         "KIND='InputSettings002'"),
              1);
    EXPECT_EQ(
        site.Count("SELECT COUNT(*) FROM USERDEFINE WHERE PROGRAM='ROVI18' AND KIND='InputSettings004'"), 1);
    EXPECT_EQ(VarToStr(Broker()->CallCounter("GetUserDefine",
                                             VarArrayOf({"DEMO", "DS", "ROVI18", "NumberFieldsSetting"}))),
              NumberSettingsXml(expected.Number));
}

TEST_F(OptionsWindow, CancelAndABoxToggledBackWriteNothing) {
    const long long before = Stored();
    Show();
    Key(&dialog, Qt::Key_N, Qt::AltModifier);
    Key(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Accepted());
    EXPECT_EQ(Stored(), before);

    Show();
    EXPECT_TRUE(dialog.chkKeepOnAdd->Checked()) << "the cancelled change is gone";
    dialog.pgMain->setCurrentWidget(dialog.tsDisplay);
    dialog.chkNumberAutoZero->setFocus();
    Key(dialog.chkNumberAutoZero, Qt::Key_Space);
    EXPECT_EQ(dialog.lblNumberSample->text(), "9,999,999.9");
    Key(dialog.chkNumberAutoZero, Qt::Key_Space);
    EXPECT_EQ(dialog.lblNumberSample->text(), "9,999,999.900");
    dialog.btnOK->setFocus();
    Key(dialog.btnOK, Qt::Key_Return);
    EXPECT_TRUE(dialog.Accepted());
    EXPECT_EQ(Stored(), before);
}

TEST_F(OptionsWindow, ExecuteRunsModallyUntilClosed) {
    QTimer::singleShot(0, &dialog, [this] {
        dialog.chkColorManage->setFocus();
        QTest::keyClick(dialog.chkColorManage, Qt::Key_Space);
        dialog.btnOK->click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(ReadBack().Input.ColorManage);
}

} // namespace
} // namespace corvane::test
