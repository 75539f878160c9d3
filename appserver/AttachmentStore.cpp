/*
 * Serves one client's attachment calls over a dispatch object. Open checks the login and program
 * and then holds one database connection, one AttachmentFiles and the owner (program in upper
 * case, company) that every later call passes down. An upload runs BeginUpload, then WriteChunk
 * for each chunk in order, then EndUpload or CancelUpload; the store holds at most one upload at a
 * time in m_upload, and starting another, reopening or destroying the store discards it. Downloads
 * call FetchInfo once and then FetchChunk for each chunk, sharing the row cached in m_fetched.
 */
#include "appserver/AttachmentStore.h"

#include "appserver/CompanyLogin.h"
#include "appserver/Database.h"
#include "contracts/AttachmentContract.h"
#include "platform/sys/Sha256.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"


namespace corvane::server {

namespace names = contract::attachments;

namespace {

// An upload untouched this long is taken for abandoned by the next store that
// opens or starts an upload: every call has a deadline of a minute, so its
// client has gone (its session may live on for half an hour; its space does not).
constexpr std::chrono::seconds kAbandonedAfter{3 * 60};

} // namespace

// The file being uploaded: where its chunks go and the SHA-256 of what came so far.
struct AttachmentStore::Upload {
    std::string DocID;
    AttachmentAddition Addition;
    // The size BeginUpload accepted; WriteChunk refuses any chunk that would take Received past
    // it.
    int64_t Size = 0;
    int64_t Received = 0;
    // The number the next chunk is stored under, so chunks are numbered by the order they arrive,
    // from 0.
    int NextChunk = 0;
    Sha256 Digest;
};

AttachmentStore::AttachmentStore(DatabaseResolver resolver)
    : DispatchObject(std::string(names::StoreClass)), m_resolver(std::move(resolver)) {
    const auto text = [](const Args& args, size_t i) { return VarToStr(ArgAt(args, i)); };
    // An empty or null argument reads as 0, so a client that leaves out `replaces` adds a new file
    // rather than a revision.
    const auto number = [](const Args& args, size_t i) {
        const Variant& value = ArgAt(args, i);
        return value.IsEmptyOrNull() ? int64_t(0) : static_cast<int64_t>(value.ToInt64());
    };
    DefineMethod(names::Open, [this](Args& args) {
        // The first argument is one array of four texts, in this order: user, company, database,
        // program.
        const std::vector<Variant> login = VarElements(ArgAt(args, 0));
        if (login.size() < 4) {
            throw EOleError("Open needs [user, company, database, program]");
        }
        return Variant(Open(VarToStr(login[0]), VarToStr(login[1]), VarToStr(login[2]), VarToStr(login[3])));
    });
    DefineMethod(names::List, [this, text](Args& args) { return List(text(args, 0)); });
    DefineMethod(names::Keys, [this](Args&) { return Keys(); });
    // Answers a two-element array: the largest file in bytes, then the chunk size WriteChunk
    // accepts.
    DefineMethod(names::Limits, [](Args&) {
        return VarArrayOf({Variant(AttachmentFiles::LargestFile()), Variant(names::kChunkBytes)});
    });
    DefineMethod(names::BeginUpload, [this, text, number](Args& args) {
        return Variant(BeginUpload(text(args, 0), text(args, 1), text(args, 2), number(args, 3), number(args, 4)));
    });
    DefineMethod(names::WriteChunk, [this, text](Args& args) {
        WriteChunk(text(args, 0), text(args, 1));
        return Variant();
    });
    DefineMethod(names::EndUpload, [this, text](Args& args) { return Variant(EndUpload(text(args, 0), text(args, 1))); });
    DefineMethod(names::CancelUpload, [this, text](Args& args) {
        CancelUpload(text(args, 0));
        return Variant();
    });
    DefineMethod(names::FetchInfo, [this, number](Args& args) { return FetchInfo(number(args, 0)); });
    DefineMethod(names::FetchChunk, [this, number](Args& args) {
        return Variant(FetchChunk(number(args, 0), static_cast<int>(number(args, 1))));
    });
    DefineMethod(names::Remove, [this, number](Args& args) {
        Remove(number(args, 0));
        return Variant();
    });
}

AttachmentStore::~AttachmentStore() {
    // A destructor must not throw, so a failed discard is left for the next sweep.
    try {
        DiscardPending();
    } catch (const std::exception&) {
        // The next store that opens sweeps what is left of it.
    }
}

void AttachmentStore::DiscardPending() {
    if (m_upload && m_files) {
        const std::string docId = m_upload->DocID;
        // The upload is forgotten before DiscardFile runs, so if DiscardFile throws the store
        // still holds no upload that points at a half-removed file.
        m_upload.reset();
        m_files->DiscardFile(docId);
    }
    m_upload.reset();
}

int AttachmentStore::Open(const std::string& user, const std::string& company, const std::string& dbName,
                          const std::string& program) {
    // Everything from a previous Open is dropped first, so a refused Open leaves the store closed
    // and Files() throws until an Open succeeds.
    DiscardPending();
    m_files.reset();
    m_db.reset();
    m_fetched.reset();
    ConnectResult problem = kConnectOk;
    // Also passes the user and company set by RestrictToLogin; on failure `problem` carries the
    // code that Open returns.
    auto db = OpenCompanyDatabase(m_resolver, user, company, dbName, m_loginUser, m_loginCompany, problem);
    if (!db) {
        return problem;
    }
    // The user may open the program: a right of the user or of the user's group for it.
    if (!UserMayOpenProgram(*db, user, program)) {
        return names::kProgramNotAllowed;
    }
    m_db = std::move(db);
    if (m_db->Kind() == Backend::SQLite) {
        // A file arrives in chunks of several megabytes: this connection leaves the log's copying
        // into the database to larger steps than a chunk, instead of one after nearly every chunk.
        m_db->Exec("PRAGMA wal_autocheckpoint=16384");
    }
    m_files = std::make_unique<AttachmentFiles>(*m_db);
    // Incomplete files idle for kAbandonedAfter are removed on every successful Open.
    m_files->SweepAbandoned(kAbandonedAfter);
    m_owner = {UpperCase(program), company};
    m_user = user;
    return kConnectOk;
}

AttachmentFiles& AttachmentStore::Files() {
    if (!m_files) {
        throw EOleError("The attachment store is not open: call Open first");
    }
    return *m_files;
}

Variant AttachmentStore::List(const std::string& key) {
    std::vector<Variant> rows;
    for (const AttachmentRow& row : Files().List(m_owner, key)) {
        rows.push_back(VarArrayOf({Variant(row.SeqNo), Variant(row.FileName), Variant(row.Size), Variant(row.Type),
                                   Variant(row.UserID), Variant(row.AddDate), Variant(row.AddTime),
                                   Variant(row.Revision)}));
    }
    // A document with no attachments answers an empty Variant, not an empty array; each row is an
    // eight-element array.
    return rows.empty() ? Variant() : VarArrayOf(rows);
}

Variant AttachmentStore::Keys() {
    std::vector<Variant> keys;
    for (const std::string& key : Files().Keys(m_owner)) {
        keys.emplace_back(key);
    }
    return keys.empty() ? Variant() : VarArrayOf(keys);
}

std::string AttachmentStore::BeginUpload(const std::string& key, const std::string& keyFields,
                                         const std::string& fileName, int64_t size, int64_t replaces) {
    AttachmentFiles& files = Files();
    // Files() runs first, so a closed store throws before a pending upload is touched; any earlier
    // upload is then discarded, since only one may be pending.
    DiscardPending();
    if (Trim(key).empty()) {
        throw EOleError("The document has no key: save it before adding attachments");
    }
    if (const std::string problem = AttachmentFiles::NameProblem(fileName); !problem.empty()) {
        throw EOleError(problem);
    }
    const int64_t largest = AttachmentFiles::LargestFile();
    if (size < 0 || size > largest) {
        throw EOleError("The file \"" + fileName + "\" has " + std::to_string(size) +
                        " bytes; the server keeps files of at most " + std::to_string(largest) + " bytes");
    }
    // A revision must name a row of the same document; a new file must not share a name with any
    // file of the document. For example, adding "plan.pdf" with replaces 0 to a document that
    // already lists "plan.pdf" is refused.
    if (replaces != 0) {
        const std::optional<AttachmentRow> replaced = files.Find(m_owner, replaces);
        if (!replaced || replaced->KeyValues != key) {
            throw EOleError("The attachment to be replaced is no longer there");
        }
    } else {
        for (const AttachmentRow& row : files.List(m_owner, key)) {
            if (row.FileName == fileName) {
                throw EOleError("The document already has a file named \"" + fileName +
                                "\"; replace it with a new revision instead");
            }
        }
    }
    auto upload = std::make_unique<Upload>();
    upload->Addition = {key, keyFields, fileName, m_user, replaces};
    upload->Size = size;
    // Uploads whose clients went away make room before the bounds are looked at.
    files.SweepAbandoned(kAbandonedAfter);
    try {
        upload->DocID = files.BeginFile(size, m_owner.Company, m_user);
    } catch (const Exception& refused) {
        throw EOleError(refused.what());
    }
    // m_upload is set only after BeginFile succeeds, so a refused upload leaves nothing to
    // discard.
    m_upload = std::move(upload);
    return m_upload->DocID;
}

void AttachmentStore::WriteChunk(const std::string& uploadId, const std::string& bytes) {
    AttachmentFiles& files = Files();
    if (!m_upload || m_upload->DocID != uploadId) {
        throw EOleError("No such upload: it was cancelled or has ended");
    }
    // A chunk that is too large, or that would take the total past the announced size, discards
    // the whole upload. For example, Size 10, Received 8 and a 3-byte chunk give 11 > 10.
    if (bytes.size() > static_cast<size_t>(names::kChunkBytes) ||
        m_upload->Received + static_cast<int64_t>(bytes.size()) > m_upload->Size) {
        DiscardPending();
        throw EOleError("The upload sent more than it announced; it was discarded");
    }
    // The chunk is stored before the digest and counters move, so a failed store leaves Received
    // and NextChunk as they were.
    files.WriteChunk(uploadId, m_upload->NextChunk, bytes);
    m_upload->Digest.Add(bytes);
    m_upload->Received += static_cast<int64_t>(bytes.size());
    ++m_upload->NextChunk;
}

int64_t AttachmentStore::EndUpload(const std::string& uploadId, const std::string& sha256) {
    AttachmentFiles& files = Files();
    if (!m_upload || m_upload->DocID != uploadId) {
        throw EOleError("No such upload: it was cancelled or has ended");
    }
    const std::string received = m_upload->Digest.HexDigest();
    // The comparison trims the client's text and ignores case. The digest of the bytes that
    // actually arrived, not the client's text, goes to FinishFile.
    if (!SameText(received, Trim(sha256))) {
        DiscardPending();
        throw EOleError("The file arrived changed (its SHA-256 differs from the one sent); it was not kept");
    }
    try {
        const int64_t seqNo = files.FinishFile(uploadId, received, m_owner, m_upload->Addition);
        // The file is complete now, so the upload is forgotten without being discarded.
        m_upload.reset();
        return seqNo;
    } catch (const std::exception& error) {
        DiscardPending();
        throw EOleError(error.what());
    }
}

void AttachmentStore::CancelUpload(const std::string& uploadId) {
    // An unknown or finished upload ID is ignored, so cancelling twice is harmless.
    if (m_upload && m_upload->DocID == uploadId) {
        DiscardPending();
    }
}

// The row is looked up only when the cached row is for another SeqNo; a missing row also clears
// the cache.
const AttachmentRow& AttachmentStore::Fetched(int64_t seqNo) {
    if (!m_fetched || m_fetched->SeqNo != seqNo) {
        const std::optional<AttachmentRow> row = Files().Find(m_owner, seqNo);
        if (!row) {
            m_fetched.reset();
            throw EOleError("The attachment is no longer there; another user may have deleted it");
        }
        m_fetched = std::make_unique<AttachmentRow>(*row);
    }
    return *m_fetched;
}

Variant AttachmentStore::FetchInfo(int64_t seqNo) {
    // The cache is cleared so each download starts from the current row, which may have been
    // replaced or removed since the last fetch.
    m_fetched.reset();
    const AttachmentRow& row = Fetched(seqNo);
    // Answers [size, SHA-256, chunk count, file name]; the client reads chunks 0 to count - 1 with
    // FetchChunk.
    return VarArrayOf({Variant(row.Size), Variant(row.Sha256), Variant(Files().ChunkCount(row.DocID)),
                       Variant(row.FileName)});
}

std::string AttachmentStore::FetchChunk(int64_t seqNo, int chunkNo) {
    const AttachmentRow& row = Fetched(seqNo);
    return Files().ReadChunk(row.DocID, chunkNo);
}

void AttachmentStore::Remove(int64_t seqNo) {
    // The cache is cleared so a later FetchChunk for this SeqNo looks the row up again instead of
    // using the removed one.
    m_fetched.reset();
    if (!Files().Remove(m_owner, seqNo)) {
        throw EOleError("The attachment is no longer there; another user may have deleted it");
    }
}

void RegisterAttachmentStoreClass(DatabaseResolver resolver) {
    // Each object made gets its own store and its own copy of the resolver.
    RegisterOleObject(names::StoreClass, [resolver] { return std::make_shared<AttachmentStore>(resolver); });
}

} // namespace corvane::server
