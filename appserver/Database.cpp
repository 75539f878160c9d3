#include "appserver/Database.h"

#include "appserver/PgBackend.h"
#include "appserver/SqlDialect.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include <sqlite3.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace corvane::server {

extern const char* const kSchemaSql;

namespace {

// Functions a client's condition may call. PRINTF and FORMAT are not among
// them: a width or precision of hundreds of millions keeps their padding loop
// running for seconds inside one step, past the length limit and the time limit.
const std::set<std::string> kAllowedFunctions = {
    "ABS", "COALESCE", "IFNULL", "INSTR", "LENGTH", "LOWER", "LTRIM", "MAX", "MIN", "NULLIF", "REPLACE", "ROUND",
    "RTRIM", "SUBSTR", "SUBSTRING", "TRIM", "UPPER", "RPAD", "LPAD", "COUNT", "SUM", "AVG", "LIKE", "GLOB", "CAST",
    "TOTAL", "IIF", "DATE", "STRFTIME"};

// ---- Temporary files of at most kTempFileCap bytes ----
//
// The read connection opens its files through this VFS. Database, journal
// and WAL files go straight to the system's VFS; temporary files (sorts,
// intermediate tables, sub-journals) are wrapped so that a write past the
// cap fails with SQLITE_FULL, which ends the statement.

struct CappedFile {
    sqlite3_file Base;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<CappedFile*>(file)->Real(); }

int CappedClose(sqlite3_file* file) { return RealOf(file)->pMethods->xClose(RealOf(file)); }
int CappedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return RealOf(file)->pMethods->xRead(RealOf(file), buffer, amount, offset);
}
int CappedWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (offset + amount > kTempFileCap) {
        return SQLITE_FULL;
    }
    return RealOf(file)->pMethods->xWrite(RealOf(file), buffer, amount, offset);
}
int CappedTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealOf(file)->pMethods->xTruncate(RealOf(file), size);
}
int CappedSync(sqlite3_file* file, int flags) { return RealOf(file)->pMethods->xSync(RealOf(file), flags); }
int CappedFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}
int CappedLock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xLock(RealOf(file), level); }
int CappedUnlock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xUnlock(RealOf(file), level); }
int CappedCheckReserved(sqlite3_file* file, int* out) {
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}
int CappedFileControl(sqlite3_file* file, int op, void* arg) {
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}
int CappedSectorSize(sqlite3_file* file) { return RealOf(file)->pMethods->xSectorSize(RealOf(file)); }
int CappedDevice(sqlite3_file* file) { return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file)); }

const sqlite3_io_methods kCappedMethods = {
    1,           CappedClose,         CappedRead,        CappedWrite,      CappedTruncate, CappedSync, CappedFileSize,
    CappedLock,  CappedUnlock,        CappedCheckReserved, CappedFileControl, CappedSectorSize, CappedDevice,
    nullptr,     nullptr,             nullptr,           nullptr,          nullptr,        nullptr};

sqlite3_vfs* RootVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int CappedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* root = RootVfs(vfs);
    constexpr int kTemporary =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;
    if (!(flags & kTemporary)) {
        return root->xOpen(root, name, file, flags, outFlags);
    }
    auto* capped = reinterpret_cast<CappedFile*>(file);
    capped->Base.pMethods = nullptr;
    const int rc = root->xOpen(root, name, capped->Real(), flags, outFlags);
    if (rc == SQLITE_OK) {
        capped->Base.pMethods = &kCappedMethods;
    } else if (capped->Real()->pMethods) {
        capped->Real()->pMethods->xClose(capped->Real());
    }
    return rc;
}

const char* const kCappedVfsName = "corvane-capped";

void RegisterCappedVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* root = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs capped = *root;
        capped.pNext = nullptr;
        capped.zName = kCappedVfsName;
        capped.szOsFile = root->szOsFile + static_cast<int>(sizeof(CappedFile));
        capped.pAppData = root;
        capped.xOpen = &CappedOpen;
        capped.xDelete = [](sqlite3_vfs* vfs, const char* name, int sync) {
            return RootVfs(vfs)->xDelete(RootVfs(vfs), name, sync);
        };
        capped.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
            return RootVfs(vfs)->xAccess(RootVfs(vfs), name, flags, out);
        };
        capped.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            return RootVfs(vfs)->xFullPathname(RootVfs(vfs), name, size, out);
        };
        capped.xDlOpen = nullptr;
        capped.xDlError = nullptr;
        capped.xDlSym = nullptr;
        capped.xDlClose = nullptr;
        capped.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
            return RootVfs(vfs)->xRandomness(RootVfs(vfs), size, out);
        };
        capped.xSleep = [](sqlite3_vfs* vfs, int micro) { return RootVfs(vfs)->xSleep(RootVfs(vfs), micro); };
        capped.xCurrentTime = [](sqlite3_vfs* vfs, double* now) {
            return RootVfs(vfs)->xCurrentTime(RootVfs(vfs), now);
        };
        capped.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
            return RootVfs(vfs)->xGetLastError ? RootVfs(vfs)->xGetLastError(RootVfs(vfs), size, out) : 0;
        };
        if (root->iVersion >= 2 && root->xCurrentTimeInt64) {
            capped.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* now) {
                return RootVfs(vfs)->xCurrentTimeInt64(RootVfs(vfs), now);
            };
        }
        capped.iVersion = std::min(root->iVersion, 2);
        sqlite3_vfs_register(&capped, 0);
        // The last wall: no statement of this process may take the SQLite heap past the limit.
        const sqlite3_int64 current = sqlite3_hard_heap_limit64(-1);
        if (current == 0 || current > kHeapLimit) {
            sqlite3_hard_heap_limit64(kHeapLimit);
        }
    });
}

// ---- Functions of the suite's dialect ----

int64_t LengthLimit(sqlite3_context* context) {
    return sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
}

const std::string& ContextCodePage(sqlite3_context* context) {
    return *static_cast<const std::string*>(sqlite3_user_data(context));
}

std::string ValueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string();
}

// The width of the character at `i` of code-page text: 2 for the lead byte of a double-byte character.
size_t CharWidth(const std::string& text, size_t i, bool doubleByte) {
    const auto c = static_cast<unsigned char>(text[i]);
    return doubleByte && c >= 0x81 && c <= 0xFE && i + 1 < text.size() ? 2 : 1;
}

// The leading whole characters of `text` that fit in `width` bytes.
std::string Fit(const std::string& text, size_t width, bool doubleByte) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + CharWidth(text, end, doubleByte);
        if (next > width) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

// RPAD and LPAD count widths in bytes of the database code page, as the
// fixed-width key texts of the suite do (a Chinese character takes two),
// and never cut a double-byte character in half: the gap is filled instead.
void PadFunction(sqlite3_context* context, int argc, sqlite3_value** argv, bool right) {
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t requested = sqlite3_value_int64(argv[1]);
    if (requested > LengthLimit(context)) {
        sqlite3_result_error_toobig(context);
        return;
    }
    const size_t width = static_cast<size_t>(std::max<int64_t>(0, requested));
    const std::string& codePage = ContextCodePage(context);
    const bool doubleByte = codePage == "936" || codePage == "950";
    const std::string text = Fit(codepage::FromUtf8(ValueText(argv[0]), codePage), width, doubleByte);
    std::string fill = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL
                           ? codepage::FromUtf8(ValueText(argv[2]), codePage)
                           : std::string(" ");
    if (fill.empty()) {
        fill = " ";
    }
    std::string pad;
    const size_t gap = width - text.size();
    while (pad.size() < gap) {
        const std::string piece = Fit(fill, gap - pad.size(), doubleByte);
        if (piece.empty()) {
            break;
        }
        pad += piece;
    }
    pad.append(gap - pad.size(), ' ');
    const std::string result = codepage::ToUtf8(right ? text + pad : pad + text, codePage);
    sqlite3_result_text(context, result.c_str(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

void Rpad(sqlite3_context* context, int argc, sqlite3_value** argv) { PadFunction(context, argc, argv, true); }
void Lpad(sqlite3_context* context, int argc, sqlite3_value** argv) { PadFunction(context, argc, argv, false); }

// SUBSTRING(text, start, length) as the suite's dialect has it: characters
// from position `start` (the first is 1) up to position start + length - 1;
// positions before the first character count but give nothing, so
// SUBSTRING('abcdef', 0, 3) is 'ab'.
void Substring(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const auto bytes = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    const int64_t start = sqlite3_value_int64(argv[1]);
    const int64_t length = argc > 2 ? sqlite3_value_int64(argv[2]) : static_cast<int64_t>(bytes);
    if (length < 0) {
        sqlite3_result_error(context, "SUBSTRING: the length must not be negative", -1);
        return;
    }
    // The last position wanted, without overflow.
    const int64_t last = start > INT64_MAX - length ? INT64_MAX : start + length - 1;
    size_t from = bytes;
    size_t to = bytes;
    int64_t position = 1;
    for (size_t i = 0; i <= bytes; ++position) {
        if (position == std::max<int64_t>(start, 1)) {
            from = i;
        }
        if (position == last + 1 || i == bytes) {
            to = i;
            break;
        }
        // Step over one UTF-8 character.
        ++i;
        while (i < bytes && (text[i] & 0xC0) == 0x80) {
            ++i;
        }
    }
    if (last < 1 || from >= to) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    sqlite3_result_text(context, reinterpret_cast<const char*>(text) + from, static_cast<int>(to - from),
                        SQLITE_TRANSIENT);
}

void RegisterFunctions(sqlite3* db, const std::string* codePage) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    auto* data = const_cast<std::string*>(codePage);
    sqlite3_create_function(db, "RPAD", -1, flags, data, &Rpad, nullptr, nullptr);
    sqlite3_create_function(db, "LPAD", -1, flags, data, &Lpad, nullptr, nullptr);
    sqlite3_create_function(db, "SUBSTRING", -1, flags, data, &Substring, nullptr, nullptr);
}

// Opcodes a client's read may not contain: virtual tables (pragma functions,
// file or page readers), sub-programs, and anything that touches the schema
// or the files.
const std::set<std::string> kRefusedReadOps = {
    "OpenWrite", "VOpen",      "VFilter",  "VColumn",     "VNext",      "VUpdate",   "VCreate",
    "VDestroy",  "VBegin",     "VRename",  "VCheck",      "VInitIn",    "Program",   "ParseSchema",
    "SqlExec",   "CreateBtree", "Destroy", "Clear",       "Vacuum",     "IncrVacuum", "LoadAnalysis",
    "DropTable", "DropIndex",  "DropTrigger", "JournalMode", "Pagecount", "MaxPgcnt", "Expire",
    "TableLock", "Checkpoint", "IntegrityCk", "SetCookie"};
// For a client's write (the host's own statements): the same, but a
// statement may open its tables for writing and run the cascades of their
// foreign keys.
const std::set<std::string> kRefusedWriteOps = {
    "VOpen",     "VFilter",    "VColumn",  "VNext",       "VUpdate",    "VCreate",   "VDestroy",
    "VBegin",    "VRename",    "VCheck",   "VInitIn",     "ParseSchema", "SqlExec",  "CreateBtree",
    "Destroy",   "Vacuum",     "IncrVacuum", "LoadAnalysis", "DropTable", "DropIndex", "DropTrigger",
    "JournalMode", "Pagecount", "MaxPgcnt", "Expire",     "TableLock",  "Checkpoint", "IntegrityCk",
    "SetCookie"};

} // namespace

Database::Database(const std::string& path, std::string codePage) : m_path(path), m_codePage(std::move(codePage)) {
    if (pg::IsLocator(path)) {
        m_pg = std::make_unique<pg::Connection>(pg::ConnectionString(path));
        // A statement waiting for a lock gives up as SQLite's busy timeout does.
        m_pg->Exec("SET lock_timeout = '10s'");
        SetPgCodePage(*m_pg);
        return;
    }
    RegisterCappedVfs();
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw EDatabaseFailure("Cannot open the company database " + path + ": " + reason);
    }
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Exec("PRAGMA temp_store=FILE");
    RegisterFunctions(m_db, &m_codePage);
    sqlite3_set_authorizer(m_db, &Database::Authorize, this);
}

Database::~Database() {
    sqlite3_close_v2(m_reader);
    sqlite3_close_v2(m_db);
}

const char* const kPostgresFunctionsSql = R"sql(
CREATE OR REPLACE FUNCTION public.corvane_width(t text) RETURNS integer LANGUAGE sql STABLE AS $f$
  SELECT CASE WHEN coalesce(current_setting('corvane.code_page', true), '936') IN ('936', '950')
              THEN length(t) + length(regexp_replace(t, '[\x01-\x7f]', '', 'g'))
              ELSE length(t) END
$f$;
CREATE OR REPLACE FUNCTION public.corvane_fit(t text, w bigint) RETURNS text LANGUAGE plpgsql STABLE AS $f$
DECLARE
  used bigint := 0;
  taken integer := 0;
  cw integer;
BEGIN
  IF w <= 0 THEN RETURN ''; END IF;
  IF public.corvane_width(t) = length(t) THEN RETURN left(t, least(w, 2147483647)::integer); END IF;
  FOR i IN 1 .. length(t) LOOP
    cw := CASE WHEN ascii(substr(t, i, 1)) < 128 THEN 1 ELSE 2 END;
    EXIT WHEN used + cw > w;
    used := used + cw;
    taken := i;
  END LOOP;
  RETURN left(t, taken);
END
$f$;
CREATE OR REPLACE FUNCTION public.corvane_pad(t text, n bigint, f text, on_right boolean) RETURNS text
LANGUAGE plpgsql STABLE AS $f$
DECLARE
  body text;
  fill text := coalesce(nullif(f, ''), ' ');
  fillWidth integer;
  gap bigint;
  rest bigint;
  piece text;
  pad text;
BEGIN
  IF t IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n > 100000 THEN RAISE EXCEPTION 'string or blob too big' USING ERRCODE = '54000'; END IF;
  body := public.corvane_fit(t, n);
  gap := greatest(n, 0) - public.corvane_width(body);
  fillWidth := public.corvane_width(fill);
  pad := repeat(fill, (gap / fillWidth)::integer);
  rest := gap - (gap / fillWidth) * fillWidth;
  LOOP
    piece := public.corvane_fit(fill, rest);
    EXIT WHEN piece = '';
    pad := pad || piece;
    rest := rest - public.corvane_width(piece);
  END LOOP;
  pad := pad || repeat(' ', rest::integer);
  RETURN CASE WHEN on_right THEN body || pad ELSE pad || body END;
END
$f$;
CREATE OR REPLACE FUNCTION public.rpad(text, integer) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, ' ', true) $f$;
CREATE OR REPLACE FUNCTION public.rpad(text, integer, text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, $3, true) $f$;
CREATE OR REPLACE FUNCTION public.lpad(text, integer) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, ' ', false) $f$;
CREATE OR REPLACE FUNCTION public.lpad(text, integer, text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, $3, false) $f$;
CREATE OR REPLACE FUNCTION public.iif(boolean, anyelement, anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE AS
  $f$ SELECT CASE WHEN $1 THEN $2 ELSE $3 END $f$;
CREATE OR REPLACE FUNCTION public.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS
  $f$ SELECT strpos($1, $2) $f$;
)sql";

bool IsServerLocator(std::string_view locator) { return pg::IsLocator(locator); }

bool Database::Exists(const std::string& locator) { return pg::IsLocator(locator) || FileExists(locator); }

std::string Database::ReaderRole() const {
    std::string role = "corvane_read_";
    for (char c : m_pg ? m_pg->DatabaseName() : std::string("main")) {
        role += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
    }
    return role;
}

void Database::PrepareServerDatabase(const std::set<std::string>& hidden) {
    if (!m_pg) {
        return;
    }
    const std::string role = ReaderRole();
    {
        Statement exists(*this, "SELECT 1 FROM pg_roles WHERE rolname=?");
        exists.Bind(1, role);
        if (!exists.Step()) {
            Exec("CREATE ROLE " + role + " NOLOGIN");
        }
    }
    Exec("GRANT " + role + " TO CURRENT_USER");
    Exec("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
    Exec("GRANT USAGE ON SCHEMA public TO " + role);
    for (const std::string& table : TableNames()) {
        if (!hidden.count(table)) {
            Exec("GRANT SELECT ON " + table + " TO " + role);
        }
    }
    m_pg->Exec(kPostgresFunctionsSql);
}

void Database::SetPgCodePage(pg::Connection& connection) const {
    // What RPAD and LPAD count widths in (the functions appserver init defines).
    const std::string page = m_codePage == "950" || m_codePage == "437" ? m_codePage : std::string("936");
    connection.Exec("SET corvane.code_page = '" + page + "'");
}

pg::Connection& Database::PgReader() {
    if (!m_pgReader) {
        m_pgReader = std::make_unique<pg::Connection>(pg::ConnectionString(m_path));
        SetPgCodePage(*m_pgReader);
    }
    return *m_pgReader;
}

bool Database::BeginPgRead(bool snapshot) {
    pg::Connection& reader = PgReader();
    if (reader.InTransaction()) {
        return false;
    }
    reader.Exec(snapshot ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN READ ONLY");
    try {
        reader.Exec("SET LOCAL ROLE " + ReaderRole());
        reader.Exec(std::string("SET LOCAL work_mem = '") + kReaderWorkMem + "'");
    } catch (const EDatabaseFailure& error) {
        reader.Exec("ROLLBACK");
        throw EDatabaseFailure(std::string("Client SQL cannot run as the reading role ") + ReaderRole() +
                               " (appserver init creates it): " + error.what());
    }
    return true;
}

void Database::CheckPgPlan(pg::Connection& connection, const std::string& sql, const std::set<std::string>& tables) {
    // The plan names every table the statement reads or writes; it is made without running the statement.
    int parameters = 0;
    const std::string text = "EXPLAIN (FORMAT JSON) " + ToPostgres(sql, &parameters);
    std::string plan;
    // Inside a transaction a refused plan must not fail the transaction.
    const bool inTransaction = connection.InTransaction();
    if (inTransaction) {
        connection.Exec("SAVEPOINT plan");
    }
    try {
        PGresult* result = connection.Run(text, std::vector<std::optional<std::string>>(static_cast<size_t>(parameters)));
        plan = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
    } catch (const EDatabaseFailure& error) {
        if (inTransaction) {
            connection.Exec("ROLLBACK TO SAVEPOINT plan");
            connection.Exec("RELEASE SAVEPOINT plan");
        }
        throw EConfinementError(std::string("The SQL text is refused: ") + error.what());
    }
    if (inTransaction) {
        connection.Exec("RELEASE SAVEPOINT plan");
    }
    for (const char* node : {"\"Function Scan\"", "\"Table Function Scan\"", "\"Foreign Scan\"",
                             "\"Custom Scan\"", "\"Named Tuplestore Scan\""}) {
        if (plan.find(node) != std::string::npos) {
            throw EConfinementError("The SQL text is refused: it reaches beyond the tables it may read (" +
                                    std::string(node) + ")");
        }
    }
    const std::string key = "\"Relation Name\": \"";
    for (size_t at = plan.find(key); at != std::string::npos; at = plan.find(key, at + 1)) {
        const size_t from = at + key.size();
        const size_t to = plan.find('"', from);
        if (to == std::string::npos || !tables.count(UpperCase(plan.substr(from, to - from)))) {
            throw EConfinementError("The SQL text is refused: it reads a table it may not read");
        }
    }
}
sqlite3* Database::Reader() {
    if (m_reader) {
        return m_reader;
    }
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(m_path.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, kCappedVfsName) !=
        SQLITE_OK) {
        const std::string reason = reader ? sqlite3_errmsg(reader) : "out of memory";
        sqlite3_close(reader);
        throw EDatabaseFailure("Cannot open the company database " + m_path + " for reading: " + reason);
    }
    sqlite3_busy_timeout(reader, 10000);
    sqlite3_extended_result_codes(reader, 1);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(reader, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(reader, SQLITE_LIMIT_LENGTH, kMaxTextLength);
    sqlite3_limit(reader, SQLITE_LIMIT_SQL_LENGTH, kMaxTextLength);
    sqlite3_limit(reader, SQLITE_LIMIT_EXPR_DEPTH, kMaxExpressionDepth);
    sqlite3_limit(reader, SQLITE_LIMIT_COMPOUND_SELECT, 16);
    sqlite3_limit(reader, SQLITE_LIMIT_VDBE_OP, 50000);
    sqlite3_limit(reader, SQLITE_LIMIT_FUNCTION_ARG, 32);
    sqlite3_limit(reader, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(reader, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 500);
    sqlite3_limit(reader, SQLITE_LIMIT_VARIABLE_NUMBER, 100);
    sqlite3_limit(reader, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(reader, SQLITE_LIMIT_WORKER_THREADS, 0);
    for (const char* pragma : {"PRAGMA query_only=1", "PRAGMA temp_store=FILE", "PRAGMA cache_size=-2000"}) {
        if (sqlite3_exec(reader, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(reader);
            sqlite3_close(reader);
            throw EDatabaseFailure("Cannot set up the reading connection: " + reason);
        }
    }
    RegisterFunctions(reader, &m_codePage);
    sqlite3_set_authorizer(reader, &Database::Authorize, this);
    m_reader = reader;
    return m_reader;
}

void Database::Fail(const std::string& what) const {
    if (m_pg) {
        throw EDatabaseFailure(what + ": " + Trim(PQerrorMessage(m_pg->Handle())));
    }
    throw EDatabaseFailure(what + ": " + sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
}

bool Database::IsInTransaction() const { return m_pg ? m_pg->InTransaction() : sqlite3_get_autocommit(m_db) == 0; }

void Database::Exec(std::string_view sql) {
    if (m_pg) {
        if (SameText(Trim(std::string(sql)), "BEGIN IMMEDIATE")) {
            // One writer at a time, as on SQLite: the transaction holds the
            // database's writer lock until it ends.
            m_pg->Exec("BEGIN");
            try {
                m_pg->Exec("SELECT pg_advisory_xact_lock(7310512)");
            } catch (...) {
                m_pg->Exec("ROLLBACK");
                throw;
            }
            return;
        }
        for (const std::string& statement : PostgresScript(sql)) {
            m_pg->Exec(statement);
        }
        return;
    }
    char* error = nullptr;
    if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw EDatabaseFailure("SQL failed: " + reason, sqlite3_extended_errcode(m_db));
    }
}

int64_t Database::Changes() const { return m_pg ? m_pg->Changes() : sqlite3_changes64(m_db); }

namespace {

// The columns of the current schema as declared, by table and column (upper
// case): PostgreSQL keeps names in lower case and types in its own words.
const std::map<std::string, std::map<std::string, ColumnInfo>>& DeclaredColumns() {
    static const auto declared = [] {
        std::map<std::string, std::map<std::string, ColumnInfo>> tables;
        Database schema(":memory:");
        schema.Exec(kSchemaSql);
        for (const std::string& table : schema.TableNames()) {
            for (const ColumnInfo& column : schema.TableColumns(table)) {
                tables[table][UpperCase(column.Name)] = column;
            }
        }
        return tables;
    }();
    return declared;
}

// A PostgreSQL type in the words the schema uses.
std::string DeclaredType(const std::string& type) {
    const size_t open = type.find('(');
    const std::string size = open == std::string::npos ? std::string() : type.substr(open);
    if (type.starts_with("character varying")) {
        return "VARCHAR" + size;
    }
    if (type.starts_with("character")) {
        return "CHAR" + size;
    }
    if (type == "integer" || type == "bigint" || type == "smallint") {
        return "INTEGER";
    }
    if (type == "double precision" || type == "real" || type.starts_with("numeric")) {
        return "FLOAT";
    }
    if (type == "bytea") {
        return "BLOB";
    }
    return UpperCase(type);
}

} // namespace

std::vector<ColumnInfo> Database::TableColumns(const std::string& table) {
    std::vector<ColumnInfo> columns;
    if (!m_pg) {
        for (char c : table) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                return columns;
            }
        }
        Statement info(*this, "PRAGMA table_info(" + table + ")");
        while (info.Step()) {
            columns.push_back({info.Text(1), info.Text(2), info.Int(3) != 0, info.Int(5) != 0});
        }
        return columns;
    }
    Statement info(*this, "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                          "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
                          "AND a.attnum = ANY (i.indkey)) "
                          "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                          "JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = 'public' AND c.relname = lower(?) AND a.attnum > 0 "
                          "AND NOT a.attisdropped ORDER BY a.attnum");
    info.Bind(1, table);
    const auto& declared = DeclaredColumns();
    const auto known = declared.find(UpperCase(table));
    while (info.Step()) {
        ColumnInfo column{UpperCase(info.Text(0)), DeclaredType(info.Text(1)), info.Text(2) == "t",
                          info.Text(3) == "t"};
        if (known != declared.end()) {
            if (auto found = known->second.find(column.Name); found != known->second.end()) {
                column.Name = found->second.Name;
                column.Type = found->second.Type;
            }
        }
        columns.push_back(column);
    }
    return columns;
}

std::set<std::string> Database::TableNames() {
    std::set<std::string> names;
    if (m_pg) {
        Statement tables(*this, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'");
        while (tables.Step()) {
            names.insert(UpperCase(tables.Text(0)));
        }
        return names;
    }
    Statement tables(*this, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    while (tables.Step()) {
        names.insert(UpperCase(tables.Text(0)));
    }
    return names;
}

int Database::Authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* db = static_cast<Database*>(self);
    if (!db->m_confining) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return db->m_allowWrites && a && db->m_allowedTables->count(UpperCase(a)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_READ:
        return a && db->m_allowedTables->count(UpperCase(a)) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // The function's name comes as the second argument.
        return b && kAllowedFunctions.count(UpperCase(b)) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

int Database::Progress(void* self) {
    auto* db = static_cast<Database*>(self);
    return std::chrono::steady_clock::now() > db->m_deadline ? 1 : 0;
}

void Database::CheckProgram(sqlite3* connection, const std::string& sql, const std::set<std::string>& tables,
                            bool allowWrites) {
    // The pages where the allowed tables and their indexes begin.
    std::set<int64_t> pages;
    {
        Statement schema(*this, connection,
                         "SELECT tbl_name, rootpage FROM main.sqlite_schema WHERE type IN ('table','index') "
                         "AND rootpage > 1");
        while (schema.Step()) {
            if (tables.count(UpperCase(schema.Text(0)))) {
                pages.insert(schema.Int(1));
            }
        }
    }
    const std::set<std::string>& refused = allowWrites ? kRefusedWriteOps : kRefusedReadOps;
    m_confining = true;
    sqlite3_stmt* explain = nullptr;
    const std::string text = "EXPLAIN " + sql;
    const int rc = sqlite3_prepare_v2(connection, text.c_str(), static_cast<int>(text.size()), &explain, nullptr);
    m_confining = false;
    if (rc != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(connection);
        sqlite3_finalize(explain);
        throw EConfinementError("The SQL text is refused: " + reason);
    }
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(explain, &sqlite3_finalize);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(explain)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(explain, 1));
        const std::string opcode = name ? name : "";
        if (refused.count(opcode)) {
            throw EConfinementError("The SQL text is refused: it reaches beyond the tables it may read (" + opcode +
                                    ")");
        }
        if (opcode == "OpenRead" || opcode == "ReopenIdx" || opcode == "OpenWrite") {
            const int64_t page = sqlite3_column_int64(explain, 3);
            const int64_t database = sqlite3_column_int64(explain, 4);
            const int64_t flags = sqlite3_column_int64(explain, 6);
            // P5 bit 0x10: the page number is in a register, not known here.
            if (database != 0 || (flags & 0x10) != 0 || !pages.count(page)) {
                throw EConfinementError("The SQL text is refused: it reads a table it may not read");
            }
        }
    }
    if (step != SQLITE_DONE) {
        throw EConfinementError(std::string("The SQL text is refused: ") + sqlite3_errmsg(connection));
    }
}

Database::ReadSnapshot::ReadSnapshot(Database& db) : m_db(db) {
    if (db.m_pg) {
        if (db.m_snapshots++ == 0) {
            try {
                m_began = db.BeginPgRead(true);
            } catch (...) {
                --db.m_snapshots;
                throw;
            }
        }
        return;
    }
    if (db.m_snapshots == 0) {
        // Counted only once it began: a snapshot whose read connection cannot
        // be opened leaves the next one to begin its own.
        sqlite3* reader = db.Reader();
        if (sqlite3_get_autocommit(reader)) {
            char* error = nullptr;
            // A deferred transaction takes its snapshot at the first read and keeps it.
            if (sqlite3_exec(reader, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
                const std::string reason = error ? error : sqlite3_errmsg(reader);
                sqlite3_free(error);
                throw EDatabaseFailure("Cannot begin a read: " + reason);
            }
            m_began = true;
        }
    }
    ++db.m_snapshots;
}

Database::ReadSnapshot::~ReadSnapshot() {
    if (m_db.m_pg) {
        if (--m_db.m_snapshots == 0 && m_began && m_db.m_pgReader && m_db.m_pgReader->InTransaction()) {
            try {
                m_db.m_pgReader->Exec("ROLLBACK");
            } catch (const std::exception&) {
                // The read is over either way; a lost connection is opened again on the next read.
                m_db.m_pgReader.reset();
            }
        }
        return;
    }
    if (--m_db.m_snapshots == 0 && m_began && !sqlite3_get_autocommit(m_db.m_reader)) {
        sqlite3_exec(m_db.m_reader, "COMMIT", nullptr, nullptr, nullptr);
    }
}

Database::Confined::Confined(Database& db, std::string_view sql, std::set<std::string> tables,
                             std::chrono::milliseconds limit, bool allowWrites)
    : m_db(db), m_deadline(std::chrono::steady_clock::now() + limit) {
    if (db.m_pg) {
        const std::string text(sql);
        if (text.find('\0') != std::string::npos) {
            throw EConfinementError("The SQL text is refused: it holds a zero byte");
        }
        static const std::set<std::string> kPgFunctions = [] {
            std::set<std::string> names = kAllowedFunctions;
            // SQLite's own names that PostgreSQL has no such function for.
            for (const char* sqliteOnly : {"GLOB", "TOTAL", "DATE", "STRFTIME"}) {
                names.erase(sqliteOnly);
            }
            return names;
        }();
        CheckPostgresText(text, kPgFunctions, tables);
        const std::string first = UpperCase(Trim(text).substr(0, 6));
        if (allowWrites ? !(first == "INSERT" || first == "UPDATE" || first == "DELETE") : first != "SELECT") {
            throw EConfinementError(allowWrites ? "The SQL text is refused: only one INSERT, UPDATE or DELETE may run"
                                                : "The SQL text is refused: it would change data");
        }
        const long long ms = std::max<long long>(1, limit.count());
        pg::Connection& connection = allowWrites ? *db.m_pg : db.PgReader();
        if (!allowWrites) {
            m_pgBegan = db.BeginPgRead(false);
        }
        m_pgWrites = allowWrites;
        try {
            db.CheckPgPlan(connection, text, tables);
            connection.Exec((allowWrites ? "SET statement_timeout = " : "SET LOCAL statement_timeout = ") +
                            std::to_string(ms));
            m_statement.reset(new Statement(db, connection, text));
        } catch (...) {
            if (m_pgBegan && db.m_pgReader && db.m_pgReader->InTransaction()) {
                db.m_pgReader->Exec("ROLLBACK");
            }
            if (allowWrites && !db.IsInTransaction()) {
                db.m_pg->Exec("RESET statement_timeout");
            }
            throw;
        }
        return;
    }
    m_connection = allowWrites ? db.m_db : db.Reader();
    static thread_local std::set<std::string> allowed;
    allowed = std::move(tables);
    db.m_allowedTables = &allowed;
    db.m_allowWrites = allowWrites;
    const std::string text(sql);
    try {
        if (text.find('\0') != std::string::npos) {
            throw EConfinementError("The SQL text is refused: it holds a zero byte");
        }
        db.m_confining = true;
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_connection, text.c_str(), static_cast<int>(text.size()), &raw, &tail) != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(m_connection);
            throw EConfinementError("The SQL text is refused: " + reason);
        }
        sqlite3_finalize(raw);
        if (tail && Trim(tail) != "" && Trim(tail) != ";") {
            throw EConfinementError("The SQL text is refused: only one statement may run");
        }
        m_statement.reset(new Statement(db, m_connection, text));
        db.m_confining = false;
        if (!allowWrites && !m_statement->IsReadOnly()) {
            throw EConfinementError("The SQL text is refused: it would change data");
        }
        db.CheckProgram(m_connection, text, allowed, allowWrites);
    } catch (const EDatabaseFailure& error) {
        db.m_confining = false;
        db.m_allowWrites = false;
        m_statement.reset();
        throw EConfinementError(std::string("The SQL text is refused: ") + error.what());
    } catch (...) {
        db.m_confining = false;
        db.m_allowWrites = false;
        m_statement.reset();
        throw;
    }
    db.m_confining = false;
    db.m_allowWrites = false;
    db.m_deadline = m_deadline;
    sqlite3_progress_handler(m_connection, 1000, &Database::Progress, &db);
}

Database::Confined::~Confined() {
    m_statement.reset();
    if (m_db.m_pg) {
        try {
            if (m_pgWrites) {
                if (m_db.m_pg->InTransaction() && PQtransactionStatus(m_db.m_pg->Handle()) == PQTRANS_INERROR) {
                    // The caller rolls its transaction back; the limit goes with the session's next statement.
                    return;
                }
                m_db.m_pg->Exec("RESET statement_timeout");
            } else if (m_pgBegan && m_db.m_pgReader && m_db.m_pgReader->InTransaction()) {
                m_db.m_pgReader->Exec("ROLLBACK");
            }
        } catch (const std::exception&) {
            m_db.m_pgReader.reset();
        }
        return;
    }
    sqlite3_progress_handler(m_connection, 0, nullptr, nullptr);
}

bool Database::Confined::Step() {
    m_db.m_deadline = m_deadline;
    try {
        return m_statement->Step();
    } catch (const EDatabaseFailure& error) {
        switch ((m_db.m_pg ? error.Code() : sqlite3_errcode(m_connection)) & 0xFF) {
        case SQLITE_INTERRUPT:
            throw EConfinementError("The query ran past its time limit and was stopped");
        case SQLITE_TOOBIG:
            throw EConfinementError("The query makes a text or blob longer than " + std::to_string(kMaxTextLength) +
                                    " bytes and was stopped");
        case SQLITE_FULL:
            throw EConfinementError("The query needs more temporary space than it may take and was stopped");
        case SQLITE_NOMEM:
            throw EConfinementError("The query needs more memory than it may take and was stopped");
        default:
            throw;
        }
    }
}

Statement::Statement(Database& db, std::string_view sql) : m_db(db), m_connection(db.m_db) {
    if (db.m_pg) {
        m_pg = std::make_unique<pg::Query>(*db.m_pg, sql);
        return;
    }
    if (sqlite3_prepare_v2(m_connection, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(m_connection);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // The reason alone: the statement text is the server's own and goes to no client.
        throw EDatabaseFailure("Cannot prepare a statement: " + reason);
    }
}

Statement::Statement(Database& db, pg::Connection& connection, std::string_view sql)
    : m_db(db), m_pg(std::make_unique<pg::Query>(connection, sql)) {}

Statement::Statement(Database& db, sqlite3* connection, std::string_view sql) : m_db(db), m_connection(connection) {
    if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(connection);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // The reason alone: the statement text is the server's own and goes to no client.
        throw EDatabaseFailure("Cannot prepare a statement: " + reason);
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

namespace {

std::optional<std::string> PgText(const Variant& value) {
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return std::nullopt;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Int64:
        return std::to_string(value.ToInt64());
    case VarType::Double:
    case VarType::Date: {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value.ToDouble());
        return std::string(text);
    }
    default:
        return value.ToString();
    }
}

std::string Hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string text = "\\x";
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

std::string Unhex(std::string_view text) {
    if (!text.starts_with("\\x")) {
        return std::string(text);
    }
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
    }
    return bytes;
}

} // namespace

void Statement::BindBlob(int index, const std::string& bytes) {
    if (m_pg) {
        m_pg->Bind(index, Hex(bytes));
        return;
    }
    if (sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errmsg(m_connection));
    }
}

std::string Statement::Blob(int col) const {
    if (m_pg) {
        return m_pg->Kind(col) == 'b' ? Unhex(m_pg->Text(col)) : std::string(m_pg->Text(col));
    }
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

void Statement::Bind(int index, const Variant& value) {
    if (m_pg) {
        m_pg->Bind(index, PgText(value));
        return;
    }
    int rc = SQLITE_OK;
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Int64:
        rc = sqlite3_bind_int64(m_stmt, index, value.ToInt64());
        break;
    case VarType::Double:
    case VarType::Date:
        rc = sqlite3_bind_double(m_stmt, index, value.ToDouble());
        break;
    default: {
        const std::string text = value.ToString();
        rc = sqlite3_bind_text(m_stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        throw EDatabaseFailure("Cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errmsg(m_connection));
    }
}

bool Statement::Step() {
    if (m_pg) {
        return m_pg->Step();
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    throw EDatabaseFailure(std::string("Statement failed: ") + sqlite3_errmsg(m_connection), rc);
}

void Statement::Reset() {
    if (m_pg) {
        m_pg->Reset();
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::ColumnCount() const { return m_pg ? m_pg->ColumnCount() : sqlite3_column_count(m_stmt); }

std::string Statement::ColumnName(int col) const {
    if (m_pg) {
        // PostgreSQL keeps unquoted names in lower case; the schema's are upper case.
        return UpperCase(m_pg->ColumnName(col));
    }
    const char* name = sqlite3_column_name(m_stmt, col);
    return name ? name : "";
}

bool Statement::IsNull(int col) const { return m_pg ? m_pg->IsNull(col) : sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

Variant Statement::Column(int col) const {
    if (m_pg) {
        if (m_pg->IsNull(col)) {
            return Variant::Null();
        }
        switch (m_pg->Kind(col)) {
        case 'i':
            return Variant(static_cast<long long>(Int(col)));
        case 'f':
            return Variant(Double(col));
        case 'b':
            return Variant(Blob(col));
        default:
            return Variant(Text(col));
        }
    }
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL:
        return Variant::Null();
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(m_stmt, col));
    default:
        return Variant(Text(col));
    }
}

std::string Statement::Text(int col) const {
    if (m_pg) {
        return std::string(m_pg->Text(col));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

std::string_view Statement::TextView(int col) const {
    if (m_pg) {
        return m_pg->Text(col);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
}

int64_t Statement::Int(int col) const {
    if (m_pg) {
        const std::string_view text = m_pg->Text(col);
        if (text == "t" || text == "f") {
            return text == "t" ? 1 : 0;
        }
        const std::string value(text);
        if (value.find_first_of(".eEnN") != std::string::npos) {
            return static_cast<int64_t>(std::strtod(value.c_str(), nullptr));
        }
        return std::strtoll(value.c_str(), nullptr, 10);
    }
    return sqlite3_column_int64(m_stmt, col);
}

double Statement::Double(int col) const {
    return m_pg ? std::strtod(std::string(m_pg->Text(col)).c_str(), nullptr) : sqlite3_column_double(m_stmt, col);
}

bool Statement::IsReadOnly() const { return m_pg ? m_pg->IsReadOnly() : sqlite3_stmt_readonly(m_stmt) != 0; }

} // namespace corvane::server
