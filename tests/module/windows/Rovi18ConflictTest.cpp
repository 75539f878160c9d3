// Clerks on one identity type through live windows, each having read it before the first one saves:
// the later saves are refused as stale and the review merges both users' changes. After the review and
// F12 the database holds exactly the merged values chosen, and nothing else changed. In process and
// through `appserver serve` over the network.
#include "module/programs/rovi18/Rovi18CF.h"
#include "module/windows/ConflictReview.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/Responder.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/Rovi18Fixture.h"
#include "tests/platform/ui/GridTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

// How the clerk decides the conflicts of the review.
enum class Decide { Mine, TheirsBySpace, TheirsByLeft, Cancel };

// One clerk's changes, each a step: "name=X" the type's name, "remark=X" its remark, "note:D002=X"
// a line's remark, "share:D001=37" a line's employee share (percent), "add:A001" a new line for an
// item, "del:D002" a line deleted, "delete" the whole type deleted (from Browse).
struct ConflictCase {
    const char* Name;
    std::vector<std::vector<const char*>> Clerks; // the first saves first, the others in turn after
    Decide Decision;
    const char* Master;             // the type afterwards, "name|remark" ("-" when it is gone)
    std::vector<const char*> Lines; // its lines afterwards (StoredLines)
    std::vector<int> Conflicts;     // per later clerk, the conflicts the review listed
};

const char* const kD001 = "D001|0.2|0.7|01|0|0|";
const char* const kD002 = "D002|0.3|0.6|02|0|0|";
const char* const kD003 = "D003|0.0|0.06|03|2|1|";

class Rovi18Conflict : public Rovi18Window,
                       public ::testing::WithParamInterface<std::tuple<ConflictCase, test::Transport>> {
  protected:
    Rovi18Conflict() : Rovi18Window(std::get<1>(GetParam())) {
        // The scenarios count the conflicts of the fields the clerks type: the demo's total share, derived
        // from the shares, would add one of its own to each changed share.
        site.Exec("DELETE FROM ADMTL WHERE TL006 = 'UDF51'");
    }

    void Press(TfrmRovi18* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ShowAndActivate(window);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void TypeInto(TfrmRovi18* window, ui::DBEdit* edit, const std::string& text) {
        ShowAndActivate(window);
        test::TypeInto(edit, QString::fromStdString(text));
        window->gdBody1->setFocus();
        QApplication::processEvents();
    }

    void OnLine(TfrmRovi18* window, const std::string& item) {
        ShowAndActivate(window);
        ASSERT_TRUE(window->dm().cdsBody1.Locate("NB002", Variant(codepage::FromUtf8(item, "936")))) << item;
    }

    void Step(TfrmRovi18* window, const std::string& step) {
        const size_t eq = step.find('=');
        const std::string value = eq == std::string::npos ? std::string() : step.substr(eq + 1);
        const std::string head = step.substr(0, eq);
        const std::string item =
            head.find(':') == std::string::npos ? std::string() : head.substr(head.find(':') + 1);
        if (head == "name") {
            TypeInto(window, window->edNA002, value);
        } else if (head == "remark") {
            TypeInto(window, window->edNA003, value);
        } else if (head.starts_with("note:")) {
            OnLine(window, item);
            test::TypeCell(*window->gdBody1, "NB007", value.c_str());
        } else if (head.starts_with("share:")) {
            OnLine(window, item);
            test::TypeCell(*window->gdBody1, "NB003", value.c_str());
        } else if (head.starts_with("add:")) {
            window->gdBody1->setFocus();
            Press(window, Qt::Key_Insert, Qt::ControlModifier);
            test::TypeCell(*window->gdBody1, "NB002", item.c_str());
            test::TypeCell(*window->gdBody1, "NB005", "01");
            test::TypeCell(*window->gdBody1, "NB003", "12");
        } else if (head.starts_with("del:")) {
            OnLine(window, item);
            window->gdBody1->setFocus();
            Press(window, Qt::Key_Delete, Qt::ControlModifier);
        } else {
            FAIL() << "unknown step " << step;
        }
    }

    // Everything of the other types, to see that a merge touches nothing else.
    std::string OtherTypes() {
        std::string all;
        for (const std::string& row :
             site.Rows("SELECT NA001, NA002, NA003, FLAG FROM PALNA WHERE NA001 <> '01' ORDER BY NA001")) {
            all += row + ";";
        }
        for (const std::string& row : site.Rows("SELECT NB001, NB002, NB003, NB004, NB007, FLAG FROM PALNB WHERE "
                                                "NB001 <> '01' ORDER BY NB001, NB002")) {
            all += row + ";";
        }
        return all;
    }
};

TEST_P(Rovi18Conflict, TheDatabaseHoldsTheMergedValuesChosen) {
    const ConflictCase& c = std::get<0>(GetParam());
    const std::string others = OtherTypes();
    std::vector<TfrmRovi18*> windows;
    for (size_t i = 0; i < c.Clerks.size(); ++i) {
        TfrmRovi18* window = Start(HostArray());
        ShowAndActivate(window);
        ListAll(window);
        ASSERT_EQ(window->dm().cdsMain.FieldByName("NA001").AsString(), "01");
        windows.push_back(window);
    }
    // Every clerk types before the first one saves; each reads the type as it was.
    for (size_t i = 0; i < c.Clerks.size(); ++i) {
        TfrmRovi18* window = windows[i];
        if (c.Clerks[i].size() == 1 && std::string(c.Clerks[i][0]) == "delete") {
            continue;
        }
        Press(window, Qt::Key_F7);
        ASSERT_EQ(window->State(), TEditState::Edit);
        for (const char* step : c.Clerks[i]) {
            Step(window, step);
        }
    }
    // The first one saves (or deletes) without a word.
    messages.Texts.clear();
    if (c.Clerks[0].size() == 1 && std::string(c.Clerks[0][0]) == "delete") {
        Press(windows[0], Qt::Key_F8);
        ASSERT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'"), 0);
    } else {
        Press(windows[0], Qt::Key_F12);
        ASSERT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        ASSERT_EQ(windows[0]->State(), TEditState::Browse);
    }

    // The others in turn: refused as stale, the review offered, decided from the keyboard, saved.
    for (size_t i = 1; i < c.Clerks.size(); ++i) {
        TfrmRovi18* window = windows[i];
        int reviews = 0;
        int conflicts = -1;
        const ui::ScopedDialogResponder review([&](QDialog& dialog) {
            auto* form = qobject_cast<TfrmConflictReview*>(&dialog);
            EXPECT_NE(form, nullptr) << "the review of both users' changes";
            if (!form) {
                return static_cast<int>(QDialog::Rejected);
            }
            ++reviews;
            QTableWidget& list = *form->List();
            conflicts = 0;
            if (c.Decision == Decide::Cancel) {
                QTest::keyClick(&list, Qt::Key_Escape);
                return static_cast<int>(QDialog::Rejected);
            }
            list.setCurrentCell(0, 0);
            for (int row = 0; row < list.rowCount(); ++row) {
                const bool conflict = list.item(row, TfrmConflictReview::colTaken)->font().bold();
                conflicts += conflict ? 1 : 0;
                if (conflict && c.Decision == Decide::TheirsBySpace) {
                    QTest::keyClick(&list, Qt::Key_Space);
                } else if (conflict && c.Decision == Decide::TheirsByLeft) {
                    QTest::keyClick(&list, Qt::Key_Left);
                }
                QTest::keyClick(&list, Qt::Key_Down);
            }
            if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
                folder && std::string(c.Name) == "SeveralChangesWithOneConflict" &&
                std::get<1>(GetParam()) == test::Transport::InProcess) {
                // The screenshot script shows the review as the clerk sees it once the conflict is decided,
                // on the conflict.
                for (int row = 0; row < list.rowCount(); ++row) {
                    if (list.item(row, TfrmConflictReview::colTaken)->font().bold()) {
                        list.setCurrentCell(row, TfrmConflictReview::colTaken);
                    }
                }
                form->show();
                QApplication::processEvents();
                EXPECT_TRUE(
                    form->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-conflict-review.png"));
            }
            QTest::keyClick(&list, Qt::Key_Return);
            return dialog.result();
        });
        messages.Texts.clear();
        Press(window, Qt::Key_F12);
        ASSERT_FALSE(messages.Texts.empty()) << "the refusal is told as today";
        ASSERT_EQ(reviews, 1) << "clerk " << i;
        if (i - 1 < c.Conflicts.size()) {
            EXPECT_EQ(conflicts, c.Conflicts[i - 1]) << "clerk " << i;
        }
        if (c.Decision == Decide::Cancel) {
            // Today's behaviour: still in Edit with what was typed, the database without it.
            EXPECT_EQ(window->State(), TEditState::Edit);
            EXPECT_GT(window->dm().cdsMain.ChangeCount(), 0);
            continue;
        }
        ASSERT_NE(window->State(), TEditState::Browse) << "the merged document waits for F12";
        messages.Texts.clear();
        Press(window, Qt::Key_F12);
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        // Saved: back in Browse, or, for a new document, in the next one when the user keeps on adding.
        EXPECT_TRUE(window->State() == TEditState::Browse ||
                    (window->IsKeepOnAdd && window->State() == TEditState::Insert));
    }

    const std::string master =
        site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='01'") == 0
            ? "-"
            : site.Text("SELECT NA002 || '|' || COALESCE(NA003, '') FROM PALNA WHERE NA001='01'");
    EXPECT_EQ(master, c.Master);
    std::vector<std::string> expected(c.Lines.begin(), c.Lines.end());
    EXPECT_EQ(StoredLines("01"), expected);
    EXPECT_EQ(OtherTypes(), others) << "nothing else changed";
}

const std::vector<ConflictCase> kCases = {
    {"SameFieldKeepingMine",
     {{"remark=A"}, {"remark=B"}},
     Decide::Mine,
     "正式员工|B",
     {kD001, kD002, kD003},
     {1}},
    {"SameFieldTakingTheirsBySpace",
     {{"remark=A"}, {"remark=B"}},
     Decide::TheirsBySpace,
     "正式员工|A",
     {kD001, kD002, kD003},
     {1}},
    {"DifferentFields",
     {{"name=Staff"}, {"remark=B", "note:D003=b"}},
     Decide::Mine,
     "Staff|B",
     {kD001, kD002, "D003|0.0|0.06|03|2|1|b"},
     {0}},
    {"SameLineDifferentFields",
     {{"share:D001=25"}, {"note:D001=b"}},
     Decide::Mine,
     "正式员工|",
     {"D001|0.25|0.7|01|0|0|b", kD002, kD003},
     {0}},
    {"SameLineFieldTakingTheirsByLeft",
     {{"share:D001=25"}, {"share:D001=40"}},
     Decide::TheirsByLeft,
     "正式员工|",
     {"D001|0.25|0.7|01|0|0|", kD002, kD003},
     {1}},
    {"ALineAddedOnBothSides",
     {{"add:A001"}, {"add:A002"}},
     Decide::Mine,
     "正式员工|",
     {"A001|0.12|0.0|01|0|0|", "A002|0.12|0.0|01|0|0|", kD001, kD002, kD003},
     {0}},
    {"ALineDeletedByOneAndEditedByTheOtherKeepingMine",
     {{"del:D002"}, {"note:D002=keep"}},
     Decide::Mine,
     "正式员工|",
     {kD001, "D002|0.3|0.6|02|0|0|keep", kD003},
     {1}},
    {"ALineDeletedByOneAndEditedByTheOtherTakingTheirs",
     {{"del:D002"}, {"note:D002=keep"}},
     Decide::TheirsBySpace,
     "正式员工|",
     {kD001, kD003},
     {1}},
    {"TheTypeDeletedByTheOther",
     {{"delete"}, {"remark=B", "note:D001=b"}},
     Decide::Mine,
     "正式员工|B",
     {"D001|0.2|0.7|01|0|0|b", kD002, kD003},
     {0}},
    {"SeveralChangesWithOneConflict",
     {{"name=Staff", "remark=A", "share:D001=25", "del:D003"},
      {"remark=B", "note:D001=b", "add:A001", "share:D002=35"}},
     Decide::Mine,
     "Staff|B",
     {"A001|0.12|0.0|01|0|0|", "D001|0.25|0.7|01|0|0|b", "D002|0.35|0.6|02|0|0|"},
     {1}},
    {"ThreeClerksInTurn",
     {{"name=Staff"}, {"remark=B"}, {"note:D002=c"}},
     Decide::Mine,
     "Staff|B",
     {kD001, "D002|0.3|0.6|02|0|0|c", kD003},
     {0, 0}},
    {"GivenUpKeepsTodaysRefusal",
     {{"remark=A"}, {"remark=B"}},
     Decide::Cancel,
     "正式员工|A",
     {kD001, kD002, kD003},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, Rovi18Conflict,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(test::Transport::InProcess,
                                                              test::Transport::Tcp)),
                         [](const ::testing::TestParamInfo<std::tuple<ConflictCase, test::Transport>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    test::TransportName(std::get<1>(info.param));
                         });

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// The other user saves once more while this user is still deciding: accepting then shows the review
// again on that newer version (saying so), and the saved result holds the newer change too.
TEST_F(Rovi18Window, ASaveWhileTheReviewIsOpenStartsTheReviewAgainOnTheNewerVersion) {
    TfrmRovi18* a = Start(HostArray());
    TfrmRovi18* b = Start(HostArray());
    for (TfrmRovi18* window : {a, b}) {
        ShowAndActivate(window);
        ListAll(window);
    }
    const auto press = [&](TfrmRovi18* window, int key) {
        ShowAndActivate(window);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key));
        QApplication::processEvents();
    };
    press(a, Qt::Key_F7);
    press(b, Qt::Key_F7);
    test::TypeInto(a->edNA002, QStringLiteral("Staff"));
    press(a, Qt::Key_F12);
    ASSERT_EQ(a->State(), TEditState::Browse);
    ShowAndActivate(b);
    test::TypeInto(b->edNA003, QStringLiteral("B"));
    b->gdBody1->setFocus();

    std::vector<std::string> summaries;
    const ui::ScopedDialogResponder review([&](QDialog& dialog) {
        auto* form = qobject_cast<TfrmConflictReview*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (!form) {
            return static_cast<int>(QDialog::Rejected);
        }
        summaries.push_back(form->Summary()->text().toStdString());
        if (summaries.size() == 1) {
            // Meanwhile the other user changes the first line's remark and saves.
            site.Exec("UPDATE PALNB SET NB007='later', FLAG=FLAG+1 WHERE NB001='01' AND NB002='D001'");
            site.Exec("UPDATE PALNA SET FLAG=FLAG+1 WHERE NA001='01'");
        }
        QTest::keyClick(form->List(), Qt::Key_Return);
        return dialog.result();
    });
    press(b, Qt::Key_F12);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].find("在您对照期间"), std::string::npos);
    EXPECT_EQ(summaries[1].find("在您对照期间"), 0u) << summaries[1];
    ASSERT_EQ(b->State(), TEditState::Edit);
    messages.Texts.clear();
    press(b, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(site.Text("SELECT NA002 || '|' || NA003 FROM PALNA WHERE NA001='01'"), "Staff|B");
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND NB002='D001' AND NB007='later'"),
              1);
}

} // namespace
} // namespace corvane
