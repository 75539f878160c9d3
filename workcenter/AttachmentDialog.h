// The attachment service's dialog: the attachments of one document (file
// name, size, type, who added it, date and time, revision) and the commands
// on them, each with a key: Insert adds files (a file chooser; files dropped
// from the desktop are added too), Enter opens the selected one (fetched
// into a private temporary folder and opened with the desktop's handler),
// Ctrl+S saves it elsewhere, Ctrl+R sends a new revision of it (older
// revisions stay listed), Delete removes it after asking, Esc closes. A
// transfer of more than one chunk shows its progress and can be cancelled.
// Every problem is told in a message; the list is read again after every
// change, so it always shows what the server keeps.
#pragma once

#include "workcenter/AttachmentClient.h"

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QMimeData;
class QPushButton;
class QTreeWidget;

namespace corvane::host {

class AttachmentDialog : public QDialog {
public:
    AttachmentDialog(AttachmentClient& client, const QString& documentTitle, std::string uiCodePage,
                     QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    // Reads the list again from the server, keeping the selection on the same row when it is still there.
    void Reload();
    // Adds files (their own names), one after the other; stops at a cancelled transfer.
    void AddFiles(const QStringList& paths);
    void AddWithChooser();
    // Adds the local files of a drop from the desktop.
    void DropFiles(const QMimeData& data);
    void OpenCurrent();
    void SaveCurrentAs();
    void ReplaceCurrent();
    void DeleteCurrent();
    // The selected row's SeqNo; 0 without one.
    int64_t CurrentSeqNo() const;

    // Opens a fetched file with the desktop's handler; replaced by tests.
    std::function<bool(const QString& path)> OpenFile;
    // The folder that fetched files are opened from (private to the user).
    static QString PrivateFolder();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string T(Text text, std::initializer_list<std::string> args = {}) const;
    void Inform(const std::string& text, bool error = true);
    // Runs a transfer with the progress window when it is long; false (after telling why) when it failed.
    bool Transfer(const std::string& title, int64_t size, const std::function<void(const TransferProgress&)>& work);
    // The path a file chooser answered; empty when cancelled.
    QStringList Choose(bool save, const QString& suggested);
    void UpdateCommands();

    AttachmentClient& m_client;
    std::string m_uiCodePage;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_delete = nullptr;
    std::vector<AttachmentItem> m_items;
};

} // namespace corvane::host
