// What a spreadsheet export of a data module needs of the window that asked
// for it: the folder the exports go under, the window's message dialogs, its
// progress window and the drop-down lists that show a stored code as a text.
//
// The window layer implements it for its windows; tests give their own.
#pragma once

#include "platform/ui/MessageDialog.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

namespace data {
class DataSet;
}

class IExportSite {
  public:
    virtual ~IExportSite() = default;

    // The window's ProfilePath: the folder whose "c_data" subfolder takes the exports (UTF-8 path).
    virtual std::string ProfilePath() const = 0;
    // A message through the window's converter (8-bit text in the interface code page); answers the
    // modal result.
    virtual int ShowConvertedDialog(std::string_view text, ui::MsgDlgType kind,
                                    const std::vector<ui::MsgDlgBtn>& buttons) = 0;
    // The platform's plain message box: no conversion, no caption of the window.
    virtual void ShowPlainMessage(std::string_view text) = 0;
    // The progress window: a caption (8-bit, interface code page) over a range, a step per row, closed.
    virtual void StartProgress(std::string_view caption, int min, int max) = 0;
    virtual void StepProgress() = 0;
    virtual void FinishProgress() = 0;
    // The entries of the window's drop-down list that edits a field of a dataset, each the shown text,
    // a tab and the stored code; empty when the field has no such list.
    virtual std::vector<std::string> DropDownItems(const data::DataSet& dataSet,
                                                   std::string_view fieldName) const = 0;
};

} // namespace corvane
