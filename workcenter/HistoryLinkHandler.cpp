/*
 * Passes each URL to Open under ui::RunGuarded; without Open, URLs are dropped.
 */
#include "workcenter/HistoryLinkHandler.h"

#include "platform/ui/ErrorBoundary.h"

namespace corvane::host {

void HistoryLinkHandler::OpenUrl(const QUrl& url) {
    if (Open) {
        ui::RunGuarded([&] { Open(url); });
    }
}

} // namespace corvane::host
