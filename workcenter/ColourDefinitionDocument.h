// A program's colour definition as the colour definition window edits it: the
// colour-managed components of the master part ("head") and of the lines
// ("body"), each with its conditions (an SQL condition, font and background
// colour, bold, italic and a caption). It reads and writes the document the
// programs and the application server read:
//
//   <colormanager><head><component name="gdHead" enable="Y">
//     <condition value="..." colorx="N" bkcolor="N" bold="Y" italic="Y" msg="..."/>
//   </component></head><body>...</body></colormanager>
//
// Colours are decimal numbers with red in the low byte, as the definitions
// write them.
#pragma once

#include <QColor>

#include <optional>
#include <string>
#include <vector>

namespace corvane::host {

struct DefinedCondition {
    std::string Value;   // the SQL condition
    std::string Caption; // "msg": the name the colour filter shows
    std::optional<QColor> Font;
    std::optional<QColor> Background;
    bool Bold = false;
    bool Italic = false;
};

struct DefinedComponent {
    bool Body = false;   // in the lines ("body") rather than the master part ("head")
    std::string Name;    // a control of the window, or in the lines a field (one column)
    bool Enabled = true;
    std::vector<DefinedCondition> Conditions;
};

// A colour as the definitions write it, and back; a text that is not a colour number gives none.
std::string DefinitionColourText(const QColor& colour);
std::optional<QColor> ColourOfDefinitionText(const std::string& text);

class ColourDefinitionDocument {
  public:
    // Reads a stored document (UTF-8); an empty text is an empty definition. Throws Exception with
    // the parser's reason for a text that is not a colour definition. Colours that are not numbers
    // are read as none.
    static ColourDefinitionDocument Parse(const std::string& text);
    // The document to store; empty when there is no component.
    std::string Xml() const;

    std::vector<DefinedComponent> Components;
};

} // namespace corvane::host
