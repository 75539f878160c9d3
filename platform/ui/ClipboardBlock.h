// A block of cells as spreadsheet programs put it on the clipboard and take
// it from there: rows end at a line break (LF, CR LF or CR), cells are
// separated by tabs, and a cell holding a tab, a line break or a double quote
// is written between double quotes with its quotes doubled.
//
// Reading is forgiving where spreadsheets are: rows may have different
// numbers of cells, the line break after the last row is optional, and a
// quote that opens a cell but is never closed is taken as an ordinary
// character of that cell (so one stray quote cannot swallow the rest of the
// block into a single cell).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane::ui {

using ClipboardRows = std::vector<QStringList>;

ClipboardRows ParseClipboardBlock(const QString& text);
// The rows as tab-separated text with a line break after each row.
QString WriteClipboardBlock(const ClipboardRows& rows);

} // namespace corvane::ui
