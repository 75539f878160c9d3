/*
 * Sends a control's lookup request synchronously to its top-level window; a control that is itself
 * a window gets false.
 */
#include "platform/ui/F2Request.h"

#include <QCoreApplication>

namespace corvane::ui {

bool SendF2Request(QWidget* control) {
    QWidget* owner = control ? control->window() : nullptr;
    if (!owner || owner == control) {
        return false;
    }
    F2RequestEvent event(control);
    QCoreApplication::sendEvent(owner, &event);
    return true;
}

} // namespace corvane::ui
