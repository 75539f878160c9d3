// Starts programs: finds a program's plug-in (code + "C.so") in the work
// folders, loads it, asks it for a controller, hands it the host object and
// drives it: CreateForm with [user, company, database, host window, context],
// SetCallMode, SetParams, then shows the window modeless or modal. A
// controller is freed once its window reports its destruction (304), and the
// program can then be started again.
#pragma once

#include "contracts/DLLBaseCtrller.h"
#include "workcenter/HostServices.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::host {

struct StartOptions {
    int CallMode = 0;
    int Rights = 0xFF;
    // The call parameter of call modes 7, 8 and 10.
    Variant CallParam;
    // The SetParams array; without one, a filter text is sent as ["", Filter].
    Variant Params;
    std::string Filter;
    bool Modal = false;
    uintptr_t HostWindow = 0;
};

class ProgramRunner : public QObject {
public:
    ProgramRunner(std::shared_ptr<Session> session, Variant host, std::vector<std::string> folders);
    ~ProgramRunner() override;

    // Answers 0, or the host's negative result: -1 no plug-in file, -2 it cannot
    // be loaded, -3 it has no controller, -6 its window could not be started.
    // `error` says why, for the message the work center shows (UTF-8, in the
    // session's interface language).
    // A modal window's return value goes to `returned` when given.
    int Start(const std::string& code, const StartOptions& options, std::string& error, Variant* returned = nullptr);
    // Closes every running program's window as a user would (it may ask about unsaved
    // work); a window that is no longer shown is freed without asking.
    void CloseAll();
    // Closes every program window as its user would close it: each may ask about unsaved work
    // and stay open. False when a window stayed open; a window that closed by hiding is freed.
    bool CloseWindows();
    int RunningCount() const { return static_cast<int>(m_controllers.size()); }
    // The running programs whose window is shown.
    int VisibleCount() const;
    std::string PluginPath(const std::string& code) const;
    // The work folders, for messages.
    std::string FoldersText() const;

    // Every notification of every controller, with the program's code.
    std::function<void(const std::string& code, int notification)> OnNotification;
    // Adds a handler called each time the last running program was freed.
    void WhenIdle(std::function<void()> handler) { m_idleHandlers.push_back(std::move(handler)); }
    // Said after the folders when a plug-in is in none of them (why these folders were searched).
    std::string FolderNote;

private:
    struct Program;
    void Free(TDLLBaseController* controller);

    std::shared_ptr<Session> m_session;
    Variant m_host;
    std::vector<std::string> m_folders;
    std::vector<std::unique_ptr<Program>> m_controllers;
    std::vector<void*> m_libraries;
    std::vector<std::function<void()>> m_idleHandlers;
    bool m_destroying = false;
};

} // namespace corvane::host
