// The grid model and view: rows announced one by one, reading rows without
// moving the cursor, the view and the cursor following each other, and
// editing in cells through the field's set-text and checks.

#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/Responder.h"
#include "tests/platform/ui/UiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

using data::DataSetState;

struct GridData : test::UiData {
    explicit GridData(int rows = 5) : test::UiData(rows) {
        window.resize(500, 300);
        grid = new DBGrid(&window);
        grid->setGeometry(0, 0, 500, 300);
        grid->SetDataSource(&Source);
        window.show();
    }
    QModelIndex Cell(int row, const char* field) {
        for (int c = 0; c < grid->Model().columnCount(); ++c) {
            if (grid->Model().Columns()[c].FieldName == field) {
                return grid->Model().index(row, c);
            }
        }
        return {};
    }
    QString Text(int row, const char* field) { return grid->Model().data(Cell(row, field), Qt::DisplayRole).toString(); }

    QWidget window;
    DBGrid* grid = nullptr;
};

// Counts the model's structural signals.
struct ModelSignals {
    explicit ModelSignals(DataSetModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          reset(&model, &QAbstractItemModel::modelReset) {}
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

TEST(DataSetModel, ColumnsComeFromTheVisibleFieldsOrTheSelectedList) {
    GridData f;
    EXPECT_EQ(f.grid->Model().columnCount(), 4);
    EXPECT_EQ(f.grid->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Code");
    f.grid->SetSelected({"NAME\t12\tType name", "CODE\t6\t"});
    ASSERT_EQ(f.grid->Model().columnCount(), 2);
    EXPECT_EQ(f.grid->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Type name");
    EXPECT_EQ(f.grid->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Code");
    EXPECT_EQ(f.Text(2, "NAME"), "Type T003");
}

TEST(DataSetModel, ReadingRowsDoesNotMoveTheCursorEvenWhenGetTextThrows) {
    GridData f(20);
    f.DataSet.SetRecNo(3);
    f.DataSet.FieldByName("NAME").OnGetText = [](data::Field& field, std::string& text, bool) {
        if (field.DataSet().FieldByName("CODE").AsString() == "T010") {
            throw std::runtime_error("broken handler");
        }
        text = field.AsString();
    };
    EXPECT_EQ(f.Text(16, "NAME"), "Type T017");
    EXPECT_EQ(f.Text(9, "NAME"), "");
    EXPECT_EQ(f.DataSet.RecNo(), 3);
    EXPECT_EQ(f.DataSet.FieldByName("CODE").AsString(), "T003");
}

TEST(DataSetModel, TheRowBeingEditedShowsItsEditBuffer) {
    GridData f;
    f.DataSet.SetRecNo(2);
    f.DataSet.Edit();
    f.DataSet.FieldByName("NAME").SetAsString("Changed");
    EXPECT_EQ(f.Text(1, "NAME"), "Changed");
    EXPECT_EQ(f.Text(2, "NAME"), "Type T003");
}

TEST(DataSetModel, AppendInsertPostDeleteAndCancelAnnounceTheirRow) {
    GridData f;
    ModelSignals spy(f.grid->Model());
    f.DataSet.Append();
    ASSERT_EQ(spy.inserted.count(), 1);
    EXPECT_EQ(spy.inserted.at(0).at(1).toInt(), 5);
    EXPECT_EQ(f.grid->Model().rowCount(), 6);
    f.DataSet.FieldByName("CODE").SetAsString("T999");
    f.DataSet.Post();
    EXPECT_EQ(f.Text(5, "CODE"), "T999");
    f.DataSet.SetRecNo(2);
    f.DataSet.Insert();
    ASSERT_EQ(spy.inserted.count(), 2);
    EXPECT_EQ(spy.inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(f.Text(2, "CODE"), "T002");
    f.DataSet.Cancel();
    ASSERT_EQ(spy.removed.count(), 1);
    EXPECT_EQ(spy.removed.at(0).at(1).toInt(), 1);
    f.DataSet.SetRecNo(4);
    f.DataSet.Delete();
    ASSERT_EQ(spy.removed.count(), 2);
    EXPECT_EQ(spy.removed.at(1).at(1).toInt(), 3);
    EXPECT_EQ(f.grid->Model().rowCount(), 5);
    EXPECT_EQ(f.Text(3, "CODE"), "T005");
    EXPECT_EQ(spy.reset.count(), 0);
}

TEST(DataSetModel, ControlsDisabledDuringABulkChangeRefreshOnce) {
    GridData f;
    f.DataSet.DisableControls();
    f.AppendRow(6);
    f.AppendRow(7);
    EXPECT_EQ(f.Text(6, "CODE"), "");
    f.DataSet.EnableControls();
    EXPECT_EQ(f.grid->Model().rowCount(), 7);
    EXPECT_EQ(f.Text(6, "CODE"), "T007");
}

TEST(DBGrid, TheViewAndTheCursorFollowEachOther) {
    GridData f(50);
    f.DataSet.Last();
    EXPECT_EQ(f.grid->currentIndex().row(), 49);
    f.grid->setCurrentIndex(f.Cell(7, "NAME"));
    EXPECT_EQ(f.DataSet.RecNo(), 8);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.DataSet.RecNo(), 9);
}

TEST(DBGrid, TypingIntoACellGoesThroughSetTextAndValidation) {
    GridData f;
    data::Field& name = f.DataSet.FieldByName("NAME");
    std::vector<std::string> seen;
    name.OnSetText = [&](data::Field& field, const std::string& text) {
        seen.push_back(text);
        field.SetAsString(text);
    };
    name.OnValidate = [](data::Field& field) {
        if (field.AsString() == "BAD") {
            Abort();
        }
    };
    f.grid->setCurrentIndex(f.Cell(1, "NAME"));
    QTest::keyClicks(f.grid, "G");
    QWidget* editor = f.grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), "G");
    QTest::keyClicks(editor, "ood");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call and frees the editor later.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(seen, std::vector<std::string>{"Good"});
    EXPECT_EQ(name.AsString(), "Good");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);

    QTest::keyClicks(f.grid, "B");
    editor = f.grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "AD");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call and frees the editor later.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seen.back(), "BAD");
    EXPECT_EQ(name.AsString(), "Good");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);
    EXPECT_EQ(f.Text(1, "NAME"), "Good");
}

TEST(DBGrid, PickListCellShowsTextAndStoresTheCode) {
    GridData f;
    GridColumn* flag = f.grid->ColumnOf("FLAG");
    ASSERT_NE(flag, nullptr);
    flag->Editor = CellEditor::PickList;
    flag->MapList = true;
    flag->PickList = {"Yes\tY", "No\tN"};
    f.grid->ColumnsChanged();
    f.grid->setCurrentIndex(f.Cell(0, "FLAG"));
    f.grid->edit(f.Cell(0, "FLAG"));
    auto* combo = f.grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Yes");
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.DataSet.FieldByName("FLAG").AsString(), "N");
}

TEST(DBGrid, CheckBoxCellsToggleWithSpace) {
    GridData f;
    GridColumn* flag = f.grid->ColumnOf("FLAG");
    flag->Editor = CellEditor::CheckBox;
    f.grid->ColumnsChanged();
    f.grid->setCurrentIndex(f.Cell(0, "FLAG"));
    EXPECT_TRUE(f.grid->Model().IsChecked(0, f.Cell(0, "FLAG").column()));
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_EQ(f.DataSet.FieldByName("FLAG").AsString(), "N");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);
}

// Receives F2 requests like a work window.
class LookupWindow : public QWidget {
public:
    QWidget* Requested = nullptr;
    bool event(QEvent* event) override {
        if (event->type() == F2RequestEvent::EventType()) {
            Requested = static_cast<F2RequestEvent*>(event)->Control;
            return true;
        }
        return QWidget::event(event);
    }
};

TEST(DBGrid, F2AsksTheWindowForTheLookupOfTheGrid) {
    test::UiData data;
    LookupWindow window;
    auto* grid = new DBGrid(&window);
    grid->SetDataSource(&data.Source);
    window.show();
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(window.Requested, grid);
}

TEST(DBGrid, DownOnTheLastRowAppendsWhenInsertingIsAllowed) {
    GridData f(3);
    f.DataSet.Last();
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.DataSet.State(), DataSetState::Insert);
    EXPECT_EQ(f.grid->currentIndex().row(), 3);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.grid->Model().rowCount(), 4);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.grid->Model().rowCount(), 3);
    f.grid->SetAllowInsert(false);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.DataSet.State(), DataSetState::Browse);
}

} // namespace
} // namespace corvane::ui

namespace corvane::ui {
namespace {

TEST(DBGrid, ARecordThatCannotBePostedKeepsTheCursorAndTheView) {
    GridData f;
    f.DataSet.BeforePost = [](data::DataSet&) { Abort(); };
    f.grid->setCurrentIndex(f.Cell(1, "NAME"));
    f.DataSet.Edit();
    f.DataSet.FieldByName("NAME").SetAsString("Unsaved");
    EXPECT_NO_THROW(f.grid->setCurrentIndex(f.Cell(3, "NAME")));
    EXPECT_EQ(f.DataSet.RecNo(), 2);
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
    EXPECT_EQ(f.Text(1, "NAME"), "Unsaved");
}

TEST(DBGrid, TitleButtonsReportTheirField) {
    GridData f;
    QString clicked;
    f.grid->OnTitleButtonClick = [&](DBGrid&, const QString& field) { clicked = field; };
    f.grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, "") << "title buttons are off by default";
    f.grid->SetTitleButtons(true);
    emit f.grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, "NAME");
}

TEST(DBGrid, MultiSelectionListsTheSelectedRows) {
    GridData f;
    f.grid->SetMultiSelect(true);
    f.grid->selectionModel()->select(f.Cell(3, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.grid->selectionModel()->select(f.Cell(1, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(f.grid->SelectedRows(), (QList<int>{1, 3}));
}

} // namespace
} // namespace corvane::ui

namespace corvane::ui {
namespace {

TEST(DBGrid, LookupCellButtonCommitsTheTextAndAsksTheWindow) {
    test::UiData data;
    LookupWindow window;
    window.resize(400, 200);
    auto* grid = new DBGrid(&window);
    grid->setGeometry(0, 0, 400, 200);
    grid->SetDataSource(&data.Source);
    grid->ColumnOf("CODE")->Editor = CellEditor::Lookup;
    grid->ColumnsChanged();
    window.show();
    grid->setCurrentIndex(grid->Model().index(0, 0));
    QTest::keyClicks(grid, "X");
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.Requested, grid);
    EXPECT_EQ(data.DataSet.FieldByName("CODE").AsString(), "X");
    EXPECT_EQ(data.DataSet.State(), DataSetState::Edit);
}

} // namespace
} // namespace corvane::ui
