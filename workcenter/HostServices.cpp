/*
 * Implements the Host dispatch object. Its properties hand out the version and the three service
 * objects built at construction, and its methods answer messages, help and ExecWork. ExecWork
 * turns print and picture commands into PrintRequest and ImageRequest for the Print and
 * RenderImages callbacks, shows the message program's link, and hands any other program to
 * StartProgram. Texts arrive in the session's database code page and are converted to UTF-8 for
 * the callbacks, while ModuleCodePage chooses the code page of the module's own texts.
 */
#include "workcenter/HostServices.h"

#include "contracts/HostContract.h"
#include "contracts/HostDataContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "workcenter/WorkCenterText.h"

namespace corvane::host {

namespace names = contract::host;
namespace data = contract::hostdata;

WindowView ReadWindowView(const Variant& view, const std::string& codePage) {
    // [[label, text] per field, column titles, a number flag per column, [texts] per line]
    const std::vector<Variant> parts = VarElements(view);
    // Missing parts read as empty lists, so a short or empty view gives an empty WindowView rather
    // than an error.
    const auto part = [&](size_t i) { return i < parts.size() ? VarElements(parts[i]) : std::vector<Variant>(); };
    const auto text = [&](const Variant& value) { return codepage::ToUtf8(VarToStr(value), codePage); };
    WindowView read;
    for (const Variant& field : part(0)) {
        const std::vector<Variant> pair = VarElements(field);
        // A field lacking its label or text gets an empty string in that place.
        read.Fields.emplace_back(pair.empty() ? std::string() : text(pair[0]), pair.size() < 2 ? std::string() : text(pair[1]));
    }
    for (const Variant& title : part(1)) {
        read.LineColumns.push_back(text(title));
    }
    for (const Variant& numeric : part(2)) {
        read.NumericColumns.push_back(!numeric.IsEmptyOrNull() && numeric.ToBool());
    }
    // Number flags are padded with false, or cut, to one per column title.
    read.NumericColumns.resize(read.LineColumns.size(), false);
    for (const Variant& line : part(3)) {
        std::vector<std::string> cells;
        for (const Variant& cell : VarElements(line)) {
            cells.push_back(text(cell));
        }
        // Each line is padded with empty cells, or cut, to the number of column titles, so every
        // row fits the grid.
        cells.resize(read.LineColumns.size());
        read.Lines.push_back(std::move(cells));
    }
    return read;
}

HostObject::HostObject(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers)
    : DispatchObject("Host"),
      m_session(session),
      m_validator(std::make_shared<Validator>(session)),
      m_f2Window(std::make_shared<F2Window>(session, pickers)),
      m_counter(std::make_shared<Counter>(session)) {
    DefineProperty(names::DependencyVersion, [this] { return Variant(Version); });
    DefineProperty(names::Com_Validator, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_validator)); });
    DefineProperty(names::Com_F2Window, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_f2Window)); });
    DefineProperty(names::Com_Counter, [this] { return Variant(std::static_pointer_cast<Dispatch>(m_counter)); });
    DefineMethod(names::GetMessage, [this](Args& args) {
        return Variant(MessageText(VarToStr(ArgAt(args, 0)), VarToStr(ArgAt(args, 1))));
    });
    DefineMethod(names::ExecWork, [this](Args& args) {
        Variant result;
        const int rc = ExecWork(ArgAt(args, 0), ArgAt(args, 1), ArgAt(args, 2), result);
        // The result goes back through the fifth argument only when the caller passed one.
        if (args.size() > 4) {
            args[4] = result;
        }
        return Variant(rc);
    });
    DefineMethod(names::CallHelp, [this](Args& args) {
        // [first three letters of the program, topic]: the topic's page under the client's Help folder.
        const std::vector<Variant> topic = VarElements(ArgAt(args, 0));
        const std::string folder = topic.empty() ? std::string() : Trim(VarToStr(topic[0]));
        // A missing or blank topic opens the page index; e.g. ["ABC", "setup"] gives ClientPath +
        // "Help/ABC/setup.html".
        const std::string page = topic.size() > 1 && !Trim(VarToStr(topic[1])).empty() ? Trim(VarToStr(topic[1])) : "index";
        // A folder or page holding a slash, a backslash or ".." makes the file empty, so ShowHelp
        // then gets only the topic.
        const auto plain = [](const std::string& part) {
            return part.find_first_of("/\\") == std::string::npos && part.find("..") == std::string::npos;
        };
        const std::string file = plain(folder) && plain(page) ? m_session->ClientPath + "Help/" + folder + "/" + page + ".html"
                                                              : std::string();
        if (ShowHelp) {
            ShowHelp(file, codepage::ToUtf8(page, ModuleCodePage()));
        }
        return Variant();
    });
}

std::string HostObject::ModuleCodePage() const {
    const std::string& page = m_session->UICodePage;
    // UI code page 437 gives 1252, any other page that IsKnownCodePage rejects gives 936, and a
    // known page is kept.
    return page == "437" || !codepage::IsKnownCodePage(page) ? std::string(page == "437" ? "1252" : "936") : page;
}

int HostObject::ExecWork(const Variant& program, const Variant& params, const Variant& options, Variant& result) {
    // options: [command, call mode, data]. Command 0 starts a program, 6 prints a document
    // (data: [preview, key values]), 11 renders a document's pages as pictures (data: [key
    // values, 1 JPG or 2 GIF, folder and base name, resolution, print format]).
    const std::vector<Variant> opts = VarElements(options);
    // A missing or Empty command counts as 0, a program start.
    const int command = opts.empty() || opts[0].IsEmptyOrNull() ? 0 : opts[0].ToInt();
    const std::vector<Variant> parts = VarElements(program);
    // The program code is the third element, trimmed and upper-cased; a program that is not an
    // array gives no code.
    const std::string code = parts.size() > 2 && program.IsArray() ? UpperCase(Trim(VarToStr(parts[2]))) : std::string();
    const Variant data = opts.size() > 2 ? opts[2] : Variant();
    result = Variant();
    if (command == kPrintCommand || command == kImageCommand) {
        // Result starts false; a print then sets it to whether it printed, and a picture request
        // sets it Empty.
        result = false;
        if (code.empty()) {
            // Only a program array [user, company, report program, window] names what to print.
            return -1;
        }
        const std::vector<Variant> items = VarElements(data);
        const auto keysOf = [this](const Variant& keys) {
            std::vector<std::string> texts;
            for (const Variant& key : VarElements(keys)) {
                texts.push_back(codepage::ToUtf8(VarToStr(key), m_session->CodePage));
            }
            return texts;
        };
        try {
            if (command == kPrintCommand) {
                PrintRequest request;
                request.ReportProgram = code;
                request.Preview = !items.empty() && !items[0].IsEmptyOrNull() && items[0].ToBool();
                request.Keys = keysOf(items.size() > 1 ? items[1] : Variant());
                // The window handle is taken only from a numeric fourth program element, otherwise
                // 0.
                request.Window = parts.size() > 3 && !parts[3].IsEmptyOrNull() && parts[3].IsNumeric()
                                     ? static_cast<uintptr_t>(parts[3].ToInt64())
                                     : 0;
                if (items.size() > 2 && items[2].IsArray()) {
                    request.View = ReadWindowView(items[2], ModuleCodePage());
                }
                // With no keys or no Print callback, nothing is printed and the answer is -1.
                const bool printed = !request.Keys.empty() && Print && Print(request);
                result = printed;
                return printed ? 0 : -1;
            }
            ImageRequest request;
            request.ReportProgram = code;
            request.Keys = keysOf(!items.empty() ? items[0] : Variant());
            // Item 1 equal to 2 selects GIF and any other value JPG; a missing or Empty resolution
            // gives 96.
            request.Gif = items.size() > 1 && !items[1].IsEmptyOrNull() && items[1].ToInt() == 2;
            request.BaseName = items.size() > 2 ? VarToStr(items[2]) : std::string();
            request.Dpi = items.size() > 3 && !items[3].IsEmptyOrNull() ? items[3].ToInt() : 96;
            request.Format = items.size() > 4 ? VarToStr(items[4]) : std::string();
            // Rendering needs keys and a base name as well as the callback.
            const bool rendered = !request.Keys.empty() && !request.BaseName.empty() && RenderImages && RenderImages(request);
            result = Variant();
            return rendered ? 0 : -1;
        } catch (const std::exception& error) {
            WriteAlertLog("WorkCenter", std::string("Print request of ") + code + ": " + error.what());
            if (Inform) {
                Inform(TrUtf8(Text::CannotPrint, m_session->UICodePage, {code, error.what()}));
            }
            return -1;
        }
    }
    if (code == names::MessageProgram) {
        // ["0", [sender, receiver, link]]: the notice with a link to a document.
        const std::vector<Variant> message = VarElements(params);
        const std::vector<Variant> fields = message.size() > 1 ? VarElements(message[1]) : std::vector<Variant>();
        const std::string link = fields.size() > 2 ? codepage::ToUtf8(VarToStr(fields[2]), ModuleCodePage()) : std::string();
        std::string title;
        std::string address;
        // When ShowLink is set and SplitLink finds a title and an address, the link is shown.
        // Otherwise LinkNotice's text goes to Inform. Even with neither callback, the call still
        // answers 0 with result true.
        if (ShowLink && SplitLink(link, title, address)) {
            ShowLink(title, address);
        } else if (Inform) {
            Inform(LinkNotice(link));
        }
        result = true;
        return 0;
    }
    if (code.empty()) {
        return -1;
    }
    // Any other code goes to StartProgram, which fills result; the answer is -1 when it is not
    // set.
    return StartProgram ? StartProgram(code, params, options, result) : -1;
}

std::string HostObject::MessageText(const std::string& type, const std::string& code) const {
    // UI code page 437 marks an English interface: it takes the second text of the kept pair and
    // converts to 1252, while others take the first and convert to the database code page.
    const bool english = m_session->UICodePage == "437";
    std::string text;
    if (const auto kept = m_session->Messages.find({type, code}); kept != m_session->Messages.end()) {
        text = english ? kept->second.second : kept->second.first;
    } else {
        // A message added after the session opened.
        text = VarToStr(CompanyData(*m_session, data::MessageText, {Variant(type), Variant(code), Variant(english)}));
    }
    // When both sources give an empty text, the answer is a fixed English notice naming the type
    // and code.
    if (!text.empty()) {
        return codepage::FromUtf8(text, english ? "1252" : m_session->CodePage);
    }
    return "Message " + type + " " + code + " is not in the message table.";
}

} // namespace corvane::host
