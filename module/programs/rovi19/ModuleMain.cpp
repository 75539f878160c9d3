// The main block of the ROVI19C plug-in. Loading the module runs the
// registrations of its units: the controller unit makes TDLLMTCtrller the
// controller class (DLLControllerClass); then the main block makes the
// payroll adjustment window the window class (frmRadicalClass).
//
// On a traditional-Chinese system the extended BIG5 mapping is installed for
// the whole process while the module is loaded.

#include "module/boundary/DLLMTCtrller.h"
#include "module/lang/CodeTables.h"
#include "module/programs/rovi19/Rovi19CF.h"

namespace {

class ExtendedBig5WhileLoaded {
public:
    ExtendedBig5WhileLoaded() : m_installed(corvane::InstallExtendedBig5IfConfigured()) {}
    ~ExtendedBig5WhileLoaded() {
        if (m_installed) {
            corvane::RemoveExtendedBig5();
        }
    }
    ExtendedBig5WhileLoaded(const ExtendedBig5WhileLoaded&) = delete;
    ExtendedBig5WhileLoaded& operator=(const ExtendedBig5WhileLoaded&) = delete;

private:
    bool m_installed;
};

const ExtendedBig5WhileLoaded kExtendedBig5;

const bool kWindowClassSet = [] {
    frmRadicalClass = &corvane::NewRovi19Window;
    return true;
}();

} // namespace
