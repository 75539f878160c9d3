// Sign-off through the live window of the payroll adjustment documents,
// started as the host starts it, with the real transaction manager and a work
// center whose counter answers the workflow functions as the workflow would
// (the job queued, the approval history, the web service): sending a document
// by the keys (date and options dialogs answered by keys), the status "S" and
// the lock it brings; a document already queued, a missing field map, a check
// the manager refuses, pages that cannot be rendered (one retry, then logged
// and named), a new document sent as soon as it is saved under rule "C"; and
// the approval history with its widths, saved to a text file, also with
// traditional Chinese opinions under code page 950; and rules the server cannot
// read, which leave confirming, cancelling and voiding disabled with the reason.

#include "contracts/HostContract.h"
#include "module/programs/rovi19/Rovi19CF.h"
#include "module/util/DocumentOpener.h"
#include "module/windows/ConfirmDateCF.h"
#include "module/windows/FWDInfo.h"
#include "module/windows/SetWDINFO.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>

namespace corvane {
namespace {

namespace names = corvane::contract::host;

// Every message the window shows (UTF-8), answered OK.
struct Messages {
    // Installs a message responder for as long as this object lives, so no message box blocks a
    // test. Each text is recorded as UTF-8 and answered with OK, which lets a test both continue
    // past a message and check afterwards what was shown.
    Messages()
        : m_responder([this](const ui::MessageDialogRequest& request) {
              Texts.push_back(request.Text.toStdString());
              return static_cast<int>(ui::mrOk);
          }) {}
    // True when any recorded message contains the given text as a substring. Tests match a
    // characteristic fragment rather than the whole message.
    bool Any(const std::string& part) const {
        return std::any_of(Texts.begin(), Texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // Joins every recorded message with " | " so that a failed expectation prints everything the
    // window said.
    std::string All() const {
        std::string all;
        for (const std::string& text : Texts) {
            all += text + " | ";
        }
        return all;
    }
    std::vector<std::string> Texts;

private:
    ui::ScopedMessageResponder m_responder;
};

// The work center's counter with the workflow's side answered: a job is put into the queue (as the
// workflow's own insertion would), the history and the web service answer what the test sets; every
// other function is the work center's own.
class WorkflowCounter : public Dispatch {
public:
    // `inner` is the work center's own counter and receives every call that is not intercepted.
    // `queue` is called with each job the window inserts, so the fixture can put that job into the
    // database as the workflow would.
    WorkflowCounter(Variant inner, std::function<void(const Variant& job)> queue)
        : m_inner(std::move(inner)), m_queue(std::move(queue)) {}
    Variant GetProperty(std::string_view name) override { return m_inner.Get(name); }
    void PutProperty(std::string_view name, const Variant& value) override { m_inner.Put(name, value); }
    bool HasMember(std::string_view name) const override { return m_inner.ToDispatch()->HasMember(name); }
    // Only GETCOUNTER calls are inspected. args[0] names the workflow function and args[1], when
    // present, holds its parameters. Any unmatched function, and any other method, falls through
    // to the inner counter unchanged.
    Variant Invoke(std::string_view name, std::vector<Variant>& args) override {
        if (SameText(name, names::GETCOUNTER) && !args.empty()) {
            const std::string function = VarToStr(args[0]);
            const Variant params = args.size() > 1 ? args[1] : Variant();
            if (SameText(function, names::INSERTWDJOB)) {
                // The job is the first element of the parameter array, taken at its low bound and
                // not at index 0. It is recorded before the queue callback runs, so Jobs.back() is
                // the job just inserted. Returning 0 makes the window treat the insertion as
                // successful.
                Jobs.push_back(params.At(params.LowBound()));
                m_queue(Jobs.back());
                return Variant(0);
            }
            if (SameText(function, names::GetWDApprove)) {
                // Records the request parameters so a test can check what the window asked for.
                // The reply is whatever History holds, and an empty History gives an empty reply.
                HistoryAsked.push_back(params);
                return Variant(History);
            }
            // The newer workflow's own tables: the opinion of a document and the company's endpoint.
            if (SameText(function, names::SimpleSQL) && params.IsArray()) {
                // Each query is recognised by a table name inside its SQL text. The first matching
                // branch answers it, and any other query goes on to the inner counter.
                const std::string sql = VarToStr(params.At(params.LowBound()));
                // Only queries naming ADMMQ fail, and only when RulesUnreadable is set. Every
                // other query still works, so the window opens and lists its documents but cannot
                // learn its sign-off rules.
                if (RulesUnreadable && sql.find("ADMMQ") != std::string::npos) {
                    // As a server that cannot answer the statement (a database that fails it).
                    throw EOleError("The query has no column KeyValues");
                }
                if (sql.find("WDSME") != std::string::npos) {
                    // The SQL is kept so a test can check the condition the window built. The
                    // answer is a one-row, one-column table holding Opinion.
                    OpinionAsked.push_back(sql);
                    return VarArrayOf({VarArrayOf({Variant(Opinion)})});
                }
                if (sql.find("KTCMB") != std::string::npos) {
                    // A one-row table giving, in order, the endpoint, the method, the site name
                    // and the receiver address. The opinion test checks that these values reappear
                    // in the web request.
                    return VarArrayOf({VarArrayOf({"https://workflow.example/service", "GetApproveOpinion", "WD", "10.0.0.9"})});
                }
            }
            if (SameText(function, names::CallWebService)) {
                // Records the request; the answer is WebAnswer exactly as the test set it.
                WebRequests.push_back(params);
                return Variant(WebAnswer);
            }
        }
        return m_inner.ToDispatch()->Invoke(name, args);
    }
    // Each job inserted, in order. The tests use its size to tell whether a send happened.
    std::vector<Variant> Jobs;
    std::vector<Variant> HistoryAsked;
    std::vector<Variant> WebRequests;
    std::vector<std::string> OpinionAsked;
    std::string Opinion;
    std::string History;
    std::string WebAnswer;
    // Set before the window opens, so that every rules query the window makes throws.
    bool RulesUnreadable = false;

private:
    Variant m_inner;
    std::function<void(const Variant&)> m_queue;
};

// The work center's host object with that counter.
class WorkflowHost : public Dispatch {
public:
    // Wraps the real host object and swaps in only its counter, so the window under test talks to
    // WorkflowCounter while all other host services stay real.
    WorkflowHost(std::shared_ptr<host::HostObject> inner, std::shared_ptr<WorkflowCounter> counter)
        : m_inner(std::move(inner)), m_counter(std::move(counter)) {}
    Variant GetProperty(std::string_view name) override {
        // The counter may be fetched as a property or invoked as a method, and both paths return
        // the same WorkflowCounter instance.
        return SameText(name, names::Com_Counter) ? Variant(std::static_pointer_cast<Dispatch>(m_counter))
                                                   : m_inner->GetProperty(name);
    }
    void PutProperty(std::string_view name, const Variant& value) override { m_inner->PutProperty(name, value); }
    bool HasMember(std::string_view name) const override { return m_inner->HasMember(name); }
    Variant Invoke(std::string_view name, std::vector<Variant>& args) override {
        if (SameText(name, names::Com_Counter)) {
            return GetProperty(name);
        }
        return m_inner->Invoke(name, args);
    }

private:
    std::shared_ptr<host::HostObject> m_inner;
    std::shared_ptr<WorkflowCounter> m_counter;
};

class SignoffWindow : public ::testing::Test {
protected:
    // ClientPath is set before the demo company opens, so the session works out of this site's
    // client folder.
    SignoffWindow() : site(test::Transport::InProcess) {
        session->ClientPath = site.ClientFolder();
        // These documents go without pages (the demo's report program would print them); the cases
        // with pages name a report program of their own.
        site.Exec("UPDATE ADMMB SET MB003='' WHERE MB001='ROVI19'");
        // The company must be open before the inner counter is read below, because the counter is
        // fetched from the host that the open configured.
        host::OpenDemoCompany(*session);
        // The callback writes each job into WDJOBQUE with status '1'. A later send of the same
        // document therefore finds it queued, as the already-queued checks expect.
        counter = std::make_shared<WorkflowCounter>(host->GetProperty(names::Com_Counter), [this](const Variant& job) {
            // [company, program, key string, ...]: the queue holds the document until the workflow takes it.
            // (status "1": waiting, as the sign-off engine queues a job).
            site.Exec("INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004) VALUES ('" + VarToStr(job.At(0)) + "', '" +
                      VarToStr(job.At(1)) + "', '" + VarToStr(job.At(2)) + "', '1')");
        });
        // The window receives this wrapper, not `host`, so every counter call passes through
        // `counter`.
        workflowHost = std::make_shared<WorkflowHost>(host, counter);
    }
    // Tests that delete a window leave its QPointer null, and deleting null does nothing. Only
    // windows still alive are destroyed here.
    ~SignoffWindow() override {
        for (const QPointer<TfrmRovi19>& window : m_windows) {
            delete window.data();
        }
        // Restores the process-wide UI code page, so a case that switched to 950 does not leak
        // into the next case.
        ui::SetUiCodePage("936");
    }
    TfrmRovi19* Open() {
        // The window is hosted the way the host starts it, with the wrapped host object and the
        // program's library name, and is tracked so the fixture can clean it up.
        auto* window = test::MakeHostedWindow<TfrmRovi19>(
            site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(workflowHost)), "ROVI19C.so");
        m_windows.emplace_back(window);
        // The parameters are passed as an array in the host's layout; the third element repeats
        // the company.
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        // The profile path is set after Initialize and points inside the site folder, so saved
        // settings stay in the test site.
        window->ProfilePath = site.dir.Folder() + "profile";
        window->show();
        QApplication::setActiveWindow(window);
        // Keys are sent only after the window is exposed and active; otherwise they would reach no
        // widget.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // An empty condition loads every document, so GoTo can locate any number.
        window->ApplyCondition(window->dm().cdsMain, "", "");
        return window;
    }
    static void GoTo(TfrmRovi19* window, const std::string& number) {
        // Locate moves the current record only when the number exists. ASSERT_TRUE here returns
        // from this helper only, and the caller then goes on.
        ASSERT_TRUE(window->dm().cdsMain.Locate("QA001", Variant(number)));
        // Enabled states follow the current record, so they are recomputed after each move before
        // a test reads them.
        window->UpdateActions();
    }
    static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(window, key, mods);
        // Lets the events queued by the key press run before the test checks their effect.
        QApplication::processEvents();
    }
    // Answers the dialogs of a send by keys: the date typed over the date dialog's mask and Enter, then
    // in the options dialog Down on the urgency (urgent), Tab to the contact, the contact typed and
    // Enter. `seen` receives the options dialog as it showed.
    static void AnswerSendDialogs(const QString& date, const QString& contact, QString* seen = nullptr,
                                  bool options = true) {
        // The dialogs are modal. A zero timer fires inside the event loop of the first dialog that
        // opens after the key press, and the lambda captures by value because it runs after this
        // function has returned.
        QTimer::singleShot(0, [=] {
            auto* dates = qobject_cast<TKtConfirmDateForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dates, nullptr) << "the date dialog first";
            QApplication::setActiveWindow(dates);
            dates->edDate01->setFocus();
            // Typing starts at position 0, so the eight digits overwrite the date mask from its
            // beginning.
            dates->edDate01->setCursorPosition(0);
            for (const QChar c : date) {
                QTest::keyClick(dates->edDate01, c.toLatin1());
            }
            QTest::keyClick(dates->edDate01, Qt::Key_Return);
            // If Enter left the dialog open, OK is clicked so the modal loop ends and the test
            // cannot hang.
            if (dates->isVisible()) {
                ADD_FAILURE() << "Enter in the date did not accept the date dialog";
                dates->btnOK->click();
            }
            // When `options` is false only the date dialog is answered. This covers sends that are
            // refused between the date and the options.
            if (!options) {
                return;
            }
            // This timer is started while the date dialog is closing, so it fires in the next
            // modal loop, the options dialog's.
            QTimer::singleShot(0, [=] {
                auto* options = qobject_cast<TfrmSetWDINFO*>(QApplication::activeModalWidget());
                ASSERT_NE(options, nullptr) << "then the options dialog";
                // The title, the preset urgency and the preset contact are joined with "|" before
                // any key changes them.
                if (seen) {
                    *seen = options->windowTitle() + "|" + options->cbo01->currentText() + "|" + options->ed02->text();
                }
                // A screenshot is saved only when the environment variable names a folder.
                if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
                    QApplication::processEvents();
                    EXPECT_TRUE(options->grab().save(QString::fromLocal8Bit(folder) + "/rovi19-signoff-options.png"));
                }
                QApplication::setActiveWindow(options);
                options->cbo01->setFocus();
                // Down moves the urgency from the first entry to the second, and Tab must then
                // land on the contact field.
                QTest::keyClick(options->cbo01, Qt::Key_Down);
                QTest::keyClick(options->cbo01, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), options->ed02);
                // The preset contact is selected so the typed contact replaces it rather than
                // being appended.
                options->ed02->selectAll();
                QTest::keyClicks(options->ed02, contact);
                QTest::keyClick(options->ed02, Qt::Key_Return);
                // A contact that is refused keeps the dialog: it is given up with Escape.
                if (options->isVisible()) {
                    // Escape cancels the options dialog; without it, the pending modal loop would
                    // never return.
                    QTest::keyClick(options->ed02, Qt::Key_Escape);
                }
            });
        });
    }
    std::string Status(const std::string& number) {
        // COALESCE makes a NULL status read as an empty string, so comparisons never meet a null.
        return site.Text("SELECT COALESCE(QA007,'') FROM PALQA WHERE QA001='" + number + "'");
    }

    test::DemoSite site;
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    std::shared_ptr<WorkflowCounter> counter;
    std::shared_ptr<WorkflowHost> workflowHost;

private:
    std::vector<QPointer<TfrmRovi19>> m_windows;
};

// Ctrl+W sends the current document. The send sets status "S", the document is then locked, and a
// second send is refused by the queue.
TEST_F(SignoffWindow, SentByTheKeysTheDocumentWaitsAndIsLocked) {
    Messages messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    // The sign-off button is visible only when the program signs off in the company. If it is
    // hidden, the rest of the test has no meaning.
    ASSERT_FALSE(window->btnWendril->isHidden()) << "the program signs off in the demo company";
    // Status "0" under the rule "y": confirming and voiding go through sign-off, not directly.
    EXPECT_TRUE(window->miGoConfirm->isEnabled());
    EXPECT_TRUE(window->miGoInvalid->isEnabled());
    EXPECT_FALSE(window->miGoUnConfirm->isEnabled()) << "the document is not confirmed";
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    EXPECT_FALSE(window->btnInvalid->isEnabled());
    EXPECT_TRUE(window->btnEdit->isEnabled());
    // A document not under sign-off keeps its direct commands and has nothing to send.
    GoTo(window, "20260101001");
    // The document outside sign-off keeps direct confirming, and it has neither a sign-off confirm
    // nor a history.
    EXPECT_TRUE(window->btnConfirm->isEnabled());
    EXPECT_FALSE(window->miGoConfirm->isEnabled());
    EXPECT_FALSE(window->miViewWendril->isEnabled());

    GoTo(window, "20260101002");
    QString seen;
    AnswerSendDialogs("20260214", "DS", &seen);
    Press(window, Qt::Key_W, Qt::ControlModifier);
    // `seen` was filled by the options dialog before Down and the typed contact changed it.
    EXPECT_EQ(seen, QString::fromUtf8("传送表单信息|1.一般|DS")) << "the first urgency and the user are preset";
    ASSERT_EQ(counter->Jobs.size(), 1u) << messages.All();
    EXPECT_TRUE(messages.Any("已送签核")) << messages.All();
    // The job array carries the company, the program and the key at indices 0 to 2, the document
    // array at 4, and the typed confirmation date at 6.
    const Variant job = counter->Jobs[0];
    EXPECT_EQ(VarToStr(job.At(0)), "DEMO");
    EXPECT_EQ(VarToStr(job.At(1)), "ROVI19");
    EXPECT_EQ(VarToStr(job.At(2)), "20260101002");
    EXPECT_EQ(VarToStr(job.At(6)), "20260214") << "the confirmation date typed, for the last approval to book with";
    const Variant document = job.At(4);
    // The document array has 17 elements. The tests read the key condition at 3, the field values
    // at 4, the form at 5, the action at 6, the status at sending at 8, the urgency at 12, the
    // contact at 13, and the table and field maps at 15 and 16.
    ASSERT_EQ(document.Length(), 17);
    EXPECT_EQ(VarToStr(document.At(3)), "PALQA.QA001 = '20260101002'");
    EXPECT_EQ(ui::ToQString(VarToStr(document.At(4))),
              QString::fromUtf8("DocNo,C,20260101002;DocDate,C,20260112;Remark,C,加班津贴调整;"));
    EXPECT_EQ(VarToStr(document.At(5)), "WDF19");
    EXPECT_EQ(VarToStr(document.At(6)), "0") << "confirming";
    EXPECT_EQ(VarToStr(document.At(8)), "0") << "the status when it was sent";
    EXPECT_EQ(document.At(12).ToInt(), 2) << "urgent, chosen by Down";
    EXPECT_EQ(VarToStr(document.At(13)), "DS");
    // A "<New>" marker at index 14; its meaning is not shown by this test.
    EXPECT_EQ(VarToStr(document.At(14)), "<New>");
    EXPECT_EQ(VarToStr(document.At(15)), "PALQA;QA001||PALQB;QB001,QB002");
    EXPECT_EQ(VarToStr(document.At(16)), "M;QA001,CDocNo||M;QA002,CDocDate||M;QA004,CRemark");

    // The document waits in the queue: "S", and nothing changes it meanwhile.
    EXPECT_EQ(Status("20260101002"), "S");
    // Both the database row and the window's own dataset must show "S", so the window needs no
    // reload to lock the document.
    EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "S");
    // Recomputed because the status changed under the current record.
    window->UpdateActions();
    for (QToolButton* button : {window->btnEdit, window->btnDelete, window->btnConfirm, window->btnInvalid}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }
    for (QAction* item : {window->miGoConfirm, window->miGoUnConfirm, window->miGoInvalid}) {
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    }
    // F7 is the edit key. The window must stay in Browse because the keyboard path is guarded too,
    // not only the buttons.
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Browse) << "the keyboard cannot edit it either";
    // Sent again all the same (a second window that still showed "0"): the queue refuses it.
    messages.Texts.clear();
    // Called directly, past the disabled actions, as a second window still showing status "0"
    // would call it. The refusal comes from the queue row the callback inserted, and no second job
    // is recorded.
    EXPECT_FALSE(window->SendForSignoff(3));
    EXPECT_TRUE(messages.Any("单据已在签核队列中")) << messages.All();
    EXPECT_EQ(counter->Jobs.size(), 1u);
}

TEST_F(SignoffWindow, RulesThatCannotBeReadDisableWhatTheyGovernAndSayWhy) {
    Messages messages;
    // Set before Open so the window's very first rules query already fails.
    counter->RulesUnreadable = true;
    TfrmRovi19* window = Open();
    ASSERT_FALSE(window->btnWendril->isHidden()) << "sign-off is on for the program";
    // Neither the document waiting to be sent nor the one outside sign-off: the window cannot tell which
    // actions go through sign-off, so none is done, directly or by sending.
    for (const char* number : {"20260101002", "20260101001"}) {
        SCOPED_TRACE(number);
        GoTo(window, number);
        for (QToolButton* button : {window->btnConfirm, window->btnUnConfirm, window->btnInvalid}) {
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        }
        for (QAction* item : {window->miConfirm, window->miUnConfirm, window->miInvalid, window->miGoConfirm,
                              window->miGoUnConfirm, window->miGoInvalid, window->mConfirmErp}) {
            // mConfirmErp, the confirm on an approved document, is disabled as well.
            EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
        }
        EXPECT_TRUE(window->btnEdit->isEnabled()) << "editing is not the rules' business";
    }
    // The reason for disabling is shown in the window's first status panel.
    const auto* reason = window->findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->text().contains(QString::fromUtf8("签核规则无法读取"))) << reason->text().toStdString();
    // Selecting all gives the batch confirm and cancel a selection, so their disabled state is not
    // just the result of having nothing selected.
    if (window->miBBSelectAll->isEnabled()) {
        window->miBBSelectAll->trigger();
    }
    EXPECT_FALSE(window->miBBConfirm->isEnabled());
    EXPECT_FALSE(window->miBBCancelConfirm->isEnabled());
    // The keys and a call from elsewhere do nothing either.
    Press(window, Qt::Key_W, Qt::ControlModifier);
    // The call from elsewhere returns false, and no job, confirmation or status change follows.
    EXPECT_FALSE(window->ChangeConfirmState(3, false));
    EXPECT_TRUE(counter->Jobs.empty());
    // The document outside sign-off keeps "N" in QA005, so the direct confirmation did not happen.
    EXPECT_EQ(site.Text("SELECT QA005 FROM PALQA WHERE QA001='20260101001'"), "N");
    EXPECT_EQ(Status("20260101002"), "0");
    // Nothing was shown, because each path stopped at its disabled state before any message.
    EXPECT_TRUE(messages.Texts.empty()) << messages.All();
}

TEST_F(SignoffWindow, StatusOneLocksEditingConfirmingAndSending) {
    // The status is written before the window opens, so the window reads "1" when it loads.
    site.Exec("UPDATE PALQA SET QA007='1' WHERE QA001='20260101002'");
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    for (QToolButton* button : {window->btnEdit, window->btnDelete, window->btnConfirm, window->btnInvalid}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }
    for (QAction* item : {window->miGoConfirm, window->miGoUnConfirm, window->miGoInvalid, window->miConfirm}) {
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    }
    // Only viewing the history remains available on a document in status "1".
    EXPECT_TRUE(window->miViewWendril->isEnabled());
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Browse);
}

TEST_F(SignoffWindow, RefusedSendsLeaveTheDocumentAsItWas) {
    struct Case {
        const char* Name;
        // Runs after the window has loaded the document, so the database and the window differ in
        // the way the case needs.
        std::function<void(test::DemoSite&)> Before; // after the window opened
        const char* Message;                        // a part of what is shown
    };
    const Case cases[] = {
        {"already queued",
         [](test::DemoSite& site) { site.Exec("INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004) VALUES ('DEMO', 'ROVI19', '20260101002', '1')"); },
         "单据已在签核队列中"},
        {"no field map", [](test::DemoSite& site) { site.Exec("DELETE FROM ADMMQ WHERE MQ001='ROVI19'"); },
         "签核流程没有设定送签字段"},
        // Another user changed the document since it was read: the manager's check refuses it.
        {"the manager refuses", [](test::DemoSite& site) { site.Exec("UPDATE PALQA SET FLAG=7 WHERE QA001='20260101002'"); },
         "已被其他用户修改"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The queue is emptied first, so only the case's own Before can put a row into it.
        site.Exec("DELETE FROM WDJOBQUE");
        Messages messages;
        TfrmRovi19* window = Open();
        GoTo(window, "20260101002");
        c.Before(site);
        // Only the refused check passes the date dialog. The other two cases are refused before
        // any dialog shows.
        if (std::string(c.Message) == "已被其他用户修改") {
            // The date is asked before the check; the options never are.
            AnswerSendDialogs("20260214", "DS", nullptr, false);
        }
        window->miGoConfirm->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(messages.Any(c.Message)) << messages.All();
        EXPECT_TRUE(counter->Jobs.empty());
        // After any refusal both the database and the window still hold "0" and the window stays
        // in Browse.
        EXPECT_EQ(Status("20260101002"), "0");
        EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "0");
        EXPECT_EQ(window->State(), TEditState::Browse);
        // Restores FLAG, and replaces the ADMMQ row with a single known rule row, so the next case
        // starts from the same setup whichever case removed or changed it.
        site.Exec("UPDATE PALQA SET FLAG=0 WHERE QA001='20260101002'");
        site.Exec("DELETE FROM ADMMQ WHERE MQ001='ROVI19'");
        site.Exec("INSERT INTO ADMMQ VALUES ('ROVI19', '****', 'y', 'WDF19', 1, 'Y', 'Y', 'N')");
        // Deleting here nulls the fixture's QPointer, so the destructor skips this window.
        delete window;
    }
}

TEST_F(SignoffWindow, ACancelledOptionsDialogOrAContactWhoIsNoUserSendsNothing) {
    Messages messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    // An unknown contact keeps the options dialog open, and the helper then cancels it with
    // Escape.
    AnswerSendDialogs("20260214", "NOBODY");
    window->miGoConfirm->trigger();
    EXPECT_TRUE(messages.Any("表单关系人 不存在")) << "the contact is named as unknown: " << messages.All();
    EXPECT_TRUE(counter->Jobs.empty());
    EXPECT_EQ(Status("20260101002"), "0");
}

TEST_F(SignoffWindow, PagesAreRenderedWithOneRetryAndAFailureIsLoggedAndNamed) {
    // With one failure the single retry succeeds. With two failures the retry fails as well, and
    // the send is abandoned after exactly two calls.
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        site.Exec("DELETE FROM WDJOBQUE");
        // Resets what the previous round may have changed: the queue, the status, the flag and the
        // recorded jobs.
        site.Exec("UPDATE PALQA SET QA007='0', FLAG=0 WHERE QA001='20260101002'");
        counter->Jobs.clear();
        Messages messages;
        int calls = 0;
        // Replaces the host's page renderer. A failing call writes nothing. A succeeding call
        // writes two page files named from the request's base name, each containing "JPEG" plus
        // its page digit, so each file is 5 bytes.
        host->RenderImages = [&](const host::ImageRequest& request) {
            ++calls;
            if (calls <= failures) {
                return false;
            }
            for (const char* page : {"1", "2"}) {
                std::ofstream(request.BaseName + page + ".JPG", std::ios::binary) << "JPEG" << page;
            }
            return true;
        };
        TfrmRovi19* window = Open();
        // Naming a report program gives the document pages. The fixture cleared the one configured
        // in ADMMB.
        window->PrintProgramID = "ROVR19";
        GoTo(window, "20260101002");
        AnswerSendDialogs("20260214", "DS");
        window->miGoConfirm->trigger();
        QApplication::processEvents();
        EXPECT_EQ(calls, 2);
        if (failures == 1) {
            ASSERT_EQ(counter->Jobs.size(), 1u) << messages.All();
            const Variant job = counter->Jobs[0];
            // Without pages the job has 12 elements; the two page elements bring it to 14.
            ASSERT_EQ(job.Length(), 14) << "with pages the job carries them in two more elements";
            // The page bytes are joined in page order, "JPEG1" then "JPEG2", and their sizes are
            // listed as "5;5".
            EXPECT_EQ(VarToStr(job.At(11)), "JPEG1JPEG2") << "the pages one after another";
            EXPECT_EQ(VarToStr(job.At(12)), "5;5");
            EXPECT_EQ(VarToStr(job.At(4).At(15)), "PALQA;QA001||PALQB;QB001,QB002");
            EXPECT_EQ(Status("20260101002"), "S");
            // The rendered files are removed once they are put into the job.
            EXPECT_TRUE(std::filesystem::is_empty(window->SignoffImageFolder())) << "the pages are not left behind";
        } else {
            EXPECT_TRUE(counter->Jobs.empty());
            EXPECT_TRUE(messages.Any("送签生成图片失败")) << messages.All();
            EXPECT_EQ(Status("20260101002"), "0");
            // The failure is in the program's alert log.
            bool logged = false;
            // The alert log is found by searching the whole site folder for a file name containing
            // "Alert_ROVI19".
            for (const auto& entry : std::filesystem::recursive_directory_iterator(site.dir.Folder())) {
                const std::string name = entry.path().filename().string();
                if (name.find("Alert_ROVI19") != std::string::npos) {
                    logged = true;
                }
            }
            EXPECT_TRUE(logged);
        }
        delete window;
    }
}

TEST_F(SignoffWindow, RuleCSendsANewDocumentWhenItIsSavedAndRuleLowerYDoesNot) {
    struct Case {
        const char* Rule;
        bool KeepOnAdd;
    };
    // Rule "C" sends on save, both when the window leaves insert mode and when it stays for the
    // next entry. Rule "y" leaves the new document unsent.
    for (const Case& c : {Case{"C", false}, Case{"C", true}, Case{"y", false}}) {
        SCOPED_TRACE(std::string(c.Rule) + (c.KeepOnAdd ? " keep on add" : ""));
        site.Exec(std::string("UPDATE ADMMQ SET MQ003='") + c.Rule + "' WHERE MQ001='ROVI19'");
        counter->Jobs.clear();
        Messages messages;
        TfrmRovi19* window = Open();
        // With KeepOnAdd the window stays in Insert after saving, which the state check below
        // depends on.
        window->IsKeepOnAdd = c.KeepOnAdd;
        // F5 starts a new document; F12 below saves it.
        Press(window, Qt::Key_F5);
        ASSERT_EQ(window->State(), TEditState::Insert);
        EXPECT_EQ(window->dm().cdsMain.FieldByName("QA007").AsString(), "0") << "a new document waits to be sent";
        // Ctrl+Down precedes filling the body row's item and amount fields.
        Press(window, Qt::Key_Down, Qt::ControlModifier);
        window->dm().cdsBody1.FieldByName("QB003").SetAsString("A001");
        window->dm().cdsBody1.FieldByName("QB004").SetAsString("50");
        const bool sends = std::string(c.Rule) == "C";
        if (sends) {
            // Dialogs are answered only under "C". Under "y" no dialog opens, and an unused timer
            // would fire in the wrong modal loop.
            AnswerSendDialogs("20260214", "DS");
        }
        Press(window, Qt::Key_F12);
        ASSERT_EQ(window->State(), c.KeepOnAdd ? TEditState::Insert : TEditState::Browse) << messages.All();
        // Read after the save, because the server assigns the number and the highest number is the
        // one just saved.
        const std::string number = site.Text("SELECT MAX(QA001) FROM PALQA");
        if (sends) {
            ASSERT_EQ(counter->Jobs.size(), 1u) << messages.All();
            EXPECT_EQ(VarToStr(counter->Jobs[0].At(2)), number) << "sent under the number the server gave it";
            EXPECT_EQ(Status(number), "S");
        } else {
            EXPECT_TRUE(counter->Jobs.empty());
            EXPECT_EQ(Status(number), "0") << "left for the user to send";
            EXPECT_TRUE(window->miGoConfirm->isEnabled());
        }
        if (c.KeepOnAdd) {
            // Escape leaves the insert state that KeepOnAdd kept, before the window is deleted.
            Press(window, Qt::Key_Escape);
        }
        delete window;
    }
}

TEST_F(SignoffWindow, AnApprovedDocumentIsConfirmedOrTakenBackFromTheMenu) {
    Messages messages;
    // Status "3" is the approved state, in which confirming to the ERP and taking back are both
    // offered.
    site.Exec("UPDATE PALQA SET QA007='3' WHERE QA001='20260101002'");
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    EXPECT_TRUE(window->mConfirmErp->isEnabled());
    EXPECT_TRUE(window->mUpdateConfirm->isEnabled());
    // Taken back to "unprocessed": the document waits to be sent again.
    window->mUpdateConfirm->trigger();
    EXPECT_EQ(Status("20260101002"), "0");
    // Moving to the record again refreshes the actions from the new status, after which sending is
    // offered again.
    GoTo(window, "20260101002");
    EXPECT_FALSE(window->mUpdateConfirm->isEnabled());
    EXPECT_TRUE(window->miGoConfirm->isEnabled());
}

// ---- history ----

std::string HistoryReply(const std::string& secondOpinion) {
    // A two-pass approval reply with its texts encoded in code page 936, as the server sends them.
    // Only the second pass's opinion varies, and the caller must pass it already encoded.
    return "<Reply><RetVal><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo><ApproveInfo><PassNoInfoList>"
           "<PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>" +
           codepage::FromUtf8("主管", "936") +
           "</FlowRole>"
           "<RecTime>2026/01/12 09:00</RecTime><ApproveTime>2026/01/12 10:30</ApproveTime><ApproveRet>" +
           codepage::FromUtf8("核准", "936") +
           "</ApproveRet><RecPersonId>MGR01</RecPersonId><RecPersonName>" + codepage::FromUtf8("王经理", "936") +
           "</RecPersonName><ApprovePersonId>MGR01</ApprovePersonId><ApprovePersonName>" +
           codepage::FromUtf8("王经理", "936") +
           "</ApprovePersonName></BranchInfo></BranchInfoList></PassNoInfo>"
           "<PassNoInfo><PassNo>2</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>" +
           codepage::FromUtf8("财务", "936") +
           "</FlowRole><RecTime>2026/01/12 10:30</RecTime><ApproveTime>2026/01/13 08:15</ApproveTime><ApproveRet>" +
           secondOpinion + "</ApproveRet><RecPersonId>FIN02</RecPersonId><RecPersonName>" +
           codepage::FromUtf8("李会计", "936") + "</RecPersonName><ApprovePersonId>FIN02</ApprovePersonId>"
           "<ApprovePersonName>" + codepage::FromUtf8("李会计", "936") +
           "</ApprovePersonName></BranchInfo></BranchInfoList></PassNoInfo>"
           "</PassNoInfoList></ApproveInfo></RetVal></Reply>";
}

TEST_F(SignoffWindow, TheHistoryListsItsRowsWithTheirWidthsAndIsSavedToAFile) {
    Messages messages;
    // Status "3" on a document makes its history viewable.
    site.Exec("UPDATE PALQA SET QA007='3' WHERE QA001='20260101003'");
    counter->History = HistoryReply(codepage::FromUtf8("同意", "936"));
    TfrmRovi19* window = Open();
    GoTo(window, "20260101003");
    ASSERT_TRUE(window->miViewWendril->isEnabled());
    const std::string saved = site.dir.Folder() + "history.txt";
    std::string opened;
    // Records the path the window opens after saving instead of launching a viewer.
    const ScopedDocumentOpener opener([&](const std::string& path) {
        opened = path;
        return true;
    });
    // Answers the save dialog by choosing the test's file path; the suffix is checked so a name
    // typed without one still ends in .txt.
    const ui::ScopedDialogResponder files([&](QDialog& dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(&dialog);
        EXPECT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->defaultSuffix(), "txt");
        chooser->selectFile(QString::fromStdString(saved));
        return static_cast<int>(QDialog::Accepted);
    });
    std::vector<int> widths;
    std::vector<QString> cells;
    // The history window is modal, so its grid is read inside its own loop. The column widths and
    // four cells of each row are captured before Ctrl+S and Escape close it.
    QTimer::singleShot(0, [&] {
        auto* history = qobject_cast<TfrmWDInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(history, nullptr);
        QApplication::setActiveWindow(history);
        history->StringGrid1->setFocus();
        EXPECT_EQ(history->windowTitle(), QString::fromUtf8("签核状况"));
        for (int c = 0; c < history->StringGrid1->columnCount(); ++c) {
            widths.push_back(history->StringGrid1->columnWidth(c));
        }
        for (int r = 0; r < history->StringGrid1->rowCount(); ++r) {
            cells.push_back(history->StringGrid1->item(r, 0)->text() + "|" + history->StringGrid1->item(r, 3)->text() +
                            "|" + history->StringGrid1->item(r, 6)->text() + "|" + history->StringGrid1->item(r, 10)->text());
        }
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            EXPECT_TRUE(history->grab().save(QString::fromLocal8Bit(folder) + "/rovi19-signoff-history.png"));
        }
        // Ctrl+S saves the rows as text.
        QTest::keyClick(history->StringGrid1, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(history->StringGrid1, Qt::Key_Escape);
    });
    // Ctrl+Shift+W opens the history; the timer above answers it.
    Press(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(counter->HistoryAsked.size(), 1u);
    const Variant asked = counter->HistoryAsked[0];
    // The request carries the user, the flow's form, the key condition and the code page 936 that
    // the texts are in.
    EXPECT_EQ(VarToStr(asked.At(0)), "DS");
    EXPECT_EQ(VarToStr(asked.At(1)), "WDF19") << "the form of the program's flow";
    EXPECT_EQ(VarToStr(asked.At(2)), "PALQA.QA001 = '20260101003'");
    EXPECT_EQ(VarToStr(asked.At(3)), "936");
    EXPECT_EQ(cells, (std::vector<QString>{QString::fromUtf8("1|主管|核准|王经理"), QString::fromUtf8("2|财务|同意|李会计")}));
    // The initial widths, widened to 8 pixels a character and 5 for the times (16 characters).
    EXPECT_EQ(widths, (std::vector<int>{37, 37, 37, 69, 133, 133, 69, 85, 53, 85, 53}));
    EXPECT_EQ(opened, saved) << "the file is opened after it was written";
    std::ifstream in(saved, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u) << "the titles and two rows";
    // Each cell padded to round((width - 5) / 8) + 5 characters: 9, 9, 9, 13, 21, 21, 13, 15, 11, 15, 11.
    const std::string first = codepage::ToUtf8(lines[1], "936");
    // The first three cells are padded to 9 characters each, for example (37 - 5) / 8 + 5 = 9,
    // which makes 27 characters. The time then starts after the 13-character column, at 40, and is
    // padded to 21.
    EXPECT_EQ(lines[1].substr(0, 27), "1        1        1        ");
    EXPECT_EQ(lines[1].substr(27 + 13, 21), "2026/01/12 09:00     ");
    EXPECT_NE(first.find("王经理"), std::string::npos);
}

TEST_F(SignoffWindow, TheHistoryShowsAnErrorOrNothing) {
    site.Exec("UPDATE PALQA SET QA007='3' WHERE QA001='20260101003'");
    // A reply with an error number shows one message carrying the number and the text. An empty
    // reply shows nothing. In neither case does a history window stay open.
    for (const auto& [reply, expected] :
         {std::pair<std::string, std::string>{"<RetVal><RetInfo><ErrNum>12</ErrNum><ErrDis>no such form</ErrDis></RetInfo></RetVal>",
                                              "12"},
          std::pair<std::string, std::string>{"", ""}}) {
        Messages messages;
        counter->History = reply;
        TfrmRovi19* window = Open();
        GoTo(window, "20260101003");
        window->miViewWendril->trigger();
        if (expected.empty()) {
            EXPECT_TRUE(messages.Texts.empty()) << messages.All();
        } else {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_NE(messages.Texts[0].find("取签核信息失败"), std::string::npos);
            EXPECT_NE(messages.Texts[0].find("12"), std::string::npos);
            EXPECT_NE(messages.Texts[0].find("no such form"), std::string::npos);
        }
        EXPECT_EQ(window->LastHistoryWindow(), nullptr);
        delete window;
    }
    // A document not sent has no history to show.
    Messages messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    // Called directly, so the not-sent message is shown although the menu item is disabled for
    // status "0".
    window->miViewWendrilClick();
    EXPECT_TRUE(messages.Any("表单未送签或在传送中")) << messages.All();
}

TEST_F(SignoffWindow, TraditionalChineseOpinionsUnderCodePage950) {
    // The interface in code page 950 over the company's 936 texts: the history arrives in 936 and shows
    // in traditional characters, titles and opinions alike.
    test::WriteFile(site.dir.Path() / "client" / "CorvaneC.ini",
                    "[Client Components]\nLangType=CHT\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\nUICodePage=950\n"
                    "DBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\nSupportCallBack=0\n");
    session->UICodePage = "950";
    site.Exec("UPDATE PALQA SET QA007='3' WHERE QA001='20260101003'");
    counter->History = HistoryReply(codepage::FromUtf8("同意，请尽快办理", "936"));
    Messages messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101003");
    QString title;
    QString opinion;
    QString approver;
    QTimer::singleShot(0, [&] {
        auto* history = qobject_cast<TfrmWDInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(history, nullptr);
        // The second column's title and the second row's opinion and approver, read while the
        // modal history is open.
        title = history->StringGrid1->horizontalHeaderItem(1)->text();
        opinion = history->StringGrid1->item(1, 6)->text();
        approver = history->StringGrid1->item(1, 10)->text();
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            EXPECT_TRUE(history->grab().save(QString::fromLocal8Bit(folder) + "/rovi19-signoff-history-950.png"));
        }
        // Closing ends the modal loop, so the trigger below returns.
        history->close();
    });
    window->miViewWendril->trigger();
    // The title and texts must appear in traditional characters, converted from the 936 reply.
    EXPECT_EQ(title, QString::fromUtf8("關號"));
    EXPECT_TRUE(opinion.startsWith(QString::fromUtf8("同意，請"))) << opinion.toStdString();
    EXPECT_EQ(approver, QString::fromUtf8("李會計"));
}

TEST_F(SignoffWindow, TheNewerTablesOpenTheOpinionPage) {
    // The system parameter and the WDSMC row send the history through the newer tables, which
    // leads to the web service and the opinion page instead of the grid.
    site.Exec("INSERT INTO SYSPARAM VALUES ('DEMO', 'SYS174', 'Y')");
    site.Exec("INSERT INTO WDSMC VALUES ('ROVI19', '****', 'Y', 'Y', 'Y', '')");
    site.Exec("UPDATE PALQA SET QA007='3' WHERE QA001='20260101003'");
    // The opinion reply supplies the form and sheet number that the web request must repeat.
    counter->Opinion = "<Response><ResponseContent><ContentText><Form><TargetFormID>WDF19</TargetFormID>"
                       "<TargetSheetNo>WD-0042</TargetSheetNo></Form></ContentText></ResponseContent></Response>";
    counter->WebAnswer = "<Response><ResponseContent><ContentText><URL>https://workflow.example/opinion?id=7</URL>"
                         "</ContentText></ResponseContent></Response>";
    std::string opened;
    const ScopedDocumentOpener opener([&](const std::string& address) {
        opened = address;
        return true;
    });
    Messages messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101003");
    window->miViewWendril->trigger();
    ASSERT_EQ(counter->WebRequests.size(), 1u) << messages.All();
    ASSERT_EQ(counter->OpinionAsked.size(), 1u);
    // The opinion is looked up by program, document number and an empty third key.
    EXPECT_NE(counter->OpinionAsked[0].find("ME001 = 'ROVI19' AND ME002 = '20260101003' AND ME003 = ''"), std::string::npos);
    const Variant web = counter->WebRequests[0];
    EXPECT_EQ(VarToStr(web.At(0)), "https://workflow.example/service");
    // The request text carries the receiver address and site name from the endpoint row, then the
    // user, the form and the sheet.
    const std::string request = VarToStr(web.At(2));
    EXPECT_NE(request.find("<ReceiverIP>10.0.0.9</ReceiverIP><WDSiteName>WD</WDSiteName><WDLogonID>DS</WDLogonID>"),
              std::string::npos);
    EXPECT_NE(request.find("<TargetFormID>WDF19</TargetFormID><TargetSheetNo>WD-0042</TargetSheetNo>"), std::string::npos);
    // The page opened is the URL from the web service's answer, unchanged.
    EXPECT_EQ(opened, "https://workflow.example/opinion?id=7");
}

} // namespace
} // namespace corvane
