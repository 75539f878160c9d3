/*
 * A table view over a DataSetModel whose delegate paints every cell through the grid and opens
 * line, lookup and drop-down editors. The grid keeps the dataset cursor and the view's current
 * cell in step in both directions; the m_following flag stops a move made by one side from echoing
 * back. An open editor is committed before keys that leave the row, and its text can be written
 * straight into the field when the model asks through OnUpdateData. Multi-selection is kept as
 * record ids, so it survives inserts, moves and model resets.
 */
#include "platform/ui/DBGrid.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/RowHeader.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <optional>

namespace corvane::ui {

namespace {

// The in-cell lookup edit: a line edit with a button at its right; the
// button and F2 ask the window for the lookup of the grid's selected column.
class LookupCellEditor : public QLineEdit {
public:
    // The button takes no focus, so the keyboard stays in the edit while the lookup is asked for.
    LookupCellEditor(QWidget* parent, DBGrid* grid) : QLineEdit(parent), m_grid(grid) {
        m_button = new QToolButton(this);
        m_button->setText(QStringLiteral("..."));
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::ArrowCursor);
        setFrame(false);
        connect(m_button, &QToolButton::clicked, this, Guarded([this] { m_grid->RequestLookup(); }));
    }

protected:
    // The button is a square as tall as the editor at its right edge; the right text margin keeps
    // typed text from running under it.
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        const int side = height();
        m_button->setGeometry(width() - side, 0, side, side);
        setTextMargins(0, 0, side, 0);
    }
    // F2 is handled here, because the grid's own handler would not see it while the editor has
    // focus.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F2) {
            event->accept();
            m_grid->RequestLookup();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    DBGrid* m_grid;
    QToolButton* m_button;
};

// The in-cell drop-down list. Closed, Up, Down and the page keys move between the grid's rows as
// they do from any other cell (the grid commits the choice first); open, they change the choice.
// Alt+Down and F4 open the list.
class PickListCellEditor : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    // Only plain row keys (keypad allowed) with the list closed are ignored; they reach the grid,
    // where LeavesTheRow has the choice committed first.
    void keyPressEvent(QKeyEvent* event) override {
        const bool rowKey = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                            event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        if (rowKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !view()->isVisible()) {
            // Left to the grid, the key's parent.
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        // The wheel scrolls the grid; it never changes a closed list's choice.
        event->ignore();
    }
};

// Set on a drop-down cell editor once the user chose in it.
constexpr const char* kUserChose = "UserChose";

// Items of a mapped list are "text\tcode". "Yes\tY" shows "Yes"; an item without a tab shows
// itself whole.
QString TextPart(const QString& item) { return item.section(QLatin1Char('\t'), 0, 0); }
// Everything after the first tab: "Yes\tY" gives "Y", "A\tB\tC" gives "B\tC", and an item without
// a tab gives an empty code.
QString CodePart(const QString& item) { return item.section(QLatin1Char('\t'), 1); }

} // namespace

// ---- GridDelegate ----

GridDelegate::GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Every cell is drawn by the grid's DrawCell. Saving and restoring the painter keeps its pen,
// brush and font from leaking into the next cell.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    m_grid->DrawCell(*painter, option, index.row(), index.column());
    painter->restore();
}

// Returning null leaves the cell uneditable in the view. Check box cells are toggled by a click or
// Space instead of an editor.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                    const QModelIndex& index) const {
    const auto& columns = m_grid->Model().Columns();
    if (index.column() < 0 || index.column() >= static_cast<int>(columns.size())) {
        return nullptr;
    }
    const GridColumn& column = columns[static_cast<size_t>(index.column())];
    QWidget* editor = nullptr;
    switch (column.Editor) {
    case CellEditor::Text: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        editor = edit;
        break;
    }
    case CellEditor::Lookup:
        editor = new LookupCellEditor(parent, m_grid);
        break;
    case CellEditor::PickList: {
        auto* combo = new PickListCellEditor(parent);
        for (const QString& item : column.PickList) {
            // The combo's index equals the item's index in PickList; setEditorData and EditorText
            // both rely on that.
            combo->addItem(column.MapList ? TextPart(item) : item);
        }
        editor = combo;
        break;
    }
    case CellEditor::CheckBox:
    case CellEditor::None:
        return nullptr;
    }
    // The first key that changes the cell puts the record into edit, as typing into an edit does:
    // a save, a close or a post then collects the cell's text too.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // textEdited fires only for the user's typing, never for setText, so EditorModified is not
        // triggered by loading the cell.
        AttachFieldInput(*edit, m_grid->Model().FieldOf(index.column()));
        connect(edit, &QLineEdit::textEdited, m_grid, Guarded([grid = m_grid] { grid->EditorModified(); }));
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // setEditorData sets the index with the signals blocked: every change heard is the user's (a click,
        // the keys of an open list, a letter that finds an item).
        connect(combo, &QComboBox::currentIndexChanged, m_grid, Guarded([grid = m_grid, combo] {
                    combo->setProperty(kUserChose, true);
                    grid->EditorModified();
                }));
    }
    // Remembered so that CommitEditor, WritePendingEdit, DiscardEditor and HasPendingEdit can
    // reach the open editor and its cell.
    m_grid->m_openEditor = editor;
    m_grid->m_editorIndex = index;
    return editor;
}

// A modified line edit or a combo the user chose in keeps its content; anything else is reloaded
// from the record's edit text.
void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The view sends every change of the row to its open editor: what the user typed or chose there
    // stays until it is written or dropped (the first key itself puts the record into edit, a change).
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && edit->isModified()) {
        return;
    }
    if (editor->property(kUserChose).toBool()) {
        return;
    }
    const QString text = m_grid->Model().EditText(index.row(), index.column());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const GridColumn& column = m_grid->Model().Columns()[static_cast<size_t>(index.column())];
        int found = -1;
        // With a mapped list the stored code is matched, not the shown text. No match gives index
        // -1, an empty choice.
        for (int i = 0; i < column.PickList.size(); ++i) {
            const QString& item = column.PickList[i];
            if ((column.MapList ? CodePart(item) : item) == text) {
                found = i;
                break;
            }
        }
        // Blocked so that this load is not taken for the user's choice by the currentIndexChanged
        // handler.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(found);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // A typed first key replaces the text; the view sends it after this.
        edit->setText(text);
    }
}

// Gives the text to write, or nothing when there is nothing to write: a combo with no valid choice
// or with the value the record already holds, or a line edit that is unmodified and unchanged. A
// modified edit whose text is back to the stored value still gives its text.
std::optional<QString> GridDelegate::EditorText(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const GridColumn& column = m_grid->Model().Columns()[static_cast<size_t>(index.column())];
        const int chosen = combo->currentIndex();
        if (chosen < 0 || chosen >= column.PickList.size()) {
            return std::nullopt;
        }
        const QString& item = column.PickList[chosen];
        const QString text = column.MapList ? CodePart(item) : item;
        if (text == m_grid->Model().EditText(index.row(), index.column())) {
            return std::nullopt;
        }
        return text;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (!edit->isModified() && edit->text() == m_grid->Model().EditText(index.row(), index.column())) {
            return std::nullopt;
        }
        return edit->text();
    }
    return std::nullopt;
}

// A refused setData raises m_commitRefused, which CommitEditor reads and clears.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (const std::optional<QString> text = EditorText(editor, index)) {
        if (!model->setData(index, *text, Qt::EditRole)) {
            m_grid->m_commitRefused = true;
        }
    }
}

// The editor covers the whole cell, with no frame of its own.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& /*index*/) const {
    editor->setGeometry(option.rect);
}

// ---- DBGrid ----

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DataSetModel(this)) {
    setModel(m_model);
    // Whenever the model calls OnUpdateData, the open editor's pending text is first written into
    // its field.
    m_model->OnUpdateData = [this] { WritePendingEdit(); };
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key or a double click opens the cell's editor; the first key typed replaces the text.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setVerticalHeader(new RowHeader(14, fontMetrics().height() + 6, this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Title clicks are reported only with title buttons on; a column without a field reports an
    // empty name.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, Guarded([this](int section) {
        if (!m_titleButtons) {
            return;
        }
        data::Field* field = m_model->FieldOf(section);
        const QString name = field ? ToQString(field->FieldName()) : QString();
        emit TitleButtonClick(name);
        if (OnTitleButtonClick) {
            OnTitleButtonClick(*this, name);
        }
    }));
    // Cursor moves, field changes, state changes (repainting the indicator column), record
    // replacement, model reset and selection changes each reach their handler below.
    ConnectGuarded(m_model, &DataSetModel::CursorMoved, this, &DBGrid::FollowCursor);
    ConnectGuarded(m_model, &DataSetModel::FieldsChanged, this, &DBGrid::RebuildColumns);
    connect(m_model, &DataSetModel::StateChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    ConnectGuarded(m_model, &DataSetModel::RecordsReplaced, this, [this] { m_selectedRecords.clear(); });
    ConnectGuarded(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::RestoreSelection);
    ConnectGuarded(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DBGrid::NoteSelection);
}

// Columns are rebuilt at once for the new source's dataset.
void DBGrid::SetDataSource(data::DataSource* source) {
    m_model->SetDataSource(source);
    RebuildColumns();
}

// Each entry reads "field\tchars\ttitle"; the chars and the title may be left out.
void DBGrid::SetSelected(const QStringList& selected) {
    m_selected = selected;
    RebuildColumns();
}

// Matches without regard to case. The pointer is into the model's column list and holds only until
// the columns are replaced; call ColumnsChanged after changing the column.
GridColumn* DBGrid::ColumnOf(const std::string& fieldName) {
    for (GridColumn& column : m_model->MutableColumns()) {
        if (QString::fromStdString(column.FieldName).compare(QString::fromStdString(fieldName), Qt::CaseInsensitive) ==
            0) {
            return &column;
        }
    }
    return nullptr;
}

// Applies changes made through ColumnOf or MutableColumns: the widths are set again from Width and
// the cursor row is selected again.
void DBGrid::ColumnsChanged() {
    m_model->ApplyColumns();
    for (int c = 0; c < static_cast<int>(m_model->Columns().size()); ++c) {
        setColumnWidth(c, m_model->Columns()[static_cast<size_t>(c)].Width);
    }
    FollowCursor(m_model->CursorRow());
}

void DBGrid::RebuildColumns() {
    // Keyed by the exact field name, so an old column is reused only when the new name has the
    // same case.
    std::map<std::string, GridColumn> previous;
    for (const GridColumn& column : m_model->Columns()) {
        previous[column.FieldName] = column;
    }
    data::DataSet* dataSet = m_model->DataSet();
    const bool open = dataSet && dataSet->Active();
    if (!open && m_selected.isEmpty() && !m_model->Columns().empty()) {
        // A closed dataset keeps its columns with their editors, lists and widths: reopened (by a query),
        // the same fields come back to them.
        std::vector<GridColumn> kept = m_model->Columns();
        m_model->SetColumns(std::move(kept));
        return;
    }
    std::vector<GridColumn> columns;
    if (!m_selected.isEmpty()) {
        // Example: "Price\t12\tUnit price" with an average character 7 wide gives width 12 * 7 + 8
        // = 92 and that title. A missing or zero width stays 0 and is sized below; entries with an
        // empty field name are dropped.
        for (const QString& entry : m_selected) {
            const QStringList parts = entry.split(QLatin1Char('\t'));
            GridColumn column;
            column.FieldName = FromQString(parts.value(0).trimmed());
            const int chars = parts.value(1).toInt();
            column.Width = chars > 0 ? chars * fontMetrics().averageCharWidth() + 8 : 0;
            column.Title = parts.value(2);
            if (!column.FieldName.empty()) {
                columns.push_back(column);
            }
        }
    } else if (open) {
        // Only visible fields make columns, and never nested dataset fields.
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            data::Field& field = dataSet->Fields(i);
            if (field.Visible() && field.DataType() != data::FieldType::DataSet) {
                GridColumn column;
                column.FieldName = field.FieldName();
                columns.push_back(column);
            }
        }
    }
    // A column without a width of its own fits its field's characters (digits
    // being wider than the font's average character) and its title.
    std::vector<bool> sized(columns.size(), false);
    // The wider of the average character and a digit, so numbers fit.
    const int charWidth = std::max(fontMetrics().averageCharWidth(), fontMetrics().horizontalAdvance(QLatin1Char('0')));
    size_t index = 0;
    for (GridColumn& column : columns) {
        const size_t at = index++;
        data::Field* field = open ? dataSet->FindField(column.FieldName) : nullptr;
        auto old = previous.find(column.FieldName);
        // A known field keeps its old column (editor, lists, width, title). A width or title given
        // in the selected list overrides the old one.
        if (old != previous.end()) {
            const int width = column.Width;
            const QString title = column.Title;
            column = old->second;
            column.Width = width ? width : column.Width;
            column.Title = title.isEmpty() ? column.Title : title;
        } else if (field) {
            column.Editor = TraitsOf(field->DataType()).Editor;
        }
        // The field's display width is capped at 40 characters; without one the type's default is
        // used, or 10 when there is no field. Example: display width 60 and a character 7 wide
        // give 40 * 7 + 8 = 288.
        if (column.Width <= 0) {
            const int chars = field && field->DisplayWidth() > 0 ? std::min(field->DisplayWidth(), 40)
                                                                 : (field ? TraitsOf(field->DataType()).DefaultChars : 10);
            column.Width = chars * charWidth + 8;
            sized[at] = true;
        }
    }
    m_model->SetColumns(std::move(columns));
    const QFontMetrics titleMetrics = horizontalHeader()->fontMetrics();
    for (int c = 0; c < static_cast<int>(m_model->Columns().size()); ++c) {
        int width = m_model->Columns()[static_cast<size_t>(c)].Width;
        // Only widths sized here grow to fit the title plus 12. The result is stored back, so a
        // later ColumnsChanged keeps it.
        if (sized[static_cast<size_t>(c)]) {
            const QString title = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            width = std::max(width, titleMetrics.horizontalAdvance(title) + 12);
            m_model->MutableColumns()[static_cast<size_t>(c)].Width = width;
        }
        setColumnWidth(c, width);
    }
    // The new columns lose the view's current cell, so the cursor row is selected again.
    FollowCursor(m_model->CursorRow());
}

void DBGrid::SetReadOnly(bool readOnly) {
    m_model->ReadOnly = readOnly;
    viewport()->update();
}

// Switching either way drops the remembered records. Multi-select selects whole rows; single
// select selects cells.
void DBGrid::SetMultiSelect(bool multiSelect) {
    m_multiSelect = multiSelect;
    m_selectedRecords.clear();
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setSelectionBehavior(multiSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DBGrid::SetEditingAllowed(bool allowed) {
    if (!allowed) {
        // The open editor's text is dropped before editing is refused.
        DiscardEditor();
    }
    m_model->EditingAllowed = allowed;
}

void DBGrid::DiscardEditor() {
    if (QWidget* editor = m_openEditor) {
        // RevertModelCache discards whatever the editor holds.
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// The indicator is the vertical row header.
void DBGrid::SetShowIndicator(bool show) { verticalHeader()->setVisible(show); }

void DBGrid::SetColor(const QColor& colour) {
    m_color = colour;
    viewport()->update();
}

// The row is the cursor row, or 0 when there is none. m_following keeps currentChanged from moving
// the cursor. In multi-select, NoUpdate leaves the selected rows as they are.
void DBGrid::SetSelectedColumn(int column) {
    const int row = std::max(0, m_model->CursorRow());
    if (column >= 0 && column < m_model->columnCount() && row < m_model->rowCount()) {
        const TemporaryChange following(m_following, true);
        selectionModel()->setCurrentIndex(m_model->index(row, column),
                                          m_multiSelect ? QItemSelectionModel::NoUpdate
                                                        : QItemSelectionModel::ClearAndSelect);
    }
}

std::vector<data::Bookmark> DBGrid::SelectedBookmarks() const {
    std::vector<data::Bookmark> bookmarks;
    // Bookmarks come out in ascending row order, as SelectedRows sorts them.
    for (const int row : SelectedRows()) {
        bookmarks.push_back(DataSet()->BookmarkAt(static_cast<uint32_t>(row)));
    }
    return bookmarks;
}

// Record ids are turned into their present positions; ids no longer found (position below 0) are
// skipped.
QList<int> DBGrid::SelectedRows() const {
    QList<int> rows;
    data::DataSet* dataSet = DataSet();
    if (!dataSet || !dataSet->Active()) {
        return rows;
    }
    for (const uint32_t record : m_selectedRecords) {
        const int row = dataSet->RecordPosition(data::Bookmark{record});
        if (row >= 0) {
            rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DBGrid::NoteSelection(const QItemSelection& selected, const QItemSelection& deselected) {
    // Rows inserted, removed or moved shift the view's selection with them;
    // the records selected stay the same.
    data::DataSet* dataSet = DataSet();
    // Skipped while RestoreSelection or the model itself changes the selection, so only the user's
    // changes reach the set.
    if (!m_multiSelect || m_restoringSelection || m_model->IsApplying() || !dataSet || !dataSet->Active()) {
        return;
    }
    // Converts view rows to record ids, skipping rows without a valid bookmark.
    auto walk = [&](const QItemSelection& ranges, auto&& apply) {
        for (const QItemSelectionRange& range : ranges) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const data::Bookmark bookmark = dataSet->BookmarkAt(static_cast<uint32_t>(row));
                if (bookmark.IsValid()) {
                    apply(bookmark.Row);
                }
            }
        }
    };
    // Deselected rows go out first, so a row in both ranges ends up selected.
    walk(deselected, [&](uint32_t record) { m_selectedRecords.erase(record); });
    walk(selected, [&](uint32_t record) { m_selectedRecords.insert(record); });
}

// Runs after a model reset. It prunes the set to the records still shown and selects them in the
// view again.
void DBGrid::RestoreSelection() {
    if (!m_multiSelect || m_selectedRecords.empty()) {
        return;
    }
    QList<int> rows = SelectedRows();
    // Records no longer shown (deleted, or lines of another master) leave the selection.
    if (rows.size() != static_cast<qsizetype>(m_selectedRecords.size())) {
        std::unordered_set<uint32_t> kept;
        for (const int row : rows) {
            kept.insert(DataSet()->BookmarkAt(static_cast<uint32_t>(row)).Row);
        }
        m_selectedRecords.swap(kept);
    }
    QItemSelection selection;
    const int lastColumn = m_model->columnCount() - 1;
    // Consecutive rows form one range across all columns: rows 2, 3, 4 and 7 give ranges 2-4 and
    // 7-7. With no columns nothing is selected, and the end of each range is clamped to the last
    // row.
    for (qsizetype i = 0; i < rows.size() && lastColumn >= 0;) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        const int last = std::min(rows[j], m_model->rowCount() - 1);
        if (rows[i] <= last) {
            selection.select(m_model->index(rows[i], 0), m_model->index(last, lastColumn));
        }
        i = j + 1;
    }
    // The flag keeps NoteSelection from rewriting the set while the view is being reselected.
    const TemporaryChange restoring(m_restoringSelection, true);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int DBGrid::RowHeight() const { return verticalHeader()->defaultSectionSize(); }

// Called on the user's first change in an editor. A false StartEdit means the record could not be
// put into edit.
void DBGrid::EditorModified() {
    if (!m_model->StartEdit() && m_openEditor) {
        // The record cannot be edited: the cell goes back to what the record holds.
        closeEditor(m_openEditor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Pushes the editor's text to the model through setModelData. It returns false when the model
// refused it; the editor is then reverted.
bool DBGrid::CommitEditor() {
    QWidget* editor = m_openEditor;
    if (!editor) {
        return true;
    }
    m_commitRefused = false;
    commitData(editor);
    // The flag is read and reset in one step, so a later commit starts clean.
    const bool refused = std::exchange(m_commitRefused, false);
    // The editor is closed only if it is still open after the commit.
    if (m_openEditor) {
        closeEditor(editor,
                    refused ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
    }
    return !refused;
}

// True when the open editor holds text that differs from the record.
bool DBGrid::HasPendingEdit() const {
    QWidget* editor = m_openEditor;
    if (!editor || !m_editorIndex.isValid()) {
        return false;
    }
    const auto* delegate = static_cast<const GridDelegate*>(itemDelegate());
    return delegate->EditorText(editor, m_editorIndex).has_value();
}

void DBGrid::WritePendingEdit() {
    QWidget* editor = m_openEditor;
    const QModelIndex index = m_editorIndex;
    // Only an editor on the cursor row is written, since the field holds the cursor's record.
    if (!editor || !index.isValid() || index.row() != m_model->CursorRow()) {
        return;
    }
    auto* delegate = static_cast<GridDelegate*>(itemDelegate());
    const std::optional<QString> text = delegate->EditorText(editor, index);
    data::Field* field = m_model->FieldOf(index.column());
    if (!text || !field || !m_model->CanModify(index.column())) {
        return;
    }
    // Errors (a check's message and the silent abort) go to the post that asked, which stops.
    field->SetText(TypedText(*text, *field));
    // Clearing the modified flag means a second call writes nothing unless the text differs from
    // the field.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setModified(false);
    }
}

// The typed text is committed and the editor closed first, so the window's lookup sees the record
// with that text and the grid has the focus.
void DBGrid::RequestLookup() {
    if (QWidget* editor = m_openEditor) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    setFocus();
    SendF2Request(this);
}

// Ignores a move the view started itself and rows outside the model (-1 when there is none); the
// indicator is repainted in every case. The current column is kept, or column 0 when there is
// none. scrollTo brings the row into view.
void DBGrid::FollowCursor(int row) {
    if (m_following || row < 0 || row >= m_model->rowCount()) {
        verticalHeader()->viewport()->update();
        return;
    }
    {
        const TemporaryChange following(m_following, true);
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        if (column < m_model->columnCount()) {
            const QModelIndex target = m_model->index(row, column);
            if (currentIndex() != target) {
                selectionModel()->setCurrentIndex(target, m_multiSelect
                                                              ? QItemSelectionModel::NoUpdate
                                                              : QItemSelectionModel::ClearAndSelect);
            }
            scrollTo(target);
        }
    }
    verticalHeader()->viewport()->update();
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Skipped for moves made by the grid itself, while the model applies changes, and for a change
    // of column only.
    if (m_following || m_model->IsApplying() || !current.isValid() || current.row() == m_model->CursorRow()) {
        return;
    }
    // Called through the selection model's signal: errors end here. When the
    // record cannot be left (its post failed) the view goes back to it.
    RunGuarded([&] { m_model->MoveTo(current.row()); });
    if (current.row() != m_model->CursorRow()) {
        FollowCursor(m_model->CursorRow());
    }
}

// The defaults (grid colour and text colour, or the highlight for a selected row) may be changed
// by OnCalcCellColors.
void DBGrid::CalcCellColors(int row, int column, const QStyleOptionViewItem& /*option*/, QColor& background,
                            QColor& text) {
    if (OnCalcCellColors) {
        OnCalcCellColors(*this, row, column, background, text);
    }
}

// Highlighting of selected rows is drawn only in multi-select; in single select the current cell
// shows only as the dotted focus frame. Text cells are inset 3 pixels on each side, aligned by the
// field type's traits and elided at the right.
void DBGrid::DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int row, int column) {
    QColor background = m_color;
    QColor text = palette().color(QPalette::Text);
    if (m_multiSelect && selectionModel()->isRowSelected(row, QModelIndex())) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    }
    CalcCellColors(row, column, option, background, text);
    painter.fillRect(option.rect, background);
    const auto& columns = m_model->Columns();
    const bool isCheck = column < static_cast<int>(columns.size()) &&
                         columns[static_cast<size_t>(column)].Editor == CellEditor::CheckBox;
    if (isCheck) {
        painter.setBrush(background);
        DrawCheckBoxCell(painter, option.rect, m_model->IsChecked(row, column));
    } else {
        const QString display = m_model->DisplayText(row, column);
        data::Field* field = m_model->FieldOf(column);
        const Qt::Alignment alignment = field ? TraitsOf(field->DataType()).Alignment : Qt::AlignLeft | Qt::AlignVCenter;
        const QRect textRect = option.rect.adjusted(3, 0, -3, 0);
        QFont font = option.font;
        if (OnCalcCellFont) {
            OnCalcCellFont(*this, row, column, font);
        }
        painter.setPen(text);
        painter.setFont(font);
        painter.drawText(textRect, static_cast<int>(alignment | Qt::TextSingleLine),
                         painter.fontMetrics().elidedText(display, Qt::ElideRight, textRect.width()));
    }
    // Drawn after the cell's content, so anything it draws lies on top.
    DrawDataCell(painter, option.rect, row, column);
    if (currentIndex().row() == row && currentIndex().column() == column && hasFocus()) {
        QPen pen(palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

// The box side is 13 or two less than the row height, whichever is smaller (a 12-high row gives
// 10), centred in the cell and always drawn enabled.
void DBGrid::DrawCheckBoxCell(QPainter& painter, const QRect& rect, bool checked) {
    QStyleOptionButton box;
    const int side = std::min(13, rect.height() - 2);
    box.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
}

// Does nothing here; DrawCell calls it last for each cell.
void DBGrid::DrawDataCell(QPainter& /*painter*/, const QRect& /*rect*/, int /*row*/, int /*column*/) {}

// Returns false for anything that is not a check box cell, so Space falls through to the view's
// own handling.
bool DBGrid::ToggleCurrentCheck(const QModelIndex& index) {
    const auto& columns = m_model->Columns();
    if (!index.isValid() || index.column() >= static_cast<int>(columns.size()) ||
        columns[static_cast<size_t>(index.column())].Editor != CellEditor::CheckBox) {
        return false;
    }
    m_model->ToggleCheck(index.row(), index.column());
    return true;
}

// Does nothing here; called after every mouse press.
void DBGrid::MouseDown(QMouseEvent* /*event*/) {}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    // The view's handling runs first and makes the clicked cell current. A click whose row change
    // was refused, so that the view went back, toggles nothing.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index == currentIndex()) {
            ToggleCurrentCheck(index);
        }
    }
    MouseDown(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The view's handling may open the cell editor before OnDblClick is told.
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick) {
        OnDblClick(*this);
    }
}

namespace {
// A client dataset with rows still on the server that it fetches from its scroll events, not through the
// view (the view's own fetching covers the datasets that fetch on demand).
bool FetchesAsCursorMoves(data::DataSet* dataSet) {
    // True only for an open client dataset that does not fetch on demand, still has rows on the
    // server and is browsing.
    const auto* client = dynamic_cast<data::ClientDataSet*>(dataSet);
    return client && client->Active() && !client->FetchOnDemand && !client->AllFetched() &&
           client->State() == data::DataSetState::Browse;
}
} // namespace

namespace {
// Keys that leave the row or change the rows: an open cell editor is committed before they act.
bool LeavesTheRow(const QKeyEvent* event) {
    // Home, End and Delete leave the row only with Ctrl. Without it they move within the row or
    // edit the text.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return (event->modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}
} // namespace

void DBGrid::keyPressEvent(QKeyEvent* event) {
    if (m_openEditor && LeavesTheRow(event)) {
        event->accept();
        if (!CommitEditor()) {
            // The cell's check refused the text and said why; the key does nothing more.
            return;
        }
        // Focus comes back from the closed editor to the grid, so the key's own action below works
        // on the grid.
        setFocus();
    }
    data::DataSet* dataSet = m_model->DataSet();
    const bool open = dataSet && dataSet->Active();
    const bool canInsert = open && m_allowInsert && !IsReadOnly();
    switch (event->key()) {
    case Qt::Key_F2:
        event->accept();
        RequestLookup();
        return;
    // Only plain Space on a check box cell toggles it; otherwise the view may open the editor with
    // it.
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier && ToggleCurrentCheck(currentIndex())) {
            event->accept();
            return;
        }
        break;
    // Down on the last row appends a record, unless the cursor already stands on a fresh,
    // unmodified insert; repeated Down therefore adds no more blank records. Otherwise it falls
    // through to the fetching case.
    case Qt::Key_Down:
        if (canInsert && event->modifiers() == Qt::NoModifier && m_model->CursorRow() == m_model->rowCount() - 1) {
            event->accept();
            const bool freshInsert = dataSet->State() == data::DataSetState::Insert && !dataSet->Modified();
            if (!freshInsert) {
                dataSet->Append();
            }
            return;
        }
        [[fallthrough]];
    case Qt::Key_PageDown:
        // Down or a page down from the last fetched row of a dataset that fetches its packets as its cursor
        // moves: the move goes to the dataset, whose scroll events bring the next packet, onto its first row.
        if (FetchesAsCursorMoves(dataSet) && event->modifiers() == Qt::NoModifier &&
            m_model->CursorRow() == m_model->rowCount() - 1) {
            event->accept();
            RunGuarded([&] {
                if (dataSet->Eof()) {
                    // At the end after a move to the last row: standing on that row again lets the move go on.
                    dataSet->SetRecNo(dataSet->RecNo());
                }
                dataSet->Next();
            });
            return;
        }
        break;
    case Qt::Key_End:
        // Ctrl+End lets the dataset itself go to its last record, fetching what it still needs.
        if (FetchesAsCursorMoves(dataSet) && event->modifiers() == Qt::ControlModifier) {
            event->accept();
            RunGuarded([&] { dataSet->Last(); });
            return;
        }
        break;
    case Qt::Key_Insert:
        // Insert adds a record at the cursor, with the same checks as appending.
        if (canInsert && event->modifiers() == Qt::NoModifier) {
            event->accept();
            dataSet->Insert();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape cancels the record's edit or insert only while the dataset is editing; otherwise
        // the view handles it.
        if (open && dataSet->IsEditing()) {
            event->accept();
            dataSet->Cancel();
            return;
        }
        break;
    case Qt::Key_Delete:
        // Ctrl+Delete deletes the cursor's record only when deleting is allowed, the grid is not
        // read-only and the dataset has records.
        if (open && m_allowDelete && !IsReadOnly() && event->modifiers() == Qt::ControlModifier && !dataSet->IsEmpty()) {
            event->accept();
            dataSet->Delete();
            return;
        }
        break;
    default:
        break;
    }
    // Every other key, and each case above that did not take the key, goes to the view.
    QTableView::keyPressEvent(event);
}

} // namespace corvane::ui
