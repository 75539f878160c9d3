/*
 * Creates the server objects that clients ask for by name and ties them to a network login.
 * RegisterServerClasses gives each factory its own copy of the database resolver, so every object
 * made later finds databases the same way. BindToLogin then narrows an object that already exists,
 * chosen by its concrete type.
 */
#include "appserver/ServerClasses.h"

#include "appserver/AppServer.h"
#include "appserver/AttachmentStore.h"
#include "appserver/HostData.h"
#include "appserver/LookupServer.h"
#include "appserver/TransactionManager.h"
#include "appserver/WorkflowEngine.h"
#include "contracts/AppServerContract.h"
#include "contracts/TransactionContract.h"
#include "platform/variant/Dispatch.h"

namespace corvane::server {

namespace contract = corvane::contract::appserver;

void BindToLogin(Dispatch& object, const std::string& user, const std::string& company) {
    // The types are tried in turn; an object of any other type is left unbound without an error.
    if (auto* server = dynamic_cast<AppServer*>(&object)) {
        server->RestrictToLogin(user, company);
    } else if (auto* lookup = dynamic_cast<LookupServer*>(&object)) {
        lookup->RestrictToLogin(user, company);
    } else if (auto* attachments = dynamic_cast<AttachmentStore*>(&object)) {
        attachments->RestrictToLogin(user, company);
    } else if (auto* manager = dynamic_cast<TransactionManager*>(&object)) {
        manager->RestrictToLogin(user, company);
    } else if (auto* workflow = dynamic_cast<WorkflowEngine*>(&object)) {
        workflow->RestrictToLogin(user, company);
    }
}

void RegisterServerClasses(DatabaseResolver resolver) {
    // Each of the two names makes a separate AppServer on every request, using the same resolver.
    for (std::string_view name : {contract::ServerClass, contract::SocketServerClass}) {
        RegisterOleObject(name, [resolver] { return std::make_shared<AppServer>(resolver); });
    }
    RegisterOleObject(contract::LookupServerClass, [resolver] { return std::make_shared<LookupServer>(resolver); });
    RegisterOleObject(corvane::contract::txn::TransactionClass,
                      [resolver] { return std::make_shared<TransactionManager>(resolver); });
    RegisterHostDataClass(resolver);
    RegisterAttachmentStoreClass(resolver);
    RegisterWorkflowClass(resolver);
}

} // namespace corvane::server
