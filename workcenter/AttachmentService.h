// The attachment service "DezovaR.Class1" the programs create by name: Init
// takes [company, user, program, document key, key fields, "1"] (texts in
// the module's code page), ParentHandle the calling window, and ShowModal
// shows the attachment dialog for that document over the application
// server's attachment store (in process, or on the server the work center
// uses) and returns when the user closes it. A store that refuses the user
// or the program is told in a message and nothing is shown.
#pragma once

#include "platform/variant/Dispatch.h"
#include "workcenter/CompanySession.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::host {

// Makes an attachment store (a server object, in process or on the network).
using StoreFactory = std::function<DispatchPtr()>;

class AttachmentService : public DispatchObject {
public:
    AttachmentService(std::shared_ptr<Session> session, StoreFactory makeStore);

    void Init(const Variant& params);
    void ShowModal();

    std::string Company, User, Program, Key, KeyFields;
    uintptr_t ParentHandle = 0;

private:
    std::shared_ptr<Session> m_session;
    StoreFactory m_makeStore;
};

// Registers "DezovaR.Class1" for the session's programs.
void RegisterAttachmentService(std::shared_ptr<Session> session, StoreFactory makeStore);

} // namespace corvane::host
