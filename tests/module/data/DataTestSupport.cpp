/*
 * Builds the fixtures for the data-module tests: a demo company site in a temporary folder, with
 * its own registry and client configuration files, reached either in process or through a served
 * TCP port. The owner records required-field checks and can tag text, and the message log captures
 * dialog requests. The window sets up the broker, opens the demo company on its host session and
 * creates the identity module, whose master carries its lines as a nested dataset. A DemoSite must
 * exist before a Window is built over it, and DemoSite also runs direct SQL on the company
 * database so tests can check what a save stored.
 */
#include "tests/module/data/DataTestSupport.h"

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "platform/sys/SysUtils.h"
#include "platform/transport/GrpcTransport.h"
#include "tests/workcenter/CompanySite.h"
#include "tests/workcenter/HostTestSupport.h"

#include <algorithm>
#include <cstdio>

namespace corvane::test {

using data::FieldType;

TestOwner::TestOwner() : Broker(nullptr, this) {}

std::string TestOwner::ToDisplay(std::string_view text) const {
    // With Tagging on, "AB" becomes "d:AB" for display and "s:AB" for storage; with it off, text
    // passes through unchanged.
    return Tagging ? "d:" + std::string(text) : std::string(text);
}

std::string TestOwner::ToStorage(std::string_view text) const {
    return Tagging ? "s:" + std::string(text) : std::string(text);
}

bool TestOwner::CheckRequired(data::DataSet& dataSet) {
    // Every call is counted; a Required callback, when set, decides ahead of the fixed
    // RequiredAnswer.
    ++RequiredChecks;
    return Required ? Required(dataSet) : RequiredAnswer;
}

bool TestOwner::IsHeadRowSelected(const data::Bookmark& row) const {
    // A row counts as selected when its Row value appears in Selected.
    return std::find(Selected.begin(), Selected.end(), row.Row) != Selected.end();
}

MessageHost::MessageHost() : DispatchObject("TestHost") {
    DefineMethod("GetMessage", [](Args& args) {
        // The message text starts with the two arguments joined, followed by a " %s" placeholder.
        return Variant(VarToStr(ArgAt(args, 0)) + VarToStr(ArgAt(args, 1)) + " %s");
    });
    DefineProperty("DependencyVersion", [] { return Variant(8000); });
}

MessageLog::MessageLog(int answer)
    : m_responder([this, answer](const ui::MessageDialogRequest& request) {
          const std::string text = request.Text.toStdString();
          Texts.push_back(text);
          Captions.push_back(request.Caption.toStdString());
          Codes.push_back(text.substr(0, 7));
          return answer;
      }) {}

std::string TransportName(Transport transport) {
    return transport == Transport::Tcp ? "Tcp" : "InProcess";
}

DemoSite::DemoSite(Transport transport) {
    // Writes registry.ini naming the client and server paths, and sets CORVANE_REGISTRY to it
    // through m_registry.
    std::filesystem::create_directories(dir.Path() / "server");
    std::filesystem::create_directories(dir.Path() / "client" / "Log");
    WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + ClientFolder() +
                                               "\nServerPath=" + dir.Folder() + "server/\nProfileType=0\n");
    m_registry.emplace("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    m_company = std::make_unique<CompanySite>(dir.Folder() + "server/");
    m_company->RegisterServerClasses();
    if (transport == Transport::InProcess) {
        WriteClientConfig("127.0.0.1", 211);
        Port = m_company->Port();
        return;
    }
    // The server on the network asks for a login: the demo user's, as the work center sets it (the served
    // folder gives the user that password).
    data::SetProcessLogin("DS", server::kDemoPassword, "DEMO");
    // Reuses the port of a server that is already serving, and otherwise starts serving and takes
    // the port it gets.
    Port = m_company->Serving() ? m_company->Port() : m_company->Serve();
    // A host name, so that the module takes the TCP transport.
    WriteClientConfig("localhost", Port);
}

DemoSite::~DemoSite() {
    // Clears the process login set for TCP before the server is stopped.
    data::SetProcessLogin("", "", "");
    StopServer();
}

std::string DemoSite::DatabasePath() const { return m_company->Locator(); }

bool DemoSite::OnPostgreSQL() const { return CompanySite::OnPostgreSQL(); }

void DemoSite::StopServer() {
    m_company->StopServing();
}

void DemoSite::StartServer() {
    // Serves again only when nothing is serving and a port is known, always on 127.0.0.1.
    if (!m_company->Serving() && Port > 0) {
        m_company->Serve("127.0.0.1", Port);
    }
}

void DemoSite::WriteClientConfig(const std::string& computerName, int port) {
    // Both code pages are 936, and ComputerName and ServerPort fill the Server Information
    // section.
    WriteFile(
        dir.Path() / "client" / "CorvaneC.ini",
        "[Client Components]\nLangType=CHS\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\nUICodePage=936\n"
        "DBCodePage=936\n\n[Server Information]\nComputerName=" +
            computerName + "\nServerPort=" + std::to_string(port) + "\nSupportCallBack=0\n");
}

void DemoSite::Exec(const std::string& sql) {
    // Each helper opens its own database connection for a single statement.
    server::Database db(DatabasePath());
    db.Exec(sql);
}

long long DemoSite::Count(const std::string& sql) {
    server::Database db(DatabasePath());
    server::Statement query(db, sql);
    // Returns the first column of the first row, or -1 when there is no row.
    return query.Step() ? query.Int(0) : -1;
}

std::string DemoSite::Text(const std::string& sql) {
    server::Database db(DatabasePath());
    server::Statement query(db, sql);
    return query.Step() ? query.Text(0) : std::string();
}

std::vector<std::string> DemoSite::Rows(const std::string& sql) {
    server::Database db(DatabasePath());
    server::Statement query(db, sql);
    std::vector<std::string> rows;
    // Joins the columns of each row with '|'. Doubles are printed with %.15g, and ".0" is added
    // when the text has no '.', 'e' or 'n', so 3 becomes "3.0" and 2.5 stays; null or empty values
    // give empty text.
    while (query.Step()) {
        std::string row;
        for (int col = 0; col < query.ColumnCount(); ++col) {
            const Variant value = query.Column(col);
            std::string text;
            if (value.Type() == VarType::Double) {
                char number[40];
                std::snprintf(number, sizeof number, "%.15g", value.ToDouble());
                text = number;
                if (text.find_first_of(".en") == std::string::npos) {
                    text += ".0";
                }
            } else if (!value.IsNull() && !value.IsEmpty()) {
                text = value.ToString();
            }
            row += (col ? "|" : "") + text;
        }
        rows.push_back(row);
    }
    return rows;
}

IdentityModule::IdentityModule(QObject* parent, IDataModuleOwner* owner) : TdmBase(parent, owner) {
    setObjectName("dmRovi18");
    cdsMain.AddField("NA001", FieldType::String, 2);
    cdsMain.AddField("NA002", FieldType::String, 10);
    cdsMain.AddField("NA003", FieldType::String, 255);
    // qryBody holds the nested lines: cdsBody1 is bound to it below, so the lines follow the
    // current master row.
    cdsMain.AddField("qryBody", FieldType::DataSet);
    for (const char* name : {"MODI_DATE", "CREATE_DATE"}) {
        cdsMain.AddField(name, FieldType::String, 17);
    }
    for (const char* name : {"MODIFIER", "USR_GROUP", "CREATOR", "COMPANY"}) {
        cdsMain.AddField(name, FieldType::String, 10);
    }
    cdsMain.AddField("FLAG", FieldType::Float);
    cdsBody1.SetDataSetField(&cdsMain.FieldByName("qryBody"));
    cdsBody1.AddField("NB001", FieldType::String, 2);
    cdsBody1.AddField("NB002", FieldType::String, 4);
    // NB002C and NB005C are read-only, the fields that the lookup checks fill and that the
    // required-field search skips.
    cdsBody1.AddField("NB002C", FieldType::String, 10).SetReadOnly(true);
    cdsBody1.AddField("NB003", FieldType::Float);
    cdsBody1.AddField("NB004", FieldType::Float);
    cdsBody1.AddField("NB005", FieldType::String, 2);
    cdsBody1.AddField("NB005C", FieldType::String, 20).SetReadOnly(true);
    cdsBody1.AddField("NB006", FieldType::String, 1);
    cdsBody1.AddField("NB008", FieldType::String, 1);
    cdsBody1.AddField("NB007", FieldType::String, 255);
    cdsBody1.AddField("FLAG", FieldType::Float);
    for (const char* name : {"MODI_DATE", "CREATE_DATE"}) {
        cdsBody1.AddField(name, FieldType::String, 17);
    }
    for (const char* name : {"MODIFIER", "USR_GROUP", "CREATOR", "COMPANY"}) {
        cdsBody1.AddField(name, FieldType::String, 10);
    }
}

Window::Window(DemoSite& site) {
    TBrokers& broker = owner.Broker;
    broker.ProgramID = "ROVI18";
    broker.UserID = "DS";
    broker.CompanyID = "DEMO";
    broker.DBName = "DEMO";
    broker.UserGroup = "ADMIN";
    // SYS150 set to Y makes connecting parse the select pieces.
    broker.ProgramParams.SetValue("SYS001", "1");
    broker.ProgramParams.SetValue("SYS002", "/");
    broker.ProgramParams.SetValue("SYS150", "Y");
    // The host is set before the demo company is opened on its session; a non-zero result throws
    // and names the database.
    broker.Host = Variant(std::static_pointer_cast<Dispatch>(host));
    if (host::OpenDemoCompany(*session) != 0) {
        throw Exception("The host cannot open the company data of " + site.DatabasePath());
    }
    broker.Com_Validator =
        Variant(std::static_pointer_cast<Dispatch>(std::make_shared<host::Validator>(session)));
    // The module is created last, over the owner, and then given the broker.
    module = std::make_unique<IdentityModule>(nullptr, &owner);
    module->Broker = &broker;
}

} // namespace corvane::test
