/*
 * Collects what a window shows of its current document into one variant for the print request.
 * AreaFields walks each area's data-aware children, keeps those that are visible, captioned and
 * placed inside their parent, orders them by screen position and pairs each caption with its shown
 * text. PrintView then adds the grid's visible columns in display order, a right-alignment flag
 * per column and the display texts of every line except the insert row. User-defined fields and
 * columns are dropped while they hold nothing.
 */
#include "module/windows/PrintView.h"

#include "platform/dataset/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/UiText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

namespace corvane {

namespace {

// Every text sent goes through ui::FromQString, so all parts of the result share the form that
// conversion gives.
Variant Text(const QString& text) {
    return Variant(ui::FromQString(text));
}

// What a data control shows: the text of an edit or a combo box, a check box's caption when ticked.
QString ShownText(const QWidget& control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) {
        return combo->currentText();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        // An unticked box prints as an empty text, not as a cross.
        return button->isChecked() ? QStringLiteral("\u2713") : QString();
    }
    return {};
}

// A user-defined field ("UDF01" ...) is printed only when it holds something: the spare fields a company
// leaves empty would print only their labels.
bool IsUserDefined(const data::Field* field) {
    // rfind at position 0 only tests the prefix; a null field never counts as user-defined.
    return field && field->FieldName().rfind("UDF", 0) == 0;
}

// The captioned data controls an area shows, from top to bottom and left to right.
std::vector<Variant> AreaFields(QWidget& area) {
    std::vector<QWidget*> controls;
    for (QWidget* control : area.findChildren<QWidget*>()) {
        const auto* aware = dynamic_cast<const ui::DataAware*>(control);
        if (!aware || !aware->BoundField() || !control->isVisibleTo(&area) ||
            control->property("Caption").toString().isEmpty()) {
            continue;
        }
        // A control placed out of sight (a user-defined combo the layout did not move in) is not shown.
        if (control->parentWidget() && !control->parentWidget()->rect().intersects(control->geometry())) {
            continue;
        }
        controls.push_back(control);
    }
    // Rows first, then columns: a control at (200, 50) comes before one at (10, 60), and at equal
    // y the smaller x goes first.
    std::sort(controls.begin(), controls.end(), [&area](const QWidget* a, const QWidget* b) {
        const QPoint pa = a->mapTo(&area, QPoint());
        const QPoint pb = b->mapTo(&area, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    std::vector<Variant> fields;
    for (const QWidget* control : controls) {
        QString caption = control->property("Caption").toString();
        caption.remove(QLatin1Char('&'));
        const QString shown = ShownText(*control);
        // The cast cannot fail here, since only data-aware controls were kept above.
        if (IsUserDefined(dynamic_cast<const ui::DataAware*>(control)->BoundField()) && shown.trimmed().isEmpty()) {
            continue;
        }
        fields.push_back(VarArrayOf({Text(caption), Text(shown)}));
    }
    return fields;
}

} // namespace

Variant PrintView(const std::vector<QWidget*>& areas, const QTableView* grid, const ui::DataSetModel* lines) {
    std::vector<Variant> fields;
    for (QWidget* area : areas) {
        if (area) {
            for (Variant& field : AreaFields(*area)) {
                fields.push_back(std::move(field));
            }
        }
    }
    std::vector<Variant> titles;
    std::vector<Variant> numeric;
    std::vector<Variant> rows;
    if (grid && lines) {
        // Columns in the order the grid shows them.
        std::vector<int> columns;
        for (int visual = 0; visual < grid->horizontalHeader()->count(); ++visual) {
            const int column = grid->horizontalHeader()->logicalIndex(visual);
            // Hidden columns and those dragged to zero width are not shown, so they are not
            // printed; a negative logical index means no column.
            if (column < 0 || grid->isColumnHidden(column) || grid->columnWidth(column) <= 0) {
                continue;
            }
            if (IsUserDefined(lines->FieldOf(column))) {
                bool filled = false;
                // The scan stops at the first non-blank cell; the insert row never counts as
                // content.
                for (int row = 0; row < lines->rowCount() && !filled; ++row) {
                    filled = !lines->IsInsertRow(row) && !lines->DisplayText(row, column).trimmed().isEmpty();
                }
                if (!filled) {
                    continue;
                }
            }
            columns.push_back(column);
        }
        for (const int column : columns) {
            titles.push_back(Text(lines->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
            // The alignment of row 0 stands for the whole column.
            const int alignment = lines->data(lines->index(0, column), Qt::TextAlignmentRole).toInt();
            numeric.push_back(Variant((alignment & Qt::AlignRight) != 0));
        }
        for (int row = 0; row < lines->rowCount(); ++row) {
            if (lines->IsInsertRow(row)) {
                continue;
            }
            std::vector<Variant> cells;
            for (const int column : columns) {
                cells.push_back(Text(lines->DisplayText(row, column)));
            }
            rows.push_back(VarArrayOf(cells));
        }
    }
    // An empty part becomes an unassigned variant rather than an empty array.
    const auto array = [](const std::vector<Variant>& items) {
        return items.empty() ? Variant() : VarArrayOf(items);
    };
    return VarArrayOf({array(fields), array(titles), array(numeric), array(rows)});
}

} // namespace corvane
