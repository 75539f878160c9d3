// The work center's side of a document's attachments on the application
// server's attachment store (contracts/AttachmentContract.h): the list, and
// files sent and fetched in chunks with their SHA-256, so that the store
// keeps a file only when it arrived whole and a fetched file is the one kept.
//
// Problems come as EAttachmentError with a message in the interface's
// language (UTF-8): a file over the server's size limit or with a name the
// store does not take is refused before a byte is sent; a file that cannot be
// read, or that disappears or changes while it is read, and a server that
// stops answering end the transfer with nothing kept. A transfer the progress
// callback stops ends with EAttachmentCancelled; the store keeps nothing of
// an upload that did not end, and a fetch leaves no partial file.
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/WorkCenterText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::host {

class EAttachmentError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EAttachmentError"; }
};

class EAttachmentCancelled : public EAttachmentError {
public:
    using EAttachmentError::EAttachmentError;
    const char* ClassName() const override { return "EAttachmentCancelled"; }
};

// One row of a document's list (texts UTF-8).
struct AttachmentItem {
    int64_t SeqNo = 0;
    std::string FileName;
    int64_t Size = 0;
    std::string Type;
    std::string UserID;
    std::string AddDate;
    std::string AddTime;
    int Revision = 1;
};

// Told how far a transfer is (bytes done of all); answers false to stop it.
using TransferProgress = std::function<bool(int64_t done, int64_t total)>;

class AttachmentClient {
public:
    // A store made in process or on the server; texts of the messages in `uiCodePage`'s language.
    AttachmentClient(DispatchPtr store, std::string uiCodePage);

    // Opens the store for a program's documents; answers the store's code (0 when open).
    int Open(const std::string& user, const std::string& company, const std::string& db, const std::string& program);
    // The document the transfers and the list are about (its key and key fields, UTF-8).
    void SetDocument(std::string key, std::string keyFields);

    std::vector<AttachmentItem> List();
    // Sends a file as a new attachment named `name` (its own name when empty), or as the next
    // revision of `replaces`; answers its SeqNo.
    int64_t Upload(const std::string& path, const std::string& name = {}, int64_t replaces = 0,
                   const TransferProgress& progress = {});
    // Fetches an attachment into `target` (replaced only once the whole file arrived and its SHA-256 matched).
    void Download(int64_t seqNo, const std::string& target, const TransferProgress& progress = {});
    void Remove(int64_t seqNo);
    // The largest file the server keeps.
    int64_t LargestFile();

private:
    std::string T(Text text, std::initializer_list<std::string> args = {}) const;
    Variant m_store;
    std::string m_uiCodePage;
    std::string m_key;
    std::string m_keyFields;
    int64_t m_largest = -1;
    int m_chunk = 0;
};

} // namespace corvane::host
