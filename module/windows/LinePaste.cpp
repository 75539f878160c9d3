/*
 * Drives a paste of clipboard rows into a dataset through a grid model. Run walks the rows and
 * appends or edits one line per non-blank row. It sends each cell within the grid through
 * WriteCell, checks the set-aside read-only cells against what the line shows, and then posts
 * through PostLine. Refusals are gathered as text: a message responder installed by Run stores
 * each shown message in m_lastMessage, WriteCell and PostLine hand that text back when a check
 * aborts, and any refusal cancels the line. RefusalText builds the paste's own reasons in the
 * interface's language, and FailureBlock turns the collected failures back into a clipboard block
 * with a reason column.
 */
#include "module/windows/LinePaste.h"

#include "platform/dataset/ControlsDisabled.h"
#include "platform/dataset/DataSet.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <algorithm>

namespace corvane {

namespace {

// The kinds of text RefusalText builds; Reason is not a refusal but the heading of the reason
// column that FailureBlock adds.
enum class Refusal { NotInList, NotTaken, TooLong, ReadOnlyDiffers, ReadOnlyStart, Refused, Reason };

// The reasons of the paste itself, in the language of the interface code page. %1 the cell's text,
// %2 the column's title, %3 a detail.
QString RefusalText(Refusal refusal, const QString& text, const QString& title, const QString& detail = {}) {
    // Code page 936 selects the simplified texts, 950 the traditional ones, and any other page the
    // English ones.
    const std::string& page = ui::UiCodePage();
    const bool simplified = page == "936";
    const bool traditional = page == "950";
    QString pattern;
    switch (refusal) {
    case Refusal::NotInList:
        pattern = simplified    ? QStringLiteral("“%1”不是“%2”的选项（%3）")
                  : traditional ? QStringLiteral("「%1」不是「%2」的選項（%3）")
                                : QStringLiteral("\"%1\" is not one of the choices of \"%2\" (%3)");
        break;
    case Refusal::NotTaken:
        pattern = simplified    ? QStringLiteral("“%2”不接受“%1”（只能输入数字）")
                  : traditional ? QStringLiteral("「%2」不接受「%1」（只能輸入數字）")
                                : QStringLiteral("\"%2\" does not take \"%1\" (digits only)");
        break;
    case Refusal::TooLong:
        pattern = simplified    ? QStringLiteral("“%1”超过“%2”的长度（%3 字节）")
                  : traditional ? QStringLiteral("「%1」超過「%2」的長度（%3 位元組）")
                                : QStringLiteral("\"%1\" is longer than \"%2\" holds (%3 bytes)");
        break;
    case Refusal::ReadOnlyDiffers:
        pattern = simplified    ? QStringLiteral("“%2”不能修改：此行带出“%3”，贴上的是“%1”")
                  : traditional ? QStringLiteral("「%2」不能修改：此行帶出「%3」，貼上的是「%1」")
                                : QStringLiteral("\"%2\" cannot be changed: the line shows \"%3\", the block \"%1\"");
        break;
    case Refusal::ReadOnlyStart:
        pattern = simplified    ? QStringLiteral("“%2”是只读栏位，不能贴上。请从可输入的栏位开始贴上。")
                  : traditional ? QStringLiteral("「%2」是唯讀欄位，不能貼上。請從可輸入的欄位開始貼上。")
                                : QStringLiteral("\"%2\" is read-only and takes no paste. Start the paste in a "
                                                 "column that takes input.");
        break;
    case Refusal::Refused:
        pattern = simplified    ? QStringLiteral("“%2”拒绝了“%1”")
                  : traditional ? QStringLiteral("「%2」拒絕了「%1」")
                                : QStringLiteral("\"%2\" refused \"%1\"");
        break;
    case Refusal::Reason:
        pattern = simplified ? QStringLiteral("原因") : traditional ? QStringLiteral("原因") : QStringLiteral("Reason");
        break;
    }
    // Each pattern names only the pieces it needs: %1, %2 and %3 are put in where they stand.
    QString result;
    // Substitution is done by hand in a single pass, so a %1 to %3 inside an inserted piece is
    // copied as it is and never replaced again, and a pattern may leave a marker out. Example: the
    // pattern "%2" refused "%1" with text abc and title Qty gives "Qty" refused "abc". A '%'
    // followed by anything but 1 to 3 stays as it is.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('3')) {
            const char which = pattern[i + 1].toLatin1();
            result += which == '1' ? text : which == '2' ? title : detail;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

// A row is blank when every cell is empty after trimming; a row with no cells counts as blank too,
// since all_of holds on an empty range.
bool IsBlank(const QStringList& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

// The words a check-box cell takes for checked and unchecked, beside the column's own values.
bool IsCheckedWord(const QString& text) {
    // Compared ignoring case, so y, true and True all count as checked; WriteCell treats every
    // other word as unchecked.
    static const QStringList words = {QStringLiteral("Y"), QStringLiteral("T"), QStringLiteral("1"),
                                      QStringLiteral("TRUE")};
    return words.contains(text, Qt::CaseInsensitive);
}

} // namespace

// Keeps a reference to the model, so the model must outlive this object.
TLinePaste::TLinePaste(ui::DataSetModel& model, int column) : m_model(model), m_column(column) {}

QString TLinePaste::Title(int column) const {
    return m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString TLinePaste::StartRefusal() const {
    // The start column must lie inside the grid and be modifiable; when it lies outside, the
    // message is built with an empty title.
    if (m_column < 0 || m_column >= m_model.columnCount() || !m_model.CanModify(m_column)) {
        return RefusalText(Refusal::ReadOnlyStart, {}, m_column >= 0 && m_column < m_model.columnCount() ? Title(m_column) : QString());
    }
    return {};
}

int TLinePaste::DataRows(const ui::ClipboardRows& rows) {
    // Counts every row with at least one non-blank cell; it does not test for a title row.
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const QStringList& row) { return !IsBlank(row); }));
}

// A row is the title row only when each non-empty cell that lands on a grid column equals that
// column's title, trimmed and ignoring case, and at least one such cell exists. Empty cells and
// cells right of the last column are passed over, so a row of only empty cells is never a title
// row.
bool TLinePaste::IsTitleRow(const QStringList& cells) const {
    bool matched = false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString cell = cells[i].trimmed();
        const int column = m_column + static_cast<int>(i);
        if (cell.isEmpty() || column >= m_model.columnCount()) {
            continue;
        }
        if (cell.compare(Title(column).trimmed(), Qt::CaseInsensitive) != 0) {
            return false;
        }
        matched = true;
    }
    return matched;
}

// Expects column to index the grid's columns and to have a field: the settings are indexed and the
// field is used without range or null tests.
QString TLinePaste::WriteCell(int column, const QString& cellText, bool newLine) {
    const ui::GridColumn& settings = m_model.Columns()[static_cast<size_t>(column)];
    data::Field* field = m_model.FieldOf(column);
    const QString title = Title(column);
    QString text = cellText.trimmed();
    // On an existing line an empty cell is not skipped: it goes on through validation and set-text
    // with empty text.
    if (text.isEmpty() && newLine) {
        // A new line keeps its defaults where the block has nothing.
        return {};
    }
    if (!text.isEmpty() && !settings.PickList.isEmpty()) {
        // A drop-down cell takes an entry by its code or by its text.
        QString chosen;
        QStringList shown;
        for (const QString& item : settings.PickList) {
            // With MapList each item is text, tab, code: the text is what comes before the first
            // tab and the code is everything after it; otherwise the item is both. Example: for
            // the item Two, tab, 2, both 2 and two choose the code 2.
            const QString itemText = settings.MapList ? item.section(QLatin1Char('\t'), 0, 0) : item;
            const QString code = settings.MapList ? item.section(QLatin1Char('\t'), 1) : item;
            shown << itemText;
            // The code is compared untrimmed and the text trimmed, both ignoring case; a later
            // matching item replaces an earlier one.
            if (text.compare(code, Qt::CaseInsensitive) == 0 || text.compare(itemText.trimmed(), Qt::CaseInsensitive) == 0) {
                chosen = code;
            }
        }
        // An item whose code is empty also ends here, as does text that matches no item; the
        // reason lists every item's shown text, joined by commas.
        if (chosen.isEmpty()) {
            return RefusalText(Refusal::NotInList, text, title, shown.join(QStringLiteral(", ")));
        }
        text = chosen;
    } else if (!text.isEmpty() && settings.Editor == ui::CellEditor::CheckBox) {
        // Text equal to the column's checked value or to a checked word counts as checked;
        // anything else, even a word meant as unchecked, gives the unchecked value. A Boolean
        // field gets True or False, and any other field type gets the column's own values.
        const bool checked = text.compare(settings.CheckedValue, Qt::CaseInsensitive) == 0 || IsCheckedWord(text);
        if (field->DataType() == data::FieldType::Boolean) {
            text = checked ? QStringLiteral("True") : QStringLiteral("False");
        } else {
            text = checked ? settings.CheckedValue : settings.UncheckedValue;
        }
    }
    ui::FieldInputValidator rules;
    rules.SetField(field);
    // validate works on a copy, so the text set later is the text from before validation, whatever
    // validate does to its argument.
    QString checked = text;
    int pos = 0;
    if (rules.validate(checked, pos) == QValidator::Invalid) {
        // For invalid text the reasons are tried in order: a character the field cannot take, then
        // too many bytes, then the digits-only reason.
        const QString refused = rules.TakeRefusedCharacter();
        if (!refused.isEmpty()) {
            // The message that typing shows names the character and the column.
            ui::ShowUnencodable(refused, ui::ToQString(field->DisplayLabel()));
            // Returns whatever m_lastMessage holds after the message is shown; inside Run, the
            // responder has put that message's text there.
            return m_lastMessage;
        }
        // The text is too long when cutting it to the field's byte limit changes it: with a limit
        // of 10, a 12-byte text is refused and never stored cut. A limit of 0 skips this test.
        if (rules.MaxBytes() > 0 && ui::CutToBytes(text, rules.MaxBytes()) != text) {
            return RefusalText(Refusal::TooLong, text, title, QString::number(rules.MaxBytes()));
        }
        return RefusalText(Refusal::NotTaken, text, title);
    }
    // Cleared so that only a message shown during this set-text becomes the reason, not one left
    // behind by an earlier cell.
    m_lastMessage.clear();
    try {
        field->SetText(ui::TypedText(text, *field));
    } catch (const EAbort&) {
        // An abort that left no caught message falls back to the generic refused text.
        return m_lastMessage.isEmpty() ? RefusalText(Refusal::Refused, text, title) : m_lastMessage;
    } catch (const std::exception& error) {
        return ui::ToQString(error.what());
    }
    return {};
}

// Posting runs the line's own checks; as in WriteCell, an abort's reason is the message caught
// meanwhile, which stays empty if the abort showed none.
QString TLinePaste::PostLine() {
    data::DataSet& lines = *m_model.DataSet();
    m_lastMessage.clear();
    try {
        lines.Post();
        return {};
    } catch (const EAbort&) {
        return m_lastMessage;
    } catch (const std::exception& error) {
        return ui::ToQString(error.what());
    }
}

TPasteResult TLinePaste::Run(const ui::ClipboardRows& rows, int line) {
    TPasteResult result;
    data::DataSet& lines = *m_model.DataSet();
    // The checks' messages become the reasons of the rows they refuse; a question is answered as
    // its default button would be.
    const ui::ScopedMessageResponder catcher([this](const ui::MessageDialogRequest& request) {
        m_lastMessage = request.Text;
        return ui::PressDefaultButton(request);
    });
    // The controls stay disabled for the whole loop and the guard lasts until Run returns.
    const data::ControlsDisabled quiet(lines);
    // Brings the dataset to browse state before the first Append or Edit.
    lines.CheckBrowseMode();
    size_t first = 0;
    if (!rows.empty() && IsTitleRow(rows.front())) {
        result.TitleRow = true;
        first = 1;
    }
    // The progress total leaves out a skipped title row but counts blank rows; with no rows it is
    // 0.
    const int total = static_cast<int>(rows.size() - first);
    int done = 0;
    for (size_t r = first; r < rows.size(); ++r, ++done) {
        // Reported at rows 0, 50, 100 and so on of the rows after the title, blank ones included,
        // and once more with the total at the end.
        if (OnProgress && done % 50 == 0) {
            OnProgress(done, total);
        }
        const QStringList& cells = rows[r];
        if (IsBlank(cells)) {
            ++result.BlankRows;
            continue;
        }
        const bool newLine = line >= static_cast<int>(lines.ViewSize());
        if (newLine) {
            lines.Append();
        } else {
            lines.SetRecNo(line + 1);
            lines.Edit();
        }
        TPasteFailure failure;
        // BlockRow counts the title row too, so it matches the row's place in the block as copied:
        // with a title row, the first data row is 2.
        failure.BlockRow = static_cast<int>(r) + 1;
        failure.Cells = cells;
        std::vector<std::pair<int, QString>> readOnly;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const int column = m_column + static_cast<int>(i);
            if (column >= m_model.columnCount()) {
                // Only non-empty cells past the last column are counted; they are never written.
                result.CellsBeyond += cells[i].trimmed().isEmpty() ? 0 : 1;
                continue;
            }
            if (!m_model.CanModify(column)) {
                // Read-only cells are set aside untested until the writable cells are written,
                // since writing those can fill what a read-only column shows.
                readOnly.emplace_back(column, cells[i].trimmed());
                continue;
            }
            const QString reason = WriteCell(column, cells[i], newLine);
            if (!reason.isEmpty()) {
                failure.Reasons.emplace_back(Title(column), reason);
            }
        }
        // Checked only when every written cell passed; the shown text is trimmed, and an empty
        // block cell always passes. Example: Widget in the block passes against a line showing
        // Widget with a trailing space, but against Gadget it is refused with Gadget as the
        // detail.
        if (failure.Reasons.empty()) {
            for (const auto& [column, text] : readOnly) {
                const data::Field* field = m_model.FieldOf(column);
                const QString shown = field ? ui::ToQString(field->DisplayText()).trimmed() : QString();
                if (!text.isEmpty() && text != shown) {
                    failure.Reasons.emplace_back(Title(column), RefusalText(Refusal::ReadOnlyDiffers, text, Title(column), shown));
                }
            }
        }
        if (failure.Reasons.empty()) {
            // Posted only when no cell was refused; a post refusal belongs to no column, so its
            // title is empty.
            const QString reason = PostLine();
            if (!reason.isEmpty()) {
                failure.Reasons.emplace_back(QString(), reason);
            }
        }
        if (!failure.Reasons.empty()) {
            // A refused row leaves no trace: a new line goes, an existing one keeps what it held.
            lines.Cancel();
            result.Failures.push_back(std::move(failure));
            // A cancelled append leaves the view's size as it was, so line still points past the
            // end and the next row appends again. A refused existing line is passed over, so the
            // next row goes to the line after it.
            if (!newLine) {
                ++line;
            }
            continue;
        }
        ++result.Written;
        // Added counts the appended lines among those written.
        result.Added += newLine ? 1 : 0;
        ++line;
    }
    if (OnProgress) {
        OnProgress(total, total);
    }
    return result;
}

// The header row holds width titles, empty for positions past the grid, plus the reason heading.
// Each failure's cells are padded with empty cells up to width and followed by its reasons joined
// with "; ", without their column titles.
QString TLinePaste::FailureBlock(const std::vector<TPasteFailure>& failures, int width) const {
    ui::ClipboardRows rows;
    QStringList titles;
    for (int i = 0; i < width; ++i) {
        titles << (m_column + i < m_model.columnCount() ? Title(m_column + i) : QString());
    }
    titles << RefusalText(Refusal::Reason, {}, {});
    rows.push_back(titles);
    for (const TPasteFailure& failure : failures) {
        QStringList cells = failure.Cells;
        while (cells.size() < width) {
            cells << QString();
        }
        QStringList reasons;
        for (const auto& [title, reason] : failure.Reasons) {
            reasons << reason;
        }
        cells << reasons.join(QStringLiteral("; "));
        rows.push_back(cells);
    }
    return ui::WriteClipboardBlock(rows);
}

} // namespace corvane
