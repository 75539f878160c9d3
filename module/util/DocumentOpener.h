// Opening a written document with the desktop's handler for its kind
// (QDesktopServices), as the exports do when the user asks to see the file,
// and web addresses with the desktop's browser.
// Tests and headless runs put their own opener in place for a scope, so that
// nothing is started on the machine.
#pragma once

#include <functional>
#include <string>

namespace corvane {

using DocumentOpener = std::function<bool(const std::string& path)>;

// Opens the file (UTF-8 path) with the current opener; answers whether it was handed over.
bool OpenDocument(const std::string& path);
// Opens a web address (such as a workflow page) with the current opener, or the desktop's browser.
bool OpenAddress(const std::string& address);

class ScopedDocumentOpener {
  public:
    explicit ScopedDocumentOpener(DocumentOpener opener);
    ~ScopedDocumentOpener();
    ScopedDocumentOpener(const ScopedDocumentOpener&) = delete;
    ScopedDocumentOpener& operator=(const ScopedDocumentOpener&) = delete;

  private:
    DocumentOpener m_previous;
};

} // namespace corvane
