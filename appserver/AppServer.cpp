/*
 * Serves one program of a company database to a client window through late-bound methods and three
 * providers. The constructor registers the dispatch methods, and nearly all of them need a
 * successful Connect first, because RequireConnection throws while no database is open. Connect
 * reads the program's catalogue row and builds the master TableProvider, with its detail lines
 * when the catalogue names them. It registers that provider in m_providers next to the
 * saved-scheme and colour providers, and keeps the catalogue text that SvrData later sends.
 * DataRequest, GetRecords, GetRecordCount and ApplyUpdates pass straight to m_providers.
 * ApplyUpdatesOnce wraps an apply on a TableProvider so that a repeated key gets the saved answer
 * back.
 */
#include "appserver/AppServer.h"

#include "appserver/AttachmentFiles.h"
#include "appserver/ColourSpec.h"
#include "appserver/CompanySchema.h"
#include "appserver/ConnectedDatabases.h"
#include "contracts/AppServerContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <optional>

namespace corvane::server {

// The set is built once, on the first call, and the same object is returned every time after that;
// Connect gives it to the master spec as ReadableTables.
const std::set<std::string>& ProgramLookupTables() {
    static const std::set<std::string> tables = {"PALMB", "PALNC", "CMSMF", "INVMB"};
    return tables;
}

namespace contract = corvane::contract::appserver;

namespace {

// Extras: "NAME=TYPE=(expression);..." as the catalogue writes them.
std::vector<ExtraColumn> ParseExtras(const std::string& text) {
    std::vector<ExtraColumn> extras;
    size_t start = 0;
    while (start < text.size()) {
        // Split at ";" outside parentheses.
        int depth = 0;
        size_t end = std::string::npos;
        // Parentheses are counted so that a ";" inside an expression such as "(IIF(A;B;C))" does
        // not end the item.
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
        // The first two "=" split the item into name, type and expression, and any further "="
        // stays in the expression; an item with fewer than two is skipped. For "AMT=N(12)=(A*B)"
        // the name is AMT, the type is "N(12)", whose digits after "(" give Size 12, and the
        // expression is "(A*B)". "X=C=(Y)" has no "(" in its type, so it gets Size 255.
        const size_t eq1 = item.find('=');
        const size_t eq2 = eq1 == std::string::npos ? std::string::npos : item.find('=', eq1 + 1);
        if (eq2 != std::string::npos) {
            ExtraColumn extra;
            extra.Def.Name = Trim(item.substr(0, eq1));
            const std::string type = UpperCase(Trim(item.substr(eq1 + 1, eq2 - eq1 - 1)));
            const size_t open = type.find('(');
            // Every extra column is typed String whatever the catalogue says; only its size is
            // taken from the type text.
            extra.Def.Type = data::FieldType::String;
            extra.Def.Size = open == std::string::npos ? 255 : std::atoi(type.c_str() + open + 1);
            extra.Expression = Trim(item.substr(eq2 + 1));
            extras.push_back(extra);
        }
        // The last item has no ";" after it, so the loop stops here.
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return extras;
}

// Returns the first column of the first matching row, or an empty string when no row matches the
// key.
std::string LookupName(Database& db, const std::string& sql, const std::string& key) {
    Statement statement(db, sql);
    statement.Bind(1, key);
    return statement.Step() ? statement.Text(0) : std::string();
}

} // namespace

AppServer::AppServer(DatabaseResolver resolver) : DispatchObject(std::string(contract::ServerClass)), m_resolver(std::move(resolver)) {
    // Each method is registered under its contract name, and the lambdas capture this, so they are
    // usable only while the object lives.
    DefineMethod(contract::Connect, [this](Args& args) { return Variant(Connect(ArgAt(args, 0))); });
    DefineMethod(contract::SvrData, [this](Args&) { return Variant(SvrData()); });
    DefineMethod(contract::WhatIs, [this](Args& args) { return WhatIs(VarToStr(ArgAt(args, 0))); });
    // SetTopRow, SetIsSeq and GetRecCount act on the master provider, and through Main they throw
    // when there is no connection or no master.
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
    DefineMethod(contract::LoadTable, [this](Args& args) { return Schemes().Load(ArgAt(args, 0)); });
    DefineMethod(contract::InsertConTable, [this](Args& args) { return Variant(Schemes().Insert(ArgAt(args, 0))); });
    DefineMethod(contract::DeleteConTable, [this](Args& args) { return Variant(Schemes().Delete(ArgAt(args, 0))); });
    DefineMethod(contract::ChangeConName,
                 [this](Args& args) { return Variant(Schemes().Rename(ArgAt(args, 0), ArgAt(args, 1))); });
    // This spelling of the name is answered by the same WhatIs.
    DefineMethod("Whatis", [this](Args& args) { return WhatIs(VarToStr(ArgAt(args, 0))); });
}

AppServer::~AppServer() {
    // Only a successful Connect sets m_connectedPath, so a server that never connected has nothing
    // to forget here.
    if (!m_connectedPath.empty()) {
        ForgetConnectedDatabase(m_connectedPath);
    }
}

void AppServer::RequireConnection() const {
    if (!m_db) {
        throw EOleError("The application server is not connected: call Connect first");
    }
}

QuerySchemes AppServer::Schemes() {
    RequireConnection();
    // A new QuerySchemes is built on each call from the current database, user, program and code
    // page, so it follows any later Connect.
    return QuerySchemes(*m_db, m_user, m_program, m_codePage);
}

TableProvider& AppServer::Main() {
    RequireConnection();
    if (!m_main) {
        throw EOleError("Program " + m_program + " has no master provider");
    }
    return *m_main;
}

int AppServer::Connect(const Variant& login) {
    // The login is a variant array read from its low bound: program, user, company and database
    // name, in that order. Elements after the fourth are not read here.
    if (!login.IsArray() || login.Length() < 4) {
        throw EOleError("Connect needs [program, user, company, database, ...]");
    }
    const int low = login.LowBound();
    // The program name is upper-cased, so the catalogue lookups and the CONSAVE condition use
    // capitals whatever the client sent.
    m_program = UpperCase(VarToStr(login.At(low)));
    m_user = VarToStr(login.At(low + 1));
    m_company = VarToStr(login.At(low + 2));
    m_dbName = VarToStr(login.At(low + 3));
    // This check applies only after RestrictToLogin has given a user. It runs before any database
    // is opened, so the earlier database and providers stay as they were.
    if (!m_loginUser.empty() && (m_user != m_loginUser || m_company != m_loginCompany)) {
        // A session logged in as one user of one company cannot act as another.
        m_user.clear();
        return kNotTheLoginUser;
    }
    m_codePage = ServerDatabaseCodePage();
    // With no resolver, an empty path or a path with no database, kNoDatabase is returned before
    // anything of the earlier connection is dropped.
    const std::string path = m_resolver ? m_resolver(m_dbName) : std::string();
    if (path.empty() || !Database::Exists(path)) {
        return kNoDatabase;
    }
    // The providers of an earlier connection go before its database.
    m_main.reset();
    m_providers = data::ProviderHost();
    m_db = std::make_unique<Database>(path, m_codePage);
    m_userGroup = LookupName(*m_db, "SELECT USR_GROUP FROM ADMUSER WHERE USER_ID=?", m_user);
    // In a restricted session, or for any problem other than kNotTheCompanyDatabase, the new
    // database is closed and the code returned. The earlier providers are already gone by then, so
    // no master remains. In process, a database that is not the company's is accepted and the
    // connection goes on.
    if (const ConnectResult problem = CompanyDatabaseProblem(*m_db, m_user, m_company, m_dbName); problem != kConnectOk) {
        if (!m_loginUser.empty() || problem != kNotTheCompanyDatabase) {
            m_db.reset();
            return problem;
        }
    }
    // This server keeps one remembered path: the earlier one is forgotten before the new one is
    // remembered.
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
    // The user name is in m_codePage and is turned into UTF-8 before quoting, while the program
    // name is quoted as it stands. FixedValues fill CREATOR and PROGRAMME on the rows the user
    // saves.
    consave.FixedCondition = "CONSAVE.CREATOR=" + QuotedSql(codepage::ToUtf8(m_user, m_codePage)) +
                             " AND CONSAVE.PROGRAMME=" + QuotedSql(m_program);
    consave.FixedValues = {{"CREATOR", m_user}, {"PROGRAMME", m_program}};
    m_providers.Register(contract::pvdConSave, std::make_shared<TableProvider>(*m_db, consave));

    Statement catalogue(*m_db, "SELECT M_TABLE, M_KEY, D_TABLE, D_KEY, D_LINK, NESTED, D_EXTRA, H11_KEY, MAX_RECORD, "
                               "M_FIELDS, D_FIELDS FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, m_program);
    // An unknown program keeps the database and pvdConSave, but m_main stays null, so Main throws
    // and SEQNO gives an empty value.
    if (!catalogue.Step()) {
        return kUnknownProgram;
    }
    ProviderSpec spec;
    spec.Table = catalogue.Text(0);
    spec.Key = SplitList(catalogue.Text(1), ',');
    spec.Program = m_program;
    spec.DBName = m_dbName;
    spec.CodePage = m_codePage;
    spec.ReadableTables = ProgramLookupTables();
    spec.QueryLimit = QueryLimit();
    if (!UserMayOpenProgram(*m_db, m_user, m_program)) {
        // A user who may not open the program reads none of its documents and saves none; the window
        // finds no rights in SvrData and says so.
        spec.FixedCondition = "1 = 0";
        spec.ReadOnly = true;
    }
    if (!catalogue.Text(2).empty()) {
        DetailSpec detail;
        detail.Table = catalogue.Text(2);
        detail.Key = SplitList(catalogue.Text(3), ',');
        // D_LINK reads "detail field=master field": with "BILLNO=DOCNO", the lines' BILLNO matches
        // the master's DOCNO. Without "=", the whole text names the detail field and the master's
        // first key field is matched.
        const std::string link = catalogue.Text(4);
        const size_t eq = link.find('=');
        detail.LinkField = Trim(link.substr(0, eq));
        detail.MasterField = eq == std::string::npos ? spec.Key.front() : Trim(link.substr(eq + 1));
        // When NESTED is empty, the nested line set is named qryBody.
        detail.Nested = catalogue.Text(5).empty() ? "qryBody" : catalogue.Text(5);
        detail.Extras = ParseExtras(catalogue.Text(6));
        spec.Detail = detail;
    }
    // A NULL MAX_RECORD falls back to 40, the same as the member's initial value.
    m_maxRecord = catalogue.IsNull(8) ? 40 : static_cast<int>(catalogue.Int(8));
    // The text is CRLF-separated NAME=value lines that SvrData appends after the rights; key lists
    // go out as the catalogue wrote them, unsplit.
    m_catalogueText = "M11_TABLE=" + spec.Table + "\r\nM11_KEY=" + catalogue.Text(1) + "\r\nH11_KEY=" + catalogue.Text(7) +
                      "\r\n";
    if (spec.Detail) {
        m_catalogueText += "D11_TABLE=" + spec.Detail->Table + "\r\nD11_KEY=" + catalogue.Text(3) + "\r\n";
        // Each extra's expression is added under its name: the extra "AMT=N(12)=(QTY*PRICE)" on
        // table LINES gives "SELECT LINES.*, (QTY*PRICE) AS AMT FROM LINES".
        std::string detailSelect = "SELECT " + spec.Detail->Table + ".*";
        for (const ExtraColumn& extra : spec.Detail->Extras) {
            detailSelect += ", " + extra.Expression + " AS " + extra.Def.Name;
        }
        m_catalogueText += "D11_SELECT=" + detailSelect + " FROM " + spec.Detail->Table + "\r\n";
    }
    m_catalogueText += "M11_SELECT=SELECT " + spec.Table + ".* FROM " + spec.Table + "\r\n";
    const std::string masterOrder = catalogue.Text(9);
    const std::string detailOrder = catalogue.Text(10);
    spec.FieldOrder = SplitList(masterOrder, ',');
    if (spec.Detail) {
        spec.Detail->FieldOrder = SplitList(detailOrder, ',');
    }
    m_main = std::make_shared<TableProvider>(*m_db, spec);
    // A document's attachments and their content go with its delete, in the
    // delete's own transaction: a refused or failed delete leaves them.
    auto attachments = std::make_shared<AttachmentFiles>(*m_db);
    // The lambda holds a shared_ptr to the AttachmentFiles, which keeps it alive as long as the
    // callback, and holds the owner as it was at this Connect.
    m_main->DocumentDeleted = [attachments, owner = AttachmentOwner{m_program, m_company}](const std::string& key) {
        attachments->RemoveDocument(owner, key);
    };
    m_providers.Register(contract::pvdMain, m_main);

    Statement colours(*m_db, "SELECT NH003 FROM ADMNH WHERE NH001=?");
    colours.Bind(1, m_program);
    // A program with no ADMNH row gets an empty colour definition, and its colour provider is
    // registered all the same.
    const std::string definition = colours.Step() ? colours.Text(0) : std::string();
    m_providers.Register(contract::pvdColor,
                         std::make_shared<TableProvider>(*m_db, ColourSpec(spec, *m_main, definition)));
    return kConnectOk;
}

std::string AppServer::SvrData() const {
    RequireConnection();
    std::string power;
    std::string exPower;
    // The user's own row is read first, then the group's. A row is taken only while EX_POWER is
    // still empty, so a user row with a non-empty EX_POWER wins; otherwise the group's row fills
    // in.
    for (const std::string& subject : {m_user, m_userGroup}) {
        Statement rights(*m_db, "SELECT EX_POWER, POWER_DATA FROM ADMRIGHT WHERE SUBJECT=? AND PROGRAM=?");
        rights.Bind(1, subject);
        rights.Bind(2, m_program);
        if (rights.Step() && exPower.empty()) {
            exPower = rights.Text(0);
            power = rights.Text(1);
        }
    }
    // The reply reads "USER_GROUP=G\r\nEX_POWER=...\r\nGROUP_LIST=G\r\nPOWER_DATA=...\r\n", then
    // the catalogue lines, MAX_RECORD and an empty BaseLimited. GROUP_LIST carries the single
    // group.
    return "USER_GROUP=" + m_userGroup + "\r\nEX_POWER=" + exPower + "\r\nGROUP_LIST=" + m_userGroup +
           "\r\nPOWER_DATA=" + power + "\r\n" + m_catalogueText + "MAX_RECORD=" + std::to_string(m_maxRecord) +
           "\r\nBaseLimited=\r\n";
}

Variant AppServer::WhatIs(const std::string& name) const {
    // Names are compared with SameText. TODAY is the current date as eight digits (year, month,
    // day) and needs no connection.
    if (SameText(name, contract::TODAY)) {
        return Variant(FormatDateTime("yyyymmdd", Now()));
    }
    if (SameText(name, contract::SQLTYPE)) {
        return Variant(1);
    }
    if (SameText(name, contract::SEQNO)) {
        // Before a successful Connect there is no master provider, so SEQNO is an empty string.
        return Variant(m_main ? m_main->LastSeqNo() : std::string());
    }
    return Variant();
}

// These four pass the call, once connected, to the provider registered under that name in
// m_providers.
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
    // Only a TableProvider has the AfterBegin and BeforeCommit hooks used below. An empty key or
    // any other provider takes the plain apply, and the key is not recorded.
    auto* target = dynamic_cast<TableProvider*>(m_providers.Find(provider));
    if (key.empty() || !target) {
        return ApplyUpdates(provider, delta, maxErrors);
    }
    if (key.size() > 128) {
        throw EOleError("An apply key is at most 128 characters");
    }
    // kApplyKeysSql runs before any read of APPLYKEYS below.
    m_db->Exec(kApplyKeysSql);
    const auto savedResult = [&]() -> std::optional<std::string> {
        Statement saved(*m_db, "SELECT RESULT FROM APPLYKEYS WHERE APPLY_KEY=?");
        saved.Bind(1, key);
        return saved.Step() ? std::optional<std::string>(saved.Blob(0)) : std::nullopt;
    };
    // A key that is already saved returns the stored answer, and the delta is not applied again.
    if (auto saved = savedResult()) {
        return *saved;
    }
    // The hooks are cleared on every way out, throws included. Both lambdas capture this call's
    // locals by reference, so a later apply on the same provider must not run them.
    const ScopeExit unhook([target] {
        target->BeforeCommit = nullptr;
        target->AfterBegin = nullptr;
    });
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
        // The answer sent is encoded by the same EncodeApplyResult as the saved blob, so a
        // repeated key gets the same text as the first answer.
        return data::EncodeApplyResult(target->Apply(data::DecodeDelta(delta), maxErrors));
    } catch (const SavedMeanwhile&) {
        return *meanwhile;
    }
}

} // namespace corvane::server
