// The data grid of every list of the framework. Beside the platform grid's
// behaviour it paints odd and even records in alternating colours and the
// current record's row in a focus colour (GridColors), paints check-box cells
// with the module's "CHECKED" and "UNCHECKED" bitmaps, rules the empty area
// below the last record as blank rows continuing the alternation
// (GrawGridInBlank), appends a record when that area is clicked and the grid
// allows inserting, and can show amounts digit by digit (CHNCurrencyFields).
#pragma once

#include "module/controls/CurrencyStyle.h"
#include "platform/ui/DBGrid.h"

#include <QPixmap>

namespace corvane::controls {

class TFDBGrid;

class TFDBGridColors : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor OddRecColor READ OddRecColor WRITE SetOddRecColor)
    Q_PROPERTY(QColor EvenRecColor READ EvenRecColor WRITE SetEvenRecColor)
    Q_PROPERTY(QColor FocusRecColor READ FocusRecColor WRITE SetFocusRecColor)

public:
    explicit TFDBGridColors(TFDBGrid* grid);

    QColor OddRecColor() const { return m_odd; }
    void SetOddRecColor(const QColor& colour) { Set(m_odd, colour); }
    QColor EvenRecColor() const { return m_even; }
    void SetEvenRecColor(const QColor& colour) { Set(m_even, colour); }
    QColor FocusRecColor() const { return m_focus; }
    void SetFocusRecColor(const QColor& colour) { Set(m_focus, colour); }

private:
    void Set(QColor& target, const QColor& colour);

    TFDBGrid* m_grid;
    QColor m_odd = QColor(251, 255, 236);
    QColor m_even = QColor(206, 249, 231);
    QColor m_focus = QColor(183, 220, 242);
};

class TFDBGrid : public ui::DBGrid {
    Q_OBJECT
    Q_PROPERTY(bool GrawGridInBlank READ GrawGridInBlank WRITE SetGrawGridInBlank)

public:
    explicit TFDBGrid(QWidget* parent = nullptr);

    TFDBGridColors* GridColors() const { return m_colors; }
    TCurrencyStyle* CHNCurrencyFields() const { return m_currency; }
    bool GrawGridInBlank() const { return m_grawGridInBlank; }
    void SetGrawGridInBlank(bool draw);

    // The bottom of the record rows in the viewport.
    int RecordRowsBottom() const;
    // The background of a record row, and that of the first blank row below the records.
    QColor RecordColour(int row) const;
    QColor FirstBlankColour() const;

    void DrawBlankArea(QPainter& painter);
    void DrawBlankRow(QPainter& painter, int row, int x, int y);

protected:
    void CalcCellColors(int row, int column, const QStyleOptionViewItem& option, QColor& background,
                        QColor& text) override;
    void DrawCheckBoxCell(QPainter& painter, const QRect& rect, bool checked) override;
    void DrawDataCell(QPainter& painter, const QRect& rect, int row, int column) override;
    void MouseDown(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TFDBGridColors* m_colors;
    TCurrencyStyle* m_currency;
    bool m_grawGridInBlank = true;
    QPixmap m_checked;
    QPixmap m_unchecked;
    QColor m_lastRowColour;
};

} // namespace corvane::controls
