// The identity-type window started as the host starts it, on the demo
// company through the work center's services and an in-process application
// server: start-up from the host's array (identity, rights, caption), the
// failures of a short array and of missing data rights, help topics, the
// function keys and lookup requests, the company's layout document applied
// to the live window, the whole window in traditional Chinese, and the real
// plug-in creating it through its controller.

#include "module/boundary/DLLMTCtrller.h"
#include "module/programs/rovi18/Rovi18CF.h"
#include "module/query/QBEForm.h"
#include "module/windows/KtDialog.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"
#include "workcenter/HostServices.h"
#include "workcenter/Windows.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/Rovi18Fixture.h"
#include "tests/platform/ui/GridTyping.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include <algorithm>

#include <dlfcn.h>

namespace corvane {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Records which function-key handler ran for which control, and the lookup mode it ran in.
class RecordingWindow : public TfrmRovi18 {
public:
    void OnF2Key(int& key, QWidget* control) override {
        Record("F2", control);
        TfrmRovi18::OnF2Key(key, control);
        // The remark looks up an item, as a program's F2 handler does.
        if (control == edNA003) {
            LastLookup = Broker().F2Lookup("PALMB", "03", Variant(), "A0", false, false);
        }
    }
    Variant LastLookup;
    void OnF3Key(int& key, QWidget* control) override { Record("F3", control); TfrmRovi18::OnF3Key(key, control); }
    void OnF4Key(int& key, QWidget* control) override { Record("F4", control); TfrmRovi18::OnF4Key(key, control); }
    void OnF11Key(int& key, QWidget* control) override { Record("F11", control); TfrmRovi18::OnF11Key(key, control); }
    std::vector<std::string> Calls;

private:
    void Record(const char* key, QWidget* control) {
        Calls.push_back(std::string(key) + ":" + (control ? control->objectName().toStdString() : "-") + ":" +
                        std::to_string(LookupMode()));
    }
};

TEST_F(Rovi18Window, StartsFromTheHostArrayWithIdentityRightsAndCaption) {
    bool started = false;
    TfrmRovi18* window = Start(HostArray(), &started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    TBrokers& broker = window->Broker();
    EXPECT_EQ(broker.UserID, "DS");
    EXPECT_EQ(broker.CompanyID, "DEMO");
    EXPECT_EQ(broker.ProgramID, "ROVI18");
    EXPECT_EQ(broker.UserGroup, "ADMIN");
    EXPECT_EQ(window->DBName, "DEMO");
    EXPECT_EQ(VarToStr(window->HostContext), "");
    EXPECT_EQ(window->DateFormatType, 1);
    EXPECT_EQ(window->DateSeparator, "/");
    EXPECT_EQ(window->dm().DateSeparator, "/");
    EXPECT_EQ(window->PowerRights, PowerRightsFromText(",Y,Y,YYYYYYYYYYYY,YYYYYYY,YYYYYYY"));
    // The application server speaks the second SQL dialect (SQLite).
    EXPECT_EQ(window->SqlType, 1);
    EXPECT_EQ(window->Rights(), kAllRights);
    EXPECT_EQ(window->PrintProgramID, broker.PrintProgram);
    EXPECT_EQ(window->windowTitle(), U("身份类别维护[N]"));
    EXPECT_EQ(window->VersionStamp(), "20010723--2.1.1.0");
    EXPECT_EQ(window->LookupMode(), 0);
    EXPECT_TRUE(window->dm().cdsMain.Active());
    // Inside a host unless the module is an executable.
    EXPECT_TRUE(window->IsInHost());
    for (const auto& [file, inHost] : {std::pair{"ROVI18C.dll", true}, std::pair{"/x/Rovi18.EXE", false},
                                       std::pair{"rovi18.exe", false}, std::pair{"ROVI18C.so", true}}) {
        window->ModuleFileName = file;
        EXPECT_EQ(window->IsInHost(), inHost) << file;
    }
    EXPECT_TRUE(window->isHidden());
}

TEST_F(Rovi18Window, AShortStartArrayShowsE000038AndClosesTheWindow) {
    const Variant arrays[] = {VarArrayOf({"DS", "DEMO", "DEMO", 0}), VarArrayOf({"DS"}), VarArrayOf({}), Variant("DS"),
                              Variant()};
    for (const Variant& params : arrays) {
        messages.Texts.clear();
        bool started = true;
        QPointer<TfrmRovi18> window = Start(params, &started);
        EXPECT_FALSE(started) << VarDebugText(params);
        ASSERT_EQ(messages.Texts.size(), 1u) << VarDebugText(params);
        EXPECT_NE(messages.Texts[0].find("作业程序启动参数错误"), std::string::npos) << messages.Texts[0];
        // Nothing was logged in with the incomplete identity.
        EXPECT_FALSE(window->dm().MIDAS.Connected());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << VarDebugText(params);
    }
}

TEST_F(Rovi18Window, EmptyPowerDataShowsE000004AndGrantsNothing) {
    site.Exec("UPDATE ADMRIGHT SET POWER_DATA = '' WHERE PROGRAM = 'ROVI18'");
    bool started = false;
    TfrmRovi18* window = Start(HostArray(), &started);
    EXPECT_TRUE(started);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts[0].find("数据权限"), std::string::npos) << messages.Texts[0];
    EXPECT_EQ(window->PowerRights, NoPowerRights());
}

TEST_F(Rovi18Window, F1AsksTheHostForTheTopicOfTheActiveControl) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    window->gdHead->setFocus();
    window->gdHead->SetSelectedColumn(1);
    QTest::keyClick(window->gdHead, Qt::Key_F1);
    // The edits take the focus while the document is edited (F7).
    QTest::keyClick(window, Qt::Key_F7);
    window->edNA002->setFocus();
    QTest::keyClick(window->edNA002, Qt::Key_F1);
    // In Browse the window's own topic; while editing the topic of the edit's field.
    EXPECT_EQ(HelpTopics, (std::vector<std::string>{"11180000", "11181002"}));
}

TEST_F(Rovi18Window, FunctionKeysAndLookupRequestsReachTheirHandlers) {
    RecordingWindow* window = Start<RecordingWindow>(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    QTest::keyClick(window, Qt::Key_F7);
    window->edNA002->setFocus();
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F11}) {
        QTest::keyClick(window->edNA002, key);
    }
    ui::F2RequestEvent f2(window->edNA001);
    QCoreApplication::sendEvent(window, &f2);
    for (const int message : {0x40B, 0x40C, 0x40D}) {
        TKeyRequestEvent request(message, window->edNA001);
        QCoreApplication::sendEvent(window, &request);
    }
    TfrmRadical::TInteraParam param;
    window->GetBaseClassParam(window->edNA002, param);
    window->SetReturn(window->edNA002, Variant("01"));
    EXPECT_EQ(window->Calls, (std::vector<std::string>{"F2:edNA002:0", "F3:edNA002:0", "F4:edNA002:0",
                                                       "F11:edNA002:0", "F2:edNA001:0", "F3:edNA001:0",
                                                       "F4:edNA001:0", "F11:edNA001:0", "F2:edNA002:1",
                                                       "F2:edNA002:2"}));
    EXPECT_EQ(window->LookupMode(), 0);
    EXPECT_EQ(VarToStr(window->LookupReturnValue()), "01");
    EXPECT_EQ(param.DateFormatType, 1);
    EXPECT_TRUE(param.FieldGroupA);
    EXPECT_TRUE(param.FieldGroupB);
    EXPECT_EQ(param.Caption, ui::FromQString(window->windowTitle()));
    EXPECT_EQ(param.UICodePage, "936");

    // A lookup collects its parameters in mode 1 instead of opening a window, and hands the returned value
    // back in mode 2 as if its window had answered.
    window->GetBaseClassParam(window->edNA003, param);
    ASSERT_TRUE(param.OpenParams.IsArray());
    EXPECT_EQ(VarToStr(param.OpenParams.At(0)), "PALMB");
    EXPECT_EQ(VarToStr(param.OpenParams.At(1)), "03");
    EXPECT_EQ(VarToStr(param.OpenParams.At(4)), "A0");
    EXPECT_TRUE(window->LastLookup.IsEmpty());
    window->SetReturn(window->edNA003, VarArrayOf({VarArrayOf({"A003"})}));
    EXPECT_EQ(VarToStr(window->LastLookup.At(0).At(0)), "A003");
    EXPECT_EQ(window->LookupMode(), 0);
}

// The line grid: lookup cells for the item, the base and the remark, drop-down lists for the decimals
// and the rounding that show the text of the stored code, and F2 on the item and the base columns filling
// the line through the module's checks (the base proposes its own decimals and rounding).
TEST_F(Rovi18Window, TheLineGridLooksUpItemsAndBasesAndShowsTheTextsOfCodes) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    ui::DBGrid& grid = *window->gdBody1;
    auto indexOf = [&](const char* field) {
        const auto& columns = grid.Model().Columns();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].FieldName == field) {
                return static_cast<int>(c);
            }
        }
        return -1;
    };
    struct ColumnCase {
        const char* Field;
        ui::CellEditor Editor;
    };
    for (const ColumnCase& expected : {ColumnCase{"NB002", ui::CellEditor::Lookup},
                                       ColumnCase{"NB005", ui::CellEditor::Lookup},
                                       ColumnCase{"NB007", ui::CellEditor::Lookup},
                                       ColumnCase{"NB006", ui::CellEditor::PickList},
                                       ColumnCase{"NB008", ui::CellEditor::PickList},
                                       ColumnCase{"NB003", ui::CellEditor::Text}}) {
        const ui::GridColumn* column = grid.ColumnOf(expected.Field);
        ASSERT_NE(column, nullptr) << expected.Field;
        EXPECT_EQ(column->Editor, expected.Editor) << expected.Field;
        // Every title reads whole.
        const QString title = grid.Model().headerData(indexOf(expected.Field), Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(column->Width, grid.fontMetrics().horizontalAdvance(title)) << expected.Field;
    }
    EXPECT_EQ(grid.ColumnOf("NB006")->PickList,
              (QStringList{U("0:整数\t0"), U("1:小数一位\t1"), U("2:小数二位\t2")}));
    EXPECT_EQ(grid.ColumnOf("NB008")->PickList,
              (QStringList{U("0:四舍五入\t0"), U("1:无条件进位\t1"), U("2:无条件舍位\t2")}));
    EXPECT_TRUE(grid.ColumnOf("NB008")->MapList);
    // The longest text of a list reads whole.
    EXPECT_GT(grid.ColumnOf("NB006")->Width, grid.fontMetrics().horizontalAdvance(U("1:小数一位")));
    EXPECT_EQ(window->dm().cdsBody1.FieldByName("NB003").EditMask(), "###.##%;1; ");
    // Resting the mouse on a lookup column tells how to open its lookup.
    for (const auto& [field, hint] : {std::pair{"NB002", "[F2]津贴扣款信息查询"}, std::pair{"NB005", "[F2]福利金基数信息查询"},
                                      std::pair{"NB007", "[F2]常用语开窗"}, std::pair{"NB003", ""}}) {
        EXPECT_EQ(window->BodyColumnHint(field), U(hint)) << field;
    }
    QToolTip::hideText();
    const QPoint itemCell(grid.columnViewportPosition(indexOf("NB002")) + 4, 4);
    QHelpEvent hover(QEvent::ToolTip, itemCell, grid.viewport()->mapToGlobal(itemCell));
    QCoreApplication::sendEvent(grid.viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), U("[F2]津贴扣款信息查询"));

    TdmRovi18& dm = window->dm();
    ASSERT_FALSE(dm.cdsMain.IsEmpty());
    const int lines = dm.cdsBody1.RecordCount();
    QTest::keyClick(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    dm.cdsBody1.Append();
    auto cell = [&](const char* field) { return grid.Model().DisplayText(grid.ActiveRow(), indexOf(field)); };
    // A new line starts with two decimals and rounding half up, shown as their texts.
    EXPECT_EQ(cell("NB006"), U("2:小数二位"));
    EXPECT_EQ(cell("NB008"), U("0:四舍五入"));
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB006").Text(), "2");

    std::vector<host::LookupRequest> requests;
    Variant picked;
    pickers->PickRows = [&](const host::LookupRequest& request) {
        requests.push_back(request);
        return picked;
    };
    grid.setFocus();
    auto pressF2On = [&](const char* field) {
        grid.SetSelectedColumn(indexOf(field));
        QTest::keyClick(&grid, Qt::Key_F2);
    };
    picked = VarArrayOf({VarArrayOf({"A002", test::Gb("交通津贴"), "1"})});
    pressF2On("NB002");
    picked = VarArrayOf({VarArrayOf({"04", test::Gb("职务加给"), "0", "2"})});
    pressF2On("NB005");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB002").AsString(), "A002");
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB002C").AsString(), test::Gb("交通津贴"));
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB005").AsString(), "04");
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB005C").AsString(), test::Gb("职务加给"));
    // The base's own decimals and rounding replace the line's defaults.
    EXPECT_EQ(cell("NB006"), U("0:整数"));
    EXPECT_EQ(cell("NB008"), U("2:无条件舍位"));

    // A cancelled lookup leaves the line as it is.
    picked = Variant();
    pressF2On("NB002");
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB002").AsString(), "A002");
    EXPECT_EQ(dm.cdsBody1.RecordCount() + (dm.cdsBody1.State() == data::DataSetState::Insert ? 1 : 0), lines + 1);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();

    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        dm.cdsBody1.FieldByName("NB003").SetText("2.5");
        dm.cdsBody1.FieldByName("NB004").SetText("5");
        dm.cdsBody1.Post();
        window->resize(900, 520);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-document.png"));

        // The work center's item lookup opened by F2 over the line grid, as the user sees the screen.
        window->move(0, 0);
        dm.cdsBody1.Append();
        pickers->PickRows = [&](const host::LookupRequest& request) {
            host::LookupWindow lookup(request, "936", window);
            lookup.setWindowTitle(U("津贴扣款信息查询"));
            lookup.show();
            lookup.move(window->mapToGlobal(QPoint(120, 200)));
            QApplication::setActiveWindow(&lookup);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&lookup));
            QCoreApplication::processEvents();
            const QRect area = window->frameGeometry().united(lookup.frameGeometry());
            EXPECT_TRUE(window->screen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .save(QString::fromLocal8Bit(folder) + "/rovi18-item-lookup.png"));
            return VarArrayOf({VarArrayOf({"A003"})});
        };
        pressF2On("NB002");
        EXPECT_EQ(dm.cdsBody1.FieldByName("NB002").AsString(), "A003");
    }
}

// What a user types into the line grid goes through the module's checks as the cell is left: an item
// that exists fills its name, one that does not is refused; a negative share is refused and 0 % taken; a
// base fills its name, decimals and rounding, and clearing it clears all three; a second line with the
// same item under one type is refused naming the type and the item.
TEST_F(Rovi18Window, TypedLineCellsAreCheckedAsTheyAreLeft) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    TdmRovi18& dm = window->dm();
    ui::DBGrid& grid = *window->gdBody1;
    ASSERT_FALSE(dm.cdsMain.IsEmpty());
    QTest::keyClick(window, Qt::Key_F7);
    dm.cdsBody1.Append();
    grid.setFocus();
    auto typeInto = [&](const char* field, const char* text) {
        int column = -1;
        for (size_t c = 0; c < grid.Model().Columns().size(); ++c) {
            if (grid.Model().Columns()[c].FieldName == field) {
                column = static_cast<int>(c);
            }
        }
        const QModelIndex cell = grid.Model().index(grid.ActiveRow(), column);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << field;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, U(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto text = [&](const char* field) { return dm.cdsBody1.FieldByName(field).AsString(); };
    struct Case {
        const char* Field;
        const char* Typed;
        const char* Message; // a part of the one message shown (UTF-8), or null for none
        std::vector<std::pair<const char*, std::string>> Expected;
    };
    const Case cases[] = {
        {"NB002", "A001", nullptr, {{"NB002", "A001"}, {"NB002C", test::Gb("伙食津贴")}}},
        {"NB002", "Z999", "福利金编号", {{"NB002", "A001"}, {"NB002C", test::Gb("伙食津贴")}}},
        {"NB003", "25", nullptr, {{"NB003", "0.25"}}},
        {"NB003", "-5", "员工负担比率", {{"NB003", "0.25"}}},
        {"NB003", "0", nullptr, {{"NB003", "0"}}},
        {"NB004", "-5", "资方负担比率", {{"NB004", "0"}}},
        {"NB005", "03", nullptr, {{"NB005", "03"}, {"NB005C", test::Gb("本薪")}, {"NB006", "2"}, {"NB008", "1"}}},
        {"NB005", "", nullptr, {{"NB005", ""}, {"NB005C", ""}, {"NB006", ""}, {"NB008", ""}}},
    };
    for (const Case& c : cases) {
        messages.Texts.clear();
        typeInto(c.Field, c.Typed);
        if (c.Message) {
            ASSERT_EQ(messages.Texts.size(), 1u) << c.Field << " " << c.Typed;
            EXPECT_NE(messages.Texts.front().find(c.Message), std::string::npos) << messages.Texts.front();
        } else {
            EXPECT_TRUE(messages.Texts.empty()) << c.Field << " " << c.Typed << ": " << messages.Texts.front();
        }
        for (const auto& [field, value] : c.Expected) {
            EXPECT_EQ(text(field), value) << c.Field << " " << c.Typed << ": " << field;
        }
    }

    // The shares are numbers of decimal kind 4: four decimals of the fraction, shown as a percentage
    // with two; a share below zero is refused above and keeps the value it had.
    for (const char* name : {"NB003", "NB004"}) {
        EXPECT_EQ(dm.NumberDisplay.GetFieldDecimals(name), 4) << name;
        EXPECT_EQ(dm.cdsBody1.FieldByName(name).EditFormat(), "##0.####") << name;
    }
    messages.Texts.clear();
    typeInto("NB003", "12.5");
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_EQ(text("NB003"), "0.125");
    const int share = [&] {
        for (size_t c = 0; c < grid.Model().Columns().size(); ++c) {
            if (grid.Model().Columns()[c].FieldName == "NB003") {
                return static_cast<int>(c);
            }
        }
        return -1;
    }();
    EXPECT_EQ(grid.Model().data(grid.Model().index(grid.ActiveRow(), share), Qt::DisplayRole).toString(), U("12.50%"));
    typeInto("NB003", "-0.01");
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts.front().find("员工负担比率"), std::string::npos) << messages.Texts.front();
    EXPECT_EQ(text("NB003"), "0.125");

    // The document's first line already has item D001: a second one is refused, naming the type's code
    // (as the company's layout labels it) and the item.
    messages.Texts.clear();
    typeInto("NB002", "D001");
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts.front().find("类别代号+福利金编号"), std::string::npos) << messages.Texts.front();
    EXPECT_EQ(text("NB002"), "A001");
}


// The phrase window fills the remark of the type (F2 or the edit's button) and of a line; a cancelled
// phrase window leaves the text alone. Two rows picked in the item lookup fill a line each.
TEST_F(Rovi18Window, PhrasesFillRemarksAndSeveralPickedItemsFillALineEach) {
    site.Exec("DELETE FROM USERDEFINE WHERE KIND = 'FORMAT'");
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    TdmRovi18& dm = window->dm();
    ASSERT_FALSE(dm.cdsMain.IsEmpty());
    std::string phrase;
    pickers->PickPhrase = [&](std::vector<std::string>&, std::string& picked) {
        picked = phrase;
        return !phrase.empty();
    };
    phrase = "按月计酬";
    // In Browse the remark is read-only and F2 does nothing; F7 edits the document.
    window->edNA003->setFocus();
    QTest::keyClick(window->edNA003, Qt::Key_F2);
    EXPECT_EQ(dm.cdsMain.FieldByName("NA003").AsString(), "");
    QTest::keyClick(window, Qt::Key_F7);
    window->edNA003->setFocus();
    QTest::keyClick(window->edNA003, Qt::Key_F2);
    EXPECT_EQ(dm.cdsMain.FieldByName("NA003").AsString(), test::Gb("按月计酬"));
    phrase.clear();
    QTest::keyClick(window->edNA003, Qt::Key_F2);
    EXPECT_EQ(dm.cdsMain.FieldByName("NA003").AsString(), test::Gb("按月计酬"));

    ui::DBGrid& grid = *window->gdBody1;
    auto select = [&](const char* field) {
        const auto& columns = grid.Model().Columns();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].FieldName == field) {
                grid.SetSelectedColumn(static_cast<int>(c));
            }
        }
    };
    dm.cdsBody1.Append();
    grid.setFocus();
    select("NB007");
    phrase = "依劳保局公告";
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB007").AsString(), test::Gb("依劳保局公告"));

    const int lines = dm.cdsBody1.RecordCount();
    // Each picked row posts its line: only the item is required here.
    window->SetRequiredFields("CdsMain:NA001;CdsBody1:NB002");
    pickers->PickRows = [](const host::LookupRequest&) {
        return VarArrayOf({VarArrayOf({"A001"}), VarArrayOf({"A003"})});
    };
    select("NB002");
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    // The line being added takes the first item, a new line the second, and a further line is open.
    EXPECT_EQ(dm.cdsBody1.State(), data::DataSetState::Insert);
    EXPECT_EQ(dm.cdsBody1.RecordCount(), lines + 2);
    std::vector<std::string> items;
    for (dm.cdsBody1.Cancel(), dm.cdsBody1.First(); !dm.cdsBody1.Eof(); dm.cdsBody1.Next()) {
        items.push_back(dm.cdsBody1.FieldByName("NB002").AsString());
    }
    EXPECT_EQ(std::count(items.begin(), items.end(), "A001"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "A003"), 1);
}


// The whole path of a clerk, keys only: a new identity type with three lines (items by F2 lookup and by
// typing, one base whose decimals and rounding replace the line's defaults), saved; one share changed and
// one line deleted, saved; queried back through the query window; the type deleted.
TEST_F(Rovi18Window, KeysAddEditAndDeleteAnIdentityTypeWithItsLines) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    window->IsKeepOnAdd = false;
    TdmRovi18& dm = window->dm();
    ui::DBGrid& grid = *window->gdBody1;
    auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
    };
    auto type = [&](QWidget* edit, const char* utf8) {
        edit->setFocus();
        for (const QChar c : U(utf8)) {
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_A, QString(c), Qt::NoModifier);
        }
    };
    auto column = [&](const char* field) { return test::GridColumn(grid, field); };
    auto typeCell = [&](const char* field, const char* text) { test::TypeCell(grid, field, text); };
    pickers->PickRows = [](const host::LookupRequest& request) {
        // The item lookup picks the second allowance; the base lookup the fourth base.
        return request.Columns.size() == 4 ? VarArrayOf({VarArrayOf({"04"})}) : VarArrayOf({VarArrayOf({"A002"})});
    };

    press(Qt::Key_F5);
    ASSERT_EQ(window->State(), TEditState::Insert);
    type(window->edNA001, "T9");
    type(window->edNA002, "派遣员工");
    grid.setFocus();
    // Line 1: the item typed, the base typed.
    press(Qt::Key_Insert, Qt::ControlModifier);
    typeCell("NB002", "A001");
    typeCell("NB005", "01");
    typeCell("NB003", "20");
    // Line 2: item and base by F2; the base's decimals and rounding replace "2" and "0".
    press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB006").AsString(), "2");
    grid.SetSelectedColumn(column("NB002"));
    press(Qt::Key_F2);
    grid.SetSelectedColumn(column("NB005"));
    press(Qt::Key_F2);
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB006").AsString(), "0");
    EXPECT_EQ(dm.cdsBody1.FieldByName("NB008").AsString(), "2");
    // Line 3: a deduction typed.
    press(Qt::Key_Insert, Qt::ControlModifier);
    typeCell("NB002", "D001");
    typeCell("NB005", "02");
    press(Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='T9' AND CREATOR='DS' AND COMPANY='DEMO'"), 1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9' AND CREATOR='DS' AND FLAG=1"), 3);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9' AND NB002='A002' AND NB005='04' AND NB006='0' "
                         "AND NB008='2'"),
              1);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9' AND NB002='A001' AND NB003=0.2"), 1);

    // Edit: the first share changes, the last line goes.
    ASSERT_EQ(window->State(), TEditState::Browse);
    press(Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    dm.cdsBody1.Locate("NB002", Variant("A001"));
    typeCell("NB003", "15");
    dm.cdsBody1.Locate("NB002", Variant("D001"));
    grid.setFocus();
    press(Qt::Key_Delete, Qt::ControlModifier);
    press(Qt::Key_F12);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9'"), 2);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9' AND NB002='A001' AND NB003=0.15 AND "
                         "MODIFIER='DS'"),
              1);

    // Query it back: F6 opens the query window; OK without a condition lists every type, the type's code
    // in the key row lists just that type with its two lines, read again from the server.
    TQBEForm* query = window->QueryForm();
    ASSERT_NE(query, nullptr);
    const size_t told = messages.Texts.size();
    QTimer::singleShot(0, query, [&] {
        query->BBOK->setFocus();
        QTest::keyClick(query->BBOK, Qt::Key_Space);
    });
    press(Qt::Key_F6);
    ASSERT_GT(dm.cdsMain.RecordCount(), 1);
    bool queryShown = false;
    QTimer::singleShot(0, query, [&] {
        queryShown = query->isVisible();
        TQBEGrid* conditions = query->sg1;
        conditions->setFocus();
        conditions->setCurrentCell(0, 2);
        QTest::sendKeyEvent(QTest::Click, conditions, Qt::Key_unknown, QStringLiteral("T"), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QStringLiteral("9"),
                            Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        query->BBOK->setFocus();
        QTest::keyClick(query->BBOK, Qt::Key_Space);
    });
    press(Qt::Key_F6);
    EXPECT_TRUE(queryShown);
    EXPECT_EQ(messages.Texts.size(), told) << messages.Texts.back();
    ASSERT_EQ(window->State(), TEditState::Browse);
    ASSERT_EQ(dm.cdsMain.RecordCount(), 1);
    EXPECT_EQ(dm.cdsMain.FieldByName("NA001").AsString(), "T9");
    EXPECT_EQ(window->edNA002->text(), U("派遣员工"));
    ASSERT_EQ(dm.cdsBody1.RecordCount(), 2);
    EXPECT_EQ(grid.Model().rowCount(), 2);
    std::vector<std::string> shown;
    for (int row = 0; row < grid.Model().rowCount(); ++row) {
        shown.push_back(grid.Model().index(row, column("NB002")).data().toString().toStdString() + ":" +
                        grid.Model().index(row, column("NB003")).data().toString().toStdString());
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.front().substr(0, 5), "A001:") << shown.front();
    EXPECT_NE(shown.front().find("15"), std::string::npos) << shown.front();
    EXPECT_EQ(shown.back().substr(0, 5), "A002:") << shown.back();

    // Delete the type: neither it nor its lines stay.
    press(Qt::Key_F8);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='T9'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='T9'"), 0);
}


// Two clerks on one identity type through two live windows: A changes a line's share and saves; B, which
// read the type before A's save, adds a line and saves. B's save is refused as stale and B keeps its window
// in Edit with everything it typed, while the database holds A's change and nothing of B's.
TEST_F(Rovi18Window, AStaleSaveOfADocumentIsRefusedAndKeepsWhatTheUserTyped) {
    TfrmRovi18* a = Start(HostArray());
    TfrmRovi18* b = Start(HostArray());
    ListAll(a);
    ListAll(b);
    const std::string type = a->dm().cdsMain.FieldByName("NA001").AsString();
    ASSERT_FALSE(type.empty());
    ASSERT_EQ(b->dm().cdsMain.FieldByName("NA001").AsString(), type);
    const int lines = b->dm().cdsBody1.RecordCount();
    ASSERT_GT(lines, 0);
    const std::string changedItem = a->dm().cdsBody1.FieldByName("NB002").AsString();
    const std::string where = "NB001='" + type + "'";
    // An item of PALMB the type does not list yet, for B's new line.
    std::string newItem;
    for (const char* item : {"A001", "A002", "A003", "D001", "D002"}) {
        if (!b->dm().cdsBody1.Locate("NB002", Variant(item)) &&
            site.Count(std::string("SELECT COUNT(*) FROM PALMB WHERE MB001='") + item + "'") == 1) {
            newItem = item;
            break;
        }
    }
    ASSERT_FALSE(newItem.empty());
    b->dm().cdsBody1.First();

    auto typeCell = [&](TfrmRovi18* window, const char* field, const char* text) {
        test::TypeCell(*window->gdBody1, field, text);
    };
    auto press = [&](TfrmRovi18* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ShowAndActivate(window);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
    };

    // Both take the type into Edit.
    press(a, Qt::Key_F7);
    ASSERT_EQ(a->State(), TEditState::Edit);
    press(b, Qt::Key_F7);
    ASSERT_EQ(b->State(), TEditState::Edit);

    // A changes the share of its first line and saves.
    ShowAndActivate(a);
    a->dm().cdsBody1.First();
    typeCell(a, "NB003", "37");
    press(a, Qt::Key_F12);
    ASSERT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    ASSERT_EQ(a->State(), TEditState::Browse);
    ASSERT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE " + where + " AND NB002='" + changedItem + "' AND NB003=0.37"),
              1);

    // B adds a line and saves: refused with the server's reason. B gives up the review of both users'
    // changes that the window then offers.
    int reviews = 0;
    const ui::ScopedDialogResponder giveUp([&reviews](QDialog&) {
        ++reviews;
        return static_cast<int>(QDialog::Rejected);
    });
    ShowAndActivate(b);
    b->gdBody1->setFocus();
    press(b, Qt::Key_Insert, Qt::ControlModifier);
    typeCell(b, "NB002", newItem.c_str());
    typeCell(b, "NB005", "01");
    typeCell(b, "NB003", "12");
    press(b, Qt::Key_F12);
    // The server's reason first, in the clerk's language under "保存错误", then the window's report that
    // the save failed.
    ASSERT_FALSE(messages.Texts.empty());
    EXPECT_NE(messages.Texts.front().find("已被其他用户更改"), std::string::npos) << messages.Texts.front();
    EXPECT_EQ(messages.Captions.front(), "保存错误");
    EXPECT_EQ(reviews, 1);
    // B stays in Edit with its lines: the new one and the share it read.
    EXPECT_EQ(b->State(), TEditState::Edit);
    TdmRovi18& dmB = b->dm();
    EXPECT_EQ(dmB.cdsBody1.State(), data::DataSetState::Browse);
    EXPECT_EQ(dmB.cdsBody1.RecordCount(), lines + 1);
    ASSERT_TRUE(dmB.cdsBody1.Locate("NB002", Variant(newItem)));
    EXPECT_DOUBLE_EQ(dmB.cdsBody1.FieldByName("NB003").AsFloat(), 0.12);
    EXPECT_EQ(dmB.cdsBody1.FieldByName("NB005").AsString(), "01");
    EXPECT_EQ(b->gdBody1->Model().rowCount(), lines + 1);
    // The database holds A's change and none of B's.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE " + where), lines);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE " + where + " AND NB002='" + newItem + "'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE " + where + " AND NB002='" + changedItem + "' AND NB003=0.37"),
              1);
}

// Printing asks the work center to run the report program for the current type's key, previewing when
// asked; the work center's answer is the result.
TEST_F(Rovi18Window, PrintAndPreviewAskTheHostForTheCurrentType) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    std::vector<host::PrintRequest> printed;
    host->Print = [&](const host::PrintRequest& request) {
        printed.push_back(request);
        return true;
    };
    const std::string key = window->dm().cdsMain.FieldByName("NA001").AsString();
    ASSERT_FALSE(key.empty());
    window->miPrintClick();
    window->miPreviewClick();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].ReportProgram, window->PrintProgramID);
    EXPECT_EQ(printed[0].Keys, std::vector<std::string>{key});
    EXPECT_FALSE(printed[0].Preview);
    EXPECT_TRUE(printed[1].Preview);
    // The request carries what the window shows, so that the document is printed the same way: the
    // head's captions as the company's layout has them (the remark is hidden) and the lines' texts.
    ASSERT_TRUE(printed[0].View);
    const host::WindowView& view = *printed[0].View;
    // The user-defined fields the layout shows are empty here and not printed.
    EXPECT_EQ(view.Fields, (std::vector<std::pair<std::string, std::string>>{{"身份别", key}, {"类别名称", "正式员工"}}));
    const auto column = [&](const char* title) {
        const auto at = std::find(view.LineColumns.begin(), view.LineColumns.end(), title);
        return static_cast<size_t>(at - view.LineColumns.begin());
    };
    ASSERT_EQ(view.Lines.size(), 3u);
    ASSERT_LT(column("资方负担比率"), view.LineColumns.size());
    EXPECT_EQ(view.Lines[0][column("员工负担比率")], "20.00%");
    EXPECT_TRUE(view.NumericColumns[column("员工负担比率")]);
    EXPECT_EQ(view.Lines[0][column("金额取位")], "0:整数");
    EXPECT_EQ(view.Lines[2][column("进位原则")], "1:无条件进位");
    host->Print = [](const host::PrintRequest&) { return false; };
    EXPECT_FALSE(window->DoPrint());
}


TEST_F(Rovi18Window, TheCompanyLayoutDocumentIsAppliedWhenTheWindowShows) {
    TfrmRovi18* window = Start(HostArray());
    EXPECT_EQ(window->edNA001->parentWidget(), window->tbsHead1);
    ShowAndActivate(window);
    // Moved to the header panel, which is shown.
    EXPECT_EQ(window->edNA001->parentWidget(), window->pnlHead);
    EXPECT_TRUE(window->pnlHead->isVisible());
    EXPECT_EQ(window->edNA001->pos(), QPoint(70, 6));
    EXPECT_TRUE(window->edNA001->isVisible());
    // Hidden.
    EXPECT_FALSE(window->edNA003->isVisible());
    EXPECT_FALSE(window->edNA003->EditLabel()->isVisible());
    // Renamed and required.
    EXPECT_EQ(window->edNA002->Caption(), U("类别名称"));
    EXPECT_TRUE(window->dm().cdsMain.FieldByName("NA002").Required());
    EXPECT_EQ(window->GetLayoutDoc().RequiredFieldList("Components/*[Required='-1']"), "NA002");
    // The list shows the name before the code, which has a label of its own.
    std::vector<std::string> columns;
    for (const auto& column : window->gdHead->Model().Columns()) {
        columns.push_back(column.FieldName);
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"NA002", "NA001", "NA003"}));
    EXPECT_EQ(window->gdHead->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), U("类别代号"));
    // ... and is wide enough for it.
    EXPECT_EQ(window->dm().cdsMain.FieldByName("NA001").DisplayWidth(), 8);
    EXPECT_GT(window->gdHead->Model().Columns()[1].Width, window->gdHead->fontMetrics().averageCharWidth() * 8);
    EXPECT_TRUE(messages.Texts.empty());

    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        ListAll(window);
        window->resize(780, 480);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-window.png"));
        window->pgHead->setCurrentWidget(window->tbsBrowse);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-window-list.png"));
    }
}

// The demo company's colour conditions, with colour management on: the list paints the types without
// lines and those with a line whose employee share is above 10 %, and the line grid paints only the
// share column of such lines; the colour filter narrows the list to the types without lines.
TEST_F(Rovi18Window, TheDemosColourConditionsPaintTheListAndOnlyTheShareColumnOfTheLines) {
    site.Exec("INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
              "('DEMO', 'DS', '********************', 'InputSettings003', "
              "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
    TfrmRovi18* window = Open();
    window->resize(780, 480);
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    QCoreApplication::processEvents();
    const QColor withoutLines(255, 220, 180);
    const QColor shareAbove(200, 240, 200);
    const auto pixel = [](ui::DBGrid* grid, const QImage& image, int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        return image.pixelColor(cell.right() - 2, cell.top() + 2);
    };
    const auto columnOf = [](ui::DBGrid* grid, const char* field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->Model().FieldOf(c) && grid->Model().FieldOf(c)->FieldName() == field) {
                return c;
            }
        }
        return -1;
    };
    const int code = columnOf(window->gdHead, "NA001");
    ASSERT_GE(code, 0);
    ASSERT_EQ(window->gdHead->model()->rowCount(), 3);
    const QImage list = window->gdHead->viewport()->grab().toImage();
    struct Row {
        const char* Code;
        QColor Background;
    };
    // Type 01 is the current record and keeps the colour of the current row.
    for (const Row& row : {Row{"02", shareAbove}, Row{"03", withoutLines}}) {
        SCOPED_TRACE(row.Code);
        for (int r = 0; r < 3; ++r) {
            if (window->gdHead->Model().DisplayText(r, code) == row.Code) {
                EXPECT_EQ(pixel(window->gdHead, list, r, code), row.Background);
            }
        }
    }
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-colour-list.png"));
    }

    // The lines of type 01: shares 0.2, 0.3 and 0 for the employee.
    window->pgHead->setCurrentWidget(window->tbsHead1);
    window->dm().cdsMain.First();
    QCoreApplication::processEvents();
    ui::DBGrid* lines = window->gdBody1;
    const int share = columnOf(lines, "NB003");
    const int item = columnOf(lines, "NB002");
    ASSERT_GE(share, 0);
    ASSERT_GE(item, 0);
    ASSERT_EQ(lines->model()->rowCount() >= 3, true);
    lines->clearFocus();
    window->gdHead->setFocus();
    const QImage grid = lines->viewport()->grab().toImage();
    const QColor shareLine(255, 200, 200);
    for (int r = 0; r < 3; ++r) {
        const bool above = window->dm().cdsBody1.Active() && lines->Model().DisplayText(r, item) != "D003";
        SCOPED_TRACE(lines->Model().DisplayText(r, item).toStdString());
        if (r != lines->currentIndex().row()) {
            EXPECT_EQ(pixel(lines, grid, r, share) == shareLine, above);
            EXPECT_NE(pixel(lines, grid, r, item), shareLine) << "only the share column is the component's";
        }
    }

    // The filter menu offers the list's conditions; the first narrows the list to type 03.
    ASSERT_EQ(window->pmColorCondition->actions().size(), 2);
    window->pmColorCondition->actions()[0]->trigger();
    ASSERT_EQ(window->dm().cdsMain.RecordCount(), 1);
    EXPECT_EQ(window->dm().cdsMain.FieldByName("NA001").AsString(), "03");
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

TEST_F(Rovi18Window, AWindowWithoutALayoutDocumentKeepsItsOwnLayout) {
    site.Exec("DELETE FROM USERDEFINE WHERE KIND = 'FORMAT'");
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    EXPECT_EQ(window->edNA001->parentWidget(), window->tbsHead1);
    EXPECT_FALSE(window->pnlHead->isVisible());
    EXPECT_TRUE(window->edNA003->isVisible());
    EXPECT_EQ(window->edNA002->Caption(), U("身份名称"));
    // Every edit of the head shows whole above the lines.
    const QRect lines(window->gdBody1->mapTo(window, QPoint(0, 0)), window->gdBody1->size());
    for (QWidget* edit : {static_cast<QWidget*>(window->edNA001), static_cast<QWidget*>(window->edNA002),
                          static_cast<QWidget*>(window->edNA003)}) {
        const QRect shown(edit->mapTo(window, QPoint(0, 0)), edit->size());
        EXPECT_FALSE(shown.intersects(lines)) << edit->objectName().toStdString();
        EXPECT_TRUE(window->rect().contains(shown)) << edit->objectName().toStdString();
    }
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-window-designed.png"));
    }
}

TEST_F(Rovi18Window, ADocumentThatDoesNotLoadLeavesTheWindowOpen) {
    site.Exec("UPDATE USERDEFINE SET CONTENT = '<MT_User><Components>' WHERE KIND = 'FORMAT'");
    bool started = false;
    TfrmRovi18* window = Start(HostArray(), &started);
    EXPECT_TRUE(started);
    ShowAndActivate(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->edNA001->parentWidget(), window->tbsHead1);
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(Rovi18Window, TheWholeWindowShowsInTraditionalChineseUnderCodePage950) {
    test::WriteFile(site.dir.Path() / "client" / "CorvaneC.ini",
              "[Client Components]\nLangType=CHT\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\nUICodePage=950\n"
              "DBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\nSupportCallBack=0\n");
    // The site sets the code page in its settings file only; the host reads it from there as the work
    // center does, and the window converts its texts at the widgets in it.
    session->UICodePage = TCorvaneIniC().UICodePage;
    ASSERT_EQ(session->UICodePage, "950");
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    const std::vector<std::pair<QString, const char*>> texts = {
        {window->windowTitle(), "身份類別維護[N]"},
        {window->pgHead->tabText(0), "詳細字段"},
        {window->tbsBrowse->Caption(), "信息瀏覽"},
        {window->tbsUDF->Caption(), "自定義信息"},
        {window->edNA002->Caption(), "類別名稱"},
        {window->gdHead->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "類別代號"},
        {window->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), "瀏覽"},
        // The list's selection column is added when the list first opens, before the window converts
        // the labels: it is converted once, like the others.
        {ui::ToQString(window->dm().cdsMain.FieldByName("MultiSelected").DisplayLabel()), "選定"},
        {window->gdBody1->ColumnOf("NB008")->PickList.value(0).section(QLatin1Char('\t'), 0, 0),
         "0:四捨五入"},
    };
    for (const auto& [shown, expected] : texts) {
        EXPECT_EQ(shown, U(expected)) << expected;
    }
    // What the company's database holds (in simplified Chinese) shows in traditional: the lines' titles,
    // a name read from the server and the type's own name.
    ListAll(window);
    ui::DBGrid& lines = *window->gdBody1;
    const int itemName = test::GridColumn(lines, "NB002C");
    const std::vector<std::pair<QString, const char*>> stored = {
        {lines.Model().headerData(test::GridColumn(lines, "NB002"), Qt::Horizontal, Qt::DisplayRole).toString(),
         "福利金編號"},
        {lines.Model().DisplayText(0, itemName), "勞保費"},
        {window->edNA002->text(), "正式員工"},
    };
    for (const auto& [shown, expected] : stored) {
        EXPECT_EQ(shown, U(expected)) << expected;
    }
    // The counter's title on the status bar, set again as the cursor moves.
    window->dm().cdsMain.Last();
    const QString counter = window->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text();
    EXPECT_TRUE(counter == U("單頭筆數") || counter == U("單身筆數")) << counter.toStdString();
    window->dm().cdsMain.First();
    // The query window's own texts (built in simplified Chinese) show in traditional too.
    TQBEForm* query = window->QueryForm();
    ASSERT_NE(query, nullptr);
    const std::vector<std::pair<QString, const char*>> queryTexts = {
        {query->windowTitle(), "設置查詢條件"},
        {query->TabSheet1->Caption(), "一般選項"},
        {query->btnInsert->text(), "保存(&N)"},
        {query->btnOpen->text(), "開啟(&O)"},
        {query->BBOK->text(), "確定(&O)"},
        {query->CbOperator->itemText(0), "等於"},
        {query->sg1->horizontalHeaderItem(0)->text(), "查詢字段"},
    };
    for (const auto& [shown, expected] : queryTexts) {
        EXPECT_EQ(shown, U(expected)) << expected;
    }
    EXPECT_TRUE(messages.Texts.empty());
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        window->resize(900, 520);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-window-950.png"));
    }
    // What the clerk types in traditional Chinese is stored as the database keeps its texts.
    QTest::keyClick(window, Qt::Key_F7);
    window->edNA002->setFocus();
    window->edNA002->selectAll();
    for (const QChar c : U("測試員工")) {
        QTest::sendKeyEvent(QTest::Click, window->edNA002, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(site.Text("SELECT NA002 FROM PALNA WHERE NA001='01'"), "测试员工");
}


TEST_F(Rovi18Window, LanguagePackagesOfTheClassChainApplyRootFirstDuringStartUp) {
    const auto package = [&](const std::string& name, const std::string& body) {
        test::WriteFile(site.dir.Path() / "client" / "MultiLanguage" / "CHS" / (name + ".Lng"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + name + ">" + body + "</" + name + ">");
    };
    package("TfrmRadical", "<tbsHead1 Caption=\"基本\"/><tbsBrowse Caption=\"清单\"/>");
    package("TfrmRovi18", "<tbsHead1 Caption=\"基本资料\"/>");
    TfrmRovi18* window = Start(HostArray());
    EXPECT_EQ(window->tbsHead1->Caption(), U("基本资料"));
    EXPECT_EQ(window->tbsBrowse->Caption(), U("清单"));
}

TEST_F(Rovi18Window, LanguagePackagesOfTheDataModulesChainLabelItsFields) {
    const auto package = [&](const std::string& name, const std::string& body) {
        test::WriteFile(site.dir.Path() / "client" / "MultiLanguage" / "CHS" / (name + ".Lng"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + name + ">" + body + "</" + name + ">");
    };
    package("TdmRadical", "<cdsMainNA003 DisplayLabel=\"备考\"/><cdsBody1NB003 DisplayLabel=\"员工比例\"/>");
    package("TdmRovi18", "<cdsMainNA003 DisplayLabel=\"说明\" DisplayWidth=\"x\"/>");
    TfrmRovi18* window = Start(HostArray());
    EXPECT_EQ(window->dm().cdsMain.FieldByName("NA003").DisplayLabel(), ui::FromQString(U("说明"))) << "the program's own package last";
    EXPECT_EQ(window->dm().cdsBody1.FieldByName("NB003").DisplayLabel(), ui::FromQString(U("员工比例")));
    EXPECT_GT(window->dm().cdsMain.FieldByName("NA003").DisplayWidth(), 0) << "a width that is no number is ignored";
    const auto& columns = window->gdHead->Model().Columns();
    int remark = -1;
    for (size_t c = 0; c < columns.size(); ++c) {
        remark = columns[c].FieldName == "NA003" ? static_cast<int>(c) : remark;
    }
    ASSERT_GE(remark, 0);
    EXPECT_EQ(window->gdHead->Model().headerData(remark, Qt::Horizontal, Qt::DisplayRole).toString(), U("说明"));
}

TEST_F(Rovi18Window, EnterMovesToTheNextControlExceptInAGrid) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    window->edNA002->setFocus();
    QTest::keyClick(window->edNA002, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), window->edNA002);
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    window->gdHead->setFocus();
    QTest::keyClick(window->gdHead, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->gdHead);
}

TEST_F(Rovi18Window, ADialogTakesItsOwnersSettingsAndChecksItsEdits) {
    TfrmRovi18* window = Start(HostArray());
    window->DateFormatType = 5;
    TfrmKtDialog dialog(window);
    EXPECT_EQ(dialog.Broker, &window->Broker());
    EXPECT_EQ(dialog.windowTitle(), window->windowTitle());
    EXPECT_EQ(dialog.DateMask(), "   /  /  ");
    auto* code = new QLineEdit(&dialog);
    auto* caption = new QLabel(U("福利金编号"), &dialog);
    caption->setBuddy(code);
    auto* name = new QLabel(&dialog);

    code->setText("A002");
    EXPECT_EQ(dialog.CheckEdits({code, name}, "E", Variant(), "PALMB", "04"), 1);
    EXPECT_EQ(name->text(), U("交通津贴"));
    EXPECT_TRUE(messages.Texts.empty());

    code->setText("Z999");
    EXPECT_EQ(dialog.CheckEdits({code, name}, "E", Variant(), "PALMB", "04"), 0);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts[0].find("福利金编号 不存在"), std::string::npos) << messages.Texts[0];

    // An empty edit is not checked.
    code->clear();
    EXPECT_EQ(dialog.CheckEdits({code, name}, "E", Variant(), "PALMB", "04"), 1);
    EXPECT_EQ(messages.Texts.size(), 1u);
}

TEST_F(Rovi18Window, ADialogPicksADateInItsOwnersFormat) {
    TfrmRovi18* window = Start(HostArray());
    std::vector<std::string> asked;
    pickers->PickDate = [&](const std::string& date) {
        asked.push_back(date);
        return std::string("20261224");
    };
    TfrmKtDialog dialog(window);
    auto* edit = new QLineEdit(&dialog);
    edit->setText("2026/12/01");
    dialog.PickDate(edit);
    EXPECT_EQ(edit->text(), "2026/12/24");
    // An empty edit starts the picker from today.
    edit->clear();
    dialog.PickDate(edit);
    EXPECT_EQ(edit->text(), "2026/12/24");
    EXPECT_EQ(asked.size(), 2u);
    // Nothing picked: the edit keeps its date.
    pickers->PickDate = [](const std::string&) { return std::string(); };
    edit->setText("2026/03/02");
    dialog.PickDate(edit);
    EXPECT_EQ(edit->text(), "2026/03/02");
}

TEST_F(Rovi18Window, ADialogFillsItsEditsFromALookup) {
    TfrmRovi18* window = Start(HostArray());
    std::vector<std::string> searched;
    pickers->PickRows = [&](const host::LookupRequest& request) {
        searched.push_back(request.Search);
        return VarArrayOf({VarArrayOf({"A003", "全勤奖金"})});
    };
    TfrmKtDialog dialog(window);
    auto* code = new QLineEdit(&dialog);
    auto* name = new QLabel(&dialog);
    code->setText("A0");
    dialog.LookupEdits({code, name}, "PALMB", "03", Variant());
    EXPECT_EQ(code->text(), "A003");
    EXPECT_EQ(name->text(), U("全勤奖金"));
    // The lookup starts from the first edit's text.
    EXPECT_EQ(searched, (std::vector<std::string>{"A0"}));
    // Cancelled: the edits keep their texts.
    pickers->PickRows = [](const host::LookupRequest&) { return Variant(); };
    dialog.LookupEdits({code, name}, "PALMB", "03", Variant());
    EXPECT_EQ(code->text(), "A003");
    EXPECT_TRUE(messages.Texts.empty());
}

// Each command of the tool bar shows whole, beside its neighbour, never over it.
TEST_F(Rovi18Window, ToolBarButtonsSitSideBySide) {
    TfrmRovi18* window = Start(HostArray());
    auto* toolBar = window->findChild<QWidget*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(toolBar, nullptr);
    int right = 0;
    int shown = 0;
    for (QObject* child : toolBar->children()) {
        auto* button = qobject_cast<QToolButton*>(child);
        if (!button || button->isHidden()) {
            continue;
        }
        ++shown;
        EXPECT_GE(button->x(), right) << button->objectName().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        right = button->x() + button->width();
    }
    EXPECT_GT(shown, 5);
}

// Another program is started with the condition as its parameter and a plain start as options.
TEST_F(Rovi18Window, OpenProgramHandsTheHostTheConditionAndAPlainStart) {
    TfrmRovi18* window = Start(HostArray());
    std::vector<std::string> seen;
    host->StartProgram = [&](const std::string& code, const Variant& params, const Variant& options, Variant&) {
        seen = {code, VarDebugText(params), VarDebugText(options)};
        return 0;
    };
    EXPECT_EQ(window->OpenProgram("PALR01", "NA001='01'"), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"PALR01", "\"NA001='01'\"", "[Integer:0, Integer:0, Empty]"}));
}

// Outside a host the window starts through the host manager; without one it says so and closes.
TEST_F(Rovi18Window, AStandAloneStartWithoutTheHostManagerFailsAndCloses) {
    std::vector<QString> captions;
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
        captions.push_back(request.Caption);
        return ui::mrOk;
    });
    QPointer<TfrmRovi18> window = new TfrmRovi18();
    EXPECT_FALSE(window->StartFailed);
    // The start runs once the window is built.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->StartFailed);
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("Error!!")}));
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    delete window.data();
}

// The real plug-in creates the identity-type window through its controller, as the work center does.
TEST_F(Rovi18Window, ThePluginsControllerCreatesTheIdentityTypeWindow) {
    void* handle = dlopen(ROVI18C_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto getController = reinterpret_cast<TDLLBaseController* (*)()>(dlsym(handle, "GetController"));
    ASSERT_NE(getController, nullptr);
    {
        std::unique_ptr<TDLLBaseController> controller(getController());
        controller->Host = Variant(std::static_pointer_cast<Dispatch>(host));
        std::vector<int> notes;
        controller->OnNotify = [&](int code, TDLLBaseController*) { notes.push_back(code); };
        EXPECT_EQ(controller->CreateForm(HostArray()), 0);
        controller->SetVisible(-1);
        QWidget* window = static_cast<TDLLMTCtrller*>(controller.get())->Form->Widget();
        EXPECT_EQ(window->windowTitle(), U("身份类别维护[N]"));
        EXPECT_EQ(window->objectName(), "frmRovi18");
        EXPECT_TRUE(window->findChild<QWidget*>("pnlHead")->isVisible());
        controller->CloseForm(false);
        EXPECT_TRUE(controller->FormFreed());
        EXPECT_EQ(notes, (std::vector<int>{256, 272, 320, 304}));

        // Modal: the user closes the window, the controller frees it once the modal run is over.
        notes.clear();
        EXPECT_EQ(controller->CreateForm(HostArray()), 0);
        QTimer::singleShot(0, [&] { static_cast<TDLLMTCtrller*>(controller.get())->Form->Widget()->close(); });
        Variant returned;
        controller->ShowModal(returned);
        EXPECT_TRUE(controller->FormFreed());
        // Closed by the user (320), hidden (288), then closed and freed by the controller (320, 304).
        EXPECT_EQ(notes, (std::vector<int>{256, 272, 320, 288, 320, 304}));
        EXPECT_TRUE(messages.Texts.empty());
    }
    dlclose(handle);
}

} // namespace
} // namespace corvane
