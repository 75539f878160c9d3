#include "appserver/AppServer.h"

#include "appserver/HostData.h"
#include "appserver/SqlDialect.h"
#include "appserver/PgConnection.h"
#include "contracts/AppServerContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"
#include "platform/xml/XmlDocument.h"

#include <cctype>
#include <mutex>

#include <map>
#include <optional>

namespace corvane::server {

namespace contract = corvane::contract::appserver;

extern const char* const kSchemaSql;
extern const char* const kDemoSql;

namespace {
const char* const kApplyKeysSql = "CREATE TABLE IF NOT EXISTS APPLYKEYS (APPLY_KEY TEXT PRIMARY KEY, RESULT BLOB NOT NULL, "
                                  "SAVED_AT TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)";
} // namespace

namespace {

std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = Trim(text.substr(start, end - start));
        if (!part.empty()) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Extras: "NAME=TYPE=(expression);..." as the catalogue writes them.
std::vector<ExtraColumn> ParseExtras(const std::string& text) {
    std::vector<ExtraColumn> extras;
    size_t start = 0;
    while (start < text.size()) {
        // Split at ";" outside parentheses.
        int depth = 0;
        size_t end = std::string::npos;
        for (size_t i = start; i < text.size(); ++i) {
            if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')') {
                --depth;
            } else if (text[i] == ';' && depth == 0) {
                end = i;
                break;
            }
        }
        const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t eq1 = item.find('=');
        const size_t eq2 = eq1 == std::string::npos ? std::string::npos : item.find('=', eq1 + 1);
        if (eq2 != std::string::npos) {
            ExtraColumn extra;
            extra.Def.Name = Trim(item.substr(0, eq1));
            const std::string type = UpperCase(Trim(item.substr(eq1 + 1, eq2 - eq1 - 1)));
            const size_t open = type.find('(');
            extra.Def.Type = data::FieldType::String;
            extra.Def.Size = open == std::string::npos ? 255 : std::atoi(type.c_str() + open + 1);
            extra.Expression = Trim(item.substr(eq2 + 1));
            extras.push_back(extra);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return extras;
}

std::string LookupName(Database& db, const std::string& sql, const std::string& key) {
    Statement statement(db, sql);
    statement.Bind(1, key);
    return statement.Step() ? statement.Text(0) : std::string();
}

std::chrono::milliseconds QueryLimit() {
    const char* limit = std::getenv("CORVANE_QUERY_LIMIT_MS");
    return std::chrono::milliseconds(limit && std::atoi(limit) > 0 ? std::atoi(limit) : 5000);
}

// The company databases the application servers of this process have open, with their number of servers.
std::mutex g_connectedLock;
std::map<std::string, int> g_connectedDatabases;

void RememberConnectedDatabase(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    ++g_connectedDatabases[path];
}

void ForgetConnectedDatabase(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    auto found = g_connectedDatabases.find(path);
    if (found != g_connectedDatabases.end() && --found->second <= 0) {
        g_connectedDatabases.erase(found);
    }
}

// The one company database the application servers of this process have
// open; empty when there is none, or more than one to choose from.
std::string ConnectedDatabase() {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    return g_connectedDatabases.size() == 1 ? g_connectedDatabases.begin()->first : std::string();
}

std::string SqlName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

bool IsColourNumber(const std::string& text) {
    if (text.empty() || text.size() > 11) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && !(i == 0 && text[i] == '-')) {
            return false;
        }
    }
    return text != "-";
}

// The style text of a column as a CASE over its conditions: the first
// condition a row meets gives its colours. Conditions that cannot stand as
// a condition are left out.
std::string StyleExpression(const xml::XmlNode& component, const std::string& dbName) {
    std::string expression = "CASE";
    for (const xml::XmlNode& condition : component.SelectNodes("condition")) {
        std::string value;
        try {
            value = RewriteDialect(Trim(condition.Attribute("value")), dbName);
            CheckFragment(value, FragmentKind::Condition);
        } catch (const Exception&) {
            continue;
        }
        if (Trim(value).empty()) {
            continue;
        }
        std::string style;
        const std::string background = Trim(condition.Attribute("bkcolor"));
        const std::string font = Trim(condition.Attribute("colorx"));
        if (IsColourNumber(background)) {
            style += "bkcolor=" + background;
        }
        if (IsColourNumber(font)) {
            style += (style.empty() ? "" : ";") + ("colorx=" + font);
        }
        expression += " WHEN (" + value + "\n) THEN '" + style + "'";
    }
    return expression == "CASE" ? std::string("''") : expression + " ELSE '' END";
}

} // namespace

ProviderSpec ColourSpec(const ProviderSpec& main, const TableProvider& mainProvider, const std::string& definition) {
    ProviderSpec spec = main;
    spec.ReadOnly = true;
    spec.FieldOrder.clear();
    const auto keyColumns = [](const std::vector<std::string>& keys, const std::string& table,
                               const std::vector<data::FieldDef>& layout) {
        std::vector<ExtraColumn> columns;
        for (const std::string& key : keys) {
            for (const data::FieldDef& def : layout) {
                if (SameText(def.Name, key)) {
                    columns.push_back({def, table + "." + def.Name});
                }
            }
        }
        return columns;
    };
    std::vector<data::FieldDef> detailLayout;
    for (const data::FieldDef& def : mainProvider.Layout()) {
        if (def.Type == data::FieldType::DataSet) {
            detailLayout = def.Nested;
        }
    }
    std::vector<ExtraColumn> masterColumns = keyColumns(main.Key, main.Table, mainProvider.Layout());
    std::vector<ExtraColumn> detailColumns;
    if (main.Detail) {
        detailColumns = keyColumns(main.Detail->Key, main.Detail->Table, detailLayout);
    }
    xml::XmlDocument document;
    if (!Trim(definition).empty() && document.LoadXml(definition)) {
        for (const char* section : {"head", "body"}) {
            const bool body = std::string(section) == "body";
            if (body && !main.Detail) {
                continue;
            }
            std::vector<ExtraColumn>& columns = body ? detailColumns : masterColumns;
            for (const xml::XmlNode& component :
                 document.SelectNodes(std::string("//colormanager/") + section + "/component[@enable=\"Y\"]")) {
                const std::string name = Trim(component.Attribute("name"));
                bool known = name.empty();
                for (const ExtraColumn& column : columns) {
                    known = known || SameText(column.Def.Name, name);
                }
                if (known) {
                    continue;
                }
                data::FieldDef def{name, data::FieldType::String, 60, false, true, {}};
                columns.push_back({def, StyleExpression(component, main.DBName) + " AS " + SqlName(name)});
            }
        }
    }
    spec.Columns = masterColumns;
    if (spec.Detail) {
        spec.Detail->Nested = "qryBodyColor";
        spec.Detail->FieldOrder.clear();
        spec.Detail->Extras.clear();
        spec.Detail->Columns = detailColumns;
    }
    return spec;
}


DatabaseResolver FolderDatabases(const std::string& folder) {
    if (folder.empty()) {
        return [](const std::string&) { return std::string(); };
    }
    return [folder = IncludeTrailingPathDelimiter(folder)](const std::string& dbName) {
        if (dbName.empty() || dbName.find_first_of("/\\.") != std::string::npos) {
            return std::string();
        }
        return folder + dbName + ".db";
    };
}

DatabaseResolver ConfiguredDatabases(const std::string& folder, const std::string& iniPath) {
    const IniFile ini(iniPath);
    const char* const dbe = "DBE Setting";
    const std::string type = UpperCase(Trim(ini.ReadString(dbe, "MainDBType", "")));
    if (type.empty() || type == "SQLITE") {
        return FolderDatabases(folder);
    }
    if (type != "POSTGRESQL" && type != "POSTGRES" && type != "PGSQL") {
        throw EDatabaseFailure("The server configuration names the database type " + type +
                               " (MainDBType); the application server serves SQLite (the default) or PostgreSQL");
    }
    std::string host = Trim(ini.ReadString(dbe, "MainServerName", ""));
    std::string port;
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    const std::string user = Trim(ini.ReadString(dbe, "MainUserName", ""));
    const std::string password = DecodePassword(ini.ReadString(dbe, "XXXXXX", ""));
    const std::string mainDb = Trim(ini.ReadString(dbe, "MainDBName", ""));
    return [host, port, user, password, mainDb](const std::string& dbName) {
        for (char c : dbName) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                return std::string();
            }
        }
        if (dbName.empty()) {
            return std::string();
        }
        return "pg:" + pg::ConnectionString({{"host", host},
                                             {"port", port},
                                             {"user", user},
                                             {"password", password},
                                             {"dbname", mainDb.empty() ? dbName : mainDb}});
    };
}

DatabaseResolver ConfiguredDatabases(const std::string& folder) {
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return FolderDatabases(folder);
    }
    return ConfiguredDatabases(folder, IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
}

std::string ServerDatabaseCodePage() {
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return "936";
    }
    const IniFile ini(IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
    const std::string page = Trim(ini.ReadString("CodePage", "DBCodePage", "936"));
    return page == "950" || page == "437" ? page : std::string("936");
}

std::string DefaultDatabasePath(const std::string& dbName) {
    const char* folder = std::getenv("CORVANE_DB_FOLDER");
    return FolderDatabases(folder ? folder : "")(dbName);
}

ConnectResult CompanyDatabaseProblem(Database& db, const std::string& user, const std::string& company,
                                     const std::string& dbName) {
    Statement known(db, "SELECT 1 FROM ADMUSER WHERE USER_ID=?");
    known.Bind(1, user);
    if (!known.Step()) {
        return kUnknownUser;
    }
    Statement row(db, "SELECT DBNAME FROM ADMCOMPANY WHERE COMPANY=?");
    row.Bind(1, company);
    if (!row.Step()) {
        return kUnknownCompany;
    }
    const std::string named = Trim(row.IsNull(0) ? std::string() : row.Text(0));
    return SameText(named.empty() ? company : named, dbName) ? kConnectOk : kNotTheCompanyDatabase;
}

AppServer::AppServer(DatabaseResolver resolver) : DispatchObject(std::string(contract::ServerClass)), m_resolver(std::move(resolver)) {
    DefineMethod(contract::Connect, [this](Args& args) { return Variant(Connect(ArgAt(args, 0))); });
    DefineMethod(contract::SvrData, [this](Args&) { return Variant(SvrData()); });
    DefineMethod(contract::WhatIs, [this](Args& args) { return WhatIs(VarToStr(ArgAt(args, 0))); });
    DefineMethod(contract::SetTopRow, [this](Args& args) {
        Main().SetTopRow(ArgAt(args, 0).ToInt());
        return Variant();
    });
    DefineMethod(contract::SetIsSeq, [this](Args& args) {
        Main().SetIsSeq(ArgAt(args, 0).ToBool());
        return Variant();
    });
    DefineMethod(contract::GetRecCount, [this](Args&) { return Variant(Main().RecordCount()); });
    DefineMethod(contract::GetBaseLimitedRecs, [](Args&) {
        // No basic-data limits are kept: every record may be used.
        return Variant();
    });
    DefineMethod(contract::GetFormat, [this](Args& args) {
        RequireConnection();
        Statement read(*m_db, "SELECT CONTENT FROM USERDEFINE WHERE COMPANY=? AND USER_ID='' AND PROGRAM=? AND KIND='FORMAT'");
        read.Bind(1, VarToStr(ArgAt(args, 0)));
        read.Bind(2, VarToStr(ArgAt(args, 1)));
        // The document goes out in the database code page, as every text the server sends.
        return Variant(read.Step() ? codepage::FromUtf8(read.Text(0), m_codePage) : std::string());
    });
    DefineMethod(contract::LoadTable, [this](Args& args) { return LoadSchemes(ArgAt(args, 0)); });
    DefineMethod(contract::InsertConTable, [this](Args& args) { return Variant(InsertScheme(ArgAt(args, 0))); });
    DefineMethod(contract::DeleteConTable, [this](Args& args) { return Variant(DeleteScheme(ArgAt(args, 0))); });
    DefineMethod(contract::ChangeConName,
                 [this](Args& args) { return Variant(RenameScheme(ArgAt(args, 0), ArgAt(args, 1))); });
    DefineMethod("Whatis", [this](Args& args) { return WhatIs(VarToStr(ArgAt(args, 0))); });
}

AppServer::~AppServer() {
    if (!m_connectedPath.empty()) {
        ForgetConnectedDatabase(m_connectedPath);
    }
}

void AppServer::RequireConnection() const {
    if (!m_db) {
        throw EOleError("The application server is not connected: call Connect first");
    }
}

TableProvider& AppServer::Main() {
    RequireConnection();
    if (!m_main) {
        throw EOleError("Program " + m_program + " has no master provider");
    }
    return *m_main;
}

namespace {

// The element `i` of a scheme record, empty when the record is shorter.
Variant Element(const Variant& record, int i) {
    return record.IsArray() && i < record.Length() ? record.At(record.LowBound() + i) : Variant();
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

std::string AppServer::SchemeOwnerProblem(const Variant& record, int userAt, int programAt) const {
    const std::string user = VarToStr(Element(record, userAt));
    const std::string program = VarToStr(Element(record, programAt));
    if (!user.empty() && !SameText(user, m_user)) {
        return "The schemes of user " + user + " belong to that user";
    }
    if (!program.empty() && !SameText(program, m_program)) {
        return "The schemes of program " + program + " are not open here";
    }
    return {};
}

bool AppServer::SchemeExists(const std::string& name) {
    Statement read(*m_db, "SELECT 1 FROM CONSAVE WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    read.Bind(1, codepage::ToUtf8(name, m_codePage));
    read.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    read.Bind(3, m_program);
    return read.Step();
}

Variant AppServer::LoadSchemes(const Variant& owner) {
    RequireConnection();
    if (owner.IsArray()) {
        if (const std::string problem = SchemeOwnerProblem(owner, 0, 1); !problem.empty()) {
            throw EOleError(problem);
        }
    } else if (const std::string user = VarToStr(owner); !user.empty() && !SameText(user, m_user)) {
        throw EOleError("The schemes of user " + user + " belong to that user");
    }
    Statement read(*m_db, "SELECT NCONDITION, VCONDITION, ActivePage, CREATE_DATE FROM CONSAVE "
                          "WHERE PROGRAMME=? AND CREATOR=? ORDER BY NCONDITION");
    read.Bind(1, m_program);
    read.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    std::vector<Variant> rows;
    while (read.Step()) {
        rows.push_back(VarArrayOf({codepage::FromUtf8(read.Text(0), m_codePage),
                                   codepage::FromUtf8(read.Text(1), m_codePage), Variant(static_cast<int>(read.Int(2))),
                                   read.Text(3)}));
    }
    return VarArrayOf(rows);
}

std::string AppServer::InsertScheme(const Variant& record) {
    RequireConnection();
    // [name, user, date, program, scheme text, active page, replace]
    const std::string name = Trim(VarToStr(record.IsArray() ? Element(record, 0) : record));
    if (const std::string problem = record.IsArray() ? SchemeOwnerProblem(record, 1, 3) : std::string();
        !problem.empty()) {
        return problem;
    }
    if (name.empty()) {
        return "A scheme needs a name";
    }
    if (name.size() > 40) {
        return "The scheme name " + name + " is longer than 40 bytes";
    }
    const Variant replace = Element(record, 6);
    if (SchemeExists(name) && !(replace.IsEmptyOrNull() || replace.ToBool())) {
        return "The scheme name " + name + " is used already";
    }
    std::string date = Trim(VarToStr(Element(record, 2)));
    if (date.empty()) {
        date = FormatDateTime("yyyymmdd", Now());
    }
    const Variant page = Element(record, 5);
    Statement write(*m_db, "INSERT OR REPLACE INTO CONSAVE (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ActivePage, "
                           "CREATE_DATE) VALUES (?,?,?,?,?,?)");
    write.Bind(1, codepage::ToUtf8(name, m_codePage));
    write.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    write.Bind(3, m_program);
    write.Bind(4, codepage::ToUtf8(VarToStr(Element(record, 4)), m_codePage));
    write.Bind(5, Variant(page.IsEmptyOrNull() ? 0 : page.ToInt()));
    write.Bind(6, date);
    write.Step();
    return {};
}

std::string AppServer::DeleteScheme(const Variant& record) {
    RequireConnection();
    // [name, user, program]
    const std::string name = VarToStr(record.IsArray() ? Element(record, 0) : record);
    if (const std::string problem = record.IsArray() ? SchemeOwnerProblem(record, 1, 2) : std::string();
        !problem.empty()) {
        return problem;
    }
    Statement remove(*m_db, "DELETE FROM CONSAVE WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    remove.Bind(1, codepage::ToUtf8(name, m_codePage));
    remove.Bind(2, codepage::ToUtf8(m_user, m_codePage));
    remove.Bind(3, m_program);
    remove.Step();
    return m_db->Changes() > 0 ? std::string() : "There is no scheme " + name;
}

std::string AppServer::RenameScheme(const Variant& from, const Variant& to) {
    RequireConnection();
    // [old name, user, program] and [new name, user, program]
    const std::string oldName = VarToStr(from.IsArray() ? Element(from, 0) : from);
    const std::string newName = Trim(VarToStr(to.IsArray() ? Element(to, 0) : to));
    for (const Variant* record : {&from, &to}) {
        if (const std::string problem = record->IsArray() ? SchemeOwnerProblem(*record, 1, 2) : std::string();
            !problem.empty()) {
            return problem;
        }
    }
    if (newName.empty()) {
        return "A scheme needs a name";
    }
    if (newName.size() > 40) {
        return "The scheme name " + newName + " is longer than 40 bytes";
    }
    if (newName != oldName && SchemeExists(newName)) {
        return "The scheme name " + newName + " is used already";
    }
    Statement rename(*m_db, "UPDATE CONSAVE SET NCONDITION=? WHERE NCONDITION=? AND CREATOR=? AND PROGRAMME=?");
    rename.Bind(1, codepage::ToUtf8(newName, m_codePage));
    rename.Bind(2, codepage::ToUtf8(oldName, m_codePage));
    rename.Bind(3, codepage::ToUtf8(m_user, m_codePage));
    rename.Bind(4, m_program);
    rename.Step();
    return m_db->Changes() > 0 ? std::string() : "There is no scheme " + oldName;
}

int AppServer::Connect(const Variant& login) {
    if (!login.IsArray() || login.Length() < 4) {
        throw EOleError("Connect needs [program, user, company, database, ...]");
    }
    const int low = login.LowBound();
    m_program = UpperCase(VarToStr(login.At(low)));
    m_user = VarToStr(login.At(low + 1));
    m_company = VarToStr(login.At(low + 2));
    m_dbName = VarToStr(login.At(low + 3));
    if (!m_loginUser.empty() && (m_user != m_loginUser || m_company != m_loginCompany)) {
        // A session logged in as one user of one company cannot act as another.
        m_user.clear();
        return kNotTheLoginUser;
    }
    m_codePage = ServerDatabaseCodePage();
    const std::string path = m_resolver ? m_resolver(m_dbName) : std::string();
    if (path.empty() || !Database::Exists(path)) {
        return kNoDatabase;
    }
    // The providers of an earlier connection go before its database.
    m_main.reset();
    m_providers = data::ProviderHost();
    m_db = std::make_unique<Database>(path, m_codePage);
    m_userGroup = LookupName(*m_db, "SELECT USR_GROUP FROM ADMUSER WHERE USER_ID=?", m_user);
    if (const ConnectResult problem = CompanyDatabaseProblem(*m_db, m_user, m_company, m_dbName); problem != kConnectOk) {
        if (!m_loginUser.empty() || problem != kNotTheCompanyDatabase) {
            m_db.reset();
            return problem;
        }
    }
    if (!m_connectedPath.empty()) {
        ForgetConnectedDatabase(m_connectedPath);
    }
    m_connectedPath = path;
    RememberConnectedDatabase(path);

    // The user's own saved query schemes of the program: rows of other users
    // or programs are neither served nor saved.
    ProviderSpec consave;
    consave.Table = "CONSAVE";
    consave.Key = {"NCONDITION", "CREATOR", "PROGRAMME"};
    consave.DBName = m_dbName;
    consave.CodePage = m_codePage;
    consave.QueryLimit = QueryLimit();
    consave.FixedCondition = "CONSAVE.CREATOR=" + Quoted(codepage::ToUtf8(m_user, m_codePage)) +
                             " AND CONSAVE.PROGRAMME=" + Quoted(m_program);
    consave.FixedValues = {{"CREATOR", m_user}, {"PROGRAMME", m_program}};
    m_providers.Register(contract::pvdConSave, std::make_shared<TableProvider>(*m_db, consave));

    Statement catalogue(*m_db, "SELECT M_TABLE, M_KEY, D_TABLE, D_KEY, D_LINK, NESTED, D_EXTRA, H11_KEY, MAX_RECORD, "
                               "M_FIELDS, D_FIELDS FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, m_program);
    if (!catalogue.Step()) {
        return kUnknownProgram;
    }
    ProviderSpec spec;
    spec.Table = catalogue.Text(0);
    spec.Key = SplitComma(catalogue.Text(1));
    spec.Program = m_program;
    spec.DBName = m_dbName;
    spec.CodePage = m_codePage;
    spec.ReadableTables = {"PALMB", "PALNC", "CMSMF", "INVMB"};
    spec.QueryLimit = QueryLimit();
    if (!catalogue.Text(2).empty()) {
        DetailSpec detail;
        detail.Table = catalogue.Text(2);
        detail.Key = SplitComma(catalogue.Text(3));
        const std::string link = catalogue.Text(4);
        const size_t eq = link.find('=');
        detail.LinkField = Trim(link.substr(0, eq));
        detail.MasterField = eq == std::string::npos ? spec.Key.front() : Trim(link.substr(eq + 1));
        detail.Nested = catalogue.Text(5).empty() ? "qryBody" : catalogue.Text(5);
        detail.Extras = ParseExtras(catalogue.Text(6));
        spec.Detail = detail;
    }
    m_maxRecord = catalogue.IsNull(8) ? 40 : static_cast<int>(catalogue.Int(8));
    m_catalogueText = "M11_TABLE=" + spec.Table + "\r\nM11_KEY=" + catalogue.Text(1) + "\r\nH11_KEY=" + catalogue.Text(7) +
                      "\r\n";
    if (spec.Detail) {
        m_catalogueText += "D11_TABLE=" + spec.Detail->Table + "\r\nD11_KEY=" + catalogue.Text(3) + "\r\n";
        std::string detailSelect = "SELECT " + spec.Detail->Table + ".*";
        for (const ExtraColumn& extra : spec.Detail->Extras) {
            detailSelect += ", " + extra.Expression + " AS " + extra.Def.Name;
        }
        m_catalogueText += "D11_SELECT=" + detailSelect + " FROM " + spec.Detail->Table + "\r\n";
    }
    m_catalogueText += "M11_SELECT=SELECT " + spec.Table + ".* FROM " + spec.Table + "\r\n";
    const std::string masterOrder = catalogue.Text(9);
    const std::string detailOrder = catalogue.Text(10);
    spec.FieldOrder = SplitComma(masterOrder);
    if (spec.Detail) {
        spec.Detail->FieldOrder = SplitComma(detailOrder);
    }
    m_main = std::make_shared<TableProvider>(*m_db, spec);
    m_providers.Register(contract::pvdMain, m_main);

    Statement colours(*m_db, "SELECT NH003 FROM ADMNH WHERE NH001=?");
    colours.Bind(1, m_program);
    const std::string definition = colours.Step() ? colours.Text(0) : std::string();
    m_providers.Register(contract::pvdColor,
                         std::make_shared<TableProvider>(*m_db, ColourSpec(spec, *m_main, definition)));
    return kConnectOk;
}

std::string AppServer::SvrData() const {
    RequireConnection();
    std::string power;
    std::string exPower;
    for (const std::string& subject : {m_user, m_userGroup}) {
        Statement rights(*m_db, "SELECT EX_POWER, POWER_DATA FROM ADMRIGHT WHERE SUBJECT=? AND PROGRAM=?");
        rights.Bind(1, subject);
        rights.Bind(2, m_program);
        if (rights.Step() && exPower.empty()) {
            exPower = rights.Text(0);
            power = rights.Text(1);
        }
    }
    return "USER_GROUP=" + m_userGroup + "\r\nEX_POWER=" + exPower + "\r\nGROUP_LIST=" + m_userGroup +
           "\r\nPOWER_DATA=" + power + "\r\n" + m_catalogueText + "MAX_RECORD=" + std::to_string(m_maxRecord) +
           "\r\nBaseLimited=\r\n";
}

Variant AppServer::WhatIs(const std::string& name) const {
    if (SameText(name, contract::TODAY)) {
        return Variant(FormatDateTime("yyyymmdd", Now()));
    }
    if (SameText(name, contract::SQLTYPE)) {
        return Variant(1);
    }
    if (SameText(name, contract::SEQNO)) {
        return Variant(m_main ? m_main->LastSeqNo() : std::string());
    }
    return Variant();
}

Variant AppServer::DataRequest(std::string_view provider, const Variant& data) {
    RequireConnection();
    return m_providers.DataRequest(provider, data);
}

std::string AppServer::GetRecords(std::string_view provider, int count, bool reset) {
    RequireConnection();
    return m_providers.GetRecords(provider, count, reset);
}

int AppServer::GetRecordCount(std::string_view provider) {
    RequireConnection();
    return m_providers.GetRecordCount(provider);
}

std::string AppServer::ApplyUpdates(std::string_view provider, std::string_view delta, int maxErrors) {
    RequireConnection();
    return m_providers.ApplyUpdates(provider, delta, maxErrors);
}

std::string AppServer::ApplyUpdatesOnce(std::string_view provider, std::string_view delta, int maxErrors,
                                        const std::string& key) {
    RequireConnection();
    auto* target = dynamic_cast<TableProvider*>(m_providers.Find(provider));
    if (key.empty() || !target) {
        return ApplyUpdates(provider, delta, maxErrors);
    }
    if (key.size() > 128) {
        throw EOleError("An apply key is at most 128 characters");
    }
    m_db->Exec(kApplyKeysSql);
    const auto savedResult = [&]() -> std::optional<std::string> {
        Statement saved(*m_db, "SELECT RESULT FROM APPLYKEYS WHERE APPLY_KEY=?");
        saved.Bind(1, key);
        return saved.Step() ? std::optional<std::string>(saved.Blob(0)) : std::nullopt;
    };
    if (auto saved = savedResult()) {
        return *saved;
    }
    struct Unhook {
        TableProvider* Provider;
        ~Unhook() {
            Provider->BeforeCommit = nullptr;
            Provider->AfterBegin = nullptr;
        }
    } unhook{target};
    // Another server may have saved the same apply (sent again after its
    // answer was lost) between the look above and this apply taking the
    // writer lock: looked at again under the lock, it is answered as saved.
    struct SavedMeanwhile {};
    std::optional<std::string> meanwhile;
    target->AfterBegin = [&] {
        meanwhile = savedResult();
        if (meanwhile) {
            throw SavedMeanwhile{};
        }
    };
    target->BeforeCommit = [this, &key](const data::ApplyResult& result) {
        Statement keep(*m_db, "INSERT INTO APPLYKEYS (APPLY_KEY, RESULT) VALUES (?, ?)");
        keep.Bind(1, key);
        keep.BindBlob(2, data::EncodeApplyResult(result));
        keep.Step();
    };
    try {
        return data::EncodeApplyResult(target->Apply(data::DecodeDelta(delta), maxErrors));
    } catch (const SavedMeanwhile&) {
        return *meanwhile;
    }
}

// The lookup server: pvdF2Win over one lookup table chosen by the data request [table, condition, order].
// Made for a network login, it serves only that login's company database.
class LookupServer : public DispatchObject, public data::IProviderConnection {
public:
    explicit LookupServer(DatabaseResolver resolver)
        : DispatchObject(std::string(contract::LookupServerClass)), m_resolver(std::move(resolver)) {
        DefineMethod(contract::Connect, [this](Args& args) {
            const Variant& login = ArgAt(args, 0);
            if (!login.IsArray() || login.Length() < 4) {
                throw EOleError("Connect needs [program, user, company, database, ...]");
            }
            const int low = login.LowBound();
            const std::string user = VarToStr(login.At(low + 1));
            const std::string company = VarToStr(login.At(low + 2));
            const std::string dbName = VarToStr(login.At(low + 3));
            if (!m_loginUser.empty() && (user != m_loginUser || company != m_loginCompany)) {
                return Variant(static_cast<int>(kNotTheLoginUser));
            }
            m_provider.reset();
            m_db.reset();
            return Variant(static_cast<int>(Open(user, company, dbName)));
        });
    }
    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }
    Variant DataRequest(std::string_view, const Variant& data) override {
        // The data module creates the lookup server without logging it in:
        // the database is the one named in the request [table, condition,
        // order, database]. Unnamed it is, for a network login, its company's;
        // in process, the company database the application servers of this
        // process have opened (when there is only one).
        const std::string named =
            data.IsArray() && data.Length() > 3 ? VarToStr(data.At(data.LowBound() + 3)) : std::string();
        if (m_db && !named.empty() && !SameText(named, m_dbName)) {
            throw EOleError("The lookup server serves the database " + m_dbName + ", not " + named);
        }
        if (!m_db) {
            if (!m_loginUser.empty()) {
                const ConnectResult problem = Open(m_loginUser, m_loginCompany, named.empty() ? m_loginCompany : named);
                if (problem != kConnectOk) {
                    throw EOleError("The lookup server does not serve " + (named.empty() ? m_loginCompany : named) +
                                    " to user " + m_loginUser + " of company " + m_loginCompany + " (" +
                                    std::to_string(problem) + ")");
                }
            } else {
                const std::string path = !named.empty() ? (m_resolver ? m_resolver(named) : std::string())
                                                        : ConnectedDatabase();
                if (path.empty() || !Database::Exists(path)) {
                    throw EOleError("The lookup server does not know the company database: name it in the request "
                                    "[table, condition, order, database]");
                }
                m_db = std::make_unique<Database>(path, ServerDatabaseCodePage());
                m_dbName = named;
            }
        }
        const std::string table = UpperCase(VarToStr(data.IsArray() ? data.At(data.LowBound()) : data));
        if (!kLookupTables.count(table)) {
            throw EOleError("Table " + table + " cannot be looked up");
        }
        ProviderSpec spec;
        spec.Table = table;
        spec.CodePage = m_db->CodePage();
        spec.QueryLimit = QueryLimit();
        spec.ReadOnly = true;
        spec.Key = {TableLayout(*m_db, table).front().Name};
        m_provider = std::make_unique<TableProvider>(*m_db, spec);
        if (data.IsArray() && data.Length() > 1) {
            m_provider->DataRequest(VarArrayOf({data.At(data.LowBound() + 1),
                                                data.Length() > 2 ? data.At(data.LowBound() + 2) : Variant("")}));
        }
        return Variant();
    }
    std::string GetRecords(std::string_view, int count, bool reset) override { return Provider().GetRecords(count, reset); }
    int GetRecordCount(std::string_view) override { return Provider().RecordCount(); }
    std::string ApplyUpdates(std::string_view, std::string_view, int) override {
        throw EOleError("The lookup server does not save changes");
    }

private:
    TableProvider& Provider() {
        if (!m_provider) {
            throw EOleError("Send the lookup table before asking for rows");
        }
        return *m_provider;
    }
    // Opens the company database for the user; the database stays closed unless the answer is kConnectOk.
    ConnectResult Open(const std::string& user, const std::string& company, const std::string& dbName) {
        const std::string path = m_resolver ? m_resolver(dbName) : std::string();
        if (path.empty() || !Database::Exists(path)) {
            return kNoDatabase;
        }
        auto db = std::make_unique<Database>(path, ServerDatabaseCodePage());
        const ConnectResult problem = CompanyDatabaseProblem(*db, user, company, dbName);
        if (problem != kConnectOk && (problem != kNotTheCompanyDatabase || !m_loginUser.empty())) {
            return problem;
        }
        m_db = std::move(db);
        m_dbName = dbName;
        return kConnectOk;
    }

    inline static const std::set<std::string> kLookupTables = {"PALMB", "PALNC", "PALNA", "CMSMF", "INVMB"};
    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::string m_dbName;
    std::unique_ptr<TableProvider> m_provider;
    std::string m_loginUser;
    std::string m_loginCompany;
};

void BindToLogin(Dispatch& object, const std::string& user, const std::string& company) {
    if (auto* server = dynamic_cast<AppServer*>(&object)) {
        server->RestrictToLogin(user, company);
    } else if (auto* lookup = dynamic_cast<LookupServer*>(&object)) {
        lookup->RestrictToLogin(user, company);
    }
}

void RegisterServerClasses(DatabaseResolver resolver) {
    for (std::string_view name : {contract::ServerClass, contract::SocketServerClass}) {
        RegisterOleObject(name, [resolver] { return std::make_shared<AppServer>(resolver); });
    }
    RegisterOleObject(contract::LookupServerClass, [resolver] { return std::make_shared<LookupServer>(resolver); });
    RegisterHostDataClass(resolver);
}

void UpgradeSchema(Database& db) {
    // The current schema in a scratch database shows which columns an older
    // company database lacks; they are added with their declared types, so
    // the tables and indexes below can name them.
    Database current(":memory:");
    current.Exec(kSchemaSql);
    const std::set<std::string> existing = db.TableNames();
    for (const std::string& table : current.TableNames()) {
        if (!existing.count(table)) {
            continue;
        }
        std::set<std::string> have;
        for (const ColumnInfo& column : db.TableColumns(table)) {
            have.insert(UpperCase(column.Name));
        }
        for (const ColumnInfo& column : current.TableColumns(table)) {
            if (!have.count(UpperCase(column.Name))) {
                db.Exec("ALTER TABLE " + table + " ADD COLUMN " + column.Name + " " + column.Type);
            }
        }
    }
}

void InitDemoDatabase(const std::string& path) {
    if (pg::IsLocator(path)) {
        pg::CreateDatabaseIfMissing(pg::ConnectionString(path));
    }
    Database db(path);
    db.InTransaction([&] {
        UpgradeSchema(db);
        db.Exec(kSchemaSql);
        db.Exec(kDemoSql);
        db.Exec(kApplyKeysSql);
        // Client SQL reads as a role that cannot reach the kept apply results.
        db.PrepareServerDatabase({"APPLYKEYS"});
    });
}

} // namespace corvane::server
