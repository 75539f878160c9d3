/*
 * Reads an .xlsx workbook for tests by running an openpyxl script in a child Python process and
 * parsing the JSON it prints into Workbook, WorkbookSheet and WorkbookCell values. The script has
 * two modes. "full" reads every cell that has a value or a comment, with its number format, font,
 * colour and note, plus each custom column width. "outline" reads only values: those of the first
 * `head` rows, and those of the final row when it is also the last row holding a value. If the
 * process fails, the result carries only Error, holding the interpreter's standard error.
 */
#include "tests/support/WorkbookReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace corvane::test {

namespace {

// Prints the workbook as JSON: [{name, rows, cells: [[row, column, type, value, format, bold, italic,
// underline, strike, font, size, colour, note]], widths: {column: width}}].
constexpr const char* kScript = R"PY(
import json, sys
import openpyxl
path, mode, head = sys.argv[1], sys.argv[2], int(sys.argv[3])
full = mode == "full"
book = openpyxl.load_workbook(path, read_only=not full)
sheets = []
def kind(v):
    if v is None: return ""
    if isinstance(v, bool): return "b"
    if isinstance(v, (int, float)): return "n"
    return "s"
for sheet in book.worksheets:
    cells = []
    rows = 0
    last = None
    for r, row in enumerate(sheet.iter_rows(), start=1):
        if any(c.value is not None for c in row):
            rows = r
        if full or r <= head:
            for c in row:
                if c.value is None and not full: continue
                if full and c.value is None and c.comment is None: continue
                f = c.font
                colour = ""
                if full and f is not None and f.color is not None and f.color.type == "rgb":
                    colour = f.color.rgb
                cells.append([r, c.column, kind(c.value), c.value if not isinstance(c.value, bool) else int(c.value),
                              c.number_format if full else "",
                              bool(f.b) if full else False, bool(f.i) if full else False,
                              bool(f.u) if full else False, bool(f.strike) if full else False,
                              (f.name or "") if full else "", float(f.sz or 0) if full else 0.0, colour,
                              c.comment.text if full and c.comment is not None else ""])
        else:
            last = (r, row)
    if last is not None and last[0] == rows:
        for c in last[1]:
            if c.value is not None:
                cells.append([last[0], c.column, kind(c.value), c.value, "", False, False, False, False, "", 0.0, "", ""])
    widths = {}
    if full:
        for dim in sheet.column_dimensions.values():
            if dim.customWidth and dim.width:
                for col in range(dim.min, dim.max + 1):
                    widths[str(col)] = dim.width
    sheets.append({"name": sheet.title, "rows": rows, "cells": cells, "widths": widths})
json.dump(sheets, sys.stdout)
)PY";

// Mode and head travel to the script as its arguments. The call waits up to 600000 ms (ten
// minutes) for the script to finish.
Workbook Run(const std::string& path, const char* mode, int head) {
    Workbook book;
    QProcess python;
    // Debian's interpreter, which has the reader package; another python3 on the path may not.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(kScript),
                                             QString::fromStdString(path), QString::fromLatin1(mode),
                                             QString::number(head)});
    // A failed start, a timeout and a non-zero exit code all give a Workbook whose only content is
    // Error.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        book.Error = "reader failed: " + python.readAllStandardError().toStdString();
        return book;
    }
    // Output that is not a JSON array reads as an empty array, giving no sheets and no Error.
    const QJsonDocument json = QJsonDocument::fromJson(python.readAllStandardOutput());
    for (const QJsonValue& sheetValue : json.array()) {
        const QJsonObject sheet = sheetValue.toObject();
        WorkbookSheet& read = book.Sheets.emplace_back();
        read.Name = sheet.value(QStringLiteral("name")).toString().toStdString();
        read.Rows = sheet.value(QStringLiteral("rows")).toInt();
        const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
        for (auto width = widths.begin(); width != widths.end(); ++width) {
            // JSON object keys are text, so column numbers such as "3" are turned back into ints
            // here.
            read.Widths[width.key().toInt()] = width.value().toDouble();
        }
        for (const QJsonValue& cellValue : sheet.value(QStringLiteral("cells")).toArray()) {
            // Positions follow the script's cell layout: row, column, type, value, format, bold,
            // italic, underline, strike, font, size, colour, note.
            const QJsonArray c = cellValue.toArray();
            WorkbookCell cell;
            cell.Type = c[2].toString().toStdString();
            // Only "s" cells keep text. Numbers and types "b" and "" are read as doubles; the
            // script gives booleans in the head rows as 0 or 1, and a cell kept only for its
            // comment has a null value, which reads as 0.
            if (cell.Type == "s") {
                cell.Text = c[3].toString().toStdString();
            } else {
                cell.Number = c[3].toDouble();
            }
            cell.NumberFormat = c[4].toString().toStdString();
            cell.Bold = c[5].toBool();
            cell.Italic = c[6].toBool();
            cell.Underline = c[7].toBool();
            cell.StrikeOut = c[8].toBool();
            cell.FontName = c[9].toString().toStdString();
            cell.FontSize = c[10].toDouble();
            cell.Colour = c[11].toString().toStdString();
            cell.Note = c[12].toString().toStdString();
            // Keyed by the 1-based row and column that openpyxl reports.
            read.Cells[{c[0].toInt(), c[1].toInt()}] = std::move(cell);
        }
    }
    return book;
}

} // namespace

// A position never read returns one shared default cell. Callers can then test its fields without
// first checking whether the cell exists.
const WorkbookCell& WorkbookSheet::At(int row, int column) const {
    static const WorkbookCell empty;
    const auto found = Cells.find({row, column});
    return found == Cells.end() ? empty : found->second;
}

Workbook ReadWorkbook(const std::string& path) {
    return Run(path, "full", 0);
}

// For example, with head 2 on a sheet whose values end on its final row 900, this returns rows 1–2
// and row 900, with format and font fields left blank.
Workbook ReadWorkbookOutline(const std::string& path, int head) {
    return Run(path, "outline", head);
}

} // namespace corvane::test
