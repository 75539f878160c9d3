// The work center's main window: the programs of the registry (ADMMB) with
// their titles; Enter or a double click starts the selected one. It is also
// the message centre: under the programs it lists the notices that program
// windows send it (the copy-data message to the window named
// "KTC_Corvane_MainMenu"), each with its sender, and shows the selected one.
// Its 签核 menu opens the sign-off inbox and shows how many jobs wait for the user.
#pragma once

#include "workcenter/ProgramRunner.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <set>
#include <string>

class QAction;
class QTableWidget;
class QTextBrowser;

namespace corvane::host {

class SignoffInbox;

// A notice of a program window: "Pendex:" title "$$" and an HTML text with a link to the document.
struct Notice {
    QString Sender;  // the sending window's caption
    QString Title;   // the program's title
    QString Html;    // the notice itself
    QString Link;    // the document's address, empty when the notice has none
    QString Text;    // the notice as plain text, one line
};
// Reads a notice from the bytes of the message, written in `codePage`.
Notice ReadNotice(const QByteArray& data, const std::string& codePage);

class MainWindow : public QMainWindow {
public:
    MainWindow(std::shared_ptr<Session> session, ProgramRunner& runner);

    QTableWidget* Programs() const { return m_programs; }
    // Starts the selected program; a failure is shown as a message.
    void StartSelected();
    // The colour definition window (管理 > 颜色条件), for a user with the colour-definition right;
    // it opens on the program selected in the list.
    void ShowColourDefinitions();
    QAction* ColourDefinitionsCommand() const { return m_colourDefinitions; }
    // The user-defined field window (管理 > 自定义栏位), for a user with the user-defined field right;
    // it opens on the program selected in the list.
    void ShowUdfDefinitions();
    QAction* UdfDefinitionsCommand() const { return m_udfDefinitions; }
    // Loads the program list: the registry's programs whose plug-in is in a work folder;
    // answers the codes listed.
    std::vector<std::string> LoadPrograms();
    // Ends the work center, as 结束 (Ctrl+Q) and closing the main window do: every program
    // window is closed as a user would close it (it may ask about unsaved work); when all
    // have gone, the window hides and OnQuit runs. A program window that stays open keeps
    // the work center running.
    void Quit();
    std::function<void()> OnQuit;

    // ---- message centre ----
    QTableWidget* Messages() const { return m_messages; }
    QTextBrowser* MessageView() const { return m_messageView; }
    const std::vector<Notice>& Notices() const { return m_notices; }
    // Lists a notice and shows it.
    void AddNotice(Notice notice);
    // Opens the link of the selected notice (Enter on the list, or a click on the link); nothing without one.
    void OpenSelectedLink();
    // Opens a document link (the work center starts the program on the document).
    std::function<void(const std::string& address)> OnOpenLink;

    // ---- sign-off ----
    // The sign-off inbox (签核 > 签核待办, Ctrl+I), whose command shows how many jobs wait for the
    // user; disabled without the session's sign-off engine.
    void ShowSignoffInbox();
    QAction* SignoffInboxCommand() const { return m_signoffInbox; }
    SignoffInbox* SignoffInboxWindow() const;
    // Reads the number of waiting jobs again; answers it (0 without the engine).
    int RefreshSignoffCount();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<Session> m_session;
    ProgramRunner& m_runner;
    QTableWidget* m_programs;
    QAction* m_colourDefinitions = nullptr;
    QAction* m_udfDefinitions = nullptr;
    QAction* m_signoffInbox = nullptr;
    QPointer<SignoffInbox> m_inbox;
    void ShowSignoffCount(int count);
    QTableWidget* m_messages;
    QTextBrowser* m_messageView;
    std::vector<Notice> m_notices;
    bool m_quitting = false;
    // Registered programs left out of the list for want of a plug-in (each is logged once).
    std::set<std::string> m_unlisted;
    void ShowNotice(int row);
    void Finish();
};

} // namespace corvane::host
