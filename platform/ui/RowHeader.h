// The grid's row header: the narrow indicator column of fixed width whose
// rows all have one fixed height.
//
// Qt's header measures its size hint from the contents of up to two hundred
// sections each time a row is added or removed, and twice as many on a long
// grid as on a short one; the indicator column's width never depends on them,
// so the hint is its fixed size.
#pragma once

#include <QHeaderView>

namespace corvane::ui {

class RowHeader : public QHeaderView {
    Q_OBJECT

  public:
    RowHeader(int width, int rowHeight, QWidget* parent);
    QSize sizeHint() const override;
};

} // namespace corvane::ui
