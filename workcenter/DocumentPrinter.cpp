/*
 * Builds a printable document from the company-data answer for a report program and sends it to a
 * preview, a printer, a PDF file or page images. LoadPrintedDocument checks the answer's status.
 * It then fills a PrintedDocument with the company name, title, a printed-by line, the master's
 * labelled fields and the line table, choosing and labelling columns through Labels and
 * PrintedColumns. DocumentHtml turns that structure into HTML, which QTextDocument lays out for
 * PrintDocument, WritePdf and WritePageImages. DocumentPrinter::Serve loads the document and may
 * replace its fields and lines with the requesting window's view; it then writes PdfFile when set,
 * or else runs the preview or print dialog.
 */
#include "workcenter/DocumentPrinter.h"

#include "contracts/HostDataContract.h"
#include "platform/suite/DateUtils.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"
#include "platform/variant/VarElements.h"
#include "workcenter/GifWriter.h"
#include "workcenter/WorkCenterText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QWidget>

#include <set>

namespace corvane::host {

namespace {

// Stamp columns are not part of a printed document.
const std::set<std::string> kStampColumns = {"MODI_DATE", "MODIFIER", "CREATE_DATE", "USR_GROUP",
                                             "CREATOR",   "COMPANY",  "FLAG"};

// Each element of the array as text, in array order.
std::vector<std::string> Texts(const Variant& array) {
    std::vector<std::string> texts;
    for (const Variant& value : VarArrayElements(array)) {
        texts.push_back(VarToStr(value));
    }
    return texts;
}

// Doubles go through FloatToStr; empty or null values print as nothing.
std::string CellText(const Variant& value) {
    if (value.Type() == VarType::Double) {
        return FloatToStr(value.ToDouble());
    }
    return value.IsEmptyOrNull() ? std::string() : VarToStr(value);
}

// Labelled fields of a table in dictionary order: (field, label).
std::vector<std::pair<std::string, std::string>> Labels(Session& session, const std::string& table) {
    std::vector<std::pair<std::string, std::string>> labels;
    // The answer's first element holds the field dictionary rows for the table; each row is read
    // as field, label and English label.
    const Variant answer = CompanyData(session, contract::hostdata::CatalogueRows,
                                       {Variant("check"), Variant("ADMMD/03"), VarArrayOf({Variant(table)})});
    const bool english = session.UICodePage == "437";
    for (const Variant& row : VarArrayElements(answer.At(answer.LowBound()))) {
        const std::vector<std::string> cells = Texts(row);
        if (cells.size() < 3) {
            continue;
        }
        // Under code page "437" a non-empty English label wins; otherwise the label is converted
        // for the interface code page, and an empty result falls back to the field name.
        const std::string label = english && !cells[2].empty() ? cells[2] : ForInterface(cells[1], session.UICodePage);
        labels.emplace_back(UpperCase(cells[0]), label.empty() ? cells[0] : label);
    }
    return labels;
}

// The columns of a row to print: labelled ones in dictionary order, or all but the stamps,
// the user-defined fields and the skipped ones.
std::vector<std::pair<int, std::string>> PrintedColumns(const std::vector<std::string>& names,
                                                        const std::vector<std::pair<std::string, std::string>>& labels,
                                                        const std::set<std::string>& skipped) {
    std::vector<std::pair<int, std::string>> columns;
    // Matches case-insensitively and returns the first column with that name, or -1.
    const auto columnOf = [&](const std::string& name) {
        for (size_t col = 0; col < names.size(); ++col) {
            if (SameText(names[col], name)) {
                return static_cast<int>(col);
            }
        }
        return -1;
    };
    // Labelled fields come out in dictionary order, and fields with no column in the row are
    // dropped.
    for (const auto& [field, label] : labels) {
        const int col = columnOf(field);
        if (col >= 0 && !skipped.count(field)) {
            columns.emplace_back(col, label);
        }
    }
    // Once the dictionary has any row for the table, only labelled columns print, even when none
    // of them match; the raw-name fallback is only for tables without dictionary rows.
    if (!labels.empty()) {
        return columns;
    }
    for (size_t col = 0; col < names.size(); ++col) {
        const std::string name = UpperCase(names[col]);
        // The fallback labels each column with its upper-cased name. Example: names {"NA001",
        // "CREATOR", "UDF1"} keep only NA001.
        if (!kStampColumns.count(name) && !skipped.count(name) && name.rfind("UDF", 0) != 0) {
            columns.emplace_back(static_cast<int>(col), name);
        }
    }
    return columns;
}

// Escaping keeps document text such as "<" or "&" from being read as markup.
QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

} // namespace

bool LoadPrintedDocument(Session& session, const std::string& reportProgram, const std::vector<std::string>& keys,
                         PrintedDocument& document, std::string& error) {
    // No keys send an empty Variant rather than an empty array.
    std::vector<Variant> keyValues(keys.begin(), keys.end());
    const Variant answer = CompanyData(session, contract::hostdata::DocumentData,
                                       {Variant(reportProgram), keyValues.empty() ? Variant() : VarArrayOf(keyValues)});
    const std::vector<Variant> parts = VarArrayElements(answer);
    // An answer shorter than the contract's size is refused before any part is indexed, so part()
    // below never reads past the end.
    if (parts.size() < contract::kDocumentAnswerSize) {
        error = TrUtf8(Text::DocumentUnreadable, session.UICodePage, {reportProgram});
        return false;
    }
    const auto part = [&](contract::DocumentAnswer at) { return parts[static_cast<size_t>(at)]; };
    using contract::DocumentAnswer;
    using contract::DocumentStatus;
    const std::string program = VarToStr(part(DocumentAnswer::Program));
    std::string keyText;
    for (const std::string& key : keys) {
        // The keys are joined with "||", as in a link's key, only to name the missing document in
        // the message.
        keyText += (keyText.empty() ? "" : "||") + key;
    }
    switch (static_cast<DocumentStatus>(part(DocumentAnswer::Status).ToInt())) {
    case DocumentStatus::Found:
        break;
    case DocumentStatus::NothingPrints:
        error = TrUtf8(Text::NothingPrints, session.UICodePage, {reportProgram});
        return false;
    case DocumentStatus::BadCatalogue:
        error = TrUtf8(Text::BadCatalogue, session.UICodePage, {program});
        return false;
    case DocumentStatus::NotAllowed:
        error = TrUtf8(Text::PrintNotAllowed, session.UICodePage, {program});
        return false;
    // Any status other than the four named ones is reported as a missing document.
    default:
        error = TrUtf8(Text::NoSuchDocument, session.UICodePage, {keyText});
        return false;
    }

    // Resets the document so that nothing from an earlier use of it remains.
    document = PrintedDocument();
    document.Company = ForInterface(VarToStr(part(DocumentAnswer::CompanyName)), session.UICodePage);
    const std::string title = VarToStr(part(DocumentAnswer::Title));
    const std::string englishTitle = VarToStr(part(DocumentAnswer::EnglishTitle));
    // A null title falls back to the program name; under code page "437" a non-empty English title
    // is used unconverted.
    document.Title = part(DocumentAnswer::Title).IsEmptyOrNull()
                         ? program
                         : (session.UICodePage == "437" && !englishTitle.empty() ? englishTitle
                                                                                 : ForInterface(title, session.UICodePage));
    {
        // Starting values passed by reference to CompanyDateFormat; FormatDateByType uses whatever
        // they hold afterwards.
        int dateType = 1;
        std::string separator = "/";
        CompanyDateFormat(session, dateType, separator);
        document.PrintedBy = session.User;
        document.PrintedOn = FormatDateByType(dateType, separator, Now());
        document.PrintedLine = TrUtf8(Text::PrintedBy, session.UICodePage, {document.PrintedBy, document.PrintedOn});
    }
    const std::vector<std::string> masterNames = Texts(part(DocumentAnswer::MasterNames));
    const std::vector<Variant> masterValues = VarArrayElements(part(DocumentAnswer::MasterValues));
    // A user-defined field is printed when it holds something: the spare ones a company left unused
    // would only print empty labels.
    const auto isUdf = [](const std::vector<std::string>& names, int col) {
        return col >= 0 && col < static_cast<int>(names.size()) && UpperCase(names[static_cast<size_t>(col)]).rfind("UDF", 0) == 0;
    };
    for (const auto& [col, label] :
         PrintedColumns(masterNames, Labels(session, VarToStr(part(DocumentAnswer::MasterTable))), {})) {
        const std::string value = col < static_cast<int>(masterValues.size()) ? CellText(masterValues[static_cast<size_t>(col)])
                                                                              : std::string();
        if (isUdf(masterNames, col) && Trim(value).empty()) {
            continue;
        }
        document.Fields.emplace_back(label, value);
    }

    // A document without lines ends here, with only the master fields.
    const std::vector<Variant> lines = VarArrayElements(part(DocumentAnswer::LineRows));
    if (lines.empty()) {
        return true;
    }
    // Link columns are upper-cased to match the upper-case comparisons in PrintedColumns, which
    // leaves them out of the line table.
    std::set<std::string> linkColumns;
    for (const std::string& column : Texts(part(DocumentAnswer::LinkColumns))) {
        linkColumns.insert(UpperCase(column));
    }
    const std::vector<std::string> lineNames = Texts(part(DocumentAnswer::LineNames));
    std::vector<std::pair<int, std::string>> columns =
        PrintedColumns(lineNames, Labels(session, VarToStr(part(DocumentAnswer::DetailTable))), linkColumns);
    // A user-defined line column stays if any line has a non-blank value in it, so one filled row
    // keeps the column for every row.
    std::erase_if(columns, [&](const std::pair<int, std::string>& column) {
        if (!isUdf(lineNames, column.first)) {
            return false;
        }
        for (const Variant& row : lines) {
            const std::vector<Variant> values = VarArrayElements(row);
            if (column.first < static_cast<int>(values.size()) &&
                !Trim(CellText(values[static_cast<size_t>(column.first)])).empty()) {
                return false;
            }
        }
        return true;
    });
    const std::vector<Variant> first = VarArrayElements(lines.front());
    for (const auto& column : columns) {
        document.LineColumns.push_back(column.second);
        // Alignment is judged from the first line only: a column whose first value is a number is
        // right-aligned on every line, and one whose first value is empty is not.
        const VarType type =
            column.first < static_cast<int>(first.size()) ? first[static_cast<size_t>(column.first)].Type() : VarType::Empty;
        document.NumericColumns.push_back(type == VarType::Double || type == VarType::Integer || type == VarType::Int64);
    }
    for (const Variant& row : lines) {
        const std::vector<Variant> values = VarArrayElements(row);
        std::vector<std::string> line;
        for (const auto& column : columns) {
            // Every line gets one cell per printed column, so rows stay aligned with LineColumns;
            // short rows get empty cells.
            line.push_back(column.first < static_cast<int>(values.size()) ? CellText(values[static_cast<size_t>(column.first)])
                                                                           : std::string());
        }
        document.Lines.push_back(line);
    }
    return true;
}

QString DocumentHtml(const PrintedDocument& document) {
    QString html = "<html><body>";
    html += "<p align=\"center\" style=\"font-size:16pt; font-weight:bold\">" + Escaped(document.Company) + "</p>";
    html += "<p align=\"center\" style=\"font-size:13pt\">" + Escaped(document.Title) + "</p>";
    if (!document.PrintedLine.empty()) {
        html += "<p align=\"right\" style=\"font-size:8pt\">" + Escaped(document.PrintedLine) + "</p>";
    }
    html += "<table cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">";
    // Fields go two label/value pairs to a row, 18% + 32% each, filling the width; with 5 fields
    // the third row holds one pair.
    for (size_t i = 0; i < document.Fields.size(); i += 2) {
        html += "<tr>";
        for (size_t j = i; j < i + 2; ++j) {
            if (j < document.Fields.size()) {
                html += "<td width=\"18%\"><b>" + Escaped(document.Fields[j].first) + "</b></td><td width=\"32%\">" +
                        Escaped(document.Fields[j].second) + "</td>";
            }
        }
        html += "</tr>";
    }
    html += "</table>";
    // The line table appears only when there are columns; LoadPrintedDocument leaves them empty
    // when the answer has no lines.
    if (!document.LineColumns.empty()) {
        html += "<p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><thead><tr>";
        for (const std::string& column : document.LineColumns) {
            html += "<th bgcolor=\"#e8e8e8\">" + Escaped(column) + "</th>";
        }
        html += "</tr></thead>";
        const std::vector<bool>& numeric = document.NumericColumns;
        for (const auto& line : document.Lines) {
            html += "<tr>";
            for (size_t c = 0; c < line.size(); ++c) {
                // A cell beyond the size of NumericColumns is left-aligned.
                const bool right = c < numeric.size() && numeric[c];
                html += (right ? "<td align=\"right\">" : "<td>") + Escaped(line[c]) + "</td>";
            }
            html += "</tr>";
        }
        html += "</table>";
    }
    html += "</body></html>";
    return html;
}

void PrintDocument(const PrintedDocument& document, QPrinter& printer) {
    // A document without a page size is paginated by print(), which numbers the pages.
    QTextDocument text;
    text.setHtml(DocumentHtml(document));
    text.print(&printer);
}

bool WritePdf(const PrintedDocument& document, const std::string& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QString::fromStdString(document.Title));
    PrintDocument(document, printer);
    // Success is judged by the file being present once printing returns.
    return FileExists(path);
}

bool WritePageImages(const PrintedDocument& document, const std::string& baseName, int dpi, bool gif) {
    // A resolution of zero, below zero or above 600 falls back to 96.
    if (dpi <= 0 || dpi > 600) {
        dpi = 96;
    }
    // A4 with a 2 cm margin, in pixels of the resolution asked for.
    const QSizeF page(210.0 / 25.4 * dpi, 297.0 / 25.4 * dpi);
    const qreal margin = 20.0 / 25.4 * dpi;
    QTextDocument text;
    text.setHtml(DocumentHtml(document));
    text.setDocumentMargin(margin);
    text.setPageSize(page);
    // pageCount depends on the page size set just above, so setPageSize must come first.
    const int pages = text.pageCount();
    for (int index = 0; index < pages; ++index) {
        QImage image(page.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The painter is shifted up by the pages already drawn and clipped to this page's band, so
        // each image holds one page. Example: page 2 at 96 dpi draws document y 1122.5 to 2245.
        painter.translate(0, -index * page.height());
        const QRectF clip(0, index * page.height(), page.width(), page.height());
        text.drawContents(&painter, clip);
        painter.end();
        // Example: base "DOC" gives DOC1.JPG, DOC2.JPG; GIF files go through WriteGif.
        const QString file = QString::fromStdString(baseName) + QString::number(index + 1) + (gif ? ".GIF" : ".JPG");
        if (gif ? !WriteGif(image, file) : !image.save(file, "JPG")) {
            // The first failed write stops with false, and pages already written stay on disk.
            return false;
        }
    }
    // A document with no pages counts as a failure.
    return pages > 0;
}

bool DocumentPrinter::Load(const std::string& program, const std::vector<std::string>& keys, PrintedDocument& document) {
    std::string error;
    if (LoadPrintedDocument(*m_session, program, keys, document, error)) {
        return true;
    }
    // Without Inform the refusal is silent, and only the false return remains.
    if (Inform) {
        Inform(error);
    }
    return false;
}

void ShowWindowView(PrintedDocument& document, const WindowView& view) {
    // Company, title and printed-by line stay as loaded; only fields and lines are replaced.
    document.Fields = view.Fields;
    document.LineColumns = view.LineColumns;
    document.NumericColumns = view.NumericColumns;
    document.Lines = view.Lines;
}

bool DocumentPrinter::Serve(const PrintRequest& request) {
    PrintedDocument document;
    if (!Load(request.ReportProgram, request.Keys, document)) {
        return false;
    }
    if (request.View) {
        // The document is printed as its window shows it: the same labels and texts.
        ShowWindowView(document, *request.View);
    }
    // A preset PdfFile overrides both the preview and the print dialog.
    if (!PdfFile.empty()) {
        return WritePdf(document, PdfFile);
    }
    // The dialogs belong to the window that printed, so that the keyboard goes back to it.
    QWidget* owner = request.Window ? QWidget::find(static_cast<WId>(request.Window)) : nullptr;
    if (owner) {
        owner = owner->window();
    } else {
        owner = Parent;
    }
    const auto giveBack = [owner] {
        if (owner && owner->isVisible()) {
            owner->activateWindow();
        }
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(document.Title));
    if (request.Preview) {
        QPrintPreviewDialog preview(&printer, owner);
        preview.setObjectName("frmPrintPreview");
        // The preview repaints through paintRequested whenever it needs pages; the lambda holds
        // `document` by reference, and `document` outlives ExecModal.
        ui::ConnectGuarded(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                           [&document](QPrinter* target) { PrintDocument(document, *target); });
        // In preview, true means the dialog was accepted; the preview does the printing itself.
        const bool printed = ui::ExecModal(preview) == QDialog::Accepted;
        giveBack();
        return printed;
    }
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName("frmPrint");
    const bool accepted = ui::ExecModal(dialog) == QDialog::Accepted;
    giveBack();
    if (!accepted) {
        return false;
    }
    // Printing happens only after the dialog is accepted, on the printer the user chose.
    PrintDocument(document, printer);
    return true;
}

bool DocumentPrinter::ServeImages(const ImageRequest& request) {
    PrintedDocument document;
    // Images are written only when the document loads.
    return Load(request.ReportProgram, request.Keys, document) &&
           WritePageImages(document, request.BaseName, request.Dpi, request.Gif);
}

} // namespace corvane::host
