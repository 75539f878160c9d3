// The document-management service "ZivI.DMSClass1" that a program's
// ViewDocument creates by name: CheckOut fetches a managed document for
// reading into the user's private folder and answers its path. Managed
// documents live in the attachment store, as the files of the program code
// "DMS" keyed by the document's code; a user reaches them with a right on
// that code, as for any program.
#pragma once

#include "platform/variant/Dispatch.h"
#include "workcenter/AttachmentService.h"
#include "workcenter/CompanySession.h"

#include <memory>

namespace corvane::host {

class DocumentService : public DispatchObject {
public:
    DocumentService(std::shared_ptr<Session> session, StoreFactory makeStore);
    // Answers 0 and the fetched file in `output` ([path]), or -1 when the document is not there,
    // -2 when the store refuses the user.
    int CheckOut(const Variant& params, Variant& output);

private:
    std::shared_ptr<Session> m_session;
    StoreFactory m_makeStore;
};

// Registers "ZivI.DMSClass1" for the session's programs.
void RegisterDocumentService(std::shared_ptr<Session> session, StoreFactory makeStore);

} // namespace corvane::host
