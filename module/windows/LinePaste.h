// The paste of a spreadsheet block into the lines of a document, apart from
// the window: from a cell of the line grid rightwards and downwards, each row
// of the block fills a line (the lines from the start row on, then new lines
// appended), each cell as if the user had typed it.
//
// A cell goes through what typing goes through: the characters its field
// takes and its size (a longer text is refused, not cut), the drop-down
// list's entries (by code or by text, "2" or "2:小数二位"), the code page of
// the interface, the field's set-text and checks (lookups fill their names).
// A row whose cells all pass is posted, which runs the line's own checks; a
// row with a refused cell is not kept (an existing line keeps what it held)
// and is reported with the reason for each refused cell: the message the
// check would have shown, caught instead of shown. Rows that passed stay.
// A first row whose cells are the grid's column titles is skipped, and so are
// empty rows. A read-only column inside the block is not written: its cell
// must be empty or equal what the line shows once the row is written (a
// lookup's name), else the row is refused.
#pragma once

#include "platform/ui/ClipboardBlock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace corvane {

namespace ui {
class DataSetModel;
}

// A row of the block that was not pasted: its place in the block (1-based, as the spreadsheet numbers
// it within the block), its cells as they came, and per refused cell the column's title and why.
struct TPasteFailure {
    int BlockRow = 0;
    QStringList Cells;
    std::vector<std::pair<QString, QString>> Reasons;
};

struct TPasteResult {
    int Written = 0;       // lines written (changed or added)
    int Added = 0;         // of them, new lines
    int BlankRows = 0;     // empty rows of the block, skipped
    bool TitleRow = false; // the first row held the column titles and was skipped
    int CellsBeyond = 0;   // non-empty cells right of the grid's last column, not pasted
    std::vector<TPasteFailure> Failures;
};

class TLinePaste {
public:
    // Pastes into the dataset of `model` through its columns, the block's first cell at `column`.
    TLinePaste(ui::DataSetModel& model, int column);

    // The refusal of the whole paste when the starting column cannot be written (read-only, computed or
    // past the columns); empty when the paste may go on.
    QString StartRefusal() const;
    // Rows of the block that hold data (after the title row and without empty rows).
    static int DataRows(const ui::ClipboardRows& rows);

    // Called every so many rows with the rows done and the rows in all.
    std::function<void(int done, int total)> OnProgress;

    // Pastes the rows, the first one into the line at display position `line` (past the last line: new
    // lines). The dataset's controls are disabled meanwhile; they hear one refresh at the end.
    TPasteResult Run(const ui::ClipboardRows& rows, int line);

    // The failures as a block for the clipboard: a title row (the pasted columns' titles and the reason),
    // then each refused row's cells as they came and its reasons.
    QString FailureBlock(const std::vector<TPasteFailure>& failures, int width) const;
    // The title of a column as the grid shows it.
    QString Title(int column) const;

private:
    bool IsTitleRow(const QStringList& cells) const;
    // Writes one cell into the line being edited; the reason of a refusal, or empty.
    QString WriteCell(int column, const QString& text, bool newLine);
    // Posts the line; the reason of a refusal, or empty.
    QString PostLine();

    ui::DataSetModel& m_model;
    int m_column = 0;
    // The text of the last message a check showed while the paste caught them.
    QString m_lastMessage;
};

} // namespace corvane
