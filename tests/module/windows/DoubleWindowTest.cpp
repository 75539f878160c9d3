// The master-detail window driven by keys over the demo company, in process:
// a small program over the identity types with their lines (the identity-type
// data module) with one edit page and the line grid. Each test presses the
// keys a user would and checks the database afterwards.

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "module/query/QBEForm.h"
#include "module/windows/DoubleCF.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Responder.h"
#include "workcenter/HostServices.h"
#include "workcenter/MainWindow.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/platform/ui/GridTyping.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTest>
#include <QToolButton>

#include <deque>

namespace corvane {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class TfrmIdentityDouble : public TfrmDouble {
public:
    explicit TfrmIdentityDouble(TDataModuleClass moduleClass = [](QObject* owner, IDataModuleOwner* window) {
        return new TdmRovi18(owner, window);
    })
        : TfrmDouble(std::move(moduleClass)) {
        setObjectName(QStringLiteral("frmIdentityDouble"));
        resize(760, 520);
        edNA001 = Edit("edNA001", "NA001", 10);
        edNA002 = Edit("edNA002", "NA002", 40);
    }
    void InitSettings() override {
        TfrmDouble::InitSettings();
        Module().SetAutoNumber(false);
        Module().SetBodyAutoNumber(false);
    }
    TdmRovi18& Module() { return *static_cast<TdmRovi18*>(DataModule()); }
    ui::DBEdit* edNA001;
    ui::DBEdit* edNA002;

private:
    ui::DBEdit* Edit(const char* name, const char* field, int top) {
        return test::AddFieldEdit(tbsHead1, DoubleModule()->dsMain, name, field, top);
    }
};

// A data module whose second cursor on the lines can be refused, as the platform may refuse it.
class TdmCloneRefusing : public TdmRovi18 {
public:
    using TdmRovi18::TdmRovi18;
    bool RecloneBody() override { return !Refuse && TdmRovi18::RecloneBody(); }
    bool Refuse = false;
};

class TfrmCloneRefusing : public TfrmIdentityDouble {
public:
    TfrmCloneRefusing()
        : TfrmIdentityDouble([](QObject* owner, IDataModuleOwner* window) { return new TdmCloneRefusing(owner, window); }) {}
    TdmCloneRefusing& Refusing() { return *static_cast<TdmCloneRefusing*>(DataModule()); }
};

class DoubleWindow : public ::testing::Test {
protected:
    DoubleWindow() {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
    }
    ~DoubleWindow() override {
        for (const QPointer<TfrmIdentityDouble>& window : m_windows) {
            delete window.data();
        }
    }

    template <typename Window = TfrmIdentityDouble>
    Window* Start() {
        auto* window = test::MakeHostedWindow<Window>(
            site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(host)));
        m_windows.emplace_back(window);
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    static void Press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(window, key, mods);
    }
    static void Type(ui::DBEdit* edit, const char* utf8) {
        test::TypeInto(edit, U(utf8));
    }
    // Types into a cell of the current line of the line grid and leaves it with Enter.
    static void TypeCell(TfrmIdentityDouble* window, const char* field, const char* text) {
        test::TypeCell(*window->gdBody1, field, text);
    }
    long long Lines(const char* type) { return site.Count(std::string("SELECT COUNT(*) FROM PALNB WHERE NB001='") + type + "'"); }
    long long Types(const char* type) { return site.Count(std::string("SELECT COUNT(*) FROM PALNA WHERE NA001='") + type + "'"); }

    test::DemoSite site{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);

private:
    std::vector<QPointer<TfrmIdentityDouble>> m_windows;
};

TEST_F(DoubleWindow, KeysAddADocumentWithLinesSaveItAndDeleteALine) {
    test::MessageLog messages(ui::mrOk);
    TfrmIdentityDouble* window = Start();
    EXPECT_FALSE(window->btnConfirm->isEnabled());
    EXPECT_FALSE(window->miConfirm->isEnabled());
    // After the save the window stays on the saved document.
    window->IsKeepOnAdd = false;
    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    Type(window->edNA001, "Q1");
    Type(window->edNA002, "测试身份");
    window->gdBody1->setFocus();
    Press(window, Qt::Key_Insert, Qt::ControlModifier);
    TypeCell(window, "NB002", "A001");
    TypeCell(window, "NB005", "03");
    Press(window, Qt::Key_Insert, Qt::ControlModifier);
    TypeCell(window, "NB002", "D002");
    TypeCell(window, "NB005", "01");
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(Types("Q1"), 1);
    EXPECT_EQ(Lines("Q1"), 2);
    // A new line is stored with its stamps and its modification counter at 1.
    for (const char* condition : {"NB002='A001'", "NB005='03'", "NB006='2'", "NB008='1'", "CREATOR='DS'", "FLAG=1"}) {
        EXPECT_EQ(site.Count(std::string("SELECT COUNT(*) FROM PALNB WHERE NB001='Q1' AND NB002='A001' AND ") +
                             condition),
                  1)
            << condition;
    }
    ASSERT_EQ(window->State(), TEditState::Browse);
    // Ctrl+Delete in Browse does nothing.
    window->gdBody1->setFocus();
    const int lines = window->Module().cdsBody1.RecordCount();
    Press(window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(window->Module().cdsBody1.RecordCount(), lines);
    ASSERT_EQ(window->Module().cdsMain.FieldByName("NA001").AsString(), "Q1");

    // Edit: one share changed, one line deleted (the question answered Yes), saved.
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    window->Module().cdsBody1.First();
    TypeCell(window, "NB003", "12.5");
    window->Module().cdsBody1.Last();
    window->gdBody1->setFocus();
    Press(window, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(messages.Texts.size(), 1u);
    Press(window, Qt::Key_F12);
    ASSERT_EQ(messages.Texts.size(), 1u) << messages.Texts.back();
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(Lines("Q1"), 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='Q1' AND NB003=0.125"), 1);

    // Delete the document (the question answered OK): neither the type nor its lines stay.
    Press(window, Qt::Key_F8);
    EXPECT_EQ(Types("Q1"), 0);
    EXPECT_EQ(Lines("Q1"), 0);
}

struct BodyModeCase {
    int Mode;
    int Answer;      // the answer to the warning of mode 1
    bool Saved;
};

class DoubleWindowBodyModes : public DoubleWindow, public ::testing::WithParamInterface<BodyModeCase> {};

TEST_P(DoubleWindowBodyModes, ADocumentWithoutLinesIsRefusedOrWarnedByTheProgramKind) {
    const BodyModeCase c = GetParam();
    test::MessageLog messages(c.Answer);
    TfrmIdentityDouble* window = Start();
    window->BodyRequiredMode = c.Mode;
    Press(window, Qt::Key_F5);
    Type(window->edNA001, "Q2");
    Type(window->edNA002, "无单身");
    Press(window, Qt::Key_F12);
    EXPECT_EQ(Types("Q2"), c.Saved ? 1 : 0);
    ASSERT_EQ(messages.Texts.size(), c.Mode == 1 || c.Mode == 2 ? 1u : 0u);
    if (!messages.Texts.empty()) {
        EXPECT_NE(messages.Texts.front().find("单身没有资料"), std::string::npos) << messages.Texts.front();
    }
    if (!c.Saved) {
        // Nothing typed is lost: the document stays in Insert with its values.
        EXPECT_EQ(window->State(), TEditState::Insert);
        EXPECT_EQ(window->Module().cdsMain.FieldByName("NA001").AsString(), "Q2");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DoubleWindowBodyModes,
                         ::testing::Values(BodyModeCase{0, ui::mrOk, true}, BodyModeCase{2, ui::mrOk, false},
                                           BodyModeCase{1, 1, true}, BodyModeCase{1, ui::mrNo, false}),
                         [](const ::testing::TestParamInfo<BodyModeCase>& info) {
                             return "Mode" + std::to_string(info.param.Mode) + "Answer" +
                                    std::to_string(info.param.Answer);
                         });

TEST_F(DoubleWindow, LinkedLineCellsOfferTheirLinkWithCtrlWhileBrowsing) {
    site.Exec("INSERT INTO ADMMR (MR001, MR004, MR005) VALUES ('ROVI18', 'NB002', 'NB002')");
    TfrmIdentityDouble* window = Start();
    window->ApplyCondition(window->Module().cdsMain, "PALNA.NA001='01'", "");
    window->pgHead->setCurrentWidget(window->tbsHead1);
    QApplication::processEvents();
    ui::DBGrid& grid = *window->gdBody1;
    auto columnOf = [&](const char* field) {
        for (size_t c = 0; c < grid.Model().Columns().size(); ++c) {
            if (grid.Model().Columns()[c].FieldName == field) {
                return static_cast<int>(c);
            }
        }
        return -1;
    };
    auto moveOver = [&](const char* field, Qt::KeyboardModifiers mods) {
        const QPoint at = grid.visualRect(grid.Model().index(0, columnOf(field))).center();
        QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, mods);
        QApplication::sendEvent(grid.viewport(), &move);
    };
    const struct {
        const char* Field;
        Qt::KeyboardModifiers Mods;
        bool Hint;
        bool Armed;
    } cases[] = {
        {"NB002", Qt::ControlModifier, true, true},
        {"NB002", Qt::NoModifier, true, false},
        {"NB007", Qt::ControlModifier, false, false},
    };
    for (const auto& c : cases) {
        moveOver(c.Field, c.Mods);
        EXPECT_EQ(grid.viewport()->toolTip().isEmpty(), !c.Hint) << c.Field;
        EXPECT_EQ(window->LinkArmed, c.Armed) << c.Field;
    }
    EXPECT_EQ(grid.viewport()->toolTip(), QString());
    moveOver("NB002", Qt::NoModifier);
    EXPECT_EQ(grid.viewport()->toolTip(), U("按住CTRL并单击鼠标以跟踪链接"));
    // While the document is edited a cell is only a cell.
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    grid.viewport()->setToolTip(QString());
    moveOver("NB002", Qt::ControlModifier);
    EXPECT_FALSE(window->LinkArmed);
    EXPECT_EQ(grid.viewport()->toolTip(), QString());
}

TEST_F(DoubleWindow, RefreshShowsTheSavedDocumentThenTheDocumentsFromItsKeyOnward) {
    test::MessageLog messages(ui::mrOk);
    TfrmIdentityDouble* window = Start();
    window->IsKeepOnAdd = false;
    Press(window, Qt::Key_F5);
    Type(window->edNA001, "00");
    Type(window->edNA002, "刷新");
    window->gdBody1->setFocus();
    Press(window, Qt::Key_Insert, Qt::ControlModifier);
    TypeCell(window, "NB002", "A001");
    TypeCell(window, "NB005", "01");
    Press(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse) << (messages.Texts.empty() ? "" : messages.Texts.front());
    // The lines were saved with the key of their master, not with placeholders.
    EXPECT_EQ(Lines("00"), 1);
    data::ClientDataSet& main = window->Module().cdsMain;

    window->RefreshData();
    EXPECT_EQ(main.RecordCount(), 1);
    EXPECT_EQ(main.FieldByName("NA001").AsString(), "00");
    window->RefreshData();
    EXPECT_EQ(main.RecordCount(), site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001>='00'"));
    EXPECT_GT(main.RecordCount(), 1);
    // Within the query's own condition.
    ASSERT_NE(window->QueryForm(), nullptr);
    // An "or" of the query stays inside the query's condition.
    window->QueryForm()->CurrentCondition = "PALNA.NA001='01' or PALNA.NA001>='00'";
    main.First();
    ASSERT_TRUE(main.Locate("NA001", Variant("02")));
    window->RefreshData();
    EXPECT_EQ(main.RecordCount(), site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001>='02'"));
    EXPECT_EQ(main.FieldByName("NA001").AsString(), "02");

    // With the keep-on-add option a save leaves the refresh on the range.
    window->IsKeepOnAdd = true;
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    Type(window->edNA002, "改名");
    Press(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse);
    window->RefreshData();
    EXPECT_EQ(main.RecordCount(), site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001>='02'"));
}

TEST_F(DoubleWindow, CountersFollowThePageAndCtrlDeleteOnAnEmptyBodyDoesNothing) {
    test::MessageLog messages(ui::mrOk);
    TfrmIdentityDouble* window = Start();
    window->ApplyCondition(window->Module().cdsMain, "PALNA.NA001>='01'", "PALNA.NA001");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    EXPECT_EQ(window->StatusText(2), test::Gb("单头笔数"));
    EXPECT_EQ(window->StatusText(3), "1/" + std::to_string(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001>='01'")));
    window->pgHead->setCurrentWidget(window->tbsHead1);
    EXPECT_EQ(window->StatusText(2), test::Gb("单身笔数"));
    EXPECT_EQ(window->StatusText(3), "1/" + std::to_string(Lines("01")));
    window->Module().cdsBody1.Last();
    EXPECT_EQ(window->StatusText(3), std::to_string(Lines("01")) + "/" + std::to_string(Lines("01")));

    // A new document has no lines: entering them starts one, which counts among the lines. Ctrl+Delete
    // asks and removes it; on the body that is empty then it asks nothing and removes nothing.
    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    Type(window->edNA001, "Q7");
    window->gdBody1->setFocus();
    EXPECT_EQ(window->Module().cdsBody1.State(), data::DataSetState::Insert);
    EXPECT_EQ(window->StatusText(3), "1/1");
    Press(window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages.Texts.size(), 1u);
    ASSERT_TRUE(window->Module().cdsBody1.IsEmpty());
    messages.Texts.clear();
    Press(window, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_TRUE(window->Module().cdsBody1.IsEmpty());
    EXPECT_EQ(window->State(), TEditState::Insert);
    Press(window, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(window->StatusText(3), "1/1");
}

// Entering the lines while a document is added or edited posts the head and edits it again, and gives an
// empty document its first line; leaving them for the head posts the current line, drops an untouched new
// one, and keeps a line that misses a required field on the screen with the keyboard in the lines.
TEST_F(DoubleWindow, EnteringAndLeavingTheLinesPostTheHeadAndTheCurrentLine) {
    test::MessageLog messages(ui::mrOk);
    TfrmIdentityDouble* window = Start();
    data::ClientDataSet& main = window->Module().cdsMain;
    data::ClientDataSet& body = window->Module().cdsBody1;
    window->IsKeepOnAdd = false;
    // In browse nothing happens.
    window->ApplyCondition(main, "PALNA.NA001='01'", "");
    window->pgHead->setCurrentWidget(window->tbsHead1);
    window->gdBody1->setFocus();
    window->edNA002->setFocus();
    EXPECT_EQ(main.State(), data::DataSetState::Browse);
    EXPECT_EQ(body.State(), data::DataSetState::Browse);

    // Editing a document with lines: the current line stays current, no line is added.
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    const int lines = body.RecordCount();
    ASSERT_GE(lines, 2);
    body.SetRecNo(2);
    window->gdBody1->setFocus();
    EXPECT_EQ(main.State(), data::DataSetState::Edit);
    EXPECT_EQ(body.RecNo(), 2);
    EXPECT_EQ(body.RecordCount(), lines);
    EXPECT_EQ(body.State(), data::DataSetState::Browse);
    // Esc leaves the document (after asking) without a trace of the lines' visit.
    Press(window, Qt::Key_Escape);
    ASSERT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(body.RecordCount(), lines);
    messages.Texts.clear();

    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    // Without the head's key the lines cannot be entered: the user is told and goes back to the head.
    window->edNA002->setFocus();
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(QApplication::focusWidget(), window->gdBody1);
    EXPECT_TRUE(body.IsEmpty());
    EXPECT_EQ(window->State(), TEditState::Insert);
    messages.Texts.clear();
    Type(window->edNA001, "Q8");
    struct Step {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Cells; // typed into the current line, in the lines
        data::DataSetState LineState;                          // after the keyboard left for the head
        int Lines;                                              // posted lines then
        const char* Message;                                    // a part of the one message shown, or null
    };
    const Step steps[] = {
        {"an untouched new line is dropped", {}, data::DataSetState::Browse, 0, nullptr},
        {"a line without its item stays", {{"NB005", "03"}}, data::DataSetState::Insert, 0, "福利金编号"},
        {"the completed line is posted", {{"NB002", "A001"}}, data::DataSetState::Browse, 1, nullptr},
        {"entering a document with lines adds none", {}, data::DataSetState::Browse, 1, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        messages.Texts.clear();
        window->gdBody1->setFocus();
        // The head was posted for its key and is edited again.
        EXPECT_EQ(main.State(), data::DataSetState::Edit);
        EXPECT_EQ(main.FieldByName("NA001").AsString(), "Q8");
        for (const auto& [field, text] : step.Cells) {
            TypeCell(window, field, text);
        }
        window->edNA002->setFocus();
        EXPECT_EQ(body.State(), step.LineState);
        EXPECT_EQ(body.RecordCount(), step.Lines);
        if (step.Message) {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_NE(messages.Texts.front().find(step.Message), std::string::npos) << messages.Texts.front();
            EXPECT_EQ(QApplication::focusWidget(), window->gdBody1);
        } else {
            EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        }
    }
    messages.Texts.clear();
    Press(window, Qt::Key_F12);
    EXPECT_EQ(window->State(), TEditState::Browse) << (messages.Texts.empty() ? "" : messages.Texts.front());
    EXPECT_EQ(Lines("Q8"), 1);
}

TEST_F(DoubleWindow, TheHeadPagesKeepTheHeightTheUserGaveThem) {
    TfrmIdentityDouble* window = Start();
    window->SetCallKind(10);
    window->ApplyCondition(window->Module().cdsMain, "PALNA.NA001='01'", "");
    window->pgHead->setCurrentWidget(window->tbsHead1);
    window->pgHead->resize(window->pgHead->width(), 150);
    EXPECT_EQ(window->HeadPageHeight, 150);
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    EXPECT_NE(window->pgHead->height(), 150);
    window->pgHead->setCurrentWidget(window->tbsHead1);
    EXPECT_EQ(window->pgHead->height(), 150);
}

TEST_F(DoubleWindow, EnterAfterTheLastHeadFieldAndCtrlDownGoToTheLines) {
    test::MessageLog messages(ui::mrOk);
    TfrmIdentityDouble* window = Start();
    Press(window, Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    Type(window->edNA001, "Q5");
    ASSERT_NE(window->LastControl.data(), nullptr);
    window->LastControl->setFocus();
    Press(window, Qt::Key_Return);
    EXPECT_EQ(window->State(), TEditState::Insert) << "Enter does not save the document";
    EXPECT_EQ(QApplication::focusWidget(), window->gdBody1);
    EXPECT_EQ(Types("Q5"), 0);
    window->edNA001->setFocus();
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->gdBody1);
    EXPECT_TRUE(messages.Texts.empty());
}

// The notice of the current document goes to the work center's main window, which lists it with its
// sender; without that window the user is told and the window stays as it is.
TEST_F(DoubleWindow, TheNoticeOfADocumentReachesTheMessageCentreOrTellsThereIsNone) {
    for (const bool withWorkCenter : {true, false}) {
        SCOPED_TRACE(withWorkCenter ? "with the work center" : "without it");
        test::MessageLog messages(ui::mrOk);
        host::ProgramRunner runner(session, Variant(std::static_pointer_cast<Dispatch>(host)), {});
        std::unique_ptr<host::MainWindow> workCenter;
        if (withWorkCenter) {
            workCenter = std::make_unique<host::MainWindow>(session, runner);
            workCenter->show();
        }
        TfrmIdentityDouble* window = Start();
        window->setWindowTitle(U("身份类别维护"));
        window->ApplyCondition(window->Module().cdsMain, "PALNA.NA001='01'", "");
        ASSERT_TRUE(window->KTPager->isEnabled());
        window->KTPager->trigger();
        if (!withWorkCenter) {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_NE(messages.Texts.front().find("目标窗口没找到！"), std::string::npos) << messages.Texts.front();
            EXPECT_FALSE(window->isMinimized());
            continue;
        }
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        ASSERT_EQ(workCenter->Notices().size(), 1u);
        const host::Notice& notice = workCenter->Notices().front();
        EXPECT_EQ(notice.Sender.toStdString(), "身份类别维护");
        EXPECT_EQ(notice.Link.toStdString(), "pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01'");
        // The key line names the type's code as the company's layout labels it.
        EXPECT_NE(notice.Text.indexOf(U("类别代号 : 01")), -1) << notice.Text.toStdString();
        EXPECT_EQ(notice.Text.indexOf(U("&nbsp")), -1) << notice.Text.toStdString();
        // The list shows the notice, selected, and the panel beside it reads it whole.
        ASSERT_EQ(workCenter->Messages()->rowCount(), 1);
        EXPECT_EQ(workCenter->Messages()->item(0, 1)->text(), U("身份类别维护"));
        EXPECT_EQ(workCenter->Messages()->currentRow(), 0);
        EXPECT_NE(workCenter->MessageView()->toPlainText().indexOf(U("类别代号 : 01")), -1);
        // Ctrl+M takes the keyboard to the list.
        QApplication::setActiveWindow(workCenter.get());
        QTest::keyClick(workCenter.get(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), workCenter->Messages());
        EXPECT_TRUE(window->isMinimized());
    }
}

// What the message centre reads from a notice: the title before "$$", the document's address, and the
// text without its markup; a message that is not a notice, or not in the expected code page, is still shown.
TEST(MessageCentre, ReadsTheTitleTheLinkAndTheTextOfANotice) {
    struct Case {
        const char* Name;
        std::string Data;
        std::string CodePage;
        const char* Title;
        const char* Link;
        const char* Text;
    };
    const Case cases[] = {
        {"a notice of two keys",
         MessageCentreNotice(test::Gb("身份类别维护"), "DEMO", "ROVI18", "PALNA.NA001='01' and PALNA.NA002='A'",
                             {{test::Gb("类别代号"), "01"}, {test::Gb("身份名称"), "A"}}),
         "936", "身份类别维护", "pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01' and PALNA.NA002='A'",
         "类别代号 : 01"},
        {"plain text", test::Gb("请审核"), "936", "", "", "请审核"},
        {"an unknown code page", "Pendex:T$$<p>x</p>", "no-such-page", "T", "", "x"},
        {"empty", "", "936", "", "", ""},
    };
    for (const Case& c : cases) {
        const host::Notice notice = host::ReadNotice(QByteArray::fromStdString(c.Data), c.CodePage);
        EXPECT_EQ(notice.Title.toStdString(), c.Title) << c.Name;
        EXPECT_EQ(notice.Link.toStdString(), c.Link) << c.Name;
        EXPECT_NE(notice.Text.indexOf(U(c.Text)), -1) << c.Name << ": " << notice.Text.toStdString();
    }
}

struct RangeCase {
    const char* Name;
    std::vector<TRefreshKey> Keys;
    int SqlType;
    const char* Condition;
};

class RefreshRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RefreshRange, ComparesTheKeysFromTheCurrentDocumentOnward) {
    EXPECT_EQ(RefreshRangeCondition(GetParam().Keys, GetParam().SqlType), GetParam().Condition);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RefreshRange,
    ::testing::Values(
        RangeCase{"TwoTextKeysRpad",
                  {{"PALNA.NA001", "01", false, 2}, {"PALNA.NA002", "AB", false, 4}},
                  1,
                  "PALNA.NA001='01' and PALNA.NA002>='AB' and "
                  "RPAD(PALNA.NA001,2,' ')||RPAD(PALNA.NA002,4,' ')>='01AB  ' and "},
        RangeCase{"TwoTextKeysPlus",
                  {{"PALNA.NA001", "01", false, 2}, {"PALNA.NA002", "AB", false, 4}},
                  0,
                  "PALNA.NA001='01' and PALNA.NA002>='AB' and PALNA.NA001+PALNA.NA002>='01AB  ' and "},
        RangeCase{"ANumericKeyDropsTheCombinedText",
                  {{"DOC.NO", "5", true, 0}, {"DOC.SEQ", "A", false, 3}},
                  1,
                  "DOC.NO=5 and DOC.SEQ>='A' and "},
        RangeCase{"OneQuotedTextKey",
                  {{"NA001", "O'", false, 2}},
                  0,
                  "NA001>='O''' and NA001>='O''' and "}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.Name); });

TEST(MessageCentreNotice, LinksTheDocumentAndListsItsKeys) {
    EXPECT_EQ(MessageCentreNotice("Types", "DEMO", "ROVI18", "PALNA.NA001='01'", {{"Type", "01"}, {"Line", "7"}}),
              "Pendex:Types$$<font size=\"2\"><p>&nbsp</p> "
              "<A href=\"pendex://Zenfor/DEMO/ROVI18/query/PALNA.NA001='01'\">"
              "<p><p>Type : 01</p>Line : 7</p></font></A>");
}

TEST(DoubleWindowStamps, CodePage437ShowsTheEnglishStamps) {
    EXPECT_STREQ(TfrmDouble::StampNames("437")[0], "CONFIRM_ENG");
    EXPECT_STREQ(TfrmDouble::StampNames("437")[2], "NOGOOD_ENG");
    EXPECT_STREQ(TfrmDouble::StampNames("936")[1], "INVALID");
}

TEST_F(DoubleWindow, ARefusedLineCursorStopsAddAndEditWithItsError) {
    test::MessageLog messages(ui::mrOk);
    auto* window = Start<TfrmCloneRefusing>();
    window->Refusing().Refuse = true;
    for (const int key : {Qt::Key_F5, Qt::Key_F7}) {
        SCOPED_TRACE(key);
        window->ApplyCondition(window->Module().cdsMain, "", "");
        messages.Texts.clear();
        Press(window, key);
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_EQ(messages.Texts.front(), "Copy Body Clone Error!!");
        // Without the cursor the lines could be neither numbered nor checked: the command is undone.
        EXPECT_EQ(window->State(), TEditState::Browse);
    }
    window->Refusing().Refuse = false;
    Press(window, Qt::Key_F7);
    EXPECT_EQ(window->State(), TEditState::Edit);
}

TEST_F(DoubleWindow, TheCopyStaysHiddenInAProgramThatDoesNotOfferIt) {
    TfrmIdentityDouble* window = Start();
    window->ApplyCondition(window->Module().cdsMain, "", "");
    window->UpdateActions();
    EXPECT_FALSE(window->mnuCopy->isVisible());
    EXPECT_FALSE(window->mnuCopy->isEnabled());
    int dialogs = 0;
    const ui::ScopedDialogResponder none([&](QDialog&) {
        ++dialogs;
        return 0;
    });
    Press(window, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(window->State(), TEditState::Browse);
}

} // namespace
} // namespace corvane
