/*
 * Serves a host's data calls over one company database: the constructor binds each method name of
 * `hostdata` to a member, and OpenSession must succeed before any other member, since Db() throws
 * until then. RefreshSession reads the user's rights and the program catalogue into cached sets,
 * renewed after a minute: tables of programs the user may not open are closed to writes and,
 * except shared code tables, hidden from reads. SimpleSql, NextSequence, UdfValue and the
 * catalogue queries read only the catalogue's readable tables minus the hidden ones, and
 * TransactionSql writes only the writable ones minus the closed. Members on per-user rows check
 * the given company and user against the session's through RequireOwnRows.
 */
#include "appserver/HostData.h"

#include "appserver/ColourDefinition.h"
#include "appserver/CompanyLogin.h"
#include "appserver/SqlDialect.h"
#include "appserver/UdfComputation.h"
#include "appserver/UdfDefinition.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/variant/VarElements.h"

#include <cctype>

namespace corvane::server {

namespace {

// Rows as an array of row arrays; Empty when there are none.
Variant RowsOrEmpty(const std::vector<Variant>& rows) {
    return rows.empty() ? Variant() : VarArrayOf(rows);
}

// Values in column order, so they pair by position with ColumnNames of the same statement, as
// DocumentData's master and line answers rely on.
std::vector<Variant> RowValues(const Statement& row) {
    std::vector<Variant> values;
    for (int col = 0; col < row.ColumnCount(); ++col) {
        values.push_back(row.Column(col));
    }
    return values;
}

std::vector<Variant> ColumnNames(const Statement& row) {
    std::vector<Variant> names;
    for (int col = 0; col < row.ColumnCount(); ++col) {
        names.push_back(Variant(row.ColumnName(col)));
    }
    return names;
}

// Table and column names from the program catalogue go into SQL text: only plain names pass.
bool IsPlainName(const std::string& name) {
    // Empty names and names starting with a digit fail; "A1" and "_X" pass, "1A", "A-B" and "A B"
    // do not.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> parts;
    // The loop runs to start == size so that the text after the last separator is taken too; parts
    // blank after trimming are dropped: "A, ,B," gives "A" and "B".
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        const std::string part = Trim(text.substr(start, end - start));
        if (!part.empty()) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// DocumentAnswer parts name slots of the answer vector; this turns one into its index.
size_t At(DocumentAnswer part) {
    return static_cast<size_t>(part);
}

std::chrono::milliseconds HostQueryLimit() {
    // A missing, non-numeric, zero or negative value gives 5000 ms: "250" gives 250 ms, "abc"
    // reads as 0 and gives 5000.
    const char* limit = std::getenv("CORVANE_QUERY_LIMIT_MS");
    return std::chrono::milliseconds(limit && std::atoi(limit) > 0 ? std::atoi(limit) : 5000);
}

} // namespace

// Each entry holds the SQL, how many keys it binds, the column titles (none here) and up to three
// key numbers that CatalogueRows checks against the session's user, company and open programs, 0
// leaving one unchecked; WDJOBQUE/02 thus needs ?1 to be the session's company and ?2 an open
// program, and DOCUS/01 needs ?2, the creator, to be the session's user.
const std::map<std::string, HostQuery>& HostCheckQueries() {
    // "?N" names the N-th key; a check answers its first row, a query (QueryData) all of them.
    static const std::map<std::string, HostQuery> catalogue = {
        // The program's registry row as the broker reads it: title, print program, two transaction
        // parameters, a reserved element, two workflow settings, flag, kind, English title.
        {"ADMMB/06", {"SELECT MB002, MB003, MB005, MB006, MB004, MB007, MB008, MB009, MB010, MB011 FROM ADMMB WHERE MB001=?1", 1}},
        {"PALNA/01", {"SELECT NA001, NA002, NA003 FROM PALNA WHERE NA001=?1", 1}},
        {"PALMB/04", {"SELECT MB002, MB001, MB003 FROM PALMB WHERE MB001=?1", 1}},
        {"PALNC/01", {"SELECT NC001, NC002, NC003, NC005, NC004, NC007, NC006 FROM PALNC WHERE NC001=?1", 1}},
        {"INVMB/12", {"SELECT MB001, MB002, MB003 FROM INVMB WHERE MB001=?1", 1}},
        // A lookup definition of a user-defined field: kind "1" and the two codes of its reference.
        {"F2LINK/01", {"SELECT LK004, LK005, LK006 FROM F2LINK WHERE LK001=?1 AND LK002=?2 AND LK003=?3", 3}},
        // Declared precision and scale of a table's numeric columns.
        {"NUMFD/01", {"SELECT FD002, FD003, FD004 FROM NUMFD WHERE FD001=?1 ORDER BY FD002", 1}},
        {"CMSMF/01", {"SELECT MF001, MF002, MF003, MF004, MF005, MF006 FROM CMSMF WHERE MF001=?1", 1}},
        // The field dictionary: one field's label, and all labelled fields of a table.
        {"ADMMD/02", {"SELECT MD003, MD004 FROM ADMMD WHERE MD001=?1 AND MD002=?2", 2}},
        {"ADMMD/03", {"SELECT MD002, MD003, MD004 FROM ADMMD WHERE MD001=?1 ORDER BY MD005, MD002", 1}},
        // Is a document already queued for sign-off (company, program, key string)?
        // Only a waiting job counts: a decided one leaves the document free to be sent again.
        {"WDJOBQUE/02", {"SELECT WD001, WD002, WD003, WD004 FROM WDJOBQUE WHERE WD001=?1 AND WD002=?2 AND WD003=?3 "
                         "AND WD004='1'", 3, {}, 0, 1, 2}},
        // The sign-off flow of a program for a document type, or for all types ("****") when the
        // type has none: one row per field the workflow shows, [type, form, confirmation rule,
        // field, table, the workflow's name of the field].
        {"ADMMQ/02", {"SELECT MQ002, MQ004, MQ003, MR007, MR005, MR004 FROM ADMMQ LEFT JOIN ADMMR ON MR001=MQ001 AND "
                      "MR002=MQ002 WHERE MQ001=?1 AND MQ002=COALESCE((SELECT MAX(MQ002) FROM ADMMQ WHERE MQ001=?1 AND "
                      "MQ002=?2), '****') ORDER BY MQ005, MR011, MR004",
                      2}},
        // A user by code (the contact of a document sent for sign-off): code and name.
        {"KTCMA/01", {"SELECT USER_ID, USER_NAME FROM ADMUSER WHERE USER_ID=?1", 1}},
        // A saved query scheme of the user and a program, by name.
        {"DOCUS/01", {"SELECT NCONDITION, CREATOR, PROGRAMME FROM CONSAVE WHERE NCONDITION=?1 AND CREATOR=?2 AND "
                      "PROGRAMME=?3",
                      3, {}, 2}},
    };
    // The map is built once, on the first call, and shared by every session.
    return catalogue;
}

// The Chinese titles are answered with the rows for the lookup window's columns; keyed lookups
// bind their one key as ?1 in both places, so typed text matches either the code or the short
// name.
const std::map<std::string, HostQuery>& HostLookupQueries() {
    // Lookups without keys list a table for the lookup window; lookups with keys translate
    // typed text (code, short name or bar code) into a code: one row answers at once.
    static const std::map<std::string, HostQuery> catalogue = {
        {"PALMB/03", {"SELECT MB001, MB002, MB003 FROM PALMB ORDER BY MB001", 0, {"编号", "名称", "类别"}}},
        {"PALNC/01", {"SELECT NC001, NC002, NC004, NC006 FROM PALNC ORDER BY NC001", 0, {"编号", "名称", "金额取位", "进位原则"}}},
        {"PALNA/01", {"SELECT NA001, NA002, NA003 FROM PALNA ORDER BY NA001", 0, {"身份类型", "身份名称", "备注"}}},
        // The payroll adjustment documents, to choose the one a copy starts from.
        {"PALQA/01", {"SELECT QA001, QA002, QA003, QA004 FROM PALQA ORDER BY QA001", 0, {"调整单号", "单据日期", "身份类型", "备注"}}},
        {"KTCMA/01", {"SELECT USER_ID, USER_NAME FROM ADMUSER ORDER BY USER_ID", 0, {"人员编号", "姓名"}}},
        {"CMSMF/01", {"SELECT MF001, MF002 FROM CMSMF ORDER BY MF001", 0, {"币别", "名称"}}},
        {"INVMB/63", {"SELECT MB001, MB002, MB003 FROM INVMB ORDER BY MB001", 0, {"品号", "品名", "规格"}}},
        {"INVMB/64", {"SELECT MB001, MB002, MB003 FROM INVMB WHERE MB001=?1 OR MB002=?1 ORDER BY MB001", 1, {"品号", "品名", "规格"}}},
        {"INVMH/01", {"SELECT MH001, MH002 FROM INVMH WHERE MH002=?1 ORDER BY MH001", 1, {"品号", "条码"}}},
        {"COPMA/61", {"SELECT MA001, MA002, MA003 FROM COPMA ORDER BY MA001", 0, {"客户编号", "简称", "全称"}}},
        {"COPMA/62", {"SELECT MA001, MA002, MA003 FROM COPMA WHERE MA001=?1 OR MA002=?1 ORDER BY MA001", 1, {"客户编号", "简称", "全称"}}},
        {"PURMA/61", {"SELECT MA001, MA002, MA003 FROM PURMA ORDER BY MA001", 0, {"厂商编号", "简称", "全称"}}},
        {"PURMA/62", {"SELECT MA001, MA002, MA003 FROM PURMA WHERE MA001=?1 OR MA002=?1 ORDER BY MA001", 1, {"厂商编号", "简称", "全称"}}},
        {"ACTMA/66", {"SELECT MA001, MA002 FROM ACTMA ORDER BY MA001", 0, {"科目编号", "科目名称"}}},
        {"ACTMA/67", {"SELECT MA001, MA002 FROM ACTMA WHERE MA001=?1 OR MA002=?1 ORDER BY MA001", 1, {"科目编号", "科目名称"}}},
    };
    return catalogue;
}

// Column names of a query's select list, upper-cased: the text between the first "SELECT " and the
// first " FROM " is split at commas, an " AS " alias wins and a table prefix is dropped, so
// "SELECT a.MB001 AS CODE, MB002 FROM X" gives CODE and MB002. No SELECT, no FROM or FROM before
// SELECT gives an empty list.
std::vector<std::string> SelectedColumns(const HostQuery& query) {
    std::vector<std::string> names;
    const std::string upper = UpperCase(query.Sql);
    const size_t select = upper.find("SELECT ");
    const size_t from = upper.find(" FROM ");
    if (select == std::string::npos || from == std::string::npos || from < select) {
        return names;
    }
    // 7 is the length of "SELECT ", so the list starts right after it.
    for (const std::string& part : SplitList(upper.substr(select + 7, from - select - 7), ',')) {
        std::string name = Trim(part);
        if (const size_t as = name.rfind(" AS "); as != std::string::npos) {
            name = Trim(name.substr(as + 4));
        }
        if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
            name = name.substr(dot + 1);
        }
        names.push_back(name);
    }
    return names;
}

// Drops the table hint "(nolock)" (also "with (nolock)") that statements written for the
// suite's other database carry; SQLite reads without locks anyway. Quoted text is kept.
std::string WithoutTableHints(const std::string& sql) {
    // Each quote flips `quoted`, so a doubled quote inside a literal flips twice and the literal
    // stays quoted; "(nolock)" inside quotes is copied as it stands.
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && sql[i] == '(') {
            size_t j = sql.find_first_not_of(" \t\r\n", i + 1);
            // The bound check keeps substr to six characters, so "(nolo" at the end of the text is
            // copied unchanged.
            if (j != std::string::npos && j + 6 <= sql.size() && SameText(sql.substr(j, 6), "nolock")) {
                const size_t close = sql.find_first_not_of(" \t\r\n", j + 6);
                if (close != std::string::npos && sql[close] == ')') {
                    size_t end = out.find_last_not_of(" \t\r\n");
                    // A "with" already copied is dropped only as a whole word: end >= 3 keeps end
                    // - 3 inside the text, and the character before it must not be a letter or
                    // digit, so "T WITH (nolock)" loses "WITH " while "bandwith (nolock)" keeps
                    // its word.
                    if (end != std::string::npos && end >= 3 && SameText(out.substr(end - 3, 4), "with") &&
                        (end == 3 || !std::isalnum(static_cast<unsigned char>(out[end - 4])))) {
                        out.erase(end - 3);
                    }
                    // A space stands where the hint was, so "T(nolock)WHERE" becomes "T WHERE" and
                    // the words do not join.
                    out += ' ';
                    i = close + 1;
                    continue;
                }
            }
        }
        out += sql[i++];
    }
    return out;
}

const std::set<std::string>& HostReadableTables() {
    // The documents and basic data of the company, and the definitions the
    // programs read about themselves (registry, field dictionary, messages,
    // colours, links, user-defined fields, sign-off flows, voucher formats,
    // number formats, parameters). Not here: the users (ADMUSER), their groups
    // and rights, their saved query schemes, settings and phrases (reached only
    // through the members bound to the session's user), the program catalogue,
    // the numbering and the server's own tables.
    static const std::set<std::string> tables = {
        "ACTMA", "ADMMB", "ADMMD", "ADMMQ", "ADMMR", "ADMMSG", "ADMNH", "ADMTJ", "ADMTK", "ADMTL",
        "ADMTM", "ATTACH", "CMSMF", "COPMA", "F2LINK", "INVMB", "INVMH", "NUMFD", "PALMB", "PALNA",
        "PALNB", "PALNC", "PALQA", "PALQB", "PURMA", "SYSPARAM", "WARRANT", "WDJOBQUE", "WDSMC", "WDSME",
        "KTCMB"};
    // Built once; ReadableTables narrows it to the tables the database has and removes the
    // session's hidden ones.
    return tables;
}

const std::set<std::string>& HostWritableTables() {
    // The company's documents and basic data. Not the sign-off queue: only the sign-off engine changes
    // it, so that no program can decide a job by writing its row. Not the attachments: only the
    // attachment store writes their rows, which name the content it keeps and sweeps.
    static const std::set<std::string> tables = {"ACTMA", "CMSMF", "COPMA", "INVMB", "INVMH", "PALMB",
                                                 "PALNA", "PALNB", "PALNC", "PURMA"};
    // TransactionSql narrows this set the same way, to present tables not closed to the session.
    return tables;
}

const std::set<std::string>& HostSharedCodeTables() {
    // The identity types: the identity-type program keeps them, the adjustment documents name one.
    static const std::set<std::string> tables = {"PALNA"};
    // RefreshSession takes these out of the hidden set only after copying it into the closed set,
    // so PALNA stays readable to a user without the identity-type program but is still not
    // writable by that user.
    return tables;
}

// Each definition binds a method name of `hostdata` to a member; `text` turns argument i into a
// string, and MessageText's third argument counts as false when it is Empty or Null.
HostData::HostData(DatabaseResolver resolver) : AppServer(resolver), m_resolver(std::move(resolver)) {
    namespace names = hostdata;
    const auto text = [](const Args& args, size_t i) { return VarToStr(ArgAt(args, i)); };
    DefineMethod(names::OpenSession, [this](Args& args) {
        // The login is one array [user, company, database]; fewer than three elements throw, and
        // elements past the third are ignored.
        const std::vector<Variant> login = VarElements(ArgAt(args, 0));
        if (login.size() < 3) {
            throw EOleError("The host's Connect needs [user, company, database]");
        }
        return Variant(OpenSession(VarToStr(login[0]), VarToStr(login[1]), VarToStr(login[2])));
    });
    DefineMethod(names::CatalogueRows, [this, text](Args& args) {
        return CatalogueRows(text(args, 0), text(args, 1), ArgAt(args, 2));
    });
    DefineMethod(names::SimpleSql, [this, text](Args& args) { return SimpleSql(text(args, 0), text(args, 1)); });
    DefineMethod(names::TransactionSql, [this](Args& args) {
        TransactionSql(ArgAt(args, 0));
        return Variant();
    });
    DefineMethod(names::NextSequence, [this, text](Args& args) {
        return NextSequence(text(args, 0), text(args, 1), ArgAt(args, 2));
    });
    DefineMethod(names::UserDefine, [this, text](Args& args) {
        return Variant(UserDefine(text(args, 0), text(args, 1), text(args, 2), text(args, 3)));
    });
    DefineMethod(names::SetUserDefine, [this, text](Args& args) {
        return Variant(SetUserDefine(text(args, 0), text(args, 1), text(args, 2), text(args, 3), text(args, 4)));
    });
    DefineMethod(names::Phrases, [this, text](Args& args) { return Phrases(text(args, 0), text(args, 1)); });
    DefineMethod(names::SetPhrases, [this, text](Args& args) {
        SetPhrases(text(args, 0), text(args, 1), ArgAt(args, 2));
        return Variant();
    });
    DefineMethod(names::SysParams, [this, text](Args& args) { return SysParams(text(args, 0)); });
    DefineMethod(names::MessageTable, [this](Args&) { return MessageTable(); });
    DefineMethod(names::MessageText, [this, text](Args& args) {
        return MessageText(text(args, 0), text(args, 1), !ArgAt(args, 2).IsEmptyOrNull() && ArgAt(args, 2).ToBool());
    });
    DefineMethod(names::Programs, [this](Args&) { return Programs(); });
    DefineMethod(names::ProgramKeys, [this, text](Args& args) { return ProgramKeys(text(args, 0)); });
    DefineMethod(names::ProgramAllowed, [this, text](Args& args) { return Variant(ProgramAllowed(text(args, 0))); });
    DefineMethod(names::DocumentData, [this, text](Args& args) { return DocumentData(text(args, 0), ArgAt(args, 1)); });
    DefineMethod(names::ColourRights, [this](Args&) { return Variant(ColourRights()); });
    DefineMethod(names::ColourDefinition, [this, text](Args& args) { return Variant(ColourDefinition(text(args, 0))); });
    DefineMethod(names::SetColourDefinition, [this, text](Args& args) {
        return Variant(SetColourDefinition(text(args, 0), text(args, 1)));
    });
    DefineMethod(names::UdfValue, [this, text](Args& args) { return UdfValue(text(args, 0), ArgAt(args, 1)); });
    DefineMethod(names::UdfRights, [this](Args&) { return Variant(UdfRights()); });
    DefineMethod(names::UdfPrograms, [this](Args&) { return UdfPrograms(); });
    DefineMethod(names::UdfDefinition, [this, text](Args& args) { return UdfDefinition(text(args, 0)); });
    DefineMethod(names::SetUdfDefinition, [this, text](Args& args) {
        return Variant(SetUdfDefinition(text(args, 0), ArgAt(args, 1)));
    });
}

// The previous session is dropped before the new one opens, so a failed open leaves the object
// closed (Db() throws) and answers the ConnectResult code instead of keeping the old user's
// connection.
int HostData::OpenSession(const std::string& user, const std::string& company, const std::string& dbName) {
    m_db.reset();
    m_tableNames.clear();
    m_user.clear();
    m_company.clear();
    // A session logged in as one user cannot read another's data.
    ConnectResult problem = kConnectOk;
    auto db = OpenCompanyDatabase(m_resolver, user, company, dbName, LoginUser(), LoginCompany(), problem);
    if (!db) {
        return problem;
    }
    m_db = std::move(db);
    m_user = user;
    m_company = company;
    m_dbName = dbName;
    // The time limit is read from the environment again at each open.
    m_queryLimit = HostQueryLimit();
    // Emptying these makes the RefreshSession below read the rights and catalogue afresh and
    // rescope the database's rows, since m_tableNames and m_programs are empty.
    m_programs.clear();
    m_closedTables.clear();
    m_hiddenTables.clear();
    RefreshSession();
    return kConnectOk;
}

// Every member reaches the database through here, so each one fails with this message on a closed
// session.
Database& HostData::Db() {
    if (!m_db) {
        throw EOleError("The host's session is not open: call Connect first");
    }
    return *m_db;
}

// The company must be the session's; the user must be the session's too, except that with
// companyRows an empty user, meaning rows of the whole company, is allowed. With session user A in
// company C: (C, A) passes, (C, "") passes only with companyRows, (D, A) throws.
void HostData::RequireOwnRows(const std::string& company, const std::string& user, bool companyRows) const {
    if (company != m_company || (user != m_user && !(companyRows && user.empty()))) {
        throw EOleError("The session of " + m_user + " in company " + m_company + " cannot reach the rows of user " +
                        user + " in company " + company);
    }
}

// Renews the cached table names and rights only when none are cached or the last read is more than
// a minute old; otherwise it returns at once.
void HostData::RefreshSession() {
    // Every client statement asks which tables there are and which the user may read (a pasted line
    // asks several times); they are read again after a minute, so that a table an upgrade adds is soon
    // readable and a right taken away soon holds.
    const auto now = std::chrono::steady_clock::now();
    if (!m_tableNames.empty() && now - m_tablesReadAt <= std::chrono::minutes(1)) {
        return;
    }
    Database& db = Db();
    std::set<std::string> programs;
    {
        // Programs granted to the user directly or to the user's group, trimmed and upper-cased so
        // they match the catalogue's program codes as normalised below.
        Statement rights(db, "SELECT DISTINCT PROGRAM FROM ADMRIGHT WHERE SUBJECT = ? OR SUBJECT = "
                             "(SELECT USR_GROUP FROM ADMUSER WHERE USER_ID = ?)");
        rights.Bind(1, m_user);
        rights.Bind(2, m_user);
        while (rights.Step()) {
            programs.insert(UpperCase(Trim(rights.Text(0))));
        }
    }
    // A table of a program the user may not open is closed to the user's statements, unless a program
    // the user may open keeps its documents there too; it is hidden from the user's reads unless other
    // programs look it up as codes.
    std::set<std::string> hidden;
    std::set<std::string> open;
    {
        Statement catalogue(db, "SELECT PROGRAM, M_TABLE, D_TABLE FROM PROGCAT");
        while (catalogue.Step()) {
            // Each catalogue row puts its master and detail tables into `open` when the user holds
            // its program, else into `hidden`; blank table names are skipped.
            std::set<std::string>& into = programs.count(UpperCase(Trim(catalogue.Text(0)))) ? open : hidden;
            for (int col : {1, 2}) {
                if (const std::string table = UpperCase(Trim(catalogue.Text(col))); !table.empty()) {
                    into.insert(table);
                }
            }
        }
    }
    // Open wins: with P1 allowed on T1 and P2 refused on T1 and T2, hidden ends as {T2}.
    for (const std::string& table : open) {
        hidden.erase(table);
    }
    // Closed tables are taken before the shared code tables leave the hidden set, so those stay
    // closed to writes while readable.
    m_closedTables = hidden;
    for (const std::string& table : HostSharedCodeTables()) {
        hidden.erase(table);
    }
    m_tableNames = db.TableNames();
    m_tablesReadAt = now;
    m_hiddenTables = std::move(hidden);
    // The database is rescoped only when the program set changed or none is stored; a user with no
    // programs therefore rescopes on every renewal.
    if (programs != m_programs || m_programs.empty()) {
        db.ScopeRows({m_company, programs});
        m_programs = std::move(programs);
    }
}

// Tables of the readable catalogue that exist in this database, minus those of programs the user
// may not open.
std::set<std::string> HostData::ReadableTables() {
    std::set<std::string> readable = Present(HostReadableTables());
    for (const std::string& table : m_hiddenTables) {
        readable.erase(table);
    }
    return readable;
}

// Refreshes first, so the answer follows the cached table names of at most a minute ago.
std::set<std::string> HostData::Present(const std::set<std::string>& tables) {
    RefreshSession();
    std::set<std::string> present;
    for (const std::string& table : m_tableNames) {
        if (tables.count(table)) {
            present.insert(table);
        }
    }
    return present;
}

// Answers [rows, titles]: each row an array of its column values, Empty for no rows and for titles
// the entry lacks. Any kind other than "lookup" reads the check catalogue, and the key is matched
// upper-cased.
Variant HostData::CatalogueRows(const std::string& kind, const std::string& key, const Variant& keys) {
    const auto& catalogue = kind == "lookup" ? HostLookupQueries() : HostCheckQueries();
    auto it = catalogue.find(UpperCase(key));
    if (it == catalogue.end()) {
        throw EOleError("There is no " + std::string(kind == "lookup" ? "lookup " : "check ") + key);
    }
    Database& db = Db();
    const std::vector<Variant> values = VarElements(keys);
    // Key number 0 checks nothing; N tests the N-th given value, and a number past the values
    // given fails. For WDJOBQUE/02 with ["C", "P1", "K"], "C" must be the session's company and
    // "P1" a program the user holds.
    const auto keyIs = [&](int key, const auto& accepts) {
        const size_t at = static_cast<size_t>(key);
        return key == 0 || (at <= values.size() && accepts(VarToStr(values[at - 1])));
    };
    RefreshSession();
    // A query is named after the table it reads.
    const std::string table = UpperCase(it->first.substr(0, it->first.find('/')));
    const auto ownUser = [&](const std::string& user) { return user == m_user; };
    const auto ownCompany = [&](const std::string& company) { return company == m_company; };
    const auto openProgram = [&](const std::string& program) { return m_programs.count(UpperCase(program)) > 0; };
    if (!keyIs(it->second.UserKey, ownUser) || !keyIs(it->second.CompanyKey, ownCompany) ||
        !keyIs(it->second.ProgramKey, openProgram) || m_hiddenTables.count(table)) {
        // Another user's rows, or those of a program the user may not open, are not the session's to see.
        return VarArrayOf({Variant(), Variant()});
    }
    Statement query(db, it->second.Sql);
    // Keys are bound as ?1, ?2 ...; a key the caller left out is empty.
    for (int i = 0; i < it->second.Keys; ++i) {
        // Every value is bound as its string; keys beyond those given are bound as "".
        query.Bind(i + 1, i < static_cast<int>(values.size()) ? Variant(VarToStr(values[static_cast<size_t>(i)])) : Variant(""));
    }
    std::vector<Variant> rows;
    while (query.Step()) {
        rows.push_back(VarArrayOf(RowValues(query)));
    }
    std::vector<Variant> titles(it->second.Columns.begin(), it->second.Columns.end());
    return VarArrayOf({RowsOrEmpty(rows), titles.empty() ? Variant() : VarArrayOf(titles)});
}

// The client's statement, stripped of table hints and rewritten for the engine, runs through
// Database::Confined with the readable tables and the session's time limit. `fields` picks answer
// columns by name, in its own order and with repeats kept: "MB002, MB001" over "SELECT MB001,
// MB002" gives columns 1 and 0; an unknown name throws, and no names give every column.
Variant HostData::SimpleSql(const std::string& sql, const std::string& fields) {
    const std::string text = RewriteDialect(WithoutTableHints(sql), m_dbName);
    Database::Confined query(Db(), text, ReadableTables(), m_queryLimit);
    std::vector<int> columns;
    for (const std::string& name : SplitTrimmed(fields, ',')) {
        int found = -1;
        for (int col = 0; col < query.Query().ColumnCount(); ++col) {
            if (SameText(query.Query().ColumnName(col), name)) {
                found = col;
                break;
            }
        }
        if (found < 0) {
            throw EOleError("The query has no column " + name);
        }
        columns.push_back(found);
    }
    if (columns.empty()) {
        for (int col = 0; col < query.Query().ColumnCount(); ++col) {
            columns.push_back(col);
        }
    }
    std::vector<Variant> rows;
    while (query.Step()) {
        std::vector<Variant> row;
        for (int col : columns) {
            row.push_back(query.Query().Column(col));
        }
        rows.push_back(VarArrayOf(row));
    }
    return RowsOrEmpty(rows);
}

// All statements run in one InTransaction, so a failing one throws out of the whole list; each is
// stepped to its end and statements blank after rewriting are skipped.
void HostData::TransactionSql(const Variant& statements) {
    Database& db = Db();
    // The writable set is fixed before the transaction starts and holds for every statement of the
    // list.
    std::set<std::string> tables = Present(HostWritableTables());
    for (const std::string& table : m_closedTables) {
        tables.erase(table);
    }
    db.InTransaction([&] {
        for (const Variant& statement : VarElements(statements)) {
            const std::string text = RewriteDialect(VarToStr(statement), m_dbName);
            if (Trim(text).empty()) {
                continue;
            }
            Database::Confined run(db, text, tables, m_queryLimit, true);
            while (run.Step()) {
            }
        }
    });
}

// Answers the next counter of a table: the last plain key field is the counter and the ones before
// it are matched to the given values in order. Keys "DOC,SEQ" with ["A"] over SEQ values "0007"
// and "0012" give 12 + 1 = 13, padded to "0013"; an empty table gives "0001". A field that is not
// a plain name is dropped, and no plain field answers Empty.
Variant HostData::NextSequence(const std::string& table, const std::string& keyFields, const Variant& values) {
    const std::string name = UpperCase(table);
    if (!ReadableTables().count(name)) {
        throw EOleError("There is no table " + name);
    }
    std::vector<std::string> keys;
    for (const std::string& field : SplitTrimmed(keyFields, ',')) {
        if (IsPlainName(field)) {
            keys.push_back(field);
        }
    }
    if (keys.empty()) {
        return Variant();
    }
    // The key read as a number as the engine allows it: a date-and-counter number (20260101004) is past
    // PostgreSQL's INTEGER, and a key that is no number takes no part there.
    Database& db = Db();
    // The table name comes from the readable set and the fields are plain names, so only they
    // enter the SQL text; the values are bound.
    std::string sql = "SELECT MAX(" + db.KeyNumber(keys.back()) + "), MAX(LENGTH(" + keys.back() + ")) FROM " + name;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        sql += (i ? " AND " : " WHERE ") + keys[i] + "=?";
    }
    const std::vector<Variant> given = VarElements(values);
    Statement query(db, sql);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        query.Bind(static_cast<int>(i) + 1, i < given.size() ? Variant(VarToStr(given[i])) : Variant(""));
    }
    query.Step();
    const int64_t next = (query.IsNull(0) ? 0 : query.Int(0)) + 1;
    // The width is that of the longest stored counter, 4 when there is none.
    const int width = query.IsNull(1) ? 4 : static_cast<int>(query.Int(1));
    std::string number = std::to_string(next);
    // Padding only widens: "9999" + 1 gives "10000", five digits, not cut to four.
    if (static_cast<int>(number.size()) < width) {
        number.insert(0, static_cast<size_t>(width) - number.size(), '0');
    }
    return Variant(number);
}

// Answers the stored settings text, or an empty string when there are none. Db() is called first
// so that a closed session reports that and not a rows mismatch against the empty session user;
// reading allows company rows (an empty user).
std::string HostData::UserDefine(const std::string& company, const std::string& user, const std::string& program,
                                 const std::string& kind) {
    Db();
    RequireOwnRows(company, user, true);
    Statement read(Db(), "SELECT CONTENT FROM USERDEFINE WHERE COMPANY=? AND USER_ID=? AND PROGRAM=? AND KIND=?");
    read.Bind(1, company);
    read.Bind(2, user);
    read.Bind(3, program);
    read.Bind(4, kind);
    return read.Step() ? read.Text(0) : std::string();
}

std::string HostData::SetUserDefine(const std::string& company, const std::string& user, const std::string& program,
                                    const std::string& kind, const std::string& content) {
    Db();
    RequireOwnRows(company, user, false);
    // Problems are answered as text and success as an empty string; size() counts bytes, so the 20
    // is a byte length.
    if (kind.empty() || kind.size() > 20) {
        return "The settings name " + kind + " is empty or longer than 20 characters";
    }
    Statement write(Db(), "INSERT OR REPLACE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES (?,?,?,?,?)");
    write.Bind(1, company);
    write.Bind(2, user);
    write.Bind(3, program);
    write.Bind(4, kind);
    write.Bind(5, content);
    write.Step();
    return std::string();
}

// The user's own phrases only, Empty when there are none.
Variant HostData::Phrases(const std::string& user, const std::string& company) {
    Db();
    RequireOwnRows(company, user, false);
    // In the user's order (phrases of older databases, without a place, first).
    Statement read(Db(), "SELECT PHRASE FROM PHRASE WHERE USER_ID=? AND COMPANY=? ORDER BY COALESCE(POS, 0), PHRASE");
    read.Bind(1, user);
    read.Bind(2, company);
    std::vector<Variant> phrases;
    while (read.Step()) {
        phrases.push_back(Variant(read.Text(0)));
    }
    return RowsOrEmpty(phrases);
}

// The old list is deleted and the new one written in one transaction, so a failure keeps the old
// list. Places run 1, 2, ... in the order given; a phrase the table refuses as a conflict is
// skipped without failing the list, and its place number stays used.
void HostData::SetPhrases(const std::string& user, const std::string& company, const Variant& phrases) {
    Database& db = Db();
    RequireOwnRows(company, user, false);
    db.InTransaction([&] {
        Statement clear(db, "DELETE FROM PHRASE WHERE USER_ID=? AND COMPANY=?");
        clear.Bind(1, user);
        clear.Bind(2, company);
        clear.Step();
        long long place = 0;
        for (const Variant& phrase : VarElements(phrases)) {
            Statement add(db, "INSERT OR IGNORE INTO PHRASE (USER_ID, COMPANY, PHRASE, POS) VALUES (?,?,?,?)");
            add.Bind(1, user);
            add.Bind(2, company);
            add.Bind(3, VarToStr(phrase));
            add.Bind(4, Variant(++place));
            add.Step();
        }
    });
}

// Answers [NAME, VALUE] pairs of the given company, ordered by name, Empty when there are none.
Variant HostData::SysParams(const std::string& company) {
    Statement read(Db(), "SELECT NAME, VALUE FROM SYSPARAM WHERE COMPANY=? ORDER BY NAME");
    read.Bind(1, company);
    std::vector<Variant> rows;
    while (read.Step()) {
        rows.push_back(VarArrayOf({Variant(read.Text(0)), Variant(read.Text(1))}));
    }
    return RowsOrEmpty(rows);
}

// Only the literal ENG or CHS enters the SQL text; a missing message answers Empty.
Variant HostData::MessageText(const std::string& type, const std::string& code, bool english) {
    Statement read(Db(), std::string("SELECT ") + (english ? "ENG" : "CHS") + " FROM ADMMSG WHERE MSGTYPE=? AND MSGCODE=?");
    read.Bind(1, type);
    read.Bind(2, code);
    return read.Step() ? Variant(read.Text(0)) : Variant();
}

Variant HostData::MessageTable() {
    Statement read(Db(), "SELECT MSGTYPE, MSGCODE, CHS, ENG FROM ADMMSG ORDER BY MSGTYPE, MSGCODE");
    std::vector<Variant> rows;
    while (read.Step()) {
        rows.push_back(VarArrayOf(RowValues(read)));
    }
    return RowsOrEmpty(rows);
}

// Each registry row as [code, title, English title], ordered by code.
Variant HostData::Programs() {
    Statement list(Db(), "SELECT MB001, MB002, MB011 FROM ADMMB ORDER BY MB001");
    std::vector<Variant> rows;
    while (list.Step()) {
        rows.push_back(VarArrayOf({Variant(list.Text(0)), Variant(list.Text(1)), Variant(list.Text(2))}));
    }
    return RowsOrEmpty(rows);
}

// The catalogue's key text as stored, matched by the upper-cased program; Empty when the program
// is not catalogued.
Variant HostData::ProgramKeys(const std::string& program) {
    Statement catalogue(Db(), "SELECT M_KEY FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, UpperCase(program));
    return catalogue.Step() ? Variant(catalogue.Text(0)) : Variant();
}

bool HostData::ProgramAllowed(const std::string& program) {
    return UserMayOpenProgram(Db(), m_user, program);
}

bool HostData::ColourRights() {
    return UserMayOpenProgram(Db(), m_user, std::string(contract::kColourRightsProgram));
}

std::string HostData::ColourDefinition(const std::string& program) {
    Statement read(Db(), "SELECT NH003 FROM ADMNH WHERE NH001=?");
    read.Bind(1, UpperCase(program));
    return read.Step() ? read.Text(0) : std::string();
}

// Answers a problem text or an empty string on success. The user needs the colour-rights program,
// and the program must be catalogued; the definition is checked against the lookup tables plus the
// program's own master and detail tables, upper-cased.
std::string HostData::SetColourDefinition(const std::string& program, const std::string& document) {
    Database& db = Db();
    if (!ColourRights()) {
        return "User " + m_user + " may not define colour conditions";
    }
    const std::string code = UpperCase(Trim(program));
    Statement catalogue(db, "SELECT M_TABLE, D_TABLE FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, code);
    if (code.empty() || !catalogue.Step()) {
        return "There is no program " + code;
    }
    ColourTables tables;
    tables.Master = catalogue.Text(0);
    tables.Detail = catalogue.Text(1);
    tables.Readable = ProgramLookupTables();
    tables.Readable.insert(UpperCase(tables.Master));
    if (!tables.Detail.empty()) {
        tables.Readable.insert(UpperCase(tables.Detail));
    }
    if (std::string problem = ColourDefinitionProblem(db, document, tables, m_dbName, m_queryLimit); !problem.empty()) {
        return problem;
    }
    // The old definition goes and the new one comes in one transaction; a blank document only
    // deletes, which clears the program's colours.
    db.InTransaction([&] {
        Statement remove(db, "DELETE FROM ADMNH WHERE NH001=?");
        remove.Bind(1, code);
        remove.Step();
        if (!Trim(document).empty()) {
            Statement insert(db, "INSERT INTO ADMNH (NH001, NH002, NH003) VALUES (?, '', ?)");
            insert.Bind(1, code);
            insert.Bind(2, document);
            insert.Step();
        }
    });
    return {};
}

// Runs a stored computation of user-defined fields over the given values against the readable
// tables; a blank code throws before the statement steps.
Variant HostData::UdfValue(const std::string& code, const Variant& values) {
    Database& db = Db();
    std::string computation;
    {
        Statement read(db, "SELECT TM003 FROM ADMTM WHERE TM001=?");
        read.Bind(1, Trim(code));
        if (Trim(code).empty() || !read.Step()) {
            throw EOleError("There is no computation " + code + " of user-defined fields (ADMTM)");
        }
        computation = read.Text(0);
    }
    std::vector<std::string> given;
    for (const Variant& value : VarElements(values)) {
        given.push_back(VarToStr(value));
    }
    try {
        return RunUdfComputation(db, computation, given, ReadableTables(), m_dbName, m_queryLimit);
    } catch (const Exception& error) {
        // Errors of the computation are answered under its code, so the caller sees which
        // computation failed.
        throw EOleError("The computation " + code + " failed: " + error.what());
    }
}

bool HostData::UdfRights() {
    return UserMayOpenProgram(Db(), m_user, std::string(contract::kUdfRightsProgram));
}

// Only programs both in the registry and in the catalogue, as [code, title, English title];
// without the rights it throws.
Variant HostData::UdfPrograms() {
    if (!UdfRights()) {
        throw EOleError("User " + m_user + " may not define user-defined fields");
    }
    Statement list(Db(), "SELECT MB001, MB002, MB011 FROM ADMMB JOIN PROGCAT ON PROGRAM = MB001 ORDER BY MB001");
    std::vector<Variant> rows;
    while (list.Step()) {
        rows.push_back(VarArrayOf({Variant(list.Text(0)), Variant(list.Text(1)), Variant(list.Text(2))}));
    }
    return RowsOrEmpty(rows);
}

// The answer is an array of kUdfAnswerSize parts, each placed by its UdfAnswer slot; parts not set
// stay Empty.
Variant HostData::UdfDefinition(const std::string& program) {
    Database& db = Db();
    if (!UdfRights()) {
        throw EOleError("User " + m_user + " may not define user-defined fields");
    }
    UdfTables tables;
    if (!ReadUdfTables(db, program, tables)) {
        throw EOleError("There is no program " + UpperCase(program));
    }
    std::vector<Variant> answer(contract::kUdfAnswerSize);
    const auto put = [&](contract::UdfAnswer part, Variant value) { answer[static_cast<size_t>(part)] = std::move(value); };
    std::vector<Variant> fields;
    for (const UdfField& field : ReadUdfFields(db, tables, m_company)) {
        fields.push_back(UdfFieldRow(field));
    }
    put(contract::UdfAnswer::Fields, RowsOrEmpty(fields));
    put(contract::UdfAnswer::MasterTable, Variant(tables.Master));
    put(contract::UdfAnswer::DetailTable, Variant(tables.Detail));
    const auto names = [](const std::vector<std::string>& list) {
        return RowsOrEmpty(std::vector<Variant>(list.begin(), list.end()));
    };
    put(contract::UdfAnswer::MasterFields, names(tables.MasterFields));
    put(contract::UdfAnswer::DetailFields, names(tables.DetailFields));
    std::vector<Variant> lookups;
    // Lookups of kind '1' are answered as ["LK002-LK003", LK006] pairs, for the definer to choose
    // from.
    Statement list(db, "SELECT LK002, LK003, LK006 FROM F2LINK WHERE LK001='1' ORDER BY LK002, LK003");
    while (list.Step()) {
        lookups.push_back(VarArrayOf({Variant(list.Text(0) + "-" + list.Text(1)), Variant(list.Text(2))}));
    }
    put(contract::UdfAnswer::Lookups, RowsOrEmpty(lookups));
    return VarArrayOf(answer);
}

// Answers a problem text or an empty string. The steps go in order: rights, the program's tables,
// the rows as fields, their default lookup returns, the check against the readable tables, and
// storing; an error thrown while storing is answered as its text.
std::string HostData::SetUdfDefinition(const std::string& program, const Variant& rows) {
    Database& db = Db();
    if (!UdfRights()) {
        return "User " + m_user + " may not define user-defined fields";
    }
    UdfTables tables;
    if (!ReadUdfTables(db, program, tables)) {
        return "There is no program " + UpperCase(Trim(program));
    }
    std::vector<UdfField> fields;
    for (const Variant& row : VarElements(rows)) {
        fields.push_back(UdfFieldOfRow(row));
    }
    DefaultLookupReturns(db, fields);
    if (std::string problem =
            UdfDefinitionProblem(db, tables, fields, ReadableTables(), m_dbName, m_queryLimit);
        !problem.empty()) {
        return problem;
    }
    try {
        StoreUdfFields(db, tables, m_company, fields);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// Answers a fixed-size array whose Status slot tells the outcome; `status` sets it and returns the
// array as filled so far, so an early return still carries the Program slot and whatever else was
// set.
Variant HostData::DocumentData(const std::string& reportProgram, const Variant& keys) {
    Database& db = Db();
    std::vector<Variant> answer(kDocumentAnswerSize);
    const auto status = [&](DocumentStatus value) {
        answer[At(DocumentAnswer::Status)] = Variant(static_cast<int>(value));
        return VarArrayOf(answer);
    };
    // The program whose documents this report program prints (or the program itself).
    std::string program = reportProgram;
    {
        // UPPER on both sides makes the print-program match ignore case; when several registry
        // rows name it, the lowest MB001 wins, and none leaves the report program as its own.
        Statement find(db, "SELECT MB001 FROM ADMMB WHERE UPPER(MB003)=UPPER(?) ORDER BY MB001");
        find.Bind(1, reportProgram);
        if (find.Step()) {
            program = find.Text(0);
        }
    }
    answer[At(DocumentAnswer::Program)] = Variant(program);
    Statement catalogue(db, "SELECT M_TABLE, M_KEY, D_TABLE, D_KEY, D_LINK, D_EXTRA FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, UpperCase(program));
    if (!catalogue.Step()) {
        return status(DocumentStatus::NothingPrints);
    }
    if (!UserMayOpenProgram(db, m_user, program)) {
        return status(DocumentStatus::NotAllowed);
    }
    const std::string masterTable = catalogue.Text(0);
    const std::vector<std::string> masterKeys = SplitTrimmed(catalogue.Text(1), ',');
    const std::string detailTable = catalogue.Text(2);
    const std::vector<std::string> detailKeys = SplitTrimmed(catalogue.Text(3), ',');
    const std::vector<std::string> links = SplitTrimmed(catalogue.Text(4), ',');
    const std::vector<std::string> extras = SplitTrimmed(catalogue.Text(5), ';');
    // The master table and each key go into SQL text, so they must be plain names; a catalogue
    // without keys counts as bad.
    if (!IsPlainName(masterTable) || masterKeys.empty()) {
        return status(DocumentStatus::BadCatalogue);
    }
    std::string sql = "SELECT * FROM " + masterTable;
    for (size_t i = 0; i < masterKeys.size(); ++i) {
        if (!IsPlainName(masterKeys[i])) {
            return status(DocumentStatus::BadCatalogue);
        }
        sql += (i ? " AND " : " WHERE ") + masterKeys[i] + "=?";
    }
    const std::vector<Variant> given = VarElements(keys);
    Statement master(db, sql);
    for (size_t i = 0; i < masterKeys.size(); ++i) {
        // Keys are bound in the catalogue's order; keys beyond those given are bound as "".
        master.Bind(static_cast<int>(i) + 1, i < given.size() ? VarToStr(given[i]) : std::string());
    }
    // Only the first matching master row is answered.
    if (!master.Step()) {
        return status(DocumentStatus::NoSuchDocument);
    }
    answer[At(DocumentAnswer::MasterTable)] = Variant(masterTable);
    answer[At(DocumentAnswer::MasterNames)] = VarArrayOf(ColumnNames(master));
    answer[At(DocumentAnswer::MasterValues)] = VarArrayOf(RowValues(master));
    {
        Statement company(db, "SELECT NAME FROM ADMCOMPANY WHERE COMPANY=?");
        company.Bind(1, m_company);
        // Without a row in ADMCOMPANY the company's code stands as its name.
        answer[At(DocumentAnswer::CompanyName)] = Variant(company.Step() ? company.Text(0) : m_company);
        Statement title(db, "SELECT MB002, MB011 FROM ADMMB WHERE MB001=?");
        title.Bind(1, UpperCase(program));
        if (title.Step()) {
            answer[At(DocumentAnswer::Title)] = Variant(title.Text(0));
            answer[At(DocumentAnswer::EnglishTitle)] = Variant(title.Text(1));
        }
    }
    // A master-only document answers an empty string here, not Empty.
    answer[At(DocumentAnswer::DetailTable)] = Variant(std::string());
    if (detailTable.empty() || !IsPlainName(detailTable)) {
        return status(DocumentStatus::Found);
    }
    // Lines: linked by "detail=master" pairs, with the catalogue's computed columns.
    std::string select = "SELECT " + detailTable + ".*";
    // An extra is "name=...=expression": the name comes before the first '=', the expression after
    // the second is added as a column under that name, and extras without a second '=' or a plain
    // name are skipped.
    for (const std::string& extra : extras) {
        const size_t first = extra.find('=');
        const size_t second = first == std::string::npos ? std::string::npos : extra.find('=', first + 1);
        const std::string name = Trim(extra.substr(0, first));
        if (second == std::string::npos || !IsPlainName(name)) {
            continue;
        }
        select += ", " + extra.substr(second + 1) + " AS " + name;
    }
    std::string where;
    std::vector<std::string> linkValues;
    std::vector<Variant> linkColumns;
    for (const std::string& link : links) {
        const size_t equals = link.find('=');
        const std::string detailColumn = Trim(link.substr(0, equals));
        const std::string masterColumn = equals == std::string::npos ? std::string() : Trim(link.substr(equals + 1));
        if (!IsPlainName(detailColumn) || !IsPlainName(masterColumn)) {
            continue;
        }
        // A master column is found by name, the last match winning; one not found binds "", which
        // links to lines with an empty value.
        int col = -1;
        for (int c = 0; c < master.ColumnCount(); ++c) {
            if (SameText(master.ColumnName(c), masterColumn)) {
                col = c;
            }
        }
        where += (where.empty() ? " WHERE " : " AND ") + detailTable + "." + detailColumn + "=?";
        linkValues.push_back(col < 0 ? std::string() : master.Text(col));
        linkColumns.push_back(Variant(UpperCase(detailColumn)));
    }
    // Without a usable link there are no lines to read, and the master alone is answered as found.
    if (where.empty()) {
        return status(DocumentStatus::Found);
    }
    answer[At(DocumentAnswer::DetailTable)] = Variant(detailTable);
    answer[At(DocumentAnswer::LinkColumns)] = VarArrayOf(linkColumns);
    std::string order;
    for (const std::string& key : detailKeys) {
        if (IsPlainName(key)) {
            order += (order.empty() ? " ORDER BY " : ", ") + detailTable + "." + key;
        }
    }
    Statement lines(db, select + " FROM " + detailTable + where + order);
    for (size_t i = 0; i < linkValues.size(); ++i) {
        lines.Bind(static_cast<int>(i) + 1, linkValues[i]);
    }
    std::vector<Variant> rows;
    while (lines.Step()) {
        // Line names come from the first line, so a document without lines leaves LineNames Empty.
        if (rows.empty()) {
            answer[At(DocumentAnswer::LineNames)] = VarArrayOf(ColumnNames(lines));
        }
        rows.push_back(VarArrayOf(RowValues(lines)));
    }
    answer[At(DocumentAnswer::LineRows)] = RowsOrEmpty(rows);
    return status(DocumentStatus::Found);
}

// Each object created under HostDataClass is a new HostData with its own copy of the resolver, so
// sessions share no state.
void RegisterHostDataClass(DatabaseResolver resolver) {
    RegisterOleObject(HostDataClass, [resolver] { return std::make_shared<HostData>(resolver); });
}

} // namespace corvane::server
