// workcenter: the host work center. It logs a user into a company, lists the
// registered programs and starts their plug-ins, serving them the host
// services over the company data that the application server serves (in
// process, or the server on the network the configuration names).
//
// The options are in kUsage below; --help prints them.

#include "appserver/AppServer.h"
#include "appserver/Credentials.h"
#include "appserver/HostData.h"
#include "module/boundary/AppServerContract.h"
#include "module/settings/CorvaneINI.h"
#include "module/util/LibStrs.h"
#include "platform/dataset/GrpcTransport.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "workcenter/DocumentPrinter.h"
#include "workcenter/MainWindow.h"
#include "workcenter/Windows.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>

using namespace corvane;

namespace {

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
    "  --batch                 run without a person: every dialog is answered with its default\n"
    "                          button and printed on standard output; P runs the work of its\n"
    "                          call mode when it is shown, then its window is closed and the\n"
    "                          work center ends\n"
    "  --print-to FILE         print requests write the document to this PDF file\n"
    "  --host-version N        report another host version (to see a plug-in refuse it)\n"
    "  --screenshot FILE       write a picture of the program list and end\n"
    "  --screenshot-lookup FILE  write a picture of the lookup window and end\n"
    "  -h, --help              print this help and end\n"
    "\n"
    "Exit status: 0 done, 1 the configuration, company or user is refused, 2 bad options\n"
    "or no display, 3 the program could not be started.\n";

// Exit status of a program that could not be started.
constexpr int kProgramFailed = 3;

struct Options {
    std::string User, Company, Program, Filter, Screenshot, LookupScreenshot, PrintTo;
    std::string Password;
    bool HasPassword = false;
    int CallMode = 0;
    int HostVersion = 8000;
    bool Modal = false;
    bool Batch = false;
    bool Help = false;
};

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    const std::map<std::string, std::string*> texts = {
        {"--user", &options.User},           {"--company", &options.Company}, {"--program", &options.Program},
        {"--filter", &options.Filter},       {"--screenshot", &options.Screenshot},
        {"--screenshot-lookup", &options.LookupScreenshot}, {"--print-to", &options.PrintTo}};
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

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Writes a picture of a widget once it is drawn, then ends the event loop.
void SaveScreenshotLater(QApplication& app, QWidget& widget, const std::string& file) {
    widget.show();
    QTimer::singleShot(300, [&app, &widget, file] {
        const bool saved = widget.grab().save(QString::fromStdString(file));
        Say(saved ? "screenshot: " + file : "screenshot failed: " + file);
        app.exit(saved ? 0 : 1);
    });
}

void ShowError(const QString& caption, const std::string& text) {
    ui::MessageDialogRequest request;
    request.Type = ui::MsgDlgType::Error;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.Caption = caption;
    request.Text = QString::fromStdString(text);
    ui::ShowMessageDialog(request);
}

// The server names of "host1;host2", in order, without blanks and empty entries.
std::vector<std::string> SplitHosts(const std::string& text) {
    std::vector<std::string> hosts;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find(';', from), text.size());
        const std::string host = Trim(text.substr(from, end - from));
        if (!host.empty()) {
            hosts.push_back(host);
        }
        from = end + 1;
    }
    return hosts;
}

// Asks for the user, the company and the password.
bool AskLogin(Options& options) {
    QDialog dialog;
    dialog.setObjectName("frmLogin");
    dialog.setWindowTitle(QString::fromUtf8("登录工作中心"));
    auto* user = new QLineEdit(QString::fromStdString(options.User), &dialog);
    user->setObjectName("edUser");
    auto* company = new QLineEdit(QString::fromStdString(options.Company.empty() ? "DEMO" : options.Company), &dialog);
    company->setObjectName("edCompany");
    auto* password = new QLineEdit(&dialog);
    password->setObjectName("edPassword");
    password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(QString::fromUtf8("用户(&U)"), user);
    layout->addRow(QString::fromUtf8("公司(&C)"), company);
    layout->addRow(QString::fromUtf8("密码(&P)"), password);
    if (!options.User.empty() && !options.Company.empty()) {
        password->setFocus();
    }
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (ui::ExecModal(dialog) != QDialog::Accepted) {
        return false;
    }
    options.User = user->text().trimmed().toStdString();
    options.Company = company->text().trimmed().toStdString();
    options.Password = password->text().toStdString();
    options.HasPassword = true;
    return true;
}

} // namespace

int main(int argc, char** argv) {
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
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!platform || !*platform) && (!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
                     "workcenter: there is no display to show the work center on.\n"
                     "Run it under a virtual display:  xvfb-run -a %s ...\n"
                     "or without windows on screen:    QT_QPA_PLATFORM=offscreen %s --batch ...\n",
                     argv[0], argv[0]);
        return 2;
    }
    ui::Application app(argc, argv);
    app.setApplicationDisplayName(QString::fromUtf8("工作中心"));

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

    const TCorvaneIniC client;
    // Qt's own dialog texts (OK, Cancel, Yes, No ...) follow the interface language.
    host::InstallQtTranslations(app, client.UICodePage);
    ui::Application::OnUnexpectedError = [](const std::exception& error) {
        WriteAlertLog("WorkCenter", std::string("Unexpected error: ") + error.what());
    };
    if (!client.ErrorCode.empty()) {
        ShowError("workcenter", "The client configuration cannot be read (" + client.ErrorCode +
                                    "): check the settings store " + MachineSettingsPath());
        return 1;
    }
    const char* folderVariable = std::getenv("CORVANE_DB_FOLDER");
    const std::string dbFolder =
        folderVariable && *folderVariable ? IncludeTrailingPathDelimiter(folderVariable) : TCorvaneIniS().ServerPath;
    const server::DatabaseResolver resolver = server::FolderDatabases(dbFolder);
    server::RegisterServerClasses(resolver);
    if (const char* remote = std::getenv("CORVANE_APPSERVER"); remote && *remote) {
        // The programs' server objects live in an application server on the
        // network ("host:port", or "host1;host2:port" for several servers of
        // one database, tried in order).
        const std::string where = remote;
        const size_t colon = where.rfind(':');
        const int port = colon == std::string::npos ? 0 : std::atoi(where.c_str() + colon + 1);
        if (port <= 0 || SplitHosts(where.substr(0, colon)).empty()) {
            ShowError("workcenter", "CORVANE_APPSERVER must name the application server as host:port, not \"" + where + "\".");
            return 1;
        }
        const std::vector<std::string> hosts = SplitHosts(where.substr(0, colon));
        for (std::string_view className : {contract::appserver::ServerClass, contract::appserver::LookupServerClass}) {
            RegisterOleObject(className, [hosts, port, name = std::string(className)]() -> DispatchPtr {
                return data::GrpcRemote::Connect(hosts, port, name, data::DefaultClientOptions());
            });
        }
    }

    if (const char* given = std::getenv("CORVANE_PASSWORD"); given && *given) {
        options.Password = given;
        options.HasPassword = true;
    }
    // The application server on the network: CORVANE_APPSERVER, else the
    // client configuration's ComputerName when it names another machine (the
    // programs' data modules follow the same entry). None: the server objects
    // are made in this process.
    std::vector<std::string> remoteHosts;
    int remotePort = 0;
    if (const char* remoteServer = std::getenv("CORVANE_APPSERVER"); remoteServer && *remoteServer) {
        const std::string where = remoteServer;
        const size_t colon = where.rfind(':');
        remoteHosts = SplitHosts(where.substr(0, colon));
        remotePort = std::atoi(where.c_str() + colon + 1);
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
    // Passwords are checked where they are kept: by the application server on
    // the network, else by the credentials of the database folder when the
    // site keeps them.
    const bool remote = !remoteHosts.empty();
    const bool needsPassword = remote || FileExists(server::CredentialStore::PathIn(dbFolder));
    if ((options.User.empty() || options.Company.empty() || (needsPassword && !options.HasPassword))) {
        if (options.Batch && !options.User.empty() && !options.Company.empty()) {
            ShowError("workcenter", "The user " + options.User + " needs a password: set CORVANE_PASSWORD.");
            return 1;
        }
        if (!AskLogin(options)) {
            return 0;
        }
    }
    if (needsPassword) {
        try {
            if (remote) {
                data::GrpcClientOptions login = data::DefaultClientOptions();
                login.User = options.User;
                login.Password = options.Password;
                login.Company = options.Company;
                data::GrpcRemote::Connect(remoteHosts, remotePort, std::string(contract::appserver::LookupServerClass),
                                          login);
            } else {
                server::CredentialStore(server::CredentialStore::PathIn(dbFolder)).Check(options.User, options.Password);
            }
        } catch (const std::exception& error) {
            WriteAlertLog("WorkCenter", "Login of " + options.User + " to " + options.Company + " refused: " + error.what());
            ShowError("workcenter", "The user " + options.User + " cannot log into company " + options.Company + ": " +
                                        error.what());
            return 1;
        }
        // The programs started here connect to the server as this user.
        data::SetProcessLogin(options.User, options.Password, options.Company);
    }
    auto session = std::make_shared<host::Session>();
    session->User = options.User;
    session->Company = options.Company;
    session->DBName = options.Company;
    session->UICodePage = client.UICodePage;
    session->CodePage = client.DBCodePage;
    session->ClientPath = client.ClientPath;
    // The company data comes from the application server's host-data object
    // of this user; the work center does not open the company database itself.
    int opened = server::kNoDatabase;
    try {
        const DispatchPtr companyData =
            remote ? DispatchPtr(data::GrpcRemote::Connect(remoteHosts, remotePort, std::string(server::HostDataClass),
                                                           data::DefaultClientOptions()))
                   : CreateOleObject(server::HostDataClass);
        opened = host::OpenCompanyData(*session, companyData);
    } catch (const std::exception& error) {
        WriteAlertLog("WorkCenter", "The company data of " + options.Company + " cannot be opened: " + error.what());
        ShowError("workcenter", "The company data of " + options.Company + " cannot be opened: " + error.what());
        return 1;
    }
    if (opened == server::kNoDatabase) {
        ShowError("workcenter", "The company " + options.Company + " has no database.");
        return 1;
    }
    if (opened != server::kConnectOk) {
        ShowError("workcenter", "The user " + options.User + " cannot log into company " + options.Company + ".");
        return 1;
    }

    auto pickers = host::WindowPickers(nullptr);
    auto hostObject = std::make_shared<host::HostObject>(session, pickers);
    hostObject->Version = options.HostVersion;
    host::ProgramRunner runner(session, Variant(std::static_pointer_cast<Dispatch>(hostObject)), client.WorkDLLPaths);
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
        ui::MessageDialogRequest request;
        request.Type = ui::MsgDlgType::Information;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        request.Caption = QString::fromUtf8("工作中心");
        request.Text = QString::fromStdString(text);
        ui::ShowMessageDialog(request);
    };
    hostObject->Inform = inform;
    host::DocumentPrinter printer(session);
    printer.PdfFile = options.PrintTo;
    printer.Inform = inform;
    hostObject->Print = [&printer](const host::PrintRequest& request) { return printer.Serve(request); };
    hostObject->RenderImages = [&printer](const host::ImageRequest& request) { return printer.ServeImages(request); };
    hostObject->ShowHelp = [inform](const std::string& file, const std::string& topic) {
        if (!file.empty() && FileExists(file) &&
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)))) {
            return;
        }
        inform("没有「" + topic + "」的说明文件" + (file.empty() ? std::string() : " (" + file + ")") + "。");
    };
    runner.OnNotification = [&options](const std::string& code, int notification) {
        if (options.Batch) {
            Say("notify " + code + " " + std::to_string(notification));
        }
    };

    host::MainWindow window(session, runner);
    printer.Parent = &window;
    hostObject->ShowLink = [&](const std::string& title, const std::string& address) {
        // The notice offers to open the linked document in its program.
        host::LinkNoticeWindow notice(QString::fromStdString(title), QString::fromStdString(address), &window);
        if (ui::ExecModal(notice) != QDialog::Accepted) {
            return;
        }
        host::DocumentLink link;
        if (!host::ParseDocumentLink(address, link) || link.Company != session->Company) {
            inform("这个链接不指向本公司的单据: " + address);
            return;
        }
        host::StartOptions start;
        start.Filter = host::DocumentCondition(*session, link.Program, link.Keys);
        std::string failure;
        if (runner.Start(link.Program, start, failure) != 0) {
            ShowError(window.windowTitle(), failure);
        }
    };
    if (!options.Screenshot.empty()) {
        SaveScreenshotLater(app, window, options.Screenshot);
        return app.exec();
    }
    if (!options.LookupScreenshot.empty()) {
        std::vector<std::vector<std::string>> rows;
        const Variant answer = host::CompanyData(*session, server::hostdata::CatalogueRows,
                                                 {Variant("lookup"), Variant("PALMB/03"), Variant()});
        const Variant items = answer.At(answer.LowBound());
        for (int i = items.IsArray() ? items.LowBound() : 0; items.IsArray() && i <= items.HighBound(); ++i) {
            std::vector<std::string> row;
            for (int col = items.At(i).LowBound(); col <= items.At(i).HighBound(); ++col) {
                row.push_back(VarToStr(items.At(i).At(col)));
            }
            rows.push_back(row);
        }
        host::LookupWindow lookup(QString::fromUtf8("津贴扣款信息查询"), {"编号", "名称", "类别"}, rows, false);
        SaveScreenshotLater(app, lookup, options.LookupScreenshot);
        return app.exec();
    }

    if (options.Batch) {
        for (const std::string& code : window.LoadPrograms()) {
            Say("program " + code);
        }
        runner.OnIdle = [&app] { app.quit(); };
    } else {
        window.show();
    }
    int exitCode = 0;
    if (!options.Program.empty()) {
        QTimer::singleShot(0, [&] {
            host::StartOptions start;
            start.CallMode = options.CallMode;
            start.Filter = options.Filter;
            // A batch run has nobody to close a modal window.
            start.Modal = options.Modal && !options.Batch;
            std::string failure;
            if (runner.Start(options.Program, start, failure) != 0) {
                ShowError(window.windowTitle(), failure);
                if (options.Batch) {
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
        return 0;
    }
    const int status = app.exec();
    return status != 0 ? status : exitCode;
}
