// The identity-type window's user-defined fields as the demo company defines
// them, over a real application server on the network: the user-defined page
// with its labelled fields, F2 on a user-defined line field, and the total
// share derived on the server when a share changes, saved with the line.

#include "module/controls/ExtPageControl.h"
#include "module/controls/KtcEdit.h"
#include "module/programs/rovi18/Rovi18CF.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/DataControls.h"
#include "workcenter/HostServices.h"

#include "tests/module/data/DataTestSupport.h"
#include "tests/module/windows/Rovi18Fixture.h"
#include "tests/platform/ui/GridTyping.h"
#include "tests/workcenter/HostTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class Rovi18UdfOverNetwork : public Rovi18Window {
protected:
    Rovi18UdfOverNetwork() : Rovi18Window(test::Transport::Tcp) {}
};

TEST_F(Rovi18UdfOverNetwork, TheUserDefinedPageShowsTheCompanysFields) {
    site.Exec("UPDATE PALNA SET UDF01='新进员工适用', UDF02='P-1001', UDF03='银行转账' WHERE NA001='01'");
    site.Exec("UPDATE PALNB SET UDF51=ROUND(CAST((NB003+NB004)*100 AS NUMERIC), 2) WHERE NB001='01'");
    TfrmRovi18* window = Open();
    ASSERT_TRUE(window->tbsUDF->TabVisible());
    struct Case {
        const char* Control;
        const char* Caption; // null: hidden by the company's layout
    };
    const Case cases[] = {
        {"edUDF01", "适用说明"}, {"edUDF02", "默认品号"}, {"cboUDF03", "发放方式"},
        {"edUDF03", nullptr},    {"edUDF04", nullptr},    {"edUDF51", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        QWidget* control = window->findChild<QWidget*>(QString::fromLatin1(c.Control));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->isVisibleTo(window->pnlUDF), c.Caption != nullptr);
        if (c.Caption) {
            EXPECT_EQ(control->property("Caption").toString(), U(c.Caption));
            EXPECT_GE(control->x(), 0) << "in sight";
        }
    }
    auto* payment = window->findChild<controls::TKtDBComboBox*>(QStringLiteral("cboUDF03"));
    EXPECT_EQ(payment->Items(), (QStringList{U("现金"), U("银行转账"), U("支票")}));
    EXPECT_EQ(window->findChild<controls::TKtBtnDBEdit*>(QStringLiteral("edUDF02"))->toolTip(), U("[F2]默认品号查询"));
    EXPECT_EQ(payment->currentText(), U("银行转账"));

    // Printed as the window shows it: the filled user-defined fields and the total share; the empty
    // alternative item is left out.
    std::vector<host::PrintRequest> printed;
    host->Print = [&](const host::PrintRequest& request) {
        printed.push_back(request);
        return true;
    };
    window->miPrintClick();
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_TRUE(printed[0].View);
    const host::WindowView& view = *printed[0].View;
    for (const std::pair<std::string, std::string>& field : std::vector<std::pair<std::string, std::string>>{
             {"适用说明", "新进员工适用"}, {"默认品号", "P-1001"}, {"发放方式", "银行转账"}}) {
        EXPECT_NE(std::find(view.Fields.begin(), view.Fields.end(), field), view.Fields.end()) << field.first;
    }
    EXPECT_NE(std::find(view.LineColumns.begin(), view.LineColumns.end(), "合计比率%"), view.LineColumns.end());
    EXPECT_EQ(std::find(view.LineColumns.begin(), view.LineColumns.end(), "替代品号"), view.LineColumns.end());

    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        window->pgHead->setCurrentWidget(window->tbsUDF);
        window->resize(1010, 520);
        window->gdBody1->scrollTo(window->gdBody1->model()->index(0, test::GridColumn(*window->gdBody1, "UDF51")));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-user-defined.png"));
    }
}

TEST_F(Rovi18UdfOverNetwork, F2FillsALineFieldAndTheTotalShareIsDerivedAndSaved) {
    pickers->PickRows = [](const host::LookupRequest&) {
        return VarArrayOf({VarArrayOf({"P-1001", "办公椅", "标准"})});
    };
    TfrmRovi18* window = Open();
    TdmRovi18& dm = window->dm();
    ui::DBGrid& grid = *window->gdBody1;
    const std::string type = dm.cdsMain.FieldByName("NA001").AsString();
    Press(window, Qt::Key_F7);
    Press(window, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_FALSE(dm.cdsBody1.IsEmpty());
    const std::string item = dm.cdsBody1.FieldByName("NB002").AsString();
    ASSERT_GE(test::GridColumn(grid, "UDF02"), 0) << "the company's layout shows the line field";
    grid.setFocus();
    grid.SetSelectedColumn(test::GridColumn(grid, "UDF02"));
    Press(window, Qt::Key_F2);
    // The company's layout names the item code as what the lookup returns: the field keeps the code, not
    // the whole picked row.
    EXPECT_EQ(codepage::ToUtf8(dm.cdsBody1.FieldByName("UDF02").AsString(), "936"), "P-1001");

    grid.SetSelectedColumn(test::GridColumn(grid, "NB003"));
    Type("30");
    Press(window, Qt::Key_Return);
    const double employer = dm.cdsBody1.FieldByName("NB004").AsFloat();
    EXPECT_DOUBLE_EQ(dm.cdsBody1.FieldByName("NB003").AsFloat(), 0.3);
    // The total share in percent.
    EXPECT_NEAR(dm.cdsBody1.FieldByName("UDF51").AsFloat(), (0.3 + employer) * 100, 1e-9);

    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    EXPECT_EQ(window->State(), TEditState::Browse);
    const std::string line = "FROM PALNB WHERE NB001='" + type + "' AND NB002='" + item + "'";
    EXPECT_EQ(site.Text("SELECT UDF02 " + line), "P-1001");
    EXPECT_NEAR(std::atof(site.Text("SELECT UDF51 " + line).c_str()), (0.3 + employer) * 100, 1e-9);
}

// The clerk's way through the user-defined page in edit mode, by keys only: Ctrl+Tab reaches it with the
// keyboard on its first field, Tab walks the three fields the company's layout shows in their order (never
// the stand-in combos kept out of sight, nor the hidden edits), what is typed, looked up with F2 and
// picked in the fixed list is saved with F12.
TEST_F(Rovi18Window, TheUserDefinedPageIsWorkedByKeysAndSaved) {
    pickers->PickRows = [](const host::LookupRequest&) { return VarArrayOf({VarArrayOf({"P-2002", "办公桌"})}); };
    TfrmRovi18* window = Open();
    ASSERT_TRUE(window->dm().cdsMain.Locate("NA001", Variant("01")));
    const auto focused = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string();
    };
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit);
    Press(window, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(window->pgHead->currentWidget(), window->tbsUDF);
    EXPECT_EQ(focused(), "edUDF01") << "the page's first field has the keyboard";

    // Tab and Shift+Tab walk only what the page shows, in its order.
    const std::vector<std::string> order = {"edUDF01", "edUDF02", "cboUDF03"};
    for (size_t i = 1; i < order.size(); ++i) {
        Press(window, Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i]);
    }
    Press(window, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(window->pnlUDF->isAncestorOf(after) && (after->x() < 0 || !after->isVisible()))
        << "Tab past the last field lands out of sight on " << focused();
    window->findChild<QWidget*>(QStringLiteral("cboUDF03"))->setFocus();
    for (size_t i = order.size() - 1; i-- > 0;) {
        Press(window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), order[i]) << "Shift+Tab back";
    }

    // The phrase field typed, the lookup field by F2, the fixed list by keys.
    ASSERT_EQ(focused(), "edUDF01");
    Press(window, Qt::Key_A, Qt::ControlModifier);
    Type("按月发放");
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(focused(), "edUDF02");
    Press(window, Qt::Key_F2);
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("edUDF02"))->text(), U("P-2002"));
    EXPECT_EQ(focused(), "edUDF02");
    Press(window, Qt::Key_Tab);
    ASSERT_EQ(focused(), "cboUDF03");
    auto* payment = window->findChild<controls::TKtDBComboBox*>(QStringLiteral("cboUDF03"));
    Press(window, Qt::Key_Home);
    EXPECT_EQ(payment->currentText(), U("现金"));
    Press(window, Qt::Key_Down);
    Press(window, Qt::Key_Down);
    EXPECT_EQ(payment->currentText(), U("支票"));

    Press(window, Qt::Key_F12);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    ASSERT_EQ(window->State(), TEditState::Browse);
    EXPECT_EQ(site.Text("SELECT UDF01 || '|' || UDF02 || '|' || UDF03 FROM PALNA WHERE NA001='01'"),
              "按月发放|P-2002|支票");
}

} // namespace
} // namespace corvane
