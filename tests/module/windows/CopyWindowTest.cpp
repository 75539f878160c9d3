// Copying a payroll adjustment document through the live window of ROVI19,
// started as the host starts it, against the demo company: Ctrl+D opens the
// copy dialog, the clerk picks the source (typed or by F2), gives the new
// number (typed, by F2, or left to the server), the window fills the new
// document with the source's values and lines and F12 saves it; the database
// is checked afterwards, the source included. Also: the bad input the dialog
// names and keeps, the command's enabling, and a line cursor that cannot be
// made.

#include "module/controls/ExtPageControl.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/KtcEdit.h"
#include "module/programs/rovi19/Rovi19CF.h"
#include "module/windows/KtCopy.h"
#include "platform/ui/Responder.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/WindowTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace corvane {
namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class CopyWindow : public ::testing::Test {
  protected:
    CopyWindow() : site(test::Transport::InProcess) {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
    }
    ~CopyWindow() override {
        for (const QPointer<TfrmRovi19>& window : m_windows) {
            delete window.data();
        }
        ui::SetUiCodePage("936");
    }
    // The window as the host starts it, shown, listing every document.
    TfrmRovi19* Open() {
        auto* window = test::MakeHostedWindow<TfrmRovi19>(
            site.dir.Folder(), Variant(std::static_pointer_cast<Dispatch>(host)), "ROVI19C.so");
        m_windows.emplace_back(window);
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->ApplyCondition(window->dm().cdsMain, "", "");
        return window;
    }
    static void GoTo(TfrmRovi19* window, const std::string& number) {
        ASSERT_TRUE(window->dm().cdsMain.Locate("QA001", Variant(number)));
    }
    // Ctrl+D on the window; `clerk` works the copy dialog while it shows. Answers whether it showed.
    static bool Copy(TfrmRovi19* window, const std::function<void(TfrmCopy&)>& clerk) {
        bool shown = false;
        const ui::ScopedDialogResponder responder([&](QDialog& dialog) {
            auto* copy = dynamic_cast<TfrmCopy*>(&dialog);
            EXPECT_NE(copy, nullptr);
            shown = true;
            if (copy) {
                copy->show();
                QApplication::setActiveWindow(copy);
                clerk(*copy);
            }
            return dialog.result();
        });
        window->activateWindow();
        test::PressKey(window, Qt::Key_D, Qt::ControlModifier);
        QApplication::setActiveWindow(window);
        return shown;
    }
    static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }
    // Replaces the text of the edit with the keyboard by typing.
    static void Type(const char* text) {
        Key(Qt::Key_A, Qt::ControlModifier);
        if (*text) {
            QTest::keyClicks(QApplication::focusWidget(), U(text));
        } else {
            Key(Qt::Key_Delete);
        }
    }
    static bool Said(const test::MessageLog& messages, const char* part) {
        return !messages.Texts.empty() && messages.Texts.back().find(part) != std::string::npos;
    }
    static std::string Focused() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                           : std::string();
    }
    // The document as stored: date, identity type, remark, code, creator, and its lines
    // (number:item:amount:code each).
    std::string Stored(const std::string& number) {
        return site.Text("SELECT QA002 || '|' || QA003 || '|' || QA004 || '|' || QA005 || '|' || "
                         "COALESCE(QA006,'') || "
                         "'|' || CAST(CAST(FLAG AS INTEGER) AS TEXT) FROM PALQA WHERE QA001='" +
                         number + "'") +
               "|" +
               Lines(number, "");
    }
    // The lines of a document, "number:item:amount:code" each (the amount a whole number), joined by ",",
    // with `code` instead of the stored code when one is given.
    std::string Lines(const std::string& number, const std::string& code) {
        std::string lines;
        for (const std::string& row :
             site.Rows("SELECT QB002, QB003, QB004, QB006 FROM PALQB WHERE QB001='" + number + "' ORDER BY QB002")) {
            const std::vector<std::string> cells = SplitText(row, "|");
            lines += (lines.empty() ? "" : ",") + cells.at(0) + ":" + cells.at(1) + ":" +
                     std::to_string(std::atoll(cells.at(2).c_str())) + ":" + (code.empty() ? cells.at(3) : code);
        }
        return lines;
    }

    test::DemoSite site;
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);

  private:
    std::vector<QPointer<TfrmRovi19>> m_windows;
};

TEST_F(CopyWindow, ADocumentIsCopiedWithItsLinesUnderTheNewNumber) {
    struct Case {
        const char* Name;
        const char* Source;
        bool SourceByF2;   // the source is chosen in the document lookup
        const char* Typed; // the new number typed; "F2": the next free one; null: left to the server
        const char* Saved; // the number the new document is stored under
    };
    const Case cases[] = {
        {"typed number", "20260101001", false, "20260201001", "20260201001"},
        {"source by F2, number by F2", "20260101002", true, "F2", "20260101004"},
        // A confirmed source: the copy is a new document, not confirmed.
        {"number from the server", "20260101003", false, nullptr, "20260101004"},
    };
    const std::string before = Stored("20260101001") + Stored("20260101002") + Stored("20260101003");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::MessageLog messages;
        site.Exec("DELETE FROM PALQA WHERE QA001 NOT IN ('20260101001','20260101002','20260101003')");
        TfrmRovi19* window = Open();
        window->IsKeepOnAdd = false;
        // The list's current document is proposed; the lookup lists the documents to choose from.
        GoTo(window, c.SourceByF2 ? "20260101001" : c.Source);
        std::vector<host::LookupRequest> lookups;
        pickers->PickRows = [&](const host::LookupRequest& request) {
            lookups.push_back(request);
            return VarArrayOf({VarArrayOf({c.Source, "20260112", "01", ""})});
        };
        ASSERT_TRUE(window->mnuCopy->isVisible());
        ASSERT_TRUE(window->mnuCopy->isEnabled());
        const bool shown = Copy(window, [&](TfrmCopy& dialog) {
            ASSERT_EQ(dialog.KeyCount(), 1);
            EXPECT_EQ(dialog.lblSource[0]->text(), U("调整单号"));
            EXPECT_EQ(Focused(), "edSource1");
            if (c.SourceByF2) {
                Key(Qt::Key_F2);
                ASSERT_EQ(lookups.size(), 1u);
                EXPECT_EQ(lookups[0].Rows.size(), 3u) << "the company's documents";
            }
            EXPECT_EQ(dialog.edSource[0]->text().toStdString(), c.Source);
            if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
                folder && !c.SourceByF2 && c.Typed) {
                // The screenshot script shows the dialog as the clerk sees it: the source's number proposed.
                QApplication::processEvents();
                EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + "/copy-dialog.png"));
            }
            // Enter to the button, Enter on it: the source is read and the new number asked for.
            Key(Qt::Key_Return);
            Key(Qt::Key_Return);
            ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
            EXPECT_EQ(Focused(), "edDest1");
            EXPECT_TRUE(dialog.btnDest[0]->isVisibleTo(&dialog));
            if (c.Typed && std::string(c.Typed) == "F2") {
                Key(Qt::Key_F2);
                EXPECT_EQ(dialog.edDest[0]->text().toStdString(), c.Saved);
            } else if (c.Typed) {
                Type(c.Typed);
                if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
                    // And its second page: the new number typed, the button of the next free number beside it.
                    QApplication::processEvents();
                    EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + "/copy-dialog-new-number.png"));
                }
            }
            Key(Qt::Key_Return);
            EXPECT_EQ(Focused(), "BBOK");
            Key(Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
        });
        ASSERT_TRUE(shown);
        ASSERT_EQ(window->State(), TEditState::Insert);
        // The new document holds the source's values and lines, numbered as new lines, not confirmed.
        const data::ClientDataSet& main = window->dm().cdsMain;
        EXPECT_EQ(main.FieldByName("QA005").AsString(), "N");
        EXPECT_EQ(window->dm().cdsBody1.RecordCount(),
                  static_cast<int>(
                      site.Count("SELECT COUNT(*) FROM PALQB WHERE QB001='" + std::string(c.Source) + "'")));
        test::PressKey(window, Qt::Key_F12);
        ASSERT_EQ(window->State(), TEditState::Browse)
            << (messages.Texts.empty() ? "" : messages.Texts.back());
        EXPECT_EQ(main.FieldByName("QA001").AsString(), c.Saved) << "the window shows the saved document";
        // Stored as the source, under its own number, not confirmed, with its own counter.
        const std::string expected =
            site.Text("SELECT QA002 || '|' || QA003 || '|' || QA004 FROM PALQA WHERE QA001='" +
                      std::string(c.Source) + "'") +
            "|N||1|";
        const std::string lines = Lines(c.Source, "N");
        EXPECT_EQ(Stored(c.Saved), expected + lines);
        EXPECT_EQ(
            site.Count("SELECT COUNT(*) FROM PALQA WHERE QA001='" + std::string(c.Saved) +
                       "' AND CREATOR='DS' AND CREATE_DATE <> (SELECT CREATE_DATE FROM PALQA WHERE QA001='" +
                       c.Source + "')"),
            1)
            << "stamped as a new document of its own";
    }
    EXPECT_EQ(Stored("20260101001") + Stored("20260101002") + Stored("20260101003"), before)
        << "the sources are unchanged";
}

TEST_F(CopyWindow, ALongDocumentIsCopiedWithEveryLine) {
    test::MessageLog messages;
    std::string sql = "BEGIN;INSERT INTO PALQA (QA001, QA002, QA003, QA004, QA005, FLAG) VALUES ('20260301001', "
                      "'20260301', '01', 'long', 'N', 0);";
    for (int i = 1; i <= 250; ++i) {
        char number[5];
        std::snprintf(number, sizeof number, "%04d", i);
        sql += "INSERT INTO PALQB (QB001, QB002, QB003, QB004, QB006, FLAG) VALUES ('20260301001', '" +
               std::string(number) + "', '" + (i % 2 ? "A001" : "A002") + "', " + std::to_string(i) + ", 'N', 0);";
    }
    site.Exec(sql + "COMMIT;");
    TfrmRovi19* window = Open();
    window->IsKeepOnAdd = false;
    GoTo(window, "20260301001");
    ASSERT_TRUE(Copy(window, [&](TfrmCopy&) {
        Key(Qt::Key_N, Qt::AltModifier);
        Type("20260301002");
        Key(Qt::Key_N, Qt::AltModifier);
    }));
    test::PressKey(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse) << (messages.Texts.empty() ? "" : messages.Texts.back());
    EXPECT_EQ(site.Text("SELECT COUNT(*) || '|' || MAX(QB002) || '|' || CAST(SUM(QB004) AS INTEGER) FROM PALQB "
                        "WHERE QB001='20260301002'"),
              "250|0250|31375");
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

TEST_F(CopyWindow, BadInputIsNamedAndWhatWasTypedStays) {
    test::MessageLog messages;
    TfrmRovi19* window = Open();
    GoTo(window, "20260101002");
    const int listed = window->dm().cdsMain.RecordCount();
    const long long documents = site.Count("SELECT COUNT(*) FROM PALQA");
    const bool shown = Copy(window, [&](TfrmCopy& dialog) {
        // A source that does not exist: named, the dialog stays with the number typed.
        Type("29999999999");
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(messages.Texts.size(), 1u);
        EXPECT_TRUE(Said(messages, "来源信息不存在!!"));
        EXPECT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsSource);
        EXPECT_EQ(dialog.edSource[0]->text(), "29999999999");
        EXPECT_EQ(Focused(), "edSource1");
        EXPECT_EQ(window->dm().cdsMain.RecordCount(), listed) << "the list stays as it was";
        // A blank source.
        Type("");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(Said(messages, "调整单号 不可空白 !"));
        EXPECT_EQ(Focused(), "edSource1");
        // A new number that another document has.
        Type("20260101001");
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
        Type("20260101002");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(Said(messages, "调整单号 已经存在!"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.edDest[0]->text(), "20260101002");
        EXPECT_EQ(Focused(), "edDest1");
        // A blank new number.
        Type("");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(Said(messages, "调整单号 不可空白 !"));
        EXPECT_EQ(Focused(), "edDest1");
        EXPECT_EQ(messages.Texts.size(), 4u);
        // Back to the source and forward again, then Esc: the copy is given up.
        Key(Qt::Key_P, Qt::AltModifier);
        EXPECT_EQ(window->State(), TEditState::Browse);
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(window->State(), TEditState::Insert);
        Key(Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(window->dm().cdsMain.RecordCount(), listed) << "the list the user had comes back";
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALQA"), documents);
    EXPECT_EQ(messages.Texts.size(), 4u);
}

// Under code page 950 over the company's 936 texts: the dialog's own texts, the key's label and the
// messages read in traditional Chinese, converted once; the copy stores the source's Chinese unchanged,
// and a remark typed in traditional Chinese is stored as the database keeps its texts.
TEST_F(CopyWindow, TheDialogReadsInTraditionalChineseUnderCodePage950AndTheCopyKeepsItsText) {
    test::WriteFile(site.dir.Path() / "client" / "CorvaneC.ini",
                    "[Client Components]\nLangType=CHT\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\n"
                    "UICodePage=950\nDBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\n"
                    "ServerPort=211\nSupportCallBack=0\n");
    session->UICodePage = "950";
    test::MessageLog messages;
    TfrmRovi19* window = Open();
    window->IsKeepOnAdd = false;
    GoTo(window, "20260101001");
    EXPECT_EQ(window->edQA004->text(), U("一月伙食津貼調整")) << "the source as the clerk sees it";
    const bool shown = Copy(window, [&](TfrmCopy& dialog) {
        const std::vector<std::pair<QString, const char*>> texts = {
            {dialog.windowTitle(), "複製"},
            {dialog.GroupBox1->title(), "來源"},
            {dialog.GroupBox2->title(), "目的"},
            {dialog.BBOK->text(), "下一步(&N)"},
            {dialog.BBPrior->text(), "上一步(&P)"},
            {dialog.BBCancel->text(), "取消(&C)"},
            {dialog.lblSource[0]->text(), "調整單號"},
            {dialog.lblDest[0]->text(), "調整單號"},
        };
        for (const auto& [shown, expected] : texts) {
            EXPECT_EQ(shown, U(expected)) << expected;
        }
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(folder) + "/copy-dialog-950.png"));
        }
        // The messages of bad input, in traditional Chinese.
        Type("29999999999");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(Said(messages, "來源信息不存在!!")) << (messages.Texts.empty() ? "" : messages.Texts.back());
        Type("");
        Key(Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(Said(messages, "調整單號 不可空白 !")) << (messages.Texts.empty() ? "" : messages.Texts.back());
        Type("20260101001");
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        ASSERT_EQ(dialog.PageControl1->ActivePage(), dialog.tbsDest);
        Type("20260201001");
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    ASSERT_TRUE(shown);
    ASSERT_EQ(window->State(), TEditState::Insert);
    EXPECT_EQ(window->edQA004->text(), U("一月伙食津貼調整")) << "the new document shows the source's remark";
    test::PressKey(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse) << (messages.Texts.empty() ? "" : messages.Texts.back());
    EXPECT_EQ(site.Text("SELECT QA004 FROM PALQA WHERE QA001='20260201001'"), "一月伙食津贴调整")
        << "stored as the source holds it";
    const std::string copied = Stored("20260201001");
    const std::string source = Stored("20260101001");
    EXPECT_EQ(copied.substr(copied.rfind('|')), source.substr(source.rfind('|')))
        << "the lines as the source has them";

    // A remark the clerk types in traditional Chinese is stored in the company's simplified Chinese.
    test::PressKey(window, Qt::Key_F7);
    window->edQA004->setFocus();
    window->edQA004->selectAll();
    for (const QChar c : U("複製後調整")) {
        QTest::sendKeyEvent(QTest::Click, window->edQA004, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    test::PressKey(window, Qt::Key_F12);
    ASSERT_EQ(window->State(), TEditState::Browse) << (messages.Texts.empty() ? "" : messages.Texts.back());
    EXPECT_EQ(site.Text("SELECT QA004 FROM PALQA WHERE QA001='20260201001'"), "复制后调整");
    EXPECT_EQ(site.Text("SELECT QA004 FROM PALQA WHERE QA001='20260101001'"), "一月伙食津贴调整")
        << "the source is unchanged";
    EXPECT_EQ(messages.Texts.size(), 2u);
}

TEST_F(CopyWindow, TheCommandNeedsABrowsedListAndTheRightToAdd) {
    test::MessageLog messages;
    TfrmRovi19* window = Open();
    // The command is in the data menu and in the drop-down of the message-centre button.
    EXPECT_TRUE(window->MenuItem1->actions().contains(window->mnuCopy));
    EXPECT_TRUE(window->DropDownPopupMenu->actions().contains(window->mnuCopy));
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        bool Enabled;
    };
    const Case cases[] = {
        {"browsing the list", [] {}, true},
        {"adding a document", [&] { test::PressKey(window, Qt::Key_F5); }, false},
        {"without the right to add",
         [&] {
             test::PressKey(window, Qt::Key_Escape);
             window->SetRights(static_cast<uint16_t>(kAllRights & ~1u));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        window->UpdateActions();
        EXPECT_EQ(window->mnuCopy->isEnabled(), c.Enabled);
        const bool shown = Copy(window, [](TfrmCopy& dialog) { dialog.reject(); });
        EXPECT_EQ(shown, c.Enabled) << "Ctrl+D follows the command";
    }
    EXPECT_EQ(window->State(), TEditState::Browse);
}

} // namespace
} // namespace corvane
