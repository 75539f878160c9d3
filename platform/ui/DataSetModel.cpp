#include "platform/ui/DataSetModel.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/UiText.h"

#include <algorithm>

namespace corvane::ui {

namespace {

// Points the dataset's read position at a row for the life of the scope.
class ReadScope {
public:
    ReadScope(data::DataSet& dataSet, uint32_t position) : m_dataSet(dataSet) { m_dataSet.SetReadPosition(position); }
    ~ReadScope() { m_dataSet.SetReadPosition(data::kNoRow); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    data::DataSet& m_dataSet;
};

bool IsEditingState(data::DataSetState state) {
    return state == data::DataSetState::Edit || state == data::DataSetState::Insert;
}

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
    m_masterRow = MasterRow();
    endResetModel();
}

data::Field* DataSetModel::FieldOf(int column) const {
    return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(column)] : nullptr;
}

int DataSetModel::ActualRowCount() const {
    if (!Active()) {
        return 0;
    }
    data::DataSet* dataSet = GetDataSet();
    return static_cast<int>(dataSet->ViewSize()) + (dataSet->State() == data::DataSetState::Insert ? 1 : 0);
}

uint32_t DataSetModel::MasterRow() const {
    data::DataSet* dataSet = GetDataSet();
    data::Field* masterField = dataSet ? dataSet->DataSetField() : nullptr;
    return masterField ? masterField->DataSet().CurrentRow() : data::kNoRow;
}

int DataSetModel::CursorRow() const {
    const int count = ActualRowCount();
    if (count == 0) {
        return -1;
    }
    return std::min(static_cast<int>(GetDataSet()->Position()), count - 1);
}

bool DataSetModel::IsInsertRow(int row) const {
    return Active() && GetDataSet()->State() == data::DataSetState::Insert && row == CursorRow();
}

bool DataSetModel::ReadPositionOf(int row, uint32_t& position) const {
    if (!Active() || row < 0) {
        return false;
    }
    data::DataSet* dataSet = GetDataSet();
    const int cursor = static_cast<int>(dataSet->Position());
    const data::DataSetState state = dataSet->State();
    if (IsEditingState(state) && row == cursor) {
        position = data::kNoRow;
        return true;
    }
    const int viewRow = state == data::DataSetState::Insert && row > cursor ? row - 1 : row;
    if (viewRow >= static_cast<int>(dataSet->ViewSize())) {
        return false;
    }
    position = static_cast<uint32_t>(viewRow);
    return true;
}

template <typename Read>
auto DataSetModel::ReadCell(int row, int column, Read read) const
    -> decltype(read(*static_cast<data::Field*>(nullptr))) {
    using Result = decltype(read(*static_cast<data::Field*>(nullptr)));
    data::Field* field = FieldOf(column);
    uint32_t position = 0;
    if (!field || !ReadPositionOf(row, position)) {
        return Result{};
    }
    ReadScope scope(*GetDataSet(), position);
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
    return !ReadOnly && !data::DataLink::ReadOnly && field && !field->ReadOnly() &&
           !m_columns[static_cast<size_t>(column)].ReadOnly && Active() && field->Kind() != data::FieldKind::Calculated;
}

void DataSetModel::MoveTo(int row) {
    data::DataSet* dataSet = GetDataSet();
    if (!Active() || row < 0 || row == CursorRow()) {
        return;
    }
    const bool wasInsert = dataSet->State() == data::DataSetState::Insert;
    const int insertRow = CursorRow();
    const int before = ActualRowCount();
    dataSet->CheckBrowseMode();
    if (wasInsert && ActualRowCount() < before && row > insertRow) {
        --row;
    }
    const int count = static_cast<int>(dataSet->ViewSize());
    if (count == 0) {
        return;
    }
    row = std::min(row, count - 1);
    if (dataSet->RecNo() != row + 1) {
        dataSet->SetRecNo(row + 1);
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
        field->SetText(FromQString(text));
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
    return !parent.isValid() && client && Active() && client->FetchOnDemand && !client->AllFetched() &&
           client->State() == data::DataSetState::Browse;
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    try {
        static_cast<data::ClientDataSet*>(GetDataSet())->GetNextPacket();
    } catch (const std::exception& error) {
        Application::ShowUnexpectedError(error);
    }
    ApplyDataEvent(Change::Rows);
}

// ---- notifications ----

void DataSetModel::ActiveChanged() { ApplyDataEvent(Change::Active); }
void DataSetModel::LayoutChanged() { ApplyDataEvent(Change::Layout); }
void DataSetModel::RecordChanged(data::Field* field) { ApplyDataEvent(Change::Record, field); }
void DataSetModel::DataSetChanged() { ApplyDataEvent(Change::Rows); }
void DataSetModel::DataSetScrolled(int /*distance*/) { ApplyDataEvent(Change::Scroll); }
void DataSetModel::EditingChanged() { ApplyDataEvent(Change::State); }

// The one place where the dataset's notifications become row signals. The
// engine tells "the rows changed" without saying which; the row is inferred
// from the cursor: an insert happens at the cursor, a delete or a cancelled
// insert removes the row the cursor was on, a fetched packet adds rows at the end.
void DataSetModel::ApplyDataEvent(Change change, data::Field* field) {
    // Views react to the row signals; what they do meanwhile is not a new change.
    if (m_applying) {
        return;
    }
    const TemporaryChange applying(m_applying, true);
    const int columns = static_cast<int>(m_columns.size());
    // After an inferred insertion or removal the other rows are shown again
    // too, in case the inference was wrong (a refresh that added or dropped a row).
    auto refreshAll = [&] {
        if (m_rowCount > 0 && columns > 0) {
            emit dataChanged(index(0, 0), index(m_rowCount - 1, columns - 1));
        }
    };
    auto rowChanged = [&](int row) {
        if (row >= 0 && row < m_rowCount && columns > 0) {
            emit dataChanged(index(row, 0), index(row, columns - 1));
        }
    };
    switch (change) {
    case Change::Active:
    case Change::Layout: {
        emit FieldsChanged();
        std::vector<GridColumn> kept = m_columns;
        SetColumns(std::move(kept));
        break;
    }
    case Change::State:
        rowChanged(CursorRow());
        // The indicator repaints on StateChanged: a vertical header-data signal
        // would make the header re-measure every row.
        emit StateChanged();
        return;
    case Change::Record:
        if (ActualRowCount() == m_rowCount) {
            const int row = CursorRow();
            if (field) {
                for (int c = 0; c < columns; ++c) {
                    if (m_fields[static_cast<size_t>(c)] == field) {
                        emit dataChanged(index(row, c), index(row, c));
                    }
                }
            } else {
                rowChanged(row);
            }
            return;
        }
        [[fallthrough]];
    case Change::Rows:
    case Change::Scroll: {
        const int actual = ActualRowCount();
        const int cursor = CursorRow();
        const bool inserting = Active() && GetDataSet()->State() == data::DataSetState::Insert;
        const uint32_t masterRow = MasterRow();
        const bool otherMaster = masterRow != m_masterRow;
        m_masterRow = masterRow;
        if (otherMaster) {
            // The lines of another master record: nothing of the old rows remains.
            beginResetModel();
            m_rowCount = actual;
            endResetModel();
        } else if (actual == m_rowCount) {
            if (change == Change::Scroll) {
                rowChanged(m_lastCursorRow);
                rowChanged(cursor);
            } else if (m_rowCount > 0 && columns > 0) {
                emit dataChanged(index(0, 0), index(m_rowCount - 1, columns - 1));
            }
        } else if (actual == m_rowCount + 1 && inserting && cursor >= 0 && cursor <= m_rowCount) {
            beginInsertRows({}, cursor, cursor);
            m_rowCount = actual;
            endInsertRows();
            refreshAll();
        } else if (actual == m_rowCount - 1 && m_lastCursorRow >= 0 && m_lastCursorRow < m_rowCount) {
            beginRemoveRows({}, m_lastCursorRow, m_lastCursorRow);
            m_rowCount = actual;
            endRemoveRows();
            refreshAll();
        } else if (actual > m_rowCount && !inserting && m_lastCursorRow < m_rowCount) {
            beginInsertRows({}, m_rowCount, actual - 1);
            m_rowCount = actual;
            endInsertRows();
        } else {
            beginResetModel();
            m_rowCount = actual;
            endResetModel();
        }
        break;
    }
    }
    m_lastCursorRow = CursorRow();
    emit CursorMoved(m_lastCursorRow);
}

} // namespace corvane::ui
