// The host work center's automation object and its three service objects,
// answering the members of the host contract: the message table, program
// starts, help, key checks (Com_Validator), lookup and picker windows
// (Com_F2Window) and counter functions with SQL (Com_Counter).
//
// The host never opens a company database: every read and write goes to the
// application server's host-data object of the session (in process, or on the
// server the client configuration names), which keeps the catalogued queries
// and runs the programs' SQL confined to the tables a program may read.
// Texts cross in the database code page (936): the database keeps UTF-8.
#pragma once

#include "appserver/HostData.h"
#include "platform/variant/Dispatch.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::host {

// The session the services answer for, and its company data.
struct Session {
    // The application server's host-data object, opened for this user and company.
    Variant Data;
    std::string User;
    std::string Company;
    std::string DBName;
    std::string UICodePage = "936";
    std::string CodePage = "936";
    // The client folder (help, plug-in folders come from the configuration).
    std::string ClientPath;
};

// Opens the session's company data on a host-data object (made in process or
// on the application server); answers the server's result code, 0 when open.
int OpenCompanyData(Session& session, DispatchPtr object);

// Calls a member of the session's company data.
Variant CompanyData(const Session& session, std::string_view member, std::vector<Arg> args = {});

// The codes of `table` the user's basic-data limits allow ("TABLE=code,code;TABLE2=...");
// empty when the table is not limited.
std::set<std::string> LimitedCodes(const std::string& limits, const std::string& table);

using server::WithoutTableHints;

// The company's date format: SYS001 (the type) and SYS002 (the separator) of
// its parameters; what is not set keeps the values given.
void CompanyDateFormat(const Session& session, int& type, std::string& separator);

// Runs a client's SELECT through the server, confined to the tables a program
// may read; rows of the named columns (all when `fields` is empty), texts in
// the database code page.
Variant RunSimpleSql(Session& session, const std::string& sql, const std::string& fields);
// Runs statements in one transaction through the server, each confined to the tables a program may change.
void RunTransactionSql(Session& session, const Variant& statements);

class Validator : public DispatchObject {
public:
    explicit Validator(std::shared_ptr<Session> session);
    std::string BaseLimited;

private:
    // A check answers its first row; a query (allRows) all rows.
    bool Check(Args& args, bool allRows);
    std::shared_ptr<Session> m_session;
};

// What the lookup windows and pickers show; the work center shows real
// windows, tests may put their own answers in.
// What a lookup window shows: texts in UTF-8; it opens filtered by the search text.
struct LookupRequest {
    std::string Title;
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
    bool Multiple = false;
    std::string Search;
};

struct Pickers {
    // Rows picked in a lookup window (array of row arrays), or Empty on cancel.
    std::function<Variant(const LookupRequest& request)> PickRows;
    std::function<std::string(const std::string& date)> PickDate;
    std::function<bool(std::vector<std::string>& phrases, std::string& picked)> PickPhrase;
    std::function<std::string(int kind)> PickCharacter;
    // The calculator: the expression to start from; false when cancelled.
    std::function<bool(std::string& expression)> Calculate;
};

class F2Window : public DispatchObject {
public:
    F2Window(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers);

private:
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Pickers> m_pickers;
};

class Counter : public DispatchObject {
public:
    explicit Counter(std::shared_ptr<Session> session);

private:
    Variant GetCounter(const std::string& function, const Variant& params);
    std::shared_ptr<Session> m_session;
};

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

// The notice of a link "<A href=...>title</A>": the title, a line break and the address.
std::string LinkNotice(const std::string& link);
// The title and address of a link "<A href="address">title</A>"; false when it is none.
bool SplitLink(const std::string& link, std::string& title, std::string& address);

// A document a link points to: "pendex://Zenfor/<company>/<program>/query/<key string>",
// the key values joined by "||".
struct DocumentLink {
    std::string Company;
    std::string Program;
    std::vector<std::string> Keys;
};
bool ParseDocumentLink(const std::string& address, DocumentLink& link);
// The condition that opens a program on one document: its master key fields (program
// catalogue) equal to the key values, quoted; empty when the program is not catalogued.
std::string DocumentCondition(Session& session, const std::string& program, const std::vector<std::string>& keys);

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

// Evaluates a calculator expression (+ - * / parentheses, decimals); false when it is not one.
bool EvaluateExpression(const std::string& text, double& value);

} // namespace corvane::host
