/*
 * Keeps attachment files inside the company database, split into numbered chunks, together with
 * the per-document rows that list them. An upload starts with BeginFile, which checks the
 * unfinished-upload quotas and creates an incomplete ATTACHFILE row under a new DocID. WriteChunk
 * then stores each part. FinishFile checks the byte count and adds the ATTACH row with its
 * revision and SeqNo; DiscardFile drops the upload instead. Readers find rows with List or Find
 * and fetch content with ChunkCount and ReadChunk. An ATTACH row reaches its content only through
 * a join on DocID, CompanyID and Parent, and Remove, RemoveDocument and SweepAbandoned delete
 * along that same link.
 */
#include "appserver/AttachmentFiles.h"

#include "appserver/Database.h"
#include "contracts/AttachmentContract.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/Sha256.h"
#include "platform/sys/SysUtils.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace corvane::server {

namespace {

// Complete is 0 while an upload is under way and 1 once FinishFile accepts it. Touched holds the
// Unix seconds of the last write, which SweepAbandoned compares.
const char* const kFileTableSql =
    "CREATE TABLE IF NOT EXISTS ATTACHFILE (DocID VARCHAR(40) PRIMARY KEY, FileSize INTEGER NOT NULL, "
    "Sha256 VARCHAR(64), Complete INTEGER NOT NULL, Touched INTEGER NOT NULL, CompanyID VARCHAR(10), Parent VARCHAR(10), "
    "Uploader VARCHAR(10))";
// There is one row per chunk, keyed by DocID and ChunkNo, so a chunk number sent twice for one
// file collides with the key.
const char* const kDataTableSql =
    "CREATE TABLE IF NOT EXISTS ATTACHDATA (DocID VARCHAR(40) NOT NULL, ChunkNo INTEGER NOT NULL, Data BLOB NOT NULL, "
    "PRIMARY KEY (DocID, ChunkNo))";

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Converts bytes to mebibytes with one decimal for messages: 3145728 gives "3.0 MB".
std::string Megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Sixteen random bytes from OpenSSL become 32 lowercase hex digits, which fit DocID's 40
// characters; if RAND_bytes fails, it throws and no id is made.
std::string NewDocId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw Exception("No random bytes for a new attachment");
    }
    static const char* const digits = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

// The file type shown in the list: the name's extension in capitals, at most ten characters.
std::string TypeOf(const std::string& fileName) {
    // A dot at the start, a dot at the end or no dot gives no type. "report.final.pdf" gives
    // "PDF"; ".profile" and "notes." give an empty type; a longer extension keeps only its first
    // ten characters.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == fileName.size()) {
        return {};
    }
    return UpperCase(fileName.substr(dot + 1, 10));
}

// Column positions follow kRowSelect: the ATTACH columns 0 to 8, then FileSize and Sha256 from
// ATTACHFILE.
AttachmentRow ReadRow(Statement& row) {
    AttachmentRow result;
    result.SeqNo = row.Int(0);
    result.KeyValues = row.Text(1);
    result.FileName = row.Text(2);
    result.Type = row.Text(3);
    result.UserID = row.Text(4);
    result.AddDate = row.Text(5);
    result.AddTime = row.Text(6);
    result.Revision = static_cast<int>(row.Int(7));
    result.DocID = row.Text(8);
    result.Size = row.Int(9);
    result.Sha256 = row.Text(10);
    return result;
}

// The join keeps only rows whose file has the same company and program. The text ends in a space
// so callers can append their WHERE.
const char* const kRowSelect =
    "SELECT A.SeqNo, A.KeyValues, A.FileName, A.Type, A.UserID, A.AddDate, A.AddTime, A.Revision, A.DocID, "
    "F.FileSize, F.Sha256 FROM ATTACH A JOIN ATTACHFILE F ON F.DocID = A.DocID AND F.CompanyID = A.CompanyID "
    "AND F.Parent = A.Parent ";

} // namespace

AttachmentFiles::AttachmentFiles(Database& db) : m_db(db) {
    // ATTACH itself is not created here; only the two content tables are made when missing.
    const std::set<std::string> tables = db.TableNames();
    if (!tables.count("ATTACHFILE")) {
        db.Exec(kFileTableSql);
    } else {
        // A database made by an older server: unfinished uploads name their sender.
        bool named = false;
        // Column names are compared with SameText, so Uploader in any case counts.
        for (const ColumnInfo& column : db.TableColumns("ATTACHFILE")) {
            named = named || SameText(column.Name, "Uploader");
        }
        if (!named) {
            db.Exec("ALTER TABLE ATTACHFILE ADD COLUMN Uploader VARCHAR(10)");
        }
    }
    if (!tables.count("ATTACHDATA")) {
        db.Exec(kDataTableSql);
    }
}

int64_t AttachmentFiles::LargestFile() {
    // The environment variable, in megabytes, wins when it parses to a positive number: "64" gives
    // 67108864 bytes. Otherwise the ini file in the registry's ServerPath folder is read, and last
    // comes the contract default.
    if (const char* limit = std::getenv("CORVANE_ATTACHMENT_LIMIT_MB"); limit && std::atoll(limit) > 0) {
        return std::atoll(limit) << 20;
    }
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (!serverPath.empty()) {
        const IniFile ini(IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
        const int megabytes = ini.ReadInteger("Attachments", "LargestAttachmentMB", 0);
        if (megabytes > 0) {
            return int64_t(megabytes) << 20;
        }
    }
    return contract::attachments::kDefaultLargestFile;
}

std::string AttachmentFiles::NameProblem(const std::string& fileName) {
    // An empty result means the name may be used. The checks run in order and the first failure is
    // reported; a name of only spaces fails the first check.
    if (Trim(fileName).empty()) {
        return "The file has no name";
    }
    if (fileName.size() > 255) {
        return "The file name \"" + fileName + "\" is longer than 255 bytes";
    }
    for (unsigned char c : fileName) {
        // Bytes below 32, DEL and both slashes are refused so the name cannot hold a folder part;
        // bytes of 128 and above pass.
        if (c < 32 || c == 127 || c == '/' || c == '\\') {
            return "The file name \"" + fileName + "\" holds a folder separator or a control character";
        }
    }
    if (fileName == "." || fileName == "..") {
        return "\"" + fileName + "\" is no file name";
    }
    return {};
}

std::vector<AttachmentRow> AttachmentFiles::List(const AttachmentOwner& owner, const std::string& keyValues) {
    Statement rows(m_db, std::string(kRowSelect) +
                             "WHERE A.Parent = ? AND A.CompanyID = ? AND A.KeyValues = ? AND F.Complete = 1 "
                             "ORDER BY A.FileName, A.Revision, A.SeqNo");
    rows.Bind(1, owner.Program);
    rows.Bind(2, owner.Company);
    rows.Bind(3, keyValues);
    std::vector<AttachmentRow> result;
    while (rows.Step()) {
        result.push_back(ReadRow(rows));
    }
    return result;
}

std::vector<std::string> AttachmentFiles::Keys(const AttachmentOwner& owner) {
    // Key values come from ATTACH alone, with no join to ATTACHFILE.
    Statement rows(m_db, "SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = ? AND CompanyID = ? ORDER BY KeyValues");
    rows.Bind(1, owner.Program);
    rows.Bind(2, owner.Company);
    std::vector<std::string> keys;
    while (rows.Step()) {
        keys.push_back(rows.Text(0));
    }
    return keys;
}

std::optional<AttachmentRow> AttachmentFiles::Find(const AttachmentOwner& owner, int64_t seqNo) {
    // Find sees only the owner's completed files; FinishFile uses it to check the row being
    // replaced.
    Statement row(m_db, std::string(kRowSelect) + "WHERE A.Parent = ? AND A.CompanyID = ? AND A.SeqNo = ? AND F.Complete = 1");
    row.Bind(1, owner.Program);
    row.Bind(2, owner.Company);
    row.Bind(3, Variant(seqNo));
    return row.Step() ? std::optional<AttachmentRow>(ReadRow(row)) : std::nullopt;
}

AttachmentFiles::UnfinishedBounds AttachmentFiles::Unfinished() {
    // With a largest file of 64 MB, one user may have 128 MB of unfinished uploads and all users
    // together 512 MB.
    const int64_t largest = LargestFile();
    return {2 * largest, 8 * largest};
}

std::string AttachmentFiles::BeginFile(int64_t size, const std::string& company, const std::string& user) {
    const std::string docId = NewDocId();
    const UnfinishedBounds bounds = Unfinished();
    // The quota sums and the new row are read and written in one transaction.
    m_db.InTransaction([&] {
        const auto held = [&](const char* sql, bool ofUser) {
            Statement sum(m_db, sql);
            if (ofUser) {
                sum.Bind(1, company);
                sum.Bind(2, user);
            }
            return sum.Step() ? sum.Int(0) : int64_t(0);
        };
        // The sums use the announced sizes of incomplete files, not the bytes received. COALESCE
        // lets a row with no company or uploader match an empty one. For example, a user holding
        // 100 MB against a 128 MB bound cannot begin a 40 MB file.
        const int64_t ofUser = held("SELECT COALESCE(SUM(FileSize), 0) FROM ATTACHFILE WHERE Complete = 0 AND "
                                    "COALESCE(CompanyID, '') = ? AND COALESCE(Uploader, '') = ?",
                                    true);
        if (ofUser + size > bounds.PerUser) {
            throw Exception("The file of " + Megabytes(size) + " is not sent now: the unfinished uploads of " + user +
                            " hold " + Megabytes(ofUser) + ", and a user may have at most " +
                            Megabytes(bounds.PerUser) +
                            " under way; let them end first (an upload whose client went away is given up after "
                            "3 minutes)");
        }
        const int64_t inAll = held("SELECT COALESCE(SUM(FileSize), 0) FROM ATTACHFILE WHERE Complete = 0", false);
        if (inAll + size > bounds.InAll) {
            throw Exception("The file of " + Megabytes(size) + " is not sent now: the unfinished uploads of all "
                            "users hold " + Megabytes(inAll) + ", and the server takes at most " +
                            Megabytes(bounds.InAll) + " at once; try again when some of them have ended");
        }
        // CompanyID and Uploader are set now for the quotas. Parent is left NULL, so no ATTACH row
        // joins this file before FinishFile.
        Statement add(m_db, "INSERT INTO ATTACHFILE (DocID, FileSize, Sha256, Complete, Touched, CompanyID, Uploader) "
                            "VALUES (?, ?, '', 0, ?, ?, ?)");
        add.Bind(1, docId);
        add.Bind(2, Variant(size));
        add.Bind(3, Variant(UnixNow()));
        add.Bind(4, company);
        add.Bind(5, user);
        add.Step();
    });
    return docId;
}

void AttachmentFiles::WriteChunk(const std::string& docId, int chunkNo, const std::string& bytes) {
    m_db.InTransaction([&] {
        // Touching the row keeps the upload safe from SweepAbandoned. When no incomplete row
        // matched, the upload was discarded, swept or finished, and the chunk is refused before it
        // is written.
        Statement touch(m_db, "UPDATE ATTACHFILE SET Touched = ? WHERE DocID = ? AND Complete = 0");
        touch.Bind(1, Variant(UnixNow()));
        touch.Bind(2, docId);
        touch.Step();
        if (m_db.Changes() == 0) {
            throw Exception("The upload is no longer there; it was cancelled or has ended");
        }
        Statement add(m_db, "INSERT INTO ATTACHDATA (DocID, ChunkNo, Data) VALUES (?, ?, ?)");
        add.Bind(1, docId);
        add.Bind(2, Variant(chunkNo));
        add.BindBlob(3, bytes);
        add.Step();
    });
}

int64_t AttachmentFiles::FinishFile(const std::string& docId, const std::string& sha256, const AttachmentOwner& owner,
                                    const AttachmentAddition& addition) {
    int64_t seqNo = 0;
    m_db.InTransaction([&] {
        int64_t announced = -1;
        {
            Statement file(m_db, "SELECT FileSize FROM ATTACHFILE WHERE DocID = ? AND Complete = 0");
            file.Bind(1, docId);
            if (!file.Step()) {
                throw Exception("The upload is no longer there; it was cancelled or has ended");
            }
            announced = file.Int(0);
        }
        {
            // The bytes written must equal the size announced to BeginFile: for a 1000-byte file,
            // chunks of 600 and 300 bytes sum to 900 and the file is refused.
            Statement written(m_db, "SELECT COALESCE(SUM(LENGTH(Data)), 0) FROM ATTACHDATA WHERE DocID = ?");
            written.Bind(1, docId);
            const int64_t bytes = written.Step() ? written.Int(0) : 0;
            if (bytes != announced) {
                throw Exception("The file arrived with " + std::to_string(bytes) + " of its " +
                                std::to_string(announced) + " bytes; it was not kept");
            }
        }
        std::string fileName = addition.FileName;
        int revision = 1;
        // A replacement takes the replaced row's file name, whatever name was sent, and that row
        // must belong to the same document key.
        if (addition.Replaces != 0) {
            const std::optional<AttachmentRow> replaced = Find(owner, addition.Replaces);
            if (!replaced || replaced->KeyValues != addition.KeyValues) {
                throw Exception("The attachment to be replaced is no longer there");
            }
            fileName = replaced->FileName;
        }
        {
            Statement same(m_db, "SELECT COALESCE(MAX(Revision), 0) FROM ATTACH WHERE Parent = ? AND CompanyID = ? "
                                 "AND KeyValues = ? AND FileName = ?");
            same.Bind(1, owner.Program);
            same.Bind(2, owner.Company);
            same.Bind(3, addition.KeyValues);
            same.Bind(4, fileName);
            const int highest = same.Step() ? static_cast<int>(same.Int(0)) : 0;
            // A new name with no earlier row gets revision 1. A name that is already present is
            // accepted only as a replacement and gets the next revision: with revisions 1 and 2
            // present, the new row is 3.
            if (highest > 0 && addition.Replaces == 0) {
                throw Exception("The document already has a file named \"" + fileName +
                                "\"; replace it with a new revision instead");
            }
            revision = highest + 1;
        }
        {
            // SeqNo counts across all documents of the owner, starts at 1, and is read in the same
            // transaction as the insert.
            Statement next(m_db, "SELECT COALESCE(MAX(SeqNo), 0) + 1 FROM ATTACH WHERE Parent = ? AND CompanyID = ?");
            next.Bind(1, owner.Program);
            next.Bind(2, owner.Company);
            seqNo = next.Step() ? next.Int(0) : 1;
        }
        // The file belongs to the program and company it was sent for: a row that names it for another
        // (written by client SQL) reaches nothing.
        Statement complete(m_db, "UPDATE ATTACHFILE SET Complete = 1, Sha256 = ?, Touched = ?, CompanyID = ?, Parent = ? "
                                 "WHERE DocID = ?");
        complete.Bind(1, sha256);
        complete.Bind(2, Variant(UnixNow()));
        complete.Bind(3, owner.Company);
        complete.Bind(4, owner.Program);
        complete.Bind(5, docId);
        complete.Step();
        // AddDate and AddTime both come from this one Now, so they agree.
        const TDateTime now = Now();
        Statement row(m_db, "INSERT INTO ATTACH (Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID, "
                            "Revision, AddDate, AddTime, KeyFields) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        row.Bind(1, owner.Program);
        row.Bind(2, addition.KeyValues);
        row.Bind(3, owner.Company);
        row.Bind(4, addition.UserID);
        row.Bind(5, TypeOf(fileName));
        row.Bind(6, Variant(seqNo));
        row.Bind(7, fileName);
        row.Bind(8, docId);
        row.Bind(9, Variant(revision));
        row.Bind(10, FormatDateTime("yyyymmdd", now));
        row.Bind(11, FormatDateTime("hh:nn:ss", now));
        row.Bind(12, addition.KeyFields);
        row.Step();
    });
    return seqNo;
}

void AttachmentFiles::DiscardFile(const std::string& docId) {
    m_db.InTransaction([&] {
        // Only an unfinished upload can be discarded. Its chunks are deleted only when its row
        // went, so a finished file's content stays.
        Statement file(m_db, "DELETE FROM ATTACHFILE WHERE DocID = ? AND Complete = 0");
        file.Bind(1, docId);
        file.Step();
        if (m_db.Changes() > 0) {
            Statement chunks(m_db, "DELETE FROM ATTACHDATA WHERE DocID = ?");
            chunks.Bind(1, docId);
            chunks.Step();
        }
    });
}

std::string AttachmentFiles::ReadChunk(const std::string& docId, int chunkNo) {
    Statement chunk(m_db, "SELECT Data FROM ATTACHDATA WHERE DocID = ? AND ChunkNo = ?");
    chunk.Bind(1, docId);
    chunk.Bind(2, Variant(chunkNo));
    // A missing chunk throws; ChunkCount counts the chunk rows, not the highest chunk number.
    if (!chunk.Step()) {
        throw Exception("The attachment has no part " + std::to_string(chunkNo));
    }
    return chunk.Blob(0);
}

int AttachmentFiles::ChunkCount(const std::string& docId) {
    Statement count(m_db, "SELECT COUNT(*) FROM ATTACHDATA WHERE DocID = ?");
    count.Bind(1, docId);
    return count.Step() ? static_cast<int>(count.Int(0)) : 0;
}

bool AttachmentFiles::Remove(const AttachmentOwner& owner, int64_t seqNo) {
    bool removed = false;
    m_db.InTransaction([&] {
        std::string docId;
        {
            // The DocID is read before the ATTACH row goes, since it is the only link to the
            // content.
            Statement row(m_db, "SELECT DocID FROM ATTACH WHERE Parent = ? AND CompanyID = ? AND SeqNo = ?");
            row.Bind(1, owner.Program);
            row.Bind(2, owner.Company);
            row.Bind(3, Variant(seqNo));
            if (!row.Step()) {
                // An unknown SeqNo ends the work with nothing deleted, and Remove returns false.
                return;
            }
            docId = row.Text(0);
        }
        Statement remove(m_db, "DELETE FROM ATTACH WHERE Parent = ? AND CompanyID = ? AND SeqNo = ?");
        remove.Bind(1, owner.Program);
        remove.Bind(2, owner.Company);
        remove.Bind(3, Variant(seqNo));
        remove.Step();
        // The file row is deleted only when it has the same company and program, and its chunks go
        // only when that row did. A row naming another owner's DocID therefore reaches no content.
        Statement file(m_db, "DELETE FROM ATTACHFILE WHERE DocID = ? AND CompanyID = ? AND Parent = ?");
        file.Bind(1, docId);
        file.Bind(2, owner.Company);
        file.Bind(3, owner.Program);
        file.Step();
        if (m_db.Changes() > 0) {
            Statement chunks(m_db, "DELETE FROM ATTACHDATA WHERE DocID = ?");
            chunks.Bind(1, docId);
            chunks.Step();
        }
        removed = true;
    });
    return removed;
}

int AttachmentFiles::RemoveDocument(const AttachmentOwner& owner, const std::string& keyValues) {
    const auto work = [&] {
        // Only content that belongs to the owner goes, whatever DocID a row names.
        struct Step {
            const char* Sql;
            bool OwnerAgain; // the owner is bound once more after the key
        };
        // Order matters: chunks are found through ATTACH joined to ATTACHFILE, and files through
        // ATTACH, so the ATTACH rows are deleted last.
        const Step steps[] = {
            {"DELETE FROM ATTACHDATA WHERE DocID IN (SELECT A.DocID FROM ATTACH A JOIN ATTACHFILE F ON F.DocID = A.DocID "
             "AND F.CompanyID = A.CompanyID AND F.Parent = A.Parent WHERE A.Parent = ? AND A.CompanyID = ? AND "
             "A.KeyValues = ?)",
             false},
            {"DELETE FROM ATTACHFILE WHERE DocID IN (SELECT DocID FROM ATTACH WHERE Parent = ? AND CompanyID = ? AND "
             "KeyValues = ?) AND Parent = ? AND CompanyID = ?",
             true},
            {"DELETE FROM ATTACH WHERE Parent = ? AND CompanyID = ? AND KeyValues = ?", false},
        };
        for (const Step& step : steps) {
            Statement remove(m_db, step.Sql);
            remove.Bind(1, owner.Program);
            remove.Bind(2, owner.Company);
            remove.Bind(3, keyValues);
            if (step.OwnerAgain) {
                remove.Bind(4, owner.Program);
                remove.Bind(5, owner.Company);
            }
            remove.Step();
        }
        // The count is m_db.Changes() after the last step, which is the number of ATTACH rows
        // deleted.
        return static_cast<int>(m_db.Changes());
    };
    // Inside an open transaction, such as a document delete reaching here through AppServer's
    // DocumentDeleted, the work joins it and stands or falls with it; otherwise it runs in a
    // transaction of its own.
    if (m_db.IsInTransaction()) {
        return work();
    }
    int removed = 0;
    m_db.InTransaction([&] { removed = work(); });
    return removed;
}

void AttachmentFiles::SweepAbandoned(std::chrono::seconds age) {
    m_db.InTransaction([&] {
        // Complete files no row names any more (their rows went by client SQL), and uploads nobody finished.
        Statement stale(m_db, "DELETE FROM ATTACHDATA WHERE DocID IN (SELECT F.DocID FROM ATTACHFILE F WHERE "
                              "(F.Complete = 0 AND F.Touched < ?) OR (F.Complete = 1 AND NOT EXISTS "
                              "(SELECT 1 FROM ATTACH A WHERE A.DocID = F.DocID AND A.CompanyID = F.CompanyID AND "
                              "A.Parent = F.Parent)))");
        // The cutoff is now minus age: with 180 seconds, uploads untouched for more than three
        // minutes count as abandoned. Chunks are deleted first because the file rows are what find
        // them.
        stale.Bind(1, Variant(UnixNow() - age.count()));
        stale.Step();
        Statement files(m_db, "DELETE FROM ATTACHFILE WHERE (Complete = 0 AND Touched < ?) OR (Complete = 1 AND "
                              "NOT EXISTS (SELECT 1 FROM ATTACH A WHERE A.DocID = ATTACHFILE.DocID AND "
                              "A.CompanyID = ATTACHFILE.CompanyID AND A.Parent = ATTACHFILE.Parent))");
        files.Bind(1, Variant(UnixNow() - age.count()));
        files.Step();
        // Chunks of no file at all (a file row removed by an older server).
        m_db.Exec("DELETE FROM ATTACHDATA WHERE NOT EXISTS (SELECT 1 FROM ATTACHFILE F WHERE F.DocID = ATTACHDATA.DocID)");
    });
}

std::string AttachmentFiles::Sha256Hex(const std::string& bytes) {
    // Returns the hex digest that Sha256::HexOf gives for the whole byte string.
    return Sha256::HexOf(bytes);
}

} // namespace corvane::server
