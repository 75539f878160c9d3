/*
 * Finds, loads and keeps program plug-ins, one shared library per program code, searched in the
 * configured folders in order. Start opens the library, asks its GetController entry point for a
 * controller, and keeps it in m_controllers. A destroyed notice from the controller schedules
 * Free, and the idle handlers run whenever freeing empties the list. Library handles are kept once
 * each and unloaded only in the destructor, after all controllers are gone.
 */
#include "workcenter/ProgramRunner.h"

#include "platform/sys/SysUtils.h"
#include "workcenter/WorkCenterText.h"

#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>

namespace corvane::host {

struct ProgramRunner::Program {
    std::string Code;
    std::unique_ptr<TDLLBaseController> Controller;
};

ProgramRunner::ProgramRunner(std::shared_ptr<Session> session, Variant host, std::vector<std::string> folders)
    : m_session(std::move(session)), m_host(std::move(host)), m_folders(std::move(folders)) {}

ProgramRunner::~ProgramRunner() {
    // Controllers close their windows before their code is unloaded; the windows' last
    // notifications find nothing more to free.
    m_destroying = true;
    // Clearing the list destroys each controller while its code is still loaded; m_destroying
    // keeps their destroyed notices from scheduling Free calls on a runner that is going away.
    m_controllers.clear();
    for (void* library : m_libraries) {
        dlclose(library);
    }
}

// The first folder that holds the file wins: code "ab" with folder "/opt/x" gives "/opt/x/ABC.so".
// An empty answer means no folder has it.
std::string ProgramRunner::PluginPath(const std::string& code) const {
    for (const std::string& folder : m_folders) {
        const std::string path = IncludeTrailingPathDelimiter(folder) + UpperCase(code) + "C.so";
        if (FileExists(path)) {
            return path;
        }
    }
    return {};
}

// A controller that is not in the list, for example one already freed, is ignored. The idle
// handlers run only when this call removes the last controller.
void ProgramRunner::Free(TDLLBaseController* controller) {
    auto it = std::find_if(m_controllers.begin(), m_controllers.end(),
                           [&](const auto& running) { return running->Controller.get() == controller; });
    if (it == m_controllers.end()) {
        return;
    }
    m_controllers.erase(it);
    if (m_controllers.empty()) {
        for (const auto& handler : m_idleHandlers) {
            handler();
        }
    }
}

bool ProgramRunner::CloseWindows() {
    // The controllers are freed after their close has returned, so the list holds still here.
    std::vector<TDLLBaseController*> running;
    for (const auto& program : m_controllers) {
        running.push_back(program->Controller.get());
    }
    for (TDLLBaseController* controller : running) {
        // Hidden controllers are skipped, because their windows are no longer shown; each visible
        // window gets a normal close that it may refuse.
        if (controller->GetVisible() == 0) {
            continue;
        }
        if (QWidget* window = QWidget::find(static_cast<WId>(controller->GetHandle()))) {
            window->close();
        }
    }
    // One window that refused to close is enough to stop the quit, and no controller is released
    // in that case.
    if (VisibleCount() > 0) {
        return false;
    }
    // Every window has agreed to close; any controller whose form is not yet freed is told to
    // close it.
    for (TDLLBaseController* controller : running) {
        if (!controller->FormFreed()) {
            controller->CloseForm(true);
        }
    }
    return true;
}

// Counts only controllers whose window is still visible, not controllers waiting to be freed.
int ProgramRunner::VisibleCount() const {
    return static_cast<int>(std::count_if(m_controllers.begin(), m_controllers.end(),
                                          [](const auto& running) { return running->Controller->GetVisible() != 0; }));
}

// Joins the folders with ", ", for example {"/a", "/b"} gives "/a, /b"; with no folders it answers
// "-".
std::string ProgramRunner::FoldersText() const {
    std::string folders;
    for (const auto& folder : m_folders) {
        folders += (folders.empty() ? "" : ", ") + folder;
    }
    return folders.empty() ? std::string("-") : folders;
}

void ProgramRunner::CloseAll() {
    std::vector<TDLLBaseController*> running;
    for (const auto& program : m_controllers) {
        running.push_back(program->Controller.get());
    }
    for (TDLLBaseController* controller : running) {
        // A window that already closed itself and waits to be freed is not asked again.
        controller->CloseForm(controller->GetVisible() == 0);
    }
}

// Answers 0 on success and a negative code on failure, with error filled in: -1 no plug-in file,
// -2 the library would not load, -3 no controller, -6 the window failed.
int ProgramRunner::Start(const std::string& code, const StartOptions& options, std::string& error, Variant* returned) {
    const std::string& page = m_session->UICodePage;
    const std::string path = PluginPath(code);
    if (path.empty()) {
        error = TrUtf8(Text::NoPluginFile, page, {code, UpperCase(code) + "C.so", FoldersText()}) + FolderNote;
        return -1;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = TrUtf8(Text::PluginNotLoaded, page, {code, std::string(dlerror())});
        return -2;
    }
    // Opening a library that is already loaded returns the same handle and raises its reference
    // count, so the extra reference is dropped at once and each handle is kept only once for the
    // destructor.
    if (std::find(m_libraries.begin(), m_libraries.end(), library) == m_libraries.end()) {
        m_libraries.push_back(library);
    } else {
        dlclose(library);
    }
    auto getController = reinterpret_cast<TDLLBaseController* (*)()>(dlsym(library, "GetController"));
    if (!getController) {
        error = TrUtf8(Text::NoController, page, {code, path});
        return -3;
    }
    auto running = std::make_unique<Program>();
    running->Code = code;
    try {
        // The runner owns the controller through the unique_ptr. A throwing entry point gives -3,
        // the same code as a missing one.
        running->Controller.reset(getController());
    } catch (const std::exception& failure) {
        error = TrUtf8(Text::NoControllerGiven, page, {code, failure.what()});
        return -3;
    }
    TDLLBaseController* controller = running->Controller.get();
    controller->Host = m_host;
    // The program code is captured by value so that each notification can be reported with the
    // code of the program that sent it.
    controller->OnNotify = [this, code](int notification, TDLLBaseController* from) {
        if (OnNotification) {
            OnNotification(code, notification);
        }
        // Scheduling with this runner as context means the timer is dropped if the runner is
        // deleted before it fires.
        if (notification == kNotifyDestroyed && !m_destroying) {
            // The controller is inside its own call now: free it once that returns.
            QTimer::singleShot(0, this, [this, from] { Free(from); });
        }
    };
    // The controller is listed before CreateForm, so a notice sent during form creation already
    // finds it, and a failure can go through Free.
    m_controllers.push_back(std::move(running));
    // The form receives user, company, database, the host window handle and one empty slot, in
    // that order.
    const Variant params = VarArrayOf({m_session->User, m_session->Company, m_session->DBName,
                                       static_cast<long long>(options.HostWindow), Variant()});
    try {
        if (controller->CreateForm(params) != 0) {
            error = TrUtf8(Text::WindowNotStarted, page, {code});
            Free(controller);
            return -6;
        }
        controller->SetCallMode(options.CallMode, options.Rights, options.CallParam);
        // An array in Params takes precedence; a filter is sent only when there is none, as an
        // empty first value followed by the filter.
        if (options.Params.IsArray()) {
            controller->SetParams(options.Params);
        } else if (!options.Filter.empty()) {
            controller->SetParams(VarArrayOf({"", options.Filter}));
        }
        // A modal start returns only after the window closes, and the value it produced is copied
        // out when the caller asked for it.
        if (options.Modal) {
            Variant value;
            controller->ShowModal(value);
            if (returned) {
                *returned = value;
            }
        } else {
            controller->SetVisible(-1);
        }
    } catch (const std::exception& failure) {
        error = TrUtf8(Text::ProgramFailed, page, {code, failure.what()});
        Free(controller);
        return -6;
    }
    return 0;
}

} // namespace corvane::host
