// The grid model and view: rows announced one by one, reading rows without
// moving the cursor, the view and the cursor following each other, the
// scroll position and the multi-selection kept across changes of rows, and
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
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace corvane::ui {
namespace {

using data::DataSetState;

// A 500 by 300 window holding a DBGrid bound to the fixture's data source, five records by
// default. The expectations below show records with CODE T001, T002 and so on, and NAME "Type
// T001" and so on, one per row.
struct GridData : test::UiData {
    explicit GridData(int rows = 5) : test::UiData(rows) {
        window.resize(500, 300);
        grid = new DBGrid(&window);
        grid->setGeometry(0, 0, 500, 300);
        grid->SetDataSource(&Source);
        window.show();
    }
    // Finds the model column whose FieldName matches. It returns an invalid index when the field
    // is not shown, and Text then reads that as an empty string.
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
    // Each spy keeps the arguments of every emission. For rowsInserted and rowsRemoved, argument 1
    // is the first row of the range.
    explicit ModelSignals(DataSetModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
          reset(&model, &QAbstractItemModel::modelReset) {}
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
};

// Without a list, the columns are the dataset's four visible fields, titled by display label.
// SetSelected takes "field\twidth\ttitle" entries, and an empty title falls back to the label
// "Code".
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

// Model row 9 is the record with CODE T010, whose handler throws. Its cell shows empty text, and
// the cursor must still be back on RecNo 3 (T003) afterwards, so the model restores the cursor
// even when get-text fails.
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

// RecNo 2 is model row 1, so that row shows the unposted "Changed" from the edit buffer while row
// 2 still reads stored data.
TEST(DataSetModel, TheRowBeingEditedShowsItsEditBuffer) {
    GridData f;
    f.DataSet.SetRecNo(2);
    f.DataSet.Edit();
    f.DataSet.FieldByName("NAME").SetAsString("Changed");
    EXPECT_EQ(f.Text(1, "NAME"), "Changed");
    EXPECT_EQ(f.Text(2, "NAME"), "Type T003");
}

// Trace: Append announces row 5 and the count becomes 6. At RecNo 2, Insert announces row 1, and
// the old row 1 (T002) moves to row 2. Cancel removes row 1 again. RecNo 4 is row 3, and Delete
// removes it, leaving T005 at row 3 and 5 rows in all. A reset never occurs.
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

// Sorted by CODE, record 2 (T002, row 1) becomes T999 and sorts last. rowsMoved reports source row
// 1 and destination 5, the row count, and the record lands at row 4 while T003 shifts up to row 1.
TEST(DataSetModel, APostThatMovesItsRecordInASortedViewMovesOnlyThatRow) {
    GridData f;
    f.DataSet.SetIndexFieldNames("CODE");
    f.DataSet.SetRecNo(2);
    ModelSignals spy(f.grid->Model());
    QSignalSpy moved(&f.grid->Model(), &QAbstractItemModel::rowsMoved);
    f.DataSet.Edit();
    f.DataSet.FieldByName("CODE").SetAsString("T999");
    f.DataSet.Post();
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 1);
    EXPECT_EQ(moved.at(0).at(4).toInt(), 5) << "Qt names the row the moved one lands before";
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_EQ(f.Text(1, "CODE"), "T003");
    EXPECT_EQ(f.Text(4, "CODE"), "T999");
    EXPECT_EQ(f.grid->currentIndex().row(), 4) << "the view follows the record";
}

// OnNewRecord cancels the insert it is part of. The model must end with the same five rows in the
// same order.
TEST(DataSetModel, AnInsertEndedByTheNewRecordHandlerLeavesTheRowsAsTheyWere) {
    GridData f;
    f.DataSet.SetRecNo(2);
    f.DataSet.OnNewRecord = [](data::DataSet& d) { d.Cancel(); };
    f.DataSet.Insert();
    EXPECT_EQ(f.grid->Model().rowCount(), 5);
    EXPECT_EQ(f.Text(1, "CODE"), "T002");
    EXPECT_EQ(f.Text(4, "CODE"), "T005");
}

// Cell by cell, a row's calculated fields are calculated once; a change of
// the row made through another cursor still shows.
TEST(DataSetModel, CalculatedFieldsAreCalculatedOncePerRowRead) {
    data::DataSet items("items");
    items.AddField("CODE", data::FieldType::String, 3);
    items.AddField("QTY", data::FieldType::Integer);
    items.AddField("Twice", data::FieldType::Integer, 0, data::FieldKind::Calculated);
    items.AddField("Label", data::FieldType::String, 20, data::FieldKind::Calculated);
    int calculations = 0;
    items.OnCalcFields = [&](data::DataSet& d) {
        ++calculations;
        d.FieldByName("Twice").SetAsInteger(d.FieldByName("QTY").AsInteger() * 2);
        d.FieldByName("Label").SetAsString("#" + d.FieldByName("CODE").AsString());
    };
    items.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        items.Append();
        items.FieldByName("CODE").SetAsString("C0" + std::to_string(i));
        items.FieldByName("QTY").SetAsInteger(i * 10);
        items.Post();
    }
    items.First();
    data::DataSource source(&items);
    DataSetModel model;
    model.SetDataSource(&source);
    model.SetColumns({{"CODE"}, {"QTY"}, {"Twice"}, {"Label"}});
    calculations = 0;
    // Reading all 12 cells of 3 rows must trigger OnCalcFields once per row.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            model.DisplayText(row, column);
        }
    }
    EXPECT_EQ(calculations, 3);
    EXPECT_EQ(model.DisplayText(2, 2), "60");

    data::DataSet other("other");
    other.CloneCursor(items);
    other.Last();
    other.Edit();
    other.FieldByName("QTY").SetAsInteger(7);
    other.Post();
    // Through the clone, the last record's QTY becomes 7, and the next read of its Twice cell
    // shows 7*2=14. Reading never moves items' own cursor off the first record.
    EXPECT_EQ(model.DisplayText(2, 2), "14");
    EXPECT_EQ(items.RecNo(), 1);
}

// The clone's append is not announced to this grid. The sixth row appears once the grid's own
// dataset moves, and the view follows the cursor to RecNo 2, row 1.
TEST(DataSetModel, RowsAddedThroughAnotherCursorShowAtTheNextMove) {
    GridData f;
    data::DataSet other("other");
    other.CloneCursor(f.DataSet);
    other.Append();
    other.FieldByName("CODE").SetAsString("T006");
    other.Post();
    f.DataSet.Next();
    EXPECT_EQ(f.grid->Model().rowCount(), 6);
    EXPECT_EQ(f.Text(5, "CODE"), "T006");
    EXPECT_EQ(f.grid->currentIndex().row(), 1);
}

// While controls are disabled the model still knows only the original rows, so row 6 reads as an
// invalid index and shows nothing. EnableControls then brings in both appended rows at once, and
// row 6 is T007.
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

// A column without a width of its own shows its whole title and a value as
// wide as its field in digits; a width the layout gives stays as given.
TEST(DBGrid, AColumnFitsItsTitleAndItsDigitsUnlessItsWidthIsGiven) {
    // FLAG's label is longer than its one-character width, and CODE has 11 digits. These cover
    // both ways a column grows to fit.
    test::UiData data;
    data.DataSet.FieldByName("FLAG").SetDisplayLabel("Sign-off status");
    data.DataSet.FieldByName("FLAG").SetDisplayWidth(1);
    data.DataSet.FieldByName("CODE").SetDisplayWidth(11);
    QWidget window;
    auto* grid = new DBGrid(&window);
    grid->SetDataSource(&data.Source);
    const QFontMetrics values = grid->fontMetrics();
    const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
    EXPECT_GT(grid->columnWidth(3), titles.horizontalAdvance("Sign-off status")) << "the title";
    EXPECT_GT(grid->columnWidth(0), values.horizontalAdvance("20260101001")) << "eleven digits";
    grid->SetSelected({"FLAG\t6\tSign-off status"});
    // A width from the layout is taken as a count of average characters, plus 8 pixels: 6 gives
    // 6*averageCharWidth+8.
    EXPECT_EQ(grid->columnWidth(0), 6 * values.averageCharWidth() + 8) << "the layout's width";
}

// RecNo counts from 1 and rows from 0: row 49 is RecNo 50, and row 7 is RecNo 8. The Down key
// moves both together.
TEST(DBGrid, TheViewAndTheCursorFollowEachOther) {
    GridData f(50);
    f.DataSet.Last();
    EXPECT_EQ(f.grid->currentIndex().row(), 49);
    f.grid->setCurrentIndex(f.Cell(7, "NAME"));
    EXPECT_EQ(f.DataSet.RecNo(), 8);
    QTest::keyClick(f.grid, Qt::Key_Down);
    EXPECT_EQ(f.DataSet.RecNo(), 9);
}

// Leaving a new record posts it, and in a sorted view the post moves it: the
// click still lands on the record that was clicked.
TEST(DBGrid, AClickThatPostsANewRecordLandsOnTheRecordClicked) {
    // Sorted by CODE, the inserted record starts at row 0, so T003 is at row 3. Clicking it posts
    // T999, which sorts to row 5 and lifts T003 to row 2. The view then lands on row 2, where the
    // clicked record now is.
    GridData f;
    f.DataSet.SetIndexFieldNames("CODE");
    f.DataSet.Insert();
    f.DataSet.FieldByName("CODE").SetAsString("T999");
    ASSERT_EQ(f.Text(3, "CODE"), "T003");
    f.grid->setCurrentIndex(f.Cell(3, "CODE"));
    EXPECT_EQ(f.DataSet.State(), DataSetState::Browse);
    EXPECT_EQ(f.DataSet.FieldByName("CODE").AsString(), "T003");
    EXPECT_EQ(f.grid->currentIndex().row(), 2);
    EXPECT_EQ(f.Text(5, "CODE"), "T999");
}

// The first key opens the line editor already holding that character. Return commits "Good" once
// through OnSetText. Then "BAD" reaches OnSetText, but the Abort in validation keeps "Good" in the
// field and the cell, and the dataset stays in Edit.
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

// With MapList, each pick list entry is "text\tcode". Stored Y shows as "Yes", and choosing index
// 1 stores N.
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

// Row 0's FLAG is Y, so the cell shows checked. Space toggles it to N and puts the dataset into
// Edit.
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
    // Keeps the control named in the F2 request and accepts the event, so it stops here.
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
    // F2 in the grid goes to its window as a request naming the grid.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(window.Requested, grid);
}

// With 3 rows and the cursor on the last, Down inserts at row 3. Down on that untouched new row
// adds no second one, so there are 4 rows. Escape cancels back to 3. With inserting off, Down
// stays in Browse.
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

// BeforePost always aborts. Moving to row 3 tries to post, the abort is swallowed, and the cursor
// (RecNo 2), the Edit state, the view's row 1 and the unsaved text all stay as they were.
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
    // Emitting the header signal before title buttons are on must report nothing. With them on,
    // section 1 maps to its field, NAME.
    f.grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, "") << "title buttons are off by default";
    f.grid->SetTitleButtons(true);
    emit f.grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(clicked, "NAME");
}

// A grid of 200 records scrolled to row 100, the cursor on row 107 and the
// records T106 and T111 selected: a change of one row keeps all of that.
struct SingleRowChange {
    const char* Name;
    const char* Order; // index field names set before
    std::function<void(data::DataSet& d)> Action;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const SingleRowChange& c, std::ostream* os) { *os << c.Name; }

// Each action runs at RecNo 108 (T108, row 107), the record between the two selected ones.
const SingleRowChange kSingleRowChanges[] = {
    {"edit_and_post", "",
     [](data::DataSet& d) {
         d.Edit();
         d.FieldByName("NAME").SetAsString("Changed");
         d.Post();
     }},
    {"insert_and_cancel", "",
     [](data::DataSet& d) {
         d.Insert();
         d.Cancel();
     }},
    {"insert_and_post", "",
     [](data::DataSet& d) {
         d.Insert();
         d.FieldByName("CODE").SetAsString("T107A");
         d.Post();
     }},
    {"delete", "", [](data::DataSet& d) { d.Delete(); }},
    {"post_that_moves_the_row", "CODE",
     [](data::DataSet& d) {
         d.Edit();
         d.FieldByName("CODE").SetAsString("T109A");
         d.Post();
     }},
};

class SingleRowChanges : public testing::TestWithParam<SingleRowChange> {};

// T106 and T111 start at rows 105 and 110. After each action the selection must still hold exactly
// those records, wherever they now sit. The scroll bar must not move, and no reset may occur.
TEST_P(SingleRowChanges, KeepTheScrollPositionAndTheSelection) {
    GridData f(200);
    f.DataSet.SetIndexFieldNames(GetParam().Order);
    f.grid->SetMultiSelect(true);
    f.DataSet.SetRecNo(108);
    f.grid->scrollTo(f.Cell(100, "CODE"), QAbstractItemView::PositionAtTop);
    f.grid->selectionModel()->select(f.Cell(105, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.grid->selectionModel()->select(f.Cell(110, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int scrolled = f.grid->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    ModelSignals spy(f.grid->Model());
    GetParam().Action(f.DataSet);
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_EQ(f.grid->verticalScrollBar()->value(), scrolled);
    QStringList selected;
    for (const int row : f.grid->SelectedRows()) {
        selected << f.Text(row, "CODE");
        EXPECT_TRUE(f.grid->selectionModel()->isRowSelected(row, {})) << "row " << row;
    }
    EXPECT_EQ(selected, (QStringList{"T106", "T111"}));
    EXPECT_EQ(f.grid->selectionModel()->selectedRows().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleRowChanges, testing::ValuesIn(kSingleRowChanges),
                         [](const testing::TestParamInfo<SingleRowChange>& info) { return info.param.Name; });

// T002 (row 1) and T005 (row 4) are selected. Ordered by FLAG then CODE, the rows become T002,
// T004, T001, T003, T005, so the selection follows to rows 0 and 4.
TEST(DBGrid, MultiSelectionFollowsItsRecordsIntoANewOrderAndDropsDeletedOnes) {
    GridData f;
    f.grid->SetMultiSelect(true);
    f.grid->selectionModel()->select(f.Cell(1, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.grid->selectionModel()->select(f.Cell(4, "CODE"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // FLAG is N for T002 and T004, Y for the others.
    f.DataSet.SetIndexFieldNames("FLAG;CODE");
    ASSERT_EQ(f.grid->SelectedRows(), (QList<int>{0, 4}));
    EXPECT_EQ(f.Text(0, "CODE"), "T002");
    EXPECT_EQ(f.Text(4, "CODE"), "T005");
    EXPECT_TRUE(f.grid->selectionModel()->isRowSelected(4, {}));
    EXPECT_FALSE(f.grid->selectionModel()->isRowSelected(1, {}));
    // The first record, T002, is deleted. Once the order is cleared, only T005's bookmark remains.
    f.DataSet.First();
    f.DataSet.Delete();
    f.DataSet.SetIndexFieldNames("");
    const std::vector<data::Bookmark> bookmarks = f.grid->SelectedBookmarks();
    ASSERT_EQ(bookmarks.size(), 1u);
    f.DataSet.GotoBookmark(bookmarks[0]);
    EXPECT_EQ(f.DataSet.FieldByName("CODE").AsString(), "T005");
    EXPECT_EQ(f.grid->selectionModel()->selectedRows().size(), 1);
}

// Rows are selected as 3 then 1, but SelectedRows lists them in ascending order.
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

// Typing X opens a Lookup cell's editor with its button. Clicking the button writes X into CODE
// and then asks the window through an F2 request naming the grid. The dataset stays in Edit.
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
