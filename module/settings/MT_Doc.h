// TMT_Doc, the layout customisation document of one program of one company:
// administrators move controls to other pages or the header and footer
// panels, hide controls and tab pages, rename captions and column labels,
// reorder grid columns, mark fields as required and set default texts.
//
// The document is XML:
//   <MT_User CompanyID="" ProgID="">
//     <Components>
//       <Component ID="edNA001"><Parent>Header</Parent><Required>-1</Required></Component>
//     </Components>
//     <gdHead><Field ID="NA002"><Index>1</Index><DisplayLabel>...</DisplayLabel></Field></gdHead>
//   </MT_User>
// A child element of a Component or Field names a published property and
// its text is the value. Texts are 8-bit in code page 936 as the server
// keeps them; values are converted to the client code page (the window's
// converter) before they are applied.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QObject;
class QWidget;

namespace corvane {

class TCodeConverter;

namespace data {
class Field;
}
namespace ui {
class DBGrid;
}

class TMT_Doc {
public:
    // The marker of an absent property: two NUL characters. Callers treat it as empty.
    static const std::string kAbsent;

    // An empty document from the template.
    TMT_Doc();
    // The template, then LoadXml(text); raises xml::EXmlError when the text does not load.
    static std::unique_ptr<TMT_Doc> CreateFrom(std::string_view text);

    // Loads `text` as the document; raises EXmlError when it does not parse.
    // A document without Components gets one.
    void LoadXml(std::string_view text);
    std::string Xml() const;

    std::string GetComponentProperty(std::string_view componentName, std::string_view property) const;
    std::string GetFieldProperty(std::string_view gridName, std::string_view fieldName,
                                 std::string_view property) const;

    void ApplyToForm(QWidget* form);
    void ApplyToGrid(ui::DBGrid* grid, std::string_view gridName);
    // The last five characters of the ID of every node matching `path` below the root, joined by ",".
    std::string RequiredFieldList(std::string_view path) const;
    void ApplyComboDefaults(QWidget* form);
    void ApplyGridComboDefaults(ui::DBGrid* grid);

    // Sets a published property from text, then acts on the names with a
    // meaning of their own (Parent, DCVisible, DisplayLabel, Items, Required).
    void SetProperty(QObject* component, std::string_view name, std::string_view value);
    void SetProperty(data::Field& field, std::string_view name, std::string_view value);

    // The window's converter; without one nothing is converted.
    const TCodeConverter* Converter = nullptr;
    // Assigns a default text to a field (the data module's SetFieldValue); plain text assignment when unset.
    std::function<void(data::Field& field, const std::string& text)> FieldSetter;

    pugi::xml_node Root() const { return m_root; }
    pugi::xml_node Components() const { return m_components; }

private:
    void Reset();
    // The child of `parent` named `name` (with that ID when one is given), created when asked.
    pugi::xml_node Child(pugi::xml_node parent, std::string_view name, std::string_view id, bool create) const;
    std::string ClientText(std::string_view text) const;
    void AssignDefault(data::Field& field, const std::string& text) const;

    pugi::xml_document m_doc;
    pugi::xml_node m_root;
    pugi::xml_node m_components;
};

// The layout document of a program as the window obtains it: the server's
// GetFormat answer for the company and program (text in code page 936), or an
// empty document when the answer is empty or does not load.
std::unique_ptr<TMT_Doc> LayoutDocFromText(std::string_view text, const TCodeConverter* converter);

} // namespace corvane
