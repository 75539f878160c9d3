/*
 * Converts a program's user-defined field definitions between the server's Variant answer and a
 * plain document. It also converts the texts between the form the company stores and the form the
 * interface shows. FromAnswer reads the answer's parts by UdfAnswer index, and Rows gives the
 * fields back as rows. ForStorage undoes ForInterface field by field, matching fields by part and
 * column.
 */
#include "workcenter/UdfDefinitionDocument.h"

#include "platform/variant/VarElements.h"
#include "workcenter/WorkCenterText.h"

#include <algorithm>

namespace corvane::host {

namespace {

using contract::UdfAnswer;

// A part missing from a short answer reads as an empty Variant, so its table name or list ends up
// empty.
Variant Part(const std::vector<Variant>& answer, UdfAnswer part) {
    const size_t at = static_cast<size_t>(part);
    return at < answer.size() ? answer[at] : Variant();
}

std::vector<std::string> Names(const Variant& list) {
    std::vector<std::string> names;
    for (const Variant& name : VarElements(list)) {
        names.push_back(VarToStr(name));
    }
    return names;
}

} // namespace

UdfDefinitionDocument UdfDefinitionDocument::FromAnswer(const Variant& answer) {
    const std::vector<Variant> parts = VarElements(answer);
    UdfDefinitionDocument document;
    for (const Variant& row : VarElements(Part(parts, UdfAnswer::Fields))) {
        document.Fields.push_back(contract::UdfFieldOfRow(row));
    }
    document.MasterTable = VarToStr(Part(parts, UdfAnswer::MasterTable));
    document.DetailTable = VarToStr(Part(parts, UdfAnswer::DetailTable));
    document.MasterFields = Names(Part(parts, UdfAnswer::MasterFields));
    document.DetailFields = Names(Part(parts, UdfAnswer::DetailFields));
    for (const Variant& lookup : VarElements(Part(parts, UdfAnswer::Lookups))) {
        const std::vector<Variant> cells = VarElements(lookup);
        if (!cells.empty()) {
            // A lookup row with no cells is skipped; one with only a reference gets an empty
            // description.
            document.Lookups.emplace_back(VarToStr(cells[0]), cells.size() > 1 ? VarToStr(cells[1]) : std::string());
        }
    }
    return document;
}

Variant UdfDefinitionDocument::Rows() const {
    std::vector<Variant> rows;
    for (const DefinedUdfField& field : Fields) {
        rows.push_back(contract::UdfFieldRow(field));
    }
    // No field: an empty list, so that the server removes them all.
    return VarArrayOf(rows);
}

// e.g. DetailFields {U1, U2, U3} with line fields on U1 and U3 gives U2 for lines; a column used
// only by the master part does not count as used for lines.
std::string UdfDefinitionDocument::FreeField(bool lines) const {
    for (const std::string& name : lines ? DetailFields : MasterFields) {
        const bool used = std::any_of(Fields.begin(), Fields.end(), [&](const DefinedUdfField& field) {
            return field.Lines == lines && field.Field == name;
        });
        if (!used) {
            return name;
        }
    }
    return {};
}

namespace {

// The texts of a field the company keeps in simplified Chinese.
std::vector<std::string DefinedUdfField::*> ChineseTexts() {
    // Both conversions loop over this one list, so each text converted for display is also
    // converted back.
    return {&DefinedUdfField::Label, &DefinedUdfField::Items, &DefinedUdfField::ComputationName};
}

} // namespace

UdfDefinitionDocument UdfDefinitionDocument::ForInterface(std::string_view uiCodePage) const {
    UdfDefinitionDocument shown = *this;
    for (DefinedUdfField& field : shown.Fields) {
        for (std::string DefinedUdfField::*text : ChineseTexts()) {
            field.*text = host::ForInterface(field.*text, uiCodePage);
        }
    }
    for (auto& lookup : shown.Lookups) {
        lookup.second = host::ForInterface(lookup.second, uiCodePage);
    }
    return shown;
}

UdfDefinitionDocument UdfDefinitionDocument::ForStorage(const UdfDefinitionDocument& stored,
                                                        std::string_view uiCodePage) const {
    UdfDefinitionDocument kept = *this;
    // The lookups are taken from stored as they are, not converted back.
    kept.Lookups = stored.Lookups;
    for (DefinedUdfField& field : kept.Fields) {
        // The old field is found by part and column; a new or moved field has none, so all of its
        // texts are converted.
        const auto was = std::find_if(stored.Fields.begin(), stored.Fields.end(), [&](const DefinedUdfField& old) {
            return old.Lines == field.Lines && old.Field == field.Field;
        });
        for (std::string DefinedUdfField::*text : ChineseTexts()) {
            // A text shown and left as it was keeps its stored form, which the way back might not give.
            const bool unchanged = was != stored.Fields.end() && host::ForInterface((*was).*text, uiCodePage) == field.*text;
            field.*text = unchanged ? (*was).*text : host::ForStorage(field.*text, uiCodePage);
        }
    }
    return kept;
}

} // namespace corvane::host
