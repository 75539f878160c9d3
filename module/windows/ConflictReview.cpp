/*
 * Shows a TDocumentMerge as a table dialog: one row per merge item, or, when the other user
 * deleted the document, one row per visible master field and per line of this user's version. Each
 * value is rendered through one-row copies of the window's master and line fields, so their
 * formats and get-text handlers apply. An event filter on the table turns keys into choices
 * recorded in the merge, and the row's choice cell and colours are redrawn from the merge
 * afterwards. Row indexes map straight to merge item indexes, so the table's row order must match
 * Items().
 */
#include "module/windows/ConflictReview.h"

#include "platform/dataset/DataSet.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Picks the text by the interface code page: 936 the simplified text, 950 the traditional, any
// other the English; all three are UTF-8.
QString Localised(const char* simplified, const char* traditional, const char* english) {
    const std::string& page = ui::UiCodePage();
    return QString::fromUtf8(page == "936" ? simplified : page == "950" ? traditional : english);
}

// A dataset of one row with fields like `fields` (type, size, format and get-text handler).
std::unique_ptr<data::DataSet> FormatDataSet(const std::vector<data::Field*>& fields) {
    // The single appended row is the buffer FieldText writes each value into before reading its
    // display text back.
    auto dataSet = std::make_unique<data::DataSet>("ConflictFormat");
    for (const data::Field* source : fields) {
        data::Field& field = dataSet->AddField(source->FieldName(), source->DataType(), source->Size());
        field.SetDisplayFormat(source->DisplayFormat());
        field.SetEditMask(source->EditMask());
        field.OnGetText = source->OnGetText;
    }
    dataSet->CreateDataSet();
    dataSet->Append();
    return dataSet;
}

QString FieldText(data::DataSet* format, int index, const Variant& value) {
    // Empty and null values show as an empty cell without going through the field.
    if (value.IsEmptyOrNull()) {
        return {};
    }
    // Without a format field at that index, such as a negative field or a value past the compared
    // fields, the value is shown as plain text.
    if (!format || index < 0 || index >= format->FieldCount()) {
        return ui::ToQString(VarToStr(value));
    }
    data::Field& field = format->Fields(index);
    // The value is written into the format row and read back as display text; a value the field
    // rejects on conversion ends in the catch.
    try {
        field.SetValue(value);
        return ui::ToQString(field.DisplayText());
    } catch (const std::exception&) {
        // A value the field does not take is shown as it is.
        return ui::ToQString(VarToStr(value));
    }
}

QString KeyText(const std::string& key) {
    QString text = ui::ToQString(key);
    // A tab in a key shows as a slash; e.g. a key A01, a tab, then 3 shows as A01/3.
    text.replace(QLatin1Char('\t'), QLatin1Char('/'));
    return text;
}

} // namespace

// Builds the summary, the rows and the buttons in that order; `merge` is held by reference, must
// outlive the dialog and is changed through Choose.
TfrmConflictReview::TfrmConflictReview(QWidget* parent, TDocumentMerge& merge,
                                       const std::vector<data::Field*>& masterFields,
                                       const std::vector<data::Field*>& lineFields, bool again)
    : QDialog(parent), m_merge(merge), m_masterFields(masterFields), m_lineFields(lineFields),
      m_masterFormat(FormatDataSet(masterFields)), m_lineFormat(FormatDataSet(lineFields)) {
    setObjectName(QStringLiteral("frmConflictReview"));
    setWindowTitle(Localised("对照合并", "對照合併", "Review changes"));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);

    QString summary;
    // The summary is picked by case: deleted by the other user, merged without conflicts, or with
    // ConflictCount() conflicts filled into %1.
    if (merge.TheirsDeleted()) {
        summary = Localised(
            "其他用户在您读取之后已删除这笔资料。您的资料没有遗失：按“接受”后窗口以新增状态保留您的版本，按 "
            "F12 "
            "即另存为新单据；按“取消”则保持现状。",
            "其他用戶在您讀取之後已刪除這筆資料。您的資料沒有遺失：按「接受」後視窗以新增狀態保留您的版本，按"
            " F12 "
            "即另存為新單據；按「取消」則保持現狀。",
            "Another user deleted this document after you read it. Nothing you typed is lost: Accept keeps "
            "your "
            "version in the window as a new document, which F12 saves; Cancel leaves the window as it is.");
    } else if (merge.ConflictCount() == 0) {
        summary =
            Localised("其他用户在您读取之后已保存了这笔资料。两人的更改没有冲突，已自动合并；按 Enter "
                      "接受合并，按 Esc 放弃。",
                      "其他用戶在您讀取之後已儲存了這筆資料。兩人的更改沒有衝突，已自動合併；按 Enter "
                      "接受合併，按 Esc 放棄。",
                      "Another user saved this document after you read it. Your changes do not conflict and "
                      "were merged; Enter accepts the merge, Esc gives it up.");
    } else {
        summary =
            Localised("其他用户在您读取之后已保存了这笔资料。只有一方更改的地方已自动合并；有 %1 "
                      "处两人都更改了，请逐一选择：← 采用其他用户的，→ 采用您的，空格切换，Enter "
                      "接受合并，Esc 放弃。",
                      "其他用戶在您讀取之後已儲存了這筆資料。只有一方更改的地方已自動合併；有 %1 "
                      "處兩人都更改了，請逐一選擇：← 採用其他用戶的，→ 採用您的，空白鍵切換，Enter "
                      "接受合併，Esc 放棄。",
                      "Another user saved this document after you read it. What only one of you changed was "
                      "merged; %1 places were changed by both: Left takes the other user's value, Right "
                      "yours, Space switches, Enter accepts the merge, Esc gives it up.")
                .arg(merge.ConflictCount());
    }
    // A repeated review puts its notice in front of the case text.
    if (again) {
        summary = Localised("在您对照期间其他用户又保存了一次，下面是新的对照。",
                            "在您對照期間其他用戶又儲存了一次，下面是新的對照。",
                            "The other user saved again while you were reviewing; this is the new review. ") +
                  summary;
    }
    m_summary = new QLabel(summary, this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("lstDifferences"));
    m_list->setColumnCount(colCount);
    m_list->setHorizontalHeaderLabels(
        {Localised("项目", "項目", "Item"), Localised("读取时", "讀取時", "When read"),
         Localised("其他用户", "其他用戶", "Other user"), Localised("您的", "您的", "Yours"),
         Localised("采用", "採用", "Taken")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No selection covers the rows: the marks of a conflict stay visible on the current one, whose
    // choice cell carries the focus frame.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->verticalHeader()->hide();

    // In the deleted case each row shows the other side as deleted and the taken side as this
    // user's; these rows carry no merge item, so ShowChoice and Choose return at once for them.
    if (merge.TheirsDeleted()) {
        // This user's version as a whole: the master's fields, then each line.
        const TDocumentImage& mine = merge.Mine();
        // The master's shown fields (the hidden ones are kept all the same), then each line.
        std::vector<size_t> fields;
        // Only visible master fields get a row; the index into mine.Master is also the index into
        // m_masterFields and into the master format dataset.
        for (size_t field = 0; field < mine.Master.size(); ++field) {
            if (m_masterFields[field]->Visible()) {
                fields.push_back(field);
            }
        }
        m_list->setRowCount(static_cast<int>(fields.size() + mine.Lines.size()));
        int row = 0;
        for (const size_t field : fields) {
            m_list->setItem(row, colItem,
                            new QTableWidgetItem(ui::ToQString(m_masterFields[field]->DisplayLabel())));
            // The read value comes from the merge's base only where the base has that field;
            // otherwise the cell stays empty.
            m_list->setItem(
                row, colBase,
                new QTableWidgetItem(
                    field < merge.Base().Master.size()
                        ? FieldText(m_masterFormat.get(), static_cast<int>(field), merge.Base().Master[field])
                        : QString()));
            m_list->setItem(row, colTheirs,
                            new QTableWidgetItem(Localised("（已删除）", "（已刪除）", "(deleted)")));
            m_list->setItem(row, colMine,
                            new QTableWidgetItem(FieldText(m_masterFormat.get(), static_cast<int>(field),
                                                           mine.Master[field])));
            m_list->setItem(row, colTaken, new QTableWidgetItem(Localised("您的", "您的", "Yours")));
            ++row;
        }
        for (const TDocumentImage::Line& line : mine.Lines) {
            m_list->setItem(row, colItem,
                            new QTableWidgetItem(Localised("单身 ", "單身 ", "Line ") + KeyText(line.Key)));
            // A line marked SameAsRead shows its own values as the read ones; otherwise the read
            // line is looked up by key, and a key not found leaves the cell empty.
            const TDocumentImage::Line* read = line.SameAsRead ? &line : merge.Base().FindLine(line.Key);
            m_list->setItem(row, colBase, new QTableWidgetItem(read ? LineText(read->Values) : QString()));
            m_list->setItem(row, colTheirs,
                            new QTableWidgetItem(Localised("（已删除）", "（已刪除）", "(deleted)")));
            m_list->setItem(row, colMine, new QTableWidgetItem(LineText(line.Values)));
            m_list->setItem(row, colTaken, new QTableWidgetItem(Localised("您的", "您的", "Yours")));
            ++row;
        }
    } else {
        // Row i shows Items()[i], which ItemOfRow relies on.
        m_list->setRowCount(static_cast<int>(merge.Items().size()));
        for (size_t i = 0; i < merge.Items().size(); ++i) {
            const TMergeItem& item = merge.Items()[i];
            const int row = static_cast<int>(i);
            // A negative Field means the row compares a whole line, whose values are shown joined.
            const bool whole = item.Field < 0;
            Variant base = item.Base;
            // For a whole line the read values come from the merge's base, packed into an array
            // that ValueText unpacks; Null, when the base has no such line, shows as (none).
            if (whole && item.Line >= 0) {
                const TMergeLine& line = merge.Lines()[static_cast<size_t>(item.Line)];
                const std::vector<Variant>* read = merge.BaseValues(line);
                base = read ? VarArrayOf(*read) : Variant::Null();
            }
            m_list->setItem(row, colItem, new QTableWidgetItem(ItemText(item)));
            m_list->setItem(row, colBase, new QTableWidgetItem(ValueText(item, base, whole)));
            m_list->setItem(row, colTheirs, new QTableWidgetItem(ValueText(item, item.Theirs, whole)));
            m_list->setItem(row, colMine, new QTableWidgetItem(ValueText(item, item.Mine, whole)));
            // The choice cell starts empty and is filled by ShowChoice right after, from the
            // item's Chosen side.
            m_list->setItem(row, colTaken, new QTableWidgetItem());
            ShowChoice(row);
        }
    }
    // The keyboard starts on the first conflict, else on the first row (before the columns measure
    // their contents, which a move of the current cell would make them do again).
    int first = 0;
    // Example: items auto, auto, conflict, conflict start the keyboard on row 2; with no conflict
    // it starts on row 0.
    if (!merge.TheirsDeleted()) {
        for (size_t i = 0; i < merge.Items().size(); ++i) {
            if (merge.Items()[i].Conflict) {
                first = static_cast<int>(i);
                break;
            }
        }
    }
    // An empty table gets no current cell.
    if (m_list->rowCount() > 0) {
        m_list->setCurrentCell(first, colTaken);
    }
    // The three values share the width; a long line is cut in its cell and shown whole as its tip.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Only the three value columns get tips; every cell of them was set above in both
        // branches, so item() is not null here.
        for (int column = colBase; column <= colMine; ++column) {
            QTableWidgetItem* cell = m_list->item(row, column);
            cell->setToolTip(cell->text());
        }
    }
    QHeaderView* header = m_list->horizontalHeader();
    header->setStretchLastSection(false);
    // The item and choice columns size to their contents and the three value columns share the
    // rest of the width.
    header->setSectionResizeMode(colItem, QHeaderView::ResizeToContents);
    for (int column = colBase; column <= colMine; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    header->setSectionResizeMode(colTaken, QHeaderView::ResizeToContents);
    // Row heights follow their contents.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list, 1);
    // The filter catches Left, Right, Space and Enter before the table handles them.
    m_list->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(this);
    m_accept = buttons->addButton(Localised("接受", "接受", "Accept"), QDialogButtonBox::AcceptRole);
    m_accept->setObjectName(QStringLiteral("btnAccept"));
    // Accept is the default button; Enter on the table is also caught by the filter and accepts.
    m_accept->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(Localised("取消", "取消", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Focus starts in the table so the keys work at once.
    m_list->setFocus();
}

TfrmConflictReview::~TfrmConflictReview() = default;

QString TfrmConflictReview::ItemText(const TMergeItem& item) const {
    if (item.Line < 0) {
        return ui::ToQString(m_masterFields[static_cast<size_t>(item.Field)]->DisplayLabel());
    }
    const TMergeLine& line = m_merge.Lines()[static_cast<size_t>(item.Line)];
    QString text = Localised("单身 ", "單身 ", "Line ") + KeyText(line.Key);
    if (item.Field >= 0) {
        return text + QStringLiteral(" ") +
               ui::ToQString(m_lineFields[static_cast<size_t>(item.Field)]->DisplayLabel());
    }
    QString what;
    // Maps a change to one of the three texts, or to null for any other value, which leaves that
    // side out.
    const auto change = [](TLineChange change, const char* added, const char* deleted, const char* changed) {
        return change == TLineChange::Added     ? added
               : change == TLineChange::Deleted ? deleted
               : change == TLineChange::Changed ? changed
                                                : nullptr;
    };
    // The same code-page choice as Localised, made once here because the lambda takes raw UTF-8
    // pointers.
    const std::string& page = ui::UiCodePage();
    const bool simplified = page == "936";
    const bool traditional = page == "950";
    std::vector<QString> parts;
    if (const char* theirs = change(line.TheirChange,
                                    simplified    ? "其他用户新增"
                                    : traditional ? "其他用戶新增"
                                                  : "added by the other user",
                                    simplified    ? "其他用户删除"
                                    : traditional ? "其他用戶刪除"
                                                  : "deleted by the other user",
                                    simplified    ? "其他用户更改"
                                    : traditional ? "其他用戶更改"
                                                  : "changed by the other user")) {
        parts.push_back(QString::fromUtf8(theirs));
    }
    if (const char* mine = change(line.MyChange,
                                  simplified    ? "您新增"
                                  : traditional ? "您新增"
                                                : "added by you",
                                  simplified    ? "您删除"
                                  : traditional ? "您刪除"
                                                : "deleted by you",
                                  simplified    ? "您更改"
                                  : traditional ? "您更改"
                                                : "changed by you")) {
        parts.push_back(QString::fromUtf8(mine));
    }
    // A line whose key differs from the key it had when read also names the old key.
    if (line.Key != line.ReadKey) {
        parts.push_back(Localised("原序号 ", "原序號 ", "was ") + KeyText(line.ReadKey));
    }
    // Parts are joined with a comma, e.g. changed by the other user, was 2.
    for (const QString& part : parts) {
        what += (what.isEmpty() ? QString() : Localised("，", "，", ", ")) + part;
    }
    return text + QStringLiteral(" — ") + what;
}

// Joins a line's display values with a slash between spaces, skipping hidden fields and empty
// values; e.g. visible values A, null, 5 give A / 5. Values past the known fields are kept and
// shown as plain text by FieldText.
QString TfrmConflictReview::LineText(const std::vector<Variant>& values) const {
    QString text;
    // The fields the line grid shows; the hidden ones (user-defined fields not in use) would only crowd it.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i < m_lineFields.size() && !m_lineFields[i]->Visible()) {
            continue;
        }
        const QString value = FieldText(m_lineFormat.get(), static_cast<int>(i), values[i]);
        if (!value.isEmpty()) {
            text += (text.isEmpty() ? QString() : QStringLiteral(" / ")) + value;
        }
    }
    return text;
}

// A whole line arrives as a variant array and is shown by LineText; anything not an array, such as
// the Null of a missing line, shows as (none). A single field is rendered through the master or
// line format at the item's Field index.
QString TfrmConflictReview::ValueText(const TMergeItem& item, const Variant& value, bool lineAsWhole) const {
    if (lineAsWhole) {
        if (!value.IsArray()) {
            return Localised("（无）", "（無）", "(none)");
        }
        std::vector<Variant> values;
        for (int at = value.LowBound(); at <= value.HighBound(); ++at) {
            values.push_back(value.At(at));
        }
        return LineText(values);
    }
    data::DataSet* format = item.Line < 0 ? m_masterFormat.get() : m_lineFormat.get();
    return FieldText(format, item.Field, value);
}

// Writes the taken side into the choice cell, bold for a conflict and prefixed with merged
// otherwise, and colours the row: a conflict pink with the chosen side's cell yellow, any other
// row with no background.
void TfrmConflictReview::ShowChoice(int row) {
    if (m_merge.TheirsDeleted() || row < 0 || row >= m_list->rowCount()) {
        return;
    }
    const TMergeItem& item = m_merge.Items()[ItemOfRow(row)];
    const QString side = item.Chosen == TMergeSide::Mine ? Localised("您的", "您的", "Yours")
                                                         : Localised("其他用户", "其他用戶", "Other user's");
    QTableWidgetItem* taken = m_list->item(row, colTaken);
    taken->setText(item.Conflict ? side : Localised("自动：", "自動：", "merged: ") + side);
    QFont font = taken->font();
    font.setBold(item.Conflict);
    taken->setFont(font);
    // A conflict is marked, and the side it takes stands out.
    const QColor conflict(255, 228, 225);
    const QColor chosen(255, 243, 176);
    for (int column = 0; column < colCount; ++column) {
        QTableWidgetItem* cell = m_list->item(row, column);
        QColor colour;
        if (item.Conflict) {
            colour = conflict;
            if ((column == colTheirs && item.Chosen == TMergeSide::Theirs) ||
                (column == colMine && item.Chosen == TMergeSide::Mine)) {
                colour = chosen;
            }
        }
        cell->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
}

// Records the side in the merge, then redraws the row from the merge's state, so the cell shows
// what the merge kept.
void TfrmConflictReview::Choose(int row, TMergeSide side) {
    if (m_merge.TheirsDeleted() || row < 0 || row >= m_list->rowCount()) {
        return;
    }
    m_merge.Choose(ItemOfRow(row), side);
    ShowChoice(row);
}

bool TfrmConflictReview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys act on the current row; Up and Down fall through to the table.
        const int row = m_list->currentRow();
        switch (key->key()) {
        case Qt::Key_Left:
            // Each choice runs inside ui::RunGuarded.
            ui::RunGuarded([&] { Choose(row, TMergeSide::Theirs); });
            return true;
        case Qt::Key_Right:
            ui::RunGuarded([&] { Choose(row, TMergeSide::Mine); });
            return true;
        case Qt::Key_Space:
            // The side is read before switching; Space is consumed even without a current row or
            // when the document was deleted.
            if (row >= 0 && !m_merge.TheirsDeleted()) {
                const TMergeSide now = m_merge.Items()[ItemOfRow(row)].Chosen;
                ui::RunGuarded(
                    [&] { Choose(row, now == TMergeSide::Mine ? TMergeSide::Theirs : TMergeSide::Mine); });
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter and Return accept the dialog, whichever cell is current.
            accept();
            return true;
        default:
            break;
        }
    }
    // Other keys and events go on to the base filter, so the table keeps its own handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace corvane
