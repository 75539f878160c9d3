/*
 * Paints a data grid with alternating record colours, a focus colour for the active row and a
 * selection highlight. It also fills the viewport below the last record with ruled blank rows that
 * continue the alternation, in both the cell area and the row-indicator column. TFDBGridColors
 * holds the three colours and repaints the grid's viewport when one changes. m_lastRowColour is
 * state shared across calls: CalcCellColors records each row's base colour, DrawBlankArea reseeds
 * it from the last record, and each DrawBlankRow flips it. A left click in the blank area can
 * append a record to the data set.
 */
#include "module/controls/FDBGrid.h"

#include "module/controls/BitmapLibrary.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/RowHeader.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace corvane::controls {

// ---- TFDBGridColors ----

TFDBGridColors::TFDBGridColors(TFDBGrid* grid) : QObject(grid), m_grid(grid) {
    setObjectName(QStringLiteral("GridColors"));
}

// Repaints only when the colour actually changes, so assigning the same value costs no redraw.
void TFDBGridColors::Set(QColor& target, const QColor& colour) {
    if (target != colour) {
        target = colour;
        m_grid->viewport()->update();
    }
}

// ---- the indicator column ----

namespace {

// The indicator column: below the records it continues as fixed blank cells
// in the title colour, ruled like the record rows.
class IndicatorHeader : public ui::RowHeader {
public:
    explicit IndicatorHeader(TFDBGrid* grid)
        : ui::RowHeader(grid->verticalHeader()->minimumWidth(), grid->RowHeight(), grid), m_grid(grid) {}

protected:
    // Lets the header paint its record rows first, then overlays blank cells from RecordRowsBottom
    // down to the viewport bottom, one RowHeight apart. The last cell is clipped with std::min:
    // step 20 with 15 pixels left gives a 15-pixel cell.
    void paintEvent(QPaintEvent* event) override {
        QHeaderView::paintEvent(event);
        if (!m_grid->GrawGridInBlank()) {
            return;
        }
        QPainter painter(viewport());
        const int step = m_grid->RowHeight();
        const int usable = viewport()->height();
        for (int y = m_grid->RecordRowsBottom(); y < usable; y += step) {
            const QRect cell(0, y, viewport()->width(), std::min(step, usable - y));
            // Each blank cell gets white top and left edges and black bottom and right edges; the
            // black lines start one pixel before the cell's left or top.
            painter.fillRect(cell, palette().color(QPalette::Button));
            painter.setPen(Qt::white);
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.drawLine(cell.topLeft(), cell.bottomLeft());
            painter.setPen(Qt::black);
            painter.drawLine(cell.left() - 1, cell.bottom(), cell.right(), cell.bottom());
            painter.drawLine(cell.right(), cell.top() - 1, cell.right(), cell.bottom());
        }
    }

private:
    TFDBGrid* m_grid;
};

} // namespace

// ---- TFDBGrid ----

TFDBGrid::TFDBGrid(QWidget* parent)
    : ui::DBGrid(parent), m_colors(new TFDBGridColors(this)), m_currency(new TCurrencyStyle(this)),
      m_checked(LoadModuleBitmap(QStringLiteral("CHECKED"))),
      m_unchecked(LoadModuleBitmap(QStringLiteral("UNCHECKED"))) {
    // Currency style changes repaint the cells, and data set state changes repaint the indicator
    // column, whose blank cells start at RecordRowsBottom.
    connect(m_currency, &TCurrencyStyle::StyleChanged, viewport(), qOverload<>(&QWidget::update));
    auto* indicator = new IndicatorHeader(this);
    setVerticalHeader(indicator);
    connect(&Model(), &ui::DataSetModel::StateChanged, indicator->viewport(), qOverload<>(&QWidget::update));
}

// Both the cell viewport and the indicator column draw blank rows, so both need repainting.
void TFDBGrid::SetGrawGridInBlank(bool draw) {
    if (draw != m_grawGridInBlank) {
        m_grawGridInBlank = draw;
        viewport()->update();
        verticalHeader()->viewport()->update();
    }
}

// The colour follows the record number's parity, not the view row: record 4 gets EvenRecColor and
// record 7 gets OddRecColor.
QColor TFDBGrid::RecordColour(int row) const {
    return Model().RecordNumber(row) % 2 == 0 ? m_colors->EvenRecColor() : m_colors->OddRecColor();
}

// Picks the opposite of the last record's colour. With no rows the comparison is against an
// invalid QColor, so a valid OddRecColor is returned.
QColor TFDBGrid::FirstBlankColour() const {
    const int rows = Model().rowCount();
    const QColor last = rows > 0 ? RecordColour(rows - 1) : QColor();
    return last == m_colors->OddRecColor() ? m_colors->EvenRecColor() : m_colors->OddRecColor();
}

// Without a data set the base colouring is used unchanged.
void TFDBGrid::CalcCellColors(int row, int column, const QStyleOptionViewItem& option, QColor& background,
                              QColor& text) {
    if (!DataSet()) {
        ui::DBGrid::CalcCellColors(row, column, option, background, text);
        return;
    }
    background = RecordColour(row);
    // Stores the parity colour before the focus and selection overrides are applied.
    m_lastRowColour = background;
    // The order sets precedence: the focus colour replaces the record colour, and a multi-select
    // highlight replaces both and also switches the text colour.
    if (row == ActiveRow()) {
        background = m_colors->FocusRecColor();
    }
    if (MultiSelect() && selectionModel()->isRowSelected(row, QModelIndex())) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    } else {
        text = palette().color(QPalette::Text);
    }
    // The base class receives the computed colours as its starting values.
    ui::DBGrid::CalcCellColors(row, column, option, background, text);
}

// The cell is filled with the painter's current brush colour and the bitmap is centred on it. If
// the bitmap for that state is null, the base drawing is used instead.
void TFDBGrid::DrawCheckBoxCell(QPainter& painter, const QRect& rect, bool checked) {
    painter.fillRect(rect, painter.brush().color());
    const QPixmap& picture = checked ? m_checked : m_unchecked;
    if (picture.isNull()) {
        ui::DBGrid::DrawCheckBoxCell(painter, rect, checked);
        return;
    }
    const int x = rect.left() + (rect.width() - m_checked.width()) / 2 + 2;
    const int y = rect.top() + (rect.height() - m_checked.height()) / 2 + 1;
    painter.drawPixmap(x, y, picture);
}

// After the base draws the cell, and only with the currency style enabled on a field column, the
// display text is re-read as a number with commas stripped. For example, "1,234.50" becomes
// 1234.5, and text that does not parse is painted as 0. The brush is the focus or record colour,
// never the selection highlight.
void TFDBGrid::DrawDataCell(QPainter& painter, const QRect& rect, int row, int column) {
    ui::DBGrid::DrawDataCell(painter, rect, row, column);
    if (!m_currency->Enabled()) {
        return;
    }
    data::Field* field = Model().FieldOf(column);
    if (!field) {
        return;
    }
    bool ok = false;
    const double value = Model().DisplayText(row, column).remove(QLatin1Char(',')).toDouble(&ok);
    painter.save();
    painter.setBrush(row == ActiveRow() ? m_colors->FocusRecColor() : RecordColour(row));
    m_currency->PaintField(painter, rect, false, 1, ok ? value : 0, QString::fromStdString(field->FieldName()));
    painter.restore();
}

// Returns the viewport y just below the last record row, or 0 with no records. Scrolling can make
// this negative or put it past the viewport.
int TFDBGrid::RecordRowsBottom() const {
    const int rows = Model().rowCount();
    if (rows == 0) {
        return 0;
    }
    return rowViewportPosition(rows - 1) + rowHeight(rows - 1);
}

// Blank rows are painted over the finished base output, and only when GrawGridInBlank is set.
void TFDBGrid::paintEvent(QPaintEvent* event) {
    ui::DBGrid::paintEvent(event);
    if (m_grawGridInBlank) {
        QPainter painter(viewport());
        DrawBlankArea(painter);
    }
}

void TFDBGrid::DrawBlankArea(QPainter& painter) {
    painter.save();
    const int top = RecordRowsBottom();
    const int usable = viewport()->height();
    // Nothing is drawn when the records reach the viewport bottom; the early return still restores
    // the painter.
    if (top >= usable) {
        painter.restore();
        return;
    }
    const int step = RowHeight();
    // One extra row covers the remainder: top 100, height 275 and step 20 give 175 / 20 + 1 = 9
    // rows, the ninth cut to 15 pixels. max(1, step) keeps a zero row height from dividing by
    // zero.
    const int count = (usable - top) / std::max(1, step) + 1;
    // The alternation continues from the last record's colour.
    m_lastRowColour = Model().rowCount() > 0 ? RecordColour(Model().rowCount() - 1) : QColor();
    int y = top;
    for (int i = 0; i < count; ++i) {
        DrawBlankRow(painter, Model().rowCount() + i, 0, y);
        y += step;
    }
    painter.restore();
}

// The row and x arguments are ignored. The colour comes from flipping m_lastRowColour, so calls
// must run top to bottom after DrawBlankArea seeds it. Any colour other than OddRecColor flips to
// OddRecColor.
void TFDBGrid::DrawBlankRow(QPainter& painter, int /*row*/, int /*x*/, int y) {
    const QColor colour =
        m_lastRowColour == m_colors->OddRecColor() ? m_colors->EvenRecColor() : m_colors->OddRecColor();
    m_lastRowColour = colour;
    const int usable = viewport()->height();
    const QColor dark = palette().color(QPalette::Dark);
    for (int c = 0; c < Model().columnCount(); ++c) {
        if (isColumnHidden(c)) {
            continue;
        }
        const int left = columnViewportPosition(c);
        const int width = columnWidth(c);
        int bottom = y + RowHeight();
        bool cut = false;
        // A row reaching past the viewport is clipped and marked cut: its top and bottom rulings
        // are skipped, but the side rulings are still drawn.
        if (bottom > usable) {
            bottom = usable;
            cut = true;
        }
        const QRect cell(left, y, width, bottom - y);
        painter.fillRect(cell, colour);
        if (!cut) {
            painter.setPen(Qt::white);
            painter.drawLine(cell.left(), cell.top(), cell.right(), cell.top());
            painter.setPen(dark);
            painter.drawLine(cell.left() - 1, cell.bottom(), cell.right(), cell.bottom());
        }
        painter.setPen(Qt::white);
        painter.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom());
        painter.setPen(dark);
        painter.drawLine(cell.right(), cell.top() - 1, cell.right(), cell.bottom());
        // Field columns get the currency style's rendering on the cell shrunk by one pixel inside
        // the rulings. The arguments true, 0 and 0 differ from the false, 1 and value used for
        // data cells.
        if (m_currency->Enabled()) {
            if (data::Field* field = Model().FieldOf(c)) {
                painter.save();
                painter.setBrush(colour);
                m_currency->PaintField(painter, cell.adjusted(0, 0, -1, -1), true, 0, 0,
                                       QString::fromStdString(field->FieldName()));
                painter.restore();
            }
        }
    }
}

// After the base handling, a left click on an active data set with columns may start a new record.
// The click must fall in the blank area: below the records, right of x 0 and left of the last
// column's right edge.
void TFDBGrid::MouseDown(QMouseEvent* event) {
    ui::DBGrid::MouseDown(event);
    data::DataSet* dataSet = DataSet();
    if (event->button() != Qt::LeftButton || !dataSet || !dataSet->Active() || Model().columnCount() == 0) {
        return;
    }
    const QPoint at = event->position().toPoint();
    const int last = Model().columnCount() - 1;
    const int right = columnViewportPosition(last) + columnWidth(last);
    if (!(at.x() > 0 && at.x() < right && at.y() > RecordRowsBottom() && at.y() < viewport()->height())) {
        return;
    }
    const int column = columnAt(at.x());
    // A column is selected only outside multi-select and only when the click hit a column.
    auto selectColumn = [&] {
        if (!MultiSelect() && column >= 0) {
            SetSelectedColumn(column);
        }
    };
    // An untouched inserted record on the last row is reused, so only the clicked column is
    // selected. An untouched insert elsewhere is cancelled, and appending then proceeds.
    if (dataSet->State() == data::DataSetState::Insert && !dataSet->Modified()) {
        if (ActiveRow() == Model().rowCount() - 1) {
            selectColumn();
            return;
        }
        dataSet->Cancel();
    }
    if (!IsReadOnly() && AllowInsert()) {
        // While an editor is open, focus moves to the grid before Append changes the current
        // record.
        if (state() == QAbstractItemView::EditingState) {
            setFocus();
        }
        dataSet->Append();
        selectColumn();
    }
}

} // namespace corvane::controls
