// Querying through the live identity-type window, keys only: the list is
// empty until the user queries or the host passes a filter; a condition the
// server refuses (typed into the master or the detail page of the query
// window) shows the server's reason, leaves an empty list and the database as
// it was, and the next query works; over a company of 100,000 identity types a
// narrow condition opens its rows at once with their count, and a condition
// matching every type fetches packets as the cursor reaches the end.

#include "module/boundary/ProgramWindow.h"
#include "module/controls/BtChkBox.h"
#include "module/controls/ExtPageControl.h"
#include "module/programs/rovi18/Rovi18CF.h"
#include "module/query/QBEForm.h"
#include "module/query/QBEScheme.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/UiText.h"
#include "workcenter/HostServices.h"

#include "tests/appserver/HundredThousandTypes.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace corvane {
namespace {

class QueryWindow : public ::testing::TestWithParam<test::Transport> {
  protected:
    QueryWindow() {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
    }
    ~QueryWindow() override {
        for (const QPointer<TfrmRovi18>& window : m_windows) {
            delete window.data();
        }
    }

    // Makes the window as the controller does, with the host's filter when there is one, and shows it.
    TfrmRovi18* Start(const std::string& filter = {}) {
        TfrmRovi18* window = nullptr;
        {
            const THostCreation hosted;
            window = new TfrmRovi18();
        }
        m_windows.emplace_back(window);
        window->SetModuleFileName(site.dir.Folder() + "ROVI18C.so");
        window->Broker().Host = Variant(std::static_pointer_cast<Dispatch>(host));
        EXPECT_TRUE(window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        window->IsKeepOnAdd = false;
        window->SetFilterText(filter);
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // A key on whatever has the keyboard in the window.
    static void Press(TfrmRovi18* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
        QApplication::processEvents();
    }
    static void Type(QWidget* widget, const QString& text) {
        widget->setFocus();
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // F6: the query window opens, `fill` types the condition, OK runs it.
    static void Query(TfrmRovi18* window, const std::function<void(TQBEForm&)>& fill) {
        TQBEForm* form = window->QueryForm();
        ASSERT_NE(form, nullptr);
        bool shown = false;
        QTimer::singleShot(0, form, [&] {
            shown = form->isVisible();
            QApplication::setActiveWindow(form);
            fill(*form);
            form->BBOK->setFocus();
            QTest::keyClick(form->BBOK, Qt::Key_Space);
        });
        Press(window, Qt::Key_F6);
        EXPECT_TRUE(shown);
    }
    // The condition typed as free text on the master page, or on the detail page with its check box.
    static void TypeText(TQBEForm& form, bool detail, const QString& text) {
        form.ExtPageControl1->SetActivePage(form.TabSheet2);
        form.Memo1->clear();
        form.Memo2->clear();
        if (form.chkBody->Checked() != detail) {
            form.chkBody->setFocus();
            QTest::keyClick(form.chkBody, Qt::Key_Space);
        }
        Type(detail ? form.Memo2 : form.Memo1, text);
    }
    // The keys of the rows the window lists.
    static std::string Keys(TfrmRovi18* window) {
        auto& main = window->dm().cdsMain;
        if (!main.Active()) {
            return "";
        }
        std::string keys;
        for (main.First(); !main.Eof(); main.Next()) {
            keys += main.FieldByName("NA001").AsString() + " ";
        }
        return keys;
    }

    test::DemoSite site{GetParam()};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    test::MessageLog messages;

  private:
    std::vector<QPointer<TfrmRovi18>> m_windows;
};

TEST_P(QueryWindow, TheListIsEmptyUntilTheUserQueriesOrTheHostFilters) {
    struct Case {
        std::string Filter;
        std::string Keys;
        bool Refused;
    };
    const Case cases[] = {
        {"", "", false},
        {"NA001='02'", "02 ", false},
        {"PALNA.NA001 IN ('01','03')", "01 03 ", false},
        // A filter the server refuses is told, not taken for an empty answer.
        {"1=1; DELETE FROM PALNA", "", true},
    };
    for (const Case& test : cases) {
        const size_t told = messages.Texts.size();
        TfrmRovi18* window = Start(test.Filter);
        EXPECT_EQ(window->dm().cdsMain.Active(), !test.Refused) << test.Filter;
        EXPECT_EQ(Keys(window), test.Keys) << test.Filter;
        EXPECT_EQ(window->dm().TotalRecords, static_cast<int>(test.Keys.size() / 3)) << test.Filter;
        EXPECT_EQ(window->gdHead->Model().rowCount(), static_cast<int>(test.Keys.size() / 3)) << test.Filter;
        ASSERT_EQ(messages.Texts.size(), told + (test.Refused ? 1 : 0)) << test.Filter;
        if (test.Refused) {
            EXPECT_NE(messages.Texts.back().find("refused"), std::string::npos) << messages.Texts.back();
        }
    }
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 3);
}

TEST_P(QueryWindow, ARefusedConditionShowsWhyLeavesAnEmptyListAndChangesNothing) {
    TfrmRovi18* window = Start();
    TdmRovi18& dm = window->dm();
    Query(window, [](TQBEForm&) {});
    ASSERT_EQ(Keys(window), "01 02 03 ");
    const std::string attached = site.dir.Folder() + "evil.db";
    const std::pair<bool, std::string> hostile[] = {
        {false, "1=1; DELETE FROM PALNA"},
        {false, "NA001 IN (SELECT name FROM sqlite_master)"},
        {false, "1=1; ATTACH DATABASE '" + attached + "' AS evil"},
        {true, "1=1 ) ) > 0; DELETE FROM PALNB; SELECT ( ( 1"},
        {true, "NB001 IN (SELECT sql FROM sqlite_master)"},
        {true, "1=1; ATTACH DATABASE '" + attached + "' AS evil"},
    };
    for (const auto& [detail, text] : hostile) {
        const std::string what = (detail ? "detail: " : "master: ") + text;
        const size_t told = messages.Texts.size();
        Query(window, [&, detail = detail, text = text](TQBEForm& form) {
            TypeText(form, detail, QString::fromStdString(text));
        });
        // One message, with the server's reason; no rows of an earlier query pass for the answer.
        ASSERT_EQ(messages.Texts.size(), told + 1) << what;
        EXPECT_NE(messages.Texts.back().find("refused"), std::string::npos)
            << what << ": " << messages.Texts.back();
        EXPECT_FALSE(dm.cdsMain.Active()) << what;
        EXPECT_EQ(window->gdHead->Model().rowCount(), 0) << what;
        EXPECT_EQ(dm.TotalRecords, 0) << what;
        EXPECT_EQ(window->StatusText(3), "0") << what;
        EXPECT_EQ(window->State(), TEditState::Browse) << what;
        EXPECT_EQ(window->pgHead->currentWidget(), window->tbsBrowse) << what;
    }
    // A scheme saved with such a text and chosen from the query button's menu is refused the same way.
    query::TQBEScheme scheme;
    scheme.Page = query::pgMaster;
    scheme.MasterText = "1=1; DELETE FROM PALNA";
    ASSERT_EQ(window->QueryForm()->Schemes()->Save("evil", scheme, false, "20261212"), "");
    window->BuildConditionMenu();
    ASSERT_EQ(window->mnCondition->actions().size(), 1);
    Query(window, [](TQBEForm&) {});
    ASSERT_EQ(Keys(window), "01 02 03 ");
    const size_t before = messages.Texts.size();
    window->mnCondition->actions().front()->trigger();
    ASSERT_EQ(messages.Texts.size(), before + 1);
    EXPECT_NE(messages.Texts.back().find("refused"), std::string::npos) << messages.Texts.back();
    EXPECT_FALSE(dm.cdsMain.Active());
    EXPECT_EQ(window->StatusText(3), "0");

    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 3);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB"), 4);
    EXPECT_FALSE(std::filesystem::exists(attached));

    // The window goes on: a plain condition lists its rows, a new type can be added.
    const size_t told = messages.Texts.size();
    Query(window, [](TQBEForm& form) { TypeText(form, true, "PALNB.NB002 = 'D003'"); });
    EXPECT_EQ(Keys(window), "01 ");
    EXPECT_EQ(window->StatusText(3), "1/1");
    // The line grid came through the closing and reopening with its lookups and lists.
    ASSERT_NE(window->gdBody1->ColumnOf("NB002"), nullptr);
    EXPECT_EQ(window->gdBody1->ColumnOf("NB002")->Editor, ui::CellEditor::Lookup);
    EXPECT_EQ(window->gdBody1->ColumnOf("NB006")->Editor, ui::CellEditor::PickList);
    Press(window, Qt::Key_F5);
    EXPECT_EQ(window->State(), TEditState::Insert);
    EXPECT_EQ(dm.cdsMain.State(), data::DataSetState::Insert);
    EXPECT_EQ(messages.Texts.size(), told) << messages.Texts.back();
}

// A query, and a saved scheme chosen from the query button's menu, read the lines of the document they
// list again: a line another user added since shows, in the grid and in the counters of the lines.
TEST_P(QueryWindow, AQueryOrASavedSchemeReadsTheLinesOfTheDocumentAgain) {
    TfrmRovi18* window = Start("");
    TdmRovi18& dm = window->dm();
    query::TQBEScheme scheme;
    scheme.Page = query::pgMaster;
    scheme.MasterText = "PALNA.NA001 = '01'";
    ASSERT_EQ(window->QueryForm()->Schemes()->Save("only01", scheme, false, "20261212"), "");
    window->BuildConditionMenu();
    ASSERT_EQ(window->mnCondition->actions().size(), 1);
    const std::function<void()> ways[] = {
        [&] { Query(window, [](TQBEForm& form) { TypeText(form, false, "PALNA.NA001 = '01'"); }); },
        [&] { window->mnCondition->actions().front()->trigger(); },
    };
    const char* items[] = {"A002", "A003"};
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "query" : "saved scheme");
        // The user looks at the lines of the document, then someone else adds one to it.
        Query(window, [](TQBEForm& form) { TypeText(form, false, "PALNA.NA001 = '01'"); });
        ASSERT_EQ(Keys(window), "01 ");
        window->pgHead->setCurrentWidget(window->tbsHead1);
        const int before = dm.cdsBody1.RecordCount();
        site.Exec(std::string("INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) "
                              "VALUES ('01', '") + items[way] + "', 0.1, 0.1, '01', '2', '0', '', 0)");
        ways[way]();
        ASSERT_EQ(Keys(window), "01 ");
        dm.cdsMain.First();
        EXPECT_EQ(dm.cdsBody1.RecordCount(), before + 1);
        EXPECT_EQ(window->gdBody1->Model().rowCount(), before + 1);
        window->pgHead->setCurrentWidget(window->tbsHead1);
        EXPECT_EQ(window->StatusText(3), "1/" + std::to_string(before + 1));
    }
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

TEST_P(QueryWindow, AHundredThousandTypesOpenTheMatchesAtOnceAndPageTheRestAsTheCursorMoves) {
    test::AddHundredThousandTypes(site.DatabasePath());
    ASSERT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 100003);
    TfrmRovi18* window = Start();
    TdmRovi18& dm = window->dm();
    auto& main = dm.cdsMain;
    EXPECT_EQ(main.RecordCount(), 0);

    // Ten types: all of them in the first packet, the count in the status bar.
    Query(window, [](TQBEForm& form) { TypeText(form, false, "PALNA.NA001 LIKE 'T0001%'"); });
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_TRUE(main.AllFetched());
    EXPECT_EQ(main.RecordCount(), 10);
    EXPECT_EQ(dm.TotalRecords, 10);
    EXPECT_EQ(window->StatusText(3), "1/10");
    EXPECT_EQ(main.FieldByName("NA001").AsString(), "T00010");

    // Every type: one packet of 40; each move past the last fetched row brings the next one.
    Query(window, [](TQBEForm& form) { TypeText(form, false, ""); });
    EXPECT_EQ(dm.TotalRecords, 100003);
    EXPECT_EQ(main.RecordCount(), 40);
    EXPECT_EQ(window->StatusText(3), "1/100003");
    window->pgHead->setCurrentWidget(window->tbsBrowse);
    QApplication::setActiveWindow(window);
    window->gdHead->setFocus();
    Press(window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main.RecNo(), 40);
    EXPECT_EQ(main.RecordCount(), 40);
    Press(window, Qt::Key_Down);
    EXPECT_EQ(main.RecNo(), 41);
    EXPECT_EQ(main.RecordCount(), 80);
    Press(window, Qt::Key_End, Qt::ControlModifier);
    Press(window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main.RecordCount(), 120);
    Press(window, Qt::Key_PageDown);
    EXPECT_EQ(main.RecNo(), 121);
    EXPECT_EQ(main.RecordCount(), 160);
    Press(window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(main.RecordCount(), 160);
    EXPECT_FALSE(main.AllFetched());
    EXPECT_EQ(window->gdHead->Model().rowCount(), 160);
    EXPECT_EQ(window->gdHead->currentIndex().row(), 159);
    EXPECT_EQ(window->StatusText(3), "160/100003");
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

INSTANTIATE_TEST_SUITE_P(Transports, QueryWindow,
                         ::testing::Values(test::Transport::InProcess, test::Transport::Tcp),
                         [](const auto& info) { return test::TransportName(info.param); });

} // namespace
} // namespace corvane
