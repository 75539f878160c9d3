// The table model of a data grid: a data link over a dataset that keeps its
// own row count.
//
// A row is a display position of the dataset: a record in the current order,
// and the record being inserted at the cursor. Reading a row never moves the
// cursor: a read scope of the dataset points its read position at the row and
// restores it, also when a field's get-text handler throws, and the row being
// edited or inserted shows its edit buffer. The model holds no copy of the data.
//
// The dataset tells which rows changed, and the model passes that on in one
// place (ApplyDataEvent): rows inserted become beginInsertRows of exactly those
// rows, rows removed beginRemoveRows, a row moved by a post beginMoveRows, a
// changed row or field dataChanged of that row. Only "everything changed"
// (open, a new order, another master record, changes applied or cancelled)
// resets the model. So a view keeps its scroll position and selection.
//
// Columns come from the grid: a field name per column with its title, width
// and in-cell editor.
#pragma once

#include "platform/dataset/DataLink.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/FieldTraits.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace corvane::data {
class DataSet;
class Field;
} // namespace corvane::data

namespace corvane::ui {

struct GridColumn {
    std::string FieldName;
    QString Title;
    int Width = 0; // pixels; 0 for the field's display width
    bool ReadOnly = false;
    CellEditor Editor = CellEditor::Text;
    // A pick list: "text", or "text" a tab and "code" when MapList is set.
    QStringList PickList;
    bool MapList = false;
    // The texts a check-box cell writes; reading also accepts "T", "1", "Y" and "TRUE".
    QString CheckedValue = QStringLiteral("Y");
    QString UncheckedValue = QStringLiteral("N");
    // The background of the column's title; invalid for the header's own.
    QColor TitleColor;
};

class DataSetModel : public QAbstractTableModel, private data::DataLink {
    Q_OBJECT

public:
    explicit DataSetModel(QObject* parent = nullptr);

    void SetDataSource(data::DataSource* source);
    data::DataSource* DataSource() const { return GetDataSource(); }
    data::DataSet* DataSet() const { return GetDataSet(); }
    bool IsActive() const { return Active(); }

    void SetColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& Columns() const { return m_columns; }
    // Column settings to change in place; ApplyColumns makes the views follow.
    std::vector<GridColumn>& MutableColumns() { return m_columns; }
    void ApplyColumns() { SetColumns(std::vector<GridColumn>(m_columns)); }
    data::Field* FieldOf(int column) const;

    // The model row of the cursor; -1 without records.
    int CursorRow() const;
    // Makes the record of `row` current (posting a pending edit of another record).
    void MoveTo(int row);
    // The 1-based number of the record of a row in the current order.
    int RecordNumber(int row) const { return row + 1; }
    bool IsInsertRow(int row) const;

    QString DisplayText(int row, int column) const;
    QString EditText(int row, int column) const;
    bool IsChecked(int row, int column) const;
    // Writes typed text into a cell's field through its set-text; false when refused.
    bool SetCellText(int row, int column, const QString& text);
    bool ToggleCheck(int row, int column);
    bool CanModify(int column) const;
    // Puts the dataset into edit (the first key typed into a cell); false when it cannot.
    bool StartEdit() { return Editing() || Edit(); }
    // Asked when the dataset collects the pending input of its controls (before a post): the grid
    // writes the text of its open cell editor. Errors go to the post, which then stops.
    std::function<void()> OnUpdateData;
    bool ReadOnly = false;
    // Whether the window lets the rows be edited now (a document in browse does not); apart from
    // ReadOnly, which the program sets for good.
    bool EditingAllowed = true;
    // True while the model announces a change to its views.
    bool IsApplying() const { return m_applying; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The cursor is on another row now (or its row changed place).
    void CursorMoved(int row);
    // The dataset opened or closed: rows now stand for other records.
    void RecordsReplaced();
    void StateChanged();
    // The dataset opened, closed or changed its fields: columns may need rebuilding.
    void FieldsChanged();

private:
    // Data link hooks: every one ends in ApplyDataEvent.
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(data::Field* field) override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void RowsInserted(uint32_t first, uint32_t last) override;
    void RowsRemoved(uint32_t first, uint32_t last) override;
    void RowsChanged(uint32_t first, uint32_t last) override;
    void RowMoved(uint32_t from, uint32_t to) override;
    void UpdateData() override;

    enum class Change { Active, Layout, Record, Everything, Scroll, State, Rows };
    void ApplyDataEvent(Change change, const data::RowChange& rows = {});
    void ApplyRowChange(const data::RowChange& rows);
    void ResetRows();
    void RowChangedAt(int row);
    int ActualRowCount() const;
    // The model's count agrees with the dataset's (false between a change of
    // state and the row event that follows it).
    bool InStep() const { return m_rowCount == ActualRowCount(); }
    template <typename Read>
    auto ReadCell(int row, int column, Read read) const -> decltype(read(*static_cast<data::Field*>(nullptr)));

    std::vector<GridColumn> m_columns;
    std::vector<data::Field*> m_fields;
    int m_rowCount = 0;
    int m_lastCursorRow = -1;
    bool m_applying = false;
    // A change arrived while the views were hearing of another one.
    bool m_missedChange = false;
};

} // namespace corvane::ui
