// Printing of documents for the programs' print requests. The work center
// finds the program whose report program was asked for (ADMMB MB003), reads
// the document by its master key values through the program catalogue
// (PROGCAT: master and detail tables, keys, link and computed columns), and
// lays it out: company name, the program's title, the master's labelled
// fields and the lines as a table, with page numbers. A window that sends
// what it shows with its request gets its document printed with its own
// labels and texts (percentages, the texts of coded values); otherwise the
// labels come from the field dictionary ADMMD (table, field, label, English
// label, order), and a table without dictionary rows shows its own columns
// by name.
//
// The layout goes to a print preview, to a printer chosen in the print
// dialog (any installed printer, or a PDF file), to a PDF file named in
// advance, or to one picture per page.
#pragma once

#include "workcenter/HostServices.h"

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

namespace corvane::host {

// A document as it is printed; texts in UTF-8.
struct PrintedDocument {
    std::string Company;
    std::string Title;
    // Who printed it and when, in the company's date format, and the line that says so.
    std::string PrintedBy;
    std::string PrintedOn;
    std::string PrintedLine;
    std::vector<std::pair<std::string, std::string>> Fields;
    std::vector<std::string> LineColumns;
    // Line columns holding numbers (shown right-aligned).
    std::vector<bool> NumericColumns;
    std::vector<std::vector<std::string>> Lines;
};

// Reads the document that `reportProgram` prints. False with `error` (UTF-8, for the user)
// when no program prints with it or the document does not exist.
bool LoadPrintedDocument(Session& session, const std::string& reportProgram, const std::vector<std::string>& keys,
                         PrintedDocument& document, std::string& error);

// Puts what the printing window shows in place of the document's fields and lines.
void ShowWindowView(PrintedDocument& document, const WindowView& view);
// The document as rich text.
QString DocumentHtml(const PrintedDocument& document);
// Lays the document out on the printer's pages, numbered at the foot of each page.
void PrintDocument(const PrintedDocument& document, QPrinter& printer);
bool WritePdf(const PrintedDocument& document, const std::string& path);
// Writes one picture per page, <base><page>.JPG (or .GIF), at the given resolution.
bool WritePageImages(const PrintedDocument& document, const std::string& baseName, int dpi, bool gif = false);

class DocumentPrinter {
public:
    explicit DocumentPrinter(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    // When set, every print request writes this PDF file instead of asking for a printer.
    std::string PdfFile;
    // Where a request that cannot be served is explained; UTF-8.
    std::function<void(const std::string& text)> Inform;
    QWidget* Parent = nullptr;

    // Shows the preview or the print dialog (or writes PdfFile); true when the document was printed.
    bool Serve(const PrintRequest& request);
    bool ServeImages(const ImageRequest& request);

private:
    bool Load(const std::string& program, const std::vector<std::string>& keys, PrintedDocument& document);

    std::shared_ptr<Session> m_session;
};

} // namespace corvane::host
