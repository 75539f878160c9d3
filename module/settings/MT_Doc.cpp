/*
 * Holds one layout document in a pugixml tree and applies it to a Qt window, its grids and their
 * dataset fields. Reset and LoadXml set the tree and cache the root and its Components element.
 * Every reader and applier starts from those two handles, so they are taken again whenever the
 * tree is replaced. ApplyToForm and ApplyToGrid find the control or field each element names and
 * pass every child element to SetProperty. SetProperty sets the property from text, then handles
 * the names with a meaning of their own. Values pass through ClientText before use, and default
 * texts go through FieldSetter when it is set.
 */
#include "module/settings/MT_Doc.h"

#include "module/controls/ExtPageControl.h"
#include "module/lang/CodeConverter.h"
#include "platform/dataset/DataSet.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Components.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PropertyText.h"
#include "platform/ui/UiText.h"
#include "platform/xml/XmlDocument.h"

#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <sstream>

namespace corvane {

namespace {

// The text Reset loads: a declaration naming GB2312, a comment, and an MT_User root with empty
// CompanyID and ProgID and an empty Components element.
std::string Template() {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<!--" + GbText("ZenforERP用户设置") +
           "-->\n<MT_User CompanyID=\"\" ProgID=\"\"><Components/></MT_User>\n";
}

// Matches component IDs and page names against Qt object names, ignoring case.
bool SameName(const QString& a, std::string_view b) {
    return a.compare(ui::ToQString(b), Qt::CaseInsensitive) == 0;
}

QString Q(std::string_view text) { return ui::ToQString(text); }

// The boolean rule of the document: false when the upper-cased value occurs within "N||FALSE||0".
bool MeansTrue(std::string_view value) { return ui::TextMeansTrue(Q(value)); }

} // namespace

// child_value yields a NUL-terminated string, so no element text read back can equal this marker.
// A caller can therefore tell an absent property from one that is present but empty.
const std::string TMT_Doc::kAbsent = std::string(2, '\0');

TMT_Doc::TMT_Doc() { Reset(); }

// The root and Components handles point into m_doc, so they are taken only after the parse.
void TMT_Doc::Reset() {
    const std::string text = Template();
    m_doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_declaration,
                      pugi::encoding_utf8);
    m_root = m_doc.document_element();
    m_components = m_root.child("Components");
}

std::unique_ptr<TMT_Doc> TMT_Doc::CreateFrom(std::string_view text) {
    auto doc = std::make_unique<TMT_Doc>();
    doc->LoadXml(text);
    return doc;
}

// Parses into a separate document first. A text that fails leaves the current tree and its cached
// handles untouched.
void TMT_Doc::LoadXml(std::string_view text) {
    pugi::xml_document loaded;
    // The texts stay 8-bit as they came (code page 936); the parser does not recode them.
    const pugi::xml_parse_result result =
        loaded.load_buffer(text.data(), text.size(),
                           pugi::parse_default | pugi::parse_comments | pugi::parse_declaration, pugi::encoding_utf8);
    // A text that parses but holds no element, such as one holding only a comment, is refused as
    // well, because every later lookup begins at the root element.
    if (!result || !loaded.document_element()) {
        throw xml::EXmlError(std::string("The layout document does not load: ") +
                        (result ? "it has no document element" : result.description()));
    }
    // reset copies the parsed tree into m_doc. The handles are then taken from m_doc, not from
    // `loaded`, which is destroyed at return.
    m_doc.reset(loaded);
    m_root = m_doc.document_element();
    // With create set, Child finds the first Components element or appends an empty one, so
    // m_components is never null after a load.
    m_components = Child(m_root, "Components", {}, true);
}

// pugixml's own declaration is left out and the GB2312 one is written by hand, matching the
// template. The 8-bit texts are written byte for byte.
std::string TMT_Doc::Xml() const {
    std::ostringstream out;
    m_doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + out.str();
}

// Selects the first match of an XPath built from the element name, with [@ID=$id] added when an ID
// is given. A null parent yields a null node, so calls can be chained without checks. Example:
// Child(grid, "Field", "NA002", true) returns the existing <Field ID="NA002"> or appends one at
// the end of grid.
pugi::xml_node TMT_Doc::Child(pugi::xml_node parent, std::string_view name, std::string_view id,
                              bool create) const {
    if (!parent) {
        return {};
    }
    const std::string element(name);
    pugi::xml_node found;
    try {
        if (id.empty()) {
            found = parent.select_node(pugi::xpath_query(element.c_str())).node();
        } else {
            // The ID goes in as a variable, so that no quote in it can change the selection.
            pugi::xpath_variable_set variables;
            variables.set("id", std::string(id).c_str());
            const pugi::xpath_query query((element + "[@ID=$id]").c_str(), &variables);
            found = parent.select_node(query).node();
        }
    } catch (const pugi::xpath_exception&) {
        // A name that is no element name selects nothing.
        found = {};
    }
    // Nothing is appended when something matched, so repeated calls with create return the same
    // element instead of adding duplicates.
    if (!found && create) {
        found = parent.append_child(element.c_str());
        if (!id.empty()) {
            found.append_attribute("ID").set_value(std::string(id).c_str());
        }
    }
    return found;
}

// Follows Components, then Component[@ID=componentName], then the property element. A missing step
// at any level ends in kAbsent. An element that is present but empty gives an empty string.
std::string TMT_Doc::GetComponentProperty(std::string_view componentName, std::string_view property) const {
    const pugi::xml_node component = Child(m_components, "Component", componentName, false);
    const pugi::xml_node value = Child(component, property, {}, false);
    return value ? std::string(value.child_value()) : kAbsent;
}

// Follows the same steps from the root's section named gridName, then its Field with that ID.
std::string TMT_Doc::GetFieldProperty(std::string_view gridName, std::string_view fieldName,
                                      std::string_view property) const {
    const pugi::xml_node grid = Child(m_root, gridName, {}, false);
    const pugi::xml_node field = Child(grid, "Field", fieldName, false);
    const pugi::xml_node value = Child(field, property, {}, false);
    return value ? std::string(value.child_value()) : kAbsent;
}

// Every value taken from the document passes through here before it is applied or compared with a
// converted name.
std::string TMT_Doc::ClientText(std::string_view text) const {
    return Converter ? Converter->ToDisplayText(text) : std::string(text);
}

// The target is the form itself when its object name matches the ID, otherwise whatever
// FindComponent locates below the form. Elements without an ID, or whose control is not found, are
// skipped silently. Children are applied in document order, so each acts on the state left by the
// earlier ones.
void TMT_Doc::ApplyToForm(QWidget* form) {
    if (!form) {
        return;
    }
    for (pugi::xml_node element : m_components.children()) {
        // Text and comment nodes among the children are skipped; only elements carry properties.
        if (element.type() != pugi::node_element) {
            continue;
        }
        const std::string id = element.attribute("ID").value();
        QObject* component = nullptr;
        if (!id.empty() && SameName(form->objectName(), id)) {
            component = form;
        } else if (!id.empty()) {
            component = ui::FindComponent(form, Q(id));
        }
        if (!component) {
            continue;
        }
        for (pugi::xml_node property : element.children()) {
            if (property.type() == pugi::node_element) {
                SetProperty(component, property.name(), ClientText(property.child_value()));
            }
        }
    }
}

// The generic text setter always runs first, then the special names add behaviour. For Parent the
// value picks a container: pnlHead for the converted header text or "Header", pnlFoot for the
// footer text or "Tail", else a page of pgHead whose object name or caption matches.
void TMT_Doc::SetProperty(QObject* component, std::string_view name, std::string_view value) {
    if (!component) {
        return;
    }
    const QString propertyName = Q(name);
    const QString text = Q(value);
    ui::SetPropertyFromText(component, propertyName, text);
    auto* widget = qobject_cast<QWidget*>(component);
    if (SameText(name, "Parent") && widget) {
        QWidget* form = widget->window();
        QWidget* target = nullptr;
        if (value == ClientText(GbText("单头")) || value == "Header") {
            target = qobject_cast<QWidget*>(ui::FindComponent(form, QStringLiteral("pnlHead")));
        } else if (value == ClientText(GbText("单尾")) || value == "Tail") {
            target = qobject_cast<QWidget*>(ui::FindComponent(form, QStringLiteral("pnlFoot")));
        } else if (auto* pages = qobject_cast<controls::TExtPageControl*>(
                       ui::FindComponent(form, QStringLiteral("pgHead")))) {
            // There is no break, so when several pages match, the last matching page wins. Object
            // names compare ignoring case; captions compare exactly.
            for (int i = 0; i < pages->PageCount(); ++i) {
                controls::TTabSheet* page = pages->Pages(i);
                if (SameName(page->objectName(), value)) {
                    target = page;
                }
                if (page->Caption() == text) {
                    target = page;
                }
            }
        }
        // A window, or a control holding the target, cannot move into it: the document asks the impossible.
        const bool movable = widget != form && target && target != widget && !widget->isAncestorOf(target);
        // A control already inside the target is not moved. setParent hides a visible widget, so
        // its position and visibility are restored afterwards, and the target's aligned children
        // are arranged again.
        if (movable && target != widget->parentWidget()) {
            const bool shown = !widget->isHidden();
            const QPoint at = widget->pos();
            widget->setParent(target);
            widget->move(at);
            widget->setVisible(shown);
            ui::ArrangeAligned(target);
        }
    } else if (SameText(name, "DCVisible")) {
        if (auto* page = qobject_cast<controls::TTabSheet*>(component)) {
            page->SetTabVisible(MeansTrue(value));
        } else if (widget) {
            widget->setVisible(MeansTrue(value));
        }
    } else if (SameText(name, "DisplayLabel")) {
        ui::SetPropertyFromText(component, QStringLiteral("Caption"), text);
    } else if (SameText(name, "Items") && UpperCase(ui::FromQString(component->objectName())).find("UDF") !=
                                                 std::string::npos) {
        if (auto* combo = qobject_cast<QComboBox*>(component)) {
            // One item a line (a line may be "text", a tab and the stored code); empty lines are left out,
            // so that a list typed with a blank line offers no empty choice.
            std::string items;
            for (const std::string& line : TextLines(value)) {
                if (!Trim(line).empty()) {
                    items += (items.empty() ? "" : "\n") + line;
                }
            }
            ui::SetPropertyFromText(combo, QStringLiteral("Items"), Q(items));
        }
    } else if (SameText(name, "Required")) {
        // The control's field must be filled before its record is posted.
        if (const auto* aware = dynamic_cast<const ui::DataAware*>(component)) {
            if (data::Field* field = aware->BoundField()) {
                // Only "-1" marks a field as required. Any other text, "1" or "True" included,
                // clears the flag on the bound field.
                field->SetRequired(value == "-1");
            }
        }
    }
}

// DCVisible and Required are handled here and end the call. Every other name, Index included, goes
// to the generic field setter.
void TMT_Doc::SetProperty(data::Field& field, std::string_view name, std::string_view value) {
    if (SameText(name, "DCVisible")) {
        field.SetVisible(MeansTrue(value));
        return;
    }
    if (SameText(name, "Required")) {
        field.SetRequired(value == "-1");
        return;
    }
    ui::SetFieldPropertyFromText(field, Q(name), Q(value));
}

// Does nothing unless the document has a section named gridName and the grid is bound to a
// dataset. The field pointers are copied first because Index assignments in the loop move fields
// within the dataset.
void TMT_Doc::ApplyToGrid(ui::DBGrid* grid, std::string_view gridName) {
    const pugi::xml_node section = Child(m_root, gridName, {}, false);
    if (!section || !grid || !grid->DataSet()) {
        return;
    }
    data::DataSet& dataSet = *grid->DataSet();
    std::vector<data::Field*> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        fields.push_back(&dataSet.Fields(i));
    }
    std::vector<std::pair<std::string, data::Field*>> indexes;
    for (data::Field* field : fields) {
        const pugi::xml_node element = Child(section, "Field", field->FieldName(), false);
        if (!element) {
            continue;
        }
        for (pugi::xml_node property : element.children()) {
            if (property.type() != pugi::node_element) {
                continue;
            }
            // Index is collected for memo fields too, and applied again after the loop in sorted
            // order. Example: the texts "2", "10" and "1" are applied in the order "1", "10", "2".
            if (SameText(property.name(), "Index")) {
                indexes.emplace_back(property.child_value(), field);
            }
            // Memo fields take no property in this loop; only the later Index pass reaches them.
            if (field->DataType() != data::FieldType::Memo) {
                SetProperty(*field, property.name(), ClientText(property.child_value()));
            }
        }
    }
    // Positions are applied in the order of their texts, so "10" comes before "2".
    std::stable_sort(indexes.begin(), indexes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, field] : indexes) {
        SetProperty(*field, "Index", index);
    }
    // A column whose field got a display width of the document is sized anew from it.
    for (ui::GridColumn& column : grid->Model().MutableColumns()) {
        if (Child(Child(section, "Field", column.FieldName, false), "DisplayWidth", {}, false)) {
            column.Width = 0;
        }
    }
    // Rebuilt last, so the columns follow the new field order, labels, visibility and widths.
    grid->RebuildColumns();
}

// The path is XPath evaluated from the root. An ID of five characters or fewer is taken whole: IDs
// "edNA001" and "NB2" give "NA001,NB2". No match gives an empty string, and an invalid path raises
// EXmlError with the parser's message.
std::string TMT_Doc::RequiredFieldList(std::string_view path) const {
    std::string list;
    try {
        for (const pugi::xpath_node& node : m_root.select_nodes(std::string(path).c_str())) {
            const std::string id = node.node().attribute("ID").value();
            const std::string tail = id.size() > 5 ? id.substr(id.size() - 5) : id;
            list += (list.empty() ? "" : ",") + tail;
        }
    } catch (const pugi::xpath_exception& error) {
        throw xml::EXmlError(std::string("The path of the required fields is not valid: ") + error.what());
    }
    return list;
}

void TMT_Doc::AssignDefault(data::Field& field, const std::string& text) const {
    if (FieldSetter) {
        FieldSetter(field, text);
    } else {
        field.SetAsString(text);
    }
}

// Sets defaults only through a data-aware combo that is bound to a field, not explicitly hidden
// and at a positive x. DefaultText matches in any case; an empty converted text is not assigned.
// When several DefaultText children are present, the last one wins.
void TMT_Doc::ApplyComboDefaults(QWidget* form) {
    if (!form) {
        return;
    }
    for (pugi::xml_node element : m_components.children("Component")) {
        const std::string id = element.attribute("ID").value();
        QObject* component = SameName(form->objectName(), id) ? form : ui::FindComponent(form, Q(id));
        auto* combo = qobject_cast<ui::DBComboBox*>(component);
        if (!combo || combo->isHidden() || combo->x() <= 0 || !combo->BoundField()) {
            continue;
        }
        for (pugi::xml_node property : element.children()) {
            if (property.type() == pugi::node_element && UpperCase(property.name()) == "DEFAULTTEXT") {
                const std::string text = ClientText(property.child_value());
                if (!text.empty()) {
                    AssignDefault(*combo->BoundField(), text);
                }
            }
        }
    }
}

// Uses the section named after the grid's object name, not the name ApplyToGrid takes. A missing
// section has no children, so nothing happens. The default goes only to visible dataset fields
// whose ID contains UDF and whose ControlType is exactly "Combo". Text of blanks only is skipped.
void TMT_Doc::ApplyGridComboDefaults(ui::DBGrid* grid) {
    if (!grid || !grid->DataSet()) {
        return;
    }
    const pugi::xml_node section = Child(m_root, ui::FromQString(grid->objectName()), {}, false);
    for (pugi::xml_node element : section.children("Field")) {
        const std::string id = element.attribute("ID").value();
        if (UpperCase(id).find("UDF") == std::string::npos ||
            std::string(element.child("ControlType").child_value()) != "Combo") {
            continue;
        }
        const std::string text = element.child("DefaultText").child_value();
        data::Field* field = grid->DataSet()->FindField(id);
        if (!Trim(text).empty() && field && field->Visible()) {
            AssignDefault(*field, ClientText(text));
        }
    }
}

// Blank text skips parsing. Either way a document is returned with the converter set, so callers
// never receive null.
std::unique_ptr<TMT_Doc> LayoutDocFromText(std::string_view text, const TCodeConverter* converter) {
    std::unique_ptr<TMT_Doc> doc;
    if (!Trim(std::string(text)).empty()) {
        try {
            doc = TMT_Doc::CreateFrom(text);
        } catch (const std::exception&) {
            // A document that does not load is no customisation: the window keeps its own layout.
            doc.reset();
        }
    }
    if (!doc) {
        doc = std::make_unique<TMT_Doc>();
    }
    doc->Converter = converter;
    return doc;
}

} // namespace corvane
