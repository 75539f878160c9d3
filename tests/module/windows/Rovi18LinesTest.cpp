// The identity-type window's line grid with blocks and history: a spreadsheet block pasted with Ctrl+V
// (good rows kept and saved, refused rows listed with their reasons and copied back, the bad inputs a
// clerk's clipboard holds, traditional Chinese under code page 950), Ctrl+C giving a block that pastes
// back, and Ctrl+Z / Ctrl+Y walking the line changes of an edit back to its start and forward again.

#include "module/programs/rovi18/Rovi18CF.h"
#include "module/windows/PasteFailures.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/ClipboardBlock.h"
#include "platform/ui/Responder.h"

#include "tests/module/windows/Rovi18Fixture.h"
#include "tests/platform/ui/GridTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

class Rovi18Lines : public Rovi18Window {
  public:
    // The edit sequences of the undo test press and type through the fixture from outside.
    using Rovi18Window::Press;
    using Rovi18Window::Type;
    // Starts a new type `code` and takes the keyboard to its lines.
    void NewType(TfrmRovi18* window, const char* code) {
        Press(window, Qt::Key_F5);
        ASSERT_EQ(window->State(), TEditState::Insert);
        window->edNA001->setFocus();
        Type(code);
        window->edNA002->setFocus();
        Type("pasted");
        Press(window, Qt::Key_Down, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), window->gdBody1);
    }
    // A block row for the grid's columns from `first` on, by field name (columns not named stay empty).
    static QStringList Row(ui::DBGrid& grid, int first, const std::map<std::string, std::string>& cells) {
        QStringList row;
        const auto& columns = grid.Model().Columns();
        for (size_t i = static_cast<size_t>(first); i < columns.size(); ++i) {
            auto it = cells.find(columns[i].FieldName);
            row << (it == cells.end() ? QString() : QString::fromStdString(it->second));
        }
        return row;
    }
    // Pastes `rows` at the field's column of the current line; the refused rows' list, when it opens,
    // is read into `listed` (block row and reason per entry) and its copy button pressed.
    void Paste(TfrmRovi18* window, const char* field, const ui::ClipboardRows& rows,
               std::vector<std::pair<int, std::string>>* listed = nullptr) {
        window->gdBody1->SetSelectedColumn(test::GridColumn(*window->gdBody1, field));
        window->gdBody1->setFocus();
        QApplication::clipboard()->setText(ui::WriteClipboardBlock(rows));
        const ui::ScopedDialogResponder answer([&](QDialog& dialog) {
            auto* list = dynamic_cast<TfrmPasteFailures*>(&dialog);
            EXPECT_NE(list, nullptr);
            if (list && listed) {
                if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
                    // The screenshot script shows the list as the clerk sees it.
                    list->resize(760, 420);
                    list->show();
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(list->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-paste-failures.png"));
                }
                for (int row = 0; row < list->List()->rowCount(); ++row) {
                    listed->emplace_back(list->List()->item(row, 0)->text().toInt(),
                                         list->List()->item(row, 2)->text().toStdString());
                }
                list->CopyButton()->click();
            }
            return static_cast<int>(QDialog::Accepted);
        });
        Press(window, Qt::Key_V, Qt::ControlModifier);
    }
    // The lines in the grid: item, employee share, decimals and rounding, and remark of each.
    static std::string Lines(TfrmRovi18* window) {
        std::string lines;
        data::DataSet& body = window->dm().cdsBody1;
        for (uint32_t row = 0; row < body.DisplayCount(); ++row) {
            data::DataSet::ReadScope read(body, row);
            lines += body.FieldByName("NB002").AsString() + "=" + body.FieldByName("NB003").AsString() + ":" +
                     body.FieldByName("NB006").AsString() + body.FieldByName("NB008").AsString() + ":" +
                     codepage::ToUtf8(body.FieldByName("NB007").AsString(), "936") + " ";
        }
        return lines;
    }
};

// A clerk's block of 1,000 lines with 30 bad cells (an unknown item, a negative share, letters in a
// share, an item twice): 970 lines are pasted, the 30 rows are listed with their reasons and copied back
// as a block, and after F12 the database holds exactly the pasted values.
TEST_F(Rovi18Lines, AThousandLineBlockWithThirtyBadCellsPastesTheRestAndListsThem) {
    for (int i = 0; i < 1000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "P%03d", i);
        site.Exec(std::string("INSERT INTO PALMB VALUES ('") + code + "', 'item', '1', '', 0)");
    }
    TfrmRovi18* window = Open();
    NewType(window, "09");
    ui::DBGrid& grid = *window->gdBody1;
    const int first = test::GridColumn(grid, "NB002");
    ui::ClipboardRows rows;
    std::vector<std::string> expected;
    std::map<int, std::string> bad; // block row -> what was wrong
    for (int i = 0; i < 1000; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "P%03d", i);
        std::map<std::string, std::string> cells = {{"NB002", code},
                                                    {"NB003", std::to_string(i % 50) + "%"},
                                                    {"NB004", "12.5%"},
                                                    {"NB005", i % 2 ? "01" : "02"},
                                                    {"NB006", i % 3 ? "2" : "1:小数一位"},
                                                    {"NB008", "0"},
                                                    {"NB007", "r" + std::to_string(i)}};
        if (i % 33 == 7 && bad.size() < 30) {
            const char* kinds[] = {"unknown item", "negative share", "letters in a share", "item twice"};
            const std::string kind = kinds[bad.size() % 4];
            if (kind == "unknown item") {
                cells["NB002"] = "ZZ99";
            } else if (kind == "negative share") {
                cells["NB003"] = "-5%";
            } else if (kind == "letters in a share") {
                cells["NB004"] = "1a%";
            } else {
                cells["NB002"] = "P000";
            }
            bad[i + 1] = kind;
        } else {
            char stored[96];
            // The database writes a share of nothing as "0.0".
            std::snprintf(stored, sizeof stored, i % 50 ? "%s|%g|0.125|%s|%s|0|r%d" : "%s|%.1f|0.125|%s|%s|0|r%d",
                          code, (i % 50) / 100.0,
                          i % 2 ? "01" : "02", i % 3 ? "2" : "1", i);
            expected.push_back(stored);
        }
        rows.push_back(Row(grid, first, cells));
    }
    ASSERT_EQ(bad.size(), 30u);
    std::vector<std::pair<int, std::string>> listed;
    Paste(window, "NB002", rows, &listed);
    EXPECT_EQ(window->dm().cdsBody1.RecordCount(), 970);
    ASSERT_EQ(listed.size(), 30u);
    for (const auto& [blockRow, reason] : listed) {
        SCOPED_TRACE(bad[blockRow]);
        EXPECT_TRUE(bad.count(blockRow)) << blockRow;
        EXPECT_FALSE(reason.empty());
    }
    // The copy holds the refused rows as they came, under a title row, each with its reason.
    const ui::ClipboardRows copied = ui::ParseClipboardBlock(QApplication::clipboard()->text());
    ASSERT_EQ(copied.size(), 31u);
    EXPECT_EQ(copied[1].mid(0, rows[7].size()), rows[7]);
    EXPECT_FALSE(copied[1].back().isEmpty());
    messages.Texts.clear();
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    std::vector<std::string> stored = StoredLines("09");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

// The bad inputs of a clipboard, one block each, pasted into a new type's first line: what the line
// holds afterwards, or the reason it was refused.
TEST_F(Rovi18Lines, EachBadInputIsRefusedWithItsReasonOrTakenAsTyped) {
    struct Case {
        const char* Name;
        const char* Field; // the column the paste starts in
        ui::ClipboardRows Rows;
        const char* Lines;  // the grid's lines afterwards (item=share:decimals rounding:remark), or null
        const char* Reason; // a part of the one listed reason, or null
    };
    auto cells = [](std::initializer_list<const char*> list) {
        QStringList row;
        for (const char* cell : list) {
            row << QString::fromUtf8(cell);
        }
        return row;
    };
    const Case cases[] = {
        {"drop-down by text and by code", "NB002", {cells({"A001", "", "20%", "10%", "01", "", "1:小数一位", "1"})},
         "A001=0.2:11: ", nullptr},
        {"a choice the list does not have", "NB002", {cells({"A001", "", "20%", "10%", "01", "", "9"})}, "",
         "小数二位"},
        {"a ragged block", "NB002", {cells({"A001", "", "20%", "10%", "01"}), cells({"A002"})}, "A001=0.2:00: ",
         "基数类型"},
        {"a line break inside a quoted remark", "NB002",
         {cells({"A001", "", "20%", "10%", "01", "", "", "", "two\nlines"})}, "A001=0.2:00:two\nlines ", nullptr},
        {"a text longer than the field", "NB002", {cells({"A0012"})}, "", "4"},
        {"the grid's titles first", "NB002",
         {cells({"福利金编号", "福利金名称", "员工负担比率"}), cells({"A003", "", "5%"})}, nullptr, "基数类型"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfrmRovi18* window = Open();
        NewType(window, "08");
        std::vector<std::pair<int, std::string>> listed;
        Paste(window, c.Field, c.Rows, &listed);
        if (c.Lines) {
            EXPECT_EQ(Lines(window), c.Lines);
        }
        if (c.Reason) {
            ASSERT_FALSE(listed.empty());
            EXPECT_NE(listed.front().second.find(c.Reason), std::string::npos) << listed.front().second;
        } else {
            EXPECT_TRUE(listed.empty()) << listed.front().second;
        }
        Press(window, Qt::Key_Escape);
        window->DoCancel(false);
        delete window;
    }
}

// Under code page 950 the clipboard's traditional Chinese (UTF-8, as a spreadsheet puts it there) is
// taken as the clerk would type it and saved as the database keeps its texts; a character the page
// cannot hold refuses its row with the message typing shows, naming the character.
TEST_F(Rovi18Lines, PastedTraditionalChineseIsSavedAsTheDatabaseKeepsItsTexts) {
    test::WriteFile(site.dir.Path() / "client" / "CorvaneC.ini",
                    "[Client Components]\nLangType=CHT\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\n"
                    "UICodePage=950\nDBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\n"
                    "ServerPort=211\nSupportCallBack=0\n");
    session->UICodePage = TCorvaneIniC().UICodePage;
    ASSERT_EQ(session->UICodePage, "950");
    TfrmRovi18* window = Open();
    NewType(window, "08");
    ui::DBGrid& grid = *window->gdBody1;
    const int first = test::GridColumn(grid, "NB002");
    const auto line = [&](const char* item, const char* remark) {
        return Row(grid, first,
                   {{"NB002", item}, {"NB003", "5%"}, {"NB004", "5%"}, {"NB005", "01"}, {"NB007", remark}});
    };
    std::vector<std::pair<int, std::string>> listed;
    Paste(window, "NB002", {line("A001", "兩行備註"), line("A002", "笑\xF0\x9F\x98\x80")}, &listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().first, 2);
    EXPECT_NE(listed.front().second.find("\xF0\x9F\x98\x80"), std::string::npos) << listed.front().second;
    EXPECT_EQ(window->dm().cdsBody1.RecordCount(), 1);
    messages.Texts.clear();
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    // The company's database holds simplified Chinese (its file keeps text as UTF-8).
    EXPECT_EQ(site.Text("SELECT NB007 FROM PALNB WHERE NB001='08' AND NB002='A001'"), "两行备注");
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='08'"), 1);
}

// A block that starts in a read-only column is refused as a whole with a message; the lines stay.
TEST_F(Rovi18Lines, APasteIntoAReadOnlyColumnIsRefusedWithAMessage) {
    TfrmRovi18* window = Open();
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    const std::string before = Lines(window);
    messages.Texts.clear();
    Paste(window, "NB002C", {QStringList{QStringLiteral("x")}});
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts.front().find("福利金名称"), std::string::npos) << messages.Texts.front();
    EXPECT_EQ(Lines(window), before);
}

// Ctrl+C gives the lines as a block with titles; pasted into a new type it gives the same lines.
TEST_F(Rovi18Lines, CopiedLinesPasteBackTheSame) {
    TfrmRovi18* window = Open();
    window->gdBody1->setFocus();
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    Press(window, Qt::Key_C, Qt::ControlModifier);
    const ui::ClipboardRows copied = ui::ParseClipboardBlock(QApplication::clipboard()->text());
    ASSERT_EQ(copied.size(), 4u);
    NewType(window, "07");
    window->gdBody1->SetSelectedColumn(0);
    const ui::ScopedDialogResponder none([](QDialog&) {
        ADD_FAILURE() << "a row was refused";
        return static_cast<int>(QDialog::Accepted);
    });
    Press(window, Qt::Key_V, Qt::ControlModifier);
    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(StoredLines("07"), StoredLines("01"));
}

// Edit sequences through the keyboard, undone with Ctrl+Z step by step back to the lines as the edit
// found them and redone with Ctrl+Y to the end; the status bar says what was undone, and F12 saves the
// lines as they stand.
TEST_F(Rovi18Lines, CtrlZAndCtrlYWalkTheLineChangesBackAndForth) {
    using Step = std::function<void(Rovi18Lines&, TfrmRovi18*)>;
    auto remark = [](const char* text) -> Step {
        return [text](Rovi18Lines& t, TfrmRovi18* w) {
            w->gdBody1->SetSelectedColumn(test::GridColumn(*w->gdBody1, "NB007"));
            t.Type(text);
            t.Press(w, Qt::Key_Return);
            w->dm().cdsBody1.Post();
        };
    };
    const Step share = [](Rovi18Lines& t, TfrmRovi18* w) {
        w->gdBody1->SetSelectedColumn(test::GridColumn(*w->gdBody1, "NB003"));
        t.Type("25");
        t.Press(w, Qt::Key_Return);
        w->dm().cdsBody1.Post();
    };
    const Step remove = [](Rovi18Lines& t, TfrmRovi18* w) { t.Press(w, Qt::Key_Delete, Qt::ControlModifier); };
    const Step down = [](Rovi18Lines& t, TfrmRovi18* w) { t.Press(w, Qt::Key_Down); };
    const Step paste = [](Rovi18Lines& t, TfrmRovi18* w) {
        t.Paste(w, "NB002", {QStringList{"A001", "", "5%", "5%", "01"}, QStringList{"A002", "", "7%", "7%", "02"}});
    };
    struct Sequence {
        const char* Name;
        std::vector<Step> Steps;
        const char* Undone; // a part of the status text after the last undo
    };
    // A change names only the column the clerk typed, not the stamps and the derived total it brought.
    const Sequence sequences[] = {
        {"cell change", {remark("x")}, "修改 1 行 (备注)"},
        {"share", {share}, "修改 1 行 (员工负担比率)"},
        {"delete", {remove}, "删除 1"},
        {"paste", {paste}, "贴上 2"},
        {"mixed", {remark("a"), down, remove, paste, remark("b")}, "修改 1 行 (备注)"},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.Name);
        TfrmRovi18* window = Open();
        Press(window, Qt::Key_F7);
        Press(window, Qt::Key_Down, Qt::ControlModifier);
        std::vector<std::string> states{Lines(window)};
        std::vector<int> changes;
        for (const Step& step : sequence.Steps) {
            step(*this, window);
            if (Lines(window) != states.back()) {
                states.push_back(Lines(window));
            }
        }
        ASSERT_EQ(window->LineHistory()->UndoCount(), static_cast<int>(states.size() - 1));
        std::string firstUndone;
        for (size_t i = states.size() - 1; i > 0; --i) {
            window->gdBody1->setFocus();
            Press(window, Qt::Key_Z, Qt::ControlModifier);
            if (firstUndone.empty()) {
                firstUndone = window->StatusText(1);
            }
            EXPECT_EQ(Lines(window), states[i - 1]) << "undo " << i;
        }
        EXPECT_NE(codepage::ToUtf8(firstUndone, "936").find(sequence.Undone), std::string::npos)
            << codepage::ToUtf8(firstUndone, "936");
        for (size_t i = 1; i < states.size(); ++i) {
            Press(window, Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(Lines(window), states[i]) << "redo " << i;
        }
        messages.Texts.clear();
        Press(window, Qt::Key_F12);
        EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
        EXPECT_EQ(window->StatusText(1), "") << "the undo's message outlives the edit";
        EXPECT_EQ(window->LineHistory(), nullptr);
        EXPECT_EQ(static_cast<long long>(window->dm().cdsBody1.RecordCount()),
                  site.Count("SELECT COUNT(*) FROM PALNB WHERE NB001='01'"));
        window->DoCancel(false);
        delete window;
    }
}

} // namespace
} // namespace corvane
