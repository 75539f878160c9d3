// The work center's side of sign-off: the application server's sign-off
// engine (contracts/WorkflowContract.h) as the session reaches it, and the
// answers of the host's counter functions that the module's windows call:
// INSERTWDJOB (queue a job), GetWDApprove (the approval history as XML) and
// CallWebService (the address of the history page, which the work center
// shows itself, scheme "signoff"). Texts of the engine are UTF-8; the module
// sends and receives texts in the database code page of the session.
#pragma once

#include "workcenter/CompanySession.h"

#include <string>
#include <vector>

namespace corvane::host {

// Opens the engine for the session's user and company; answers the server's result code (0 open).
int OpenSignoff(Session& session, DispatchPtr engine);

// A job of the inbox (texts UTF-8).
struct SignoffJob {
    int64_t Number = 0;
    std::string Program;
    std::string Title;
    std::string Key;
    std::string Summary;
    std::string Sender;
    std::string SenderName;
    std::string Urgency;
    std::string SentAt; // 17-digit stamp
    int Pass = 0;
    std::string Action;
    std::string KeyCondition;
    std::vector<int64_t> ImageSizes;
};

// A record of the approval history (texts UTF-8, times as 17-digit stamps, empty while waiting).
struct ApprovalRecord {
    int Pass = 0;
    int Branch = 0;
    std::string Role;
    std::string ReceivedAt;
    std::string DecidedAt;
    std::string Result;
    std::string Receiver;
    std::string ReceiverName;
    std::string Approver;
    std::string ApproverName;
    std::string Opinion;
};

// What became of one job of a decision.
struct SignoffOutcome {
    int64_t Number = 0;
    int Result = 0;
    std::string Reason;
};

std::vector<SignoffJob> SignoffInboxJobs(Session& session);
// The job with its key condition and image sizes; false when the user may not see it.
bool SignoffJobDetail(Session& session, int64_t number, SignoffJob& job);
std::string SignoffImage(Session& session, int64_t number, int index);
std::vector<SignoffOutcome> DecideSignoff(Session& session, const std::vector<int64_t>& numbers, bool approve,
                                          const std::string& opinion);
// The history by program and key string, or (program empty) by the document's key condition.
std::vector<ApprovalRecord> SignoffHistory(Session& session, const std::string& program,
                                           const std::string& key);
// Empty when stored, else the engine's reason.
std::string DelegateSignoff(Session& session, const std::string& to, const std::string& from,
                            const std::string& until);

// The field summary of a job ("name,N|C,value;" per field) as name and value pairs; a value keeps
// the commas and semicolons it holds.
std::vector<std::pair<std::string, std::string>> SummaryFields(const std::string& summary);
// A 17-digit stamp as "YYYY-MM-DD HH:MM:SS"; empty stays empty.
std::string StampText(const std::string& stamp);
// How long a pass took, from its first receipt to its last decision ("2h 05m", "3d 4h"); empty while open.
std::string PassDuration(const std::vector<ApprovalRecord>& records, size_t first, size_t last);
// The words of a decision's result and of a record's result, in the language of the interface code page.
std::string OutcomeText(const SignoffOutcome& outcome, const std::string& uiCodePage);
std::string RecordResultText(const std::string& result, const std::string& uiCodePage);

// ---- the counter's functions ----
// INSERTWDJOB: [job] as the broker builds it; 0 queued, 1 no flow (also without the engine), 2 already
// queued, 3 refused.
int InsertSignoffJob(Session& session, const Variant& params);
// GetWDApprove: [user, form code, key condition, code page]; the history as XML in that code page.
std::string ApprovalXml(Session& session, const Variant& params);
// CallWebService: [address, method, request, "N"]; the answer naming the history page's URL.
std::string WebServiceAnswer(Session& session, const Variant& params);

// The address of a document's history page, and the parts of one (false when it is not one).
inline constexpr const char* kHistoryScheme = "signoff";
std::string HistoryAddress(const std::string& company, const std::string& program, const std::string& key);
bool ReadHistoryAddress(const std::string& address, std::string& company, std::string& program,
                        std::string& key);

} // namespace corvane::host
