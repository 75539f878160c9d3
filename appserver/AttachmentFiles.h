// The files kept with documents in a company database: ATTACH rows (one per
// revision of a file, columns as the windows and the query window know them)
// and the content in two tables of the server's own, which client SQL cannot
// read: ATTACHFILE (a file's size, its SHA-256, whether its upload ended and
// the program and company it belongs to) and ATTACHDATA (its bytes in chunks).
// A row reaches a file only when both name the same program and company, so
// an ATTACH row that client SQL wrote naming another's file reaches nothing.
//
// A file is written chunk by chunk while its ATTACH row does not exist yet;
// the row is added, in one transaction with the file being marked complete,
// only when the whole file arrived and its SHA-256 is the one the client
// computed. An upload that ends any other way (cancelled, the client gone,
// the server stopped) leaves an incomplete file that nobody lists and that
// DiscardUpload or the next SweepAbandoned removes. Content whose ATTACH rows
// are gone (removed by client SQL) is swept the same way.
//
// Unfinished uploads are bounded: the sizes their senders announced count
// from the start, per user of a company and in all (UnfinishedBounds), so
// that nobody fills the disk with uploads that never end.
//
// Every statement binds its values: a key or a file name holding quotes
// never reaches rows of another key.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

// Where the rows of one program's documents of one company are.
struct AttachmentOwner {
    std::string Program;
    std::string Company;
};

struct AttachmentRow {
    int64_t SeqNo = 0;
    std::string KeyValues;
    std::string FileName;
    std::string Type;
    std::string UserID;
    std::string AddDate; // YYYYMMDD
    std::string AddTime; // HH:MM:SS
    int Revision = 1;
    int64_t Size = 0;
    std::string DocID;
    std::string Sha256;
};

// What a finished upload becomes: a new file of the document, or the next
// revision of the file `Replaces` names (which keeps its name).
struct AttachmentAddition {
    std::string KeyValues;
    std::string KeyFields;
    std::string FileName;
    std::string UserID;
    int64_t Replaces = 0;
};

class AttachmentFiles {
public:
    // Creates the tables when the database lacks them.
    explicit AttachmentFiles(Database& db);

    // The largest file a server takes: $CORVANE_ATTACHMENT_LIMIT_MB, else
    // "LargestAttachmentMB" of section "Attachments" of the server
    // configuration, else 100 MB.
    static int64_t LargestFile();
    // A file name the store takes: not empty, at most 255 bytes, no folder
    // separator or control character. Empty when it is good, else why not.
    static std::string NameProblem(const std::string& fileName);

    // The rows of one document, by file name and revision.
    std::vector<AttachmentRow> List(const AttachmentOwner& owner, const std::string& keyValues);
    // The distinct keys of the owner's documents that have attachments, sorted.
    std::vector<std::string> Keys(const AttachmentOwner& owner);
    std::optional<AttachmentRow> Find(const AttachmentOwner& owner, int64_t seqNo);

    // What unfinished uploads may announce at once: those of one user of a
    // company (twice the largest file), and those of everybody (eight times).
    struct UnfinishedBounds {
        int64_t PerUser = 0;
        int64_t InAll = 0;
    };
    static UnfinishedBounds Unfinished();

    // A new incomplete file of `size` bytes that `user` of `company` sends;
    // answers its DocID. Throws, with the reason, when it would take the
    // user's or everybody's unfinished uploads past their bounds.
    std::string BeginFile(int64_t size, const std::string& company = {}, const std::string& user = {});
    // Appends the next chunk (numbered from 0) of an incomplete file.
    void WriteChunk(const std::string& docId, int chunkNo, const std::string& bytes);
    // Completes the file and adds its row; throws when the bytes written are
    // not the size announced or not the SHA-256 given. Answers the row's SeqNo.
    int64_t FinishFile(const std::string& docId, const std::string& sha256, const AttachmentOwner& owner,
                       const AttachmentAddition& addition);
    // Removes an incomplete file and its chunks (nothing when it is complete).
    void DiscardFile(const std::string& docId);

    std::string ReadChunk(const std::string& docId, int chunkNo);
    int ChunkCount(const std::string& docId);

    // Removes one row and its content.
    bool Remove(const AttachmentOwner& owner, int64_t seqNo);
    // Removes every row of a document and its content; runs inside the
    // caller's transaction when there is one. Answers the rows removed.
    int RemoveDocument(const AttachmentOwner& owner, const std::string& keyValues);
    // Removes incomplete files untouched for `age`, and content no row names.
    void SweepAbandoned(std::chrono::seconds age);

    static std::string Sha256Hex(const std::string& bytes);

private:
    Database& m_db;
};

} // namespace corvane::server
