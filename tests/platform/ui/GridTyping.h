// Typing into a data-aware grid as a clerk does: the cell of a field on the current row is edited, the
// text typed into its editor and Enter leaves it.
#pragma once

#include "platform/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string_view>

namespace corvane::test {

// The grid column that shows `field`, or -1.
inline int GridColumn(const ui::DBGrid& grid, std::string_view field) {
    const auto& columns = grid.Model().Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].FieldName == field) {
            return static_cast<int>(c);
        }
    }
    return -1;
}

inline void TypeCell(ui::DBGrid& grid, const char* field, const char* utf8) {
    grid.setFocus();
    const QModelIndex cell = grid.Model().index(grid.ActiveRow(), GridColumn(grid, field));
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << field;
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromUtf8(utf8));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid.setFocus();
}

} // namespace corvane::test
