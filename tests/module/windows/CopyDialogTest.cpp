// The copy dialog alone, driven by keys as a clerk drives it, over a small
// dataset of one to three key fields and an owner that stands for the
// document window: the rows and F2 buttons each key list gives, blank keys
// on either page, a source the owner cannot find, a new key it refuses, going
// back a page, and the keys that move, look up and cancel.

#include "module/controls/ExtPageControl.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/KtcEdit.h"
#include "module/windows/KTForm.h"
#include "module/windows/KtCopy.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Responder.h"
#include "platform/variant/VarElements.h"

#include "tests/module/data/DataTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The document window as the dialog sees it: it records what the dialog asks and answers as told.
class Owner : public TKtForm, public ICopyDialogOwner {
  public:
    explicit Owner(data::DataSet& dataSet) : m_dataSet(dataSet) {}
    TKtForm& CopyOwnerForm() override { return *this; }
    void CopyKeyLookup(int&, QWidget* control) override {
        Lookups.push_back(control->objectName().toStdString());
    }
    bool ReadCopySource(const Variant& sourceKeys, Variant& master, Variant&, Variant&) override {
        Reads.push_back(VarDebugText(sourceKeys));
        if (!SourceFound) {
            return false;
        }
        master = VarArrayOf({"read"});
        // The window starts the new document the new keys are typed into.
        m_dataSet.Append();
        return true;
    }
    bool CheckCopyTarget(const Variant& destKeys, int& offending) override {
        Checked.push_back(VarDebugText(destKeys));
        offending = RefusedKey;
        return RefusedKey < 0;
    }
    void ReleaseCopySource() override {
        ++Releases;
        m_dataSet.Cancel();
    }
    bool SourceFound = true;
    int RefusedKey = -1;
    std::vector<std::string> Lookups;
    std::vector<std::string> Reads;
    std::vector<std::string> Checked;
    int Releases = 0;

  private:
    data::DataSet& m_dataSet;
};

class CopyDialog : public ::testing::Test {
  protected:
    CopyDialog() {
        for (const char* name : {"NA001", "NA002", "NA003"}) {
            dataSet.AddField(name, data::FieldType::String, 10).SetDisplayLabel(std::string("L") + name);
        }
        dataSet.CreateDataSet();
        dataSet.Append();
        dataSet.FieldByName("NA001").SetAsString("01");
        dataSet.FieldByName("NA002").SetAsString("02");
        dataSet.FieldByName("NA003").SetAsString("03");
        dataSet.Post();
    }
    // Runs the dialog for `keys`; `clerk` works it while it shows. Answers whether it ended with OK.
    bool Run(const std::string& keys, const std::function<void(TfrmCopy&)>& clerk, bool allowBlank = false) {
        const ui::ScopedDialogResponder responder([&](QDialog& shown) {
            auto& dialog = dynamic_cast<TfrmCopy&>(shown);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            clerk(dialog);
            return dialog.result();
        });
        Variant master, lineKeys, lines;
        const bool ok = ShowCopyDialog(owner, dataSet, source, allowBlank, master, lineKeys, lines, keys);
        EXPECT_EQ(ok, !VarElements(master).empty()) << "the source's values come back only with OK";
        return ok;
    }
    static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }
    static void Type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), U(text)); }
    static QString Focused() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    data::DataSet dataSet{"cdsMain"};
    data::DataSource source{&dataSet};
    Owner owner{dataSet};
};

TEST_F(CopyDialog, EachKeyFieldGetsARowAndAllButTheLastKeyAnF2Button) {
    struct Case {
        const char* Keys;
        int Rows;
        std::vector<bool> Buttons;
        const char* Message; // shown while the dialog is set up, or null
    };
    const Case cases[] = {
        {"NA001", 1, {true}, nullptr},
        {"NA001,NA002,NA003", 3, {true, true, false}, nullptr},
        // A key the dataset does not have is named and ends the rows there.
        {"NA001,NX999,NA003", 1, {true}, "Error happend in KtCopy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        test::MessageLog messages;
        Run(c.Keys, [&](TfrmCopy& dialog) {
            EXPECT_EQ(dialog.KeyCount(), c.Rows);
            EXPECT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsSource);
            for (int i = 0; i < TfrmCopy::kMaxKeys; ++i) {
                const bool row = i < c.Rows;
                EXPECT_EQ(dialog.edSource[i]->isVisibleTo(&dialog), row) << i;
                EXPECT_EQ(dialog.edDest[i]->isHidden(), !row) << i;
                EXPECT_EQ(!dialog.btnDest[i]->isHidden(),
                          i < static_cast<int>(c.Buttons.size()) && c.Buttons[i])
                    << i;
                if (row) {
                    // Labelled by the field, the current record's key proposed as the source.
                    const std::string name = "NA00" + std::to_string(i + 1);
                    EXPECT_EQ(dialog.lblSource[i]->text().toStdString(), "L" + name);
                    EXPECT_EQ(dialog.lblDest[i]->text().toStdString(), "L" + name);
                    EXPECT_EQ(dialog.edSource[i]->text().toStdString(), "0" + std::to_string(i + 1));
                }
            }
            EXPECT_EQ(Focused(), "edSource1");
            Key(Qt::Key_Escape);
        });
        EXPECT_EQ(messages.Texts.size(), c.Message ? 1u : 0u);
        if (c.Message) {
            EXPECT_EQ(messages.Texts.front(), c.Message);
        }
    }
}

TEST_F(CopyDialog, ABlankKeyIsNamedAndTheDialogStaysOnThatEdit) {
    struct Case {
        const char* Name;
        bool OnSource;     // the blank key is on the source page
        int Blank;         // the row left blank
        bool AllowBlank;   // the caller accepts blank keys
        const char* Focus; // where the keyboard is while the dialog stays
    };
    const Case cases[] = {
        {"second new key blank", false, 1, false, "edDest2"},
        {"first source key blank", true, 0, false, "edSource1"},
        {"third source key blank", true, 2, false, "edSource3"},
        {"blank new key allowed", false, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::MessageLog messages;
        owner.Reads.clear();
        bool stayed = false;
        const bool ok = Run(
            "NA001,NA002,NA003",
            [&](TfrmCopy& dialog) {
                if (c.OnSource) {
                    dialog.edSource[c.Blank]->clear();
                }
                dialog.BBOK->setFocus();
                Key(Qt::Key_Return);
                if (!c.OnSource) {
                    ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
                    ASSERT_EQ(Focused(), "edDest1");
                    // The new keys are typed one after the other, Enter moving on; one is left blank.
                    for (int i = 0; i < 3; ++i) {
                        Key(Qt::Key_A, Qt::ControlModifier);
                        if (i == c.Blank) {
                            Key(Qt::Key_Delete);
                        } else {
                            Type(i == 0 ? "N1" : "N3");
                        }
                        Key(Qt::Key_Return);
                    }
                    EXPECT_EQ(Focused(), "BBOK");
                    Key(Qt::Key_Return);
                }
                stayed = dialog.isVisible();
                if (stayed) {
                    EXPECT_EQ(Focused().toStdString(), c.Focus);
                    EXPECT_EQ(dialog.PageControl1->ActivePage(),
                              c.OnSource ? dialog.tbsSource : dialog.tbsDest);
                    Key(Qt::Key_Escape);
                }
            },
            c.AllowBlank);
        EXPECT_EQ(ok, c.AllowBlank);
        EXPECT_EQ(stayed, !c.AllowBlank);
        EXPECT_EQ(owner.Reads.empty(), c.OnSource) << "without all its keys the source is not read";
        if (!c.AllowBlank) {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_EQ(messages.Texts.front(), "LNA00" + std::to_string(c.Blank + 1) + " 不可空白 !");
            EXPECT_FALSE(messages.Captions.front().empty()) << "the message carries the dialog's title";
        } else {
            EXPECT_TRUE(messages.Texts.empty());
            EXPECT_EQ(owner.Checked.back(), "[\"N1\", \"\", \"N3\"]");
        }
    }
}

TEST_F(CopyDialog, KeysMoveLookUpGoBackAndFinish) {
    test::MessageLog messages;
    const bool ok = Run("NA001,NA002", [&](TfrmCopy& dialog) {
        // Down and Up move between the source keys; F2 is the owner's lookup of the edit.
        Key(Qt::Key_Down);
        EXPECT_EQ(Focused(), "edSource2");
        Key(Qt::Key_F2);
        Key(Qt::Key_Up);
        EXPECT_EQ(Focused(), "edSource1");
        // A source the owner cannot find: the dialog stays with what was typed.
        owner.SourceFound = false;
        Key(Qt::Key_A, Qt::ControlModifier);
        Type("99");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsSource);
        EXPECT_EQ(dialog.edSource[0]->text(), "99");
        EXPECT_EQ(Focused(), "edSource1");
        EXPECT_FALSE(dialog.BBPrior->isEnabled()) << "there is nothing before the source";
        owner.SourceFound = true;
        Key(Qt::Key_A, Qt::ControlModifier);
        Type("01");
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        EXPECT_EQ(Focused(), "BBOK");
        Key(Qt::Key_Return);
        ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
        EXPECT_EQ(Focused(), "edDest1");
        // The button beside the first new key is its F2.
        QTest::mouseClick(dialog.btnDest[0], Qt::LeftButton);
        // Back to the source: the new document is given up, and read again on the way forward.
        Key(Qt::Key_P, Qt::AltModifier);
        EXPECT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsSource);
        EXPECT_EQ(owner.Releases, 1);
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
        Type("N1");
        Key(Qt::Key_Return);
        Type("N2");
        // A new key the owner refuses: it names it, the keyboard goes to that key.
        owner.RefusedKey = 1;
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Focused(), "edDest2");
        EXPECT_EQ(dialog.edDest[1]->text(), "N2");
        owner.RefusedKey = -1;
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(owner.Lookups, (std::vector<std::string>{"edSource2", "edDest1"}));
    EXPECT_EQ(owner.Reads,
              (std::vector<std::string>{"[\"99\", \"02\"]", "[\"01\", \"02\"]", "[\"01\", \"02\"]"}));
    EXPECT_EQ(owner.Checked.back(), "[\"N1\", \"N2\"]");
    // What was typed went into the new record.
    EXPECT_EQ(dataSet.FieldByName("NA001").AsString(), "N1");
    EXPECT_EQ(dataSet.FieldByName("NA002").AsString(), "N2");
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(CopyDialog, CancelAfterTheSourceWasReadGivesUpTheNewDocument) {
    const bool ok = Run("NA001", [&](TfrmCopy& dialog) {
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
        Key(Qt::Key_Escape);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(owner.Reads.size(), 1u);
    EXPECT_EQ(owner.Releases, 1);
    EXPECT_TRUE(owner.Checked.empty());
    EXPECT_EQ(dataSet.State(), data::DataSetState::Browse);
}

} // namespace
} // namespace corvane
