// Attachments of documents as the work center, the module and the
// application server reach them.
//
// The module opens the attachment service "DezovaR.Class1" (made by the work
// center: Init with [company, user, program, key, key fields, "1"],
// ParentHandle, ShowModal). The service keeps the files on the application
// server through its attachment store "Corvane.Attachments": ATTACH rows
// (one row per revision of a file) and the content in the server's own
// tables, which client SQL cannot read. Texts cross the store in UTF-8 (file
// names may hold any character); bytes of files cross as they are, in chunks
// well under the transport's message limit.
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::contract::attachments {

// The dialog service the module creates by name.
inline constexpr std::string_view ServiceClass = "DezovaR.Class1";
// The document-management service of ViewDocument.
inline constexpr std::string_view DocumentServiceClass = "ZivI.DMSClass1";
// The application server's attachment store.
inline constexpr std::string_view StoreClass = "Corvane.Attachments";

// Members of the dialog service.
inline constexpr std::string_view Init = "Init";                 // ([company, user, program, key, key fields, "1"])
inline constexpr std::string_view ParentHandle = "ParentHandle"; // property: the calling window's handle
inline constexpr std::string_view ShowModal = "ShowModal";       // () returns when the dialog closes
// Member of the document-management service: the managed document (the latest revision, or the
// revision the version names when it is a number) fetched for reading; 0 and [file] when it is
// there, a negative answer when it is not.
inline constexpr std::string_view CheckOut = "CheckOut"; // ([user, "R", document, version, ""], var [file]) -> int
// Managed documents are kept in the same store: the files of this program code, the document's code as their key.
inline constexpr std::string_view DocumentProgram = "DMS";

// Members of the store. Every one but Open acts on the program and company
// Open accepted; a row is named by its SeqNo, unique within the program and
// company.
inline constexpr std::string_view Open = "Open";               // ([user, company, db, program]) -> OpenResult
inline constexpr std::string_view List = "List";               // (key) -> [[ListColumn ...], ...] or Empty
inline constexpr std::string_view Keys = "Keys";               // () -> [key, ...] of documents with attachments, or Empty
inline constexpr std::string_view Limits = "Limits";           // () -> [largest file in bytes, chunk bytes]
inline constexpr std::string_view BeginUpload = "BeginUpload"; // (key, key fields, file name, size, replaced SeqNo or 0) -> upload id
inline constexpr std::string_view WriteChunk = "WriteChunk";   // (upload id, bytes)
inline constexpr std::string_view EndUpload = "EndUpload";     // (upload id, SHA-256 in hex) -> SeqNo
inline constexpr std::string_view CancelUpload = "CancelUpload"; // (upload id)
inline constexpr std::string_view FetchInfo = "FetchInfo";     // (SeqNo) -> [size, SHA-256 in hex, chunks, file name]
inline constexpr std::string_view FetchChunk = "FetchChunk";   // (SeqNo, chunk from 0) -> bytes
inline constexpr std::string_view Remove = "Remove";           // (SeqNo)

// The columns of a List row, by position.
enum class ListColumn { SeqNo, FileName, Size, Type, UserID, AddDate, AddTime, Revision };
inline constexpr int kListColumns = 8;

// Open's answers beyond the server's connect results (appserver/CompanyLogin.h).
inline constexpr int kProgramNotAllowed = 20;

// A file larger than this is refused unless the server is configured otherwise.
inline constexpr int64_t kDefaultLargestFile = int64_t(100) << 20;
inline constexpr int kChunkBytes = 4 << 20;

} // namespace corvane::contract::attachments
