// The attachment store on either database, in process and over the network:
// files go up and come back whole, revisions stay listed, a document's delete
// takes its attachments along (and only a delete that is saved), an upload
// that does not end leaves nothing, an over-size file is refused before a
// byte is sent, and nobody reaches another company's or program's files.

#include "appserver/AppServer.h"
#include "appserver/AttachmentFiles.h"
#include "appserver/AttachmentStore.h"
#include "appserver/CompanyLogin.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "contracts/AttachmentContract.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/variant/VarElements.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace corvane::server {
namespace {

namespace names = contract::attachments;

enum class Route { InProcess, Network };

std::string Bytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// The demo company (on the parameter's database) and a second company OTHER
// in a file of its own, with a user OU; in DEMO a user NR whose group has no
// right to ROVI18. Over the network every object is bound to its login.
class Attachments : public testing::TestWithParam<std::tuple<Backend, Route>> {
protected:
    void SetUp() override {
        if (std::get<0>(GetParam()) == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            pg = std::make_unique<test::PgScratch>();
        }
        InitDemoDatabase(Path());
        InitDemoDatabase(dir.Folder() + "OTHER.db");
        {
            Database demo(Path());
            demo.Exec("INSERT INTO ADMUSER VALUES ('NR', 'No rights', 'NOGRP', '')");
            // Each test starts without attachments (the demo company has one).
            for (const char* table : {"ATTACH", "ATTACHFILE", "ATTACHDATA"}) {
                demo.Exec(std::string("DELETE FROM ") + table);
            }
            Database other(dir.Folder() + "OTHER.db");
            other.Exec("INSERT INTO ADMCOMPANY VALUES ('OTHER', 'Other', 'OTHER')");
            other.Exec("INSERT INTO ADMUSER VALUES ('OU', 'Other user', 'ADMIN', '')");
        }
        const std::string demo = Path();
        const std::string other = dir.Folder() + "OTHER.db";
        RegisterServerClasses([demo, other](const std::string& name) {
            return name == "DEMO" ? demo : name == "OTHER" ? other : std::string();
        });
        if (std::get<1>(GetParam()) == Route::Network) {
            credentials = std::make_shared<CredentialStore>(CredentialStore::PathIn(dir.Folder()), HashCost::Minimal);
            for (const char* user : {"DS", "OU", "NR"}) {
                credentials->SetPassword(user, kDemoPassword);
            }
            data::GrpcServerOptions options;
            options.CheckLogin = [this](const std::string& user, const std::string& password, const std::string&) {
                credentials->Check(user, password);
            };
            options.OnCreate = [](Dispatch& object, const std::string& user, const std::string& company) {
                BindToLogin(object, user, company);
            };
            network = std::make_unique<data::GrpcServer>(std::move(options));
            network->Start();
        }
    }

    std::string Path() const { return pg ? pg->Locator() : dir.Folder() + "DEMO.db"; }

    // A store made the way the parameter's client makes one, logged in as `user` of `company`.
    DispatchPtr NewStore(const std::string& user = "DS", const std::string& company = "DEMO") {
        if (!network) {
            return CreateOleObject(names::StoreClass);
        }
        data::GrpcClientOptions login;
        login.User = user;
        login.Password = kDemoPassword;
        login.Company = company;
        return data::GrpcRemote::Connect("127.0.0.1", network->Port(), std::string(names::StoreClass), login);
    }
    Variant OpenStore(const std::string& user = "DS", const std::string& company = "DEMO",
                      const std::string& db = "DEMO", const std::string& program = "ROVI18") {
        Variant store(NewStore(user, company));
        const int answer = store.Call(names::Open, {VarArrayOf({user, company, db, program})}).ToInt();
        EXPECT_EQ(answer, kConnectOk) << user << " of " << company;
        return store;
    }

    static int64_t Upload(const Variant& store, const std::string& key, const std::string& name,
                          const std::string& bytes, int64_t replaces = 0) {
        const Variant id = store.Call(names::BeginUpload,
                                      {key, "NA001", name, Variant(static_cast<int64_t>(bytes.size())), Variant(replaces)});
        for (size_t at = 0; at < bytes.size(); at += names::kChunkBytes) {
            store.Call(names::WriteChunk, {id, Variant(bytes.substr(at, names::kChunkBytes))});
        }
        return store.Call(names::EndUpload, {id, AttachmentFiles::Sha256Hex(bytes)}).ToInt64();
    }
    static std::string Download(const Variant& store, int64_t seqNo) {
        const std::vector<Variant> info = VarElements(store.Call(names::FetchInfo, {Variant(seqNo)}));
        std::string bytes;
        for (int chunk = 0; chunk < info.at(2).ToInt(); ++chunk) {
            bytes += VarToStr(store.Call(names::FetchChunk, {Variant(seqNo), Variant(chunk)}));
        }
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), info.at(0).ToInt64());
        EXPECT_EQ(AttachmentFiles::Sha256Hex(bytes), VarToStr(info.at(1)));
        return bytes;
    }
    // The list of a document: "name r<revision> <size>" per row.
    static std::vector<std::string> Listed(const Variant& store, const std::string& key) {
        std::vector<std::string> rows;
        for (const Variant& row : VarElements(store.Call(names::List, {key}))) {
            const std::vector<Variant> columns = VarElements(row);
            rows.push_back(VarToStr(columns[1]) + " r" + VarToStr(columns[7]) + " " + VarToStr(columns[2]));
        }
        return rows;
    }
    int64_t Count(const std::string& sql) {
        Database db(Path());
        Statement statement(db, sql);
        return statement.Step() ? statement.Int(0) : -1;
    }
    // Nothing of the content is left but what the ATTACH rows name.
    void ExpectNoStrayContent() {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE F WHERE NOT EXISTS (SELECT 1 FROM ATTACH A WHERE A.DocID = F.DocID)"), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA D WHERE NOT EXISTS (SELECT 1 FROM ATTACH A WHERE A.DocID = D.DocID)"), 0);
    }

    test::TempDir dir;
    std::unique_ptr<test::PgScratch> pg;
    std::shared_ptr<CredentialStore> credentials;
    std::unique_ptr<data::GrpcServer> network;
};

const std::string kChineseName = "工资 说明's \"final\".docx";

TEST_P(Attachments, FilesGoUpComeBackWholeAndKeepTheirRevisions) {
    const Variant store = OpenStore();
    const std::string large = Bytes(30u << 20, 1);
    const std::string chinese = Bytes(1000, 2);
    const int64_t largeSeq = Upload(store, "01", "payroll.bin", large);
    const int64_t chineseSeq = Upload(store, "01", kChineseName, chinese);
    const int64_t emptySeq = Upload(store, "01", "empty.txt", "");
    EXPECT_EQ(Listed(store, "01"), (std::vector<std::string>{"empty.txt r1 0", "payroll.bin r1 31457280",
                                                             kChineseName + " r1 1000"}));
    EXPECT_EQ(Download(store, largeSeq), large);
    EXPECT_EQ(Download(store, chineseSeq), chinese);
    EXPECT_EQ(Download(store, emptySeq), "");

    // A new revision keeps the file's name; the older one stays listed and readable.
    const std::string second = Bytes(5000, 3);
    const int64_t revised = Upload(store, "01", "payroll-v2.bin", second, largeSeq);
    EXPECT_EQ(Listed(store, "01"), (std::vector<std::string>{"empty.txt r1 0", "payroll.bin r1 31457280",
                                                             "payroll.bin r2 5000", kChineseName + " r1 1000"}));
    EXPECT_EQ(Download(store, revised), second);
    EXPECT_EQ(Download(store, largeSeq), large);

    store.Call(names::Remove, {Variant(emptySeq)});
    EXPECT_EQ(Listed(store, "01").size(), 3u);
    EXPECT_THROW(store.Call(names::FetchInfo, {Variant(emptySeq)}), EOleError);
    EXPECT_THROW(store.Call(names::Remove, {Variant(emptySeq)}), EOleError);
    EXPECT_EQ(VarElements(store.Call(names::Keys)).size(), 1u);
    ExpectNoStrayContent();
}

TEST_P(Attachments, BadUploadsAreRefusedWithAReasonAndLeaveNothing) {
    const Variant store = OpenStore();
    Upload(store, "01", "same.txt", "first");
    const std::string longName = std::string(251, 'n') + ".txt";
    ASSERT_EQ(longName.size(), 255u);
    EXPECT_NO_THROW(Upload(store, "01", longName, "long"));
    struct Case {
        const char* What;
        std::string Key, Name;
        int64_t Size;
        const char* Reason;
    };
    const Case cases[] = {
        {"a name of 256 bytes", "01", longName + "x", 1, "longer than 255 bytes"},
        {"an empty name", "01", "  ", 1, "no name"},
        {"a name with a folder", "01", "../x.txt", 1, "folder separator"},
        {"a second file of the same name", "01", "same.txt", 6, "replace it with a new revision"},
        {"a document without key", "", "new.txt", 1, "save it before"},
        {"a negative size", "01", "minus.txt", -1, "at most"},
    };
    for (const Case& c : cases) {
        try {
            store.Call(names::BeginUpload, {c.Key, "NA001", c.Name, Variant(c.Size), Variant(0)});
            ADD_FAILURE() << c.What << " was taken";
        } catch (const EOleError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << c.What << ": " << error.what();
        }
    }
    // Bytes other than the ones announced: too many, too few, or another SHA-256.
    const auto broken = [&](const std::string& sent, int64_t announced, const std::string& sha) {
        const Variant id = store.Call(names::BeginUpload, {"01", "NA001", "broken.bin", Variant(announced), Variant(0)});
        try {
            store.Call(names::WriteChunk, {id, Variant(sent)});
            store.Call(names::EndUpload, {id, sha});
            return std::string("kept");
        } catch (const EOleError& error) {
            return std::string(error.what());
        }
    };
    EXPECT_NE(broken("abcdef", 3, AttachmentFiles::Sha256Hex("abcdef")).find("more than it announced"), std::string::npos);
    EXPECT_NE(broken("abc", 6, AttachmentFiles::Sha256Hex("abc")).find("3 of its 6 bytes"), std::string::npos);
    EXPECT_NE(broken("abc", 3, AttachmentFiles::Sha256Hex("abd")).find("SHA-256"), std::string::npos);
    EXPECT_EQ(Listed(store, "01").size(), 2u);
    ExpectNoStrayContent();
}

TEST_P(Attachments, AnOverSizeFileIsRefusedBeforeAByteIsSent) {
    const test::ScopedEnv limit("CORVANE_ATTACHMENT_LIMIT_MB", "1");
    const Variant store = OpenStore();
    const std::vector<Variant> limits = VarElements(store.Call(names::Limits));
    EXPECT_EQ(limits.at(0).ToInt64(), int64_t(1) << 20);
    try {
        store.Call(names::BeginUpload, {"01", "NA001", "big.bin", Variant((int64_t(1) << 20) + 1), Variant(0)});
        ADD_FAILURE() << "an over-size file was taken";
    } catch (const EOleError& error) {
        EXPECT_NE(std::string(error.what()).find("at most 1048576 bytes"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE"), 0);
    EXPECT_NO_THROW(Upload(store, "01", "exact.bin", Bytes(1u << 20, 4)));
}

TEST_P(Attachments, AnUploadThatDoesNotEndLeavesNothing) {
    const std::string bytes = Bytes(9u << 20, 5);
    const auto startUpload = [&](const Variant& store) {
        const Variant id = store.Call(names::BeginUpload,
                                      {"01", "NA001", "cut.bin", Variant(static_cast<int64_t>(bytes.size())), Variant(0)});
        store.Call(names::WriteChunk, {id, Variant(bytes.substr(0, names::kChunkBytes))});
        return id;
    };
    {
        // Cancelled by the user.
        const Variant store = OpenStore();
        store.Call(names::CancelUpload, {startUpload(store)});
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA"), 0);
    }
    {
        // The client goes away in the middle: its store is released.
        const Variant store = OpenStore();
        startUpload(store);
        EXPECT_GT(Count("SELECT COUNT(*) FROM ATTACHDATA"), 0);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE"), 0);
    {
        // The server stops in the middle: what it left is swept once it is old enough.
        Database db(Path());
        AttachmentFiles files(db);
        const std::string docId = files.BeginFile(100);
        files.WriteChunk(docId, 0, "half");
        db.Exec("UPDATE ATTACHFILE SET Touched = Touched - 7200");
        const std::string fresh = files.BeginFile(100);
        OpenStore();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE"), 1) << "only the upload still running is left";
        files.DiscardFile(fresh);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA"), 0);
    EXPECT_EQ(Listed(OpenStore(), "01").size(), 0u);
}

// Uploads that never end cannot fill the disk: what they announced counts
// against a bound per user (twice the largest file) and one in all (eight
// times); a session that ends frees its upload, and an upload whose client
// went away is given up when room is wanted.
TEST_P(Attachments, UnfinishedUploadsAreBoundedPerUserAndInAllAndFreedWithTheirSession) {
    const test::ScopedEnv limit("CORVANE_ATTACHMENT_LIMIT_MB", std::string("1"));
    const int64_t megabyte = 1 << 20;
    {
        Database demo(Path());
        for (const char* user : {"U1", "U2", "U3", "U4"}) {
            demo.Exec(std::string("INSERT INTO ADMUSER VALUES ('") + user + "', 'Uploader', 'ADMIN', '')");
            if (credentials) {
                credentials->SetPassword(user, kDemoPassword);
            }
        }
    }
    const auto begin = [&](const Variant& store, const std::string& name) {
        return store.Call(names::BeginUpload, {"01", "NA001", name, Variant(megabyte), Variant(0)});
    };
    const auto refusal = [&](const Variant& store, const std::string& name) {
        try {
            begin(store, name);
            return std::string("started");
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    };
    // DS has two uploads under way; a third is refused.
    Variant first = OpenStore();
    const Variant second = OpenStore();
    const Variant third = OpenStore();
    const std::string firstId = VarToStr(begin(first, "a.bin"));
    first.Call(names::WriteChunk, {Variant(firstId), Variant(Bytes(1000, 1))});
    begin(second, "b.bin");
    EXPECT_NE(refusal(third, "c.bin").find("a user may have at most 2.0 MB"), std::string::npos)
        << refusal(third, "c.bin");
    // Three more users fill what all may hold; a fifth is refused.
    std::vector<std::pair<Variant, std::string>> others;
    for (const char* user : {"U1", "U2", "U3"}) {
        for (const char* name : {"x.bin", "y.bin"}) {
            const Variant store = OpenStore(user);
            others.emplace_back(store, VarToStr(begin(store, name)));
        }
    }
    const Variant late = OpenStore("U4");
    EXPECT_NE(refusal(late, "late.bin").find("at most 8.0 MB at once"), std::string::npos) << refusal(late, "late.bin");
    // DS's first session ends: its upload and its chunks are gone, and there is room again.
    first = Variant();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID = '" + firstId + "'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE WHERE DocID = '" + firstId + "'"), 0);
    EXPECT_EQ(refusal(late, "late.bin"), "started");
    // U1's client went away: nothing came for minutes. Its uploads make room when it is wanted.
    EXPECT_NE(refusal(third, "c.bin").find("at most 8.0 MB at once"), std::string::npos);
    {
        Database demo(Path());
        demo.Exec("UPDATE ATTACHFILE SET Touched = Touched - 600 WHERE Uploader = 'U1'");
    }
    EXPECT_EQ(refusal(third, "c.bin"), "started");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE WHERE Uploader = 'U1'"), 0);
    try {
        others.front().first.Call(names::WriteChunk, {Variant(others.front().second), Variant(Bytes(10, 2))});
        ADD_FAILURE() << "a given-up upload took a chunk";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("no longer there"), std::string::npos) << error.what();
    }
}

TEST_P(Attachments, NobodyReachesAnotherCompanysOrProgramsFiles) {
    const Variant store = OpenStore();
    const int64_t seq = Upload(store, "01", "secret.txt", "secret of DEMO");
    const bool networked = std::get<1>(GetParam()) == Route::Network;
    struct Case {
        const char* What;
        std::string User, Company, Db, Program;
        int Answer;
    };
    const Case cases[] = {
        {"a user of another company names DEMO", "OU", "DEMO", "DEMO", "ROVI18",
         networked ? kNotTheLoginUser : kUnknownUser},
        {"a user of another company names its own company on DEMO's database", "OU", "OTHER", "DEMO", "ROVI18",
         kUnknownUser},
        {"a user whose group may not open the program", "NR", "DEMO", "DEMO", "ROVI18", names::kProgramNotAllowed},
        {"a program the user may not open", "DS", "DEMO", "DEMO", "ROVR18", names::kProgramNotAllowed},
    };
    for (const Case& c : cases) {
        Variant other(NewStore(c.User, c.User == "OU" ? "OTHER" : "DEMO"));
        EXPECT_EQ(other.Call(names::Open, {VarArrayOf({c.User, c.Company, c.Db, c.Program})}).ToInt(), c.Answer) << c.What;
        EXPECT_THROW(other.Call(names::List, {"01"}), EOleError) << c.What;
        EXPECT_THROW(other.Call(names::FetchChunk, {Variant(seq), Variant(0)}), EOleError) << c.What;
        EXPECT_THROW(other.Call(names::Remove, {Variant(seq)}), EOleError) << c.What;
    }
    // The other company's own store lists nothing of DEMO's.
    const Variant theirs = OpenStore("OU", "OTHER", "OTHER");
    EXPECT_TRUE(theirs.Call(names::List, {"01"}).IsEmptyOrNull());
    EXPECT_THROW(theirs.Call(names::FetchInfo, {Variant(seq)}), EOleError);
    EXPECT_EQ(Listed(store, "01").size(), 1u);
}

// Client SQL may write ATTACH rows, but a row naming the file of another program or company reaches
// nothing of it: it is not listed, not fetched, and removing it or its document leaves the file.
TEST_P(Attachments, ARowWrittenByClientSqlReachesNoFileOfAnother) {
    const Variant store = OpenStore();
    const int64_t victim = Upload(store, "01", "payroll.txt", "salaries of 01");
    {
        Database db(Path());
        db.Exec("INSERT INTO ADMRIGHT (SUBJECT, PROGRAM, EX_POWER, POWER_DATA) VALUES ('ADMIN', 'ROVI20', '1FF', '')");
        db.Exec("INSERT INTO ATTACH (Parent, KeyValues, CompanyID, UserID, SeqNo, FileName, DocID, Revision) "
                "SELECT 'ROVI20', '01', 'DEMO', 'DS', 1, 'stolen.txt', DocID, 1 FROM ATTACH WHERE Parent = 'ROVI18'");
    }
    const Variant other = OpenStore("DS", "DEMO", "DEMO", "ROVI20");
    EXPECT_TRUE(other.Call(names::List, {"01"}).IsEmptyOrNull());
    EXPECT_THROW(other.Call(names::FetchChunk, {Variant(int64_t(1)), Variant(0)}), EOleError);
    other.Call(names::Remove, {Variant(int64_t(1))});
    {
        Database db(Path());
        AttachmentFiles files(db);
        db.Exec("INSERT INTO ATTACH (Parent, KeyValues, CompanyID, UserID, SeqNo, FileName, DocID, Revision) "
                "SELECT 'ROVI20', '02', 'DEMO', 'DS', 2, 'stolen.txt', DocID, 1 FROM ATTACH WHERE Parent = 'ROVI18'");
        files.RemoveDocument({"ROVI20", "DEMO"}, "02");
        files.SweepAbandoned(std::chrono::seconds(0));
    }
    EXPECT_EQ(Download(store, victim), "salaries of 01");
}

// Deletes the document with key `key` through the program's provider; answers the rows refused.
int DeleteDocument(const std::string& key, const std::function<void(Database&)>& before = {}) {
    auto server = std::static_pointer_cast<AppServer>(CreateOleObject("VOVIR01U.Class1"));
    EXPECT_EQ(server->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false})), kConnectOk);
    data::ClientDataSet master("cdsMain");
    master.SetRemoteServer(server);
    master.SetProviderName("pvdMain");
    master.DataRequest(VarArrayOf({Variant("NA001=" + QuotedSql(key)), ""}));
    master.Open();
    EXPECT_EQ(master.RecordCount(), 1);
    master.Delete();
    if (before) {
        before(*server->CompanyDatabase());
    }
    return master.ApplyUpdates(0);
}

TEST_P(Attachments, ADocumentsDeleteTakesItsAttachmentsAndOnlyASavedOne) {
    if (std::get<1>(GetParam()) == Route::Network) {
        GTEST_SKIP() << "the provider's delete runs in the server alike on either route";
    }
    {
        Database db(Path());
        // A document whose key holds a quote, and one whose key only starts like it.
        db.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('''', 'quote', 0)");
        db.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('''''', 'quotes', 0)");
    }
    const Variant store = OpenStore();
    for (const char* key : {"01", "02", "'", "''"}) {
        Upload(store, key, "a.txt", std::string("file of ") + key);
        Upload(store, key, "b.txt", std::string("second of ") + key);
    }
    // A delete refused (the record changed meanwhile) removes nothing.
    EXPECT_EQ(DeleteDocument("02", [](Database& db) { db.Exec("UPDATE PALNA SET FLAG = 7 WHERE NA001 = '02'"); }), 1);
    EXPECT_EQ(Listed(store, "02").size(), 2u);
    // A delete saved takes the document's rows and content, and no other document's.
    EXPECT_EQ(DeleteDocument("'"), 0);
    EXPECT_EQ(Listed(store, "'").size(), 0u);
    for (const char* key : {"01", "02", "''"}) {
        EXPECT_EQ(Listed(store, key).size(), 2u) << key;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE"), 6);
    ExpectNoStrayContent();
    // Rows a client removed with SQL leave their content to the next sweep.
    {
        Database db(Path());
        db.Exec("DELETE FROM ATTACH WHERE KeyValues = '01'");
    }
    OpenStore();
    ExpectNoStrayContent();
}

TEST_P(Attachments, ClientSqlReadsTheRowsButNeverTheContent) {
    const Variant store = OpenStore();
    Upload(store, "01", "a.txt", "content");
    Database db(Path());
    // Client SQL reads attachment rows of the programs a session's user may open (as the host's session scopes it).
    db.ScopeRows({"DEMO", {"ROVI18"}});
    const std::set<std::string> readable = {"ATTACH"};
    {
        Database::Confined rows(db, "SELECT KeyValues FROM ATTACH WHERE Parent = 'ROVI18'", readable,
                                std::chrono::seconds(5));
        ASSERT_TRUE(rows.Step());
        EXPECT_EQ(rows.Query().Text(0), "01");
    }
    for (const char* sql : {"SELECT Data FROM ATTACHDATA", "SELECT Sha256 FROM ATTACHFILE",
                            "SELECT (SELECT COUNT(*) FROM ATTACHDATA) FROM ATTACH"}) {
        EXPECT_THROW(
            {
                Database::Confined read(db, sql, readable, std::chrono::seconds(5));
                read.Step();
            },
            std::exception)
            << sql;
    }
}

std::string ParamName(const testing::TestParamInfo<std::tuple<Backend, Route>>& info) {
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(info.param) == Route::InProcess ? "InProcess" : "Network");
}

INSTANTIATE_TEST_SUITE_P(Routes, Attachments,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(Route::InProcess, Route::Network)),
                         ParamName);

} // namespace
} // namespace corvane::server
