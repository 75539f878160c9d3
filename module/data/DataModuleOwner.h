// What a data module needs of the window that owns it: the window's code-page
// converter (stored text to shown text and back), its fixed texts, its record
// state and required-field check, what it does after the master record moves
// and where it puts the input focus.
//
// The window root implements it; a data module without an owner converts
// nothing, takes the default texts and checks nothing.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

namespace data {
class DataSet;
class Field;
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
};

} // namespace corvane
