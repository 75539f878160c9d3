/*
 * Holds the module's controller factory variable and the base controller's default handlers.
 * GetController calls the registered factory and throws when none was set. Of the handlers, only
 * DoCreated does anything: it sends the created notification.
 */
#include "contracts/DLLBaseCtrller.h"

#include "platform/sys/Exceptions.h"

corvane::TDLLControllerClass DLLControllerClass = nullptr;

corvane::TDLLBaseController* GetController() {
    if (!DLLControllerClass) {
        throw corvane::Exception(corvane::InternalErrorText("Not Assign \"DLLControllerClass\" varible"));
    }
    return DLLControllerClass();
}

namespace corvane {

std::string InternalErrorText(const std::string& what) { return "KTC DLL Internal Error :\r" + what; }

TDLLBaseController::~TDLLBaseController() = default;

void TDLLBaseController::DoCreated() { Notify(kNotifyCreated); }

void TDLLBaseController::DoShow(QObject*) {}

void TDLLBaseController::DoHide(QObject*) {}

void TDLLBaseController::DoDestroy(QObject*) {}

void TDLLBaseController::DoClose(QObject*, TCloseAction&) {}

// Does nothing when no OnNotify listener is set, so notifications before one is attached are lost.
void TDLLBaseController::Notify(int code) {
    if (OnNotify) {
        OnNotify(code, this);
    }
}

void TDLLBaseController::Reserved() {}

} // namespace corvane
