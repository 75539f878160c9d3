/*
 * Converts colour definitions between the stored XML and the ColourDefinitionDocument model with
 * pugixml, and colours between QColor and their decimal number form. Parse reads all head
 * components before the body ones. Xml writes each component under head or body by its Body flag,
 * so the order within each part survives a round trip.
 */
#include "workcenter/ColourDefinitionDocument.h"

#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"

#include <pugixml.hpp>

#include <sstream>

namespace corvane::host {

// Red goes in the low byte: red 255, green 128, blue 0 gives 255 + 128*256 = 33023.
std::string DefinitionColourText(const QColor& colour) {
    return std::to_string(colour.red() + colour.green() * 256 + colour.blue() * 65536);
}

std::optional<QColor> ColourOfDefinitionText(const std::string& text) {
    long long value = 0;
    // Accepts only whole numbers from 0 to 16777215 after trimming; anything else reads as no
    // colour.
    if (!TryParseInt(Trim(text), value) || value < 0 || value > 0xFFFFFF) {
        return std::nullopt;
    }
    // Unpacks the way DefinitionColourText packs: 33023 gives red 255, green 128, blue 0.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

ColourDefinitionDocument ColourDefinitionDocument::Parse(const std::string& text) {
    ColourDefinitionDocument document;
    // Blank text is a valid empty definition, matching Xml writing nothing for one.
    if (Trim(text).empty()) {
        return document;
    }
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(text.data(), text.size());
    if (!parsed) {
        throw Exception(std::string("not an XML document: ") + parsed.description());
    }
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "colormanager") {
        throw Exception(std::string("the root element is ") + root.name() + ", not colormanager");
    }
    // Head components are read before body ones, so Components lists every head entry first.
    for (const char* section : {"head", "body"}) {
        for (const pugi::xml_node component : root.child(section).children("component")) {
            DefinedComponent item;
            item.Body = std::string_view(section) == "body";
            item.Name = component.attribute("name").value();
            // Only an exact "Y" enables; a missing attribute, which pugixml reads as empty,
            // disables the component.
            item.Enabled = std::string_view(component.attribute("enable").value()) == "Y";
            for (const pugi::xml_node condition : component.children("condition")) {
                DefinedCondition rule;
                rule.Value = condition.attribute("value").value();
                rule.Caption = condition.attribute("msg").value();
                rule.Font = ColourOfDefinitionText(condition.attribute("colorx").value());
                rule.Background = ColourOfDefinitionText(condition.attribute("bkcolor").value());
                rule.Bold = std::string_view(condition.attribute("bold").value()) == "Y";
                rule.Italic = std::string_view(condition.attribute("italic").value()) == "Y";
                item.Conditions.push_back(std::move(rule));
            }
            document.Components.push_back(std::move(item));
        }
    }
    return document;
}

std::string ColourDefinitionDocument::Xml() const {
    // No components gives an empty text, which Parse reads back as an empty definition.
    if (Components.empty()) {
        return {};
    }
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("colormanager");
    pugi::xml_node head = root.append_child("head");
    pugi::xml_node body = root.append_child("body");
    for (const DefinedComponent& item : Components) {
        pugi::xml_node component = (item.Body ? body : head).append_child("component");
        // The name is trimmed on write, so surrounding spaces never reach the stored document.
        component.append_attribute("name") = Trim(item.Name).c_str();
        component.append_attribute("enable") = item.Enabled ? "Y" : "N";
        for (const DefinedCondition& rule : item.Conditions) {
            pugi::xml_node condition = component.append_child("condition");
            condition.append_attribute("value") = rule.Value.c_str();
            // A missing colour is written as an empty attribute, while bold and italic are written
            // only when set.
            condition.append_attribute("colorx") = rule.Font ? DefinitionColourText(*rule.Font).c_str() : "";
            condition.append_attribute("bkcolor") = rule.Background ? DefinitionColourText(*rule.Background).c_str() : "";
            if (rule.Bold) {
                condition.append_attribute("bold") = "Y";
            }
            if (rule.Italic) {
                condition.append_attribute("italic") = "Y";
            }
            condition.append_attribute("msg") = rule.Caption.c_str();
        }
    }
    std::ostringstream out;
    // Raw format without a declaration writes the document on one line with no indentation.
    xml.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

} // namespace corvane::host
