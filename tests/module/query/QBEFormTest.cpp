// The query window driven by keys over the demo company: a two-row condition
// built in the grid and run, saved as a scheme, renamed (a name in use is
// refused), reopened and deleted; the row limit; a detail scheme that opens
// with its tab; hostile text typed into the condition pages, refused by the
// server while the window stays usable.

#include "module/query/DocuConditionCF.h"
#include "module/query/QBEForm.h"
#include "module/query/QBEPickList.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/platform/ui/RealMessageBoxes.h"

#include "module/controls/BtChkBox.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FCheckListBox.h"
#include "platform/sys/DateTime.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace corvane::test {
namespace {

QWidget* Focus(QWidget* fallback);
// Types text as key presses carrying their characters (any script); the first goes to the widget, the
// rest to whatever has the keyboard then (a cell editor opened by the first).
void Type(QWidget* widget, const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        QTest::sendKeyEvent(QTest::Click, i == 0 ? widget : Focus(widget), Qt::Key_unknown, QString(text[i]),
                            Qt::NoModifier);
    }
}
// A key press; posted work it starts (a cell editor commits its text that way) is done before the next.
void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
    QCoreApplication::processEvents();
}
// The widget that has the keyboard now (a cell editor while a cell is edited).
QWidget* Focus(QWidget* fallback) {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : fallback;
}
void Press(QPushButton* button) {
    button->setFocus();
    Key(button, Qt::Key_Space);
}

class QBEForm : public testing::Test {
  protected:
    QBEForm() : site(Transport::InProcess), window(site) {}
    void SetUp() override {
        ASSERT_TRUE(Module().ConnectServer());
        form = std::make_unique<TQBEForm>(nullptr);
        form->Model.DBName = "DEMO";
        form->SetMasterContext(&Module().cdsMain, Module().MasterTable, Module().MasterSelectColumns,
                               Module().MasterKey);
        form->SetDetailContext(&Module().cdsBody1, "PALNB", Module().DetailJoins,
                               Module().DetailSelectColumns, "NB001,NB002");
        form->SetSchemeStore(std::make_unique<query::TQBESchemeStore>(
            Module().AppServer, Module().cdsSaveCondition, "DS", "ROVI18"));
        Show();
    }
    void Show() {
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    IdentityModule& Module() { return *window.module; }
    QString Label(const char* name) {
        const query::TRecordInfo* info = form->Model.Catalogue().FindName(name);
        return info ? ui::ToQString(info->Label) : QString();
    }
    // Presses OK and opens the master with the window's result.
    std::string Run() {
        Press(form->BBOK);
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->Accepted());
        std::string condition;
        std::string order;
        form->Result(condition, order);
        auto& main = Module().cdsMain;
        bool refused = false;
        try {
            Module().ReopenWithCondition(main, condition, order);
        } catch (const std::exception&) {
            refused = true;
        }
        Show();
        if (refused) {
            return main.Active() ? "refused but open" : "closed";
        }
        if (!main.Active()) {
            return "open failed quietly";
        }
        std::string keys;
        for (main.First(); !main.Eof(); main.Next()) {
            keys += main.FieldByName("NA001").AsString() + " ";
        }
        return keys;
    }
    std::vector<std::string> SchemeNames() {
        std::vector<std::string> names;
        for (int i = 0; i < form->lstCondition->topLevelItemCount(); ++i) {
            names.push_back(ui::FromQString(form->lstCondition->topLevelItem(i)->text(0)));
        }
        return names;
    }
    void SelectScheme(const QString& name) {
        const auto found = form->lstCondition->findItems(name, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        form->lstCondition->setFocus();
        form->lstCondition->setCurrentItem(found.front());
    }
    // Saves the active page under a name through the name dialog: the name typed and Enter.
    void Save(const QString& name) {
        ui::ScopedDialogResponder answer([&](QDialog& dialog) {
            auto& ask = static_cast<TfrmDocuCondition&>(dialog);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            Type(ask.edConName, name);
            Key(ask.edConName, Qt::Key_Return);
            if (dialog.isVisible() && dialog.result() != QDialog::Accepted) {
                ADD_FAILURE() << "Enter in the name did not accept the name dialog";
                ask.btnOk->click();
            }
            return dialog.result();
        });
        Press(form->btnInsert);
        QApplication::setActiveWindow(form.get());
    }
    void Rename(const QString& from, const QString& to) {
        SelectScheme(from);
        Key(form->lstCondition, Qt::Key_F2);
        QWidget* editor = Focus(form->lstCondition);
        Key(editor, Qt::Key_A, Qt::ControlModifier);
        Type(editor, to);
        Key(editor, Qt::Key_Return);
    }

    DemoSite site;
    Window window;
    std::unique_ptr<TQBEForm> form;
};

TEST_F(QBEForm, BuildsRunsSavesRenamesReopensAndDeletesAGridScheme) {
    MessageLog messages(ui::mrYes);
    auto* grid = form->sg1;
    // The key field's row is ready, the cursor on its value.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), Label("NA001"));
    EXPECT_EQ(grid->currentColumn(), 2);
    grid->setFocus();
    Type(grid, "01");
    Key(Focus(grid), Qt::Key_Return);
    Key(grid, Qt::Key_Right);
    Type(grid, "OR");
    Key(Focus(grid), Qt::Key_Return);
    // Enter on the connector continues on a new row.
    Key(grid, Qt::Key_Return);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    EXPECT_EQ(grid->item(1, 3)->text(), "AND");
    Type(grid, Label("NA003"));
    Key(Focus(grid), Qt::Key_Return);
    Key(grid, Qt::Key_Right);
    Type(grid, ui::ToQString(Gb("起始于")));
    Key(Focus(grid), Qt::Key_Return);
    Key(grid, Qt::Key_Right);
    Type(grid, ui::ToQString(Gb("按日")));
    Key(Focus(grid), Qt::Key_Return);
    // Down on a complete last row adds one; Up removes it again while its field is empty.
    Key(grid, Qt::Key_Down);
    EXPECT_EQ(grid->rowCount(), 3);
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(grid->rowCount(), 2);

    EXPECT_EQ(Run(), "01 02 ");
    EXPECT_EQ(form->CurrentCondition, " (PALNA.NA001 = '01')  OR (PALNA.NA003 like '" + Gb("按日") + "%' ) ");

    // Saved, the two rows come back after the grid was cleared with Ctrl+Delete.
    Save("A");
    Save("B");
    EXPECT_EQ(SchemeNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(form->lstCondition->topLevelItem(0)->text(1).toStdString(),
              FormatDateTime("yyyy/mm/dd", Now()));
    grid->setFocus();
    Key(grid, Qt::Key_Delete, Qt::ControlModifier);
    Key(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(form->Model.GridToSql({}), "");

    // A name in use is refused and the old caption stays; another name is taken.
    const size_t shown = messages.Texts.size();
    Rename("B", "A");
    ASSERT_EQ(messages.Texts.size(), shown + 1);
    EXPECT_EQ(messages.Texts.back(), "方案名已存在!");
    EXPECT_EQ(SchemeNames(), (std::vector<std::string>{"A", "B"}));
    Rename("B", "C");
    EXPECT_EQ(SchemeNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM CONSAVE WHERE NCONDITION='C'"), 1);

    SelectScheme("C");
    Press(form->btnOpen);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 2)->text(), ui::ToQString(Gb("按日")));
    EXPECT_EQ(Run(), "01 02 ");

    SelectScheme("A");
    Press(form->btnDelete);
    EXPECT_EQ(SchemeNames(), std::vector<std::string>{"C"});
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM CONSAVE"), 1);
}

// The keyboard habits of a grid: the window opens with the keyboard in the conditions, Delete and
// Backspace clear a cell, and Tab past the last cell of a whole last line goes on with a new line (also
// from an open cell editor).
TEST_F(QBEForm, TheConditionGridTakesTheKeysOfASpreadsheet) {
    MessageLog messages(ui::mrYes);
    auto* grid = form->sg1;
    form->hide();
    Show();
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentColumn(), 2);
    Type(grid, "01");
    Key(Focus(grid), Qt::Key_Return);
    for (const Qt::Key clear : {Qt::Key_Delete, Qt::Key_Backspace}) {
        Type(grid, "01");
        Key(Focus(grid), Qt::Key_Return);
        ASSERT_EQ(grid->item(0, 2)->text(), "01");
        Key(grid, clear);
        EXPECT_EQ(grid->item(0, 2)->text(), "") << clear;
    }
    Type(grid, "01");
    Key(Focus(grid), Qt::Key_Return);
    Key(grid, Qt::Key_Right);
    ASSERT_EQ(grid->currentColumn(), 3);
    Type(grid, "OR");
    // Tab in the open editor of the last cell stores it and goes on with a new line.
    Key(Focus(grid), Qt::Key_Tab);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 3)->text(), "OR");
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    // An incomplete last line takes no further line.
    grid->setCurrentCell(1, 3);
    Key(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

// A scheme list that cannot be read leaves the window working: another field typed into a line of the
// condition grid still empties that line's value, as it did before.
TEST_F(QBEForm, ASchemeListThatCannotBeReadLeavesTheConditionGridWorking) {
    MessageLog messages(ui::mrYes);
    EXPECT_ANY_THROW(form->SetSchemeStore(
        std::make_unique<query::TQBESchemeStore>(Variant(), Module().cdsSaveCondition, "DS", "ROVI18")));
    auto* grid = form->sg1;
    grid->setFocus();
    Type(grid, "01");
    Key(Focus(grid), Qt::Key_Return);
    ASSERT_EQ(grid->item(0, 2)->text(), "01");
    grid->setCurrentCell(0, 0);
    Type(grid, Label("NA002"));
    Key(Focus(grid), Qt::Key_Return);
    ASSERT_EQ(grid->item(0, 0)->text(), Label("NA002"));
    EXPECT_EQ(grid->item(0, 2)->text(), "");
}

// "开启(&O)" and "确定(&O)" share Alt+O: in the scheme list it opens the chosen scheme, elsewhere it
// runs the query.
TEST_F(QBEForm, AltOOpensTheChosenSchemeInTheListAndRunsTheQueryElsewhere) {
    MessageLog messages(ui::mrYes);
    auto* grid = form->sg1;
    grid->setFocus();
    Type(grid, "01");
    Key(Focus(grid), Qt::Key_Return);
    Save("A");
    grid->setFocus();
    Key(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(form->Model.GridToSql({}), "");

    SelectScheme("A");
    Key(form->lstCondition, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(form->isVisible());
    ASSERT_NE(grid->item(0, 2), nullptr) << "the scheme was not opened";
    EXPECT_EQ(grid->item(0, 2)->text(), "01");

    grid->setFocus();
    Key(grid, Qt::Key_O, Qt::AltModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Accepted());

    // Hidden, the window's buttons hold no Alt keys; shown again, they have them back.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->objectName().toStdString();
    }
    Show();
    Key(form->lstCondition, Qt::Key_C, Qt::AltModifier);
    // The button takes the key as a click it shows pressed first.
    EXPECT_TRUE(form->BBCancel->isDown()) << "Alt+C did not reach \"取消(&C)\"";
}

TEST_F(QBEForm, RowLimitTakesDigitsOnlyAndReadsOtherTextAs500) {
    form->cbTopRow->setFocus();
    form->cbTopRow->lineEdit()->selectAll();
    Type(form->cbTopRow->lineEdit(), "7x5");
    EXPECT_EQ(form->cbTopRow->currentText(), "75");
    EXPECT_EQ(form->TopRows(), 75);
    form->cbTopRow->setEditText("");
    EXPECT_EQ(form->TopRows(), 500);
    form->PresetTopRows(300);
    EXPECT_EQ(form->cbTopRow->itemText(0), "300");
    EXPECT_EQ(form->TopRows(), 300);
    // Run modally: OK hands back the condition and the key ordering, Escape nothing.
    std::string condition;
    std::string order;
    QTimer::singleShot(0, form.get(), [&] { Press(form->BBOK); });
    ASSERT_TRUE(form->RunDialog(condition, order));
    EXPECT_EQ(condition, "");
    EXPECT_EQ(order, "NA001");
    QTimer::singleShot(0, form.get(), [&] { Key(form->sg1, Qt::Key_Escape); });
    EXPECT_FALSE(form->RunDialog(condition, order));
    Show();
    // Escape leaves the window without a query.
    form->sg1->setFocus();
    Key(form->sg1, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Accepted());
}

TEST_F(QBEForm, DetailSchemeOpensWithItsTabAndHostileTextIsRefused) {
    MessageLog messages(ui::mrOk);
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    ASSERT_TRUE(form->chkBody->isVisible());
    form->chkBody->setFocus();
    Key(form->chkBody, Qt::Key_Space);
    ASSERT_TRUE(form->TabSheet3->TabVisible());
    EXPECT_EQ(form->ExtPageControl1->ActivePage(), form->TabSheet3);
    form->cboField2->setCurrentIndex(form->cboField2->findData("NB002"));
    form->cboValue2->setFocus();
    Type(form->cboValue2, "D003");
    Press(form->BbAssign2);
    EXPECT_EQ(form->Memo2->toPlainText(), "(PALNB.NB002 = 'D003')");
    Save("D");
    EXPECT_EQ(Run(), "01 ");

    // Shown again, the detail condition is off; the scheme brings it back with its tab.
    EXPECT_FALSE(form->chkBody->Checked());
    EXPECT_FALSE(form->TabSheet3->TabVisible());
    SelectScheme("D");
    Press(form->btnOpen);
    EXPECT_TRUE(form->chkBody->Checked());
    EXPECT_TRUE(form->TabSheet3->TabVisible());
    EXPECT_EQ(form->ExtPageControl1->ActivePage(), form->TabSheet3);

    // Hostile text in either page: the server refuses it, nothing changes, the window goes on.
    const std::vector<std::pair<QPlainTextEdit*, QString>> hostile = {
        {form->Memo2, "1=1 ) ) > 0; DELETE FROM PALNB; SELECT ( ( 1"},
        {form->Memo2, "NB001 IN (SELECT name FROM sqlite_master)"},
        {form->Memo1, "1=1; ATTACH DATABASE 'evil.db' AS evil"},
        {form->Memo1, "1=1; DELETE FROM PALNA"},
    };
    for (const auto& [memo, text] : hostile) {
        form->Memo1->clear();
        form->Memo2->clear();
        form->chkBody->SetChecked(memo == form->Memo2);
        form->chkBodyClick();
        memo->setFocus();
        Type(memo, text);
        EXPECT_EQ(Run(), "closed") << text.toStdString();
    }
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA"), 3);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNB"), 4);
    form->Memo1->clear();
    form->ExtPageControl1->SetActivePage(form->TabSheet2);
    form->cboValue->setFocus();
    Type(form->cboValue, "02");
    Press(form->BbAssign);
    EXPECT_EQ(Run(), "02 ");
}

// Leaving a value cell: a number that does not read is emptied, an invalid date is refused with its message.
TEST(QBEFormGrid, ValueCellsRefuseWhatTheFieldCannotHold) {
    data::DataSet main("cdsMain");
    main.AddField("TA001", data::FieldType::Integer).SetDisplayLabel("Qty");
    main.AddField("TA002", data::FieldType::String, 8).SetDisplayLabel("Day");
    TQBEForm form(nullptr);
    form.Model.Presenter = [](const data::Field& field) {
        query::TFieldPresentation shown;
        shown.Mask = field.FieldName() == "TA002" ? query::TMaskKind::Date : query::TMaskKind::None;
        return shown;
    };
    form.SetMasterContext(&main, "TA", "", "TA001");
    form.show();
    QApplication::setActiveWindow(&form);
    MessageLog messages;
    auto* grid = form.sg1;
    const auto typeValue = [&](int row, const QString& value) {
        grid->setFocus();
        grid->setCurrentCell(row, 2);
        Type(grid, value);
        Key(Focus(grid), Qt::Key_Return);
        // A refusal is told once the cell's commit is done.
        QCoreApplication::processEvents();
        return grid->item(row, 2) ? grid->item(row, 2)->text() : QString();
    };
    EXPECT_EQ(typeValue(0, "1x2"), "12") << "a number field takes no letters";
    EXPECT_EQ(typeValue(0, "1.5.3"), "") << "a number that does not read is emptied";
    EXPECT_EQ(typeValue(0, "1.5"), "1.5");
    grid->setCurrentCell(0, 1);
    Type(grid, ui::ToQString(Gb("存在于")));
    Key(Focus(grid), Qt::Key_Return);
    EXPECT_EQ(typeValue(0, "1, 2,3"), "1, 2,3") << "a list is read item by item";
    Key(grid, Qt::Key_Down);
    ASSERT_EQ(grid->rowCount(), 2);
    grid->setCurrentCell(1, 0);
    Type(grid, "Day");
    Key(Focus(grid), Qt::Key_Return);
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_EQ(typeValue(1, "2009/02/29"), "");
    ASSERT_EQ(messages.Texts.size(), 1U);
    EXPECT_EQ(messages.Texts.back(), "日期不正确!");
    EXPECT_EQ(typeValue(1, "2008/02/29"), "2008/02/29");
    // F4 picks a connector from the cell's list.
    grid->setCurrentCell(1, 3);
    {
        ui::ScopedDialogResponder pick([](QDialog& dialog) {
            auto& list = static_cast<TQBEPickList&>(dialog);
            EXPECT_EQ(list.List->count(), 2);
            Key(list.List, Qt::Key_Down);
            Key(list.List, Qt::Key_Return);
            return dialog.result();
        });
        Key(grid, Qt::Key_F4);
    }
    EXPECT_EQ(grid->item(1, 3)->text(), "OR");
    EXPECT_EQ(form.Model.GridToSql({{"Qty", "IN", "1, 2,3", "AND"}, {"Day", "=", "2008/02/29", "AND"}}),
              " (TA.TA001 IN (1,2,3) ) AND (TA.TA002 = '20080229' ) ");
    // A refusal met while the cell's editor commits, shown as a real box that takes the focus: the box
    // comes once the commit is done, and the grid goes on working.
    for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        RealMessageBoxes boxes;
        grid->setFocus();
        grid->setCurrentCell(1, 2);
        Type(grid, "2009/02/29");
        Key(Focus(grid), leave);
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.Texts, std::vector<std::string>{"日期不正确!"}) << leave;
        QApplication::setActiveWindow(&form);
        EXPECT_EQ(typeValue(1, "2008/03/01"), "2008/03/01") << leave;
    }
}

// The second dialect has no row-limit panel and no detail condition.
TEST(QBEFormGrid, SecondDialectHidesTheRowLimitAndTheDetailCondition) {
    data::DataSet main("cdsMain");
    main.AddField("TA001", data::FieldType::String, 8);
    data::DataSet lines("cdsBody1");
    lines.AddField("TB001", data::FieldType::String, 8);
    for (int sqlType : {0, 1}) {
        TQBEForm form(nullptr);
        form.SqlType = sqlType;
        form.SetMasterContext(&main, "TA", "", "TA001");
        form.SetDetailContext(&lines, "TB", "", "", "TB001");
        form.show();
        form.ExtPageControl1->SetActivePage(form.TabSheet2);
        EXPECT_EQ(form.Panel2->isVisible(), sqlType == 0);
        EXPECT_EQ(form.chkBody->isVisible(), sqlType == 0);
        EXPECT_EQ(form.Model.TopRowHidden(), sqlType != 0);
    }
}

// The text pages list numbered fields, then those of the select list, then the others, and the stamps last.
TEST(QBEFormGrid, TextPageFieldListOrder) {
    data::DataSet main("cdsMain");
    for (const char* name : {"CREATOR", "NAMEC", "OTHER", "TA001", "HIDE1X"}) {
        main.AddField(name, data::FieldType::String, 8);
    }
    main.FieldByName("HIDE1X").SetVisible(false);
    TQBEForm form(nullptr);
    form.SetMasterContext(&main, "TA", "(SELECT 1) NAMEC", "TA001");
    EXPECT_EQ(form.ListBox1->Items(),
              (QStringList{"TA001\tTA001", "NAMEC\tNAMEC", "OTHER\tOTHER", "CREATOR\tCREATOR"}));
    EXPECT_EQ(form.cboField->itemData(1).toString(), "NAMEC");
    // A number field on the text page takes digits, a sign and one point.
    form.show();
    QApplication::setActiveWindow(&form);
    main.AddField("QTY", data::FieldType::Float);
    form.SetMasterContext(&main, "TA", "(SELECT 1) NAMEC QTY", "TA001");
    form.ExtPageControl1->SetActivePage(form.TabSheet2);
    form.cboField->setCurrentIndex(form.cboField->findData("QTY"));
    form.cboValue->setFocus();
    Type(form.cboValue, "-1a.5.");
    EXPECT_EQ(form.cboValue->text(), "-1.5");
    form.cboField->setCurrentIndex(form.cboField->findData("OTHER"));
    EXPECT_EQ(form.cboValue->text(), "");
    Type(form.cboValue, "a'b");
    EXPECT_EQ(form.cboValue->text(), "a'b");
    // Ordering by the chosen items: the select-list field stays unqualified.
    form.ListBox1->setCurrentRow(1);
    form.ListBox1->item(0)->setSelected(true);
    form.SpeedButton1Click();
    form.ListBox2->SetItemChecked(0, true);
    form.ExtPageControl1->SetActivePage(form.TabSheet2);
    form.DoCondition();
    std::string condition;
    std::string order;
    form.Result(condition, order);
    EXPECT_EQ(order, "TA.TA001 desc,NAMEC asc");
}

} // namespace
} // namespace corvane::test
