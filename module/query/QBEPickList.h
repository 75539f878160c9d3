// The pick list of a condition-grid cell (fields, operators, connectors or a
// field's values), opened with F4.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace corvane {

// The pick list of a grid cell: Enter or a double click takes the chosen line.
class TQBEPickList : public QDialog {
    Q_OBJECT

  public:
    TQBEPickList(QWidget* parent, const QStringList& items, const QString& current);
    QListWidget* List;
};

} // namespace corvane
