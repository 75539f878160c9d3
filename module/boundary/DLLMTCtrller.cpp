/*
 * Implements the program window controller. Loading the module sets DLLControllerClass to
 * NewMTController. CreateForm builds the window once through frmRadicalClass, checks the host
 * version, gives the broker the host object and hooks the window's events. SetParams and
 * SetCallMode then set up the window. ShowModal and CloseForm end it, and DoDestroy copies the
 * window's result into the controller before clearing Form.
 */
#include "module/boundary/DLLMTCtrller.h"

#include "module/boundary/Brokers.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/MessageDialog.h"

#include <QWidget>

corvane::TFormClass frmRadicalClass = nullptr;

namespace corvane {
namespace {

const char* const kTooNewText = "This program's version is too old, please update.";
const char* const kTooOldText = "HelmarWorkCenter version too old,please update.";
const char* const kVersionFailedText = "HelmarWorkCenter version too old,please update!";

// Shows a text in a custom dialog with only an OK button; the Latin-1 conversion fits these plain
// ASCII texts.
void PlainMessage(const char* text) {
    ui::MessageDialogRequest request;
    request.Text = QString::fromLatin1(text);
    request.Type = ui::MsgDlgType::Custom;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    ui::ShowMessageDialog(request);
}

// The module registers its controller class when it is loaded.
const bool kRegistered = [] {
    DLLControllerClass = &NewMTController;
    return true;
}();

// Compares a reported host version with 8000 without rounding it or
// narrowing it first: 8000.4 is another version, and a version too large for
// an integer is simply larger. Other values convert as integers do.
int CompareWithRequired(const Variant& version) {
    constexpr int kRequired = 8000;
    switch (version.Type()) {
    // A Double or Date of 7999.5 compares as -1 instead of being rounded to 8000.
    case VarType::Double:
    case VarType::Date: {
        const double value = version.ToDouble();
        return value > kRequired ? 1 : value < kRequired ? -1 : 0;
    }
    case VarType::Int64: {
        const int64_t value = version.ToInt64();
        return value > kRequired ? 1 : value < kRequired ? -1 : 0;
    }
    default: {
        const int value = version.ToInt();
        return value > kRequired ? 1 : value < kRequired ? -1 : 0;
    }
    }
}

// Host rights bit -> window rights bit.
constexpr std::pair<int32_t, uint16_t> kRightsMap[] = {
    {0x01, 0x01}, {0x02, 0x08}, {0x04, 0x04}, {0x08, 0x02}, {0x10, 0x10}, {0x20, 0x20}, {0x40, 0x40}, {0x80, 0x80},
};

} // namespace

TDLLBaseController* NewMTController() {
    (void)kRegistered;
    return new TDLLMTCtrller();
}

TDLLMTCtrller::~TDLLMTCtrller() {
    if (Form) {
        CloseForm(false);
    }
}

// Kinds 1 to 5, 7 and 8 keep their number. Host kinds 10, 12 and 13 shift down to 9, 10
// (PlainShow) and 11 (ImportXml). Host 6, 9, 11 and any other value become 0.
int TDLLMTCtrller::TranslateCallKind(int hostKind) {
    switch (hostKind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
        return hostKind;
    case 10:
        return 9;
    case 12:
        return 10;
    case 13:
        return 11;
    default:
        return 0;
    }
}

// Only clears bits and never sets them, and host bits 0x02 and 0x08 govern each other's window
// bit. Example: host rights 0x05 turn window rights 0x1FF into 0x105. The window keeps 0x01, 0x04
// and 0x100, which no host bit governs.
uint16_t TDLLMTCtrller::TranslateRights(uint16_t windowRights, int32_t hostRights) {
    for (const auto& [hostBit, windowBit] : kRightsMap) {
        if (!(hostRights & hostBit)) {
            windowRights = static_cast<uint16_t>(windowRights & ~windowBit);
        }
    }
    return windowRights;
}

// Leaves version unchanged when there is no window.
void TDLLMTCtrller::GetVersion(std::u16string& version) {
    if (!Form) {
        return;
    }
    // The stamp is 8-bit text in the window's interface code page.
    const IBrokerOwner* owner = Form->Broker().Owner();
    // Falls back to page 936 both when the broker has no owner and when the owner names a page the
    // converter does not know.
    std::string page = owner ? owner->UICodePage() : "936";
    if (!codepage::IsKnownCodePage(page)) {
        page = "936";
    }
    version = codepage::ToUtf16(Form->VersionStamp(), page);
}

// Answers -1 for a visible window, and 0 when it is hidden or there is none.
int16_t TDLLMTCtrller::GetVisible() { return Form && Form->Widget()->isVisible() ? -1 : 0; }

void TDLLMTCtrller::SetVisible(int16_t value) {
    if (!Form) {
        return;
    }
    QWidget* widget = Form->Widget();
    widget->setVisible(value != 0);
    // Showing also restores a minimized window and brings it to the front; hiding only hides.
    if (value != 0) {
        if (widget->isMinimized()) {
            widget->showNormal();
        }
        widget->raise();
        widget->activateWindow();
    }
}

// Answers 0 without a window; Qt's winId creates a native handle for the widget if it has none
// yet.
uintptr_t TDLLMTCtrller::GetHandle() { return Form ? static_cast<uintptr_t>(Form->Widget()->winId()) : 0; }

// Only the host version 8000 passes; anything else, or a host that cannot
// answer, gives the messages and the error the host expects.
void TDLLMTCtrller::CheckHostVersion() {
    // Reads DependencyVersion from Host separately for each comparison. Any std::exception raised
    // in this block, including one from Host.Get, ends in the generic dialog and an error that
    // appends the cause's text.
    try {
        if (CompareWithRequired(Host.Get("DependencyVersion")) > 0) {
            PlainMessage(kTooNewText);
            throw Exception(kTooNewText);
        }
        if (CompareWithRequired(Host.Get("DependencyVersion")) < 0) {
            PlainMessage(kTooOldText);
            throw Exception(kTooOldText);
        }
    } catch (const std::exception& error) {
        PlainMessage(kVersionFailedText);
        throw Exception(std::string(kVersionFailedText) + error.what());
    }
}

// Hooks at most once per window, and CreateForm resets m_hooked for each new window. The saved
// handlers let each Do handler run the window's own handler before notifying.
void TDLLMTCtrller::HookForm() {
    if (m_hooked || !Form) {
        return;
    }
    m_hooked = true;
    OldOnShow = Form->OnShow();
    OldOnHide = Form->OnHide();
    OldOnDestroy = Form->OnDestroy();
    OldOnClose = Form->OnClose();
    Form->OnShow() = [this](QObject* sender) { DoShow(sender); };
    Form->OnHide() = [this](QObject* sender) { DoHide(sender); };
    Form->OnDestroy() = [this](QObject* sender) { DoDestroy(sender); };
    Form->OnClose() = [this](QObject* sender, TCloseAction& action) { DoClose(sender, action); };
}

// Only the first call creates and prepares the window. Every call hooks it if needed and runs
// Initialize, answering 0 when the window reports ready and -1 otherwise.
int TDLLMTCtrller::CreateForm(const Variant& params) {
    const Variant kept = params;
    int result = -1;
    if (!Form) {
        if (!frmRadicalClass) {
            throw Exception(InternalErrorText("Not Assign \"frmRadicalClass\" varible"));
        }
        {
            // The guard raises the creation depth only while the class function runs, so the new
            // window sees CreatingForHost() as true before it learns its module path.
            const THostCreation hosted;
            Form = frmRadicalClass();
        }
        m_hooked = false;
        // The module path is found from the address of NewMTController and cut to at most 260
        // characters.
        Form->SetModuleFileName(ModuleFileName(reinterpret_cast<const void*>(&NewMTController)).substr(0, 260));
        // The check runs after the window exists, so a failure throws out of CreateForm with Form
        // set but not yet hooked.
        CheckHostVersion();
        // The broker has its Host before DoCreated sends the created notification.
        Form->Broker().Host = Host;
        DoCreated();
    }
    HookForm();
    if (Form->Initialize(kept)) {
        result = 0;
    }
    return result;
}

// Reads only the array's second element. It is either a plain filter text, or a nested array of
// text and parameter: [x, ["NAME=?", 5]] sets text "NAME=?" and parameter 5, while [x, "A=1"] sets
// only the text.
int TDLLMTCtrller::SetParams(const Variant& params) {
    if (!Form || !params.IsArray()) {
        return -1;
    }
    std::string filterText;
    Variant filterParam;
    bool hasParam = false;
    try {
        const Variant& second = params.At(params.LowBound() + 1);
        if (second.IsArray()) {
            filterText = VarToStr(second.At(second.LowBound()));
            filterParam = second.At(second.LowBound() + 1);
            hasParam = true;
        } else {
            filterText = VarToStr(second);
        }
    } catch (const std::exception&) {
        return -1;
    }
    Form->SetFilterText(filterText);
    if (hasParam) {
        Form->SetFilterParam(filterParam);
    }
    return 0;
}

// Rights are narrowed and the commands re-evaluated before the call kind is set. The parameter is
// stored only for host kinds 7, 8 and 10, which become window kinds 7, 8 and 9.
int TDLLMTCtrller::SetCallMode(int32_t callKind, int32_t rights, const Variant& param) {
    if (!Form) {
        return -1;
    }
    Form->SetRights(TranslateRights(Form->Rights(), rights));
    Form->UpdateActions();
    Form->SetCallKind(TranslateCallKind(callKind));
    if (callKind == 7 || callKind == 8 || callKind == 10) {
        Form->SetCallParam(param);
    }
    return 0;
}

void TDLLMTCtrller::ShowModal(Variant& returnValue) {
    if (!Form) {
        return;
    }
    Form->ShowModalWindow();
    // When the window is destroyed during the modal loop, DoDestroy has already cleared Form, so
    // returnValue keeps its earlier value.
    if (Form) {
        returnValue = Form->ReturnValue();
    }
    CloseForm(false);
}

void TDLLMTCtrller::CloseForm(bool silent) {
    // Returns at once while the window is already being destroyed, which avoids deleting it a
    // second time.
    if (!Form || Form->Destroying()) {
        return;
    }
    // Unless silent, the close handlers run with caHide before the widget is deleted.
    if (!silent) {
        TCloseAction action = TCloseAction::caHide;
        DoClose(Form->Widget(), action);
    }
    // Checked again because DoClose runs the window's own close handler, and a destruction it
    // causes clears Form through DoDestroy.
    if (Form) {
        delete Form->Widget();
        // A window that was never hooked does not report its own destruction.
        Form = nullptr;
    }
}

int TDLLMTCtrller::GetInfo(Variant& info) {
    // The host always receives four elements, empty ones without a window.
    info = VarArrayCreate({0, 3});
    if (!Form) {
        return -1;
    }
    const TBrokers& broker = Form->Broker();
    info.At(0) = broker.UserID;
    info.At(1) = broker.CompanyID;
    info.At(2) = broker.ProgramID;
    info.At(3) = broker.ProgramName;
    return 0;
}

bool TDLLMTCtrller::FormFreed() { return Form == nullptr; }

// Runs the window's earlier show handler first, then notifies the controller's listener.
void TDLLMTCtrller::DoShow(QObject* sender) {
    if (OldOnShow) {
        OldOnShow(sender);
    }
    Notify(kNotifyShown);
}

void TDLLMTCtrller::DoHide(QObject* sender) {
    if (OldOnHide) {
        OldOnHide(sender);
    }
    Notify(kNotifyHidden);
}

// The result code and return value are read before the old handler runs and while the window still
// exists. Form is cleared in every case, so later calls see no window.
void TDLLMTCtrller::DoDestroy(QObject* sender) {
    if (Form) {
        ResultCode = Form->ResultCode();
        ReturnValue = Form->ReturnValue();
        if (OldOnDestroy) {
            OldOnDestroy(sender);
        }
        Notify(kNotifyDestroyed);
    }
    Form = nullptr;
}

void TDLLMTCtrller::DoClose(QObject* sender, TCloseAction& action) {
    if (OldOnClose) {
        OldOnClose(sender, action);
    }
    Notify(kNotifyClosing);
}

} // namespace corvane
