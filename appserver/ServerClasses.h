// The server objects a client creates by name, and their binding to the
// login of a network session.
#pragma once

#include "appserver/ServerConfiguration.h"

#include <string>

namespace corvane {
class Dispatch;
} // namespace corvane

namespace corvane::server {

// Registers the server classes in the object registry: the server under its
// in-process and its socket name, the lookup server, the transaction manager
// (appserver/TransactionManager.h), the host's company data (appserver/HostData.h), the
// attachment store (appserver/AttachmentStore.h) and the sign-off engine (appserver/WorkflowEngine.h).
void RegisterServerClasses(DatabaseResolver resolver = &DefaultDatabasePath);

// Binds a server object made for a network login (an application server, a lookup server, a
// transaction manager, the host's company data, the attachment store or the sign-off engine) to that
// login's user and company.
void BindToLogin(Dispatch& object, const std::string& user, const std::string& company);

} // namespace corvane::server
