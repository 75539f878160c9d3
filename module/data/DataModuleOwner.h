// What a data module needs of the window that owns it: the window's code-page
// converter (stored text to shown text and back), its fixed texts, its record
// state and required-field check, what it does after the master record moves
// and where it puts the input focus.
//
// The window root implements it; a data module without an owner converts
// nothing, takes the default texts and checks nothing.
#pragma once

#include "module/data/UdfFields.h"

#include <string>
#include <string_view>

namespace corvane {

namespace data {
class DataSet;
class Field;
struct Bookmark;
} // namespace data

class IDataModuleOwner {
  public:
    virtual ~IDataModuleOwner() = default;

    // KtConverter.ToDisplay and ToStorage of the window.
    virtual std::string ToDisplay(std::string_view text) const = 0;
    virtual std::string ToStorage(std::string_view text) const = 0;
    // The code page of the texts the window edits ("936", "950", "437").
    virtual std::string CodePage() const = 0;
    // A fixed text of the language files, or the default.
    virtual std::string LangText(std::string_view className, std::string_view key,
                                 std::string_view defaultText) const = 0;
    // The window's EditState: 0 browse, 1 edit, 2 insert.
    virtual int EditState() const = 0;
    // The window's required-field check before a record is posted; false stops the post.
    virtual bool CheckRequired(data::DataSet& dataSet) = 0;
    // Run after the master record moved.
    virtual void AfterMasterScroll(data::DataSet& dataSet) = 0;
    // Puts the input focus on the control that edits the field.
    virtual void FocusField(data::Field& field) = 0;

    // ---- what the single-table and master-detail modules ask; a window without the feature keeps these ----
    // The code page of the window's own texts (labels, captions).
    virtual std::string InterfaceCodePage() const { return CodePage(); }
    // The options that let a click on a column title sort the browse grid and the detail grid.
    virtual bool TitleSort() const { return true; }
    virtual bool BodyTitleSort() const { return true; }
    // The window is updating its controls as a whole (no colour refresh per move).
    virtual bool IsBusyUpdating() const { return false; }
    // Colour management: the per-user switch, reloading the colour rows of the new record, reopening
    // them with the window's last condition and order, and painting the colour-managed controls.
    virtual bool IsColorManage() const { return false; }
    virtual void ApplyColourConditionForCurrent() {}
    virtual void ReapplyColourCondition() {}
    virtual void RestoreControlColours() {}
    virtual void ApplyRowColours(data::DataSet& /*colourRows*/) {}
    // The layout document's default combo values for a new record and a new line.
    virtual void ApplyComboDefaults() {}
    virtual void ApplyGridComboDefaults() {}
    // The user-defined-field definitions of a group ("Z01" master, "Z01D" lines) and kind ("N", "ALL").
    virtual TUDFFields LoadUdfDefinitions(std::string_view /*group*/, std::string_view /*kind*/) {
        return {};
    }
    // The selection of the browse grid, shown by the multi-select column.
    virtual bool IsHeadRowSelected(const data::Bookmark& /*row*/) const { return false; }
    virtual void ClearHeadSelection() {}
    // The comma list of detail fields a new line repeats from the line before.
    virtual std::string RepeatBodyFields() const { return {}; }
    // Makes the first column after the fixed ones the detail grid's active column.
    virtual void FocusFirstBodyColumn() {}
    // Which part the window shows: 0 the head page, 1 the detail grid, -1 neither.
    virtual int ShownPart() const { return -1; }
    // Writes a status-bar panel (the text is shown as it stands).
    virtual void SetStatusText(int /*panel*/, std::string_view /*text*/) {}
    // The window's status of the current line (counters, confirmation stamps).
    virtual void ShowBodyStatus() {}
    // The detail user-defined fields a master change left to recompute: their definitions, the
    // ";"-separated target names pending (empty: nothing pending), the value of a definition for the
    // current line, and forgetting what was pending.
    virtual const TUDFFields* BodyFormulaFields() const { return nullptr; }
    virtual std::string PendingBodyFormulaFields() const { return {}; }
    virtual std::string ComputeUdfValue(const TUDFField& /*definition*/) { return {}; }
    virtual void ClearPendingBodyFormulas() {}
    // Shows a save error as an error box with an OK button (the text is already converted for display).
    virtual void ShowErrorDialog(std::string_view text, std::string_view caption);
};

} // namespace corvane
