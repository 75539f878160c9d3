/*
 * Carries out a work center's attachment operations as calls on a dispatch object for the
 * attachment store, with every message text built in the interface's code page. Open and
 * SetDocument come first; the key and key fields set there are what List and Upload send.
 * LargestFile asks the store once for the size limit and chunk size and caches both, and Upload
 * calls it before reading any bytes. Upload and Download overlap one store call, run through
 * std::async, with local reading or writing, and hash each chunk with Sha256. Each call to the
 * store finishes before the next one starts. Failures become EAttachmentError, and cancellation
 * becomes EAttachmentCancelled.
 */
#include "workcenter/AttachmentClient.h"

#include "contracts/AttachmentContract.h"
#include "platform/sys/Sha256.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"
#include "workcenter/WorkCenterText.h"

#include <QFile>
#include <QFileInfo>

#include <future>

namespace corvane::host {

namespace names = contract::attachments;

namespace {

// Up to `length` bytes of the file from where it was left.
std::string ReadChunk(QFile& input, int64_t length) {
    // A negative length gives an empty buffer. The buffer is then cut to what was actually read,
    // so a read error (-1) gives an empty string and a short read a shorter one. For example,
    // asking for 4096 bytes with 1000 left gives 1000 bytes.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
    const qint64 read = bytes.empty() ? 0 : input.read(bytes.data(), static_cast<qint64>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<qint64>(read, 0)));
    return bytes;
}

} // namespace

AttachmentClient::AttachmentClient(DispatchPtr store, std::string uiCodePage)
    : m_store(std::move(store)), m_uiCodePage(std::move(uiCodePage)) {}

// Every message from this class goes through here, so it follows the code page given at
// construction.
std::string AttachmentClient::T(Text text, std::initializer_list<std::string> args) const {
    return TrUtf8(text, m_uiCodePage, args);
}

int AttachmentClient::Open(const std::string& user, const std::string& company, const std::string& db,
                           const std::string& program) {
    // Sends the four values as one variant array. The store's answer is converted to int.
    return m_store.Call(names::Open, {VarArrayOf({user, company, db, program})}).ToInt();
}

// Makes no store call; it only keeps the values for List and Upload. Download and Remove work by
// SeqNo alone.
void AttachmentClient::SetDocument(std::string key, std::string keyFields) {
    m_key = std::move(key);
    m_keyFields = std::move(keyFields);
}

std::vector<AttachmentItem> AttachmentClient::List() {
    std::vector<AttachmentItem> items;
    // Each row is a variant array with its columns in a fixed order. A row with fewer than
    // kListColumns elements is skipped rather than failing the whole list.
    for (const Variant& row : VarElements(m_store.Call(names::List, {m_key}))) {
        const std::vector<Variant> c = VarElements(row);
        if (c.size() < static_cast<size_t>(names::kListColumns)) {
            continue;
        }
        AttachmentItem item;
        item.SeqNo = c[0].ToInt64();
        item.FileName = VarToStr(c[1]);
        item.Size = c[2].ToInt64();
        item.Type = VarToStr(c[3]);
        item.UserID = VarToStr(c[4]);
        item.AddDate = VarToStr(c[5]);
        item.AddTime = VarToStr(c[6]);
        item.Revision = c[7].ToInt();
        items.push_back(item);
    }
    return items;
}

// A value of -1 means the store has not been asked yet. The first call fetches both limits and
// caches them. A missing element falls back to the contract's default, and a chunk size of zero or
// less, or above kChunkBytes, becomes kChunkBytes. m_chunk starts at 0, so Upload depends on this
// call having run first.
int64_t AttachmentClient::LargestFile() {
    if (m_largest < 0) {
        const std::vector<Variant> limits = VarElements(m_store.Call(names::Limits));
        m_largest = limits.size() > 0 ? limits[0].ToInt64() : names::kDefaultLargestFile;
        m_chunk = limits.size() > 1 ? limits[1].ToInt() : names::kChunkBytes;
        if (m_chunk <= 0 || m_chunk > names::kChunkBytes) {
            m_chunk = names::kChunkBytes;
        }
    }
    return m_largest;
}

int64_t AttachmentClient::Upload(const std::string& path, const std::string& name, int64_t replaces,
                                 const TransferProgress& progress) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    const std::string fileName = name.empty() ? info.fileName().toStdString() : name;
    if (!info.exists() || !info.isFile()) {
        throw EAttachmentError(T(Text::AttachUnreadable, {path, "not a file"}));
    }
    const int64_t size = info.size();
    const int64_t largest = LargestFile();
    // The size limit is checked before the name and before any store call other than Limits.
    if (size > largest) {
        throw EAttachmentError(T(Text::AttachTooLarge, {fileName, std::to_string(size), std::to_string(largest)}));
    }
    if (Trim(fileName).empty() || fileName.size() > 255 || fileName.find_first_of("/\\") != std::string::npos) {
        throw EAttachmentError(T(Text::AttachBadName, {fileName}));
    }
    // Only a new attachment is checked for a duplicate name. A new revision (replaces non-zero)
    // may keep its name. The check costs one List call.
    if (replaces == 0) {
        for (const AttachmentItem& item : List()) {
            if (item.FileName == fileName) {
                throw EAttachmentError(T(Text::AttachSameName, {fileName}));
            }
        }
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        throw EAttachmentError(T(Text::AttachUnreadable, {path, input.errorString().toStdString()}));
    }
    Variant upload;
    try {
        // BeginUpload answers a handle that is passed to every later call for this upload.
        upload = m_store.Call(names::BeginUpload, {m_key, m_keyFields, fileName, Variant(size), Variant(replaces)});
    } catch (const std::exception& error) {
        throw EAttachmentError(T(Text::AttachFailed, {fileName, error.what()}));
    }
    // Whatever ends the transfer early, the store is told to drop what it has.
    const auto abandon = [&] {
        // Errors here are swallowed so that abandon never replaces the exception that caused it.
        try {
            m_store.Call(names::CancelUpload, {upload});
        } catch (const std::exception&) {
            // A server that stopped drops the upload itself.
        }
    };
    Sha256 digest;
    int64_t sent = 0;
    try {
        // While one chunk travels to the server the next is read and hashed
        // here; one call to the store is under way at a time.
        std::string chunk = ReadChunk(input, std::min<int64_t>(m_chunk, size));
        // An empty file never enters the loop and goes straight to the final checks and EndUpload.
        while (sent < size) {
            // An empty chunk while bytes are still expected means the file shrank after its size
            // was taken.
            if (chunk.empty()) {
                throw EAttachmentError(T(Text::AttachVanished, {fileName}));
            }
            digest.Add(chunk);
            const int64_t length = static_cast<int64_t>(chunk.size());
            // The chunk is moved into the task so that the variable can take the next read. The
            // task holds upload by reference, which stays valid because get() is always called
            // before the loop moves on.
            std::future<void> sending = std::async(std::launch::async, [this, &upload, bytes = std::move(chunk)] {
                m_store.Call(names::WriteChunk, {upload, Variant(bytes)});
            });
            // Each read is sized to what remains. For example, with size 10000 and a chunk size of
            // 4096, the reads are 4096, 4096 and 1808; after the last one an empty string is kept.
            chunk = sent + length < size ? ReadChunk(input, std::min<int64_t>(m_chunk, size - sent - length))
                                         : std::string();
            // get() waits for the store and rethrows its error into the handlers below. sent grows
            // only after the store accepted the chunk, so progress reports confirmed bytes.
            sending.get();
            sent += length;
            // EAttachmentCancelled derives from EAttachmentError, so the first handler abandons
            // the upload and rethrows it unchanged.
            if (progress && !progress(sent, size)) {
                throw EAttachmentCancelled(T(Text::AttachCancelled));
            }
        }
        // A file that grew or was swapped while it was read is not the file that was chosen.
        if (!input.atEnd() || QFileInfo(file).size() != size || !QFileInfo::exists(file)) {
            throw EAttachmentError(T(Text::AttachVanished, {fileName}));
        }
        // The store receives the hex digest of all bytes sent and answers the new SeqNo.
        return m_store.Call(names::EndUpload, {upload, digest.HexDigest()}).ToInt64();
    } catch (const EAttachmentError&) {
        abandon();
        throw;
    } catch (const std::exception& error) {
        abandon();
        throw EAttachmentError(T(Text::AttachFailed, {fileName, error.what()}));
    }
}

void AttachmentClient::Download(int64_t seqNo, const std::string& target, const TransferProgress& progress) {
    std::vector<Variant> info;
    try {
        // FetchInfo answers an array of size, SHA-256, chunk count and file name. Missing entries
        // become 0, empty, 0 and the target path.
        info = VarElements(m_store.Call(names::FetchInfo, {Variant(seqNo)}));
    } catch (const std::exception& error) {
        throw EAttachmentError(T(Text::AttachFailed, {target, error.what()}));
    }
    const int64_t size = info.size() > 0 ? info[0].ToInt64() : 0;
    const std::string sha = info.size() > 1 ? VarToStr(info[1]) : std::string();
    const int chunks = info.size() > 2 ? info[2].ToInt() : 0;
    const std::string fileName = info.size() > 3 ? VarToStr(info[3]) : target;
    const QString finalPath = QString::fromStdString(target);
    // The bytes go to target + ".part" and are renamed only after they are verified, so an
    // existing target stays untouched until then.
    const QString partPath = finalPath + QStringLiteral(".part");
    QFile output(partPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw EAttachmentError(T(Text::AttachFailed, {fileName, output.errorString().toStdString()}));
    }
    Sha256 digest;
    int64_t received = 0;
    // The next chunk is fetched while this one is hashed and written; one
    // call to the store is under way at a time.
    const auto fetch = [this, seqNo](int chunk) {
        // Each fetch runs on its own thread and answers the chunk's bytes as a string.
        return std::async(std::launch::async, [this, seqNo, chunk] {
            return VarToStr(m_store.Call(names::FetchChunk, {Variant(seqNo), Variant(chunk)}));
        });
    };
    try {
        // With zero chunks there is no future and the loop does not run. The check below then
        // passes only when the size is 0 and the SHA-256 matches that of no bytes.
        std::future<std::string> next = chunks > 0 ? fetch(0) : std::future<std::string>();
        for (int chunk = 0; chunk < chunks; ++chunk) {
            const std::string bytes = next.get();
            // The next chunk is requested only after the previous one arrived, and before this one
            // is hashed and written.
            if (chunk + 1 < chunks) {
                next = fetch(chunk + 1);
            }
            digest.Add(bytes);
            if (output.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
                throw EAttachmentError(T(Text::AttachFailed, {fileName, output.errorString().toStdString()}));
            }
            received += static_cast<int64_t>(bytes.size());
            if (progress && !progress(received, size)) {
                throw EAttachmentCancelled(T(Text::AttachCancelled));
            }
        }
        // Both the byte count and the SHA-256 must match; the digest comparison ignores case. On a
        // mismatch the handler below deletes the part file.
        if (received != size || !SameText(digest.HexDigest(), sha)) {
            throw EAttachmentError(T(Text::AttachFailed, {fileName, "the file arrived changed"}));
        }
        if (!output.flush()) {
            throw EAttachmentError(T(Text::AttachFailed, {fileName, output.errorString().toStdString()}));
        }
        output.close();
        // QFile::rename does not overwrite an existing file, so the old target is removed first.
        QFile::remove(finalPath);
        if (!QFile::rename(partPath, finalPath)) {
            throw EAttachmentError(T(Text::AttachFailed, {fileName, "cannot write " + target}));
        }
    } catch (const EAttachmentError&) {
        output.close();
        QFile::remove(partPath);
        throw;
    } catch (const std::exception& error) {
        output.close();
        QFile::remove(partPath);
        throw EAttachmentError(T(Text::AttachFailed, {fileName, error.what()}));
    }
}

void AttachmentClient::Remove(int64_t seqNo) {
    try {
        m_store.Call(names::Remove, {Variant(seqNo)});
    } catch (const std::exception& error) {
        // The SeqNo stands in the message where a file name goes elsewhere.
        throw EAttachmentError(T(Text::AttachFailed, {std::to_string(seqNo), error.what()}));
    }
}

} // namespace corvane::host
