// The host work center's automation object "Host", answering the members of
// the host contract: the message table, program starts, help, printing and
// pictures of documents, links to documents, and its three service objects
// Com_Validator, Com_F2Window and Com_Counter (each in its own unit).
#pragma once

#include "workcenter/Calculator.h"
#include "workcenter/CompanySession.h"
#include "workcenter/Counter.h"
#include "workcenter/DocumentLinks.h"
#include "workcenter/F2Window.h"
#include "workcenter/Validator.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::host {

// Starts another program with the caller's parameters and options [command, call mode,
// call parameter]; answers the host's result code (negative on failure) and fills the
// result (the window's return value when it ran modally, true when it was started).
using ProgramStarter =
    std::function<int(const std::string& code, const Variant& params, const Variant& options, Variant& result)>;

// What the printing window shows of its document, when it sends it with the request: its
// labelled fields (label, text) and its line grid's column titles, which of them hold numbers,
// and the texts of its lines, as the window shows them (UTF-8).
struct WindowView {
    std::vector<std::pair<std::string, std::string>> Fields;
    std::vector<std::string> LineColumns;
    std::vector<bool> NumericColumns;
    std::vector<std::vector<std::string>> Lines;
};

// A document to print: the report program asked for, the document's master key values (UTF-8),
// the window that asks (its handle, 0 when none is named) and what that window shows of it.
struct PrintRequest {
    std::string ReportProgram;
    bool Preview = false;
    std::vector<std::string> Keys;
    uintptr_t Window = 0;
    std::optional<WindowView> View;
};

// A document's pages to write as pictures: <BaseName><page>.JPG (or .GIF).
struct ImageRequest {
    std::string ReportProgram;
    std::vector<std::string> Keys;
    bool Gif = false;
    std::string BaseName;
    int Dpi = 96;
    std::string Format;
};

// Reads the view a window sends with its print request; texts in `codePage`.
WindowView ReadWindowView(const Variant& view, const std::string& codePage);

class HostObject : public DispatchObject {
public:
    HostObject(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers);

    static constexpr int kPrintCommand = 6;
    static constexpr int kImageCommand = 11;

    int Version = 8000;
    ProgramStarter StartProgram;
    // Serve print and picture requests; a request they cannot serve answers false.
    std::function<bool(const PrintRequest& request)> Print;
    std::function<bool(const ImageRequest& request)> RenderImages;
    // Shows a text to the user (failures); the work center shows a dialog.
    std::function<void(const std::string& utf8)> Inform;
    // Shows the notice of a link to a document (title and address, UTF-8); without it the
    // notice is informed as text.
    std::function<void(const std::string& title, const std::string& address)> ShowLink;
    // Opens a help topic: its file (empty when the request names none) and the topic.
    std::function<void(const std::string& file, const std::string& topic)> ShowHelp;

    std::string MessageText(const std::string& type, const std::string& code) const;
    // The host's ExecWork: answers the result code and fills `result`.
    int ExecWork(const Variant& program, const Variant& params, const Variant& options, Variant& result);
    // The code page of the module's texts (its interface code page).
    std::string ModuleCodePage() const;

private:
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Validator> m_validator;
    std::shared_ptr<F2Window> m_f2Window;
    std::shared_ptr<Counter> m_counter;
};

} // namespace corvane::host
