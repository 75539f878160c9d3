// Receives the addresses of the sign-off history ("signoff://company/program/key")
// that a program window opens through the desktop's URL services, so that the
// work center shows the history itself instead of handing the address to a browser.
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

namespace corvane::host {

class HistoryLinkHandler : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    std::function<void(const QUrl& url)> Open;

  public slots:
    void OpenUrl(const QUrl& url);
};

} // namespace corvane::host
