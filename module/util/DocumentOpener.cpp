/*
 * Routes the opening of documents and addresses through one replaceable opener; while the opener
 * is empty, the desktop handlers are used.
 */
#include "module/util/DocumentOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

namespace corvane {

namespace {

// A function-local static that stays empty until a ScopedDocumentOpener installs an opener. The
// same opener handles both paths and addresses.
DocumentOpener& Current() {
    static DocumentOpener opener;
    return opener;
}

} // namespace

bool OpenDocument(const std::string& path) {
    if (Current()) {
        return Current()(path);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool OpenAddress(const std::string& address) {
    if (Current()) {
        return Current()(address);
    }
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Text without a scheme, such as a bare host name, is refused without asking the desktop.
    return url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url);
}

// Keeps the opener it replaces and puts it back on destruction, so nested scopes unwind in reverse
// order.
ScopedDocumentOpener::ScopedDocumentOpener(DocumentOpener opener) : m_previous(std::move(Current())) {
    Current() = std::move(opener);
}

ScopedDocumentOpener::~ScopedDocumentOpener() {
    Current() = std::move(m_previous);
}

} // namespace corvane
