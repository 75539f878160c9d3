// The user-defined field window of the work center: the demo's fields as the
// administrator finds them, a definition the server refuses (the work stays
// and the reason is told), and the whole road: the administrator adds a
// master field with a fixed list and a line field by keys, and the next
// identity-type window shows them labelled on its user-defined page and in
// its line grid.

#include "workcenter/MainWindow.h"
#include "workcenter/UdfDefinitionDocument.h"
#include "workcenter/UdfDefinitionWindow.h"
#include "platform/ui/Responder.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace corvane::host {
namespace {

// The source literals are UTF-8, so they are read as UTF-8 rather than as Latin-1.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Keys at the control as the user presses them.
void Press(QWidget* at, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The focus is set first, so the key reaches the control the way a user's key would.
    at->setFocus();
    QTest::keyClick(at, key, mods);
}

// Keys at whatever has the focus.
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Relies on the previous steps having left the focus on the intended control.
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

// Text typed into the focused control: Latin letters as keys, Chinese as an input method commits it.
void Type(const char* utf8) {
    const QString text = U(utf8);
    QWidget* at = QApplication::focusWidget();
    bool latin = true;
    for (QChar c : text) {
        latin = latin && c.unicode() < 0x80;
    }
    if (latin) {
        QTest::keyClicks(at, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(at, &commit);
}

// The company-wide layout row of ROVI18 (empty USER_ID), or "" if there is none. Tests compare it
// before and after a refused save.
std::string StoredLayout(server::Database& db) {
    server::Statement read(db, "SELECT CONTENT FROM USERDEFINE WHERE COMPANY='DEMO' AND USER_ID='' AND "
                               "PROGRAM='ROVI18' AND KIND='FORMAT'");
    return read.Step() ? read.Text(0) : std::string();
}

// For each test, `said` lives as long as the fixture. It answers every message box with Ok and
// records its text, and the tests rely on a responder made later in a test answering instead while
// it lives.
class UdfDefinition : public testing::Test {
  protected:
    UdfDefinition() { OpenDemoSession(*session, company); }

    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::vector<std::string> messages;
    ui::ScopedMessageResponder said{[this](const ui::MessageDialogRequest& request) {
        messages.push_back(request.Text.toStdString());
        return static_cast<int>(ui::mrOk);
    }};
};

// Under a traditional interface the window shows the company's simplified
// texts in traditional Chinese; what the user left as shown is stored as it
// was, what the user typed goes back in simplified Chinese.
TEST(UdfDefinitionDocument, UnderCodePage950TextsShowTraditionalAndAreStoredSimplified) {
    // Two simplified fields, one of them a fixed list, and one lookup, all as stored.
    UdfDefinitionDocument stored;
    DefinedUdfField note;
    note.Field = "UDF01";
    note.Label = "适用说明";
    DefinedUdfField payment;
    payment.Field = "UDF03";
    payment.Label = "发放方式";
    payment.Kind = contract::UdfKind::FixedList;
    payment.Items = "现金\n银行转账";
    stored.Fields = {note, payment};
    stored.Lookups = {{"INV-MB", "品号"}};

    EXPECT_EQ(stored.ForInterface("936").Fields, stored.Fields) << "a simplified interface shows them as kept";
    UdfDefinitionDocument shown = stored.ForInterface("950");
    EXPECT_EQ(shown.Fields[0].Label, "適用說明");
    // 7 bytes: the two three-byte UTF-8 characters of 現金 and the newline.
    EXPECT_EQ(shown.Fields[1].Items.substr(0, 7), "現金\n");
    EXPECT_EQ(shown.Lookups[0].second, "品號");

    // The user edits field 1's label and adds a fourth field; field 0 is left as shown.
    shown.Fields[1].Label = "發放方式（新）";
    DefinedUdfField place;
    place.Field = "UDF04";
    place.Label = "工作地點";
    shown.Fields.push_back(place);
    // ForStorage compares with `stored`. The untouched field comes back identical, the untouched
    // Items of field 1 stay as stored, and only typed labels are converted to simplified
    // characters.
    const UdfDefinitionDocument back = shown.ForStorage(stored, "950");
    ASSERT_EQ(back.Fields.size(), 3u);
    EXPECT_EQ(back.Fields[0], stored.Fields[0]) << "left as shown: stored as it was";
    EXPECT_EQ(back.Fields[1].Label, "发放方式（新）");
    EXPECT_EQ(back.Fields[1].Items, stored.Fields[1].Items);
    EXPECT_EQ(back.Fields[2].Label, "工作地点");
}

// A user whose group holds neither right finds both definition windows of the
// administration menu disabled (the server refuses them as well).
TEST_F(UdfDefinition, AUserWithoutTheRightsFindsTheDefinitionWindowsDisabled) {
    // The clerk's session is built by hand and opened while logged in as LI, whose group holds
    // neither right.
    auto clerk = std::make_shared<Session>();
    clerk->User = "LI";
    clerk->Company = "DEMO";
    clerk->DBName = "DEMO";
    const test::CompanySite::LoginAs login("LI");
    ASSERT_EQ(OpenCompanyData(*clerk, CreateOleObject(server::HostDataClass)), server::kConnectOk);
    Variant host{std::make_shared<HostObject>(clerk, std::make_shared<Pickers>())};
    ProgramRunner runner(clerk, host, {});
    MainWindow main(clerk, runner);
    EXPECT_FALSE(main.UdfDefinitionsCommand()->isEnabled());
    EXPECT_FALSE(main.ColourDefinitionsCommand()->isEnabled());
}

// The demo company's fields of ROVI18, as the administrator finds them.
TEST_F(UdfDefinition, TheWindowListsTheDemosFieldsAndShowsWhatEachNeeds) {
    // The window opens on ROVI18 with the demo's five fields, the first one current.
    UdfDefinitionWindow window(session);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(window.Program(), "ROVI18");
    ASSERT_EQ(window.gdFields->rowCount(), 5);
    // The cells of one row joined with '|'. A row whose last cell is empty ends in '|'.
    const auto row = [&](int at) {
        QStringList cells;
        for (int column = 0; column < window.gdFields->columnCount(); ++column) {
            cells << window.gdFields->item(at, column)->text();
        }
        return cells.join(QLatin1Char('|'));
    };
    EXPECT_EQ(row(0), U("单头|UDF01|适用说明|Note|常用语|"));
    EXPECT_EQ(row(2), U("单头|UDF03|发放方式|Payment|固定选项|现金 / 银行转账 / 支票"));
    EXPECT_EQ(row(4), U("单身|UDF51|合计比率%|Total share %|计算|SHARESUM (PALNB.NB003N;PALNB.NB004N)"));
    EXPECT_EQ(window.edLabel->text(), U("适用说明"));
    // A phrase field shows lblPhrase on the kind page.
    EXPECT_EQ(window.pgKind->currentWidget(), window.lblPhrase);
    // Down the list by keys: the lookup, then the derived field with its computation.
    window.gdFields->setFocus();
    // One Down reaches row 1, the lookup field. Three more reach row 4, the derived field on the
    // lines.
    QTest::keyClick(window.gdFields, Qt::Key_Down);
    EXPECT_EQ(window.cboLookup->currentData().toString(), "INV-MB");
    EXPECT_TRUE(window.cboLookup->isVisibleTo(&window));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window.gdFields, Qt::Key_Down);
    }
    EXPECT_EQ(window.cboPart->currentText(), U("单身"));
    EXPECT_EQ(window.edCode->text(), "SHARESUM");
    EXPECT_EQ(window.edComputationSql->toPlainText(), "ROUND((CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)) * 100, 2)");
    EXPECT_FALSE(window.Modified()) << "looking changes nothing";
    EXPECT_TRUE(messages.empty());
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(folder) + "/udf-definition.png"));
    }
    // The adjustment documents have no user-defined columns: nothing can be added, and the window says why.
    window.cboProgram->setFocus();
    QTest::keyClick(window.cboProgram, Qt::Key_Down);
    ASSERT_EQ(window.Program(), "ROVI19");
    EXPECT_FALSE(window.btnAddField->isEnabled());
    EXPECT_TRUE(window.lblPhrase->isVisibleTo(&window));
    EXPECT_EQ(window.lblPhrase->text(), U("作业 ROVI19 的资料表没有自定义栏位。"));
}

// A computation the server refuses: the message names the field and the code, the typed SQL stays
// in the window, and neither the layout nor ADMTM changes.
TEST_F(UdfDefinition, ARefusedComputationIsToldAndTheWorkStays) {
    UdfDefinitionWindow window(session);
    window.show();
    QApplication::setActiveWindow(&window);
    // A snapshot taken before the edit, to prove the refused save wrote nothing.
    const std::string layout = StoredLayout(companyDb);
    window.gdFields->setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(window.gdFields, Qt::Key_Down);
    }
    ASSERT_EQ(window.edCode->text(), "SHARESUM");
    window.edComputationSql->setFocus();
    window.edComputationSql->selectAll();
    QTest::keyClicks(window.edComputationSql, "SELECT PASSWORD FROM ADMUSER WHERE USER_ID = ?1");
    ASSERT_TRUE(window.Modified());
    // Ctrl+S at the grid saves the whole definition, not only the current field.
    Press(window.gdFields, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("自定义栏位未保存：Field UDF51 of the lines: the computation SHARESUM is refused"),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(window.Modified()) << "nothing typed is lost";
    EXPECT_EQ(window.Definition().Fields[4].ComputationSql, "SELECT PASSWORD FROM ADMUSER WHERE USER_ID = ?1");
    EXPECT_EQ(StoredLayout(companyDb), layout);
    server::Statement computation(companyDb, "SELECT TM003 FROM ADMTM WHERE TM001='SHARESUM'");
    ASSERT_TRUE(computation.Step());
    EXPECT_EQ(computation.Text(0), "ROUND((CAST(?1 AS NUMERIC) + CAST(?2 AS NUMERIC)) * 100, 2)");

    // Closing asks; Cancel keeps the window and its work, No drops it.
    ui::ScopedMessageResponder cancel([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrCancel); });
    Press(window.btnClose, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    ui::ScopedMessageResponder drop([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrNo); });
    Press(window.btnClose, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UdfDefinition, TheAdministratorsNewFieldsShowInTheNextIdentityTypeWindow) {
    // The client installation the plug-in reads its configuration from, its server in process.
    std::filesystem::create_directories(dir.Path() / "client" / "Log");
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() +
                                                     "client/\nServerPath=" + dir.Folder() + "\nProfileType=0\n");
    const test::ScopedEnv registry("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    test::WriteFile(dir.Path() / "client" / "CorvaneC.ini",
                    "[Client Components]\nLangType=CHS\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\n"
                    "UICodePage=936\nDBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\n"
                    "ServerPort=211\nSupportCallBack=0\n");
    session->ClientPath = dir.Folder() + "client/";
    Variant host{std::make_shared<HostObject>(session, std::make_shared<Pickers>())};
    ProgramRunner runner(session, host, {ROVI18_PLUGIN_FOLDER});
    MainWindow main(session, runner);
    ASSERT_TRUE(main.UdfDefinitionsCommand()->isEnabled()) << "the demo group holds the right";

    // The administrator: 管理 > 自定义栏位, a workplace on the master from a fixed list and a note on the lines.
    ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        auto* window = dynamic_cast<UdfDefinitionWindow*>(&dialog);
        EXPECT_NE(window, nullptr);
        if (!window) {
            return static_cast<int>(QDialog::Rejected);
        }
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_EQ(window->Program(), "ROVI18") << "the program selected in the list";
        // Space on Add puts the focus on the part combo. Tab moves to the field, which is preset
        // to the first free master field, then on to the labels.
        Press(window->btnAddField, Qt::Key_Space);
        EXPECT_EQ(QApplication::focusWidget(), window->cboPart);
        Key(Qt::Key_Tab);
        EXPECT_EQ(window->cboField->currentText(), "UDF04") << "the first free field of the master";
        Key(Qt::Key_Tab);
        Type("工作地点");
        Key(Qt::Key_Tab);
        Type("Workplace");
        Key(Qt::Key_Tab);
        // Two Downs in the kind combo reach the fixed list, and Tab then lands in the item editor.
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        EXPECT_EQ(window->cboKind->currentText(), U("固定选项"));
        Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window->edItems);
        Type("总部");
        // Return separates the list items.
        Key(Qt::Key_Return);
        Type("分厂");

        Press(window->btnAddField, Qt::Key_Space);
        // Down in the part combo switches to the lines, whose first free field is UDF01. Two Tabs
        // then reach the label.
        Key(Qt::Key_Down);
        EXPECT_EQ(window->cboField->currentText(), "UDF01") << "the first free field of the lines";
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        Type("说明");
        // Ctrl+S saves both fields and clears Modified, so the Escape that follows closes without
        // asking.
        Press(window->btnSave, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(window->Modified());
        Press(window->gdFields, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        return window->result();
    });
    main.UdfDefinitionsCommand()->trigger();
    // The one message is the save confirmation. The fixture's responder answered it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("已保存"), std::string::npos) << messages[0];

    // The clerk opens the identity types.
    StartOptions options;
    // Opens the identity-type program so that its window is built with the new definitions.
    options.Filter = "1=1";
    std::string error;
    ASSERT_EQ(runner.Start("ROVI18", options, error), 0) << error;
    QWidget* program = nullptr;
    // The loop keeps the last visible top-level window that holds a gdHead grid.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        program = top->isVisible() && top->findChild<QAbstractItemView*>("gdHead") ? top : program;
    }
    ASSERT_NE(program, nullptr);
    auto* pages = program->findChild<QTabWidget*>("pgHead");
    QWidget* page = program->findChild<QWidget*>("tbsUDF");
    ASSERT_TRUE(pages && page);
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(page)));
    QWidget* panel = program->findChild<QWidget*>("pnlUDF");
    // The fixed list replaces the master field's edit on the user-defined panel and carries its
    // label as the Caption property.
    auto* workplace = program->findChild<QComboBox*>("cboUDF04");
    QWidget* edit = program->findChild<QWidget*>("edUDF04");
    ASSERT_TRUE(panel && workplace && edit);
    EXPECT_TRUE(workplace->isVisibleTo(panel));
    EXPECT_GE(workplace->x(), 0) << "in sight";
    EXPECT_FALSE(edit->isVisibleTo(panel)) << "the list takes the edit's place";
    EXPECT_EQ(workplace->property("Caption").toString(), U("工作地点"));
    QStringList items;
    for (int i = 0; i < workplace->count(); ++i) {
        items << workplace->itemText(i);
    }
    EXPECT_EQ(items, (QStringList{U("总部"), U("分厂")}));
    // The line grid's headers must hold the new field's label next to the demo's.
    auto* lines = program->findChild<QAbstractItemView*>("gdBody1");
    ASSERT_NE(lines, nullptr);
    QStringList titles;
    for (int column = 0; column < lines->model()->columnCount(); ++column) {
        titles << lines->model()->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_TRUE(titles.contains(U("说明"))) << titles.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(titles.contains(U("合计比率%"))) << "the demo's fields stay";
    // No further message was shown after the save.
    EXPECT_EQ(messages.size(), 1u) << messages.back();

    // The program windows are closed and the events run, so they are freed before the runner and
    // the main window go.
    runner.CloseAll();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace corvane::host
