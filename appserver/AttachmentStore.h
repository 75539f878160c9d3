// The attachment store "Corvane.Attachments": the application server's side
// of the attachment service. Open names the user, company, database and
// program; it is refused unless the user is one of the company's users, the
// database is the company's and the user may open the program (a right of
// the user or the user's group for it). From then on every member reaches
// only the ATTACH rows of that program and company (AttachmentFiles).
//
// Files cross in chunks (Limits): BeginUpload refuses a file over the size
// limit or with a bad name before a byte is sent; WriteChunk takes the
// chunks in order and hashes them as they come; EndUpload keeps the file
// only when the client's SHA-256 is the one of the bytes that arrived. An
// upload not ended (cancelled, this object released or ended with its
// session) is discarded, and one whose client sent nothing for three minutes
// is given up by the next store that opens or starts an upload. What
// unfinished uploads hold is bounded per user and in all
// (AttachmentFiles::Unfinished). Made for a network login it serves that
// login's user and company only (BindToLogin).
#pragma once

#include "appserver/AttachmentFiles.h"
#include "appserver/ServerConfiguration.h"
#include "platform/variant/Dispatch.h"

#include <memory>
#include <string>

namespace corvane::server {

class Database;

class AttachmentStore : public DispatchObject {
public:
    explicit AttachmentStore(DatabaseResolver resolver);
    ~AttachmentStore() override;

    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }

    int Open(const std::string& user, const std::string& company, const std::string& dbName, const std::string& program);
    Variant List(const std::string& key);
    Variant Keys();
    std::string BeginUpload(const std::string& key, const std::string& keyFields, const std::string& fileName,
                            int64_t size, int64_t replaces);
    void WriteChunk(const std::string& uploadId, const std::string& bytes);
    int64_t EndUpload(const std::string& uploadId, const std::string& sha256);
    void CancelUpload(const std::string& uploadId);
    Variant FetchInfo(int64_t seqNo);
    std::string FetchChunk(int64_t seqNo, int chunkNo);
    void Remove(int64_t seqNo);

private:
    AttachmentFiles& Files();
    const AttachmentRow& Fetched(int64_t seqNo);
    void DiscardPending();

    struct Upload;
    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<AttachmentFiles> m_files;
    AttachmentOwner m_owner;
    std::string m_user;
    std::string m_loginUser;
    std::string m_loginCompany;
    std::unique_ptr<Upload> m_upload;
    // The row of the last FetchInfo, so that the chunks of one download need no look-up each.
    std::unique_ptr<AttachmentRow> m_fetched;
};

// Registers "Corvane.Attachments" in the object registry.
void RegisterAttachmentStoreClass(DatabaseResolver resolver);

} // namespace corvane::server
