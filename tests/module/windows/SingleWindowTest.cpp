// The single-table window driven by keys over the demo company, in process:
// a small program over the identity types (PALNA) with one edit page and the
// browse grid. Each test presses the keys a user would and checks the
// database afterwards: add with kept values, edit, save, cancel, delete with
// the confirmation, a refused required field, closing with unsaved changes,
// the host's call modes and two users on one record.

#include "contracts/AppServerContract.h"
#include "contracts/AttachmentContract.h"
#include "module/util/DocumentOpener.h"
#include "module/boundary/ProgramWindow.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/QBEForm.h"
#include "module/query/QBEScheme.h"
#include "module/settings/OptionsCF.h"
#include "module/settings/UserDefINI.h"
#include "module/windows/SingleCF.h"
#include "platform/suite/LibStrs.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Responder.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"
#include "tests/workcenter/ServedFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <functional>

namespace corvane {
namespace {

// Literals in this file are UTF-8 bytes; decoding them explicitly gives a QString that compares
// equal to widget text and action captions holding the same characters.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// An edit for a numeric field of cdsMain on the first page.
ui::DBEdit* AddNumberEdit(TfrmSingle& window, const char* field) {
    // Parenting the edit to tbsHead1 puts it on the first page and lets Qt delete it with the
    // window; binding it to dsMain sends what is typed into the named field of cdsMain.
    auto* edit = new ui::DBEdit(window.tbsHead1);
    edit->setObjectName(QStringLiteral("ed") + QString::fromLatin1(field));
    edit->setGeometry(90, 100, 200, 22);
    edit->SetDataSource(&window.SingleModule()->dsMain);
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}

// The test program: code, name and remark of an identity type on the first page.
class TfrmIdentitySingle : public TfrmSingle {
  public:
    // The base gets a factory that builds a plain TdmSingle for this window; the three edits are
    // stacked at tops 10, 40 and 70 of the first page.
    TfrmIdentitySingle()
        : TfrmSingle([](QObject* owner, IDataModuleOwner* window) { return new TdmSingle(owner, window); }) {
        setObjectName(QStringLiteral("frmIdentitySingle"));
        resize(640, 420);
        edNA001 = Edit("edNA001", "NA001", 10);
        edNA002 = Edit("edNA002", "NA002", 40);
        edNA003 = Edit("edNA003", "NA003", 70);
    }
    // These pointers are owned by their Qt parent page, not by this class, so they are never
    // deleted here.
    ui::DBEdit* edNA001;
    ui::DBEdit* edNA002;
    ui::DBEdit* edNA003;
    data::ClientDataSet& Main() { return SingleModule()->cdsMain; }
    // The keys of the records printed, in order.
    std::vector<std::string> Printed;
    // The programs the window asked to open, with their conditions.
    std::vector<std::pair<std::string, std::string>> Opened;
    // Records the request instead of starting another program, so a test can check the program ID
    // and condition that a linked cell produced; 0 is returned for every request.
    int OpenProgram(const std::string& programID, const std::string& condition) override {
        Opened.emplace_back(programID, condition);
        return 0;
    }
    // When false, DoPrint only records the key of the current record; when true, the base DoPrint
    // runs, which hands the request to the host's Print callback.
    bool ThroughHost = false;
    bool DoPrint() override {
        if (ThroughHost) {
            return TfrmSingle::DoPrint();
        }
        // The suffix tells a preview from a print, so previewing record 01 and then printing it
        // records "01 preview" and then "01".
        Printed.push_back(Main().FieldByName("NA001").AsString() + (PreviewMode ? " preview" : ""));
        return true;
    }
    // The program numbers its new records when asked to.
    bool Numbering = false;
    // Numbering is switched on only after the base add has run, both in the module and on the
    // application server, so the server assigns the key when the record is saved.
    bool DoAdd(bool clearKept) override {
        const bool result = TfrmSingle::DoAdd(clearKept);
        if (Numbering) {
            SingleModule()->SetAutoNumber(true);
            SingleModule()->AppServer.Call(contract::appserver::SetIsSeq, {Variant(true)});
        }
        return result;
    }

  private:
    ui::DBEdit* Edit(const char* name, const char* field, int top) {
        return test::AddFieldEdit(tbsHead1, SingleModule()->dsMain, name, field, top);
    }
};

class SingleWindow : public ::testing::Test {
  protected:
    // The client folder must be set on the session before the demo company is opened through it;
    // SingleWindowOverNetwork passes Tcp here instead of the in-process transport.
    explicit SingleWindow(test::Transport transport = test::Transport::InProcess) : site(transport) {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
    }
    // A QPointer reads null once its window has been destroyed, for example after closing itself,
    // and deleting null does nothing, so each window is deleted at most once.
    ~SingleWindow() override {
        for (const QPointer<TfrmIdentitySingle>& window : m_windows) {
            delete window.data();
        }
    }

    // Makes the window as the controller does, starts it in call mode `kind` and shows it.
    TfrmIdentitySingle* Start(int kind = 0, const Variant& param = Variant(),
                              const std::string& filter = {}) {
        // The host object goes to the window as a Variant that wraps the shared Dispatch pointer,
        // the same way the controller passes it.
        auto* window = test::MakeHostedWindow<TfrmIdentitySingle>(
            site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(host)));
        // Every window is kept so the fixture can delete it at the end, even when a test starts
        // several windows.
        m_windows.emplace_back(window);
        // prepare runs before the call mode, parameter, filter and Initialize, so edits and
        // settings added there exist before the window loads its data.
        if (prepare) {
            prepare(*window);
        }
        window->SetCallKind(kind);
        window->SetCallParam(param);
        window->SetFilterText(filter);
        // The user and company given here match the CREATOR, USER_ID and COMPANY values that the
        // SQL in the tests looks for.
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->show();
        // Activating the window sends the simulated keys to it when earlier windows are still
        // open.
        QApplication::setActiveWindow(window);
        if (kind != 11) {
            // Mode 11 closes itself right after showing.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }

    // A key as the user presses it: at the control that has the focus, else at the window.
    static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(window, key, mods);
    }
    static void Type(ui::DBEdit* edit, const char* utf8) {
        test::TypeInto(edit, U(utf8));
    }

    // Counts PALNA rows (the company database keeps its texts in UTF-8).
    long long Count(const std::string& where) {
        // The caller's condition is appended as-is, so a string literal in it must be quoted SQL,
        // for example "NA001='02'".
        return site.Count("SELECT COUNT(*) FROM PALNA WHERE " + where);
    }

    // Answers the coded messages in order (OK when the queue is empty) and records their texts.
    struct Answers {
        // The responder lambda captures this, and queue and texts are declared before responder:
        // they are built before it can be called, and it is destroyed before them, so no message
        // can reach freed members.
        explicit Answers(std::deque<int> answers = {})
            : queue(std::move(answers)), responder([this](const ui::MessageDialogRequest& request) {
                  texts.push_back(request.Text.toStdString());
                  // With nothing queued every message gets OK, so a test that expects no message
                  // still runs on and then checks texts.
                  if (queue.empty()) {
                      return static_cast<int>(ui::mrOk);
                  }
                  const int answer = queue.front();
                  queue.pop_front();
                  return answer;
              }) {}
        // Substring search over the UTF-8 bytes of each recorded text; the argument must be a
        // UTF-8 literal, because request.Text.toStdString() gives UTF-8.
        bool Saw(const char* utf8) const {
            for (const std::string& text : texts) {
                if (text.find(utf8) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }
        std::deque<int> queue;
        std::vector<std::string> texts;
        ui::ScopedMessageResponder responder;
    };

    // The demo site with its database, client folder and, over Tcp, the server; Count and the
    // tests' Exec calls reach the database through it.
    test::DemoSite site;
    // Runs on each window made by Start before it starts, as a program's own set-up would.
    std::function<void(TfrmIdentitySingle&)> prepare;
    // session and pickers are declared before host because host is built from both of them in
    // member order.
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);

  private:
    // Weak pointers, so a window that deleted itself is skipped by the destructor.
    std::vector<QPointer<TfrmIdentitySingle>> m_windows;
};

TEST_F(SingleWindow, OpensInBrowseWithTheRecordsCountedAndTheCommandsOfTheState) {
    Answers answers;
    // The filter "1=1" loads all three demo records; status field 3 shows position over count,
    // "1/3" on the first.
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(window->Main().RecordCount(), 3);
    EXPECT_EQ(window->StatusText(3), "1/3");
    EXPECT_TRUE(window->miAdd->isEnabled());
    EXPECT_TRUE(window->miEdit->isEnabled());
    EXPECT_FALSE(window->miOK->isEnabled());
    EXPECT_TRUE(window->tbsBrowse->TabVisible());
    // Ctrl+E moves to the last record, which is 03 of the three, and Ctrl+H back to the first,
    // which is 01.
    Press(window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), "03");
    Press(window, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), "01");
    // gtest streams the message only when the check fails, so front() is read only when texts is
    // not empty.
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

TEST_F(SingleWindow, F5AddsAndF12SavesThenTheWindowStaysInInsertForTheNext) {
    Answers answers;
    TfrmIdentitySingle* window = Start();
    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    EXPECT_FALSE(window->tbsBrowse->TabVisible());
    Type(window->edNA001, "Z1");
    Type(window->edNA002, "新身份");
    Press(window, Qt::Key_F12);
    // CREATOR='DS' shows that the save stamped the logged-in user on the new row.
    EXPECT_EQ(Count("NA001='Z1' AND CREATOR='DS'"), 1);
    // Keep-on-add: the next new record is ready at once.
    EXPECT_EQ(window->State(), TEditState::Insert);
    EXPECT_EQ(window->Main().State(), data::DataSetState::Insert);
    // Escape on the untouched new record cancels without asking.
    const size_t asked = answers.texts.size();
    Press(window, Qt::Key_Escape);
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(answers.texts.size(), asked);
}

TEST_F(SingleWindow, F7EditsAndSavesTheRecord) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    EXPECT_FALSE(window->edNA001->isEnabled()) << "keys are not changed on edit";
    Type(window->edNA002, "日薪员工");
    Press(window, Qt::Key_F12);
    // The dataset field is compared through test::Gb, while the SQL count below matches the UTF-8
    // text directly.
    EXPECT_EQ(window->Main().FieldByName("NA002").AsString(), test::Gb("日薪员工"));
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
    EXPECT_EQ(Count("NA001='02' AND NA002='日薪员工'"), 1);
}

// Each change of state leaves the key, the other fields and the browse page enabled as that state wants,
// whatever state came before it.
TEST_F(SingleWindow, EveryStateChangeLeavesTheKeyTheFieldsAndTheBrowsePageAsTheStateWants) {
    // The three OKs answer any prompt that an Escape or save in the table might raise; prompts
    // beyond them would get OK as well.
    Answers answers({ui::mrOk, ui::mrOk, ui::mrOk});
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    // With IsFocusPageOne off, switching to the browse page while editing is not sent back to the
    // edit page, so the grid's enabled state can be read below.
    window->IsFocusPageOne = false;
    struct Step {
        int key;
        TEditState state;
        bool keyEnabled;
        bool fieldEnabled;
        bool browseEnabled;
        const char* stateText;
    };
    // Each row is a key, then the expected state, the enabled state of the key edit, of a plain
    // field and of the browse page, and the state text of status field 0; the key is enabled only
    // in Insert.
    const Step steps[] = {
        {Qt::Key_F7, TEditState::Edit, false, true, false, "更改"},
        {Qt::Key_Escape, TEditState::Browse, false, false, true, "浏览"},
        {Qt::Key_F7, TEditState::Edit, false, true, false, "更改"},
        {Qt::Key_F12, TEditState::Browse, false, false, true, "浏览"},
        {Qt::Key_F5, TEditState::Insert, true, true, false, "新增"},
        {Qt::Key_Escape, TEditState::Browse, false, false, true, "浏览"},
        {Qt::Key_F5, TEditState::Insert, true, true, false, "新增"},
        {Qt::Key_Escape, TEditState::Browse, false, false, true, "浏览"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        Press(window, step.key);
        ASSERT_EQ(window->State(), step.state);
        EXPECT_EQ(window->edNA001->isEnabled(), step.keyEnabled);
        EXPECT_EQ(window->edNA002->isEnabled(), step.fieldEnabled);
        EXPECT_EQ(window->tbsBrowse->PageEnabled(), step.browseEnabled);
        EXPECT_EQ(window->StatusText(0), test::Gb(step.stateText));
        // The browse page, brought up now, is as the state wants (while editing, without focus on page one,
        // it shows disabled).
        QWidget* page = window->pgHead->currentWidget();
        window->pgHead->setCurrentWidget(window->tbsBrowse);
        ASSERT_EQ(window->pgHead->currentWidget(), window->tbsBrowse);
        EXPECT_EQ(window->gdHead->isEnabled(), step.browseEnabled);
        window->pgHead->setCurrentWidget(page);
    }
}

TEST_F(SingleWindow, EscapeInEditAsksAndDiscardsOnOk) {
    // The first Escape is answered Cancel and keeps the edit; the second is answered OK and
    // discards, so exactly two prompts are recorded.
    Answers answers({ui::mrCancel, ui::mrOk});
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    Press(window, Qt::Key_F7);
    Type(window->edNA002, "X");
    Press(window, Qt::Key_Escape);
    EXPECT_EQ(window->State(), TEditState::Edit) << "Cancel keeps the edit";
    Press(window, Qt::Key_Escape);
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(answers.texts.size(), 2u);
    EXPECT_TRUE(answers.Saw("放弃更改的资料吗?"));
    EXPECT_EQ(Count("NA001='02' AND NA002='X'"), 0);
}

TEST_F(SingleWindow, F8DeletesOnlyAfterTheConfirmation) {
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='03'");
    {
        // Each block installs its own responder for its scope only; the Cancel block ends before
        // the OK block starts.
        Answers answers({ui::mrCancel});
        Press(window, Qt::Key_F8);
        EXPECT_TRUE(answers.Saw("确定要删除此笔资料吗?"));
        EXPECT_EQ(Count("NA001='03'"), 1);
    }
    {
        Answers answers({ui::mrOk});
        Press(window, Qt::Key_F8);
        EXPECT_EQ(Count("NA001='03'"), 0);
        EXPECT_EQ(window->State(), TEditState::Browse);
    }
}

TEST_F(SingleWindow, AnEmptyRequiredFieldIsNamedAndTheRecordStaysInInsert) {
    Answers answers;
    TfrmIdentitySingle* window = Start();
    // Entries take the form dataset:field; this one makes NA002 of cdsMain required.
    window->AddRequiredFields("cdsMain:NA002");
    Press(window, Qt::Key_F5);
    Type(window->edNA001, "Z2");
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(answers.Saw("NA002 不可空白!")) << (answers.texts.empty() ? "" : answers.texts.back());
    EXPECT_EQ(window->State(), TEditState::Insert);
    EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), "Z2") << "what was typed stays";
    EXPECT_EQ(Count("NA001='Z2'"), 0);
    // After the refusal the window moves the focus to the edit bound to the missing field, so the
    // user can type into it at once.
    EXPECT_EQ(QApplication::focusWidget(), window->edNA002) << "the missing field has the focus";
    Type(window->edNA002, "补上");
    Press(window, Qt::Key_F12);
    EXPECT_EQ(Count("NA001='Z2'"), 1);
}

TEST_F(SingleWindow, ClosingInEditAsksYesNoCancel) {
    {
        // The window is started after Answers, so the close prompt inside it is answered by this
        // queue.
        Answers answers({ui::mrCancel});
        TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
        Press(window, Qt::Key_F7);
        Type(window->edNA002, "Y");
        window->close();
        EXPECT_TRUE(window->isVisible()) << "Cancel keeps the window open";
        EXPECT_EQ(window->State(), TEditState::Edit);
        EXPECT_TRUE(answers.Saw("更改的资料尚未存档, 是否存档?"));
        // The queue is replaced so that the second close is answered No, which discards the edit
        // and lets the window close.
        answers.queue = {ui::mrNo};
        window->close();
        EXPECT_FALSE(window->isVisible()) << "No discards and closes";
    }
    EXPECT_EQ(Count("NA001='02' AND NA002='Y'"), 0);
}

TEST_F(SingleWindow, ClosingWithYesSavesAndARefusedSaveKeepsTheWindowOpen) {
    // Yes tries to save, but NA002 is required and empty, so the save is refused and the close is
    // cancelled with the typed key kept.
    Answers answers({ui::mrYes});
    TfrmIdentitySingle* window = Start();
    window->AddRequiredFields("cdsMain:NA002");
    Press(window, Qt::Key_F5);
    Type(window->edNA001, "Z3");
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the required name is missing: nothing is lost";
    EXPECT_EQ(window->State(), TEditState::Insert);
    EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), "Z3");
    answers.queue = {ui::mrYes};
    Type(window->edNA002, "ok");
    window->close();
    EXPECT_EQ(Count("NA001='Z3' AND NA002='ok'"), 1);
}

// Call modes tried: 1 starts an add, 3 an edit, 10 only browses, 5 prints at once, 7 and 8 add and
// edit for the host, 11 imports.
TEST_F(SingleWindow, CallModesStartTheRequestedCommand) {
    Answers answers;
    EXPECT_EQ(Start(1)->State(), TEditState::Insert);
    EXPECT_EQ(Start(3, Variant(), "NA001='01'")->State(), TEditState::Edit);
    EXPECT_EQ(Start(10, Variant(), "NA001='01'")->State(), TEditState::Browse);
    // 5: print at once, the record the host named.
    TfrmIdentitySingle* printing = Start(5, Variant(), "NA001='02'");
    EXPECT_EQ(printing->State(), TEditState::Browse);
    EXPECT_EQ(printing->Printed, std::vector<std::string>{"02"});

    // 7: add for the host, closing after the save with result 1.
    QPointer<TfrmIdentitySingle> adding = Start(7, VarArrayOf({VarArrayOf({"NA003"}), VarArrayOf({"host"})}));
    ASSERT_EQ(adding->State(), TEditState::Insert);
    EXPECT_TRUE(adding->ReturnAfterSave);
    Type(adding->edNA001, "H7");
    Type(adding->edNA002, "host");
    Press(adding, Qt::Key_F12);
    EXPECT_EQ(Count("NA001='H7'"), 1);
    EXPECT_FALSE(adding->isVisible());
    // A save in this mode hides the window and leaves result code 1 for the host.
    EXPECT_EQ(adding->ResultCode(), 1);

    // 8: edit for the host.
    QPointer<TfrmIdentitySingle> editing = Start(8, Variant(), "NA001='01'");
    ASSERT_EQ(editing->State(), TEditState::Edit);
    Type(editing->edNA003, "host edit");
    Press(editing, Qt::Key_F12);
    EXPECT_EQ(Count("NA001='01' AND NA003='host edit'"), 1);
    EXPECT_FALSE(editing->isVisible());

    // 11: documents imported from the host's XML text; the window closes after showing.
    const std::string xml = "<root><dataimport headfields=\"NA001|NA002\" bodyfields=\"\">"
                            "<doc><head><row NA001=\"X1\" NA002=\"a\"/></head></doc>"
                            "<doc><head><row NA001=\"X2\" NA002=\"b\"/></head></doc>"
                            "</dataimport></root>";
    QPointer<TfrmIdentitySingle> importing = Start(11, Variant(), xml);
    EXPECT_EQ(Count("NA001 IN ('X1','X2')"), 2);
    ASSERT_FALSE(importing.isNull());
    EXPECT_TRUE(importing->CloseAfterShow);
    // The close was queued at the end of showing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(importing.isNull() || !importing->isVisible());
}

TEST_F(SingleWindow, TheSecondSaveOfOneRecordIsRefusedAndKeepsWhatTheSecondUserTyped) {
    Answers answers;
    // Both windows read record 02 before either one edits it.
    TfrmIdentitySingle* first = Start(0, Variant(), "NA001='02'");
    TfrmIdentitySingle* second = Start(0, Variant(), "NA001='02'");
    QApplication::setActiveWindow(first);
    first->activateWindow();
    first->edNA002->setFocus();
    Press(first, Qt::Key_F7);
    Type(first->edNA002, "第一");
    Press(first, Qt::Key_F12);
    ASSERT_EQ(Count("NA001='02' AND NA002='第一'"), 1);

    QApplication::setActiveWindow(second);
    second->activateWindow();
    second->edNA002->setFocus();
    Press(second, Qt::Key_F7);
    ASSERT_EQ(second->State(), TEditState::Edit);
    Type(second->edNA002, "第二");
    const size_t before = answers.texts.size();
    // The second window still holds record 02 as it was read before the first save, so its save is
    // refused.
    Press(second, Qt::Key_F12);
    EXPECT_GT(answers.texts.size(), before) << "the refusal is shown";
    EXPECT_TRUE(answers.Saw("存档失败!"));
    EXPECT_EQ(second->State(), TEditState::Edit);
    EXPECT_TRUE(second->LastSaveFailed);
    EXPECT_EQ(second->Main().FieldByName("NA002").AsString(), test::Gb("第二"));
    EXPECT_EQ(Count("NA001='02' AND NA002='第一'"), 1);

    // The user gives up the edit and reads the record again.
    answers.queue = {ui::mrOk};
    Press(second, Qt::Key_Escape);
    second->RefreshData();
    ASSERT_TRUE(second->Main().Locate("NA001", Variant("02")));
    EXPECT_EQ(second->Main().FieldByName("NA002").AsString(), test::Gb("第一"));
}

TEST_F(SingleWindow, TheServersNumberIsSavedAndTheUserIsToldWhenItDiffers) {
    Answers answers;
    TfrmIdentitySingle* window = Start();
    window->Numbering = true;
    Press(window, Qt::Key_F5);
    Type(window->edNA001, "77");
    Type(window->edNA002, "numbered");
    Press(window, Qt::Key_F12);
    // The server numbers the new record 04, the next after the demo's 01 to 03, and ignores the
    // typed 77; the one message names the number given.
    EXPECT_EQ(Count("NA001='04' AND NA002='numbered'"), 1);
    EXPECT_EQ(Count("NA001='77'"), 0);
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("已由系统编号为 04"), std::string::npos) << answers.texts[0];
}

TEST_F(SingleWindow, TitleClicksSortAscendingDescendingAscending) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    // Three title clicks on NA001 sort it ascending (01 first), then descending (03 first), then
    // ascending again.
    const char* expectedFirst[] = {"01", "03", "01"};
    for (const char* first : expectedFirst) {
        // The handler is called directly, as a click on the NA001 title would call it.
        window->gdHead->OnTitleButtonClick(*window->gdHead, QStringLiteral("NA001"));
        window->Main().First();
        EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), first);
    }
}

TEST_F(SingleWindow, TheExPowerListDisablesCommandsWhateverTheRights) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    ASSERT_TRUE(window->miAdd->isEnabled());
    // Entries take the form name=N and are separated by semicolons; they take effect only when
    // UpdateActions runs.
    window->ExPowerList = "btnAdd=N;miAdd=N";
    window->UpdateActions();
    EXPECT_FALSE(window->miAdd->isEnabled());
    EXPECT_FALSE(window->btnAdd->isEnabled());
    Press(window, Qt::Key_F5);
    EXPECT_EQ(window->State(), TEditState::Browse) << "a disabled command does not run from its key";
    // The host's call mask: without bit 1 no edit.
    window->ExPowerList.clear();
    // 0x1D is 29, binary 11101: bits 0, 2, 3 and 4 are set and bit 1 is clear, so edit is refused.
    window->SetRights(0x1D);
    window->UpdateActions();
    EXPECT_FALSE(window->miEdit->isEnabled());
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Browse);
}

TEST_F(SingleWindow, PageKeysSkipHiddenTabsAndEnterInTheGridShowsTheRecord) {
    Answers answers;
    // The demo company's layout shows the user-defined page; here it stays hidden, as the window made it.
    site.Exec("UPDATE USERDEFINE SET CONTENT = REPLACE(CONTENT, '<Component ID=\"tbsUDF\"><DCVisible>Y</DCVisible>"
              "</Component>', '') WHERE PROGRAM = 'ROVI18' AND KIND = 'FORMAT'");
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    ASSERT_FALSE(window->tbsUDF->TabVisible());
    auto* pages = window->pgHead;
    pages->setCurrentWidget(window->tbsBrowse);
    window->gdHead->setFocus();
    // Return in the grid opens the current record on the first edit page.
    Press(window, Qt::Key_Return);
    EXPECT_EQ(pages->currentWidget(), window->tbsHead1);
    Press(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), window->tbsBrowse)
        << "the hidden page of user-defined fields is skipped";
    Press(window, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), window->tbsHead1);
    // While editing the browse page cannot be reached.
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(pages->currentWidget(), window->tbsHead1);
    // With IsFocusPageOne at its default, a direct switch to the browse page during an edit is
    // sent back to the edit page.
    pages->setCurrentWidget(window->tbsBrowse);
    EXPECT_EQ(pages->currentWidget(), window->tbsHead1) << "IsFocusPageOne keeps the edit page";
}

TEST_F(SingleWindow, ASavedConditionFromTheQueryMenuOpensItsRecords) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    EXPECT_EQ(window->mnCondition->actions().size(), 0);
    query::TQBEScheme scheme;
    scheme.Page = query::pgMaster;
    scheme.MasterText = "PALNA.NA001='02'";
    // An empty return means the scheme was stored; the last argument is passed as given.
    ASSERT_EQ(window->QueryForm()->Schemes()->Save("two", scheme, false, "20261212"), "");
    // The menu is built from the stored schemes, so it must be rebuilt after a save to list the
    // new one.
    window->BuildConditionMenu();
    ASSERT_EQ(window->mnCondition->actions().size(), 1);
    EXPECT_EQ(window->btnQuery->menu(), window->mnCondition);
    window->mnCondition->actions().front()->trigger();
    EXPECT_EQ(window->Main().RecordCount(), 1);
    EXPECT_EQ(window->Main().FieldByName("NA001").AsString(), "02");
    EXPECT_EQ(window->pgHead->currentWidget(), window->tbsBrowse);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

TEST_F(SingleWindow, PrintCommandsAndBatchPrintOfTheSelectedRecords) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    // With no report program, both the single print and the batch print are disabled.
    window->PrintProgramID.clear();
    window->UpdateActions();
    EXPECT_FALSE(window->miPrint->isEnabled()) << "no report program, no printing";
    EXPECT_FALSE(window->miBBPrint->isEnabled());
    window->PrintProgramID = "ROVR18";
    window->UpdateActions();
    ASSERT_TRUE(window->miPrint->isEnabled());
    window->miPreview->trigger();
    // Preview runs first with PreviewMode on; printing afterwards records the plain key, and
    // PreviewMode is off again at the end.
    window->miPrint->trigger();
    EXPECT_EQ(window->Printed, (std::vector<std::string>{"01 preview", "01"}));
    EXPECT_FALSE(window->PreviewMode);

    window->Printed.clear();
    ASSERT_TRUE(window->miBBSelectAll->isEnabled());
    // Select-all moves to the browse page and selects every row; the batch print then prints each
    // selected record in order and releases the selection.
    window->miBBSelectAll->trigger();
    EXPECT_EQ(window->pgHead->currentWidget(), window->tbsBrowse);
    window->miBBPrint->trigger();
    EXPECT_EQ(window->Printed, (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_TRUE(window->gdHead->SelectedRows().isEmpty()) << "the selection is released";

    Press(window, Qt::Key_F7);
    EXPECT_FALSE(window->miPrint->isEnabled()) << "no printing while editing";
    EXPECT_FALSE(window->miBBSelectAll->isEnabled());
}

TEST_F(SingleWindow, PrintAndPreviewGoToTheHostWithTheRecordsKey) {
    Answers answers;
    std::vector<host::PrintRequest> requests;
    // Replacing the host's Print callback records each request rather than printing it; the lambda
    // captures requests by reference, so it must not outlive this test.
    host->Print = [&](const host::PrintRequest& request) {
        requests.push_back(request);
        return true;
    };
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    window->ThroughHost = true;
    window->PrintProgramID = "ROVR18";
    window->UpdateActions();
    window->miPreview->trigger();
    window->miPrint->trigger();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].ReportProgram, "ROVR18");
    EXPECT_TRUE(requests[0].Preview);
    EXPECT_FALSE(requests[1].Preview);
    // The request carries the key of the current record, which is 02 under this filter.
    EXPECT_EQ(requests[1].Keys, std::vector<std::string>{"02"});
}

TEST_F(SingleWindow, CtrlClickOnALinkedCellOpensTheLinkedProgram) {
    Answers answers;
    // The ADMMR row links NA001 of ROVI18 to field NB001 of program ROVI19.
    site.Exec(
        "INSERT INTO ADMMR VALUES ('ROVI18', 'link', '', 'NA001', 'NA001', 'ROVI19', 'NB001', 'NB001', '', "
        "'', '1')");
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    EXPECT_TRUE(window->LinkFields.Links("NA001"));
    EXPECT_FALSE(window->LinkFields.Mentions("NB001"));
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    auto* grid = window->gdHead;
    int column = -1;
    // The NA001 column is found by its field name in the user role of the header or in its display
    // text.
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->model()->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == "NA001" ||
            grid->model()->headerData(c, Qt::Horizontal).toString() == "NA001") {
            column = c;
        }
    }
    ASSERT_GE(column, 0);
    // Row 1 holds record 02, so the linked program is asked for NB001='02'.
    const QRect cell = grid->visualRect(grid->model()->index(1, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const auto& started = window->Opened;
    EXPECT_TRUE(started.empty()) << "a click without Ctrl only selects";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, "ROVI19");
    EXPECT_EQ(started[0].second, "NB001='02'");
}

TEST_F(SingleWindow, ProtectedFieldsAreReadOnlyOrDisabled) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    // The first entry makes NA003 read-only; the second names a dataset that does not exist and is
    // passed over.
    window->ProtectFields("cdsMain:NA003;nosuch:NA002", "ReadOnly");
    EXPECT_TRUE(window->Main().FieldByName("NA003").ReadOnly());
    EXPECT_TRUE(window->edNA003->ReadOnly());
    EXPECT_TRUE(window->edNA002->isEnabledTo(window->tbsHead1)) << "an entry naming no dataset is skipped";
    // Disabled hides the field and unbinds its edit, leaving the edit with an empty DataField.
    window->ProtectFields("cdsMain:NA002", "Disabled");
    EXPECT_FALSE(window->Main().FieldByName("NA002").Visible());
    EXPECT_FALSE(window->edNA002->isEnabledTo(window->tbsHead1));
    EXPECT_TRUE(window->edNA002->DataField().isEmpty());
}

TEST_F(SingleWindow, ParameterSys024DisablesFieldGroupsCAndD) {
    struct Case {
        const char* Sys024; // null: no such parameter
        bool GroupCShown;
        bool GroupDShown;
    };
    // Per SYS024 value: missing or empty shows both groups, 1 hides both, 2 hides only D and 3
    // hides only C.
    const Case cases[] = {
        {nullptr, true, true}, {"", true, true}, {"1", false, false}, {"2", true, false}, {"3", false, true},
    };
    // The groups are set by prepare, before Initialize reads SYS024, for each window the loop
    // starts.
    prepare = [](TfrmIdentitySingle& window) {
        window.FieldGroupC = "cdsMain:NA002";
        window.FieldGroupD = "cdsMain:NA001";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sys024 ? c.Sys024 : "none");
        // The parameter is deleted on every pass, so a value inserted for one case does not carry
        // into the next.
        site.Exec("DELETE FROM SYSPARAM WHERE NAME='SYS024'");
        if (c.Sys024) {
            site.Exec(std::string("INSERT INTO SYSPARAM VALUES ('DEMO', 'SYS024', '") + c.Sys024 + "')");
        }
        Answers answers;
        TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
        EXPECT_EQ(window->Main().FieldByName("NA002").Visible(), c.GroupCShown);
        EXPECT_EQ(window->Main().FieldByName("NA001").Visible(), c.GroupDShown);
        EXPECT_EQ(window->edNA002->DataField().isEmpty(), !c.GroupCShown);
        window->close();
    }
}

TEST_F(SingleWindow, TheColourMenuFiltersTheListByTheChosenCondition) {
    // The program's own setting decides: none for all programs (the demo's `appserver init` gives DS one).
    site.Exec("DELETE FROM USERDEFINE WHERE PROGRAM='********************' AND KIND='InputSettings003'");
    // Only the enabled gdHead component counts for the menu; the disabled gdHead component and the
    // edNA002 component are expected to add nothing.
    const std::string definition =
        "<colormanager><head>"
        "<component name=\"gdHead\" enable=\"Y\">"
        "<condition value=\"PALNA.NA001='01'\" colorx=\"0\" bkcolor=\"255\" msg=\"first\"/>"
        "<condition value=\"PALNA.NA001 IN ('02','03')\" colorx=\"16777215\" bkcolor=\"32768\" msg=\"others\"/>"
        "</component>"
        "<component name=\"gdHead\" enable=\"N\"><condition value=\"1=1\" msg=\"off\"/></component>"
        "<component name=\"edNA002\" enable=\"Y\"><condition value=\"1=1\" msg=\"edit\"/></component>"
        "</head></colormanager>";
    site.Exec("DELETE FROM ADMNH WHERE NH001='ROVI18'");
    // ReplaceAll doubles the single quotes of the definition, so it can sit inside an SQL string
    // literal.
    site.Exec("INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '', '" + ReplaceAll(definition, "'", "''") + "')");
    // A template; %s is later replaced with True to switch colour management on for this program
    // and user.
    const std::string colours = "INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) "
                                "VALUES ('DEMO', 'DS', 'ROVI18', 'InputSettings003', "
                                "'<InputSettings003><IsColorManage>%s</IsColorManage></InputSettings003>')";
    Answers answers;
    {
        // No setting row has been written for this program yet, so colour management is off and
        // its button is hidden.
        TfrmIdentitySingle* plain = Start(0, Variant(), "1=1");
        EXPECT_FALSE(plain->btnColorQuery->isVisibleTo(plain)) << "colour management is off";
        plain->close();
    }
    site.Exec(ReplaceAll(colours, "%s", "True"));
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    ASSERT_TRUE(window->btnColorQuery->isVisibleTo(window));
    ASSERT_EQ(window->pmColorCondition->actions().size(), 2) << "only the enabled conditions of gdHead";
    EXPECT_EQ(window->pmColorCondition->actions()[1]->objectName(), "mnuColor1");
    EXPECT_EQ(window->pmColorCondition->actions()[1]->text(), "others");
    EXPECT_TRUE(window->btnColorQuery->isEnabled());

    // The others condition covers 02 and 03, so two rows remain, while the query's own condition
    // stays 1=1.
    window->pmColorCondition->actions()[1]->trigger();
    EXPECT_EQ(window->Main().RecordCount(), 2);
    EXPECT_EQ(window->CurrentCondition, "1=1") << "the filter leaves the query's own condition";
    window->pmColorCondition->actions()[0]->trigger();
    EXPECT_EQ(window->Main().RecordCount(), 1);
    EXPECT_TRUE(window->pmColorCondition->actions()[0]->isChecked());
    EXPECT_FALSE(window->pmColorCondition->actions()[1]->isChecked()) << "exactly one condition is chosen";
    EXPECT_EQ(window->pgHead->currentWidget(), window->tbsBrowse);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();

    Press(window, Qt::Key_F7);
    EXPECT_FALSE(window->btnColorQuery->isEnabled()) << "no filtering while editing";
    answers.queue = {ui::mrOk};
    Press(window, Qt::Key_Escape);

    // A condition the server refuses is told, and the list keeps the condition it had.
    window->ColourConditions.Items[0].Value = "NOSUCHCOLUMN=1";
    window->pmColorCondition->actions()[0]->trigger();
    EXPECT_TRUE(answers.Saw("颜色筛选出错！！"));
    EXPECT_EQ(window->Main().RecordCount(), 3);
}

// The colour filter dialog, driven from the keyboard: the ticked conditions filter the list, Esc leaves
// it, and clearing "启用颜色管理" switches the colours off at once and for all programs.
TEST_F(SingleWindow, TheColourFilterDialogReloadsTheListWithTheTickedConditions) {
    // The third condition has a colour that cannot be read and an empty background, so its box
    // gets no colour.
    const std::string definition =
        "<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
        "<condition value=\"PALNA.NA001='01'\" colorx=\"0\" bkcolor=\"255\" msg=\"first\"/>"
        "<condition value=\"PALNA.NA001 IN ('02','03')\" colorx=\"16777215\" bkcolor=\"32768\" msg=\"others\"/>"
        "<condition value=\"PALNA.NA001='03'\" colorx=\"x\" bkcolor=\"\" msg=\"plain\"/>"
        "</component></head></colormanager>";
    site.Exec("DELETE FROM ADMNH WHERE NH001='ROVI18'");
    site.Exec("INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '', '" + ReplaceAll(definition, "'", "''") + "')");
    site.Exec("INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
              "('DEMO', 'DS', 'ROVI18', 'InputSettings003', "
              "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    ASSERT_EQ(window->Main().RecordCount(), 3);
    ASSERT_NE(window->ColourQueryForm, nullptr);

    // Each step presses keys in the dialog as the clerk would, then answers what the dialog answered.
    std::function<void(TColorQBEForm&)> clerk;
    int runs = 0;
    // Stands in for the dialog's modal run: it shows the dialog, lets the current clerk step press
    // keys, hides it and returns the dialog's result.
    ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        auto* filter = dynamic_cast<TColorQBEForm*>(&dialog);
        EXPECT_NE(filter, nullptr);
        ++runs;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        if (filter && clerk) {
            clerk(*filter);
        }
        dialog.hide();
        return dialog.result();
    });
    // Sends one key click straight to the given widget, whatever has the focus.
    const auto press = [](QWidget* at, int key) { QTest::keyClick(at, static_cast<Qt::Key>(key)); };

    clerk = [&](TColorQBEForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), U("颜色筛选"));
        ASSERT_EQ(dialog.Boxes.size(), 3u);
        EXPECT_EQ(dialog.Boxes[1]->objectName(), "chkColor1");
        EXPECT_EQ(dialog.Boxes[1]->geometry().topLeft(), QPoint(20, 25));
        // The packed background 32768 is expected to show as green 128, and the text colour
        // 16777215 as white.
        EXPECT_EQ(dialog.Boxes[1]->Color(), QColor(0, 128, 0)) << "the box shows the condition's background";
        EXPECT_EQ(dialog.Boxes[1]->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_FALSE(dialog.Boxes[2]->Color().isValid()) << "a colour that cannot be read is left out";
        EXPECT_TRUE(dialog.IsColourManageOn());
        EXPECT_TRUE(dialog.boxMain->isEnabled());
        ASSERT_EQ(QApplication::focusWidget(), dialog.Boxes[0]);
        // Tab moves from the first box to the second, Space ticks it and Return accepts the
        // dialog.
        press(dialog.Boxes[0], Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog.Boxes[1]);
        press(dialog.Boxes[1], Qt::Key_Space);
        press(dialog.Boxes[1], Qt::Key_Return);
    };
    window->btnColorQuery->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window->Main().RecordCount(), 2) << "the list shows the rows of the ticked condition";
    EXPECT_TRUE(window->ColourConditions.Items[1].Checked);
    EXPECT_TRUE(window->pmColorCondition->actions()[1]->isChecked()) << "the menu shows the same choice";
    EXPECT_EQ(window->CurrentCondition, "1=1");

    // Esc: nothing changes, whatever was ticked.
    clerk = [&](TColorQBEForm& dialog) {
        EXPECT_TRUE(dialog.Boxes[1]->Checked()) << "the dialog shows the window's ticks";
        press(dialog.Boxes[0], Qt::Key_Space);
        press(dialog.Boxes[0], Qt::Key_Escape);
    };
    window->btnColorQuery->click();
    EXPECT_EQ(window->Main().RecordCount(), 2);
    EXPECT_FALSE(window->ColourConditions.Items[0].Checked);

    // Clearing the switch unticks and disables the boxes; OK switches the colours off and stores it.
    clerk = [&](TColorQBEForm& dialog) {
        dialog.chkColorManage->setFocus();
        press(dialog.chkColorManage, Qt::Key_Space);
        EXPECT_FALSE(dialog.boxMain->isEnabled());
        EXPECT_FALSE(dialog.Boxes[1]->Checked());
        press(dialog.chkColorManage, Qt::Key_Return);
    };
    window->btnColorQuery->click();
    EXPECT_FALSE(window->IsColorManage());
    EXPECT_FALSE(window->btnColorQuery->isVisibleTo(window));
    EXPECT_EQ(window->Main().RecordCount(), 3) << "the list comes back without the colour filter";
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='DS' AND PROGRAM='********************' "
                         "AND KIND='InputSettings003' AND CONTENT LIKE '%<IsColorManage>False</IsColorManage>%'"),
              1)
        << "stored for all programs";
    // A window started afterwards reads the all-programs row, so colours stay off for it.
    TfrmIdentitySingle* next = Start(0, Variant(), "1=1");
    EXPECT_FALSE(next->IsColorManage()) << "the program's own setting does not bring the colours back";
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

TEST_F(SingleWindow, TheBrowseGridPaintsTheRowsThatMeetAColourCondition) {
    const std::string definition =
        "<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
        "<condition value=\"PALNA.NA001='01'\" colorx=\"255\" bkcolor=\"255\" msg=\"first\"/>"
        "</component></head></colormanager>";
    // Colour 255 for both text and background is expected to paint the 01 row red.
    site.Exec("DELETE FROM ADMNH WHERE NH001='ROVI18'");
    site.Exec("INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '', '" + ReplaceAll(definition, "'", "''") + "')");
    site.Exec("INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
              "('DEMO', 'DS', 'ROVI18', 'InputSettings003', "
              "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    // Resizing and processing events lays the grid out before its viewport is grabbed.
    window->resize(700, 400);
    QApplication::processEvents();
    auto* grid = window->gdHead;
    const QImage image = grid->viewport()->grab().toImage();
    int code = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // The loop keeps the last column whose field is NA001, or -1 when there is none.
        code = grid->Model().FieldOf(c) && grid->Model().FieldOf(c)->FieldName() == "NA001" ? c : code;
    }
    ASSERT_GE(code, 0);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, code));
        const bool first = grid->Model().DisplayText(row, code) == "01";
        // The pixel just inside the top right corner of the cell shows the background, away from
        // the text.
        EXPECT_EQ(image.pixelColor(cell.right() - 1, cell.top() + 1) == QColor(255, 0, 0), first) << row;
        QColor background = Qt::white;
        QColor text = Qt::black;
        // When the text colour equals the background, the hook uses the complement: red 255,0,0
        // gives 0,255,255.
        grid->OnCalcCellColors(*grid, row, code, background, text);
        if (first) {
            EXPECT_EQ(text, QColor(0, 255, 255)) << "red on red reads in the complement";
        }
    }
    EXPECT_TRUE(answers.texts.empty());
}

TEST_F(SingleWindow, TheCalculatorWritesItsResultIntoTheEditedField) {
    Answers answers;
    std::string startedWith;
    pickers->Calculate = [&](std::string& expression) {
        startedWith = expression;
        expression = "12.5";
        return true;
    };
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    window->edNA002->setFocus();
    // In Browse the calculator leaves the field as it was.
    window->miCacl->trigger();
    EXPECT_EQ(window->Main().FieldByName("NA002").AsString(), test::Gb("临时员工")) << "not in Browse";
    Press(window, Qt::Key_F7);
    window->edNA002->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->edNA002);
    window->miCacl->trigger();
    EXPECT_EQ(startedWith, test::Gb("临时员工")) << "the calculator starts from the field's value";
    EXPECT_EQ(window->Main().FieldByName("NA002").AsString(), "12.5");
}

TEST_F(SingleWindow, EnterOnTheLastControlOfTheLastEditPageSaves) {
    Answers answers;
    TfrmIdentitySingle* window = Start();
    ASSERT_FALSE(window->LastControl.isNull());
    Press(window, Qt::Key_F5);
    // NA002 is typed before NA001, so the focus ends on the NA001 edit, not on the last control.
    Type(window->edNA002, "enter");
    Type(window->edNA001, "Z4");
    Press(window, Qt::Key_Return);
    EXPECT_EQ(Count("NA001='Z4'"), 0) << "Enter on an earlier control moves on";
    // Only Return on LastControl saves; the check above showed that Return on an earlier control
    // does not.
    window->LastControl->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->LastControl.data());
    Press(window, Qt::Key_Return);
    EXPECT_EQ(Count("NA001='Z4' AND NA002='enter'"), 1);
}

TEST_F(SingleWindow, TheVoucherFormatMenuMarksAndStoresTheWorkstationsDefaultPerRecord) {
    // The WARRANT row adds a format for report program ROVR18, which the menu then lists.
    site.Exec("INSERT INTO WARRANT (NT001, NT002, NT003) VALUES ('ROVR18', '简式格式', '')");
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    window->PrintProgramID = "ROVR18";
    // The file is read again through a fresh TUserDefIni after each change, so the checks see what
    // was written to disk.
    const TUserDefIni stored(site.ClientFolder() + "UserDef.ini");
    auto checked = [&] {
        QStringList names;
        for (QAction* item : window->miVoucherFormats->actions()) {
            if (item->isChecked()) {
                names << item->text();
            }
        }
        return names;
    };
    auto item = [&](const char* caption) {
        for (QAction* action : window->miVoucherFormats->actions()) {
            if (action->text() == U(caption)) {
                return action;
            }
        }
        return static_cast<QAction*>(nullptr);
    };
    // Ctrl+E goes to the last record, 03, and Ctrl+P to the one before it, 02.
    Press(window, Qt::Key_E, Qt::ControlModifier); // record 03
    Press(window, Qt::Key_P, Qt::ControlModifier); // record 02
    ASSERT_EQ(window->Main().FieldByName("NA001").AsString(), "02");
    // MenuItem1Click builds the format menu and marks the stored default of the current record, so
    // it is called again after each move.
    window->MenuItem1Click();
    ASSERT_EQ(window->miVoucherFormats->actions().size(), 2);
    EXPECT_TRUE(checked().isEmpty()) << "no default yet";

    // Refused, then accepted: only the accepted answer marks and stores the format for record 02.
    answers.queue = {ui::mrCancel};
    item("简式格式")->trigger();
    EXPECT_TRUE(checked().isEmpty());
    EXPECT_TRUE(answers.Saw("将格式[简式格式]设为本机默认格式?"));
    item("简式格式")->trigger();
    EXPECT_EQ(checked(), QStringList{U("简式格式")});
    EXPECT_EQ(TUserDefIni(stored.FileName()).GetDefault("ROVR18", "02"), test::Gb("简式格式"));

    // Another record has no default; record 02 shows its own again.
    Press(window, Qt::Key_H, Qt::ControlModifier);
    window->MenuItem1Click();
    EXPECT_TRUE(checked().isEmpty());
    Press(window, Qt::Key_N, Qt::ControlModifier);
    window->popPrintPopup();
    window->MenuItem1Click();
    EXPECT_EQ(checked(), QStringList{U("简式格式")});

    // Clicking the default asks to cancel it and removes it.
    item("简式格式")->trigger();
    EXPECT_TRUE(answers.Saw("是否要取消本机默认格式?"));
    EXPECT_TRUE(checked().isEmpty());
    EXPECT_EQ(TUserDefIni(stored.FileName()).GetDefault("ROVR18", "02"), TUserDefIni::kNone);
}

TEST_F(SingleWindow, LinkedCellsAreBlueAndUnderlinedAndCarryTheHintWhileBrowsing) {
    Answers answers;
    // Colour management off, so that only the links colour the cells.
    site.Exec("DELETE FROM USERDEFINE WHERE PROGRAM='********************' AND KIND='InputSettings003'");
    site.Exec(
        "INSERT INTO ADMMR VALUES ('ROVI18', 'link', '', 'NA001', 'NA001', 'ROVI19', 'NB001', 'NB001', '', "
        "'', '1')");
    TfrmIdentitySingle* window = Start(0, Variant(), "1=1");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    auto* grid = window->gdHead;
    int linked = -1;
    int plain = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const data::Field* field = grid->FieldOfColumn(c);
        if (field && field->FieldName() == "NA001") {
            linked = c;
        } else if (field && field->FieldName() == "NA002") {
            plain = c;
        }
    }
    ASSERT_GE(linked, 0);
    ASSERT_GE(plain, 0);
    struct Look {
        QColor Text;
        bool Underlined;
    };
    // Calls the grid's colour and font hooks directly for row 0 of the given column, starting from
    // black text on white.
    auto look = [&](int column) {
        QColor background = Qt::white;
        QColor text = Qt::black;
        QFont font;
        grid->OnCalcCellColors(*grid, 0, column, background, text);
        grid->OnCalcCellFont(*grid, 0, column, font);
        return Look{text, font.underline()};
    };
    EXPECT_EQ(look(linked).Text, QColor(Qt::blue));
    EXPECT_TRUE(look(linked).Underlined);
    EXPECT_EQ(look(plain).Text, QColor(Qt::black));
    EXPECT_FALSE(look(plain).Underlined);

    // Moving over the linked cell gives the hint; Ctrl arms the link with the hand cursor.
    const QPoint over = grid->visualRect(grid->model()->index(1, linked)).center();
    // Sends a plain mouse move to the viewport, carrying the given modifiers.
    auto move = [&](QPoint at, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          modifiers);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    move(over, Qt::NoModifier);
    EXPECT_EQ(grid->toolTip(), U("按住CTRL并单击鼠标以跟踪链接"));
    EXPECT_FALSE(window->LinkArmed);
    move(over, Qt::ControlModifier);
    EXPECT_TRUE(window->LinkArmed);
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Releasing Ctrl disarms the link.
    QTest::keyRelease(grid, Qt::Key_Control);
    EXPECT_FALSE(window->LinkArmed) << "releasing Ctrl disarms the link";
    // Moving over the plain NA002 cell with Ctrl held gives no hint and does not arm anything.
    move(grid->visualRect(grid->model()->index(1, plain)).center(), Qt::ControlModifier);
    EXPECT_TRUE(grid->toolTip().isEmpty());
    EXPECT_FALSE(window->LinkArmed);

    // While editing, links are plain cells.
    Press(window, Qt::Key_F7);
    EXPECT_FALSE(look(linked).Underlined);
}

TEST_F(SingleWindow, F11PutsThePickedCharacterIntoAListedFieldOnlyWhileEditing) {
    struct Case {
        const char* Name;
        const char* PickerFields;
        bool Editing;
        bool Written;
    };
    // Field names are compared without regard to case, and while browsing nothing is written; the
    // picker should open only in the two cases that write.
    const Case cases[] = {
        {"listed field while editing", "cdsMain:NA002", true, true},
        {"field the list does not name", "cdsMain:NA003", true, false},
        {"no picker fields", "", true, false},
        {"names in another case", "CDSMAIN:na002", true, true},
        {"browsing", "cdsMain:NA002", false, false},
    };
    std::vector<int> kinds;
    // Returns the same character for every call and records the kind each call was made with.
    pickers->PickCharacter = [&](int kind) {
        kinds.push_back(kind);
        return std::string("★");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Answers answers;
        TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
        // Set after Start, so it replaces whatever list the window started with.
        window->PickerFields = c.PickerFields;
        if (c.Editing) {
            Press(window, Qt::Key_F7);
            window->edNA002->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), window->edNA002);
        }
        Press(window, Qt::Key_F11);
        EXPECT_EQ(window->Main().FieldByName("NA002").AsString(), c.Written ? test::Gb("★") : test::Gb("临时员工"));
        EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
        if (c.Editing) {
            // Escape in Edit asks before discarding; the queued OK discards, so the close meets no
            // unsaved changes.
            answers.queue = {ui::mrOk};
            Press(window, Qt::Key_Escape);
        }
        window->close();
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 2})) << "the picker opens, with kind 2, only for a listed field";
}

// A document service that answers CheckOut from a table, and records what it was asked.
class ScriptedDocuments : public DispatchObject {
public:
    ScriptedDocuments() : DispatchObject("ZivI.DMSClass1") {
        // Records argument 0, element 2, then "|", then element 1, for example "DOC-1|R"; a
        // negative Answer returns before any path is written.
        DefineMethod("CheckOut", [this](Args& args) {
            Asked.push_back(VarToStr(args.at(0).At(2)) + "|" + VarToStr(args.at(0).At(1)));
            if (Answer < 0) {
                return Variant(Answer);
            }
            // On success the checked-out path goes back through the second argument, built from
            // the item as /tmp/checked-out/<item>.pdf.
            args.at(1) = VarArrayOf({Variant("/tmp/checked-out/" + VarToStr(args.at(0).At(2)) + ".pdf")});
            return Variant(Answer);
        });
    }
    int Answer = 0;
    std::vector<std::string> Asked;
};

// F10 looks the picker field's item up and opens its managed document, checked out for reading;
// an unknown item or a document the service does not have opens nothing.
TEST_F(SingleWindow, F10OpensTheManagedDocumentOfThePickerFieldsItem) {
    site.Exec("INSERT INTO INVMB (MB001, MB002, MB003) VALUES ('DOC-1', 'Drawing', '')");
    auto documents = std::make_shared<ScriptedDocuments>();
    // The factory returns the same scripted object each time, so Answer and Asked are shared
    // across the cases.
    RegisterOleObject(contract::attachments::DocumentServiceClass, [documents] { return documents; });
    std::vector<std::string> opened;
    // Records each path that would be opened, instead of opening it.
    const ScopedDocumentOpener opener([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    struct Case {
        const char* Item;
        int Answer;
        bool Opens;
    };
    // A known item with success opens; an unknown item asks the service nothing; a known item with
    // -1 is asked but opens nothing.
    for (const Case& c : {Case{"DOC-1", 0, true}, Case{"NOPE", 0, false}, Case{"DOC-1", -1, false}}) {
        SCOPED_TRACE(c.Item);
        opened.clear();
        documents->Answer = c.Answer;
        TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
        window->PickerFields = "cdsMain:NA003";
        // The item is written straight into the dataset and posted, with no edit state on the
        // window.
        window->Main().Edit();
        window->Main().FieldByName("NA003").SetAsString(c.Item);
        window->Main().Post();
        EXPECT_EQ(window->ViewDocument(), c.Opens);
        EXPECT_EQ(opened, c.Opens ? std::vector<std::string>{"/tmp/checked-out/DOC-1.pdf"} : std::vector<std::string>{});
        // The posted change is dropped before closing, so the next case starts from the record as
        // stored.
        window->Main().CancelUpdates();
        window->close();
    }
    // Only the first and third cases reach CheckOut, so two calls are recorded.
    EXPECT_EQ(documents->Asked, (std::vector<std::string>{"DOC-1|R", "DOC-1|R"})) << "an unknown item asks nothing";
    UnregisterOleObject(contract::attachments::DocumentServiceClass);
}

// The same window with its module reaching `appserver serve` over the network.
class SingleWindowOverNetwork : public SingleWindow {
  protected:
    SingleWindowOverNetwork() : SingleWindow(test::Transport::Tcp) {}
};

TEST_F(SingleWindowOverNetwork, ASaveWhileTheServerIsDownKeepsTheEditAndSucceedsOnceItIsBack) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    ASSERT_EQ(window->Main().RecordCount(), 1);
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    Type(window->edNA002, "断线员工");

    // With the server stopped the save cannot go through; the window must keep the edit and the
    // typed text.
    site.StopServer();
    Press(window, Qt::Key_F12);
    ASSERT_FALSE(answers.texts.empty()) << "the failed save is told";
    EXPECT_TRUE(answers.Saw("存档失败!")) << answers.texts.back();
    // In the clerk's language, with the technical reason below it for whoever looks after the server.
    EXPECT_TRUE(answers.Saw("无法连接应用服务器 127.0.0.1:")) << answers.texts.back();
    EXPECT_TRUE(answers.Saw("窗口中的资料没有丢失")) << answers.texts.back();
    EXPECT_TRUE(answers.Saw("Cannot reach the application server at 127.0.0.1:")) << answers.texts.back();
    EXPECT_EQ(window->State(), TEditState::Edit);
    EXPECT_TRUE(window->LastSaveFailed);
    EXPECT_EQ(window->Main().FieldByName("NA002").AsString(), test::Gb("断线员工"));
    EXPECT_EQ(window->edNA002->text(), U("断线员工"));
    EXPECT_EQ(Count("NA001='02' AND NA002='断线员工'"), 0);

    site.StartServer();
    // Earlier messages are cleared, so the check after the second save sees only the messages it
    // raised.
    answers.texts.clear();
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_FALSE(window->LastSaveFailed);
    EXPECT_EQ(Count("NA001='02' AND NA002='断线员工'"), 1);
}

// With two servers of the company, the status bar names the one in use: the first, and after it
// stopped the second, which took over the save.
TEST_F(SingleWindowOverNetwork, TheStatusBarNamesTheServerThatTookOver) {
    // A second server on another loopback address, same port, serves the same folder.
    host::ServedFolder second(site.dir.Folder() + "server/", "127.0.0.2", site.Port);
    // The client configuration lists both hosts, so a connection can move to the second once the
    // first stops.
    site.WriteClientConfig("localhost;127.0.0.2", site.Port);
    const std::string port = std::to_string(site.Port);
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    // Status field 4 shows the host in use, then " - ", then the port.
    EXPECT_EQ(window->StatusText(4), "127.0.0.1 - " + port);

    site.StopServer();
    Press(window, Qt::Key_F7);
    Type(window->edNA002, "接手员工");
    Press(window, Qt::Key_F12);
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(Count("NA001='02' AND NA002='接手员工'"), 1);
    EXPECT_EQ(window->StatusText(4), "127.0.0.2 - " + port);
}

// The amount UDF51 of PALNA is declared NUMERIC(5,2) and shows two decimals (decimal kind 2).
class SingleWindowNumbers : public SingleWindow {
  protected:
    SingleWindowNumbers() {
        // The NUMFD row gives UDF51 of PALNA precision 5 and scale 2, so the limits are plus and
        // minus 999.99.
        site.Exec("INSERT INTO NUMFD (FD001, FD002, FD003, FD004) VALUES ('PALNA', 'UDF51', 5, 2)");
        // prepare runs for every Start, so edUDF51 always points at the edit of the newest window.
        prepare = [this](TfrmIdentitySingle& window) {
            edUDF51 = AddNumberEdit(window, "UDF51");
            window.SingleModule()->NumberDisplay.SetDecimalKindFields(2, "cdsMain:UDF51");
        };
    }
    ui::DBEdit* edUDF51 = nullptr;
};

TEST_F(SingleWindowNumbers, ATypedNumberOutsideItsColumnIsRefusedAndTheRecordStaysInEdit) {
    struct Case {
        const char* Typed;
        const char* Message; // empty: accepted
        double Stored;
    };
    // "1,2.345" loses its separator, giving 12.345, which rounds to 12.35; "999.995" rounds to
    // 1000.00, which is past 999.99.
    const Case cases[] = {
        {"1000", "UDF51 不可大于 999.99!", 0},
        {"-1000", "UDF51 不可小于 -999.99!", 0},
        {"999.99", "", 999.99},
        {"1,2.345", "", 12.35}, // separators dropped, rounded to the kind's two decimals
        {"999.995", "UDF51 不可大于 999.99!", 0}, // rounds up past the limit
    };
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        // A fresh Answers per case; its OK answers the discard prompt raised by the Escape at the
        // end.
        Answers answers({ui::mrOk});
        Press(window, Qt::Key_F7);
        ASSERT_EQ(window->State(), TEditState::Edit);
        Type(edUDF51, c.Typed);
        // Moving the focus writes the text into the field, which is where the range is checked.
        window->edNA002->setFocus(); // leaving the field writes what was typed
        if (*c.Message == '\0') {
            EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
        } else {
            EXPECT_TRUE(answers.Saw(c.Message)) << (answers.texts.empty() ? "" : answers.texts.back());
        }
        EXPECT_EQ(window->State(), TEditState::Edit);
        EXPECT_EQ(window->Main().State(), data::DataSetState::Edit);
        EXPECT_DOUBLE_EQ(window->Main().FieldByName("UDF51").AsFloat(), c.Stored);
        Press(window, Qt::Key_Escape); // discard, answered OK
        ASSERT_EQ(window->State(), TEditState::Browse);
    }
    // Every case was discarded, so no value of UDF51 reached the record.
    EXPECT_EQ(Count("NA001='02' AND UDF51 IS NOT NULL"), 0);
}

TEST_F(SingleWindowNumbers, DecimalsShowAsTheOptionsDialogSetsThemAndTheNumberIsSaved) {
    Answers answers;
    TfrmIdentitySingle* window = Start(0, Variant(), "NA001='02'");
    Press(window, Qt::Key_F7);
    Type(edUDF51, "12.5");
    Press(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(Count("NA001='02' AND UDF51=12.5"), 1);
    EXPECT_EQ(edUDF51->text(), "12.50") << "trailing zeros up to the kind's decimals";

    // The options dialog turns the trailing zeros of numbers off: the window shows the number again at once.
    QTimer::singleShot(0, window, [] {
        auto* dialog = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->pgMain->setCurrentWidget(dialog->tsDisplay);
        dialog->chkNumberAutoZero->setFocus();
        QTest::keyClick(dialog->chkNumberAutoZero, Qt::Key_Space);
        dialog->btnOK->setFocus();
        QTest::keyClick(dialog->btnOK, Qt::Key_Return);
    });
    window->miOptions->trigger();
    EXPECT_EQ(edUDF51->text(), "12.5");
    EXPECT_FALSE(window->SingleModule()->NumberDisplay.Settings.QuantityAutoZero);

    // A window opened later reads the setting when it starts.
    TfrmIdentitySingle* second = Start(0, Variant(), "NA001='02'");
    EXPECT_FALSE(second->SingleModule()->NumberDisplay.Settings.QuantityAutoZero);
    // The new window reads the setting when it starts and shows its saved 12.5 without trailing
    // zeros.
    EXPECT_EQ(edUDF51->text(), "12.5");
}

} // namespace
} // namespace corvane
