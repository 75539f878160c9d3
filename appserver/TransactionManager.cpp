/*
 * Confirms, cancels, voids and restores one document of a company database for a dispatch client,
 * and reports the outcome through four properties. Run parses the client's parameter block, opens
 * the company's database, checks the user's program right, reads the program's catalogue rows and
 * the document array, and refuses actions that sign-off must decide. Book then checks FLAG and the
 * confirmation code and updates the master row, and its lines when configured, in one transaction,
 * handing out a booking number. Apply does the same booking for a caller that already holds a
 * database and a transaction, without the login and sign-off checks. Every refusal is thrown as a
 * Refusal and turned by Refuse into an error code, a result array and a message text in the
 * client's UI code page.
 */
#include "appserver/TransactionManager.h"

#include "appserver/CompanyLogin.h"
#include "appserver/Database.h"
#include "contracts/TransactionContract.h"
#include "contracts/WorkflowContract.h"
#include "platform/suite/DateUtils.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace corvane::server {

namespace txn = corvane::contract::txn;

namespace {

// The texts of the refusals (UTF-8, simplified, traditional, English), the same as the company's
// message table holds for their codes.
struct RefusalText {
    // The message code that Refusal::Message carries, matched by TextFor.
    std::string_view Code;
    const char* Chs;
    const char* Cht;
    const char* Eng;
};

// Each format has as many %s as the refusal that uses it passes arguments, in the same order,
// because FillText fills them by position.
constexpr RefusalText kTexts[] = {
    {txn::MsgBadRequest, "审核参数不完整: %s", "審核參數不完整: %s", "The confirmation request is incomplete: %s"},
    {txn::MsgLoginRefused, "用户 %s 不能审核公司 %s 的单据!", "用戶 %s 不能審核公司 %s 的單據!",
     "User %s cannot confirm documents of company %s!"},
    {txn::MsgUnknownProgram, "作业 %s 没有设定审核字段!", "作業 %s 沒有設定審核欄位!",
     "Program %s has no confirmation settings!"},
    {txn::MsgNotFound, "单据 %s 不存在, 可能已被其他用户删除!", "單據 %s 不存在, 可能已被其他用戶刪除!",
     "Document %s does not exist; another user may have deleted it!"},
    {txn::MsgChanged, "单据 %s 已被其他用户修改, 请重新查询后再试!", "單據 %s 已被其他用戶修改, 請重新查詢後再試!",
     "Document %s was changed by another user; query it again and retry!"},
    {txn::MsgWrongState, "单据 %s 的审核码为'%s', 不可执行此操作!", "單據 %s 的審核碼為'%s', 不可執行此操作!",
     "Document %s has confirmation code '%s'; this action is not allowed!"},
    {txn::MsgBadDate, "审核日期 %s 不是有效日期!", "審核日期 %s 不是有效日期!",
     "The confirmation date %s is not a valid date!"},
    {txn::MsgDatabase, "单据 %s 审核失败: %s", "單據 %s 審核失敗: %s", "Document %s could not be booked: %s"},
    {txn::MsgNoRight, "用户 %s 没有作业 %s 的权限!", "用戶 %s 沒有作業 %s 的權限!", "User %s may not open program %s!"},
    {txn::MsgThroughSignoff, "单据 %s 的此项操作须经签核, 不可直接执行!", "單據 %s 的此項操作須經簽核, 不可直接執行!",
     "Document %s takes this action through sign-off only; it cannot be done directly!"},
    {txn::MsgSignoffWaiting, "单据 %s 正在签核中, 不可执行此操作!", "單據 %s 正在簽核中, 不可執行此操作!",
     "Document %s is waiting for sign-off; this action is not allowed!"},
    {txn::MsgSignoffUnreadable, "作业 %s 的签核规则无法读取, 不可执行此操作!", "作業 %s 的簽核規則無法讀取, 不可執行此操作!",
     "The sign-off rules of program %s cannot be read; this action is not allowed!"},
};

// Picks the English text for code page 437, traditional for 950 and simplified for every other
// value. An unknown code yields a bare "%s", so the message becomes its first argument.
const char* TextFor(std::string_view code, const std::string& uiCodePage) {
    for (const RefusalText& text : kTexts) {
        if (text.Code == code) {
            return uiCodePage == "437" ? text.Eng : uiCodePage == "950" ? text.Cht : text.Chs;
        }
    }
    return "%s";
}

// Fills the %s of a message text with the arguments in order.
std::string FillText(std::string_view format, const std::vector<std::string>& args) {
    // Example: "A %s B %s" with {"x"} gives "A x B ", because missing arguments become empty.
    // Extra arguments are ignored, and a lone '%' or a trailing '%' is copied as it is.
    std::string text;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            text += next < args.size() ? args[next++] : std::string();
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

// Accepts 1 to 30 letters, digits or underscores that do not start with a digit. Table and field
// names read from the catalogues are spliced into SQL text rather than bound, so every such name
// passes this check first.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 30 || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Only these three code pages are accepted; callers replace any other value with 936.
bool IsCodePage(const std::string& codePage) { return codePage == "936" || codePage == "950" || codePage == "437"; }

} // namespace

// A refusal: the error code, the message code and its arguments (UTF-8).
struct TransactionManager::Refusal {
    // One of the txn::kTxn error codes, stored in ErrorCode.
    int Code;
    // Points at a message code constant from the contract, so it needs no storage of its own.
    std::string_view Message;
    std::vector<std::string> Args;
};

// The request as parsed from the client, plus the names ReadCatalogue finds for the program. Every
// text in it is UTF-8.
struct TransactionManager::Request {
    std::string Program;
    std::string Company;
    std::string User;
    // The action word, upper-cased; Parse accepts only the confirm, cancel, void and restore
    // words.
    std::string Word;
    // One value per MasterKey field, in the same order, so the i-th value binds to the i-th key
    // column.
    std::vector<std::string> KeyValues; // UTF-8
    // The FLAG value the client read. Book refuses the action when the stored FLAG differs from
    // it.
    int Flag = 0;
    // An optional yyyymmdd date. Empty means today's date from the booking stamp.
    std::string Date;
    std::string UiCodePage = "936";
    std::string DbCodePage = "936";
    // From the catalogues.
    std::string MasterTable;
    // The master key fields, taken from the comma-separated M_KEY text of PROGCAT.
    std::vector<std::string> MasterKey;
    std::string LineTable;
    std::string LineLink;   // the line field that holds the master's value
    std::string LinkSource; // that master field
    std::string ConfirmField;
    std::string DateField;
    // When empty, Book leaves the lines untouched.
    std::string LineConfirmField;
    // Points into the caller's parameter block, so it is only valid while Run holds that block.
    const Variant* Document = nullptr;

    // Joins the key values with "-" for messages; the sign-off queue key joins them with "||"
    // instead.
    std::string KeyText() const {
        std::string text;
        for (const std::string& value : KeyValues) {
            text += (text.empty() ? "" : "-") + value;
        }
        return text;
    }
};

// Each dispatch name maps to a lambda over this object. DoIt2 books the document, while DoCheck
// only reports whether the booking would be allowed.
TransactionManager::TransactionManager(DatabaseResolver resolver)
    : DispatchObject(std::string(txn::TransactionClass)), m_resolver(std::move(resolver)) {
    DefineMethod(txn::DoIt2, [this](Args& args) { return Variant(Run(ArgAt(args, 0), ArgAt(args, 1), false)); });
    DefineMethod(txn::DoCheck, [this](Args& args) { return Variant(Run(ArgAt(args, 0), ArgAt(args, 1), true)); });
    DefineProperty(txn::ReturnSeq, [this] { return Variant(m_returnSeq); });
    DefineProperty(txn::ErrorCode, [this] { return Variant(m_errorCode); });
    DefineProperty(txn::ResultDesc, [this] { return m_resultDesc; });
    DefineProperty(txn::ErrorDescript, [this] { return Variant(m_errorDescript); });
    // Drops the open database, so the next Run opens it again through the resolver.
    DefineMethod(txn::CloseCOM, [this](Args&) {
        m_db.reset();
        m_dbPath.clear();
        return Variant();
    });
}

TransactionManager::~TransactionManager() = default;

// Resets the four results first, so after the call they describe only this call.
bool TransactionManager::Run(const Variant& block, const Variant& server, bool checkOnly) {
    m_returnSeq.clear();
    m_errorCode = txn::kTxnOk;
    m_resultDesc = Variant();
    m_errorDescript.clear();
    // Starts at 936 so that a failure before the block is parsed is still reported in a known code
    // page.
    std::string uiCodePage = "936";
    try {
        Request request = Parse(block, server);
        uiCodePage = request.UiCodePage;
        OpenDatabase(request);
        if (!checkOnly) {
            // A check-only call skips the sign-off rules and reports only what Book's diagnose
            // finds.
            RefuseWhereSignoffDecides(*m_db, request);
        }
        Book(*m_db, request, checkOnly, true);
        return true;
    } catch (const Refusal& refusal) {
        Refuse(refusal, uiCodePage);
    } catch (const std::exception& failure) {
        // Any other failure, for example from the database, becomes a database refusal. Its
        // document argument is empty because the failing step may not know the key.
        Refuse({txn::kTxnDatabase, txn::MsgDatabase, {"", failure.what()}}, uiCodePage);
    }
    return false;
}

// Books inside the caller's transaction on the caller's database. It runs no login, database or
// sign-off checks, and it takes keys, FLAG and date as already split out. Exceptions other than
// Refusal reach the caller.
bool TransactionManager::Apply(Database& db, const std::string& program, const std::string& user,
                               const std::string& word, const std::vector<std::string>& keyValues, int flag,
                               const std::string& date, const std::string& uiCodePage) {
    m_returnSeq.clear();
    m_errorCode = txn::kTxnOk;
    m_resultDesc = Variant();
    m_errorDescript.clear();
    try {
        Request request;
        request.Program = UpperCase(program);
        request.User = user;
        request.Word = word;
        request.UiCodePage = IsCodePage(uiCodePage) ? uiCodePage : "936";
        request.Flag = flag;
        // The right is checked before the catalogue is read, so a user without it cannot even
        // learn whether the program is configured.
        RequireProgramRight(db, request);
        ReadCatalogue(db, request);
        // The key values must match the catalogue's key fields one to one, because Book binds them
        // by position.
        if (keyValues.size() != request.MasterKey.size()) {
            throw Refusal{txn::kTxnBadRequest, txn::MsgBadRequest,
                          {"the key of " + request.Program + " has " + std::to_string(request.MasterKey.size()) +
                           " fields"}};
        }
        request.KeyValues = keyValues;
        request.Date = Trim(date);
        if (!request.Date.empty() && !IsValidYYYYMMDD(request.Date)) {
            throw Refusal{txn::kTxnBadDate, txn::MsgBadDate, {request.Date}};
        }
        // ownTransaction is false, so the work joins the caller's transaction instead of opening
        // its own.
        Book(db, request, false, false);
        return true;
    } catch (const Refusal& refusal) {
        Refuse(refusal, uiCodePage);
    }
    return false;
}

// Fills ErrorCode, ResultDesc as the array ["E", message code, arguments] and ErrorDescript as the
// filled text. Both the arguments and the text are converted from UTF-8 to the UI code page.
void TransactionManager::Refuse(const Refusal& refusal, const std::string& uiCodePage) {
    m_errorCode = refusal.Code;
    std::vector<Variant> args;
    // Holds the converted texts so each Variant is built from a string that stays alive while the
    // array is built.
    std::vector<std::string> converted;
    for (const std::string& arg : refusal.Args) {
        converted.push_back(codepage::FromUtf8(arg, uiCodePage));
        args.emplace_back(converted.back());
    }
    m_resultDesc = VarArrayOf({Variant("E"), Variant(std::string(refusal.Message)), VarArrayOf(args)});
    m_errorDescript = codepage::FromUtf8(FillText(TextFor(refusal.Message, uiCodePage), refusal.Args), uiCodePage);
}

TransactionManager::Request TransactionManager::Parse(const Variant& block, const Variant& server) const {
    // Every failure in the block's shape is reported as a bad request with the reason as its only
    // argument.
    const auto bad = [](const std::string& why) { return Refusal{txn::kTxnBadRequest, txn::MsgBadRequest, {why}}; };
    if (!block.IsArray() || block.Length() < txn::kBlockSize - 2) {
        throw bad("the parameter block is not an array of " + std::to_string(txn::kBlockSize) + " elements");
    }
    // Block indexes are relative to the array's low bound, so the contract's element numbers work
    // whatever that bound is.
    const int low = block.LowBound();
    const auto at = [&](int index) { return VarToStr(block.At(low + index)); };
    Request request;
    request.UiCodePage = at(txn::kBlockUiCodePage);
    request.DbCodePage = at(txn::kBlockDbCodePage);
    // An unknown code page falls back to 936 instead of refusing the request.
    if (!IsCodePage(request.UiCodePage)) {
        request.UiCodePage = "936";
    }
    if (!IsCodePage(request.DbCodePage)) {
        request.DbCodePage = "936";
    }
    const std::string info = at(txn::kBlockServerInfo);
    // rfind(prefix, 0) only matches at position 0, so this checks that the server info starts with
    // the prefix; the rest is the program code.
    if (info.rfind(txn::ServerInfoPrefix, 0) != 0) {
        throw bad("element 0 is not " + std::string(txn::ServerInfoPrefix) + " and a program code");
    }
    request.Program = UpperCase(Trim(info.substr(txn::ServerInfoPrefix.size())));
    // The server pair is optional. When its second element names a program, that name must agree
    // with the block's.
    if (server.IsArray() && server.Length() > 1) {
        const std::string named = UpperCase(Trim(VarToStr(server.At(server.LowBound() + 1))));
        if (!named.empty() && named != request.Program) {
            throw bad("the program " + named + " of the server pair is not " + request.Program);
        }
    }
    // Company and user arrive in the database code page and are kept as UTF-8 from here on.
    request.Company = codepage::ToUtf8(at(txn::kBlockCompany), request.DbCodePage);
    request.User = codepage::ToUtf8(at(txn::kBlockUser), request.DbCodePage);
    if (request.Program.empty() || request.Company.empty() || request.User.empty()) {
        throw bad("program, company and user must be given");
    }
    const Variant& document = block.At(low + txn::kBlockDocument);
    // Only a minimum length is checked here. ReadDocument later requires the exact length once the
    // number of key fields is known.
    if (!document.IsArray() || document.Length() < txn::kDocumentExtra + 1) {
        throw bad("element 5 is not a document array");
    }
    request.Word = UpperCase(Trim(VarToStr(document.At(document.LowBound() + txn::kDocumentWord))));
    if (request.Word != txn::WordConfirm && request.Word != txn::WordCancel && request.Word != txn::WordVoid &&
        request.Word != txn::WordRestore) {
        throw bad("the action word is none of DO, UNDO, VOID and RESTORE");
    }
    request.Document = &block.At(low + txn::kBlockDocument);
    return request;
}

// Resolves, opens or reuses the company's database, then checks the program right, reads the
// catalogue and the document array, in that order.
void TransactionManager::OpenDatabase(Request& request) {
    const Refusal refused{txn::kTxnLoginRefused, txn::MsgLoginRefused, {request.User, request.Company}};
    // When a login is pinned, a request for any other user or company is refused with the same
    // message as a failed login.
    if (!m_loginUser.empty() && (request.User != m_loginUser || request.Company != m_loginCompany)) {
        throw refused;
    }
    std::string dbName = request.Company;
    // At most two tries. The first uses the company code as the database name; the second uses the
    // DBNAME from ADMCOMPANY when the first database reports it is not the company's.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string path = m_resolver ? m_resolver(dbName) : std::string();
        if (path.empty() || !Database::Exists(path)) {
            throw refused;
        }
        // The open connection is reused while the resolved path stays the same.
        if (!m_db || m_dbPath != path) {
            m_db = std::make_unique<Database>(path, ServerDatabaseCodePage());
            m_dbPath = path;
        }
        const ConnectResult problem = CompanyDatabaseProblem(*m_db, request.User, request.Company, dbName);
        if (problem == kConnectOk) {
            break;
        }
        // Any other problem, or any problem on the second try, is refused alike, so the client
        // cannot tell a missing database from a refused login.
        if (problem != kNotTheCompanyDatabase || attempt > 0) {
            throw refused;
        }
        // The company keeps its documents in the database its row names.
        Statement row(*m_db, "SELECT DBNAME FROM ADMCOMPANY WHERE COMPANY=?");
        row.Bind(1, request.Company);
        // A missing row leaves an empty name, which the resolver check on the next try refuses.
        dbName = row.Step() ? Trim(row.Text(0)) : std::string();
    }
    RequireProgramRight(*m_db, request);
    ReadCatalogue(*m_db, request);
    ReadDocument(request);
}

void TransactionManager::RequireProgramRight(Database& db, const Request& request) {
    // The same right opens the program's window, its attachments and its sign-off jobs: a user who may not
    // open the program learns nothing of its documents here either, not even whether one exists.
    if (!UserMayOpenProgram(db, request.User, request.Program)) {
        throw Refusal{txn::kTxnNoRight, txn::MsgNoRight, {request.User, request.Program}};
    }
}

// Both catalogue rows must exist. For example D_LINK "DOCNO=KEY1" gives LineLink DOCNO and
// LinkSource KEY1; a D_LINK without '=' leaves LinkSource empty.
void TransactionManager::ReadCatalogue(Database& db, Request& request) {
    const Refusal unknown{txn::kTxnUnknownProgram, txn::MsgUnknownProgram, {request.Program}};
    Statement catalogue(db, "SELECT M_TABLE, M_KEY, D_TABLE, D_LINK FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, request.Program);
    if (!catalogue.Step()) {
        throw unknown;
    }
    request.MasterTable = Trim(catalogue.Text(0));
    for (const std::string& key : SplitList(catalogue.Text(1), ',')) {
        request.MasterKey.push_back(Trim(key));
    }
    request.LineTable = Trim(catalogue.Text(2));
    const std::string link = catalogue.Text(3);
    const size_t eq = link.find('=');
    // When there is no '=', substr(0, npos) takes the whole text as the line field.
    request.LineLink = Trim(link.substr(0, eq));
    request.LinkSource = eq == std::string::npos ? std::string() : Trim(link.substr(eq + 1));
    Statement fields(db, "SELECT M_CONFIRM, M_DATE, D_CONFIRM FROM TXNCAT WHERE PROGRAM=?");
    fields.Bind(1, request.Program);
    if (!fields.Step()) {
        throw unknown;
    }
    request.ConfirmField = Trim(fields.Text(0));
    request.DateField = Trim(fields.Text(1));
    request.LineConfirmField = Trim(fields.Text(2));
    // The date field and the whole line part are optional, but every name that will be spliced
    // into SQL must be an identifier. A configured line confirm field with an empty LinkSource
    // fails here.
    bool sound = IsIdentifier(request.MasterTable) && IsIdentifier(request.ConfirmField) && !request.MasterKey.empty() &&
                 (request.DateField.empty() || IsIdentifier(request.DateField));
    for (const std::string& key : request.MasterKey) {
        sound = sound && IsIdentifier(key);
    }
    if (!request.LineConfirmField.empty()) {
        sound = sound && IsIdentifier(request.LineTable) && IsIdentifier(request.LineConfirmField) &&
                IsIdentifier(request.LineLink) && IsIdentifier(request.LinkSource);
    }
    // A bad configuration reads to the client the same as a program with no confirmation settings.
    if (!sound) {
        throw unknown;
    }
}

void TransactionManager::ReadDocument(Request& request) {
    // The document array: the key values, FLAG, a free element, the date and the program code.
    const Variant& document = *request.Document;
    const size_t keys = request.MasterKey.size();
    const auto bad = [](const std::string& why) { return Refusal{txn::kTxnBadRequest, txn::MsgBadRequest, {why}}; };
    // The array must hold exactly one element per key field plus the fixed extras.
    if (static_cast<size_t>(document.Length()) != keys + txn::kDocumentExtra) {
        throw bad("the document array of " + request.Program + " has " + std::to_string(keys + txn::kDocumentExtra) +
                  " elements");
    }
    const int first = document.LowBound() + txn::kDocumentFirstKey;
    for (size_t i = 0; i < keys; ++i) {
        // Each key value is converted from the database code page to UTF-8 before binding.
        request.KeyValues.push_back(codepage::ToUtf8(VarToStr(document.At(first + static_cast<int>(i))), request.DbCodePage));
    }
    const int afterKeys = first + static_cast<int>(keys);
    const std::string flag = Trim(VarToStr(document.At(afterKeys + txn::kAfterKeyFlag)));
    char* end = nullptr;
    // The whole trimmed text must be digits in 0 to 999. "12a" stops strtol at 'a' and "" is
    // caught by the empty check, so both are refused, and so is "1000".
    const long parsed = std::strtol(flag.c_str(), &end, 10);
    if (flag.empty() || *end != '\0' || parsed < 0 || parsed > 999) {
        throw bad("FLAG " + flag + " is not a number from 0 to 999");
    }
    request.Flag = static_cast<int>(parsed);
    request.Date = Trim(VarToStr(document.At(afterKeys + txn::kAfterKeyDate)));
    if (!request.Date.empty() && !IsValidYYYYMMDD(request.Date)) {
        throw Refusal{txn::kTxnBadDate, txn::MsgBadDate, {request.Date}};
    }
}

// Throws when the workflow, not a direct action, must decide this document; returns to let Book
// run otherwise.
void TransactionManager::RefuseWhereSignoffDecides(Database& db, const Request& request) {
    // The queue stores the document key as its values joined by "||", for example "A01||0001".
    std::string keyString;
    for (const std::string& value : request.KeyValues) {
        keyString += (keyString.empty() ? "" : "||") + value;
    }
    const Refusal unreadable{txn::kTxnSignoff, txn::MsgSignoffUnreadable, {request.Program}};
    const Refusal waiting{txn::kTxnSignoff, txn::MsgSignoffWaiting, {request.KeyText()}};
    std::string status;
    std::optional<std::string> rule; // the rule's text for the action
    try {
        // A job of the document waiting in the queue is decided by its approvers, whatever the rules say now.
        Statement queued(db, "SELECT 1 FROM WDJOBQUE WHERE WD001=? AND WD002=? AND WD003=? AND WD004=?");
        queued.Bind(1, Variant(request.Company));
        queued.Bind(2, Variant(request.Program));
        queued.Bind(3, Variant(keyString));
        queued.Bind(4, Variant(std::string(contract::workflow::Waiting)));
        if (queued.Step()) {
            throw waiting;
        }
        // The switches the window reads: sign-off on for the company, a sign-off status field, and the
        // newer rule tables or both flow settings of the program.
        const auto parameter = [&](const char* name) {
            // A parameter that is missing or NULL reads as empty, which never equals "Y".
            Statement row(db, "SELECT COALESCE(VALUE,'') FROM SYSPARAM WHERE COMPANY=? AND NAME=?");
            row.Bind(1, Variant(request.Company));
            row.Bind(2, Variant(std::string(name)));
            return row.Step() ? Trim(row.Text(0)) : std::string();
        };
        const bool newer = parameter("SYS174") == "Y";
        Statement catalogue(db, "SELECT COALESCE(M_SIGNOFF,'') FROM TXNCAT WHERE PROGRAM=?");
        catalogue.Bind(1, Variant(request.Program));
        const std::string statusField = catalogue.Step() ? Trim(catalogue.Text(0)) : std::string();
        Statement program(db, "SELECT COALESCE(MB007,''), COALESCE(MB008,'') FROM ADMMB WHERE MB001=?");
        program.Bind(1, Variant(request.Program));
        // Flow settings count only when both columns hold text.
        const bool flowSettings = program.Step() && !Trim(program.Text(0)).empty() && !Trim(program.Text(1)).empty();
        // Sign-off applies only when the company switch is "Y", the program has a status field,
        // and either the newer rule tables are on or the program has both flow settings; otherwise
        // the action is booked directly.
        if (parameter("SYS060") != "Y" || statusField.empty() || !(newer || flowSettings)) {
            return;
        }
        // The status field comes from the catalogue and is spliced into SQL, so a name that is not
        // an identifier makes the rules unreadable.
        if (!IsIdentifier(statusField)) {
            throw unreadable;
        }
        std::string keyCondition;
        for (const std::string& key : request.MasterKey) {
            keyCondition += (keyCondition.empty() ? "" : " AND ") + key + "=?";
        }
        Statement document(db, "SELECT COALESCE(" + statusField + ",'') FROM " + request.MasterTable + " WHERE " +
                                   keyCondition);
        for (size_t i = 0; i < request.KeyValues.size(); ++i) {
            document.Bind(static_cast<int>(i) + 1, Variant(request.KeyValues[i]));
        }
        if (!document.Step()) {
            // Nothing to book: the booking names the missing document.
            return;
        }
        // The status stays empty when the column is NULL, because of the COALESCE.
        status = Trim(document.Text(0));
        // The rule of the document type (its first key value), else the one for all types; the newer
        // tables take the rule for all types first, as the window does.
        Statement rules(db, newer ? "SELECT MC002, COALESCE(MC006,''), COALESCE(MC007,''), COALESCE(MC008,''), 'N' "
                                    "FROM WDSMC WHERE MC001=?"
                                  : "SELECT MQ002, COALESCE(MQ003,''), COALESCE(MQ006,''), COALESCE(MQ007,''), "
                                    "COALESCE(MQ008,'') FROM ADMMQ WHERE MQ001=?");
        rules.Bind(1, Variant(request.Program));
        // The document type is the first key value. With keys {"A01", "0001"} the rule row for
        // "A01" is the document's own, and "****" is the rule for all types.
        const std::string type = request.KeyValues.empty() ? std::string() : request.KeyValues.front();
        // Picks the rule column for the action. The newer query returns a constant 'N' as its
        // fourth column, so a restore never goes through sign-off there.
        const int column = request.Word == txn::WordConfirm  ? 1
                           : request.Word == txn::WordCancel ? 2
                           : request.Word == txn::WordVoid   ? 3
                                                             : 4;
        std::optional<std::string> own;
        std::optional<std::string> all;
        while (rules.Step()) {
            const std::string key = Trim(rules.Text(0));
            // Only the first matching row of each kind is kept.
            if (key == type && !own) {
                own = Trim(rules.Text(column));
            } else if (key == "****" && !all) {
                all = Trim(rules.Text(column));
            }
        }
        // The newer tables prefer the all-types rule; the older ones prefer the type's own rule.
        rule = newer ? (all ? all : own) : (own ? own : all);
    } catch (const Refusal&) {
        throw;
    } catch (const std::exception&) {
        throw unreadable;
    }
    // A document in the workflow is changed by nothing but the workflow.
    for (const char* locked : {"1", "4", "5", "6", "S"}) {
        if (status == locked) {
            throw waiting;
        }
    }
    // A document not under sign-off ("N", or no status) is booked directly, as the window books it.
    if (status.empty() || status == "N" || !rule) {
        return;
    }
    // Confirming goes through sign-off for a rule of "Y", "C" or "y"; the other actions only for
    // "Y".
    const bool throughSignoff =
        request.Word == txn::WordConfirm ? (*rule == "Y" || *rule == "C" || *rule == "y") : *rule == "Y";
    if (throughSignoff) {
        throw Refusal{txn::kTxnSignoff, txn::MsgThroughSignoff, {request.KeyText()}};
    }
}

// Each action allows only certain stored codes and sets a new one: confirm turns '', N or U into
// Y, void turns '' or N into V, restore turns V into N, and cancel turns Y into N.
void TransactionManager::Book(Database& db, Request& request, bool checkOnly, bool ownTransaction) {
    const bool confirm = request.Word == txn::WordConfirm;
    const bool voiding = request.Word == txn::WordVoid;
    const bool restoring = request.Word == txn::WordRestore;
    // The code the document must have for the action, and the code it gets.
    const char* const allowedCodes = confirm ? "('','N','U')" : voiding ? "('','N')" : restoring ? "('V')" : "('Y')";
    const char* const newCode = confirm ? "Y" : voiding ? "V" : "N";
    std::string keyCondition;
    for (const std::string& key : request.MasterKey) {
        keyCondition += (keyCondition.empty() ? "" : " AND ") + key + "=?";
    }
    const auto bindKeys = [&](Statement& statement, int from) {
        for (size_t i = 0; i < request.KeyValues.size(); ++i) {
            statement.Bind(from + static_cast<int>(i), Variant(request.KeyValues[i]));
        }
    };
    // Why the document cannot take the action as it is stored now; nothing when it can.
    const auto diagnose = [&]() -> std::optional<Refusal> {
        Statement read(db, "SELECT COALESCE(FLAG,0), COALESCE(" + request.ConfirmField + ",'') FROM " +
                                  request.MasterTable + " WHERE " + keyCondition);
        bindKeys(read, 1);
        if (!read.Step()) {
            return Refusal{txn::kTxnNotFound, txn::MsgNotFound, {request.KeyText()}};
        }
        // FLAG is read as a double and truncated, so 5.0 compares equal to a client FLAG of 5.
        if (static_cast<int>(read.Double(0)) != request.Flag) {
            return Refusal{txn::kTxnChanged, txn::MsgChanged, {request.KeyText()}};
        }
        const std::string code = Trim(read.Text(1));
        const bool allowed = confirm   ? (code.empty() || code == "N" || code == "U")
                             : voiding ? (code.empty() || code == "N")
                             : restoring ? code == "V"
                                         : code == "Y";
        if (!allowed) {
            return Refusal{txn::kTxnWrongState, txn::MsgWrongState, {request.KeyText(), code}};
        }
        return std::nullopt;
    };
    // A check only diagnoses the stored row and writes nothing, so no FLAG or booking number
    // changes.
    if (checkOnly) {
        if (auto refusal = diagnose()) {
            throw *refusal;
        }
        return;
    }
    // The stamp is 17 digits; its first 8 (yyyymmdd) are the default confirmation date.
    const std::string stamp = FormatDateTime("yyyymmddhhnnsszzz", Now());
    const std::string date = confirm ? (request.Date.empty() ? stamp.substr(0, 8) : request.Date) : std::string();
    // Moves FLAG on within 1 to 999: 5 becomes 6, 998 becomes 999 and 999 wraps to 1.
    const int nextFlag = request.Flag % 999 + 1;
    const auto work = [&] {
        // One statement both checks and books the master, so two managers cannot both pass the check.
        std::string sql = "UPDATE " + request.MasterTable + " SET " + request.ConfirmField + "=?, MODIFIER=?, " +
                          "MODI_DATE=?, FLAG=?";
        // The date field is written only when confirming and only when the catalogue names one.
        if (confirm && !request.DateField.empty()) {
            sql += ", " + request.DateField + "=?";
        }
        sql += " WHERE " + keyCondition + " AND COALESCE(FLAG,0)=? AND COALESCE(" + request.ConfirmField + ",'') IN " +
               allowedCodes;
        Statement update(db, sql);
        int index = 1;
        update.Bind(index++, Variant(newCode));
        update.Bind(index++, Variant(request.User));
        update.Bind(index++, Variant(stamp));
        // The bind order must follow the placeholders: code, user, stamp, new FLAG, optional date,
        // keys, then the old FLAG.
        update.Bind(index++, Variant(static_cast<double>(nextFlag)));
        if (confirm && !request.DateField.empty()) {
            update.Bind(index++, Variant(date));
        }
        bindKeys(update, index);
        index += static_cast<int>(request.KeyValues.size());
        update.Bind(index, Variant(static_cast<double>(request.Flag)));
        update.Step();
        // Anything other than exactly one changed row is a refusal. When diagnose finds the row
        // acceptable, the row was changed in between, so the refusal reports a change.
        if (db.Changes() != 1) {
            auto refusal = diagnose();
            throw refusal ? *refusal : Refusal{txn::kTxnChanged, txn::MsgChanged, {request.KeyText()}};
        }
        if (!request.LineConfirmField.empty()) {
            // Finds which master key field is the link source, compared with SameText; its value
            // is the one the lines hold.
            size_t source = 0;
            while (source < request.MasterKey.size() && !SameText(request.MasterKey[source], request.LinkSource)) {
                ++source;
            }
            if (source == request.MasterKey.size()) {
                throw Refusal{txn::kTxnUnknownProgram, txn::MsgUnknownProgram, {request.Program}};
            }
            Statement lines(db, "UPDATE " + request.LineTable + " SET " + request.LineConfirmField + "=? WHERE " +
                                       request.LineLink + "=?");
            lines.Bind(1, Variant(newCode));
            lines.Bind(2, Variant(request.KeyValues[source]));
            lines.Step();
        }
        if (voiding || restoring) {
            // Voiding and restoring book nothing: no booking number.
            return;
        }
        // The booking number: the program's own counter, kept beside the document numbers.
        const std::string counter = std::string(txn::ServerInfoPrefix) + request.Program;
        Statement next(db, "UPDATE SEQNO SET LASTNO=COALESCE(LASTNO,0)+1 WHERE PROGRAM=?");
        next.Bind(1, Variant(counter));
        next.Step();
        // No counter row yet: the first booking starts it at 1.
        if (db.Changes() == 0) {
            Statement first(db, "INSERT INTO SEQNO (PROGRAM, LASTNO) VALUES (?, 1)");
            first.Bind(1, Variant(counter));
            first.Step();
        }
        Statement read(db, "SELECT LASTNO FROM SEQNO WHERE PROGRAM=?");
        read.Bind(1, Variant(counter));
        read.Step();
        char number[32];
        // The number is zero-padded to 8 digits, so a counter of 42 gives "00000042".
        std::snprintf(number, sizeof number, "%08lld", static_cast<long long>(read.Int(0)));
        m_returnSeq = number;
    };
    if (ownTransaction) {
        // Run wraps the whole work in its own transaction, so a refusal thrown inside it comes out
        // of InTransaction. Apply runs the work directly in the caller's transaction.
        db.InTransaction(work);
    } else {
        work();
    }
    // Only a confirm wraps the number in a sentence. A cancel returns the bare number, and void or
    // restore return an empty result.
    if (confirm) {
        const char* format = request.UiCodePage == "437"   ? "Confirmed; booking number %s"
                             : request.UiCodePage == "950" ? "審核完成, 過帳編號 %s"
                                                           : "审核完成, 过账编号 %s";
        m_returnSeq = codepage::FromUtf8(FillText(format, {m_returnSeq}), request.UiCodePage);
    }
}

} // namespace corvane::server
