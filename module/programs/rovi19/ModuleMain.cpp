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

const corvane::ExtendedBig5WhileLoaded kExtendedBig5;

const bool kWindowClassSet = [] {
    frmRadicalClass = &corvane::NewRovi19Window;
    return true;
}();

} // namespace
