// Confirmation through the live window of the payroll adjustment documents,
// started as the host starts it, against the real transaction manager: the
// date dialog and its typing rules, confirming (the document locks and shows
// its stamp), cancelling, voiding and restoring, two users on one document,
// a manager that cannot be reached, a new document confirmed under its
// assigned number, and batches over selected documents with their summary
// and the list of failures, checked against the database.

#include "contracts/TransactionContract.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/programs/rovi19/Rovi19CF.h"
#include "module/windows/ConfirmDateCF.h"
#include "module/windows/ConfirmFailures.h"
#include "module/windows/SetWDINFO.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/platform/ui/GridTyping.h"
#include "tests/support/WorkbookReader.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace corvane {
namespace {

namespace txn = corvane::contract::txn;

// Every message the window shows (UTF-8), answered by `Answer` (OK when it is not set).
struct Messages {
    // The responder records the text of each message the window shows as UTF-8 and returns what
    // Answer gives for it, or OK when Answer is empty, so a message never blocks the test.
    Messages()
        : m_responder([this](const ui::MessageDialogRequest& request) {
              Texts.push_back(request.Text.toStdString());
              // Texts.back() is the text just pushed, so Answer sees the message it is answering.
              return Answer ? Answer(Texts.back()) : static_cast<int>(ui::mrOk);
          }) {}
    // Matches on a substring, so a check can name one phrase or number inside a longer message.
    bool Any(const std::string& part) const {
        return std::any_of(Texts.begin(), Texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // Counts every recorded message that holds the phrase, repeats included.
    int Count(const std::string& part) const {
        return static_cast<int>(
            std::count_if(Texts.begin(), Texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }));
    }
    std::vector<std::string> Texts;
    std::function<int(const std::string&)> Answer;

private:
    // Declared after Texts and Answer, so it is built after them and destroyed before them; the
    // responder never calls into members that do not exist yet or any more.
    ui::ScopedMessageResponder m_responder;
};

// The window with what the tests look at: the parameter blocks it sent, and how often it refreshed.
class TestedWindow : public TfrmRovi19 {
public:
    // Records a parameter block only when the base class reports it built. A refused or cancelled
    // confirmation leaves Sent unchanged, and the new-document test reads the one block sent.
    bool BuildTransactionParameters(int action, bool askDate, Variant& server, Variant& params) override {
        const bool built = TfrmRovi19::BuildTransactionParameters(action, askDate, server, params);
        if (built) {
            Sent.push_back(params);
        }
        return built;
    }
    // Counts every refresh and still refreshes, so the window behaves as it would without the
    // count.
    void RefreshData() override {
        ++Refreshes;
        TfrmRovi19::RefreshData();
    }
    std::vector<Variant> Sent;
    int Refreshes = 0;
};

class ConfirmWindow : public ::testing::Test {
protected:
    // Each test gets its own demo site reached in process, with the demo company opened on a fresh
    // session before any window is made.
    ConfirmWindow() : site(test::Transport::InProcess) {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
        // Confirmation by itself: the demo's sign-off rule of the program would take the commands over.
        site.Exec("DELETE FROM ADMMQ WHERE MQ001='ROVI19'");
    }
    ~ConfirmWindow() override {
        // QPointer turns null once a window is gone, and deleting null does nothing, so windows
        // deleted elsewhere are not deleted twice.
        for (const QPointer<TestedWindow>& window : m_windows) {
            delete window.data();
        }
        // Puts the UI code page back to 936, the value the English test edits away from in the ini
        // file, so later tests start from the Chinese interface.
        ui::SetUiCodePage("936");
    }
    // The window as the host starts it, shown, listing every document.
    TestedWindow* Open() {
        // The window is built as the host builds it, with the host object passed as a Dispatch
        // variant and the program's library named.
        auto* window = test::MakeHostedWindow<TestedWindow>(site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(host)),
                                                            "ROVI19C.so");
        // Kept as a QPointer so the fixture's destructor deletes only windows that still exist.
        m_windows.emplace_back(window);
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->show();
        // The window must be active and exposed before keys are sent to it, or the key presses
        // would not reach it.
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Empty condition and order: the main data set lists every document, which is what the
        // GoTo calls then search.
        window->ApplyCondition(window->dm().cdsMain, "", "");
        return window;
    }
    static void GoTo(TestedWindow* window, const std::string& number) {
        // ASSERT here returns only from GoTo, so a document that is not found is reported but the
        // calling test goes on.
        ASSERT_TRUE(window->dm().cdsMain.Locate("QA001", Variant(number)));
    }
    static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Events are processed after each key so the work the key queued has run before the next
        // check.
        test::PressKey(window, key, mods);
        QApplication::processEvents();
    }
    // Answers the date dialog when it shows: the keys typed into the date edit, then Enter there (or
    // Escape). A dialog that Enter did not close is a failure, and is closed so that the test goes on.
    static void AnswerDateDialog(const QString& keys, bool ok = true) {
        // Queued with a zero delay, so it runs inside the modal loop the confirmation click
        // starts; it must be queued before the click, which blocks until the dialog closes.
        QTimer::singleShot(0, [keys, ok] {
            auto* dialog = qobject_cast<TKtConfirmDateForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->edDate01->setFocus();
            // Cursor at the start so the typed digits go over the mask from its first position.
            dialog->edDate01->setCursorPosition(0);
            for (const QChar c : keys) {
                // The keys are plain digits, so their Latin-1 form is the key to click.
                QTest::keyClick(dialog->edDate01, c.toLatin1());
            }
            QTest::keyClick(dialog->edDate01, ok ? Qt::Key_Return : Qt::Key_Escape);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the date dialog is still open";
                dialog->btnOK->click();
            }
        });
    }
    // The document as stored: code, date, FLAG and the lines' codes.
    std::string Stored(const std::string& number) {
        // Yields code, date, FLAG and the lines' QB006 codes joined without separators:
        // "Y|20260214|1|YY" is a confirmed master dated 20260214 with FLAG 1 and two confirmed
        // lines. FLAG is cast to integer before text so it reads as a whole number.
        return site.Text("SELECT COALESCE(QA005,'') || '|' || COALESCE(QA006,'') || '|' || CAST(CAST(FLAG AS INTEGER) "
                         "AS TEXT) FROM PALQA WHERE QA001='" + number + "'") +
               "|" + Joined(site.Rows("SELECT QB006 FROM PALQB WHERE QB001='" + number + "' ORDER BY QB002"), "");
    }
    // An empty row list gives an empty string; the separator goes only between rows.
    static std::string Joined(const std::vector<std::string>& rows, const std::string& separator) {
        std::string text;
        for (const std::string& row : rows) {
            text += (text.empty() ? "" : separator) + row;
        }
        return text;
    }
    static QString Stamp(TestedWindow* window) {
        // Empty while the stamp image is hidden, else the image's Stamp property, such as CONFIRM
        // or INVALID.
        return window->ImgConfirm->isVisibleTo(window) ? window->ImgConfirm->property("Stamp").toString() : QString();
    }
    // Documents half booked: confirmed masters with a line that is not.
    long long HalfBooked() {
        // Zero whenever master and lines were booked together; any count above zero is a master
        // confirmed without all its lines.
        return site.Count("SELECT COUNT(*) FROM PALQA WHERE QA005='Y' AND EXISTS (SELECT 1 FROM PALQB WHERE "
                          "QB001=QA001 AND COALESCE(QB006,'')<>'Y')");
    }

    test::DemoSite site;
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);

private:
    std::vector<QPointer<TestedWindow>> m_windows;
};

TEST_F(ConfirmWindow, ConfirmLocksTheDocumentThenCancelVoidAndRestore) {
    Messages messages;
    TestedWindow* window = Open();
    // Before confirmation the document can be confirmed and edited, cannot be un-confirmed, and
    // shows no stamp.
    GoTo(window, "20260101001");
    EXPECT_TRUE(window->btnConfirm->isEnabled());
    EXPECT_FALSE(window->btnUnConfirm->isEnabled());
    EXPECT_TRUE(window->btnEdit->isEnabled());
    EXPECT_TRUE(Stamp(window).isEmpty());

    // Confirm: the date dialog takes the date typed over its mask.
    AnswerDateDialog("20260214");
    QTest::mouseClick(window->btnConfirm, Qt::LeftButton);
    // Code Y with the typed date, FLAG from 0 to 1, and both lines Y.
    EXPECT_EQ(Stored("20260101001"), "Y|20260214|1|YY");
    EXPECT_TRUE(messages.Any("00000001")) << "the booking number is shown";
    // Located again so that the stamp and buttons checked next are those of the document just
    // confirmed.
    GoTo(window, "20260101001");
    EXPECT_EQ(Stamp(window), "CONFIRM");
    EXPECT_FALSE(window->btnEdit->isEnabled());
    EXPECT_FALSE(window->btnDelete->isEnabled());
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    EXPECT_TRUE(window->btnUnConfirm->isEnabled());
    EXPECT_FALSE(window->btnInvalid->isEnabled());
    // Only when the variable is set; the image is saved with the head's first page shown and a
    // fixed size.
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        // The screenshot script shows the confirmed document as the clerk sees it.
        window->pgHead->setCurrentWidget(window->tbsHead1);
        window->resize(820, 480);
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi19-confirmed-document.png"));
    }
    // The keyboard cannot edit a confirmed document either.
    window->dm().cdsMain.Locate("QA001", Variant("20260101001"));
    // F7 on a confirmed document leaves the window browsing rather than entering edit.
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Browse);

    // Cancel the confirmation: no date is asked.
    QTest::mouseClick(window->btnUnConfirm, Qt::LeftButton);
    // Cancelling keeps the date and sets codes back to N; FLAG goes from 1 to 2, one step for each
    // action.
    EXPECT_EQ(Stored("20260101001"), "N|20260214|2|NN");
    GoTo(window, "20260101001");
    EXPECT_TRUE(Stamp(window).isEmpty());
    EXPECT_TRUE(window->btnEdit->isEnabled());

    // Void after the question, then restore with the same (checked) command.
    QTest::mouseClick(window->btnInvalid, Qt::LeftButton);
    EXPECT_TRUE(messages.Any("作废"));
    EXPECT_EQ(Stored("20260101001"), "V|20260214|3|VV");
    GoTo(window, "20260101001");
    EXPECT_EQ(Stamp(window), "INVALID");
    EXPECT_TRUE(window->miInvalid->isChecked());
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    EXPECT_FALSE(window->btnEdit->isEnabled());
    // The voided document has its command checked, so the same click restores it: code N, FLAG 4.
    QTest::mouseClick(window->btnInvalid, Qt::LeftButton);
    EXPECT_EQ(Stored("20260101001"), "N|20260214|4|NN") << messages.Texts.back();
    GoTo(window, "20260101001");
    EXPECT_FALSE(window->miInvalid->isChecked());
    EXPECT_TRUE(window->btnConfirm->isEnabled());
    EXPECT_EQ(HalfBooked(), 0);
}

TEST_F(ConfirmWindow, VoidCountsTheFlagFromOneAfter999) {
    Messages messages;
    // Three runs: 998 gives 999, 999 wraps to 1 rather than 1000, and 0 gives 1. Each run opens a
    // new window after the update so the window reads the FLAG set for it.
    for (const auto& [before, after] : {std::pair{998, 999}, std::pair{999, 1}, std::pair{0, 1}}) {
        SCOPED_TRACE(before);
        site.Exec("UPDATE PALQA SET QA005='N', FLAG=" + std::to_string(before) + " WHERE QA001='20260101002'");
        TestedWindow* window = Open();
        GoTo(window, "20260101002");
        QTest::mouseClick(window->btnInvalid, Qt::LeftButton);
        // This demo document is expected with an empty date and one line, so a void gives "V||"
        // then the FLAG and the line's V.
        EXPECT_EQ(Stored("20260101002"), "V||" + std::to_string(after) + "|V");
    }
}

TEST_F(ConfirmWindow, CancelledDialogSendsNothingAndTheDateIsChecked) {
    Messages messages;
    TestedWindow* window = Open();
    GoTo(window, "20260101001");
    // Escape on the date dialog: nothing is built, the document stays untouched ("N||0|NN") and no
    // message is shown.
    AnswerDateDialog("", false);
    QTest::mouseClick(window->btnConfirm, Qt::LeftButton);
    EXPECT_TRUE(window->Sent.empty());
    EXPECT_EQ(Stored("20260101001"), "N||0|NN");
    EXPECT_TRUE(messages.Texts.empty());

    // The dialog alone: the typing rules over the mask.
    TKtConfirmDateForm* dialog = window->ConfirmDateForm();
    dialog->Prepare("0", "", window->dm().cdsMain.FieldByName("QA006").DisplayLabel());
    dialog->show();
    QApplication::setActiveWindow(dialog);
    dialog->edDate01->setFocus();
    EXPECT_EQ(dialog->lbl01->text(), QString::fromUtf8("审核日期")) << "the field's label names the confirmation already";
    // The x is dropped, and after 2026 the digits pass over the slash: "2026x03" shows as
    // "2026/03/  ".
    QTest::keyClicks(dialog->edDate01, "2026x03");
    EXPECT_EQ(dialog->edDate01->text(), "2026/03/  ") << "letters are ignored, digits jump the separator";
    QTest::keyClick(dialog->edDate01, Qt::Key_Backspace);
    QTest::keyClick(dialog->edDate01, Qt::Key_Backspace);
    EXPECT_EQ(dialog->edDate01->text(), "2026/0 /  ");
    // "2" fills the gap left in the month and "31" the day, giving 2026/02/31, a date that does
    // not exist.
    QTest::keyClicks(dialog->edDate01, "231");
    EXPECT_EQ(dialog->edDate01->text(), "2026/02/31");
    // OK with a date that does not exist: named, the dialog stays.
    QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(messages.Any("不可空白")) << messages.Texts.back();
    QTest::keyClick(dialog->edDate01, '$');
    // The $ key puts today's date; the stored form has eight characters, the date without slashes.
    EXPECT_EQ(dialog->StoredText().size(), 8u) << "$ puts today";
    dialog->close();
}

// Enter and Escape in the two small dialogs of confirmation and sign-off, run as the window runs them:
// Enter moves from field to field, accepts on the last field and presses a focused button; a date that
// is not valid keeps the dialog; Escape gives up.
TEST_F(ConfirmWindow, EnterAcceptsTheSmallDialogsAndEscapeCancels) {
    // One dialog run: which dialog, what the clerk does in it, and whether it is expected to
    // accept with what value.
    struct Case {
        const char* Name;
        bool Signoff;                            // the sign-off options dialog, else the date dialog
        std::function<void(TfrmKtDialog&)> Clerk; // the keys, from the dialog's first field
        bool Accepted;
        const char* Value; // the date or the contact taken (accepted only)
    };
    // Sends the key to whichever widget has focus at that moment, so each key goes where the
    // dialog's own Enter handling moved the focus.
    const auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key)); };
    const auto typeDate = [](TfrmKtDialog& d, const char* keys) {
        // Only valid in the date cases, where the dialog is the date form.
        auto& dates = static_cast<TKtConfirmDateForm&>(d);
        dates.edDate01->setCursorPosition(0);
        QTest::keyClicks(dates.edDate01, keys);
    };
    const Case cases[] = {
        {"date, Enter in the date", false, [&](TfrmKtDialog& d) { typeDate(d, "20260214"); press(Qt::Key_Return); },
         true, "20260214"},
        {"date, Enter on a date that does not exist stays, then Escape", false,
         [&](TfrmKtDialog& d) {
             typeDate(d, "20260231");
             press(Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             // The invalid date keeps both the dialog and the focus in the date edit.
             EXPECT_EQ(QApplication::focusWidget()->objectName(), "edDate01");
             press(Qt::Key_Escape);
         },
         false, ""},
        {"date, Enter on Cancel", false,
         [&](TfrmKtDialog& d) {
             typeDate(d, "20260214");
             // Two tabs from the date edit are expected to reach Cancel, so Enter presses Cancel
             // rather than accepting.
             press(Qt::Key_Tab);
             press(Qt::Key_Tab);
             EXPECT_EQ(QApplication::focusWidget()->objectName(), "btnCancel");
             press(Qt::Key_Return);
         },
         false, ""},
        {"options, Enter moves to the contact, then accepts", true,
         [&](TfrmKtDialog& d) {
             auto& options = static_cast<TfrmSetWDINFO&>(d);
             // Down changes the urgency; Enter then moves to the contact field because the urgency
             // is not the last field.
             press(Qt::Key_Down);
             press(Qt::Key_Return);
             ASSERT_TRUE(d.isVisible()) << "the urgency is not the last field";
             EXPECT_EQ(QApplication::focusWidget(), options.ed02);
             options.ed02->selectAll();
             QTest::keyClicks(options.ed02, "DS");
             press(Qt::Key_Return);
         },
         true, "DS"},
        {"options, Enter on a contact who is not a user stays, then Escape", true,
         [&](TfrmKtDialog& d) {
             auto& options = static_cast<TfrmSetWDINFO&>(d);
             options.ed02->setFocus();
             options.ed02->selectAll();
             QTest::keyClicks(options.ed02, "NOBODY");
             press(Qt::Key_Return);
             EXPECT_TRUE(d.isVisible());
             EXPECT_EQ(QApplication::focusWidget(), options.ed02);
             press(Qt::Key_Escape);
         },
         false, ""},
        {"options, Enter on OK", true,
         [&](TfrmKtDialog& d) {
             // Enter on the focused OK accepts with the contact the dialog was prepared with, DS.
             static_cast<TfrmSetWDINFO&>(d).btnOK->setFocus();
             press(Qt::Key_Return);
         },
         true, "DS"},
        {"options, Escape", true, [&](TfrmKtDialog&) { press(Qt::Key_Escape); }, false, ""},
    };
    Messages messages;
    TestedWindow* window = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmKtDialog* dialog = nullptr;
        if (c.Signoff) {
            // Each case prepares its dialog again, so a case starts from the prepared state rather
            // than what the previous case left.
            window->SetWDINFOForm()->Prepare("DS");
            dialog = window->SetWDINFOForm();
        } else {
            window->ConfirmDateForm()->Prepare("0", "", "QA006");
            dialog = window->ConfirmDateForm();
        }
        // Runs inside Execute's modal loop; capturing c and dialog by reference holds because
        // Execute blocks until this lambda has closed the dialog.
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(dialog);
            c.Clerk(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->close();
            }
        });
        bool accepted = false;
        std::string value;
        if (c.Signoff) {
            accepted = window->SetWDINFOForm()->Execute();
            // Read whether or not the dialog accepted; every case that is not accepted expects an
            // empty value.
            value = window->SetWDINFOForm()->Contact();
        } else {
            accepted = window->ConfirmDateForm()->Execute();
            value = window->ConfirmDateForm()->Date();
        }
        EXPECT_EQ(accepted, c.Accepted);
        EXPECT_EQ(value, c.Value);
    }
}

TEST_F(ConfirmWindow, TwoUsersOneDocumentExactlyOneWins) {
    Messages messages;
    // B opened the document before A confirms it and saves afterwards: B is told, the document stays confirmed.
    TestedWindow* b = Open();
    GoTo(b, "20260101001");
    TestedWindow* a = Open();
    GoTo(a, "20260101001");
    // B is made active so F7 and the typing go to B's window, not A's, which was opened last.
    QApplication::setActiveWindow(b);
    b->activateWindow();
    Press(b, Qt::Key_F7);
    ASSERT_EQ(b->State(), TEditState::Edit);
    test::TypeInto(b->edQA004, QString::fromUtf8("B 改的备注"));
    AnswerDateDialog("20260301");
    // A confirms while B is still editing the copy B read before.
    QTest::mouseClick(a->btnConfirm, Qt::LeftButton);
    EXPECT_EQ(Stored("20260101001"), "Y|20260301|1|YY");
    messages.Texts.clear();
    b->activateWindow();
    // F12 saves; the save is refused, B stays in edit with the typed text, and the stored remark
    // keeps the demo text.
    Press(b, Qt::Key_F12);
    EXPECT_TRUE(messages.Any("已被其他用户更改")) << "B learns that the save was refused";
    EXPECT_EQ(b->State(), TEditState::Edit) << "what B typed stays in the window";
    EXPECT_EQ(Stored("20260101001"), "Y|20260301|1|YY");
    EXPECT_EQ(site.Text("SELECT QA004 FROM PALQA WHERE QA001='20260101001'"), "一月伙食津贴调整");

    // The other way round: B saves first; A, who read the document before, is told and nothing is booked.
    TestedWindow* a2 = Open();
    GoTo(a2, "20260101002");
    TestedWindow* b2 = Open();
    GoTo(b2, "20260101002");
    Press(b2, Qt::Key_F7);
    test::TypeInto(b2->edQA004, QString::fromUtf8("B 先存"));
    // B saves first and returns to browsing, so A's copy is now older than the stored document.
    Press(b2, Qt::Key_F12);
    ASSERT_EQ(b2->State(), TEditState::Browse);
    messages.Texts.clear();
    AnswerDateDialog("20260302");
    QTest::mouseClick(a2->btnConfirm, Qt::LeftButton);
    EXPECT_TRUE(messages.Any("已被其他用户修改")) << (messages.Texts.empty() ? "" : messages.Texts.front());
    // The first three characters "N||" show the document still not confirmed and without a date.
    EXPECT_EQ(Stored("20260101002").substr(0, 3), "N||");
    EXPECT_EQ(site.Text("SELECT QA004 FROM PALQA WHERE QA001='20260101002'"), "B 先存");
    // A's window read the document again: now it confirms.
    GoTo(a2, "20260101002");
    AnswerDateDialog("20260302");
    QTest::mouseClick(a2->btnConfirm, Qt::LeftButton);
    // The first eleven characters hold the code and the date: "Y|20260302|".
    EXPECT_EQ(Stored("20260101002").substr(0, 11), "Y|20260302|");
    EXPECT_EQ(HalfBooked(), 0);
}

TEST_F(ConfirmWindow, AnUnreachableManagerBooksNothingAndSaysWhy) {
    Messages messages;
    TestedWindow* window = Open();
    GoTo(window, "20260101001");
    // With the transaction class unregistered, the confirmation cannot reach the manager; the
    // message names the class and the document stays as it was.
    UnregisterOleObject(txn::TransactionClass);
    AnswerDateDialog("20260214");
    QTest::mouseClick(window->btnConfirm, Qt::LeftButton);
    EXPECT_TRUE(messages.Any(std::string(txn::TransactionClass))) << (messages.Texts.empty() ? "" : messages.Texts.front());
    EXPECT_EQ(Stored("20260101001"), "N||0|NN");
    GoTo(window, "20260101001");
    EXPECT_TRUE(window->btnConfirm->isEnabled());
}

TEST_F(ConfirmWindow, ANewDocumentIsConfirmedUnderItsAssignedNumber) {
    Messages messages;
    TestedWindow* window = Open();
    // Set before inserting, so that saving a new document also confirms it.
    window->AutoConfirmMode = 1;
    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    // Ctrl+Down moves from the head into the lines and starts inserting a line there.
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(window->dm().cdsBody1.State(), data::DataSetState::Insert) << (messages.Texts.empty() ? "" : messages.Texts.back());
    window->dm().cdsBody1.FieldByName("QB003").SetAsString("A001");
    window->dm().cdsBody1.FieldByName("QB004").SetAsString("50");
    // Taken before the save to show that confirming on save does not refresh the window.
    const int refreshes = window->Refreshes;
    Press(window, Qt::Key_F12);
    // Keep-on-add starts the next document; the saved one was confirmed before.
    ASSERT_EQ(window->State(), TEditState::Insert) << (messages.Texts.empty() ? "" : messages.Texts.back());
    const std::string number = site.Text("SELECT MAX(QA001) FROM PALQA");
    // The demo holds 001 to 003, so the new document takes the next number.
    EXPECT_EQ(number, "20260101004");
    ASSERT_EQ(window->Sent.size(), 1u);
    // The one block sent names the assigned number as the document's first key, so the
    // confirmation goes to the saved document.
    const Variant document = window->Sent[0].At(txn::kBlockDocument);
    EXPECT_EQ(VarToStr(document.At(txn::kDocumentFirstKey)), number);
    EXPECT_EQ(VarToStr(document.At(txn::kDocumentWord)), "DO");
    EXPECT_EQ(window->Refreshes, refreshes) << "the window is not refreshed from the confirmation";
    EXPECT_EQ(Stored(number).substr(0, 2), "Y|");
    // The last two characters are the single line's code after the separator.
    EXPECT_EQ(Stored(number).substr(Stored(number).size() - 2), "|Y");

    // Without keep-on-add the window reads the document again under its number, confirmed.
    Press(window, Qt::Key_Escape);
    // Without keep-on-add the save leaves insert mode and the window shows the saved document,
    // here 20260101005, already confirmed with its stamp.
    window->IsKeepOnAdd = false;
    Press(window, Qt::Key_F5);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    window->dm().cdsBody1.FieldByName("QB003").SetAsString("A002");
    Press(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA001").AsString(), "20260101005");
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA005").AsString(), "Y");
    EXPECT_EQ(Stamp(window), "CONFIRM");
}

// ---- batches ----

class ConfirmBatch : public ConfirmWindow {
protected:
    // 200 documents of one line each, numbered 30000000001 onward, not confirmed.
    void MakeDocuments(int count) {
        // All inserts run in one transaction with a single Exec.
        std::string sql = "BEGIN;";
        for (int i = 1; i <= count; ++i) {
            const std::string number = Number(i);
            sql += "INSERT INTO PALQA (QA001, QA002, QA005, FLAG) VALUES ('" + number + "', '20260301', 'N', 0);";
            sql += "INSERT INTO PALQB (QB001, QB002, QB003, QB004, QB006, FLAG) VALUES ('" + number +
                   "', '0001', 'A001', 10, 'N', 0);";
        }
        site.Exec(sql + "COMMIT;");
    }
    // 30000000000 does not fit a 32-bit int, hence long long; Number(3) is "30000000003".
    static std::string Number(int i) { return std::to_string(30000000000LL + i); }
    // Every document of the list (all its packets read first).
    void SelectAll(TestedWindow* window) {
        // Reads every packet before selecting, so select-all covers the whole list rather than the
        // packets read so far.
        window->dm().FetchAll(window->dm().cdsMain);
        window->UpdateActions();
        EXPECT_TRUE(window->miBBSelectAll->isEnabled());
        window->miBBSelectAll->trigger();
        QApplication::processEvents();
        window->UpdateActions();
    }
};

// 全选 marks every listed document in the 选定 column, and the spreadsheet of the list carries the mark;
// 全不选 takes it off.
TEST_F(ConfirmBatch, TheSelectedColumnShowsWhatSelectAllSelected) {
    // Only the masters made here remain, so the grid shows exactly three rows.
    site.Exec("DELETE FROM PALQA");
    MakeDocuments(3);
    TestedWindow* window = Open();
    ui::DataSetModel& model = window->gdHead->Model();
    // A negative column means the grid has no MultiSelected column.
    const int column = test::GridColumn(*window->gdHead, "MultiSelected");
    ASSERT_GE(column, 0) << "the batch commands show the column";
    // One display character per row, joined: "NNN" before select-all.
    const auto marks = [&] {
        std::string shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            shown += model.DisplayText(row, column).toStdString();
        }
        return shown;
    };
    EXPECT_EQ(marks(), "NNN");
    SelectAll(window);
    EXPECT_EQ(marks(), "YYY");

    Messages messages;
    // Every message during the export is answered No.
    messages.Answer = [](const std::string&) { return static_cast<int>(ui::mrNo); };
    window->findChild<QAction*>(QStringLiteral("miTable2Excel2"))->trigger();
    // The export is looked for in the profile's c_data/DS folder, where exactly one file is
    // expected.
    const std::filesystem::path folder = std::filesystem::path(window->ProfilePath) / "c_data" / "DS";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(files.size(), 1u) << (messages.Texts.empty() ? "" : messages.Texts.back());
    const test::Workbook book = test::ReadWorkbook(files[0].string());
    ASSERT_EQ(book.Error, "");
    ASSERT_EQ(book.Sheets.size(), 1u);
    int selected = -1;
    // Searches the header row, columns 1 to 40, for the 选定 column.
    for (int c = 1; c <= 40 && selected < 0; ++c) {
        if (book.Sheets[0].At(1, c).Text == "选定") {
            selected = c;
        }
    }
    ASSERT_GT(selected, 0) << "the export has the 选定 column";
    // Rows 2 to 4 are the three documents under the header.
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(book.Sheets[0].At(row, selected).Text, "Y") << row;
    }

    window->miBBUnSelectAll->trigger();
    EXPECT_EQ(marks(), "NNN");
}

TEST_F(ConfirmBatch, TwoHundredWithTwentyIneligibleOrStale) {
    site.Exec("DELETE FROM PALQA");
    MakeDocuments(200);
    TestedWindow* window = Open();
    // Made ineligible: 5 confirmed and 5 voided (read again, so the window sees their codes; not counted).
    // Stale: 5 changed and 5 deleted by another user after the list was read (failures).
    std::set<std::string> failed;
    // Documents 10 to 50 become Y and 60 to 100 become V, lines included, before the list is read
    // again.
    for (int i = 1; i <= 10; ++i) {
        const std::string code = i <= 5 ? "Y" : "V";
        site.Exec("UPDATE PALQA SET QA005='" + code + "' WHERE QA001='" + Number(i * 10) + "'");
        site.Exec("UPDATE PALQB SET QB006='" + code + "' WHERE QB001='" + Number(i * 10) + "'");
    }
    window->ApplyCondition(window->dm().cdsMain, "", "");
    window->dm().FetchAll(window->dm().cdsMain);
    // Changed or deleted after the list was read: 110 to 150 get FLAG 7 and another remark, 160 to
    // 200 are deleted. These ten are the expected failures.
    for (int i = 11; i <= 20; ++i) {
        const std::string number = Number(i * 10);
        site.Exec(i <= 15 ? "UPDATE PALQA SET FLAG=7, QA004='other' WHERE QA001='" + number + "'"
                          : "DELETE FROM PALQA WHERE QA001='" + number + "'");
        failed.insert(number);
    }
    SelectAll(window);
    // All 200 rows are selected, the ten no longer eligible among them.
    ASSERT_EQ(window->gdHead->SelectedRows().size(), 200);
    ASSERT_TRUE(window->miBBConfirm->isEnabled());

    Messages messages;
    int asked = 0;
    // The question holding 是否继续 is answered yes to all; any other message is answered OK after an
    // optional screenshot of the summary.
    messages.Answer = [&](const std::string& text) {
        if (text.find("是否继续") != std::string::npos) {
            ++asked;
            return static_cast<int>(ui::mrYesToAll);
        }
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR"); folder && text.find("共有") != std::string::npos) {
            // The screenshot script shows the summary as the message box shows it over the window.
            QMessageBox box(QMessageBox::Information, window->windowTitle(), QString::fromStdString(text),
                            QMessageBox::NoButton, window);
            box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
            box.setFont(QFont("SimSun"));
            box.show();
            QApplication::processEvents();
            EXPECT_TRUE(box.grab().save(QString::fromLocal8Bit(folder) + "/rovi19-batch-summary.png"));
        }
        return static_cast<int>(ui::mrOk);
    };
    std::vector<std::string> listed;
    // Collects the number in the first column of each row of the failures list and checks the
    // second column is filled, then closes the list.
    const ui::ScopedDialogResponder failures([&](QDialog& dialog) {
        auto* list = dynamic_cast<TfrmConfirmFailures*>(&dialog);
        EXPECT_NE(list, nullptr);
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR"); folder && list) {
            list->show();
            QApplication::processEvents();
            EXPECT_TRUE(list->grab().save(QString::fromLocal8Bit(folder) + "/rovi19-batch-failures.png"));
        }
        // The list check guards the loop when the dialog is not the failures list.
        for (int row = 0; list && row < list->List()->rowCount(); ++row) {
            listed.push_back(list->List()->item(row, 0)->text().toStdString());
            EXPECT_FALSE(list->List()->item(row, 1)->text().isEmpty());
        }
        return static_cast<int>(TfrmConfirmFailures::Close);
    });
    window->miBBConfirm->trigger();
    EXPECT_EQ(asked, 1) << "yes to all: later failures are not shown";
    const TConfirmBatchResult& result = window->LastConfirmBatch;
    // 200 selected less the 10 already confirmed or voided gives 190; 180 are confirmed and the 10
    // stale ones fail.
    EXPECT_EQ(result.Total, 190);
    EXPECT_EQ(result.Successes, 180);
    EXPECT_EQ(result.Failures, 10);
    EXPECT_EQ(result.Anomalies, 0);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), failed);
    EXPECT_TRUE(messages.Any("共有190笔资料,成功180笔.异常0笔.失败10笔.失败的单据有: "));
    // 5 confirmed before plus 180 confirmed now gives 185.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALQA WHERE QA005='Y'"), 185);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALQA WHERE QA004='other' AND QA005='Y'"), 0);
    EXPECT_EQ(HalfBooked(), 0);
    // The selection is cleared once the batch has run.
    EXPECT_TRUE(window->gdHead->SelectedRows().isEmpty());
}

TEST_F(ConfirmBatch, AnsweredNoStopsAndTheFailedOnesRunAgain) {
    site.Exec("DELETE FROM PALQA");
    MakeDocuments(12);
    TestedWindow* window = Open();
    // Changed by another user after the list was read: the 3rd and the 8th.
    site.Exec("UPDATE PALQA SET FLAG=5 WHERE QA001 IN ('" + Number(3) + "','" + Number(8) + "')");
    SelectAll(window);
    Messages messages;
    messages.Answer = [](const std::string& text) {
        // No to the question stops the batch at the first failure: documents 1 and 2 are
        // confirmed, 3 fails, and the rest are not tried, so Total is 3.
        return static_cast<int>(text.find("是否继续") != std::string::npos ? ui::mrNo : ui::mrOk);
    };
    const ui::ScopedDialogResponder close([](QDialog&) { return static_cast<int>(TfrmConfirmFailures::Close); });
    window->miBBConfirm->trigger();
    EXPECT_EQ(window->LastConfirmBatch.Total, 3);
    EXPECT_EQ(window->LastConfirmBatch.Successes, 2);
    EXPECT_EQ(window->LastConfirmBatch.Failures, 1);
    EXPECT_TRUE(window->LastConfirmBatch.Stopped);
    EXPECT_TRUE(messages.Any("共有3笔资料,成功2笔.异常0笔.失败1笔.失败的单据有: " + Number(3)));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALQA WHERE QA005='Y'"), 2);

    // Cancelling: only confirmed rows count; then the failed list runs again on exactly its documents.
    SelectAll(window);
    // An empty Answer means every message is answered OK.
    messages.Answer = nullptr;
    // Of everything selected only the two confirmed documents are counted, and both are cancelled.
    window->miBBCancelConfirm->trigger();
    EXPECT_EQ(window->LastConfirmBatch.Total, 2);
    EXPECT_EQ(window->LastConfirmBatch.Successes, 2);
    EXPECT_TRUE(messages.Any("共有2笔资料,成功2笔.异常0笔.失败0笔."));

    // Document 5 is made stale after the list was read, so it is expected to be the only failure
    // of this run.
    site.Exec("UPDATE PALQA SET FLAG=9 WHERE QA001='" + Number(5) + "'");
    SelectAll(window);
    int retries = 0;
    // The first time the failures list shows, Retry; any later time, Close.
    const ui::ScopedDialogResponder retry([&](QDialog&) {
        return static_cast<int>(retries++ == 0 ? TfrmConfirmFailures::Retry : TfrmConfirmFailures::Close);
    });
    messages.Answer = [](const std::string& text) {
        return static_cast<int>(text.find("是否继续") != std::string::npos ? ui::mrYes : ui::mrOk);
    };
    // The run confirms eleven and fails document 5; the retry reads it again and confirms it, so
    // the last result counts only the retry, one of one, and all twelve end up confirmed.
    window->miBBConfirm->trigger();
    // The retry ran on the one document that failed, read again, and confirmed it.
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(window->LastConfirmBatch.Total, 1);
    EXPECT_EQ(window->LastConfirmBatch.Successes, 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALQA WHERE QA005='Y'"), 12);
    EXPECT_EQ(HalfBooked(), 0);
}

TEST_F(ConfirmWindow, EnglishInterfaceShowsTheEnglishStamps) {
    Messages messages;
    // One voided document, so both English stamps can be checked.
    site.Exec("UPDATE PALQA SET QA005='V' WHERE QA001='20260101002'");
    const std::string ini = site.ClientFolder() + "CorvaneC.ini";
    std::string text = test::ReadFile(ini);
    // Fourteen characters, the length of "UICodePage=936", replaced by the English code page; the
    // window opened next reads it.
    text.replace(text.find("UICodePage=936"), 14, "UICodePage=437");
    test::WriteFile(ini, text);
    TestedWindow* window = Open();
    GoTo(window, "20260101003");
    // Document 20260101003 is expected to be confirmed in the demo data, so it shows the English
    // confirmation stamp.
    EXPECT_EQ(Stamp(window), "CONFIRM_ENG");
    GoTo(window, "20260101002");
    EXPECT_EQ(Stamp(window), "INVALID_ENG");
}

} // namespace
} // namespace corvane
