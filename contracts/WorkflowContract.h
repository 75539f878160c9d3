// The sign-off engine of the application server as the work center reaches
// it: its programmatic name, its members and the layout of its answers.
//
// A document sent for sign-off becomes a job in the queue (WDJOBQUE). The
// flow of its program and document type (WDSFL) names the passes the job
// goes through and, per pass, the users or groups that approve it and how
// many of them must approve. Every member but Open acts for the user and
// company Open accepted; made for a network login the engine serves that
// login only. Texts cross in UTF-8; image bytes cross as they are.
#pragma once

#include <string_view>

namespace corvane::contract::workflow {

inline constexpr std::string_view EngineClass = "Corvane.Workflow";

// Members.
inline constexpr std::string_view Open = "Open"; // ([user, company, db]) -> ConnectResult
// The job the broker builds for INSERTWDJOB (texts UTF-8), the image bytes and their sizes apart.
inline constexpr std::string_view InsertJob = "InsertJob"; // (job, image bytes, sizes) -> InsertResult
inline constexpr std::string_view Inbox = "Inbox";         // () -> [[InboxColumn ...], ...] or Empty
inline constexpr std::string_view Job = "Job";             // (job number) -> [JobColumn ...] or Empty
inline constexpr std::string_view Image = "Image";         // (job number, index from 0) -> bytes
// Decides jobs one after another, each on its own: one refused never stops the others.
inline constexpr std::string_view Decide =
    "Decide"; // ([job number ...], approve, opinion) -> [[number, DecideResult, reason], ...]
// The approval records of a document: by program and key string, or (program empty) by key condition.
inline constexpr std::string_view History =
    "History"; // (program, key) -> [[HistoryColumn ...], ...] or Empty
// Lets another user decide the user's jobs from one day to another ("YYYYMMDD"); empty on success, else
// one of the refusals below.
inline constexpr std::string_view Delegate = "Delegate"; // (to user, from day, until day) -> refusal
inline constexpr std::string_view DelegateToSelf = "self";
inline constexpr std::string_view DelegateNoUser = "user";
inline constexpr std::string_view DelegateBadPeriod = "period";

// The refusal (an error of the call) of a job, opinion or delegation holding a NUL character; nothing
// is stored.
inline constexpr std::string_view NulRefused = "A sign-off text may not hold the character NUL (code 0)";

// Answers of InsertJob, as the broker reads them.
enum InsertResult : int { kQueued = 0, kNoFlow = 1, kAlreadyQueued = 2, kInsertRefused = 3 };

// Answers of Decide per job.
enum DecideResult : int {
    kDecided = 0,
    kNoSuchJob = 1,       // not in the queue, or of another company
    kAlreadyDecided = 2,  // decided by someone else meanwhile
    kNotAnApprover = 3,   // the user is not (or no longer) one of the pass's approvers, or decided already
    kNoRights = 4,        // the user may not open the program
    kDocumentDeleted = 5, // the job went back to the sender
    kDocumentChanged = 6, // the job went back to the sender
    kActionRefused = 7,   // the transaction manager refused the action
};

// Columns of an Inbox row.
enum class InboxColumn {
    Number,
    Program,
    Title,
    Key,
    Summary,
    Sender,
    SenderName,
    Urgency,
    SentAt,
    Pass,
    Action
};
inline constexpr int kInboxColumns = 11;
// Columns of a Job answer: the Inbox row's, then these.
enum class JobColumn { KeyCondition = kInboxColumns, ImageSizes, Status };
// Columns of a History row (times "YYYYMMDDHHMMSS", empty while waiting).
enum class HistoryColumn {
    Pass,
    Branch,
    Role,
    ReceivedAt,
    DecidedAt,
    Result,
    Receiver,
    ReceiverName,
    Approver,
    ApproverName,
    Opinion
};
inline constexpr int kHistoryColumns = 11;

// Queue statuses (WD004) and the document's sign-off statuses the engine writes.
inline constexpr std::string_view Waiting = "1";
inline constexpr std::string_view Approved = "3";
inline constexpr std::string_view Returned = "2";

// Results of an approval record (AR010).
inline constexpr std::string_view ResultWaiting = "";
inline constexpr std::string_view ResultApproved = "Y";
inline constexpr std::string_view ResultRejected = "N";
// Closed without a decision of its own: the pass ended, or the job went back to the sender.
inline constexpr std::string_view ResultClosed = "-";

// Action codes of a job (element 3 of the window's job data).
inline constexpr std::string_view ActionConfirm = "0";
inline constexpr std::string_view ActionCancel = "1";
inline constexpr std::string_view ActionVoid = "2";
inline constexpr std::string_view ActionRestore = "3";

} // namespace corvane::contract::workflow
