// The work center's transfers of attachments when things go wrong: a file over the limit is refused
// before the store hears of it, a file that changes while it is read or a transfer the clerk cancels
// keeps nothing, and a server that stops in the middle of an upload or a download leaves no half file
// on either side.

#include "appserver/AttachmentFiles.h"
#include "appserver/CompanySchema.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "contracts/AttachmentContract.h"
#include "platform/transport/GrpcTransport.h"
#include "workcenter/AttachmentClient.h"
#include "workcenter/DocumentService.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

namespace corvane::host {
namespace {

namespace names = contract::attachments;

// A store that records the members called on it.
class RecordingStore : public Dispatch {
public:
    // Every member forwards to the wrapped store unchanged, and only Invoke records, so Calls
    // lists the invoked member names in the order the client reached them; the tests read it to
    // prove which store members a refused upload never touched.
    explicit RecordingStore(DispatchPtr inner) : m_inner(std::move(inner)) {}
    Variant GetProperty(std::string_view name) override { return m_inner->GetProperty(name); }
    void PutProperty(std::string_view name, const Variant& value) override { m_inner->PutProperty(name, value); }
    Variant Invoke(std::string_view name, std::vector<Variant>& args) override {
        // The name is recorded before forwarding, so a call that throws inside the store still
        // shows up in Calls.
        Calls.emplace_back(name);
        return m_inner->Invoke(name, args);
    }
    bool HasMember(std::string_view name) const override { return m_inner->HasMember(name); }
    // Tests clear this between steps so that it holds only the calls of the step under test.
    std::vector<std::string> Calls;

private:
    DispatchPtr m_inner;
};

// Each test gets a fresh temporary folder holding its own DEMO.db, so uploads from one test never
// reach another.
class AttachmentTransfers : public testing::Test {
protected:
    AttachmentTransfers() {
        server::InitDemoDatabase(dir.Folder() + "DEMO.db");
        // Each test starts without attachments (the demo company has one).
        server::Database demo(dir.Folder() + "DEMO.db");
        // With all three attachment tables emptied, List() starts empty and the row counts that
        // tests take at the end come only from what the test itself stored.
        for (const char* table : {"ATTACH", "ATTACHFILE", "ATTACHDATA"}) {
            demo.Exec(std::string("DELETE FROM ") + table);
        }
        // The server classes are registered over the databases in the temporary folder, so the
        // store objects the tests create work on the DEMO.db prepared just above.
        server::RegisterServerClasses(server::FolderDatabases(dir.Folder()));
    }
    // Writes `size` bytes whose values follow i * 7 + 3 cut to a char (3, 10, 17, ... wrapping
    // past 255), so the content is not one repeated byte. Writing an existing name truncates and
    // rewrites it, which the changed-file test relies on to restore moving.bin. Returns the full
    // path.
    std::string File(const std::string& name, size_t size) {
        const std::string path = dir.Folder() + name;
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>(i * 7 + 3));
        }
        return path;
    }
    // Opens its own connection on each call, so it sees what the server has written. Answers the
    // first column of the first row, or -1 when the query yields no row.
    int64_t Count(const std::string& sql) {
        server::Database db(dir.Folder() + "DEMO.db");
        server::Statement statement(db, sql);
        return statement.Step() ? statement.Int(0) : -1;
    }
    // EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros can only be used in
    // functions returning void; a failed Open is reported and the client is still returned. Every
    // client logs in as DS to DEMO for ROVI18 and is bound to document ("01", "NA001").
    std::unique_ptr<AttachmentClient> Client(DispatchPtr store) {
        auto client = std::make_unique<AttachmentClient>(std::move(store), "936");
        EXPECT_EQ(client->Open("DS", "DEMO", "DEMO", "ROVI18"), 0);
        client->SetDocument("01", "NA001");
        return client;
    }
    test::TempDir dir;
};

TEST_F(AttachmentTransfers, AFileOverTheLimitOrNamedTwiceIsRefusedBeforeTheStoreHearsOfIt) {
    // The limit is 1 MB while this test runs.
    const test::ScopedEnv limit("CORVANE_ATTACHMENT_LIMIT_MB", "1");
    auto store = std::make_shared<RecordingStore>(CreateOleObject(names::StoreClass));
    auto client = Client(store);
    // (1 << 20) + 1 = 1048577 bytes, one byte over the limit; the error text must name this exact
    // size.
    const std::string big = File("big.bin", (1u << 20) + 1);
    try {
        client->Upload(big);
        ADD_FAILURE() << "an over-size file was sent";
    } catch (const EAttachmentError& error) {
        EXPECT_NE(std::string(error.what()).find("1048577"), std::string::npos) << error.what();
    }
    // The first upload of same.txt (10 bytes) succeeds; Calls is then cleared so that only the
    // second attempt's calls are checked.
    client->Upload(File("same.txt", 10));
    store->Calls.clear();
    EXPECT_THROW(client->Upload(File("same.txt", 20)), EAttachmentError);
    // Other members, such as a listing, may be called; only beginning an upload and writing a
    // chunk are forbidden.
    for (const std::string& call : store->Calls) {
        EXPECT_NE(call, names::BeginUpload) << "nothing was begun";
        EXPECT_NE(call, names::WriteChunk) << "no byte was sent";
    }
    // Only the 10-byte same.txt is listed: neither the over-size file nor the second same.txt was
    // kept.
    EXPECT_EQ(client->List().size(), 1u);
}

TEST_F(AttachmentTransfers, AChangedFileOrACancelledTransferKeepsNothing) {
    auto client = Client(CreateOleObject(names::StoreClass));
    // 10u << 20 is 10485760 bytes, more than one chunk, so the progress callback has a chance to
    // run before the transfer ends.
    const std::string path = File("moving.bin", 10u << 20);
    struct Case {
        const char* What;
        // Runs from inside the progress callback while the transfer is still under way; returning
        // false asks for cancellation.
        std::function<bool()> OnFirstChunk; // answers whether the transfer goes on
        bool Cancelled;
    };
    const Case cases[] = {
        {"the file is cut short while it is read",
         [&] {
             // Cuts the 10 MiB file to 100 bytes while the client is reading it.
             std::filesystem::resize_file(path, 100);
             return true;
         },
         false},
        {"the file grows while it is read",
         [&] {
             // Appends another 10 MiB of 'x', which doubles the file while it is being read.
             std::ofstream(path, std::ios::app) << std::string(10u << 20, 'x');
             return true;
         },
         false},
        {"the clerk cancels", [] { return false; }, true},
    };
    for (const Case& c : cases) {
        // The previous case left moving.bin changed, so every case starts from a fresh 10 MiB
        // copy.
        File("moving.bin", 10u << 20);
        bool told = false;
        try {
            // Because of the short-circuit, OnFirstChunk runs only while no more than kChunkBytes
            // are done; any later progress report simply lets the transfer continue.
            client->Upload(path, {}, 0, [&](int64_t done, int64_t) { return done > names::kChunkBytes || c.OnFirstChunk(); });
        } catch (const EAttachmentCancelled&) {
            // A cancellation counts only for the case that cancels, and a changed file must raise
            // EAttachmentError naming moving.bin. If nothing is thrown, told stays false and the
            // case fails.
            told = c.Cancelled;
        } catch (const EAttachmentError& error) {
            told = !c.Cancelled && std::string(error.what()).find("moving.bin") != std::string::npos;
        }
        EXPECT_TRUE(told) << c.What;
        EXPECT_TRUE(client->List().empty()) << c.What;
        // Besides the list being empty, no chunk data may remain in ATTACHDATA.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHDATA"), 0) << c.What;
    }
}

TEST_F(AttachmentTransfers, AServerThatStopsInTheMiddleLeavesNoHalfFile) {
    auto credentials = std::make_shared<server::CredentialStore>(server::CredentialStore::PathIn(dir.Folder()),
                                                                 server::HashCost::Minimal);
    credentials->SetPassword("DS", server::kDemoPassword);
    data::GrpcServerOptions options;
    // Each login is checked against the password set for DS above; the third argument is not used.
    options.CheckLogin = [credentials](const std::string& user, const std::string& password, const std::string&) {
        credentials->Check(user, password);
    };
    // Every object the server creates is bound to the user and company of the login that asked for
    // it.
    options.OnCreate = [](Dispatch& object, const std::string& user, const std::string& company) {
        server::BindToLogin(object, user, company);
    };
    auto network = std::make_unique<data::GrpcServer>(options);
    network->Start();
    // Options.Port is not set, so the port is read back after Start; the restarted server reuses
    // it so connect() keeps working.
    const int port = network->Port();
    data::GrpcClientOptions login;
    login.User = "DS";
    login.Password = server::kDemoPassword;
    login.Company = "DEMO";
    // The deadline bounds every call, so calls to a stopped server fail rather than hang.
    login.Deadline = std::chrono::seconds(5);
    // Each call makes a new remote store for DS on DEMO and passes it through Client(), which
    // opens it and binds the document.
    const auto connect = [&] {
        return Client(data::GrpcRemote::Connect("127.0.0.1", port, std::string(names::StoreClass), login));
    };
    // 12 MiB, large enough that progress is reported before the upload ends.
    const std::string path = File("large.bin", 12u << 20);
    {
        auto client = connect();
        // This 9 MiB upload completes, and its id is used for the download below.
        const int64_t kept = client->Upload(File("kept.bin", 9u << 20));
        // The first progress report stops the server, so the upload breaks partway through and
        // must fail with EAttachmentError.
        EXPECT_THROW(client->Upload(path, {}, 0,
                                    [&](int64_t, int64_t) {
                                        network->Stop();
                                        return true;
                                    }),
                     EAttachmentError);
        // Assigning the new server destroys the stopped one. The lambda copies the same options
        // and pins the port, so the login and object binding stay the same.
        network = std::make_unique<data::GrpcServer>([&] {
            data::GrpcServerOptions again = options;
            again.Port = port;
            return again;
        }());
        network->Start();
        // The store the stopped server held is gone with it, and the next one sweeps what it wrote.
        auto after = connect();
        // Only kept.bin is listed; the interrupted large.bin is not.
        EXPECT_EQ(after->List().size(), 1u);
        const std::string target = dir.Folder() + "fetched.bin";
        // The server is stopped again at the download's first progress report.
        EXPECT_THROW(after->Download(kept, target,
                                     [&](int64_t, int64_t) {
                                         network->Stop();
                                         return true;
                                     }),
                     EAttachmentError);
        EXPECT_FALSE(std::filesystem::exists(target));
        // Neither the target nor its .part file may remain on the client side.
        EXPECT_FALSE(std::filesystem::exists(target + ".part"));
    }
    // The server is dropped before the database is inspected.
    network.reset();
    // No file row is left marked incomplete, and only kept.bin's attachment row remains.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACHFILE WHERE Complete = 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ATTACH"), 1);
}

// The document service checks a managed document out of the same store: its latest revision, or the
// one a numeric version names; a document that is not there, or a user without the right, gets a
// negative answer and no file.
TEST_F(AttachmentTransfers, TheDocumentServiceChecksOutAManagedDocument) {
    auto session = std::make_shared<Session>();
    session->User = "DS";
    session->Company = "DEMO";
    session->DBName = "DEMO";
    // The factory is handed to the service, which can make a new store from it whenever it needs
    // one.
    DocumentService service(session, [] { return CreateOleObject(names::StoreClass); });
    Variant output;
    // The fourth element is the version; empty asks for the latest revision.
    const Variant request = VarArrayOf({"DS", "R", "A001", "", ""});
    EXPECT_EQ(service.CheckOut(request, output), -2) << "no right on the managed documents yet";
    {
        server::Database demo(dir.Folder() + "DEMO.db");
        // After this row DS holds the right, so the same request moves from -2 (no right) to -1
        // (no document).
        demo.Exec("INSERT INTO ADMRIGHT (SUBJECT, PROGRAM, EX_POWER, POWER_DATA) VALUES ('ADMIN', 'DMS', '1FF', '')");
    }
    EXPECT_EQ(service.CheckOut(request, output), -1) << "no such document";
    auto client = std::make_unique<AttachmentClient>(CreateOleObject(names::StoreClass), "936");
    ASSERT_EQ(client->Open("DS", "DEMO", "DEMO", "DMS"), 0);
    client->SetDocument("A001", "DOCUMENT");
    const int64_t first = client->Upload(File("drawing.txt", 100));
    // Passing `first` as the third argument stores drawing-2.txt as the next revision of the first
    // attachment, so the document has revisions of 100 and 200 bytes.
    client->Upload(File("drawing-2.txt", 200), {}, first);
    struct Case {
        const char* Version;
        uintmax_t Size;
    };
    // An empty version and "2" both give the 200-byte revision; "1" gives the 100-byte one.
    for (const Case& c : {Case{"", 200}, Case{"1", 100}, Case{"2", 200}}) {
        ASSERT_EQ(service.CheckOut(VarArrayOf({"DS", "R", "A001", c.Version, ""}), output), 0) << c.Version;
        // The checked-out file's path is the first element of the output array.
        const std::string path = VarToStr(output.At(output.LowBound()));
        EXPECT_EQ(std::filesystem::file_size(path), c.Size) << c.Version;
    }
    // There are only two revisions, so version 3 is not there.
    EXPECT_EQ(service.CheckOut(VarArrayOf({"DS", "R", "A001", "3", ""}), output), -1);
}

} // namespace
} // namespace corvane::host
