/*
 * Builds the F4 pick list dialog: the offered texts in one list, with the cell's current text
 * preselected.
 */
#include "module/query/QBEPickList.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace corvane {

TQBEPickList::TQBEPickList(QWidget* parent, const QStringList& items, const QString& current)
    : QDialog(parent) {
    setObjectName("QBEPickList");
    auto* layout = new QVBoxLayout(this);
    List = new QListWidget(this);
    List->setObjectName("List");
    List->addItems(items);
    const auto found = List->findItems(current, Qt::MatchExactly);
    // A current text not found exactly in the list selects the first line instead.
    List->setCurrentRow(found.isEmpty() ? 0 : List->row(found.front()));
    layout->addWidget(List);
    connect(List, &QListWidget::itemActivated, this, &QDialog::accept);
}

} // namespace corvane
