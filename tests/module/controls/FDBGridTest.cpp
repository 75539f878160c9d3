// The framework's grid: record colours including the blank rows below the
// last record, check-box cells and appending by a click below the records.

#include "module/controls/FDBGrid.h"
#include "tests/platform/ui/UiFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::controls {
namespace {

// The grid fills a shown window and is bound to the fixture's source with the given number of
// records, so grab() paints real rows.
struct GridForm : test::UiData {
    explicit GridForm(int rows) : test::UiData(rows) {
        window.resize(420, 260);
        grid = new TFDBGrid(&window);
        grid->setGeometry(0, 0, 420, 260);
        grid->SetDataSource(&Source);
        window.show();
    }
    // The colour painted near the top left corner of a cell (inside its text margin).
    QColor CellColour(const QImage& image, int row, int column) {
        const QRect cell = grid->visualRect(grid->Model().index(row, column));
        const QPoint at = grid->viewport()->mapTo(grid, cell.topLeft() + QPoint(1, 1));
        return image.pixelColor(at);
    }
    QColor BlankColour(const QImage& image, int blankRow) {
        // This takes the middle of blank row blankRow below the last record, halfway across column
        // 0.
        const int y = grid->RecordRowsBottom() + blankRow * grid->RowHeight() + grid->RowHeight() / 2;
        return image.pixelColor(grid->viewport()->mapTo(grid, QPoint(grid->columnWidth(0) / 2, y)));
    }
    QWidget window;
    TFDBGrid* grid = nullptr;
};

// With the cursor on the first record, row 0 has the focus colour. Rows 1 and 2 get the even and
// odd colours, and the two blank rows carry on the same alternation.
TEST(TFDBGrid, PaintsOddEvenAndFocusRowsAndContinuesIntoTheBlankRows) {
    GridForm f(3);
    f.DataSet.First();
    const QImage image = f.grid->grab().toImage();
    const TFDBGridColors& colours = *f.grid->GridColors();
    EXPECT_EQ(f.CellColour(image, 0, 1), colours.FocusRecColor());
    EXPECT_EQ(f.CellColour(image, 1, 1), colours.EvenRecColor());
    EXPECT_EQ(f.CellColour(image, 2, 1), colours.OddRecColor());
    EXPECT_EQ(f.BlankColour(image, 0), colours.EvenRecColor());
    EXPECT_EQ(f.BlankColour(image, 1), colours.OddRecColor());
    // After moving to the last record, row 0 shows its odd colour and row 2 takes the focus
    // colour.
    f.DataSet.Last();
    const QImage moved = f.grid->grab().toImage();
    EXPECT_EQ(f.CellColour(moved, 0, 1), colours.OddRecColor());
    EXPECT_EQ(f.CellColour(moved, 2, 1), colours.FocusRecColor());
}

// With two records, the first blank row is the third row, so it gets the odd colour.
TEST(TFDBGrid, BlankRowsFollowAnEvenLastRecordAndCanBeSwitchedOff) {
    GridForm f(2);
    const QImage image = f.grid->grab().toImage();
    EXPECT_EQ(f.BlankColour(image, 0), f.grid->GridColors()->OddRecColor());
    // With this switched off, the blank area is not painted in the row colours.
    f.grid->SetGrawGridInBlank(false);
    const QImage plain = f.grid->grab().toImage();
    EXPECT_NE(f.BlankColour(plain, 0), f.grid->GridColors()->OddRecColor());
}

TEST(TFDBGrid, ChangingAColourRepaints) {
    GridForm f(3);
    // Setting a colour through GridColors repaints the grid without an explicit update.
    f.grid->GridColors()->SetOddRecColor(QColor(10, 20, 30));
    const QImage image = f.grid->grab().toImage();
    EXPECT_EQ(f.CellColour(image, 2, 1), QColor(10, 20, 30));
}

TEST(TFDBGrid, ClickBelowTheLastRecordAppendsInTheClickedColumn) {
    GridForm f(3);
    const int column = 2;
    // This point is 10 pixels below the last record, inside column 2.
    const QPoint below(f.grid->columnViewportPosition(column) + 5, f.grid->RecordRowsBottom() + 10);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, below);
    // The click appends a record, and the current cell becomes the new row in the clicked column.
    EXPECT_EQ(f.DataSet.State(), data::DataSetState::Insert);
    EXPECT_EQ(f.grid->Model().rowCount(), 4);
    EXPECT_EQ(f.grid->currentIndex().row(), 3);
    EXPECT_EQ(f.grid->currentIndex().column(), column);

    // The new row is untouched, so a second click below the records appends nothing and only moves
    // to the clicked column.
    const QPoint again(f.grid->columnViewportPosition(0) + 5, f.grid->RecordRowsBottom() + 10);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, again);
    EXPECT_EQ(f.grid->Model().rowCount(), 4) << "an untouched new line only moves to the clicked column";
    EXPECT_EQ(f.grid->currentIndex().column(), 0);
}

TEST(TFDBGrid, ClickBelowTheRecordsDoesNothingWithoutInsertRights) {
    GridForm f(3);
    // Both turning inserts off and making the grid read-only leave the data set browsing on the
    // same click.
    f.grid->SetAllowInsert(false);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(10, f.grid->RecordRowsBottom() + 10));
    EXPECT_EQ(f.DataSet.State(), data::DataSetState::Browse);
    f.grid->SetAllowInsert(true);
    f.grid->SetReadOnly(true);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(10, f.grid->RecordRowsBottom() + 10));
    EXPECT_EQ(f.DataSet.State(), data::DataSetState::Browse);
}

TEST(TFDBGrid, AmountColumnsShowDigitCellsWhenSwitchedOn) {
    GridForm f(3);
    // The amount style is off by default. AMT is then given 2 decimals and switched on.
    TCurrencyStyle& style = *f.grid->CHNCurrencyFields();
    EXPECT_FALSE(style.Enabled());
    style.SetCurrencyNames("AMT=2");
    style.SetEnabled(true);
    const QImage image = f.grid->grab().toImage();
    // The ruled lines of the digit cells are painted over the amount column.
    const int amt = 2;
    const QRect cell = f.grid->visualRect(f.grid->Model().index(1, amt));
    int decimalLines = 0;
    // This scans row 1 of the AMT column two pixels below its top and counts pixels in the decimal
    // line's colour. Expecting exactly 1 means a single one-pixel line is drawn.
    for (int x = cell.left(); x < cell.right(); ++x) {
        if (image.pixelColor(f.grid->viewport()->mapTo(f.grid, QPoint(x, cell.top() + 2))) ==
            style.DecimalSeparatorColor()) {
            ++decimalLines;
        }
    }
    EXPECT_EQ(decimalLines, 1);
}

} // namespace
} // namespace corvane::controls
