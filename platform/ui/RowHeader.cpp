/*
 * A fixed-width vertical header whose fixed-height rows make its size hint that width and one row
 * height, never measured from its sections.
 */
#include "platform/ui/RowHeader.h"

namespace corvane::ui {

RowHeader::RowHeader(int width, int rowHeight, QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(width);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize RowHeader::sizeHint() const { return {minimumWidth(), defaultSectionSize()}; }

} // namespace corvane::ui
