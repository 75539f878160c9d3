#include "workcenter/DocumentPrinter.h"

#include "module/util/DateUtils.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/Responder.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <cctype>
#include <set>

namespace corvane::host {

using server::Statement;

namespace {

// Stamp columns are not part of a printed document.
const std::set<std::string> kStampColumns = {"MODI_DATE", "MODIFIER", "CREATE_DATE", "USR_GROUP",
                                             "CREATOR",   "COMPANY",  "FLAG"};

// Table and column names from the catalogue go into SQL text: only plain names pass.
bool IsPlainName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        const std::string part = Trim(text.substr(start, end - start));
        if (!part.empty()) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::string CellText(const Statement& row, int col) {
    const Variant value = row.Column(col);
    if (value.Type() == VarType::Double) {
        return FloatToStr(value.ToDouble());
    }
    return value.IsEmptyOrNull() ? std::string() : VarToStr(value);
}

// Labelled fields of a table in dictionary order: (field, label).
std::vector<std::pair<std::string, std::string>> Labels(Session& session, const std::string& table) {
    std::vector<std::pair<std::string, std::string>> labels;
    Statement read(*session.Db, "SELECT MD002, MD003, MD004 FROM ADMMD WHERE MD001=? ORDER BY MD005, MD002");
    read.Bind(1, table);
    const bool english = session.UICodePage == "437";
    while (read.Step()) {
        const std::string label = english && !read.Text(2).empty() ? read.Text(2) : read.Text(1);
        labels.emplace_back(UpperCase(read.Text(0)), label.empty() ? read.Text(0) : label);
    }
    return labels;
}

// The columns of a row to print: labelled ones in dictionary order, or all but the stamps,
// the user-defined fields and the skipped ones.
std::vector<std::pair<int, std::string>> PrintedColumns(const Statement& row,
                                                        const std::vector<std::pair<std::string, std::string>>& labels,
                                                        const std::set<std::string>& skipped) {
    std::vector<std::pair<int, std::string>> columns;
    const auto columnOf = [&](const std::string& name) {
        for (int col = 0; col < row.ColumnCount(); ++col) {
            if (SameText(row.ColumnName(col), name)) {
                return col;
            }
        }
        return -1;
    };
    for (const auto& [field, label] : labels) {
        const int col = columnOf(field);
        if (col >= 0 && !skipped.count(field)) {
            columns.emplace_back(col, label);
        }
    }
    if (!labels.empty()) {
        return columns;
    }
    for (int col = 0; col < row.ColumnCount(); ++col) {
        const std::string name = UpperCase(row.ColumnName(col));
        if (!kStampColumns.count(name) && !skipped.count(name) && name.rfind("UDF", 0) != 0) {
            columns.emplace_back(col, name);
        }
    }
    return columns;
}

QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

} // namespace

bool LoadPrintedDocument(Session& session, const std::string& reportProgram, const std::vector<std::string>& keys,
                         PrintedDocument& document, std::string& error) {
    server::Database& db = *session.Db;
    // The program whose documents this report program prints (or the program itself).
    std::string program;
    {
        Statement find(db, "SELECT MB001 FROM ADMMB WHERE UPPER(MB003)=UPPER(?) ORDER BY MB001");
        find.Bind(1, reportProgram);
        if (find.Step()) {
            program = find.Text(0);
        } else {
            program = reportProgram;
        }
    }
    Statement catalogue(db, "SELECT M_TABLE, M_KEY, D_TABLE, D_KEY, D_LINK, D_EXTRA FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, UpperCase(program));
    if (!catalogue.Step()) {
        error = "作业 " + reportProgram + " 没有可打印的单据。";
        return false;
    }
    const std::string masterTable = catalogue.Text(0);
    const std::vector<std::string> masterKeys = SplitTrimmed(catalogue.Text(1), ',');
    const std::string detailTable = catalogue.Text(2);
    const std::vector<std::string> detailKeys = SplitTrimmed(catalogue.Text(3), ',');
    const std::vector<std::string> links = SplitTrimmed(catalogue.Text(4), ',');
    const std::vector<std::string> extras = SplitTrimmed(catalogue.Text(5), ';');
    if (!IsPlainName(masterTable) || masterKeys.empty()) {
        error = "作业 " + program + " 的目录设定有误。";
        return false;
    }

    std::string sql = "SELECT * FROM " + masterTable;
    for (size_t i = 0; i < masterKeys.size(); ++i) {
        if (!IsPlainName(masterKeys[i])) {
            error = "作业 " + program + " 的目录设定有误。";
            return false;
        }
        sql += (i ? " AND " : " WHERE ") + masterKeys[i] + "=?";
    }
    Statement master(db, sql);
    for (size_t i = 0; i < masterKeys.size(); ++i) {
        master.Bind(static_cast<int>(i) + 1, i < keys.size() ? keys[i] : std::string());
    }
    std::string keyText;
    for (const std::string& key : keys) {
        keyText += (keyText.empty() ? "" : "||") + key;
    }
    if (!master.Step()) {
        error = "单据 " + keyText + " 不存在。";
        return false;
    }

    document = PrintedDocument();
    {
        Statement company(db, "SELECT NAME FROM ADMCOMPANY WHERE COMPANY=?");
        company.Bind(1, session.Company);
        document.Company = company.Step() ? company.Text(0) : session.Company;
        Statement title(db, "SELECT MB002, MB011 FROM ADMMB WHERE MB001=?");
        title.Bind(1, UpperCase(program));
        document.Title = title.Step() ? (session.UICodePage == "437" && !title.Text(1).empty() ? title.Text(1) : title.Text(0))
                                      : program;
    }
    {
        std::string type = "1";
        std::string separator = "/";
        Statement params(db, "SELECT NAME, VALUE FROM SYSPARAM WHERE COMPANY=? AND NAME IN ('SYS001','SYS002')");
        params.Bind(1, session.Company);
        while (params.Step()) {
            (params.Text(0) == "SYS001" ? type : separator) = params.Text(1);
        }
        long long dateType = 1;
        TryParseInt(type, dateType);
        document.PrintedBy = session.User;
        document.PrintedOn = FormatDateByType(static_cast<int>(dateType), separator, Now());
    }
    for (const auto& [col, label] : PrintedColumns(master, Labels(session, masterTable), {})) {
        document.Fields.emplace_back(label, CellText(master, col));
    }

    if (detailTable.empty() || !IsPlainName(detailTable)) {
        return true;
    }
    // Lines: linked by "detail=master" pairs, with the catalogue's computed columns.
    std::string select = "SELECT " + detailTable + ".*";
    for (const std::string& extra : extras) {
        const size_t first = extra.find('=');
        const size_t second = first == std::string::npos ? std::string::npos : extra.find('=', first + 1);
        const std::string name = Trim(extra.substr(0, first));
        if (second == std::string::npos || !IsPlainName(name)) {
            continue;
        }
        select += ", " + extra.substr(second + 1) + " AS " + name;
    }
    std::string where;
    std::vector<std::string> linkValues;
    std::set<std::string> linkColumns;
    for (const std::string& link : links) {
        const size_t equals = link.find('=');
        const std::string detailColumn = Trim(link.substr(0, equals));
        const std::string masterColumn = equals == std::string::npos ? std::string() : Trim(link.substr(equals + 1));
        if (!IsPlainName(detailColumn) || !IsPlainName(masterColumn)) {
            continue;
        }
        int col = -1;
        for (int c = 0; c < master.ColumnCount(); ++c) {
            if (SameText(master.ColumnName(c), masterColumn)) {
                col = c;
            }
        }
        where += (where.empty() ? " WHERE " : " AND ") + detailTable + "." + detailColumn + "=?";
        linkValues.push_back(col < 0 ? std::string() : master.Text(col));
        linkColumns.insert(UpperCase(detailColumn));
    }
    if (where.empty()) {
        return true;
    }
    std::string order;
    for (const std::string& key : detailKeys) {
        if (IsPlainName(key)) {
            order += (order.empty() ? " ORDER BY " : ", ") + detailTable + "." + key;
        }
    }
    Statement lines(db, select + " FROM " + detailTable + where + order);
    for (size_t i = 0; i < linkValues.size(); ++i) {
        lines.Bind(static_cast<int>(i) + 1, linkValues[i]);
    }
    const std::vector<std::pair<std::string, std::string>> lineLabels = Labels(session, detailTable);
    std::vector<std::pair<int, std::string>> columns;
    while (lines.Step()) {
        if (columns.empty()) {
            columns = PrintedColumns(lines, lineLabels, linkColumns);
            for (const auto& column : columns) {
                document.LineColumns.push_back(column.second);
                const VarType type = lines.Column(column.first).Type();
                document.NumericColumns.push_back(type == VarType::Double || type == VarType::Integer ||
                                                  type == VarType::Int64);
            }
        }
        std::vector<std::string> line;
        for (const auto& column : columns) {
            line.push_back(CellText(lines, column.first));
        }
        document.Lines.push_back(line);
    }
    return true;
}

QString DocumentHtml(const PrintedDocument& document) {
    QString html = "<html><body>";
    html += "<p align=\"center\" style=\"font-size:16pt; font-weight:bold\">" + Escaped(document.Company) + "</p>";
    html += "<p align=\"center\" style=\"font-size:13pt\">" + Escaped(document.Title) + "</p>";
    if (!document.PrintedBy.empty()) {
        html += "<p align=\"right\" style=\"font-size:8pt\">" + QString::fromUtf8("打印: ") + Escaped(document.PrintedBy) +
                "  " + Escaped(document.PrintedOn) + "</p>";
    }
    html += "<table cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">";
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
    return FileExists(path);
}

bool WritePageImages(const PrintedDocument& document, const std::string& baseName, int dpi) {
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
    const int pages = text.pageCount();
    for (int index = 0; index < pages; ++index) {
        QImage image(page.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(0, -index * page.height());
        const QRectF clip(0, index * page.height(), page.width(), page.height());
        text.drawContents(&painter, clip);
        painter.end();
        const QString file = QString::fromStdString(baseName) + QString::number(index + 1) + ".JPG";
        if (!image.save(file, "JPG")) {
            return false;
        }
    }
    return pages > 0;
}

bool DocumentPrinter::Load(const std::string& program, const std::vector<std::string>& keys, PrintedDocument& document) {
    std::string error;
    if (LoadPrintedDocument(*m_session, program, keys, document, error)) {
        return true;
    }
    if (Inform) {
        Inform(error);
    }
    return false;
}

bool DocumentPrinter::Serve(const PrintRequest& request) {
    PrintedDocument document;
    if (!Load(request.ReportProgram, request.Keys, document)) {
        return false;
    }
    if (!PdfFile.empty()) {
        return WritePdf(document, PdfFile);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(document.Title));
    if (request.Preview) {
        QPrintPreviewDialog preview(&printer, Parent);
        preview.setObjectName("frmPrintPreview");
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                         [&document](QPrinter* target) { PrintDocument(document, *target); });
        return ui::ExecModal(preview) == QDialog::Accepted;
    }
    QPrintDialog dialog(&printer, Parent);
    dialog.setObjectName("frmPrint");
    if (ui::ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    PrintDocument(document, printer);
    return true;
}

bool DocumentPrinter::ServeImages(const ImageRequest& request) {
    if (request.Gif) {
        // Pages are written as JPG only; a GIF request cannot be served.
        return false;
    }
    PrintedDocument document;
    return Load(request.ReportProgram, request.Keys, document) && WritePageImages(document, request.BaseName, request.Dpi);
}

} // namespace corvane::host
