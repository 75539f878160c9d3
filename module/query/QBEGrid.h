// The query window's condition grid: text cells whose pending edit can be
// stored on demand, so that a condition typed into a cell counts before the
// editor closes.
#pragma once

#include <QTableWidget>

namespace corvane {

// The condition grid: text cells whose pending edit can be stored on demand.
class TQBEGrid : public QTableWidget {
  public:
    using QTableWidget::QTableWidget;
    bool Editing() const { return state() == EditingState; }
    // Stores the text of an open cell editor in its cell and closes the editor.
    void StorePendingEdit();
};

} // namespace corvane
