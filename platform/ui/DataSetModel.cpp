#include "platform/ui/DataSetModel.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/UiText.h"

#include <algorithm>

namespace corvane::ui {

namespace {

bool TextMeansChecked(const QString& text, const GridColumn& column) {
    const QString upper = text.trimmed().toUpper();
    return upper == column.CheckedValue.toUpper() || upper == QLatin1String("Y") || upper == QLatin1String("T") ||
           upper == QLatin1String("1") || upper == QLatin1String("TRUE");
}

} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::SetDataSource(data::DataSource* source) { data::DataLink::SetDataSource(source); }

void DataSetModel::SetColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_fields.clear();
    data::DataSet* dataSet = GetDataSet();
    for (const GridColumn& column : m_columns) {
        m_fields.push_back(dataSet && dataSet->Active() ? dataSet->FindField(column.FieldName) : nullptr);
    }
    m_rowCount = ActualRowCount();
    endResetModel();
}

data::Field* DataSetModel::FieldOf(int column) const {
    return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(column)] : nullptr;
}

int DataSetModel::ActualRowCount() const {
    return Active() ? static_cast<int>(GetDataSet()->DisplayCount()) : 0;
}

int DataSetModel::CursorRow() const {
    const int count = ActualRowCount();
    if (count == 0) {
        return -1;
    }
    return std::min(static_cast<int>(GetDataSet()->DisplayPosition()), count - 1);
}

bool DataSetModel::IsInsertRow(int row) const {
    return Active() && GetDataSet()->State() == data::DataSetState::Insert && row == CursorRow();
}

template <typename Read>
auto DataSetModel::ReadCell(int row, int column, Read read) const
    -> decltype(read(*static_cast<data::Field*>(nullptr))) {
    using Result = decltype(read(*static_cast<data::Field*>(nullptr)));
    data::Field* field = FieldOf(column);
    if (!field || row < 0 || row >= ActualRowCount()) {
        return Result{};
    }
    const data::DataSet::ReadScope scope(*GetDataSet(), static_cast<uint32_t>(row));
    return read(*field);
}

QString DataSetModel::DisplayText(int row, int column) const {
    return ReadCell(row, column, [](data::Field& field) { return ToQString(field.DisplayText()); });
}

QString DataSetModel::EditText(int row, int column) const {
    return ReadCell(row, column, [](data::Field& field) { return ToQString(field.Text()); });
}

bool DataSetModel::IsChecked(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) {
        return false;
    }
    const GridColumn& settings = m_columns[static_cast<size_t>(column)];
    return ReadCell(row, column, [&](data::Field& field) {
        if (field.IsNull()) {
            return false;
        }
        if (field.DataType() == data::FieldType::Boolean) {
            return field.AsBoolean();
        }
        return TextMeansChecked(ToQString(field.Text()), settings);
    });
}

bool DataSetModel::CanModify(int column) const {
    data::Field* field = FieldOf(column);
    return !ReadOnly && EditingAllowed && !data::DataLink::ReadOnly && field && !field->ReadOnly() &&
           !m_columns[static_cast<size_t>(column)].ReadOnly && Active() && field->Kind() != data::FieldKind::Calculated;
}

void DataSetModel::MoveTo(int row) {
    data::DataSet* dataSet = GetDataSet();
    if (!Active() || row < 0 || row == CursorRow()) {
        return;
    }
    if (!dataSet->IsEditing()) {
        const int count = static_cast<int>(dataSet->ViewSize());
        if (count > 0) {
            dataSet->SetRecNo(std::min(row, count - 1) + 1);
        }
        return;
    }
    // Leaving the record posts or cancels it, which may add, drop or move a
    // row: the record clicked is found again by its bookmark.
    const data::Bookmark target = dataSet->BookmarkAt(static_cast<uint32_t>(row));
    dataSet->CheckBrowseMode();
    if (target.IsValid() && dataSet->RecordPosition(target) >= 0) {
        dataSet->GotoBookmark(target);
    } else if (dataSet->ViewSize() > 0 && row >= static_cast<int>(dataSet->ViewSize())) {
        dataSet->Last();
    }
}

bool DataSetModel::SetCellText(int row, int column, const QString& text) {
    data::Field* field = FieldOf(column);
    if (!field || !CanModify(column)) {
        return false;
    }
    try {
        MoveTo(row);
        if (!Editing() && !Edit()) {
            return false;
        }
        field->SetText(TypedText(text, *field));
        return true;
    } catch (const EAbort&) {
        // The field showed its message; the old value stays and the record stays in edit.
        return false;
    } catch (const std::exception& error) {
        Application::ShowUnexpectedError(error);
        return false;
    }
}

bool DataSetModel::ToggleCheck(int row, int column) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) {
        return false;
    }
    const GridColumn& settings = m_columns[static_cast<size_t>(column)];
    data::Field* field = FieldOf(column);
    const bool checked = IsChecked(row, column);
    if (field && field->DataType() == data::FieldType::Boolean) {
        return SetCellText(row, column, checked ? QStringLiteral("False") : QStringLiteral("True"));
    }
    return SetCellText(row, column, checked ? settings.UncheckedValue : settings.CheckedValue);
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    try {
        switch (role) {
        case Qt::DisplayRole:
            return DisplayText(index.row(), index.column());
        case Qt::EditRole:
            return EditText(index.row(), index.column());
        case Qt::TextAlignmentRole: {
            data::Field* field = FieldOf(index.column());
            return field ? QVariant::fromValue(TraitsOf(field->DataType()).Alignment) : QVariant();
        }
        default:
            return {};
        }
    } catch (const std::exception&) {
        // A get-text handler that fails must not break painting; the cell shows empty.
        return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    return SetCellText(index.row(), index.column(), value.toString());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const CellEditor editor = m_columns[static_cast<size_t>(index.column())].Editor;
    if (CanModify(index.column()) && editor != CellEditor::CheckBox && editor != CellEditor::None) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::BackgroundRole && orientation == Qt::Horizontal && section >= 0 &&
        section < static_cast<int>(m_columns.size()) &&
        m_columns[static_cast<size_t>(section)].TitleColor.isValid()) {
        return m_columns[static_cast<size_t>(section)].TitleColor;
    }
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(m_columns.size())) {
            return {};
        }
        const GridColumn& column = m_columns[static_cast<size_t>(section)];
        if (!column.Title.isEmpty()) {
            return column.Title;
        }
        data::Field* field = FieldOf(section);
        return field ? ToQString(field->DisplayLabel()) : ToQString(column.FieldName);
    }
    if (section != CursorRow()) {
        return QString();
    }
    switch (GetDataSet()->State()) {
    case data::DataSetState::Insert:
        return QStringLiteral("*");
    case data::DataSetState::Edit:
        return QStringLiteral("I");
    default:
        return QString(QChar(0x25BA));
    }
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    auto* client = dynamic_cast<data::ClientDataSet*>(GetDataSet());
    return !parent.isValid() && !m_applying && client && Active() && client->FetchOnDemand && !client->AllFetched() &&
           client->State() == data::DataSetState::Browse;
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // The dataset announces the rows it adds (or a new order, in a sorted view).
    try {
        static_cast<data::ClientDataSet*>(GetDataSet())->GetNextPacket();
    } catch (const std::exception& error) {
        Application::ShowUnexpectedError(error);
    }
}

// ---- notifications ----

void DataSetModel::ActiveChanged() { ApplyDataEvent(Change::Active); }
void DataSetModel::LayoutChanged() { ApplyDataEvent(Change::Layout); }
void DataSetModel::RecordChanged(data::Field* /*field*/) { ApplyDataEvent(Change::Record); }
void DataSetModel::DataSetChanged() { ApplyDataEvent(Change::Everything); }
void DataSetModel::DataSetScrolled(int /*distance*/) { ApplyDataEvent(Change::Scroll); }
void DataSetModel::EditingChanged() { ApplyDataEvent(Change::State); }
void DataSetModel::UpdateData() {
    if (OnUpdateData) {
        OnUpdateData();
    }
}
void DataSetModel::RowsInserted(uint32_t first, uint32_t last) {
    ApplyDataEvent(Change::Rows, {data::RowChangeKind::Inserted, first, last, first});
}
void DataSetModel::RowsRemoved(uint32_t first, uint32_t last) {
    ApplyDataEvent(Change::Rows, {data::RowChangeKind::Removed, first, last, first});
}
void DataSetModel::RowsChanged(uint32_t first, uint32_t last) {
    ApplyDataEvent(Change::Rows, {data::RowChangeKind::Changed, first, last, first});
}
void DataSetModel::RowMoved(uint32_t from, uint32_t to) {
    ApplyDataEvent(Change::Rows, {data::RowChangeKind::Moved, from, from, to});
}

void DataSetModel::ResetRows() {
    beginResetModel();
    m_rowCount = ActualRowCount();
    endResetModel();
}

void DataSetModel::RowChangedAt(int row) {
    const int columns = static_cast<int>(m_columns.size());
    if (row >= 0 && row < m_rowCount && columns > 0) {
        emit dataChanged(index(row, 0), index(row, columns - 1));
    }
}

// Rows the dataset names, in display positions after the change. An event
// that does not fit the rows the views know (a change the dataset made
// without naming its rows) shows everything again rather than the wrong rows.
void DataSetModel::ApplyRowChange(const data::RowChange& rows) {
    if (rows.Last < rows.First) {
        ResetRows();
        return;
    }
    const int first = static_cast<int>(rows.First);
    const int last = static_cast<int>(rows.Last);
    const int count = last - first + 1;
    const int actual = ActualRowCount();
    switch (rows.Kind) {
    case data::RowChangeKind::Inserted:
        if (first > m_rowCount || m_rowCount + count != actual) {
            ResetRows();
            return;
        }
        beginInsertRows({}, first, last);
        m_rowCount = actual;
        endInsertRows();
        return;
    case data::RowChangeKind::Removed:
        if (last >= m_rowCount || m_rowCount - count != actual) {
            ResetRows();
            return;
        }
        beginRemoveRows({}, first, last);
        m_rowCount = actual;
        endRemoveRows();
        return;
    case data::RowChangeKind::Changed:
        if (m_rowCount != actual || last >= m_rowCount) {
            ResetRows();
            return;
        }
        if (!m_columns.empty()) {
            emit dataChanged(index(first, 0), index(last, static_cast<int>(m_columns.size()) - 1));
        }
        return;
    case data::RowChangeKind::Moved: {
        const int to = static_cast<int>(rows.To);
        if (m_rowCount != actual || first >= m_rowCount || to >= m_rowCount) {
            ResetRows();
            return;
        }
        if (to != first) {
            // Qt names the row before which the moved row lands, counted before the move.
            beginMoveRows({}, first, first, {}, to > first ? to + 1 : to);
            endMoveRows();
        }
        return;
    }
    }
}

// The one place where the dataset's notifications become the model's signals.
void DataSetModel::ApplyDataEvent(Change change, const data::RowChange& rows) {
    if (m_applying) {
        // A view changed the dataset while hearing of a change; that change
        // cannot be placed among the rows the views are adjusting.
        m_missedChange = true;
        return;
    }
    const TemporaryChange applying(m_applying, true);
    // A change of the current record's state or values leaves the cursor where it is.
    bool cursorMayMove = true;
    switch (change) {
    case Change::Active:
    case Change::Layout: {
        if (change == Change::Active) {
            emit RecordsReplaced();
        }
        emit FieldsChanged();
        std::vector<GridColumn> kept = m_columns;
        SetColumns(std::move(kept));
        break;
    }
    case Change::Everything:
        ResetRows();
        break;
    case Change::Rows:
        ApplyRowChange(rows);
        // Values changed in place (a post, a stored value) on the row the views already follow: the
        // cursor is where they last put it. A row that moved comes as its own event before this one.
        if (rows.Kind == data::RowChangeKind::Changed && !m_missedChange && CursorRow() == m_lastCursorRow) {
            cursorMayMove = false;
        }
        break;
    case Change::Scroll:
        // The old and the new current row change colour. Rows that came
        // without an event of this dataset (another cursor on the same rows
        // added some) are taken in as a change of everything.
        if (!InStep()) {
            ResetRows();
        } else {
            RowChangedAt(m_lastCursorRow);
            RowChangedAt(CursorRow());
        }
        break;
    case Change::State:
        // Between a new state and its row event (an insert, a cancelled
        // insert) the row is not the views' yet: the row event repaints it.
        if (InStep()) {
            RowChangedAt(CursorRow());
        }
        // The indicator repaints on StateChanged: a vertical header-data signal
        // would make the header re-measure every row.
        emit StateChanged();
        cursorMayMove = false;
        break;
    case Change::Record:
        // Calculated fields may follow any field of the record: its whole row.
        if (!InStep()) {
            ResetRows();
            break;
        }
        RowChangedAt(CursorRow());
        cursorMayMove = false;
        break;
    }
    if (m_missedChange) {
        m_missedChange = false;
        ResetRows();
        cursorMayMove = true;
    }
    if (!cursorMayMove) {
        return;
    }
    m_lastCursorRow = CursorRow();
    emit CursorMoved(m_lastCursorRow);
}

} // namespace corvane::ui
