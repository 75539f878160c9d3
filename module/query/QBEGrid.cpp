/*
 * Commits a cell editor's pending text to the grid and closes it, so reading the cells afterwards
 * sees what was typed.
 */
#include "module/query/QBEGrid.h"

#include <QAbstractItemDelegate>

namespace corvane {

void TQBEGrid::StorePendingEdit() {
    if (!Editing()) {
        return;
    }
    // The visible direct children of the viewport are taken as the open cell editors; commitData
    // writes each one's text into its cell before closeEditor discards the editor.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

} // namespace corvane
