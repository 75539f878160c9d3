// The identity-type window worked from the keyboard as a clerk works it: keys in the line grid with a
// cell editor open, against each kind of cell, on the first, a middle, the last and a new line, in each
// window state; what the lines hold afterwards and what the database holds after a save.

#include "module/programs/rovi18/Rovi18CF.h"
#include "module/query/KtSearch.h"
#include "module/util/DocumentOpener.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include "tests/module/windows/Rovi18Fixture.h"
#include "tests/platform/ui/GridTyping.h"
#include "tests/platform/ui/RealMessageBoxes.h"
#include "tests/support/WorkbookReader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

class Rovi18Keyboard : public Rovi18Window {
  protected:
};

// Down on the last line goes on with a new line; the last line keeps every value it had and the
// remark typed into it.
TEST_F(Rovi18Keyboard, DownOnTheLastLineAppendsAndLeavesThatLineAsItWas) {
    TfrmRovi18* window = Open();
    TdmRovi18& dm = window->dm();
    ui::DBGrid& grid = *window->gdBody1;
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    Press(window, Qt::Key_Down);
    Press(window, Qt::Key_Down);
    ASSERT_EQ(dm.cdsBody1.FieldByName("NB002").AsString(), "D003");
    grid.SetSelectedColumn(test::GridColumn(grid, "NB007"));
    Type("abc");
    Press(window, Qt::Key_Down);
    EXPECT_EQ(dm.cdsBody1.State(), data::DataSetState::Insert);
    EXPECT_EQ(grid.Model().rowCount(), 4);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    Press(window, Qt::Key_Escape);
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"D001|0.2|0.7|01|0|0|", "D002|0.3|0.6|02|0|0|",
                                                       "D003|0.0|0.06|03|2|1|abc"}));
}

// With keep-on-add (the default) a saved type is followed by a new one whose lines are entered as the
// first one's were: Ctrl+Down takes the keyboard to the lines, and what is typed there lands in the lines.
TEST_F(Rovi18Keyboard, AfterASaveThatKeepsOnAddTheNextTypesLinesAreEnteredByKeys) {
    TfrmRovi18* window = Open();
    ASSERT_TRUE(window->IsKeepOnAdd);
    ui::DBGrid& grid = *window->gdBody1;
    for (const char* code : {"07", "08"}) {
        SCOPED_TRACE(code);
        if (window->State() != TEditState::Insert) {
            Press(window, Qt::Key_F5);
        }
        ASSERT_EQ(window->State(), TEditState::Insert);
        window->edNA001->setFocus();
        Type(code);
        window->edNA002->setFocus();
        Type("kept");
        Press(window, Qt::Key_Down, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), &grid);
        grid.SetSelectedColumn(test::GridColumn(grid, "NB002"));
        Type("A001");
        Press(window, Qt::Key_Return);
        grid.SetSelectedColumn(test::GridColumn(grid, "NB005"));
        Type("01");
        Press(window, Qt::Key_F12);
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        EXPECT_EQ(site.Text(std::string("SELECT NA002 FROM PALNA WHERE NA001='") + code + "'"), "kept");
        EXPECT_EQ(site.Count(std::string("SELECT COUNT(*) FROM PALNB WHERE NB001='") + code +
                             "' AND NB002='A001' AND NB005='01'"),
                  1);
    }
}

// What a cell takes while the clerk types: digits and the percent sign in a share ("12a" keeps "12"),
// a character the database cannot hold refused with a message naming it and the column, and no more
// bytes than the column holds.
TEST_F(Rovi18Keyboard, CellsTakeOnlyWhatTheirFieldCanHold) {
    TfrmRovi18* window = Open();
    TdmRovi18& dm = window->dm();
    ui::DBGrid& grid = *window->gdBody1;
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    struct Case {
        const char* Field;
        const char* Typed;
        const char* Stored;
        const char* Message; // a part of the one message shown, or null
    };
    const Case cases[] = {
        {"NB003", "12a", "0.12", nullptr},
        {"NB004", "abc", "0.7", nullptr},
        {"NB007",
         "a\xe3\x90\x80"
         "b",
         "ab", "\xe3\x90\x80"},
        {"NB007", "\xe5\xa4\x87\xe6\xb3\xa8", "\xe5\xa4\x87\xe6\xb3\xa8", nullptr},
        {"NB002", "D0012", "D001", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        messages.Texts.clear();
        grid.setFocus();
        grid.SetSelectedColumn(test::GridColumn(grid, c.Field));
        Type(c.Typed);
        Press(window, Qt::Key_Return);
        EXPECT_EQ(dm.cdsBody1.FieldByName(c.Field).AsString(), codepage::FromUtf8(c.Stored, "936"));
        if (c.Message) {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_NE(messages.Texts.front().find(c.Message), std::string::npos) << messages.Texts.front();
            EXPECT_NE(messages.Texts.front().find("备注"), std::string::npos) << messages.Texts.front();
        } else {
            EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        }
    }
    // The type's name holds ten bytes: five Chinese characters, not ten.
    window->edNA002->setFocus();
    window->edNA002->selectAll();
    Type("一二三四五六七");
    EXPECT_EQ(window->edNA002->text(), QString::fromUtf8("一二三四五"));
}

// A message that a key in a cell or an edit raises is a real modal box here, as on a desktop: it takes
// the focus and the grid closes the cell editor meanwhile. The key's handling is done before the box
// shows, so nothing goes on with a freed editor (the work center crashed there and lost the unsaved
// type); the clerk is told once, the type keeps what was typed and is saved.
TEST_F(Rovi18Keyboard, AMessageRaisedByAKeyLeavesTheWindowWorkingAndTheTypeKept) {
    struct Case {
        const char* Field; // a line column, or "NA002" for the name's edit
        const char* Typed;
        int Key;             // pressed after typing, or 0
        const char* Message; // a part of the one message shown
        const char* Stored;  // what the type holds in that field after F12
    };
    const Case cases[] = {
        {"NB007", "\xe5\x90\xab\xe3\x90\x80", 0, "\xe3\x90\x80", "\xe5\x90\xab"},
        {"NB007", "\xe5\x90\xab\xe3\x90\x80", Qt::Key_Return, "\xe3\x90\x80", "\xe5\x90\xab"},
        {"NB003", "-5", Qt::Key_Return, "", "0.2"},
        {"NA002", "\xe5\x90\xab\xe3\x90\x80", Qt::Key_Tab, "\xe3\x90\x80", "\xe5\x90\xab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
        TfrmRovi18* window = Open();
        ui::DBGrid& grid = *window->gdBody1;
        Press(window, Qt::Key_F7);
        const bool line = c.Field[1] == 'B';
        if (line) {
            Press(window, Qt::Key_Down, Qt::ControlModifier);
            grid.SetSelectedColumn(test::GridColumn(grid, c.Field));
        } else {
            window->edNA002->setFocus();
            window->edNA002->selectAll();
        }
        {
            test::RealMessageBoxes boxes;
            Type(c.Typed);
            if (c.Key != 0) {
                Press(window, c.Key);
            }
            QApplication::processEvents();
            ASSERT_EQ(boxes.Texts.size(), 1u);
            EXPECT_NE(boxes.Texts.front().find(c.Message), std::string::npos) << boxes.Texts.front();
        }
        ASSERT_EQ(window->State(), TEditState::Edit);
        QApplication::setActiveWindow(window);
        window->activateWindow();
        Press(window, Qt::Key_F12);
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        const std::string stored = line ? site.Text(std::string("SELECT ") + c.Field +
                                                    " FROM PALNB WHERE NB001='01' AND NB002='D001'")
                                        : site.Text("SELECT NA002 FROM PALNA WHERE NA001='01'");
        EXPECT_EQ(stored, c.Stored);
        window->hide();
    }
}

// The list tells what the clerk did: a deleted type no longer counts, and a run of adds that ends with
// Escape lists the types it saved instead of leaving the list empty.
TEST_F(Rovi18Keyboard, TheListCountsADeleteAndShowsTheTypesARunOfAddsSaved) {
    TfrmRovi18* window = Open();
    TdmRovi18& dm = window->dm();
    const auto keys = [&] {
        std::string listed;
        const data::Bookmark here = dm.cdsMain.GetBookmark();
        for (dm.cdsMain.First(); !dm.cdsMain.Eof(); dm.cdsMain.Next()) {
            listed += dm.cdsMain.FieldByName("NA001").AsString() + " ";
        }
        dm.cdsMain.GotoBookmark(here);
        return listed;
    };
    ASSERT_EQ(keys(), "01 02 03 ");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    dm.cdsMain.Last();
    EXPECT_EQ(window->StatusText(3), "3/3");
    Press(window, Qt::Key_F8);
    ASSERT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 2);
    EXPECT_EQ(keys(), "01 02 ");
    EXPECT_EQ(window->StatusText(3), "2/2");

    Press(window, Qt::Key_F5);
    for (const char* code : {"07", "08"}) {
        ASSERT_EQ(window->State(), TEditState::Insert);
        window->edNA001->setFocus();
        Type(code);
        window->edNA002->setFocus();
        Type("new");
        Press(window, Qt::Key_F12);
    }
    ASSERT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001 IN ('07', '08')"), 2);
    ASSERT_EQ(window->State(), TEditState::Insert) << "keep-on-add starts the next type";
    messages.Texts.clear();
    Press(window, Qt::Key_Escape);
    EXPECT_TRUE(messages.Texts.empty()) << "an untouched new type is dropped without a question";
    ASSERT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(keys(), "07 08 ");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    EXPECT_EQ(window->StatusText(3), "2/2");
}

// Closing the window asks about the record being added only when the clerk put something into it: the
// new type that keep-on-add starts after a save is not work, a typed name or a line cell still being
// typed is.
TEST_F(Rovi18Keyboard, ClosingAsksOnlyAboutANewTypeTheClerkTouched) {
    struct Case {
        const char* Name;
        std::function<void(TfrmRovi18*)> Touch;
        bool Asked;
    };
    const Case cases[] = {
        {"untouched", [](TfrmRovi18*) {}, false},
        {"name typed",
         [this](TfrmRovi18* window) {
             window->edNA002->setFocus();
             Type("x");
         },
         true},
        {"line cell open",
         [this](TfrmRovi18* window) {
             Press(window, Qt::Key_Down, Qt::ControlModifier);
             Press(window, Qt::Key_Insert, Qt::ControlModifier);
             window->gdBody1->SetSelectedColumn(test::GridColumn(*window->gdBody1, "NB007"));
             Type("x");
         },
         true},
    };
    int code = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmRovi18* window = Open();
        Press(window, Qt::Key_F5);
        window->edNA001->setFocus();
        Type(std::to_string(code++).c_str());
        window->edNA002->setFocus();
        Type("saved");
        Press(window, Qt::Key_F12);
        ASSERT_EQ(window->State(), TEditState::Insert);
        c.Touch(window);
        messages.Texts.clear();
        // The question is answered with OK, which neither saves nor drops: the window stays when asked.
        window->close();
        EXPECT_EQ(messages.Texts.size(), c.Asked ? 1u : 0u);
        EXPECT_EQ(window->isVisible(), c.Asked);
        window->hide();
    }
}

// Alt with a letter that no command takes in the current state types nothing into the field.
TEST_F(Rovi18Keyboard, AnAltKeyNoCommandTakesTypesNothing) {
    TfrmRovi18* window = Open();
    Press(window, Qt::Key_F7);
    window->edNA002->setFocus();
    const QString before = window->edNA002->text();
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_Q, Qt::Key_3}) {
        Press(window, key, Qt::AltModifier);
        EXPECT_EQ(window->edNA002->text(), before) << key;
    }
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    window->gdBody1->SetSelectedColumn(test::GridColumn(*window->gdBody1, "NB007"));
    Type("a");
    Press(window, Qt::Key_O, Qt::AltModifier);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a");
}

// While a line's check shows its message, the other lines show their own values, not the refused one.
TEST_F(Rovi18Keyboard, ARefusedValueShowsOnlyInItsOwnLineWhileItsMessageIsOpen) {
    TfrmRovi18* window = Open();
    ui::DBGrid& grid = *window->gdBody1;
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    const int share = test::GridColumn(grid, "NB003");
    std::vector<QString> shownMeanwhile;
    const ui::ScopedMessageResponder look([&](const ui::MessageDialogRequest&) {
        for (int row = 0; row < grid.Model().rowCount(); ++row) {
            shownMeanwhile.push_back(grid.Model().DisplayText(row, share));
        }
        return static_cast<int>(ui::mrOk);
    });
    grid.SetSelectedColumn(share);
    Type("-5");
    Press(window, Qt::Key_Return);
    ASSERT_EQ(shownMeanwhile.size(), 3u);
    EXPECT_EQ(shownMeanwhile[1], QStringLiteral("30.00%"));
    EXPECT_EQ(shownMeanwhile[2], QStringLiteral("0.00%"));
}

// The edits show which fields are keys (cyan) and which must be filled (yellow); the list's key columns
// have cyan titles. The demo company's layout makes the name required.
TEST_F(Rovi18Keyboard, KeyFieldsAreCyanAndRequiredFieldsYellow) {
    TfrmRovi18* window = Open();
    const QColor cyan(0, 200, 200);
    const QColor yellow(255, 255, 175);
    const auto background = [](QWidget* control) {
        for (QWidget* edit : control->findChildren<QWidget*>()) {
            if (dynamic_cast<ui::DataAware*>(edit)) {
                return edit->palette().color(QPalette::Base);
            }
        }
        return control->palette().color(QPalette::Base);
    };
    EXPECT_EQ(background(window->edNA001), cyan);
    EXPECT_EQ(background(window->edNA002), yellow);
    EXPECT_NE(background(window->edNA003), cyan);
    EXPECT_NE(background(window->edNA003), yellow);
    const int code = test::GridColumn(*window->gdHead, "NA001");
    const int name = test::GridColumn(*window->gdHead, "NA002");
    EXPECT_EQ(window->gdHead->Model().headerData(code, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
              cyan);
    EXPECT_FALSE(window->gdHead->Model().headerData(name, Qt::Horizontal, Qt::BackgroundRole).isValid());
}

// A line saved without its item: the message names the column, and the keyboard lands on that column
// of that line.
TEST_F(Rovi18Keyboard, AnEmptyRequiredLineCellTakesTheKeyboardToItsColumn) {
    TfrmRovi18* window = Open();
    ui::DBGrid& grid = *window->gdBody1;
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    Press(window, Qt::Key_Insert, Qt::ControlModifier);
    grid.SetSelectedColumn(test::GridColumn(grid, "NB005"));
    Type("01");
    Press(window, Qt::Key_F12);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts.front().find("不可空白"), std::string::npos) << messages.Texts.front();
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    EXPECT_EQ(grid.SelectedColumn(), test::GridColumn(grid, "NB002"));
    EXPECT_EQ(window->State(), TEditState::Edit);
}

// The quick-locate dialog speaks the window's language.
TEST_F(Rovi18Keyboard, QuickLocateIsInChinese) {
    TfrmRovi18* window = Open();
    auto* search = window->findChild<TktSearchDialog*>(QStringLiteral("ktSearchDialog1"));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(search->UserIntl, nullptr);
    EXPECT_EQ(search->Caption, QString::fromUtf8("快速定位"));
    const TKtUserDialogInfo& texts = search->UserIntl->UserDialogInfo;
    EXPECT_EQ(texts.BtnNext, QString::fromUtf8("下一个(&N)"));
    EXPECT_EQ(texts.LblSearchText, QString::fromUtf8("查找的值(&T)"));
    EXPECT_EQ(texts.RbFromBeginning, QString::fromUtf8("从头开始查找(&E)"));
    EXPECT_EQ(search->UserIntl->UserMessages.SearchedTextBlank, QString::fromUtf8("查找的值不可为空。"));
}

// The export keys write the list (Ctrl+F1, Ctrl+F2) and the types with their lines (Ctrl+F3, Ctrl+F4)
// under the user's data folder and ask whether to open the workbook; the list stays where it was. With
// nothing listed the commands are disabled.
TEST_F(Rovi18Keyboard, TheExportKeysWriteTheListAndTheLinesAndAskToOpenThem) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    std::vector<std::string> questions;
    ui::ScopedMessageResponder answer([&questions](const ui::MessageDialogRequest& request) {
        questions.push_back(request.Text.toStdString());
        return ui::mrNo;
    });
    std::vector<std::string> opened;
    ScopedDocumentOpener opener([&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const char* commands[] = {"miTable2Excel", "miTable2Excel2", "miBodyToExcel", "miBodyToExcel2"};
    for (const char* name : commands) {
        auto* command = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr) << name;
        EXPECT_FALSE(command->isEnabled()) << name << " with nothing listed";
    }
    ListAll(window);
    window->dm().cdsMain.Next();
    const std::filesystem::path folder = std::filesystem::path(window->ProfilePath) / "c_data" / "DS";
    // The headings are the window's: the demo layout shows the name before the code and calls the code
    // 类别代号; the lines follow the type's code.
    struct Case {
        Qt::Key Key;
        int Rows; // the heading and a row per type or per line
        const char* A1;
        const char* B1;
    } cases[] = {
        {Qt::Key_F1, 4, "身份名称", "类别代号"},
        {Qt::Key_F2, 4, "身份名称", "类别代号"},
        {Qt::Key_F3, 5, "类别代号", "福利金编号"},
        {Qt::Key_F4, 5, "类别代号", "福利金编号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key).toString().toStdString());
        questions.clear();
        for (const char* name : commands) {
            EXPECT_TRUE(window->findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;
        }
        Press(window, c.Key, Qt::ControlModifier);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find("是否打开文档?"), std::string::npos) << questions[0];
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(questions[0].find(files[0].string()), std::string::npos) << questions[0];
        const test::Workbook book = test::ReadWorkbook(files[0].string());
        std::filesystem::remove(files[0]);
        ASSERT_EQ(book.Error, "");
        ASSERT_EQ(book.Sheets.size(), 1u);
        EXPECT_EQ(book.Sheets[0].Rows, c.Rows);
        EXPECT_EQ(book.Sheets[0].At(1, 1).Text, c.A1);
        EXPECT_EQ(book.Sheets[0].At(1, 2).Text, c.B1);
        EXPECT_EQ(window->dm().cdsMain.FieldByName("NA001").AsString(), "02") << "the list did not move";
    }
    EXPECT_TRUE(opened.empty());
}

// The window's module reaching `appserver serve` over the network.
class Rovi18Network : public Rovi18Window {
protected:
    Rovi18Network() : Rovi18Window(test::Transport::Tcp) {}
    void Press(TfrmRovi18* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QApplication::setActiveWindow(window);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    }
};

// The server stops under an open document and comes back as a new process (its server objects gone):
// the failed save keeps what was typed, and the next save, after the client logged in again and remade
// its objects, stores the document once. With the server still down, the clerk can close the window,
// answering the unsaved-changes question.
TEST_F(Rovi18Network, AServerThatCameBackTakesTheSaveAndADownOneLetsTheWindowClose) {
    TfrmRovi18* window = Start(HostArray());
    ShowAndActivate(window);
    ListAll(window);
    ui::DBGrid& grid = *window->gdBody1;
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    grid.SetSelectedColumn(test::GridColumn(grid, "NB007"));
    for (const QChar c : QStringLiteral("back")) {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    site.StopServer();
    Press(window, Qt::Key_F12);
    ASSERT_FALSE(messages.Texts.empty()) << "the failed save is told";
    EXPECT_EQ(window->State(), TEditState::Edit);
    EXPECT_EQ(window->dm().cdsBody1.FieldByName("NB007").AsString(), "back");

    site.StartServer();
    messages.Texts.clear();
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01' AND NB007='back'"), 1);

    // Down again: a change cannot be saved, and the window still closes when the clerk gives it up.
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    window->edNA002->setFocus();
    for (const QChar c : QStringLiteral("x")) {
        QTest::sendKeyEvent(QTest::Click, window->edNA002, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    site.StopServer();
    QPointer<TfrmRovi18> closing = window;
    {
        // Save the changes? No.
        const ui::ScopedMessageResponder no([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrNo); });
        window->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(closing.isNull() || !closing->isVisible());
}

// ---- every grid key against every kind of cell, position and state ----

enum class WindowState { Browse, Edit, Insert };
enum class Position { First, Middle, Last, New };
enum class Effect { Keep, Drop, DeleteLine };

struct CellKind {
    const char* Name;
    const char* Field;
    const char* Typed;  // the keys typed into the cell
    const char* Stored; // what the line then holds in that field (as StoredText reads it)
};

const CellKind kCellKinds[] = {
    {"text", "NB007", "abc", "abc"},
    {"percent", "NB003", "45", "0.4500"},
    {"lookup", "NB002", "A003", "A003"},
    {"drop-down", "NB008", "1", "1"},
};

struct GridKey {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // What becomes of the typed cell while the document is edited.
    Effect Result;
};

const GridKey kGridKeys[] = {
    {"Up", Qt::Key_Up, Qt::NoModifier, Effect::Keep},
    {"Down", Qt::Key_Down, Qt::NoModifier, Effect::Keep},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, Effect::Keep},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, Effect::Keep},
    {"Enter", Qt::Key_Return, Qt::NoModifier, Effect::Keep},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, Effect::Drop},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, Effect::Keep},
    {"F2", Qt::Key_F2, Qt::NoModifier, Effect::Keep},
    {"F12", Qt::Key_F12, Qt::NoModifier, Effect::Keep},
    {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, Effect::Keep},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, Effect::DeleteLine},
};

const char* const kLineFields[] = {"NB002", "NB003", "NB004", "NB005", "NB006", "NB008", "NB007"};

// A line as one text, its fields in kLineFields order; shares with four decimals.
using Line = std::map<std::string, std::string>;

std::string ShareText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

class Rovi18GridKeys : public Rovi18Keyboard, public ::testing::WithParamInterface<WindowState> {
  protected:
    // Puts type 01 back as the demo has it and drops the type the insert cases add.
    void ResetCompany() {
        site.Exec("DELETE FROM PALNB WHERE NB001 IN ('01', '07')");
        site.Exec("DELETE FROM PALNA WHERE NA001 = '07'");
        site.Exec("UPDATE PALNA SET FLAG = 0, MODIFIER = NULL, MODI_DATE = NULL WHERE NA001 = '01'");
        site.Exec("INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) VALUES "
                  "('01', 'D001', 0.2, 0.7, '01', '0', '0', '', 0), ('01', 'D002', 0.3, 0.6, '02', '0', '0', "
                  "'', 0), "
                  "('01', 'D003', 0, 0.06, '03', '2', '1', '', 0)");
    }
    // The lines of a type as the database holds them, by item.
    std::vector<Line> Stored(const std::string& type) {
        std::vector<Line> lines;
        const long long count = site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='" + type + "'");
        for (long long i = 0; i < count; ++i) {
            const std::string row =
                " FROM PALNB WHERE NB001='" + type + "' ORDER BY NB002 LIMIT 1 OFFSET " + std::to_string(i);
            Line line;
            for (const char* field : kLineFields) {
                const bool share = std::string_view(field) == "NB003" || std::string_view(field) == "NB004";
                const std::string value = site.Text(
                    std::string("SELECT ") + (share ? std::string(field) : "COALESCE(" + std::string(field) + ", '')") +
                    row);
                line[field] = share ? ShareText(std::atof(value.c_str())) : value;
            }
            lines.push_back(line);
        }
        return lines;
    }
    // The lines as the window holds them (the current one included), in the grid's order.
    static std::vector<Line> Shown(TfrmRovi18& window) {
        data::ClientDataSet& body = window.dm().cdsBody1;
        std::vector<Line> lines;
        for (int row = 0; row < window.gdBody1->Model().rowCount(); ++row) {
            const data::DataSet::ReadScope read(body, static_cast<uint32_t>(row));
            Line line;
            for (const char* field : kLineFields) {
                const data::Field& f = body.FieldByName(field);
                const bool share = std::string_view(field) == "NB003" || std::string_view(field) == "NB004";
                line[field] = share ? ShareText(f.AsFloat()) : f.AsString();
            }
            lines.push_back(line);
        }
        return lines;
    }
    static std::vector<Line> ByItem(std::vector<Line> lines) {
        std::sort(lines.begin(), lines.end(),
                  [](const Line& a, const Line& b) { return a.at("NB002") < b.at("NB002"); });
        return lines;
    }
    static std::string Describe(const std::vector<Line>& lines) {
        std::string text;
        for (const Line& line : lines) {
            for (const char* field : kLineFields) {
                text += line.at(field) + "|";
            }
            text += "\n";
        }
        return text;
    }
    // Types a whole cell of the current line and leaves it with Enter.
    void FillCell(ui::DBGrid& grid, const char* field, const char* text) {
        grid.setFocus();
        grid.SetSelectedColumn(test::GridColumn(grid, field));
        Type(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.setFocus();
    }
};

TEST_P(Rovi18GridKeys, EveryKeyOnEveryCellKeepsOrDropsWhatWasTypedAndNothingElse) {
    const WindowState state = GetParam();
    const std::string type = state == WindowState::Insert ? "07" : "01";
    pickers->PickRows = [](const host::LookupRequest&) { return Variant(); };
    pickers->PickPhrase = [](std::vector<std::string>&, std::string&) { return false; };
    for (const Position position : {Position::First, Position::Middle, Position::Last, Position::New}) {
        if (state == WindowState::Browse && position == Position::New) {
            continue;
        }
        for (const CellKind& kind : kCellKinds) {
            for (const GridKey& key : kGridKeys) {
                const char* positions[] = {"first", "middle", "last", "new"};
                SCOPED_TRACE(std::string(key.Name) + " on the " + kind.Name + " cell of the " +
                             positions[static_cast<int>(position)] + " line");
                ResetCompany();
                messages.Texts.clear();
                QPointer<TfrmRovi18> window = Open();
                ui::DBGrid& grid = *window->gdBody1;
                data::ClientDataSet& body = window->dm().cdsBody1;
                if (state == WindowState::Edit) {
                    Press(window, Qt::Key_F7);
                } else if (state == WindowState::Insert) {
                    // A new type with the lines D001, D002 and D003, entered as a clerk enters them.
                    Press(window, Qt::Key_F5);
                    window->edNA001->setFocus();
                    Type("07");
                    window->edNA002->setFocus();
                    Type("test");
                    Press(window, Qt::Key_Down, Qt::ControlModifier);
                    for (const char* item : {"D001", "D002", "D003"}) {
                        if (std::string_view(item) != "D001") {
                            Press(window, Qt::Key_Down);
                        }
                        FillCell(grid, "NB002", item);
                        FillCell(grid, "NB005", "01");
                    }
                }
                if (state != WindowState::Browse) {
                    Press(window, Qt::Key_Down, Qt::ControlModifier);
                }
                grid.setFocus();
                body.First();
                if (position == Position::Middle) {
                    body.Next();
                } else if (position == Position::Last) {
                    body.Last();
                } else if (position == Position::New) {
                    body.Last();
                    Press(window, Qt::Key_Down);
                    FillCell(grid, "NB002", "A001");
                    FillCell(grid, "NB005", "01");
                }
                ASSERT_TRUE(messages.Texts.empty()) << messages.Texts.front();
                const std::vector<Line> before = Shown(*window);
                const int line = grid.ActiveRow();
                grid.SetSelectedColumn(test::GridColumn(grid, kind.Field));
                Type(kind.Typed);
                Press(window, key.Key, key.Modifiers);
                if (window && key.Key != Qt::Key_F12) {
                    // Whatever the key left open, the clerk saves.
                    QApplication::setActiveWindow(window);
                    QTest::keyClick(window, Qt::Key_F12);
                }

                std::vector<Line> expected = before;
                if (state == WindowState::Browse) {
                    // Nothing is typed into a document that is not being edited.
                } else if (key.Result == Effect::DeleteLine) {
                    expected.erase(expected.begin() + line);
                } else if (key.Result == Effect::Keep) {
                    expected[static_cast<size_t>(line)][kind.Field] = kind.Stored;
                }
                EXPECT_EQ(Describe(Stored(type)), Describe(ByItem(expected)));
                if (state != WindowState::Browse && key.Result == Effect::DeleteLine) {
                    // The line goes after the clerk confirmed it.
                    ASSERT_FALSE(messages.Texts.empty());
                    EXPECT_NE(messages.Texts.front().find("删除"), std::string::npos)
                        << messages.Texts.front();
                    messages.Texts.erase(messages.Texts.begin());
                }
                for (const std::string& text : messages.Texts) {
                    ADD_FAILURE() << "message: " << text;
                }
                delete window.data();
            }
        }
    }
}

std::string StateName(const ::testing::TestParamInfo<WindowState>& info) {
    return info.param == WindowState::Browse ? "Browse" : info.param == WindowState::Edit ? "Edit" : "Insert";
}

INSTANTIATE_TEST_SUITE_P(States, Rovi18GridKeys,
                         ::testing::Values(WindowState::Browse, WindowState::Edit, WindowState::Insert),
                         StateName);

} // namespace
} // namespace corvane
