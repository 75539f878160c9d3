#include "platform/ui/ClipboardBlock.h"

namespace corvane::ui {

namespace {

bool IsLineBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// The position after the line break at `pos` (CR LF counts as one).
qsizetype AfterLineBreak(const QString& text, qsizetype pos) {
    if (text[pos] == QLatin1Char('\r') && pos + 1 < text.size() && text[pos + 1] == QLatin1Char('\n')) {
        return pos + 2;
    }
    return pos + 1;
}

// Reads a quoted cell starting at the quote at `pos`: its text, and the position after the closing
// quote; false when the quote is never closed.
bool ReadQuoted(const QString& text, qsizetype pos, QString& cell, qsizetype& end) {
    QString value;
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('"')) {
            value += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
            value += QLatin1Char('"');
            ++i;
            continue;
        }
        cell = value;
        end = i + 1;
        return true;
    }
    return false;
}

} // namespace

ClipboardRows ParseClipboardBlock(const QString& text) {
    ClipboardRows rows;
    QStringList row;
    qsizetype pos = 0;
    while (pos < text.size()) {
        QString cell;
        qsizetype end = pos;
        if (text[pos] == QLatin1Char('"') && ReadQuoted(text, pos, cell, end)) {
            // What follows the closing quote up to the cell's end belongs to the cell, as typed.
            while (end < text.size() && text[end] != QLatin1Char('\t') && !IsLineBreak(text[end])) {
                cell += text[end++];
            }
        } else {
            while (end < text.size() && text[end] != QLatin1Char('\t') && !IsLineBreak(text[end])) {
                cell += text[end++];
            }
        }
        row << cell;
        if (end >= text.size()) {
            pos = end;
            break;
        }
        if (text[end] == QLatin1Char('\t')) {
            pos = end + 1;
            if (pos >= text.size()) {
                row << QString();
            }
            continue;
        }
        rows.push_back(row);
        row.clear();
        pos = AfterLineBreak(text, end);
    }
    if (!row.isEmpty()) {
        rows.push_back(row);
    }
    return rows;
}

QString WriteClipboardBlock(const ClipboardRows& rows) {
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0) {
                text += QLatin1Char('\t');
            }
            const QString& cell = row[i];
            const bool quoted = cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
                                cell.contains(QLatin1Char('\r')) || cell.startsWith(QLatin1Char('"'));
            if (quoted) {
                QString escaped = cell;
                escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
                text += QLatin1Char('"') + escaped + QLatin1Char('"');
            } else {
                text += cell;
            }
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace corvane::ui
