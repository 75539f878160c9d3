// workcenter: the host work center. It logs a user into a company, lists the
// registered programs and starts their plug-ins, serving them the host
// services over the company data that the application server serves (in
// process, or the server on the network the configuration names).
//
// The options are in kUsage below; --help prints them.

#include "appserver/AppServer.h"
#include "appserver/Credentials.h"
#include "appserver/HostData.h"
#include "appserver/ServerClasses.h"
#include "contracts/AppServerContract.h"
#include "contracts/AttachmentContract.h"
#include "contracts/HostDataContract.h"
#include "contracts/TransactionContract.h"
#include "contracts/WorkflowContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/variant/VarElements.h"
#include "workcenter/AttachmentService.h"
#include "workcenter/DocumentService.h"
#include "workcenter/DocumentPrinter.h"
#include "workcenter/HistoryLinkHandler.h"
#include "workcenter/Login.h"
#include "workcenter/MainWindow.h"
#include "workcenter/SignoffClient.h"
#include "workcenter/SignoffHistoryWindow.h"
#include "workcenter/Windows.h"
#include "workcenter/WorkCenterText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace corvane;

namespace {

// Printed as it stands by --help. The exit statuses it lists are those main returns: 2 for the
// option, batch and display checks, 1 for configuration, login and company refusals,
// kProgramFailed and kNothingPrinted.
const char* const kUsage =
    "Usage: workcenter [options]\n"
    "\n"
    "The Corvane work center: logs a user into a company, lists the programs of the\n"
    "registry and starts their plug-ins.\n"
    "\n"
    "  --user U, --company C   log in without asking (the password is asked for when the\n"
    "                          site keeps passwords, unless $CORVANE_PASSWORD gives it)\n"
    "  --program P             start program P (its plug-in PC.so in the work folders)\n"
    "  --call-mode N           how P starts: 1 add, 3 edit, 5 print, 13 import ... (default 0, browse)\n"
    "  --filter TEXT           the condition P opens its documents with\n"
    "  --modal                 show P modally\n"
    "  --open-link LINK        open the document a link pendex://Zenfor/<company>/<program>/query/<key>\n"
    "                          points to: its program starts filtered to that document\n"
    "  --batch                 run without a person (needs --user and --company): every dialog\n"
    "                          is answered with its default\n"
    "                          button and printed on standard output; P runs the work of its\n"
    "                          call mode when it is shown, then its window is closed and the\n"
    "                          work center ends\n"
    "  --print-to FILE         print requests of P write the document to this PDF file; in\n"
    "                          batch mode P prints the document the filter opens (call mode 5)\n"
    "  --host-version N        report another host version (to see a plug-in refuse it)\n"
    "  --screenshot FILE       write a picture of the program list and end\n"
    "  --screenshot-lookup FILE  write a picture of the lookup window and end\n"
    "  -h, --help              print this help and end\n"
    "\n"
    "Exit status: 0 done, 1 the configuration, company or user is refused, 2 bad options\n"
    "or no display, 3 the program could not be started, 4 a batch run with --print-to printed\n"
    "nothing.\n";

// Exit status of a program that could not be started.
constexpr int kProgramFailed = 3;
// Exit status of a batch run that was to print and printed nothing.
constexpr int kNothingPrinted = 4;

// Filled by ParseOptions from the command line. main then adds the password from $CORVANE_PASSWORD
// and overwrites User and Company with the login it goes on with. HostVersion is what the host
// object reports to plug-ins unless --host-version sets it.
struct Options {
    std::string User, Company, Program, Filter, Screenshot, LookupScreenshot, PrintTo, OpenLink;
    std::string Password;
    // Set only together with a non-empty Password from the environment. When a password is needed,
    // main treats the login as complete only if this is set.
    bool HasPassword = false;
    int CallMode = 0;
    int HostVersion = 8000;
    bool Modal = false;
    bool Batch = false;
    bool Help = false;
};

// Walks argv once. Flags set their bool, and options with a value take the next argument. A
// repeated option keeps its last value, so "--user a --user b" leaves User "b". It returns false
// with a message at the first unknown option, the first value option given as the last argument,
// or a numeric option whose value is not a number.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    // Each text option points at its member, so one branch below serves all of them.
    const std::map<std::string, std::string*> texts = {
        {"--user", &options.User},           {"--company", &options.Company}, {"--program", &options.Program},
        {"--filter", &options.Filter},       {"--screenshot", &options.Screenshot},
        {"--screenshot-lookup", &options.LookupScreenshot}, {"--print-to", &options.PrintTo},
        {"--open-link", &options.OpenLink}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--modal") {
            options.Modal = true;
        } else if (arg == "--batch") {
            options.Batch = true;
        } else if ((arg == "--call-mode" || arg == "--host-version") && i + 1 < argc) {
            long long value = 0;
            if (!TryParseInt(argv[++i], value)) {
                error = arg + " takes a number";
                return false;
            }
            (arg == "--call-mode" ? options.CallMode : options.HostVersion) = static_cast<int>(value);
        } else if (texts.count(arg) && i + 1 < argc) {
            *texts.at(arg) = argv[++i];
        } else {
            error = "unknown or incomplete option " + arg + " (see --help)";
            return false;
        }
    }
    return true;
}

// Flushes each line at once, so a reader of a pipe sees the batch output as it is produced, not
// when the buffer fills or the process ends.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Writes a picture of a widget once it is drawn, then ends the event loop.
void SaveScreenshotLater(QApplication& app, QWidget& widget, const std::string& file) {
    // The widget is shown first, and the grab waits 300 ms so the widget has been laid out and
    // drawn. app and widget are captured by reference, so callers must keep both alive and enter
    // the event loop right away, as main does.
    widget.show();
    QTimer::singleShot(300, [&app, &widget, file] {
        const bool saved = widget.grab().save(QString::fromStdString(file));
        Say(saved ? "screenshot: " + file : "screenshot failed: " + file);
        // The event loop ends with 1 when the picture could not be saved, and main returns that
        // status.
        app.exit(saved ? 0 : 1);
    });
}

// The work center's messages follow the interface code page, their caption and button too.
std::string g_uiCodePage = "936";

// The caption is the application name in the interface language. g_uiCodePage is read at call
// time, so errors shown after main sets it from the client configuration follow that page.
void ShowError(const std::string& text) {
    host::ShowHostMessage(ui::MsgDlgType::Error, Tr(host::Text::AppName, g_uiCodePage), text, g_uiCodePage);
}

// Shorthand for TrUtf8 with the interface code page; args fill "%1", "%2" in order.
std::string T(host::Text text, std::initializer_list<std::string> args = {}) {
    return host::TrUtf8(text, g_uiCodePage, args);
}

// Why a login was refused, in the interface language: the store and the server tell an
// unknown user and a wrong password alike, and name a disabled user.
host::LoginRefusal RefusalOf(const std::exception& error, const std::string& user) {
    // Matches substrings of the exception text. "disabled" is tested first, so a text that also
    // says "wrong" still names the disabled user. In that case the boolean is false, unlike the
    // wrong-password case.
    const std::string text = error.what();
    if (text.find("disabled") != std::string::npos) {
        return {T(host::Text::LoginDisabled, {user}), false};
    }
    if (text.find("wrong") != std::string::npos || text.find("no user") != std::string::npos) {
        return {T(host::Text::LoginWrong), true};
    }
    // Any other refusal keeps the exception text untranslated and still allows another try.
    return {text, true};
}

// "host1;host2:port" of the servers tried.
std::string ServersText(const std::vector<std::string>& hosts, int port) {
    // For example, hosts {"a", "b"} and port 9000 give "a;b:9000"; no hosts give ":9000".
    std::string text;
    for (const std::string& host : hosts) {
        text += (text.empty() ? "" : ";") + host;
    }
    return text + ":" + std::to_string(port);
}

// What is wrong with the client configuration, or empty when it can be used.
std::string ClientConfigurationFault(const TCorvaneIniC& client) {
    // The checks run from the settings key down to the server name, and the first one that fails
    // is the one reported. The client file is opened for its sections only after it is known to
    // exist.
    const std::string settings = MachineSettingsPath();
    if (client.ErrorCode == kErrRegistryKeyMissing) {
        return T(host::Text::NoSettingsKey, {settings});
    }
    if (client.ClientPath.empty()) {
        return T(host::Text::NoClientPath, {settings});
    }
    if (!FileExists(client.IniFileName)) {
        return T(host::Text::NoClientFile, {client.IniFileName, settings});
    }
    // A client file that exists but has no sections counts as broken.
    if (IniFile(client.IniFileName).ReadSections().empty()) {
        return T(host::Text::BrokenClientFile, {client.IniFileName});
    }
    if (client.ErrorCode == kErrNoServerName) {
        return T(host::Text::NoServerName, {client.IniFileName});
    }
    return {};
}

// A failure to open the company data, in words: a damaged database, else the failure itself.
std::string OpenFailure(const std::string& company, const std::string& what) {
    // For example, a failure text "file is not a database" gives CorruptDatabase with the company
    // and that text; "disk I/O error" gives CompanyDataFailed.
    if (what.find("not a database") != std::string::npos || what.find("malformed") != std::string::npos) {
        return T(host::Text::CorruptDatabase, {company, what});
    }
    return T(host::Text::CompanyDataFailed, {company, what});
}

} // namespace

int main(int argc, char** argv) {
    // The steps run in this order: options, then help, then the batch and print checks, then the
    // display. All of them come before ui::Application is made, so each failure returns 2 with a
    // message instead of failing inside Qt's start-up.
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "workcenter: %s\n", error.c_str());
        return 2;
    }
    if (options.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A batch run cannot show the login window, so user and company must come from the command
    // line.
    if (options.Batch && (options.User.empty() || options.Company.empty())) {
        std::fprintf(stderr, "workcenter: --batch needs --user and --company: nobody is there to answer the login\n");
        return 2;
    }
    if (!options.PrintTo.empty() && options.Program.empty()) {
        std::fprintf(stderr, "workcenter: --print-to writes what a program prints: give --program P too (in batch mode "
                             "with --filter CONDITION it prints the document the condition opens)\n");
        return 2;
    }
    // For example, --batch --print-to a.pdf --program X without --call-mode runs X in call mode 5.
    // An explicit --call-mode is kept.
    if (!options.PrintTo.empty() && options.Batch && options.CallMode == 0) {
        // Nobody is there to press "print": the program prints the document it opens on.
        options.CallMode = 5;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Passes when any one of the three variables is non-empty. QT_QPA_PLATFORM=offscreen therefore
    // lets the work center run with no display at all.
    if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
                     "workcenter: there is no display to show the work center on.\n"
                     "Run it under a virtual display:  xvfb-run -a %s ...\n"
                     "or without windows on screen:    QT_QPA_PLATFORM=offscreen %s --batch ...\n",
                     argv[0], argv[0]);
        return 2;
    }
    ui::Application app(argc, argv);

    // These responders live until main returns, so in batch mode every message box and dialog of
    // the whole run is answered. Messages are printed and get their default button; dialogs print
    // their object name and are rejected.
    std::optional<ui::ScopedMessageResponder> messages;
    std::optional<ui::ScopedDialogResponder> dialogs;
    if (options.Batch) {
        messages.emplace([](const ui::MessageDialogRequest& request) {
            Say("message: " + request.Text.toStdString());
            return ui::PressDefaultButton(request);
        });
        dialogs.emplace([](QDialog& dialog) {
            Say("dialog: " + dialog.objectName().toStdString());
            return static_cast<int>(QDialog::Rejected);
        });
    }

    // The client configuration is read once. The code page is taken from it before any text is
    // translated or any error is shown.
    const TCorvaneIniC client;
    g_uiCodePage = client.UICodePage;
    app.setApplicationDisplayName(Tr(host::Text::AppName, g_uiCodePage));
    // Qt's own dialog texts (OK, Cancel, Yes, No ...) follow the interface language.
    host::InstallQtTranslations(app, client.UICodePage);
    // Unexpected errors reaching the application are written to the alert log only; no window is
    // shown for them.
    ui::Application::OnUnexpectedError = [](const std::exception& error) {
        WriteAlertLog("WorkCenter", std::string("Unexpected error: ") + error.what());
    };
    // A configuration fault is both logged and shown, and the run ends with status 1 before any
    // server is contacted.
    if (const std::string fault = ClientConfigurationFault(client); !fault.empty()) {
        WriteAlertLog("WorkCenter", fault);
        ShowError(fault);
        return 1;
    }

    // The application server on the network: CORVANE_APPSERVER ("host:port", or
    // "host1;host2:port" for several servers of one database, tried in order),
    // else the client configuration's ComputerName when it names another
    // machine (the programs' data modules follow the same entries). None: the
    // server objects are made in this process.
    std::vector<std::string> remoteHosts;
    int remotePort = 0;
    // The server address is split at the last colon. For example, "h1;h2:7000" gives port 7000 and
    // hosts {h1, h2}. "h1" with no colon gives port 0 and no hosts, and a non-numeric port also
    // reads as 0; both are refused with BadServerVariable.
    if (const char* variable = std::getenv("CORVANE_APPSERVER"); variable && *variable) {
        const std::string where = variable;
        const size_t colon = where.rfind(':');
        remotePort = colon == std::string::npos ? 0 : std::atoi(where.c_str() + colon + 1);
        remoteHosts = colon == std::string::npos ? std::vector<std::string>() : SplitList(where.substr(0, colon), ';');
        if (remotePort <= 0 || remoteHosts.empty()) {
            ShowError(T(host::Text::BadServerVariable, {where}));
            return 1;
        }
        // Each of the three server classes is registered with a factory that connects to the
        // remote servers. The factories capture hosts, port and name by value, so they do not
        // depend on main's locals.
        for (std::string_view className : {contract::appserver::ServerClass, contract::appserver::LookupServerClass,
                                             contract::txn::TransactionClass}) {
            RegisterOleObject(className, [hosts = remoteHosts, port = remotePort, name = std::string(className)]() -> DispatchPtr {
                return data::GrpcRemote::Connect(hosts, port, name, data::DefaultClientOptions());
            });
        }
    } else if (client.Servers.IsArray() && client.Servers.DimCount() == 2) {
        const int low = client.Servers.LowBound(2);
        const std::string first = Trim(VarToStr(client.Servers.At(client.Servers.LowBound(1), low)));
        if (!first.empty() && !IsLocalAddress(first)) {
            for (int i = low; i <= client.Servers.HighBound(2); ++i) {
                remoteHosts.push_back(Trim(VarToStr(client.Servers.At(client.Servers.LowBound(1), i))));
            }
            remotePort = client.Servers.At(client.Servers.LowBound(1) + 1, low).ToInt();
        }
    }
    // From here on, "remote" means that server host names were found, either in the variable or in
    // the configuration.
    const bool remote = !remoteHosts.empty();

    // In process the company databases are those of the server configuration: the files of
    // the server folder (or $CORVANE_DB_FOLDER), or the PostgreSQL databases it names.
    const char* folderVariable = std::getenv("CORVANE_DB_FOLDER");
    // The folder is resolved even for a remote server. Only the in-process branch uses it for the
    // databases; the credential file test below also reads it.
    const std::string dbFolder =
        folderVariable && *folderVariable ? IncludeTrailingPathDelimiter(folderVariable) : TCorvaneIniS().ServerPath;
    server::DatabaseResolver resolver = server::FolderDatabases(dbFolder);
    if (!remote) {
        if (dbFolder.empty()) {
            ShowError(T(host::Text::NoServerPath, {MachineSettingsPath()}));
            return 1;
        }
        try {
            // A server configuration that cannot be read throws here, and the run ends with status
            // 1 naming that file.
            resolver = server::ConfiguredDatabases(dbFolder);
        } catch (const std::exception& failure) {
            ShowError(T(host::Text::BadServerFile, {TCorvaneIniS().IniFileName, failure.what()}));
            return 1;
        }
        // Server classes are registered in process only when no network server was chosen, so
        // CreateOleObject below makes local objects.
        server::RegisterServerClasses(resolver);
    }

    // The password has no command-line option; only this variable supplies it.
    if (const char* given = std::getenv("CORVANE_PASSWORD"); given && *given) {
        options.Password = given;
        options.HasPassword = true;
    }
    // Passwords are checked where they are kept: by the application server on
    // the network, else by the credentials of the database folder when the
    // site keeps them.
    const bool needsPassword = remote || FileExists(server::CredentialStore::PathIn(dbFolder));
    // Returns no refusal when the login is accepted. On the network the check is a connection to
    // the lookup server made with the user's credentials, and it is dropped at once. Typed
    // refusals are worded by RefusalOf. Any other failure is a refusal that cannot be retried; on
    // the network it names the servers tried.
    const host::LoginCheck checkLogin = [&](const host::LoginData& login) -> std::optional<host::LoginRefusal> {
        if (!needsPassword) {
            return std::nullopt;
        }
        try {
            if (remote) {
                data::GrpcClientOptions credentials = data::DefaultClientOptions();
                credentials.User = login.User;
                credentials.Password = login.Password;
                credentials.Company = login.Company;
                data::GrpcRemote::Connect(remoteHosts, remotePort, std::string(contract::appserver::LookupServerClass),
                                          credentials);
            } else {
                server::CredentialStore(server::CredentialStore::PathIn(dbFolder)).Check(login.User, login.Password);
            }
            return std::nullopt;
        } catch (const server::ELoginRefusal& refusal) {
            WriteAlertLog("WorkCenter", "Login of " + login.User + " to " + login.Company + " refused: " + refusal.what());
            return RefusalOf(refusal, login.User);
        } catch (const data::ELoginRefused& refusal) {
            WriteAlertLog("WorkCenter", "Login of " + login.User + " to " + login.Company + " refused: " + refusal.what());
            return RefusalOf(refusal, login.User);
        } catch (const std::exception& failure) {
            WriteAlertLog("WorkCenter", "Login of " + login.User + " to " + login.Company + " refused: " + failure.what());
            return host::LoginRefusal{remote ? T(host::Text::ServerUnreachable, {ServersText(remoteHosts, remotePort), failure.what()})
                                             : failure.what(),
                                      false};
        }
    };
    host::LoginData login{options.User, options.Company, options.Password};
    // For example, user and company are given and the site keeps passwords, but $CORVANE_PASSWORD
    // is unset. The login is then incomplete: the window asks for the password, or a batch run
    // ends with status 1.
    const bool complete = !login.User.empty() && !login.Company.empty() && (!needsPassword || options.HasPassword);
    std::optional<host::LoginRefusal> refusal;
    if (complete) {
        refusal = checkLogin(login);
    }
    // A batch run never asks. A complete batch login that was refused reaches the refusal check
    // below and ends with status 1.
    if (options.Batch) {
        if (!complete) {
            ShowError(T(host::Text::LoginNeedsPassword, {login.User}));
            return 1;
        }
    } else if (!complete || (refusal && refusal->TryAgain)) {
        // The window is shown when the login is incomplete or when the refusal allows another try.
        // Cancelling ends the run with status 0.
        switch (host::AskLogin(login, needsPassword, g_uiCodePage, checkLogin, refusal)) {
        case host::LoginOutcome::Cancelled:
            return 0;
        case host::LoginOutcome::Accepted:
        case host::LoginOutcome::Refused:
            break;
        }
    }
    // A refusal still held at this point, from the first check or after the window, ends the run
    // with status 1.
    if (refusal) {
        ShowError(T(host::Text::LoginRefused, {login.User, login.Company, refusal->Reason}));
        return 1;
    }
    // The run continues with the login as it stands after the window, so later steps use that user
    // and company.
    options.User = login.User;
    options.Company = login.Company;
    // The login is stored for the process only when passwords are checked.
    if (needsPassword) {
        // The programs started here connect to the server as this user.
        data::SetProcessLogin(login.User, login.Password, login.Company);
    }
    auto session = std::make_shared<host::Session>();
    session->User = options.User;
    session->Company = options.Company;
    // The database name is the company name; the resolver maps it to a file or locator.
    session->DBName = options.Company;
    session->UICodePage = client.UICodePage;
    session->CodePage = client.DBCodePage;
    session->ClientPath = client.ClientPath;
    // The company data comes from the application server's host-data object
    // of this user; the work center does not open the company database itself.
    int opened = server::kNoDatabase;
    try {
        const DispatchPtr companyData =
            remote ? DispatchPtr(data::GrpcRemote::Connect(remoteHosts, remotePort, std::string(contract::HostDataClass),
                                                           data::DefaultClientOptions()))
                   : CreateOleObject(contract::HostDataClass);
        opened = host::OpenCompanyData(*session, companyData);
    } catch (const std::exception& failure) {
        WriteAlertLog("WorkCenter", "The company data of " + options.Company + " cannot be opened: " + failure.what());
        ShowError(OpenFailure(options.Company, failure.what()));
        return 1;
    }
    // Each open result is mapped to a text, which is logged, shown, and ends the run with status
    // 1.
    if (opened != server::kConnectOk) {
        std::string why;
        switch (opened) {
        case server::kNoDatabase:
            if (remote) {
                why = T(host::Text::NoDatabaseOnServer, {options.Company, ServersText(remoteHosts, remotePort)});
            } else {
                // A file is named; a PostgreSQL locator is not (it may hold the password).
                const std::string where = resolver(session->DBName);
                why = T(host::Text::NoDatabaseFile,
                        {options.Company, where.empty() ? dbFolder + session->DBName + ".db"
                                          : where.rfind("pg:", 0) == 0 ? TCorvaneIniS().IniFileName
                                                                       : where});
            }
            break;
        case server::kUnknownUser:
            why = T(host::Text::UnknownUser, {options.User, options.Company});
            break;
        case server::kUnknownCompany:
            why = T(host::Text::UnknownCompany, {options.Company, session->DBName});
            break;
        default:
            // An unknown result code is shown as the reason, in digits.
            why = T(host::Text::LoginRefused, {options.User, options.Company, std::to_string(opened)});
            break;
        }
        WriteAlertLog("WorkCenter", why);
        ShowError(why);
        return 1;
    }

    // The attachment and document services of the programs keep the files where the company data is.
    const host::StoreFactory makeStore = [remote, remoteHosts, remotePort]() -> DispatchPtr {
        return remote ? DispatchPtr(data::GrpcRemote::Connect(remoteHosts, remotePort,
                                                              std::string(contract::attachments::StoreClass),
                                                              data::DefaultClientOptions()))
                      : CreateOleObject(contract::attachments::StoreClass);
    };
    host::RegisterAttachmentService(session, makeStore);
    // The sign-off engine of the same server: the inbox and the programs' sign-off requests use it.
    try {
        const DispatchPtr engine =
            remote ? DispatchPtr(data::GrpcRemote::Connect(remoteHosts, remotePort,
                                                           std::string(contract::workflow::EngineClass),
                                                           data::DefaultClientOptions()))
                   : CreateOleObject(contract::workflow::EngineClass);
        if (const int refused = host::OpenSignoff(*session, engine); refused != 0) {
            WriteAlertLog("WorkCenter", "The sign-off engine refused the session: " + std::to_string(refused));
        }
    } catch (const std::exception& failure) {
        // Without it the inbox is disabled and sending for sign-off answers an error.
        WriteAlertLog("WorkCenter", std::string("The sign-off engine cannot be opened: ") + failure.what());
    }
    // The document service is registered after the sign-off engine has been opened, or has failed
    // to open.
    host::RegisterDocumentService(session, makeStore);
    auto pickers = host::WindowPickers(nullptr, g_uiCodePage);
    auto hostObject = std::make_shared<host::HostObject>(session, pickers);
    hostObject->Version = options.HostVersion;
    // The runner hands the host object to each plug-in it starts. When WorkDLLPath is missing,
    // FolderNote adds a note to its failure texts.
    host::ProgramRunner runner(session, Variant(std::static_pointer_cast<Dispatch>(hostObject)), client.WorkDLLPaths);
    if (!IniFile(client.IniFileName).SectionExists("WorkDLLPath")) {
        runner.FolderNote = T(host::Text::NoWorkFolderSection, {client.IniFileName});
    }
    // Element 1 of the options array is the call mode and element 2 the call parameter. For
    // example, [cmd, 7, key] runs modally and returns the window's value. [cmd, 3] returns true
    // once started. Any failure returns false together with the non-zero code.
    hostObject->StartProgram = [&runner](const std::string& code, const Variant& params, const Variant& options,
                                         Variant& result) {
        // options [command, call mode, call parameter]; the calling program shows its own
        // message for a negative answer, so the reason only goes to the alert log.
        host::StartOptions start;
        const Variant callMode = options.IsArray() && options.Length() > 1 ? options.At(options.LowBound() + 1) : Variant();
        start.CallMode = callMode.IsEmptyOrNull() ? 0 : callMode.ToInt();
        start.CallParam = options.IsArray() && options.Length() > 2 ? options.At(options.LowBound() + 2) : Variant();
        start.Params = params;
        // Adding or editing for the caller waits for the window and hands back its value.
        start.Modal = start.CallMode == 7 || start.CallMode == 8;
        std::string failure;
        Variant returned;
        const int rc = runner.Start(code, start, failure, &returned);
        if (rc != 0) {
            WriteAlertLog("WorkCenter", failure);
        }
        result = rc != 0 ? Variant(false) : start.Modal ? returned : Variant(true);
        return rc;
    };
    const auto inform = [](const std::string& text) {
        host::ShowHostMessage(ui::MsgDlgType::Information, Tr(host::Text::AppName, g_uiCodePage), text, g_uiCodePage);
    };
    hostObject->Inform = inform;
    // The printer writes to the --print-to file when one is given. Each print it serves raises
    // printed, which the final exit test reads.
    host::DocumentPrinter printer(session);
    printer.PdfFile = options.PrintTo;
    printer.Inform = inform;
    int printed = 0;
    hostObject->Print = [&printer, &printed](const host::PrintRequest& request) {
        const bool done = printer.Serve(request);
        printed += done ? 1 : 0;
        return done;
    };
    hostObject->RenderImages = [&printer](const host::ImageRequest& request) { return printer.ServeImages(request); };
    // A help file that exists is opened with the desktop's handler. Otherwise a notice names the
    // topic, with " (file)" added only when a file was given.
    hostObject->ShowHelp = [inform](const std::string& file, const std::string& topic) {
        if (!file.empty() && FileExists(file) &&
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)))) {
            return;
        }
        inform(T(host::Text::NoHelpTopic, {topic, file.empty() ? std::string() : " (" + file + ")"}));
    };
    // Programs' notifications are printed only in batch mode, as "notify CODE N".
    runner.OnNotification = [&options](const std::string& code, int notification) {
        if (options.Batch) {
            Say("notify " + code + " " + std::to_string(notification));
        }
    };

    // The main window is made before any document window, so the printer's windows can use it as
    // their parent.
    host::MainWindow window(session, runner);
    printer.Parent = &window;
    // Opens a document link: its program starts filtered to the document, unless the link is of
    // another company or names a program the user may not open.
    // The history page of a document's sign-off, which a program window opens by its address.
    const auto openHistory = [&](const std::string& address) {
        std::string company;
        std::string program;
        std::string key;
        if (!host::ReadHistoryAddress(address, company, program, key) || company != UpperCase(session->Company)) {
            inform(T(host::Text::LinkNotOfCompany, {address}));
            return false;
        }
        host::SignoffHistoryWindow history(QString::fromStdString(T(host::Text::SignoffHistoryTitle, {program, key})),
                                           host::SignoffHistory(*session, program, key), g_uiCodePage,
                                           QApplication::activeWindow());
        ui::ExecModal(history);
        return true;
    };
    // Qt passes addresses of the history scheme to the handler's OpenUrl slot.
    host::HistoryLinkHandler historyLinks;
    historyLinks.Open = [&](const QUrl& url) { openHistory(url.toString(QUrl::FullyEncoded).toStdString()); };
    QDesktopServices::setUrlHandler(host::kHistoryScheme, &historyLinks, "OpenUrl");
    // Declared after historyLinks, so it is destroyed first. The handler is therefore unset before
    // the object Qt points to goes away.
    const ScopeExit forgetHandler([] { QDesktopServices::unsetUrlHandler(host::kHistoryScheme); });
    // History addresses go to openHistory. Other links are checked against the session: a program
    // the user may not open, or any other refusal, shows a notice. Otherwise the link's program
    // starts non-modally, filtered to the document. It returns whether the link was opened.
    const auto openLink = [&](const std::string& address) {
        if (address.rfind(std::string(host::kHistoryScheme) + ":", 0) == 0) {
            return openHistory(address);
        }
        host::DocumentLink link;
        std::string condition;
        switch (host::CheckDocumentLink(*session, address, link, condition)) {
        case host::LinkRefusal::None:
            break;
        case host::LinkRefusal::ProgramNotAllowed:
            inform(T(host::Text::LinkProgramNotAllowed, {link.Program, address}));
            return false;
        default:
            inform(T(host::Text::LinkNotOfCompany, {address}));
            return false;
        }
        host::StartOptions start;
        start.Filter = condition;
        std::string failure;
        if (runner.Start(link.Program, start, failure) != 0) {
            ShowError(failure);
            return false;
        }
        return true;
    };
    // Shows the link notice modally; only an accepted notice opens the link.
    hostObject->ShowLink = [&](const std::string& title, const std::string& address) {
        // The notice offers to open the linked document in its program.
        host::LinkNoticeWindow notice(QString::fromStdString(title), QString::fromStdString(address), g_uiCodePage, &window);
        if (ui::ExecModal(notice) == QDialog::Accepted) {
            openLink(address);
        }
    };
    window.OnOpenLink = [&](const std::string& address) { openLink(address); };
    // Both screenshot modes return from main through the event loop, with the status
    // SaveScreenshotLater sets. No program is started in these modes.
    if (!options.Screenshot.empty()) {
        SaveScreenshotLater(app, window, options.Screenshot);
        return app.exec();
    }
    if (!options.LookupScreenshot.empty()) {
        // The catalogue answer holds the rows (an array of row arrays) first and the column titles
        // second. When the first element is not an array, the window gets no rows.
        std::vector<std::vector<std::string>> rows;
        const Variant answer = host::CompanyData(*session, contract::hostdata::CatalogueRows,
                                                 {Variant("lookup"), Variant("PALMB/03"), Variant()});
        const Variant items = answer.At(answer.LowBound());
        for (int i = items.IsArray() ? items.LowBound() : 0; items.IsArray() && i <= items.HighBound(); ++i) {
            std::vector<std::string> row;
            for (int col = items.At(i).LowBound(); col <= items.At(i).HighBound(); ++col) {
                row.push_back(VarToStr(items.At(i).At(col)));
            }
            rows.push_back(row);
        }
        std::vector<std::string> columns;
        for (const Variant& title : VarElements(answer.At(answer.LowBound() + 1))) {
            columns.push_back(host::ForInterface(VarToStr(title), g_uiCodePage));
        }
        host::LookupWindow lookup(host::LookupWindowTitle("PALMB/03", g_uiCodePage), columns, rows, false, g_uiCodePage);
        SaveScreenshotLater(app, lookup, options.LookupScreenshot);
        return app.exec();
    }

    // A batch run lists the registered programs and quits once the runner is idle; the window is
    // never shown.
    if (options.Batch) {
        for (const std::string& code : window.LoadPrograms()) {
            Say("program " + code);
        }
        runner.WhenIdle([&app] { app.quit(); });
    } else {
        window.show();
    }
    window.OnQuit = [&app] { app.quit(); };
    int exitCode = 0;
    // --open-link takes precedence over --program. The zero timer runs the work once the event
    // loop is running.
    if (!options.OpenLink.empty()) {
        QTimer::singleShot(0, [&] {
            // In batch, a link that was not opened ends the loop with kProgramFailed. If nothing
            // is left running, the loop ends with 0.
            if (!openLink(options.OpenLink) && options.Batch) {
                app.exit(kProgramFailed);
                return;
            }
            if (options.Batch) {
                if (runner.RunningCount() == 0) {
                    app.exit(0);
                    return;
                }
                // CloseAll is posted behind a second zero timer, so the events the started window
                // posted on show run first.
                QTimer::singleShot(0, [&runner] { runner.CloseAll(); });
            }
        });
    } else if (!options.Program.empty()) {
        QTimer::singleShot(0, [&] {
            host::StartOptions start;
            start.CallMode = options.CallMode;
            start.Filter = options.Filter;
            // A batch run has nobody to close a modal window.
            start.Modal = options.Modal && !options.Batch;
            std::string failure;
            if (runner.Start(options.Program, start, failure) != 0) {
                ShowError(failure);
                if (options.Batch) {
                    // Only a batch run records the failure. An interactive run keeps the main
                    // window open after the error.
                    exitCode = kProgramFailed;
                }
            }
            if (options.Batch) {
                if (runner.RunningCount() == 0) {
                    app.exit(exitCode);
                    return;
                }
                // The window has run the work of its call mode on show; what it posted runs
                // first, then it is closed as a user would close it.
                QTimer::singleShot(0, [&runner] { runner.CloseAll(); });
            }
        });
    } else if (options.Batch) {
        // A batch run with nothing to start ends here with 0, after listing the programs, without
        // entering the event loop.
        return 0;
    }
    const int status = app.exec();
    // A non-zero status from the event loop wins over exitCode. For example, a batch print whose
    // loop ended with 0 but printed nothing returns 4.
    if (status == 0 && exitCode == 0 && options.Batch && !options.PrintTo.empty() && printed == 0) {
        // A batch run asked to print and nothing was: that is no success.
        ShowError(T(host::Text::NothingPrinted, {options.PrintTo}));
        return kNothingPrinted;
    }
    return status != 0 ? status : exitCode;
}
