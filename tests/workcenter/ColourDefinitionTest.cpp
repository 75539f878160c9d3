// The colour definition window of the work center: the document it reads and
// writes, what it tells about a stored definition it cannot read and about a
// condition the server refuses, and the whole road: the administrator defines
// a condition for ROVI18, the next identity-type window paints the rows that
// meet it and its colour filter narrows the list to them.

#include "workcenter/ColourDefinitionDocument.h"
#include "workcenter/ColourDefinitionWindow.h"
#include "workcenter/MainWindow.h"
#include "platform/ui/Responder.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace corvane::host {
namespace {

TEST(ColourDefinitionDocument, ReadsAndWritesTheDocumentTheProgramsRead) {
    // The colours are decimal numbers with red in the low byte: 255 is red, 65280 (0x00FF00) is
    // green and 16711680 (0xFF0000) is blue. The second condition's colorx "x" is no number.
    // edNA002 is disabled, and NB003 sits under body.
    const std::string stored =
        "<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
        "<condition value=\"NA001 &lt; '02'\" colorx=\"255\" bkcolor=\"65280\" bold=\"Y\" msg=\"红\"/>"
        "<condition value=\"1=1\" colorx=\"x\" bkcolor=\"\" italic=\"Y\" msg=\"\"/></component>"
        "<component name=\"edNA002\" enable=\"N\"/></head>"
        "<body><component name=\"NB003\" enable=\"Y\"><condition value=\"NB003 &gt; 0.1\" colorx=\"16711680\"/>"
        "</component></body></colormanager>";
    // Parse turns the entities back into text, so "&lt;" in the stored value reads as "<".
    const ColourDefinitionDocument document = ColourDefinitionDocument::Parse(stored);
    // Components come in document order, head before body: gdHead, edNA002, NB003.
    ASSERT_EQ(document.Components.size(), 3u);
    const DefinedCondition& first = document.Components[0].Conditions[0];
    EXPECT_EQ(first.Value, "NA001 < '02'");
    EXPECT_EQ(first.Font, QColor(255, 0, 0)) << "red is the low byte";
    EXPECT_EQ(first.Background, QColor(0, 255, 0));
    EXPECT_TRUE(first.Bold);
    EXPECT_FALSE(first.Italic);
    EXPECT_EQ(first.Caption, "红");
    EXPECT_EQ(document.Components[0].Conditions[1].Font, std::nullopt) << "a colour that is no number is none";
    EXPECT_TRUE(document.Components[0].Conditions[1].Italic);
    EXPECT_FALSE(document.Components[1].Enabled);
    EXPECT_TRUE(document.Components[2].Body);
    EXPECT_EQ(document.Components[2].Conditions[0].Font, QColor(0, 0, 255));

    // Written again, it reads the same.
    const ColourDefinitionDocument again = ColourDefinitionDocument::Parse(document.Xml());
    ASSERT_EQ(again.Components.size(), 3u);
    EXPECT_EQ(again.Components[0].Conditions[0].Value, first.Value);
    EXPECT_EQ(again.Components[0].Conditions[0].Background, first.Background);
    EXPECT_EQ(again.Components[2].Conditions[0].Font, QColor(0, 0, 255));
    // The background is written back in the same decimal form it was read in.
    EXPECT_NE(document.Xml().find("bkcolor=\"65280\""), std::string::npos) << document.Xml();
    // A document with no component writes an empty string, not an empty root element.
    EXPECT_EQ(ColourDefinitionDocument().Xml(), "") << "no component: no definition";
    // An unclosed root, a wrong root element and text that is not XML all throw.
    for (const char* bad : {"<colormanager>", "<colors/>", "not xml"}) {
        EXPECT_THROW(ColourDefinitionDocument::Parse(bad), Exception) << bad;
    }
}

// The demo company's definition of ROVI18, as the administrator finds it.
TEST(ColourDefinitionDemo, TheWindowShowsTheDemosComponentsConditionsAndColours) {
    // This test builds its own site rather than using the ColourDefinition fixture, which deletes
    // ADMNH, so the demo company's stored ROVI18 definition stays in place.
    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    auto session = std::make_shared<Session>();
    OpenDemoSession(*session, company);
    ColourDefinitionWindow window(session);
    window.show();
    // The window is shown and made active so the key clicks below reach its widgets.
    QApplication::setActiveWindow(&window);
    // Each list entry shows a head or body label followed by the component name.
    ASSERT_EQ(window.lstComponents->count(), 2);
    EXPECT_EQ(window.lstComponents->item(0)->text(), QString::fromUtf8("单头  gdHead"));
    EXPECT_EQ(window.lstComponents->item(1)->text(), QString::fromUtf8("单身  NB003"));
    // The first component is selected and has two conditions. The first condition is current, so
    // its caption and its preview background (255, 220, 180) are shown.
    ASSERT_EQ(window.gdConditions->rowCount(), 2);
    EXPECT_EQ(window.edCaption->text(), QString::fromUtf8("无单身的类别"));
    EXPECT_EQ(window.lblPreview->palette().color(QPalette::Window), QColor(255, 220, 180));
    window.gdConditions->setFocus();
    // Moving down to the second condition shows its bold flag, both in the check box and in the
    // preview font.
    QTest::keyClick(window.gdConditions, Qt::Key_Down);
    EXPECT_TRUE(window.chkBold->isChecked());
    EXPECT_TRUE(window.lblPreview->font().bold());
    EXPECT_FALSE(window.Modified()) << "looking changes nothing";
    // The screenshot is taken only when CORVANE_SCREENSHOT_DIR is set. Pending events are
    // processed first so that the grab shows the painted window.
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(folder) + "/colour-definitions.png"));
    }
}

class ColourDefinition : public testing::Test {
  protected:
    // Deleting every ADMNH row means ROVI18 starts with no stored definition, so Stored() reads
    // back exactly what a test saved.
    ColourDefinition() {
        companyDb.Exec("DELETE FROM ADMNH");
        OpenDemoSession(*session, company);
    }

    // Keys at the control as the user presses them.
    static void Press(QWidget* at, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Focus is set first so that the key, and any shortcut it triggers, goes to this widget.
        at->setFocus();
        QTest::keyClick(at, key, mods);
    }
    static std::string Stored(server::Database& db) {
        // Answers NH003 for ROVI18, or an empty string when no row is stored.
        server::Statement read(db, "SELECT NH003 FROM ADMNH WHERE NH001='ROVI18'");
        return read.Step() ? read.Text(0) : std::string();
    }

    // Members are initialised in declaration order: the site needs the folder of dir, and
    // companyDb needs the site's locator, so this order must be kept.
    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
    std::vector<std::string> messages;
    // Every message box is answered with OK and its text is recorded, so tests can count the
    // messages and read them. A responder declared later in a test takes over from this one.
    ui::ScopedMessageResponder said{[this](const ui::MessageDialogRequest& request) {
        messages.push_back(request.Text.toStdString());
        return static_cast<int>(ui::mrOk);
    }};
};

TEST_F(ColourDefinition, AStoredDefinitionThatIsNotXmlIsToldAndARefusedConditionKeepsTheWork) {
    // The stored text is not well-formed XML, so the window must report it when it opens.
    companyDb.Exec("INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '', '<colormanager><head>')");
    ColourDefinitionWindow window(session);
    // Colour picks are answered with blue without opening a dialog.
    window.PickColour = [](const QColor&) { return std::optional<QColor>(QColor(0, 0, 255)); };
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(window.Program(), "ROVI18");
    // The only message so far is the one about the unreadable definition.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("ROVI18 保存的颜色条件无法读取"), std::string::npos) << messages[0];
    EXPECT_TRUE(window.Definition().Components.empty()) << "the window starts empty and works";

    Press(window.btnAddComponent, Qt::Key_Space);
    // A new component takes the first name in the name list.
    EXPECT_EQ(window.cboName->currentText(), "gdHead") << "the first component is the list";
    // Adding a condition moves focus to its caption field.
    Press(window.btnAddCondition, Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), window.edCaption);
    QTest::keyClicks(window.edCaption, "bad");
    // keyClicks sends keys straight to the given widget, so the condition field does not need
    // focus.
    QTest::keyClicks(window.edCondition, "NA001 IN (SELECT USER_ID FROM ADMUSER)");
    Press(window.btnFont, Qt::Key_Space);
    EXPECT_EQ(window.lblPreview->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    messages.clear();
    // Ctrl+S is pressed at the save button; the message names the refused condition by its caption
    // and component and includes the server's reason.
    Press(window.btnSave, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("颜色条件未保存：Condition \"bad\" of gdHead: "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("ADMUSER"), std::string::npos) << "the server's reason: " << messages[0];
    EXPECT_TRUE(window.Modified()) << "nothing typed is lost";
    // The unreadable stored text is left as it was, because nothing was written.
    EXPECT_EQ(Stored(companyDb), "<colormanager><head>");

    // Corrected, it is stored as the programs read it.
    window.edCondition->selectAll();
    QTest::keyClicks(window.edCondition, "PALNA.NA001 = '03'");
    messages.clear();
    Press(window.btnSave, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("作业 ROVI18 的颜色条件已保存"), std::string::npos) << messages[0];
    EXPECT_FALSE(window.Modified());
    // Only the component added in the window is stored, with the corrected condition and the blue
    // font.
    const ColourDefinitionDocument stored = ColourDefinitionDocument::Parse(Stored(companyDb));
    ASSERT_EQ(stored.Components.size(), 1u);
    EXPECT_EQ(stored.Components[0].Conditions[0].Value, "PALNA.NA001 = '03'");
    EXPECT_EQ(stored.Components[0].Conditions[0].Font, QColor(0, 0, 255));
}

TEST_F(ColourDefinition, ClosingWithChangesAsksAndCancelKeepsTheWindow) {
    ColourDefinitionWindow window(session);
    window.show();
    Press(window.btnAddComponent, Qt::Key_Space);
    // This responder takes over from the fixture's, so the close question is answered with Cancel
    // and the window stays open.
    ui::ScopedMessageResponder cancel([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrCancel); });
    Press(window.btnClose, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // The newest responder answers No, so the changes are dropped and the window closes.
    ui::ScopedMessageResponder drop([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrNo); });
    Press(window.btnClose, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Answering No stores nothing, so ADMNH still has no ROVI18 row.
    EXPECT_EQ(Stored(companyDb), "");
}

TEST_F(ColourDefinition, TheAdministratorsConditionColoursTheNextIdentityTypeWindowAndFiltersIt) {
    // This row turns IsColorManage on for DS, and the identity-type window reads it to enable
    // colour management.
    companyDb.Exec("INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES "
                   "('DEMO', 'DS', '********************', "
                   "'InputSettings003', '<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
    // The client installation the plug-in reads its configuration from, its server in process.
    std::filesystem::create_directories(dir.Path() / "client" / "Log");
    // The plug-in's configuration is looked up through this file, which CORVANE_REGISTRY points to
    // while the test runs; it gives the client folder and the server folder.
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
    // The command needs the colour definition right, and the demo group holds it.
    ASSERT_TRUE(main.ColourDefinitionsCommand()->isEnabled()) << "the demo group holds the right";

    // The administrator: 管理 > 颜色条件, one condition on the list: type 02 in bold on red.
    ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        // The colour dialog opened by the background button comes back through this same responder
        // and is accepted with red.
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog)) {
            colours->setCurrentColor(QColor(255, 0, 0));
            return static_cast<int>(QDialog::Accepted);
        }
        // Any other dialog must be the colour definition window, driven by keys here. Its result
        // is returned as the dialog's answer.
        auto* window = dynamic_cast<ColourDefinitionWindow*>(&dialog);
        EXPECT_NE(window, nullptr);
        if (!window) {
            return static_cast<int>(QDialog::Rejected);
        }
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_EQ(window->Program(), "ROVI18") << "the program selected in the list";
        Press(window->btnAddComponent, Qt::Key_Space);
        Press(window->btnAddCondition, Qt::Key_Space);
        QTest::keyClicks(window->edCaption, "temporary");
        QTest::keyClick(window->edCaption, Qt::Key_Tab);
        QTest::keyClicks(window->edCondition, "PALNA.NA001 = '02'");
        Press(window->btnBackground, Qt::Key_Space);
        Press(window->chkBold, Qt::Key_Space);
        EXPECT_EQ(window->lblPreview->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_TRUE(window->lblPreview->font().bold());
        // The definition is saved before Escape is pressed, so closing asks nothing.
        Press(window->btnSave, Qt::Key_S, Qt::ControlModifier);
        Press(window->lstComponents, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        return window->result();
    });
    main.ColourDefinitionsCommand()->trigger();
    // The only message in the whole run is the notice that the definition was saved.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("已保存"), std::string::npos) << messages[0];

    // The clerk opens the identity types.
    StartOptions options;
    // The filter 1=1 opens every identity type.
    options.Filter = "1=1";
    std::string error;
    ASSERT_EQ(runner.Start("ROVI18", options, error), 0) << error;
    QWidget* program = nullptr;
    // The last visible top-level window that holds a gdHead grid is taken to be the program
    // window.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        program = top->isVisible() && top->findChild<QAbstractItemView*>("gdHead") ? top : program;
    }
    ASSERT_NE(program, nullptr);
    // The window is resized so that the grid's cells are laid out and visible when grabbed.
    program->resize(700, 400);
    auto* pages = program->findChild<QTabWidget*>("pgHead");
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(program->findChild<QWidget*>("tbsBrowse"));
    QApplication::processEvents();
    auto* grid = program->findChild<QAbstractItemView*>("gdHead");
    QAbstractItemModel* rows = grid->model();
    ASSERT_EQ(rows->rowCount(), 3);
    int key = -1;
    // The key column is the one whose first row reads "01"; if no column matches, key stays -1 and
    // the assertion fails.
    for (int column = 0; column < rows->columnCount() && key < 0; ++column) {
        key = rows->index(0, column).data().toString() == "01" ? column : -1;
    }
    ASSERT_GE(key, 0);
    const QImage image = grid->viewport()->grab().toImage();
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QRect cell = grid->visualRect(rows->index(row, key));
        const bool matches = rows->index(row, key).data().toString() == "02";
        // A point just inside each key cell's top-right corner must be red exactly for the row
        // whose type is 02, and for no other row.
        EXPECT_EQ(image.pixelColor(cell.right() - 1, cell.top() + 1) == QColor(255, 0, 0), matches) << row;
    }

    // Its colour filter narrows the list to the type that meets the condition.
    auto* filter = program->findChild<QToolButton*>("btnColorQuery");
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isVisibleTo(program));
    // The filter menu has one action per defined condition, titled by the condition's caption.
    ASSERT_EQ(filter->menu()->actions().size(), 1);
    EXPECT_EQ(filter->menu()->actions()[0]->text(), "temporary");
    filter->menu()->actions()[0]->trigger();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, key).data().toString(), "02");
    // Filtering adds no message; the saved notice is still the only one.
    EXPECT_EQ(messages.size(), 1u) << messages.back();

    runner.CloseAll();
    // The events posted by closing are delivered over a few rounds before the runner and the
    // windows are destroyed.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace corvane::host
