// The sign-off engine "Corvane.Workflow" (contracts/WorkflowContract.h).
//
// InsertJob queues a document a window sends: the document must exist, the
// sender may open its program, a flow must exist for its program and type
// (else "no flow") and no job of it may be waiting (else "already queued").
// The job keeps the field summary, a digest of the document as it was sent
// (its fields and lines without the record stamps and the sign-off status),
// the confirmation date the sender chose and the page images (WDSIM), so an
// approver on any machine sees them. The first pass's receivers get one
// approval record each. A job, opinion or delegation holding a NUL character
// is refused with the same error on both engines.
//
// Decide takes each job in its own transaction, which begins by taking the
// job's row, so that two approvers who press at the same moment are served
// one after the other and the second finds the job decided (or the pass
// moved on). A document deleted or changed since it was sent returns the job
// to its sender with the reason. A rejection returns the job; an approval
// counts towards the pass's required number and, when reached, closes the
// pass; one person decides once in a pass, whether for himself or for a user
// who delegated to him, so N approvals are N people. After the last pass the
// job's action is booked by the transaction manager in the same transaction
// (a confirmation with the sender's date) and the document's sign-off status
// becomes "3". A refused booking undoes the decision.
//
// An approver sees and decides only jobs of the session's company, of
// programs the approver may open, whose current pass the approver receives
// or receives for a user who delegated to the approver for today.
#pragma once

#include "appserver/ServerConfiguration.h"
#include "platform/variant/Dispatch.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

class WorkflowEngine : public DispatchObject {
  public:
    explicit WorkflowEngine(DatabaseResolver resolver = &DefaultDatabasePath);
    ~WorkflowEngine() override;

    void RestrictToLogin(std::string user, std::string company) {
        m_loginUser = std::move(user);
        m_loginCompany = std::move(company);
    }

    int Open(const std::string& user, const std::string& company, const std::string& dbName);
    int InsertJob(const Variant& job, const std::string& images, const std::string& sizes);
    Variant Inbox();
    Variant Job(int64_t number);
    std::string Image(int64_t number, int index);

    struct Outcome {
        int64_t Number = 0;
        int Result = 0;
        std::string Reason; // UTF-8: what the refusal concerns (a key, the transaction manager's words)
    };
    std::vector<Outcome> Decide(const std::vector<int64_t>& numbers, bool approve,
                                const std::string& opinion);
    Variant History(const std::string& program, const std::string& key);
    std::string Delegate(const std::string& to, const std::string& from, const std::string& until);

  private:
    struct JobRow;
    struct Catalogue;
    Database& Db();
    bool MayOpen(const std::string& program);
    Outcome DecideOne(int64_t number, bool approve, const std::string& opinion);
    std::vector<std::string> DelegatorsToday();
    std::string Now() const;

    DatabaseResolver m_resolver;
    std::unique_ptr<Database> m_db;
    std::string m_user;
    std::string m_company;
    std::string m_loginUser;
    std::string m_loginCompany;
};

// Registers "Corvane.Workflow" in the object registry.
void RegisterWorkflowClass(DatabaseResolver resolver);

} // namespace corvane::server
