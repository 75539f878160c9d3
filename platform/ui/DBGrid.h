// The data grid: a table view over a DataSetModel.
//
// The view follows the dataset's cursor and the cursor follows the view: a
// click or a key that moves to another row makes that record current (posting
// a pending edit first; when the post fails the view stays on the record).
//
// Columns come from the `Selected` list ("FIELD", a tab, the width in
// characters, a tab, the title) or, when it is empty, from the dataset's
// visible fields. In-cell editors follow the column: a text edit, a lookup
// edit with a button and F2 (both send the F2 request for the grid to its
// window), a drop-down list that shows texts and stores codes, and check-box
// cells that toggle with a click or the space key. Typing into a cell starts
// the editor; the typed text goes through the field's set-text and checks.
//
// Multi-selection holds the bookmarks of the records selected, so it stays on
// the same records when rows are inserted, deleted or put in another order;
// their rows are found through the dataset's index of positions.
//
// Derived grids paint through the virtual steps CalcCellColors, DrawCell,
// DrawCheckBoxCell and DrawDataCell, and handle mouse presses in MouseDown.
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/ui/DataSetModel.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace corvane::ui {

class DBGrid;

// The delegate that paints cells through the grid and makes the in-cell editors.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit GridDelegate(DBGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The text an open editor would write into its cell; none when it holds what the cell holds.
    std::optional<QString> EditorText(QWidget* editor, const QModelIndex& index) const;

  private:
    DBGrid* m_grid;
};

class DBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QStringList Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(bool ReadOnly READ IsReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool TitleButtons READ TitleButtons WRITE SetTitleButtons)
    Q_PROPERTY(bool AllowInsert READ AllowInsert WRITE SetAllowInsert)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE SetAllowDelete)
    Q_PROPERTY(bool ShowIndicator READ ShowIndicator WRITE SetShowIndicator)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    explicit DBGrid(QWidget* parent = nullptr);

    void SetDataSource(data::DataSource* source);
    data::DataSource* DataSource() const { return m_model->DataSource(); }
    data::DataSet* DataSet() const { return m_model->DataSet(); }
    DataSetModel& Model() const { return *m_model; }

    QStringList Selected() const { return m_selected; }
    void SetSelected(const QStringList& selected);
    // The column of a field (its editor, pick list, check values); null when not shown.
    GridColumn* ColumnOf(const std::string& fieldName);
    // Applies changed column settings.
    void ColumnsChanged();
    // Rebuilds the columns from Selected or the dataset's fields.
    void RebuildColumns();

    bool IsReadOnly() const { return m_model->ReadOnly; }
    void SetReadOnly(bool readOnly);
    // Whether the window lets the rows be edited now; an open cell editor is dropped when it does not.
    bool EditingAllowed() const { return m_model->EditingAllowed; }
    void SetEditingAllowed(bool allowed);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    bool TitleButtons() const { return m_titleButtons; }
    void SetTitleButtons(bool titleButtons) { m_titleButtons = titleButtons; }
    bool AllowInsert() const { return m_allowInsert; }
    void SetAllowInsert(bool allowInsert) { m_allowInsert = allowInsert; }
    bool AllowDelete() const { return m_allowDelete; }
    void SetAllowDelete(bool allowDelete) { m_allowDelete = allowDelete; }
    bool ShowIndicator() const { return !verticalHeader()->isHidden(); }
    void SetShowIndicator(bool show);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& colour);

    // The row of the current record, and the field of the selected column.
    int ActiveRow() const { return m_model->CursorRow(); }
    int SelectedColumn() const { return currentIndex().isValid() ? currentIndex().column() : 0; }
    void SetSelectedColumn(int column);
    data::Field* SelectedField() const { return m_model->FieldOf(SelectedColumn()); }
    data::Field* FieldOfColumn(int column) const { return m_model->FieldOf(column); }
    // The records selected in multi-selection, in the order of their rows.
    std::vector<data::Bookmark> SelectedBookmarks() const;
    // Selects no row, also while the dataset is closed (about to be opened on other rows).
    void ClearRecordSelection() {
        clearSelection();
        m_selectedRecords.clear();
    }
    // True when the record is among the rows the user selected (multi-select only).
    bool IsRecordSelected(const data::Bookmark& record) const {
        return m_multiSelect && record.IsValid() && m_selectedRecords.count(record.Row) > 0;
    }
    // The rows of the selected records, ascending.
    QList<int> SelectedRows() const;
    int RowHeight() const;

    // Commits the open cell editor and sends the F2 request for the grid.
    void RequestLookup();
    // Closes the open cell editor without writing what it holds.
    void DiscardEditor();
    // Commits the open cell editor and closes it; false when the cell's check refused the text (it said
    // why, and the cell shows what the record holds).
    bool CommitEditor();
    // True when an open cell editor holds text or a choice that is not in its field yet.
    bool HasPendingEdit() const;
    // Writes the text of the open cell editor into the current record's field; a refused text
    // throws (the check showed its message). Nothing when no editor holds a change.
    void WritePendingEdit();

    // Handlers the window binds.
    std::function<void(DBGrid& grid, int row, int column, QColor& background, QColor& text)> OnCalcCellColors;
    // The font of a data cell, asked after its colours (a link cell is underlined, say).
    std::function<void(DBGrid& grid, int row, int column, QFont& font)> OnCalcCellFont;
    std::function<void(DBGrid& grid, const QString& fieldName)> OnTitleButtonClick;
    std::function<void(DBGrid& grid)> OnDblClick;

signals:
    void TitleButtonClick(const QString& fieldName);

protected:
    friend class GridDelegate;
    // The painting steps, in order, for one data cell.
    virtual void CalcCellColors(int row, int column, const QStyleOptionViewItem& option, QColor& background,
                                QColor& text);
    virtual void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int row, int column);
    virtual void DrawCheckBoxCell(QPainter& painter, const QRect& rect, bool checked);
    virtual void DrawDataCell(QPainter& painter, const QRect& rect, int row, int column);

    virtual void MouseDown(QMouseEvent* event);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FollowCursor(int row);
    // The first change typed or chosen in a cell editor.
    void EditorModified();
    bool ToggleCurrentCheck(const QModelIndex& index);
    // Keeps the selected bookmarks in step with the rows the user selects.
    void NoteSelection(const QItemSelection& selected, const QItemSelection& deselected);
    // Selects the rows of the selected records again after the model was reset.
    void RestoreSelection();

    DataSetModel* m_model;
    QStringList m_selected;
    bool m_multiSelect = false;
    bool m_titleButtons = false;
    bool m_allowInsert = true;
    bool m_allowDelete = true;
    QColor m_color = QColor(255, 255, 255);
    bool m_following = false;
    QPointer<QWidget> m_openEditor;
    QPersistentModelIndex m_editorIndex;
    bool m_commitRefused = false;
    // The selected records by bookmark (the row id a bookmark holds).
    std::unordered_set<uint32_t> m_selectedRecords;
    bool m_restoringSelection = false;
};

} // namespace corvane::ui
