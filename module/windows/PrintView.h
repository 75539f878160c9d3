// What a window shows of its current document, sent with its print request so
// that the host prints the document as the window shows it: the same labels,
// and the same texts (a share as "20.00%", a coded value as "0:整数").
#pragma once

#include "platform/variant/Variant.h"

#include <vector>

class QTableView;
class QWidget;

namespace corvane::ui {
class DataSetModel;
}

namespace corvane {

// [[caption, text] per captioned data control shown on the areas (the areas in order, each
// from top to bottom and left to right), the line grid's shown column titles, a flag per
// column that is true for right-aligned (number) columns, [texts] per line]. Texts are in the
// interface code page. Without a grid (nullptr) the line parts are empty.
Variant PrintView(const std::vector<QWidget*>& areas, const QTableView* grid, const ui::DataSetModel* lines);

} // namespace corvane
