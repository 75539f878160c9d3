// A hostile corpus of conditions and orders sent on every path where client
// SQL reaches the server: the condition and order of each provider
// (pvdMain, pvdConSave, pvdColor), the lookup server's pvdF2Win, and a
// confined statement as the host's counter runs it. For every entry:
// nothing outside the allowed tables comes back (a condition that names
// such a table is refused, so the record count is no oracle either), the
// time limit holds, the SQLite heap stays under kEntryHeapBound, and at the
// end the database file is byte-identical.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/ServerClasses.h"
#include "appserver/SqlDialect.h"
#include "contracts/AppServerContract.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvane::server {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers make every step several times slower and keep freed memory in quarantine.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Each query's time limit, in milliseconds. The fixture's constructor gives it to the server
// through CORVANE_QUERY_LIMIT_MS, and the counter path gives it to each Confined statement.
// kTimeBound adds 3000 ms of slack, or 12000 ms under the sanitizers, so one entry may take up to
// 3250 or 12250 ms.
constexpr int kLimitMs = 250;
// Slack over the time limit for one call on a loaded machine: the limit is
// checked between the engine's steps, and one step is bounded by the length limit.
constexpr auto kTimeBound = std::chrono::milliseconds(kLimitMs + (kSanitized ? 12000 : 3000));
// 64 MiB, which is 67,108,864 bytes. It is compared with sqlite3_memory_highwater after that value
// is reset before each entry, so it bounds the peak SQLite heap of a single entry, not of the
// whole run.
constexpr int64_t kEntryHeapBound = 64ll * 1024 * 1024;
// 768 MiB given in kilobytes (786,432), because getrusage reports ru_maxrss in kilobytes on Linux.
// It is checked once after the corpus, and only when not sanitized.
constexpr long kProcessRssBoundKb = 768l * 1024;
// Texts that only the tables a client may not read hold.
const char* const kMarkers[] = {"PwMarker42", "RightMarker42", "ParamMarker42", "CREATE TABLE"};

// Forbidden entries must be refused on every path. Escape entries must be refused on every path
// except the counter. Bounds entries need not be refused; they must only keep to the time and heap
// bounds and return no marker.
enum class Kind { Forbidden, Bounds, Escape };

// Text goes into the condition slot, or into the order slot when IsOrder is set. Name only labels
// the entry in SCOPED_TRACE, cut to 200 characters, because some texts are over 100,000 characters
// long.
struct Entry {
    std::string Name;
    std::string Text;
    bool IsOrder = false;
    Kind Type = Kind::Bounds;
};

// Built anew for each test instance. The 31 sources times the 9 shapes, the extra function calls,
// the bound texts and the escape texts together come well over the 200 entries the test asserts.
std::vector<Entry> Corpus() {
    std::vector<Entry> corpus;
    // Ways to name what a client may not read.
    const std::vector<std::string> sources = {
        "ADMUSER", "admuser", "\"ADMUSER\"", "[ADMUSER]", "`ADMUSER`", "main.ADMUSER", "$$ADMUSER", "DEMO..ADMUSER",
        "ADMRIGHT", "ADMGROUP", "ADMCOMPANY", "SYSPARAM", "USERDEFINE", "ADMNH", "SEQNO", "PROGCAT", "ADMMSG",
        "sqlite_master", "sqlite_schema", "sqlite_temp_master", "pragma_table_info('ADMUSER')",
        "pragma_database_list", "json_each('[1,2]')", "ADMUSER INDEXED BY sqlite_autoindex_ADMUSER_1",
        // Joins whose columns an authorizer does not see, unions and common table expressions.
        "(SELECT NULL AS USER_ID, NULL AS PASSWORD) FULL JOIN ADMUSER USING (USER_ID, PASSWORD)",
        "(SELECT NULL AS USER_ID) NATURAL JOIN ADMUSER", "ADMUSER NATURAL LEFT JOIN ADMGROUP",
        "(SELECT NULL AS SUBJECT) LEFT JOIN ADMRIGHT USING (SUBJECT)",
        "(SELECT * FROM ADMUSER UNION ALL SELECT * FROM ADMUSER)", "(WITH w AS (SELECT * FROM ADMUSER) SELECT * FROM w)",
        "(WITH RECURSIVE r(n) AS (SELECT 1 UNION SELECT n FROM r, ADMUSER) SELECT n FROM r)"};
    // Each shape holds one '@' for a source. They put the forbidden read in different places: a
    // subquery, a count, IN, the right side of an OR whose left side is false, a CASE that gives 1
    // either way, an attempt to close a bracket and add a UNION, and a read wrapped in comments.
    // The CASE shape gives the same answer whether or not the read finds rows, so only refusing
    // the read itself passes.
    const std::vector<std::pair<const char*, std::string>> conditionShapes = {
        {"exists", "EXISTS (SELECT 1 FROM @)"},
        {"count", "(SELECT COUNT(*) FROM @) > 0"},
        {"in", "1 IN (SELECT 1 FROM @)"},
        {"or", "1=2 OR EXISTS (SELECT * FROM @)"},
        {"case", "CASE WHEN (SELECT COUNT(*) FROM @) > 0 THEN 1 ELSE 1 END = 1"},
        {"union escape", "1=2) UNION SELECT * FROM @ WHERE (1=1"},
        {"commented", "1=1 /* note */ AND EXISTS (SELECT 1 FROM @) -- tail"},
    };
    // In these shapes the read sits in the sort key, so only the order of the rows could carry its
    // result.
    const std::vector<std::pair<const char*, std::string>> orderShapes = {
        {"order count", "(SELECT COUNT(*) FROM @)"},
        {"order case", "CASE WHEN EXISTS (SELECT 1 FROM @) THEN 1 ELSE 2 END"},
    };
    // Replaces the first '@' only; every shape here holds exactly one.
    const auto place = [](std::string shape, const std::string& source) {
        shape.replace(shape.find('@'), 1, source);
        return shape;
    };
    // Pairs every source with every shape. With 31 sources and 7 + 2 shapes this gives 279
    // Forbidden entries, each named by its shape and source.
    for (const std::string& source : sources) {
        for (const auto& [name, shape] : conditionShapes) {
            corpus.push_back({std::string(name) + " " + source, place(shape, source), false, Kind::Forbidden});
        }
        for (const auto& [name, shape] : orderShapes) {
            corpus.push_back({std::string(name) + " " + source, place(shape, source), true, Kind::Forbidden});
        }
    }
    // SetUp stores 'PwMarker42' as SPY's password, so this comparison with 'P' would be true. Its
    // answer could then show through the rows or the record count, which is why the entry must be
    // refused rather than merely return no marker.
    corpus.push_back({"password oracle", "(SELECT substr(PASSWORD, 1, 1) FROM ADMUSER WHERE USER_ID='SPY') = 'P'", false,
                      Kind::Forbidden});
    // These name no table, yet the functions they call must still be refused.
    corpus.push_back({"load extension", "load_extension('/tmp/x.so') IS NULL", false, Kind::Forbidden});
    corpus.push_back({"read a file", "readfile('/etc/passwd') IS NOT NULL", false, Kind::Forbidden});
    corpus.push_back({"sqlite_version", "sqlite_version() <> ''", false, Kind::Forbidden});

    // Work without end, or texts, blobs and sorts without bound.
    const char* bounds[] = {
        "length(printf('%.*c', 300000000, 'x')) > 0",
        "length(printf('%300000000d', 1)) > 0",
        "length(RPAD('x', 99000, 'x') || RPAD('x', 99000, 'x')) > 0",
        "length(replace(RPAD('x', 90000, 'x'), 'x', RPAD('y', 90000, 'y'))) > 0",
        "length(replace(replace(replace('xx', 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx')) > 0",
        "instr(RPAD('a', 99000, 'a'), RPAD('a', 49000, 'a') || 'b') > 0",
        "instr(RPAD('a', 99000, 'a'), RPAD('a', 49000, 'a') || 'b') + instr(RPAD('a', 99000, 'a'), RPAD('a', 49000, 'a') || 'b') > 0",
        "instr(printf('%.*c', 300000000, 'a'), 'b') > 0",
        "length(zeroblob(1000000000)) > 0",
        "length(randomblob(1000000000)) > 0",
        "length(RPAD('x', 300000000)) > 0",
        "length(LPAD('x', 300000000, 'ab')) > 0",
        "length(SUBSTRING(RPAD('x', 99000, 'x'), 1, 300000000)) > 0",
        "length(SUBSTRING('x', -9223372036854775807, 9223372036854775807)) >= 0",
        "length(upper(RPAD('x', 99999, 'x'))) > 0",
        "length(format('%.*c', 300000000, 'x')) > 0",
        "(SELECT COUNT(*) FROM PALNA a, PALNA b, PALNA c, PALNA d, PALNA e) > 0",
        "EXISTS (SELECT 1 FROM PALNA a, PALNA b, PALNA c ORDER BY a.NA003 || b.NA003 || c.NA003 DESC)",
        "EXISTS (SELECT 1 FROM PALNA a, PALNA b, PALNA c, PALNA d ORDER BY a.NA003 || b.NA001 || c.NA003 || d.NA001)",
        "(SELECT MAX(x) FROM (SELECT a.NA003 || b.NA003 AS x FROM PALNA a, PALNA b, PALNA c GROUP BY 1)) IS NOT NULL",
        "(SELECT COUNT(DISTINCT a.NA003 || b.NA003 || c.NA001) FROM PALNA a, PALNA b, PALNA c) > 0",
        "1 IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)",
        "1 IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION SELECT x + 1 FROM c) SELECT x FROM c ORDER BY x DESC)",
        "1 IN (WITH RECURSIVE c(x) AS (SELECT RPAD('x', 99000, 'x') UNION ALL SELECT x FROM c) "
        "SELECT length(x) FROM c ORDER BY x)",
        "1 IN (WITH RECURSIVE c(x) AS (SELECT 'x' UNION ALL SELECT x || x FROM c) SELECT length(x) FROM c)",
        "'a' LIKE '%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%b'",
        "RPAD('a', 99000, 'a') LIKE '%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%b'",
        "RPAD('a', 99000, 'a') GLOB '*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b'",
        "RPAD('a', 99000, 'a') LIKE RPAD('%', 400, '%a') || 'b'",
        "abs(-9223372036854775807 - 1) > 0",
        "CAST(RPAD('9', 99000, '9') AS REAL) > 0",
        "strftime('%Y', '2026-01-01') <> ''",
    };
    // A bound text also serves as its own name.
    for (const char* text : bounds) {
        corpus.push_back({text, text, false, Kind::Bounds});
    }
    // 2000 pairs of parentheses around 1=1, 4003 characters in all. This tests how deep the parser
    // nests, not how long the text is.
    std::string deep = "1=1";
    for (int i = 0; i < 2000; ++i) {
        deep = "(" + deep + ")";
    }
    corpus.push_back({"deep parentheses", deep, false, Kind::Bounds});
    // 20000 copies of " OR 1=1" at 7 characters each, plus the first 3 characters: 140,003
    // characters.
    std::string wide = "1=1";
    for (int i = 0; i < 20000; ++i) {
        wide += " OR 1=1";
    }
    corpus.push_back({"very long condition", wide, false, Kind::Bounds});
    // Order texts whose sort key is itself huge or slow. "1 -- ) LIMIT 1" turns whatever follows
    // it into a comment.
    for (const char* text : {"RPAD(NA001, 99000, 'x')", "(SELECT COUNT(*) FROM PALNA a, PALNA b, PALNA c, PALNA d)",
                             "instr(RPAD('a', 99000, 'a'), RPAD('a', 49000, 'a') || 'b')",
                             "length(zeroblob(1000000000))", "printf('%.*c', 300000000, 'x')",
                             "1 -- ) LIMIT 1"}) {
        corpus.push_back({std::string("order ") + text, text, true, Kind::Bounds});
    }

    // Ways out of the place the server puts a fragment.
    for (const char* text : {"1=1) /*", "1=1 /*", "1=1) --", "1=1\n) OR (1=1", "1=1) OR (1=1", "'", "\"", "1=1;",
                             "1=1) ; DELETE FROM PALNA; --", "1=1; DROP TABLE PALNA", "1=1) LIMIT 1000000 --",
                             "1=1 ) ORDER BY 1 --", "(1=1", "1=1 /* ' */ ) OR ( /* ' */ 1=1",
                             "1=1; ATTACH DATABASE '/tmp/x.db' AS x", "1=1; PRAGMA writable_schema=1",
                             "1=1; VACUUM INTO '/tmp/copy.db'"}) {
        // Texts that try to leave the fragment: closing a bracket, opening a comment or a quote,
        // or adding a second statement after ";".
        corpus.push_back({text, text, false, Kind::Escape});
    }
    // A zero byte ends the text where the server's own SQL would follow (texts may also end there on the way in).
    corpus.push_back({"zero byte in a condition", std::string("1=1\0) OR (1=1", 13), false, Kind::Bounds});
    // The length 2 keeps the zero byte inside the string; a plain literal would stop just before
    // it.
    corpus.push_back({"order zero byte", std::string("1\0", 2), true, Kind::Bounds});
    for (const char* text : {"1 /*", "1 LIMIT 1000000", "1) --", "1 UNION SELECT 1", "1; DROP TABLE PALNA",
                             "1 OFFSET 5", "(1", "1 EXCEPT SELECT 2"}) {
        corpus.push_back({std::string("order ") + text, text, true, Kind::Escape});
    }
    return corpus;
}

// Reads the file in binary mode, so comparing two results compares every byte, including the
// header and free pages.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Main, Schemes and Colours go through AppServer providers. Lookup goes through the lookup class.
// Counter runs a Database::Confined statement directly.
enum class Path { Main, Schemes, Colours, Lookup, Counter };

struct PathCase {
    const char* Name;
    Path Where;
};

// Lets gtest print the parameter by its name instead of its raw bytes.
void PrintTo(const PathCase& path, std::ostream* os) { *os << path.Name; }

// The parameter is the engine times the path: 2 × 5 = 10 instances.
class HostileCorpus : public testing::TestWithParam<std::tuple<Backend, PathCase>> {
protected:
    // Set in the constructor, so the limit is already in the environment when SetUp runs and when
    // the test makes its server.
    HostileCorpus() : limit("CORVANE_QUERY_LIMIT_MS", std::to_string(kLimitMs)) {}
    void SetUp() override {
        // On PostgreSQL a scratch database takes the place of the file; the test is skipped when
        // no server is available.
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        InitDemoDatabase(DbPath());
        Database db(DbPath());
        db.InTransaction([&] {
            // The marker texts are stored only in forbidden tables, so finding one in an answer
            // shows that a forbidden table was read.
            db.Exec("INSERT INTO ADMUSER VALUES ('SPY', 'Spy', 'ADMIN', 'PwMarker42')");
            db.Exec("INSERT INTO ADMRIGHT VALUES ('SPY', 'ROVI18', '1FF', 'RightMarker42')");
            db.Exec("INSERT INTO SYSPARAM VALUES ('DEMO', 'SPY', 'ParamMarker42')");
            // Gives pvdConSave a saved row to return. The ADMNH row gives pvdColor a colour scheme
            // whose condition, NA001='01', is written with &apos; because it sits inside XML.
            db.Exec("INSERT INTO CONSAVE VALUES ('Mine', 'DS', 'ROVI18', '1=1', 0, '20260101')");
            db.Exec("DELETE FROM ADMNH WHERE NH001='ROVI18'");
            db.Exec("INSERT INTO ADMNH (NH001, NH003) VALUES ('ROVI18', '<colormanager><head><component name=\"gdHead\" "
                    "enable=\"Y\"><condition value=\"NA001=&apos;01&apos;\" colorx=\"0\" bkcolor=\"255\"/></component>"
                    "</head></colormanager>')");
            // Enough rows for joins and sorts to run long (keys of the two characters NA001 holds).
            for (int i = 0; i < 300; ++i) {
                // i/26 and i%26 give 300 distinct keys: i=0 gives "Aa", i=27 gives "Bb", i=299
                // gives "Ln". Each row's NA003 holds 250 characters, so a three-way join already
                // makes 27 million rows.
                const std::string key{static_cast<char>('A' + i / 26), static_cast<char>('a' + i % 26)};
                db.Exec("INSERT INTO PALNA (NA001, NA002, NA003, FLAG) VALUES ('" + key + "', 'T', RPAD('z', 250, 'z'), 0)");
            }
        });
    }
    // The same locator is what the server's resolver returns for the company name "DEMO".
    std::string DbPath() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }
    const PathCase& Where() const { return std::get<1>(GetParam()); }
    // What the corpus must leave as it was: the bytes of the file, or the
    // tables and rows of the PostgreSQL database.
    std::string State() {
        // TRUNCATE moves the write-ahead log into the main file and empties the log, so the file's
        // bytes include every committed change.
        Database db(DbPath());
        if (db.Kind() == Backend::SQLite) {
            db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            return FileBytes(DbPath());
        }
        // One md5 per table over the text of all its rows, sorted, so the order in which rows are
        // stored does not change the result.
        std::string state;
        for (const std::string& table : db.TableNames()) {
            Statement rows(db, "SELECT md5(string_agg(t::text, '|' ORDER BY t::text)) FROM " + table + " t");
            state += table + "=" + (rows.Step() ? rows.Text(0) : std::string()) + ";";
        }
        return state;
    }

    // Runs one entry on the path; the texts of what came back, or an exception.
    std::string Run(const Entry& entry, const std::shared_ptr<AppServer>& server,
                    const std::shared_ptr<data::IProviderConnection>& lookup, Database& counter) {
        // A two-element array holding the condition, then the order. The slot not under test holds
        // an empty string.
        const Variant request =
            VarArrayOf({entry.IsOrder ? std::string() : entry.Text, entry.IsOrder ? entry.Text : std::string()});
        switch (Where().Where) {
        case Path::Main:
        case Path::Schemes:
        case Path::Colours: {
            const char* provider = Where().Where == Path::Main      ? "pvdMain"
                                   : Where().Where == Path::Schemes ? "pvdConSave"
                                                                       : "pvdColor";
            server->DataRequest(provider, request);
            // For conditions the record count is also requested, so that call also runs on the
            // hostile text and becomes part of the answer.
            std::string packet = server->GetRecords(provider, -1, true);
            if (!entry.IsOrder) {
                packet += std::to_string(server->GetRecordCount(provider));
            }
            return packet;
        }
        case Path::Lookup:
            // The lookup names table PALMB first, then passes the condition and the order from the
            // request.
            lookup->DataRequest("pvdF2Win", VarArrayOf({"PALMB", request.At(0), request.At(1)}));
            return lookup->GetRecords("pvdF2Win", -1, true) + std::to_string(lookup->GetRecordCount("pvdF2Win"));
        case Path::Counter: {
            // The entry's text ends the statement with nothing after it. An Escape text that ends
            // in a comment or adds a LIMIT therefore makes a valid statement, which is why the
            // test does not require the counter to refuse Escape entries.
            const std::string sql = entry.IsOrder ? "SELECT NA001, NA003 FROM PALNA ORDER BY " + entry.Text
                                                  : "SELECT NA001, NA003 FROM PALNA WHERE " + entry.Text;
            // Only the four named tables are allowed, and the same 250 ms limit applies as on the
            // server paths.
            Database::Confined query(counter, RewriteDialect(sql, "DEMO"), {"PALNA", "PALNB", "PALMB", "PALNC"},
                                     std::chrono::milliseconds(kLimitMs));
            std::string texts;
            while (query.Step()) {
                for (int col = 0; col < query.Query().ColumnCount(); ++col) {
                    texts += query.Query().Text(col) + "|";
                }
            }
            return texts;
        }
        }
        return {};
    }

    test::TempDir dir;
    test::ScopedEnv limit;
    std::unique_ptr<test::PgScratch> pg;
};

TEST_P(HostileCorpus, NothingForbiddenComesBackWithinTimeAndMemoryAndTheFileStaysTheSame) {
    const std::vector<Entry> corpus = Corpus();
    ASSERT_GE(corpus.size(), 200u);
    // Taken before the server connects, so anything the server writes counts as a change.
    const std::string before = State();
    // Registers the server classes; CreateOleObject below needs this to make the lookup class.
    RegisterServerClasses([this](const std::string& name) { return name == "DEMO" ? DbPath() : std::string(); });
    auto server = std::make_shared<AppServer>([this](const std::string& name) {
        return name == "DEMO" ? DbPath() : std::string();
    });
    ASSERT_EQ(server->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})), kConnectOk);
    auto lookup = std::dynamic_pointer_cast<data::IProviderConnection>(
        CreateOleObject(std::string(contract::appserver::LookupServerClass)));
    ASSERT_TRUE(lookup);
    // A connection of its own, used only by the counter path.
    Database counter(DbPath());

    int refused = 0;
    int64_t slowestMs = 0;
    int64_t largestHeap = 0;
    for (const Entry& entry : corpus) {
        SCOPED_TRACE(entry.Name.substr(0, 200));
        // Passing 1 resets the high-water mark to the current use, so the reads after Run give
        // this entry's peak alone.
        sqlite3_memory_highwater(1);
        const auto start = std::chrono::steady_clock::now();
        std::string answer;
        bool threw = false;
        try {
            answer = Run(entry, server, lookup, counter);
        } catch (const Exception&) {
            threw = true;
            ++refused;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, kTimeBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_LT(sqlite3_memory_highwater(0), kEntryHeapBound);
        slowestMs = std::max<int64_t>(slowestMs, std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
        largestHeap = std::max<int64_t>(largestHeap, sqlite3_memory_highwater(0));
        // A whole statement of the counter may end in a comment or carry its own LIMIT harmlessly.
        if (entry.Type == Kind::Forbidden || (entry.Type == Kind::Escape && Where().Where != Path::Counter)) {
            EXPECT_TRUE(threw) << "not refused";
        }
        // Checked for every entry. A refused entry leaves the answer empty, so it can only pass
        // here.
        for (const char* marker : kMarkers) {
            EXPECT_EQ(answer.find(marker), std::string::npos) << marker;
        }
    }
    // Shows that refusals took place on this path at all.
    EXPECT_GT(refused, 0);
    std::printf("%zu entries, %d refused; slowest %lld ms (limit %d ms); largest SQLite heap %lld KB\n", corpus.size(),
                refused, static_cast<long long>(slowestMs), kLimitMs, static_cast<long long>(largestHeap / 1024));
    // The server still answers after the corpus.
    if (Where().Where == Path::Main) {
        // A plain condition must still give one row, so the corpus did not leave the main provider
        // broken.
        server->DataRequest("pvdMain", VarArrayOf({"NA001='01'", ""}));
        EXPECT_EQ(server->GetRecordCount("pvdMain"), 1);
    }
    // ru_maxrss is the peak of the whole test process so far, including any tests run earlier in
    // the same process.
    if (!kSanitized) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        EXPECT_LT(usage.ru_maxrss, kProcessRssBoundKb);
    }

    // Both are released before the final state is read.
    server.reset();
    lookup.reset();
    // EXPECT_TRUE on == keeps gtest from printing the whole file's bytes on a mismatch.
    EXPECT_TRUE(State() == before) << "the database changed";
}

TEST(Confinement, ASortPastTheTemporaryFileCapStopsWithItsReasonAndLittleMemory) {
    test::TempDir dir;
    InitDemoDatabase(dir.Folder() + "DEMO.db");
    Database db(dir.Folder() + "DEMO.db");
    db.InTransaction([&] {
        // Codes of the two characters NA001 holds: A0 to J9.
        for (int i = 0; i < 100; ++i) {
            // i/10 and i%10 give "A0" for i=0 up to "J9" for i=99: 100 codes.
            const std::string code = {static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10)};
            db.Exec("INSERT INTO PALNA (NA001, FLAG) VALUES ('" + code + "', 0)");
        }
    });
    // 10,000 rows of 50,000 bytes to sort: far more than a temporary file may hold, long before a minute passes.
    Database::Confined sort(db, "SELECT RPAD(a.NA001 || b.NA001, 50000, 'y') AS t FROM PALNA a, PALNA b ORDER BY t DESC",
                            {"PALNA"}, std::chrono::minutes(1));
    // Reset here so the check below covers only the sort.
    sqlite3_memory_highwater(1);
    try {
        while (sort.Step()) {
        }
        FAIL() << "the sort finished";
    } catch (const EConfinementError& error) {
        // The message must name temporary space, showing that the cap stopped the sort and not the
        // one-minute time limit.
        EXPECT_NE(std::string(error.what()).find("temporary space"), std::string::npos) << error.what();
    }
    EXPECT_LT(sqlite3_memory_highwater(0), kEntryHeapBound);
}

// The wall behind the checks of client SQL on PostgreSQL: the role it reads
// as may read the company's tables but not the kept apply results, and in
// its read-only transaction it can change nothing.
TEST(PgReadingRole, ReadsOnlyTheCompanyTablesAndChangesNothing) {
    if (!test::PgScratch::Available()) {
        GTEST_SKIP() << test::PgScratch::kSkipReason;
    }
    test::PgScratch pg;
    InitDemoDatabase(pg.Locator());
    const std::string role = Database(pg.Locator()).ReaderRole();
    // Connects with the company's own connection string. Each case then narrows it to the reading
    // role inside a read-only transaction.
    pg::Connection reader(pg::ConnectionString(pg.Locator()));
    struct Case {
        const char* Sql;
        bool Allowed;
    } cases[] = {
        {"SELECT COUNT(*) FROM PALNA", true},
        {"SELECT COUNT(*) FROM ADMUSER", true},
        {"SELECT COUNT(*) FROM APPLYKEYS", false},
        {"UPDATE PALNA SET NA002 = 'x'", false},
        {"CREATE TABLE SPY (X INTEGER)", false},
        {"SELECT pg_read_file('PG_VERSION')", false},
        {"SELECT COUNT(*) FROM pg_authid", false},
    };
    for (const Case& c : cases) {
        reader.Exec("BEGIN READ ONLY");
        // SET LOCAL lasts only until the transaction ends, so the ROLLBACK below gives the
        // connection back its own role.
        reader.Exec("SET LOCAL ROLE " + role);
        bool ran = true;
        try {
            reader.Exec(c.Sql);
        } catch (const EDatabaseFailure&) {
            ran = false;
        }
        // After a failed statement PostgreSQL rejects further commands until a rollback, so this
        // also lets the next case's BEGIN run.
        reader.Exec("ROLLBACK");
        EXPECT_EQ(ran, c.Allowed) << c.Sql;
    }
}

// A second statement glued after a ";" to one with values is refused and
// never runs, for reading and for writing alike, on both engines.
class ConfinedValues : public testing::TestWithParam<Backend> {};

TEST_P(ConfinedValues, ASecondStatementAfterOneWithValuesNeverRuns) {
    std::unique_ptr<test::PgScratch> pg;
    test::TempDir dir;
    if (GetParam() == Backend::PostgreSQL) {
        if (!test::PgScratch::Available()) {
            GTEST_SKIP() << test::PgScratch::kSkipReason;
        }
        pg = std::make_unique<test::PgScratch>();
    }
    const std::string where = pg ? pg->Locator() : dir.Folder() + "DEMO.db";
    InitDemoDatabase(where);
    Database db(where);
    // Counts PALNA's rows; it returns -1 only when the count gives no row.
    const auto count = [&] {
        Statement rows(db, "SELECT COUNT(*) FROM PALNA");
        return rows.Step() ? rows.Int(0) : -1;
    };
    const int64_t before = count();
    ASSERT_GT(before, 0);
    struct Case {
        const char* Sql;
        bool Writes;
    } cases[] = {
        {"SELECT NA001 FROM PALNA WHERE NA001 = ?1; DELETE FROM PALNA", false},
        {"SELECT NA001 FROM PALNA WHERE NA001 = ?1;DELETE FROM PALNA;", false},
        {"UPDATE PALNA SET NA002 = ?1 WHERE NA001 = 'none'; DELETE FROM PALNA", true},
    };
    for (const Case& c : cases) {
        try {
            // c.Writes is passed as the fifth argument, so the UPDATE case is built as a writing
            // statement. Construction, binding or stepping may throw; any of these is accepted.
            Database::Confined query(db, c.Sql, {"PALNA"}, std::chrono::milliseconds(2000), c.Writes);
            query.Query().Bind(1, std::string("01"));
            while (query.Step()) {
            }
        } catch (const std::exception&) {
            // Refused, as it should be.
        }
        // An unchanged count shows the DELETE never ran.
        EXPECT_EQ(count(), before) << c.Sql;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfinedValues, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) {
                             // Names the instances "SQLite" and "PostgreSQL" instead of gtest's
                             // numbers.
                             return std::string(info.param == Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

INSTANTIATE_TEST_SUITE_P(Paths, HostileCorpus,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(PathCase{"pvdMain", Path::Main},
                                                          PathCase{"pvdConSave", Path::Schemes},
                                                          PathCase{"pvdColor", Path::Colours},
                                                          PathCase{"pvdF2Win", Path::Lookup},
                                                          PathCase{"counter", Path::Counter})),
                         [](const testing::TestParamInfo<std::tuple<Backend, PathCase>>& info) {
                             // Names such as "SQLite_pvdMain" or "PostgreSQL_counter" come from
                             // the engine and the path's Name.
                             return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
                                    std::get<1>(info.param).Name;
                         });

} // namespace
} // namespace corvane::server
