/*
 * Runs a sign-off workflow as a scriptable object: a sender queues a document for approval,
 * approvers see and decide the jobs addressed to them, and the last approval books the document's
 * action. InsertJob takes a SHA-256 digest of the stored document's master and line rows
 * (Catalogue::Read), then writes the job (WDJOBQUE), its images (WDSIM), a form entry (WDSME) and
 * one open record per receiver of the flow's first pass (WDSAR). DecideOne takes the digest again
 * and returns the job if the document changed or went; otherwise it records the decision and waits
 * for more approvals, opens the next pass, or applies the action through TransactionManager. Open
 * must come first, because every method reaches the database through Db(). Delegations in WDSDL
 * let a user act on records addressed to anyone who delegated to them for today.
 */
#include "appserver/WorkflowEngine.h"

#include "appserver/CompanyLogin.h"
#include "appserver/Database.h"
#include "appserver/TransactionManager.h"
#include "appserver/WorkflowFlow.h"
#include "contracts/TransactionContract.h"
#include "contracts/WorkflowContract.h"
#include "platform/suite/DateUtils.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/VarElements.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace corvane::server {

namespace names = contract::workflow;
namespace txn = contract::txn;

namespace {

// Stamps and the sign-off status change when the window marks a sent document; they are not
// what the approver approves.
const std::set<std::string> kUndigested = {"FLAG", "MODIFIER", "MODI_DATE"};

// Table and column names from the catalogues are pasted into SQL text rather than bound, so only
// names of letters, digits and underscores are accepted, 1 to 30 characters long and not starting
// with a digit; "TA001" passes, "1TA" and "TA 001" do not.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 30 || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Writes each byte as two lower-case hex digits, high nibble first, so 0xA5 becomes "a5" and a
// 32-byte SHA-256 digest becomes 64 characters.
std::string Hex(const unsigned char* bytes, unsigned int length) {
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Escapes only &, < and > (ampersand first within each character's own choice, so nothing is
// escaped twice), which is enough for element text; quotes are left as they are.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '&'   ? std::string("&amp;")
               : c == '<' ? std::string("&lt;")
               : c == '>' ? std::string("&gt;")
                          : std::string(1, c);
    }
    return out;
}

// An index past the end yields an empty string rather than an error, so short arrays read as
// blanks.
std::string Element(const std::vector<Variant>& items, size_t index) {
    return index < items.size() ? VarToStr(items[index]) : std::string();
}

// A text holding NUL would be stored cut short by PostgreSQL and whole by SQLite: both refuse it alike.
void RefuseNul(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
        throw EOleError(std::string(names::NulRefused));
    }
}

// Recurses through nested arrays to any depth; values that are neither text nor arrays are not
// checked.
void RefuseNul(const std::vector<Variant>& items) {
    for (const Variant& item : items) {
        if (item.IsArray()) {
            RefuseNul(VarElements(item));
        } else if (item.IsString()) {
            RefuseNul(VarToStr(item));
        }
    }
}

} // namespace

// Where a program keeps its documents, from the program and confirmation catalogues.
struct WorkflowEngine::Catalogue {
    // The remaining fields are filled from PROGCAT and TXNCAT; LineTable is cleared when the
    // program has no usable line link, so an empty LineTable always means the document has no
    // lines.
    std::string MasterTable;
    std::vector<std::string> MasterKey;
    std::string LineTable;
    std::vector<std::string> LineKey;
    // D_LINK has the form "line column=master column": with "TB001=TA001", LineLink is TB001 and
    // LinkSource is TA001, and the line rows are those whose TB001 equals the master row's TA001.
    std::string LineLink;
    std::string LinkSource;
    std::string SignoffField;

    // Gives no catalogue when the program is not in PROGCAT or any name fails IsPlainName; a
    // missing TXNCAT row only leaves SignoffField empty, which makes SetSignoff do nothing.
    static std::optional<Catalogue> Read(Database& db, const std::string& program) {
        Statement row(db,
                      "SELECT M_TABLE, M_KEY, COALESCE(D_TABLE,''), COALESCE(D_KEY,''), COALESCE(D_LINK,'') "
                      "FROM PROGCAT WHERE PROGRAM=?");
        row.Bind(1, Variant(program));
        if (!row.Step()) {
            return std::nullopt;
        }
        Catalogue c;
        c.MasterTable = Trim(row.Text(0));
        c.MasterKey = SplitList(row.Text(1), ',');
        c.LineTable = Trim(row.Text(2));
        c.LineKey = SplitList(row.Text(3), ',');
        const std::string link = row.Text(4);
        const size_t eq = link.find('=');
        if (eq != std::string::npos) {
            c.LineLink = Trim(link.substr(0, eq));
            c.LinkSource = Trim(link.substr(eq + 1));
        }
        Statement signoff(db, "SELECT COALESCE(M_SIGNOFF,'') FROM TXNCAT WHERE PROGRAM=?");
        signoff.Bind(1, Variant(program));
        if (signoff.Step()) {
            c.SignoffField = Trim(signoff.Text(0));
        }
        // Key lists are checked name by name below; one bad name anywhere refuses the whole
        // catalogue.
        bool sound = IsPlainName(c.MasterTable) && !c.MasterKey.empty() &&
                     (c.SignoffField.empty() || IsPlainName(c.SignoffField));
        for (const std::string& key : c.MasterKey) {
            sound = sound && IsPlainName(key);
        }
        // Lines need both a table and a link of the form "x=y"; a table without a usable link is
        // dropped rather than refused.
        const bool lines = !c.LineTable.empty() && !c.LineLink.empty();
        if (lines) {
            sound = sound && IsPlainName(c.LineTable) && IsPlainName(c.LineLink) && IsPlainName(c.LinkSource);
            for (const std::string& key : c.LineKey) {
                sound = sound && IsPlainName(key);
            }
        } else {
            c.LineTable.clear();
        }
        return sound ? std::optional<Catalogue>(c) : std::nullopt;
    }

    // Builds "K1=? AND K2=?" in key order, so callers bind the key parts in the same order;
    // KeyCondition always ends up the same for a given catalogue.
    std::string KeyCondition() const {
        std::string condition;
        for (const std::string& key : MasterKey) {
            condition += (condition.empty() ? "" : " AND ") + key + "=?";
        }
        return condition;
    }

    // The document's digest, its FLAG and sign-off status; none when it does not exist.
    struct Stored {
        std::string Digest;
        int Flag = 0;
        std::string Signoff;
    };
    // A key list of the wrong length, or a key with no master row, gives no result; InsertJob then
    // refuses the job, and DecideOne treats it as a deleted document.
    std::optional<Stored> Read(Database& db, const std::vector<std::string>& keys) const {
        if (keys.size() != MasterKey.size()) {
            return std::nullopt;
        }
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
            throw Exception("SHA-256 is not available");
        }
        // Hashes each column as "NAME=value" followed by a NUL byte and ends each row with a
        // newline, so that moving a value to another column or row changes the digest. A null
        // hashes as one control byte, so it differs from an empty or blank text; values are
        // trimmed, so trailing blanks do not count.
        const auto add = [&](const Statement& row, const std::set<std::string>& skipped) {
            for (int col = 0; col < row.ColumnCount(); ++col) {
                if (skipped.count(UpperCase(row.ColumnName(col)))) {
                    continue;
                }
                // Numbers read as the database keeps them; a null differs from an empty text.
                const std::string value =
                    row.IsNull(col) ? std::string("\x01") : Trim(VarToStr(row.Column(col)));
                const std::string field = UpperCase(row.ColumnName(col)) + "=" + value + '\0';
                EVP_DigestUpdate(digest.get(), field.data(), field.size());
            }
            EVP_DigestUpdate(digest.get(), "\n", 1);
        };
        Statement master(db, "SELECT * FROM " + MasterTable + " WHERE " + KeyCondition());
        for (size_t i = 0; i < keys.size(); ++i) {
            master.Bind(static_cast<int>(i) + 1, Variant(keys[i]));
        }
        if (!master.Step()) {
            return std::nullopt;
        }
        Stored stored;
        // The master row also leaves out its own sign-off column, because SetSignoff rewrites it
        // while the job waits; line rows leave out only the stamps.
        std::set<std::string> skipped = kUndigested;
        if (!SignoffField.empty()) {
            skipped.insert(UpperCase(SignoffField));
        }
        std::string linkValue;
        // FLAG and the sign-off status are read from the same master row that is hashed, so the
        // FLAG booked later belongs to the same state of the document.
        for (int col = 0; col < master.ColumnCount(); ++col) {
            const std::string name = UpperCase(master.ColumnName(col));
            if (name == "FLAG") {
                stored.Flag = master.IsNull(col) ? 0 : static_cast<int>(master.Double(col));
            } else if (name == UpperCase(SignoffField)) {
                stored.Signoff = Trim(master.Text(col));
            }
            // The link value is taken from the master row before hashing the lines; with no such
            // column it stays empty and no line rows match.
            if (name == UpperCase(LinkSource)) {
                linkValue = master.Text(col);
            }
        }
        add(master, skipped);
        if (!LineTable.empty()) {
            // Lines are read in the order of their key columns, so the digest does not depend on
            // the order the database returns them in.
            std::string order;
            for (const std::string& key : LineKey) {
                order += (order.empty() ? "" : ", ") + key;
            }
            Statement lines(db, "SELECT * FROM " + LineTable + " WHERE " + LineLink + "=?" +
                                    (order.empty() ? std::string() : " ORDER BY " + order));
            lines.Bind(1, Variant(linkValue));
            while (lines.Step()) {
                add(lines, kUndigested);
            }
        }
        unsigned char hash[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(digest.get(), hash, &length);
        stored.Digest = Hex(hash, length);
        return stored;
    }

    // Writes the document's sign-off status and moves its FLAG on, as every change of a stored
    // document does, so that a window that still shows the old one cannot save over it.
    void SetSignoff(Database& db, const std::vector<std::string>& keys, const std::string& status) const {
        // Programs without a sign-off column in TXNCAT keep no status, and the call does nothing.
        if (SignoffField.empty()) {
            return;
        }
        // FLAG counts from 1 to 999 and wraps: null becomes 1, 998 becomes 999, and 999 becomes 1.
        // The status is parameter 1, so the key parts are bound from parameter 2 onward.
        Statement update(db, "UPDATE " + MasterTable + " SET " + SignoffField +
                                 "=?, FLAG=CAST(COALESCE(FLAG,0) AS INTEGER) % 999 + 1 WHERE " +
                                 KeyCondition());
        update.Bind(1, Variant(status));
        for (size_t i = 0; i < keys.size(); ++i) {
            update.Bind(static_cast<int>(i) + 2, Variant(keys[i]));
        }
        update.Step();
    }
};

// A queued job as the engine reads it.
struct WorkflowEngine::JobRow {
    // Fields map one-to-one onto the kColumns list in order: Key is WD003 (parts joined by "||"),
    // Status WD004, Pass WD015 (the current pass), Digest WD016 (taken when the job was sent),
    // SentStatus WD017 (the document's status when it was sent) and ConfirmDate WD024.
    int64_t Number = 0;
    std::string Company;
    std::string Program;
    std::string Key;
    std::string Status;
    std::string Sender;
    std::string KeyCondition;
    std::string Summary;
    std::string Action;
    std::string DocumentType;
    std::string Urgency;
    std::string SentAt;
    int Pass = 0;
    std::string Digest;
    std::string SentStatus;
    std::string ImageSizes;
    std::string ConfirmDate;

    // WD020 is the job number; the text columns are wrapped in COALESCE so that From never reads a
    // null.
    static constexpr const char* kColumns =
        "WD020, WD001, WD002, WD003, COALESCE(WD004,''), COALESCE(WD005,''), COALESCE(WD007,''), "
        "COALESCE(WD008,''), "
        "COALESCE(WD009,''), COALESCE(WD011,''), COALESCE(WD012,''), COALESCE(WD014,''), COALESCE(WD015,0), "
        "COALESCE(WD016,''), COALESCE(WD017,''), COALESCE(WD021,''), COALESCE(WD024,'')";
    // The columns a statement selects after these start here.
    static constexpr int kColumnCount = 17;

    // Reads columns 0 to 16 in kColumns order; a statement that selects more columns after
    // kColumns reads them from kColumnCount onward.
    static JobRow From(const Statement& row) {
        JobRow job;
        job.Number = row.Int(0);
        job.Company = row.Text(1);
        job.Program = row.Text(2);
        job.Key = row.Text(3);
        job.Status = Trim(row.Text(4));
        job.Sender = row.Text(5);
        job.KeyCondition = row.Text(6);
        job.Summary = row.Text(7);
        job.Action = Trim(row.Text(8));
        job.DocumentType = row.Text(9);
        job.Urgency = row.Text(10);
        job.SentAt = row.Text(11);
        job.Pass = static_cast<int>(row.Int(12));
        job.Digest = row.Text(13);
        job.SentStatus = Trim(row.Text(14));
        job.ImageSizes = row.Text(15);
        job.ConfirmDate = Trim(row.Text(16));
        return job;
    }

    // Splits Key back into the master key parts, in the order of the catalogue's M_KEY, that
    // InsertJob received joined by "||".
    std::vector<std::string> Keys() const { return SplitText(Key, "||"); }
};

// Binds each scriptable method name to a lambda that unpacks its arguments; "number" reads an
// empty or null argument as 0 instead of failing.
WorkflowEngine::WorkflowEngine(DatabaseResolver resolver)
    : DispatchObject(std::string(names::EngineClass)), m_resolver(std::move(resolver)) {
    const auto text = [](const Args& args, size_t i) { return VarToStr(ArgAt(args, i)); };
    const auto number = [](const Args& args, size_t i) {
        const Variant& value = ArgAt(args, i);
        return value.IsEmptyOrNull() ? int64_t(0) : static_cast<int64_t>(value.ToInt64());
    };
    // The login arrives as one array [user, company, database]; the result is the connection code,
    // and kConnectOk means open.
    DefineMethod(names::Open, [this](Args& args) {
        const std::vector<Variant> login = VarElements(ArgAt(args, 0));
        if (login.size() < 3) {
            throw EOleError("Open needs [user, company, database]");
        }
        return Variant(Open(VarToStr(login[0]), VarToStr(login[1]), VarToStr(login[2])));
    });
    DefineMethod(names::InsertJob, [this, text](Args& args) {
        return Variant(InsertJob(ArgAt(args, 0), text(args, 1), text(args, 2)));
    });
    DefineMethod(names::Inbox, [this](Args&) { return Inbox(); });
    DefineMethod(names::Job, [this, number](Args& args) { return Job(number(args, 0)); });
    DefineMethod(names::Image, [this, number](Args& args) {
        return Variant(Image(number(args, 0), static_cast<int>(number(args, 1))));
    });
    // Decide takes an array of job numbers, a flag for approval, and an opinion text; it answers
    // one [number, result, reason] row per job, or an empty Variant when no numbers were given.
    DefineMethod(names::Decide, [this](Args& args) {
        std::vector<int64_t> numbers;
        for (const Variant& value : VarElements(ArgAt(args, 0))) {
            numbers.push_back(value.ToInt64());
        }
        std::vector<Variant> rows;
        for (const Outcome& outcome : Decide(numbers, ArgAt(args, 1).ToBool(), VarToStr(ArgAt(args, 2)))) {
            rows.push_back(
                VarArrayOf({Variant(outcome.Number), Variant(outcome.Result), Variant(outcome.Reason)}));
        }
        return rows.empty() ? Variant() : VarArrayOf(rows);
    });
    DefineMethod(names::History, [this, text](Args& args) { return History(text(args, 0), text(args, 1)); });
    DefineMethod(names::Delegate, [this, text](Args& args) {
        return Variant(Delegate(text(args, 0), text(args, 1), text(args, 2)));
    });
}

WorkflowEngine::~WorkflowEngine() = default;

// Gives 17 digits, year to milliseconds; the first 8 are the date in yyyymmdd form, which
// DelegatorsToday compares against delegation periods.
std::string WorkflowEngine::Now() const {
    return FormatDateTime("yyyymmddhhnnsszzz", corvane::Now());
}

// The old connection is dropped before connecting, so a failed Open leaves the engine closed
// rather than still open on the previous company.
int WorkflowEngine::Open(const std::string& user, const std::string& company, const std::string& dbName) {
    m_db.reset();
    ConnectResult problem = kConnectOk;
    auto db = OpenCompanyDatabase(m_resolver, user, company, dbName, m_loginUser, m_loginCompany, problem);
    if (!db) {
        return problem;
    }
    m_db = std::move(db);
    m_user = user;
    m_company = company;
    return kConnectOk;
}

Database& WorkflowEngine::Db() {
    if (!m_db) {
        throw EOleError("The sign-off engine is not open: call Open first");
    }
    return *m_db;
}

bool WorkflowEngine::MayOpen(const std::string& program) {
    return UserMayOpenProgram(Db(), m_user, program);
}

// Gives the users who delegated to the logged-in user for a period that includes today (both ends
// inclusive), ordered by user id; equal-length yyyymmdd strings compare in date order.
std::vector<std::string> WorkflowEngine::DelegatorsToday() {
    const std::string today = Now().substr(0, 8);
    Statement rows(
        Db(), "SELECT DL002 FROM WDSDL WHERE DL001=? AND DL003=? AND DL004<=? AND DL005>=? ORDER BY DL002");
    rows.Bind(1, Variant(m_company));
    rows.Bind(2, Variant(m_user));
    rows.Bind(3, Variant(today));
    rows.Bind(4, Variant(today));
    std::vector<std::string> users;
    while (rows.Step()) {
        users.push_back(Trim(rows.Text(0)));
    }
    return users;
}

// items[4] is the document's own array, and both arrays must be long enough for every index read
// below. Any malformed input answers kInsertRefused rather than throwing, except text holding NUL,
// which throws.
int WorkflowEngine::InsertJob(const Variant& job, const std::string& images, const std::string& sizes) {
    Database& db = Db();
    const std::vector<Variant> items = VarElements(job);
    const std::vector<Variant> document = items.size() > 4 ? VarElements(items[4]) : std::vector<Variant>();
    if (items.size() < 12 || document.size() < 17) {
        return names::kInsertRefused;
    }
    const std::string company = Trim(Element(items, 0));
    const std::string program = UpperCase(Trim(Element(items, 1)));
    const std::string key = Element(items, 2);
    const std::string sender = Trim(Element(items, 3));
    const std::string action = Trim(Element(document, 6));
    const std::string confirmDate = Trim(Element(items, 6));
    // Checked only after the fields are read; the NUL check covers every text, nested arrays
    // included, before anything is stored.
    RefuseNul(items);
    if (!confirmDate.empty() && !IsValidYYYYMMDD(confirmDate)) {
        return names::kInsertRefused;
    }
    // A user may queue only for the company they opened and only under their own name, for a
    // program they may open, and only for the four actions the last approval can book.
    if (company != m_company || sender != m_user || key.empty() || !MayOpen(program) ||
        (action != names::ActionConfirm && action != names::ActionCancel && action != names::ActionVoid &&
         action != names::ActionRestore)) {
        return names::kInsertRefused;
    }
    const std::optional<Catalogue> catalogue = Catalogue::Read(db, program);
    if (!catalogue) {
        return names::kNoFlow;
    }
    // The images: the bytes of all files one after another and their sizes.
    std::vector<std::string> pictures;
    size_t offset = 0;
    // sizes lists byte counts separated by ";" for images laid end to end: with sizes "3;5",
    // images must be exactly 8 bytes long and split into bytes 0-2 and 3-7. A bad count, an
    // overrun or leftover bytes all refuse the job.
    for (const std::string& size : SplitList(sizes, ';')) {
        long long bytes = 0;
        if (!TryParseInt(size, bytes) || bytes < 0 || offset + static_cast<size_t>(bytes) > images.size()) {
            return names::kInsertRefused;
        }
        pictures.push_back(images.substr(offset, static_cast<size_t>(bytes)));
        offset += static_cast<size_t>(bytes);
    }
    if (offset != images.size()) {
        return names::kInsertRefused;
    }
    const std::vector<std::string> keys = SplitText(key, "||");
    int answer = names::kQueued;
    // All the writes below commit together or not at all; an early return inside still leaves
    // answer set for the caller.
    db.InTransaction([&] {
        const std::optional<Catalogue::Stored> stored = catalogue->Read(db, keys);
        if (!stored) {
            answer = names::kInsertRefused;
            return;
        }
        // The flow is chosen by the document's first key part, which is stored as the job's
        // document type (WD011) and used again by DecideOne to find the next pass.
        const WorkflowFlow flow = WorkflowFlow::Read(db, program, keys.front());
        if (flow.IsEmpty()) {
            answer = names::kNoFlow;
            return;
        }
        Statement queued(
            db, "SELECT WD020, COALESCE(WD004,'') FROM WDJOBQUE WHERE WD001=? AND WD002=? AND WD003=?");
        queued.Bind(1, Variant(company));
        queued.Bind(2, Variant(program));
        queued.Bind(3, Variant(key));
        // Only one job per document (company, program, key) stays in WDJOBQUE: a waiting one
        // blocks a new send, while a decided one is replaced.
        if (queued.Step()) {
            if (Trim(queued.Text(1)) == names::Waiting) {
                answer = names::kAlreadyQueued;
                return;
            }
            // A decided job of the document: its record stays in the history, its images go.
            const int64_t old = queued.Int(0);
            Statement pictures(db, "DELETE FROM WDSIM WHERE IM001=?");
            pictures.Bind(1, Variant(old));
            pictures.Step();
            Statement row(db, "DELETE FROM WDJOBQUE WHERE WD001=? AND WD002=? AND WD003=?");
            row.Bind(1, Variant(company));
            row.Bind(2, Variant(program));
            row.Bind(3, Variant(key));
            row.Step();
        }
        // The job number comes from the SEQNO row 'WDJOB'. When that row does not exist yet, it is
        // created just above the largest job number so far; either way, LASTNO is then read back
        // inside the same transaction.
        Statement next(db, "UPDATE SEQNO SET LASTNO=COALESCE(LASTNO,0)+1 WHERE PROGRAM='WDJOB'");
        next.Step();
        if (db.Changes() == 0) {
            Statement first(
                db, "INSERT INTO SEQNO (PROGRAM, LASTNO) VALUES ('WDJOB', COALESCE((SELECT MAX(WD020) "
                    "FROM WDJOBQUE),0)+1)");
            first.Step();
        }
        Statement read(db, "SELECT LASTNO FROM SEQNO WHERE PROGRAM='WDJOB'");
        read.Step();
        const int64_t number = read.Int(0);
        const std::string now = Now();
        // Every new job starts at the flow's first pass; an empty flow was already turned away
        // above.
        const WorkflowPass& pass = flow.Passes().front();
        Statement insert(
            db, "INSERT INTO WDJOBQUE (WD001, WD002, WD003, WD004, WD005, WD006, WD007, WD008, WD009, "
                "WD010, WD011, WD012, WD013, WD014, WD015, WD016, WD017, WD018, WD019, WD020, WD021, "
                "WD022, WD024) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Bound in the column order of the INSERT: WD001 to WD019, then WD020 (the number), WD021
        // (the image sizes), WD022 and WD024 (the confirmation date). WD016 holds the digest that
        // DecideOne compares against.
        const std::vector<Variant> values = {Variant(company),
                                             Variant(program),
                                             Variant(key),
                                             Variant(std::string(names::Waiting)),
                                             Variant(sender),
                                             Variant(Element(document, 5)),
                                             Variant(Element(document, 3)),
                                             Variant(Element(document, 4)),
                                             Variant(action),
                                             Variant(Element(document, 7)),
                                             Variant(keys.front()),
                                             Variant(Element(document, 12)),
                                             Variant(Element(document, 13)),
                                             Variant(now),
                                             Variant(static_cast<int64_t>(pass.Number)),
                                             Variant(stored->Digest),
                                             Variant(Element(document, 8)),
                                             Variant(Element(document, 15)),
                                             Variant(Element(document, 16)),
                                             Variant(number),
                                             Variant(sizes),
                                             Variant(Element(document, 14)),
                                             Variant(confirmDate)};
        for (size_t i = 0; i < values.size(); ++i) {
            insert.Bind(static_cast<int>(i) + 1, values[i]);
        }
        insert.Step();
        // The form the newer view finds by the document's key parts.
        std::vector<std::string> parts(5);
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string& part = parts[std::min<size_t>(i, 4)];
            part += (i > 4 ? "||" : "") + keys[i];
        }
        Statement forms(
            db,
            "DELETE FROM WDSME WHERE ME001=? AND ME002=? AND ME003=? AND ME004=? AND ME005=? AND ME006=?");
        Statement form(
            db, "INSERT INTO WDSME (ME001, ME002, ME003, ME004, ME005, ME006, ME007) VALUES (?,?,?,?,?,?,?)");
        forms.Bind(1, Variant(program));
        form.Bind(1, Variant(program));
        for (size_t i = 0; i < parts.size(); ++i) {
            forms.Bind(static_cast<int>(i) + 2, Variant(parts[i]));
            form.Bind(static_cast<int>(i) + 2, Variant(parts[i]));
        }
        // Deletes any earlier form entry for the same key parts first, so each document keeps a
        // single entry.
        forms.Step();
        // The program and key go into element text, so only &, < and > need escaping.
        form.Bind(7, Variant("<Response><ResponseContent><ContentText><Form><TargetFormID>" +
                             Escaped(program) + "</TargetFormID><TargetSheetNo>" + Escaped(key) +
                             "</TargetSheetNo></Form></ContentText></ResponseContent></Response>"));
        form.Step();
        for (size_t i = 0; i < pictures.size(); ++i) {
            Statement picture(db, "INSERT INTO WDSIM (IM001, IM002, IM003) VALUES (?,?,?)");
            picture.Bind(1, Variant(number));
            picture.Bind(2, Variant(static_cast<int64_t>(i)));
            picture.BindBlob(3, pictures[i]);
            picture.Step();
        }
        // One open record per receiver of the pass: AR006 numbers the branches from 1, AR010 (the
        // result) and AR012 (the decider) start empty, and an empty AR010 is what marks a record
        // as open everywhere else.
        for (size_t i = 0; i < pass.Receivers.size(); ++i) {
            Statement record(
                db, "INSERT INTO WDSAR (AR001, AR002, AR003, AR004, AR005, AR006, AR007, AR008, AR009, "
                    "AR010, AR011, AR012, AR013) VALUES (?,?,?,?,?,?,?,?,'','',?,'','')");
            record.Bind(1, Variant(company));
            record.Bind(2, Variant(program));
            record.Bind(3, Variant(key));
            record.Bind(4, Variant(number));
            record.Bind(5, Variant(static_cast<int64_t>(pass.Number)));
            record.Bind(6, Variant(static_cast<int64_t>(i + 1)));
            record.Bind(7, Variant(pass.Role));
            record.Bind(8, Variant(now));
            record.Bind(9, Variant(pass.Receivers[i]));
            record.Step();
        }
    });
    return answer;
}

// Receivers are the user followed by today's delegators. Placeholders: 1 is the company, 2 is the
// waiting status, 3 onward are the receivers, then the user and the two result words; with two
// delegators the receivers take 3 to 5 and "after" is 6.
Variant WorkflowEngine::Inbox() {
    Database& db = Db();
    std::vector<std::string> receivers = DelegatorsToday();
    receivers.insert(receivers.begin(), m_user);
    std::string among;
    for (size_t i = 0; i < receivers.size(); ++i) {
        among += i == 0 ? "?" : ",?";
    }
    // Only the job's current pass is joined (AR005=WD015), so records of earlier passes do not
    // bring a job back. DISTINCT collapses a job that has several open records for the user or the
    // user's delegators.
    Statement rows(
        db, std::string("SELECT DISTINCT ") + JobRow::kColumns +
                ", COALESCE((SELECT MB002 FROM ADMMB WHERE MB001=WD002),''), "
                "COALESCE((SELECT USER_NAME FROM ADMUSER WHERE USER_ID=WD005),''), COALESCE(WD019,'') "
                "FROM WDJOBQUE JOIN WDSAR ON AR004=WD020 AND AR005=WD015 WHERE WD001=? AND WD004=? AND "
                "COALESCE(AR010,'')='' AND AR011 IN (" +
                among +
                ") AND NOT EXISTS (SELECT 1 FROM WDSAR SAR2 WHERE SAR2.AR004=WDJOBQUE.WD020 AND "
                "SAR2.AR005=WDJOBQUE.WD015 AND SAR2.AR012=? AND SAR2.AR010 IN (?,?)) ORDER BY WD020");
    rows.Bind(1, Variant(m_company));
    rows.Bind(2, Variant(std::string(names::Waiting)));
    for (size_t i = 0; i < receivers.size(); ++i) {
        rows.Bind(static_cast<int>(i) + 3, Variant(receivers[i]));
    }
    // Not the jobs whose pass the user decided already (for himself or for another).
    const int after = static_cast<int>(receivers.size()) + 3;
    rows.Bind(after, Variant(m_user));
    rows.Bind(after + 1, Variant(std::string(names::ResultApproved)));
    rows.Bind(after + 2, Variant(std::string(names::ResultRejected)));
    std::map<std::string, bool> allowed;
    std::vector<Variant> answer;
    std::vector<JobRow> jobs;
    std::vector<std::pair<std::string, std::string>> names;
    while (rows.Step()) {
        jobs.push_back(JobRow::From(rows));
        names.emplace_back(rows.Text(JobRow::kColumnCount), rows.Text(JobRow::kColumnCount + 1));
    }
    // MayOpen is asked once per program and cached; jobs for programs the user may not open are
    // left out.
    for (size_t i = 0; i < jobs.size(); ++i) {
        const JobRow& job = jobs[i];
        if (!allowed.count(job.Program)) {
            allowed[job.Program] = MayOpen(job.Program);
        }
        if (!allowed[job.Program]) {
            continue;
        }
        // Each inbox row holds the number, program, program title, key, summary, sender id, sender
        // name, urgency, time sent, current pass and action.
        answer.push_back(VarArrayOf({Variant(job.Number), Variant(job.Program), Variant(names[i].first),
                                     Variant(job.Key), Variant(job.Summary), Variant(job.Sender),
                                     Variant(names[i].second), Variant(job.Urgency), Variant(job.SentAt),
                                     Variant(static_cast<int64_t>(job.Pass)), Variant(job.Action)}));
    }
    return answer.empty() ? Variant() : VarArrayOf(answer);
}

// Answers empty both for a job not in the open company and for one whose program the user may not
// open, so a caller cannot tell the two apart.
Variant WorkflowEngine::Job(int64_t number) {
    Database& db = Db();
    Statement row(db,
                  std::string("SELECT ") + JobRow::kColumns +
                      ", COALESCE((SELECT MB002 FROM ADMMB WHERE MB001=WD002),''), "
                      "COALESCE((SELECT USER_NAME FROM ADMUSER WHERE USER_ID=WD005),'') FROM WDJOBQUE WHERE "
                      "WD020=? AND WD001=?");
    row.Bind(1, Variant(number));
    row.Bind(2, Variant(m_company));
    if (!row.Step()) {
        return Variant();
    }
    const JobRow job = JobRow::From(row);
    const std::string title = row.Text(JobRow::kColumnCount);
    const std::string senderName = row.Text(JobRow::kColumnCount + 1);
    if (!MayOpen(job.Program)) {
        return Variant();
    }
    return VarArrayOf({Variant(job.Number), Variant(job.Program), Variant(title), Variant(job.Key),
                       Variant(job.Summary), Variant(job.Sender), Variant(senderName), Variant(job.Urgency),
                       Variant(job.SentAt), Variant(static_cast<int64_t>(job.Pass)), Variant(job.Action),
                       Variant(job.KeyCondition), Variant(job.ImageSizes), Variant(job.Status)});
}

// Visibility follows Job, so the images of a job the user may not open are refused. The index
// counts from 0, while the error message counts from 1.
std::string WorkflowEngine::Image(int64_t number, int index) {
    if (Job(number).IsEmpty()) {
        throw EOleError("The sign-off job " + std::to_string(number) + " is not one the user may see");
    }
    Statement row(Db(), "SELECT IM003 FROM WDSIM WHERE IM001=? AND IM002=?");
    row.Bind(1, Variant(number));
    row.Bind(2, Variant(static_cast<int64_t>(index)));
    if (!row.Step()) {
        throw EOleError("The sign-off job " + std::to_string(number) + " has no image " +
                        std::to_string(index + 1));
    }
    return row.Blob(0);
}

std::vector<WorkflowEngine::Outcome> WorkflowEngine::Decide(const std::vector<int64_t>& numbers, bool approve,
                                                            const std::string& opinion) {
    // Called before the loop so that a closed engine throws to the caller instead of turning into
    // a failed outcome for every job; the opinion is checked for NUL once for all jobs.
    Db();
    RefuseNul(opinion);
    std::vector<Outcome> outcomes;
    for (const int64_t number : numbers) {
        try {
            outcomes.push_back(DecideOne(number, approve, opinion));
        } catch (const std::exception& failure) {
            // One job that fails never stops the others.
            outcomes.push_back({number, names::kActionRefused, failure.what()});
        }
    }
    return outcomes;
}

// Each decision runs in its own transaction. A thrown Refused rolls it back and becomes the
// outcome, while the returns for a changed or deleted document commit the closed records and the
// returned job.
WorkflowEngine::Outcome WorkflowEngine::DecideOne(int64_t number, bool approve, const std::string& opinion) {
    Database& db = Db();
    Outcome outcome{number, names::kDecided, ""};
    const std::vector<std::string> delegators = DelegatorsToday();
    // A refusal that still closes the job (the document went) commits; one that books nothing rolls back.
    struct Refused {
        Outcome What;
    };
    try {
        db.InTransaction([&] {
            // Taking the job's row first serializes the deciders of one job.
            Statement take(db, "UPDATE WDJOBQUE SET WD004=WD004 WHERE WD020=? AND WD001=?");
            take.Bind(1, Variant(number));
            take.Bind(2, Variant(m_company));
            take.Step();
            if (db.Changes() != 1) {
                throw Refused{{number, names::kNoSuchJob, ""}};
            }
            Statement read(db, std::string("SELECT ") + JobRow::kColumns + " FROM WDJOBQUE WHERE WD020=?");
            read.Bind(1, Variant(number));
            read.Step();
            const JobRow job = JobRow::From(read);
            if (!MayOpen(job.Program)) {
                throw Refused{{number, names::kNoRights, job.Program}};
            }
            if (job.Status != names::Waiting) {
                throw Refused{{number, names::kAlreadyDecided, job.Key}};
            }
            // The user's own record of the pass, else one of a user who delegated to the user.
            int branch = 0;
            for (const std::string& receiver : [&] {
                     std::vector<std::string> all{m_user};
                     all.insert(all.end(), delegators.begin(), delegators.end());
                     return all;
                 }()) {
                Statement mine(db, "SELECT AR006 FROM WDSAR WHERE AR004=? AND AR005=? AND AR011=? AND "
                                   "COALESCE(AR010,'')='' ORDER BY AR006");
                mine.Bind(1, Variant(number));
                mine.Bind(2, Variant(static_cast<int64_t>(job.Pass)));
                mine.Bind(3, Variant(receiver));
                if (mine.Step()) {
                    branch = static_cast<int>(mine.Int(0));
                    break;
                }
            }
            if (branch == 0) {
                throw Refused{{number, names::kNotAnApprover, job.Key}};
            }
            // One person decides once in a pass: a delegate who decided for himself (or for one who
            // delegated to him) does not decide again for another, so two approvals are two people.
            Statement decided(db, "SELECT 1 FROM WDSAR WHERE AR004=? AND AR005=? AND AR012=? AND AR010 IN (?,?)");
            decided.Bind(1, Variant(number));
            decided.Bind(2, Variant(static_cast<int64_t>(job.Pass)));
            decided.Bind(3, Variant(m_user));
            decided.Bind(4, Variant(std::string(names::ResultApproved)));
            decided.Bind(5, Variant(std::string(names::ResultRejected)));
            if (decided.Step()) {
                throw Refused{{number, names::kNotAnApprover, job.Key}};
            }
            const std::string now = Now();
            // Marks every record of the current pass that is still open as closed, with the time
            // and the reason given.
            const auto closeOpen = [&](const std::string& why) {
                Statement close(db,
                                "UPDATE WDSAR SET AR010=?, AR009=?, AR013=? WHERE AR004=? AND AR005=? AND "
                                "COALESCE(AR010,'')=''");
                close.Bind(1, Variant(std::string(names::ResultClosed)));
                close.Bind(2, Variant(now));
                close.Bind(3, Variant(why));
                close.Bind(4, Variant(number));
                close.Bind(5, Variant(static_cast<int64_t>(job.Pass)));
                close.Step();
            };
            const auto setJob = [&](std::string_view status) {
                Statement update(db, "UPDATE WDJOBQUE SET WD004=?, WD023=? WHERE WD020=?");
                update.Bind(1, Variant(std::string(status)));
                update.Bind(2, Variant(now));
                update.Bind(3, Variant(number));
                update.Step();
            };
            // The status the document goes back to: one that lets the sender edit and send again.
            const std::string returned = job.Action == names::ActionConfirm ||
                                                 job.Action == names::ActionVoid || job.SentStatus.empty()
                                             ? std::string(names::Returned)
                                             : job.SentStatus;
            const std::optional<Catalogue> catalogue = Catalogue::Read(db, job.Program);
            const std::vector<std::string> keys = job.Keys();
            const std::optional<Catalogue::Stored> stored =
                catalogue ? catalogue->Read(db, keys) : std::optional<Catalogue::Stored>();
            // A digest that differs from the one taken at send time means the approver would not
            // be approving what was sent. A missing catalogue or master row counts as deleted, and
            // only an existing document gets its sign-off status reset.
            if (!stored || stored->Digest != job.Digest) {
                // Nothing left to approve as it was sent: the job goes back to the sender.
                const int why = stored ? names::kDocumentChanged : names::kDocumentDeleted;
                closeOpen(why == names::kDocumentChanged ? "changed after it was sent" : "deleted");
                setJob(names::Returned);
                if (stored) {
                    catalogue->SetSignoff(db, keys, returned);
                }
                outcome = {number, why, job.Key};
                return;
            }
            Statement record(
                db, "UPDATE WDSAR SET AR010=?, AR009=?, AR012=?, AR013=? WHERE AR004=? AND AR005=? AND "
                    "AR006=? AND COALESCE(AR010,'')=''");
            record.Bind(1, Variant(std::string(approve ? names::ResultApproved : names::ResultRejected)));
            record.Bind(2, Variant(now));
            record.Bind(3, Variant(m_user));
            record.Bind(4, Variant(opinion));
            record.Bind(5, Variant(number));
            record.Bind(6, Variant(static_cast<int64_t>(job.Pass)));
            record.Bind(7, Variant(static_cast<int64_t>(branch)));
            record.Step();
            // The update matches only if the chosen record is still open; zero changed rows means
            // another decision closed it first.
            if (db.Changes() != 1) {
                throw Refused{{number, names::kAlreadyDecided, job.Key}};
            }
            // One rejection ends the job: the remaining records of the pass close, and the
            // document returns to the sender.
            if (!approve) {
                closeOpen("");
                setJob(names::Returned);
                catalogue->SetSignoff(db, keys, returned);
                return;
            }
            const WorkflowFlow flow = WorkflowFlow::Read(db, job.Program, job.DocumentType);
            const WorkflowPass* pass = flow.Pass(job.Pass);
            // Counts distinct deciders, not records, so one person approving for several
            // delegators counts once. With Required 2, the first approval leaves the job waiting,
            // and the second goes on to close the pass. If the pass is not found in the flow, no
            // count is required.
            Statement count(db, "SELECT COUNT(DISTINCT AR012) FROM WDSAR WHERE AR004=? AND AR005=? AND AR010=?");
            count.Bind(1, Variant(number));
            count.Bind(2, Variant(static_cast<int64_t>(job.Pass)));
            count.Bind(3, Variant(std::string(names::ResultApproved)));
            count.Step();
            if (pass && count.Int(0) < pass->Required) {
                return;
            }
            closeOpen("");
            // With a later pass, the job moves on: its current pass becomes the next one's number,
            // and that pass's receivers get open records like those InsertJob writes.
            if (const WorkflowPass* next = flow.After(job.Pass)) {
                Statement move(db, "UPDATE WDJOBQUE SET WD015=? WHERE WD020=?");
                move.Bind(1, Variant(static_cast<int64_t>(next->Number)));
                move.Bind(2, Variant(number));
                move.Step();
                for (size_t i = 0; i < next->Receivers.size(); ++i) {
                    Statement add(
                        db, "INSERT INTO WDSAR (AR001, AR002, AR003, AR004, AR005, AR006, AR007, AR008, "
                            "AR009, AR010, AR011, AR012, AR013) VALUES (?,?,?,?,?,?,?,?,'','',?,'','')");
                    add.Bind(1, Variant(job.Company));
                    add.Bind(2, Variant(job.Program));
                    add.Bind(3, Variant(job.Key));
                    add.Bind(4, Variant(number));
                    add.Bind(5, Variant(static_cast<int64_t>(next->Number)));
                    add.Bind(6, Variant(static_cast<int64_t>(i + 1)));
                    add.Bind(7, Variant(next->Role));
                    add.Bind(8, Variant(now));
                    add.Bind(9, Variant(next->Receivers[i]));
                    add.Step();
                }
                return;
            }
            // The last pass: the job's action is booked with the document's current FLAG.
            const std::string_view word = job.Action == names::ActionConfirm  ? txn::WordConfirm
                                          : job.Action == names::ActionCancel ? txn::WordCancel
                                          : job.Action == names::ActionVoid   ? txn::WordVoid
                                                                              : txn::WordRestore;
            TransactionManager manager(nullptr);
            // A confirmation is booked with the date its sender chose.
            if (!manager.Apply(db, job.Program, m_user, std::string(word), keys, stored->Flag, job.ConfirmDate,
                               "936")) {
                throw Refused{
                    {number, names::kActionRefused, codepage::ToUtf8(manager.ErrorDescript(), "936")}};
            }
            // A confirmed or voided document is approved ("3"). One left unconfirmed by a cancellation or
            // a restore may be sent for confirmation again ("2"): with "3" the program would take it for a
            // confirmation already approved and let it be confirmed without the approvers.
            const bool unconfirmed = job.Action == names::ActionCancel || job.Action == names::ActionRestore;
            catalogue->SetSignoff(db, keys, std::string(unconfirmed ? names::Returned : names::Approved));
            setJob(names::Approved);
        });
    } catch (const Refused& refused) {
        return refused.What;
    }
    return outcome;
}

// With a program, the key is the document key; with none, the key is taken as the key condition
// (WD007) of a job, and the latest job for it gives the program and document key. Both paths give
// nothing when the user may not open the program.
Variant WorkflowEngine::History(const std::string& program, const std::string& key) {
    Database& db = Db();
    std::string company = m_company;
    std::string owner = UpperCase(Trim(program));
    std::string keyString = key;
    if (owner.empty()) {
        // By the key condition the window holds: the document's latest job.
        Statement job(db, "SELECT WD002, WD003 FROM WDJOBQUE WHERE WD001=? AND WD007=? ORDER BY WD020 DESC");
        job.Bind(1, Variant(company));
        job.Bind(2, Variant(key));
        if (!job.Step()) {
            return Variant();
        }
        owner = job.Text(0);
        keyString = job.Text(1);
    }
    if (!MayOpen(owner)) {
        return Variant();
    }
    // Lists every job's records for the document, by job number, pass and branch. Columns 0 and 1
    // are the pass and branch numbers, read as integers, and the rest are read as text.
    Statement rows(
        db, "SELECT AR005, AR006, COALESCE(AR007,''), COALESCE(AR008,''), COALESCE(AR009,''), "
            "COALESCE(AR010,''), AR011, COALESCE((SELECT USER_NAME FROM ADMUSER WHERE USER_ID=AR011),''), "
            "COALESCE(AR012,''), COALESCE((SELECT USER_NAME FROM ADMUSER WHERE USER_ID=AR012),''), "
            "COALESCE(AR013,'') FROM WDSAR WHERE AR001=? AND AR002=? AND AR003=? "
            "ORDER BY AR004, AR005, AR006");
    rows.Bind(1, Variant(company));
    rows.Bind(2, Variant(owner));
    rows.Bind(3, Variant(keyString));
    std::vector<Variant> answer;
    while (rows.Step()) {
        std::vector<Variant> row;
        for (int col = 0; col < names::kHistoryColumns; ++col) {
            row.push_back(col < 2 ? Variant(rows.Int(col)) : Variant(rows.Text(col)));
        }
        answer.push_back(VarArrayOf(row));
    }
    return answer.empty() ? Variant() : VarArrayOf(answer);
}

// Answers an empty string on success, otherwise one of the delegation problem texts. A delegation
// from the user to the same delegate with the same start date replaces the earlier one, while
// other start dates are kept alongside it.
std::string WorkflowEngine::Delegate(const std::string& to, const std::string& from,
                                     const std::string& until) {
    Database& db = Db();
    for (const std::string* text : {&to, &from, &until}) {
        RefuseNul(*text);
    }
    const std::string delegate = Trim(to);
    if (delegate.empty() || delegate == m_user) {
        return std::string(names::DelegateToSelf);
    }
    Statement user(db, "SELECT 1 FROM ADMUSER WHERE USER_ID=?");
    user.Bind(1, Variant(delegate));
    if (!user.Step()) {
        return std::string(names::DelegateNoUser);
    }
    // Both ends must be valid yyyymmdd strings; as equal-length digit strings, "until < from"
    // compares them in date order, and an until equal to from gives a one-day delegation.
    if (from.empty() || until.empty() || !IsValidYYYYMMDD(from) || !IsValidYYYYMMDD(until) || until < from) {
        return std::string(names::DelegateBadPeriod);
    }
    db.InTransaction([&] {
        Statement replace(db, "DELETE FROM WDSDL WHERE DL001=? AND DL002=? AND DL003=? AND DL004=?");
        replace.Bind(1, Variant(m_company));
        replace.Bind(2, Variant(m_user));
        replace.Bind(3, Variant(delegate));
        replace.Bind(4, Variant(from));
        replace.Step();
        Statement insert(db, "INSERT INTO WDSDL (DL001, DL002, DL003, DL004, DL005) VALUES (?,?,?,?,?)");
        insert.Bind(1, Variant(m_company));
        insert.Bind(2, Variant(m_user));
        insert.Bind(3, Variant(delegate));
        insert.Bind(4, Variant(from));
        insert.Bind(5, Variant(until));
        insert.Step();
    });
    return std::string();
}

// Each object created under the class name gets its own engine with a copy of the resolver, so
// logins and connections are never shared between objects.
void RegisterWorkflowClass(DatabaseResolver resolver) {
    RegisterOleObject(names::EngineClass, [resolver] { return std::make_shared<WorkflowEngine>(resolver); });
}

} // namespace corvane::server
