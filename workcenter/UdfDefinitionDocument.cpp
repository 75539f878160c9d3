#include "workcenter/UdfDefinitionDocument.h"

#include "platform/variant/VarElements.h"
#include "workcenter/WorkCenterText.h"

#include <algorithm>

namespace corvane::host {

namespace {

using contract::UdfAnswer;
using contract::UdfColumn;

Variant Part(const std::vector<Variant>& answer, UdfAnswer part) {
    const size_t at = static_cast<size_t>(part);
    return at < answer.size() ? answer[at] : Variant();
}

std::string Cell(const std::vector<Variant>& cells, UdfColumn column) {
    const size_t at = static_cast<size_t>(column);
    return at < cells.size() ? VarToStr(cells[at]) : std::string();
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
        const std::vector<Variant> cells = VarElements(row);
        DefinedUdfField field;
        field.Lines = Cell(cells, UdfColumn::Lines) == "Y";
        field.Field = Cell(cells, UdfColumn::Field);
        field.Label = Cell(cells, UdfColumn::Label);
        field.EnglishLabel = Cell(cells, UdfColumn::EnglishLabel);
        field.Kind = static_cast<contract::UdfKind>(std::atoi(Cell(cells, UdfColumn::Kind).c_str()));
        field.RefFileID = Cell(cells, UdfColumn::RefFileID);
        field.F2Field = Cell(cells, UdfColumn::F2Field);
        field.F2FieldID = Cell(cells, UdfColumn::F2FieldID);
        field.RefFieldID = Cell(cells, UdfColumn::RefFieldID);
        field.RefCondID = Cell(cells, UdfColumn::RefCondID);
        field.Items = Cell(cells, UdfColumn::Items);
        field.RelatedFields = Cell(cells, UdfColumn::RelatedFields);
        field.Code = Cell(cells, UdfColumn::Code);
        field.ComputationName = Cell(cells, UdfColumn::ComputationName);
        field.ComputationSql = Cell(cells, UdfColumn::ComputationSql);
        document.Fields.push_back(std::move(field));
    }
    document.MasterTable = VarToStr(Part(parts, UdfAnswer::MasterTable));
    document.DetailTable = VarToStr(Part(parts, UdfAnswer::DetailTable));
    document.MasterFields = Names(Part(parts, UdfAnswer::MasterFields));
    document.DetailFields = Names(Part(parts, UdfAnswer::DetailFields));
    for (const Variant& lookup : VarElements(Part(parts, UdfAnswer::Lookups))) {
        const std::vector<Variant> cells = VarElements(lookup);
        if (!cells.empty()) {
            document.Lookups.emplace_back(VarToStr(cells[0]), cells.size() > 1 ? VarToStr(cells[1]) : std::string());
        }
    }
    return document;
}

Variant UdfDefinitionDocument::Rows() const {
    std::vector<Variant> rows;
    for (const DefinedUdfField& field : Fields) {
        std::vector<Variant> cells(contract::kUdfColumnCount);
        const auto put = [&](UdfColumn column, const std::string& text) {
            cells[static_cast<size_t>(column)] = Variant(text);
        };
        put(UdfColumn::Lines, field.Lines ? "Y" : "N");
        put(UdfColumn::Field, field.Field);
        put(UdfColumn::Label, field.Label);
        put(UdfColumn::EnglishLabel, field.EnglishLabel);
        put(UdfColumn::Kind, std::to_string(static_cast<int>(field.Kind)));
        put(UdfColumn::RefFileID, field.RefFileID);
        put(UdfColumn::F2Field, field.F2Field);
        put(UdfColumn::F2FieldID, field.F2FieldID);
        put(UdfColumn::RefFieldID, field.RefFieldID);
        put(UdfColumn::RefCondID, field.RefCondID);
        put(UdfColumn::Items, field.Items);
        put(UdfColumn::RelatedFields, field.RelatedFields);
        put(UdfColumn::Code, field.Code);
        put(UdfColumn::ComputationName, field.ComputationName);
        put(UdfColumn::ComputationSql, field.ComputationSql);
        rows.push_back(VarArrayOf(cells));
    }
    // No field: an empty list, so that the server removes them all.
    return VarArrayOf(rows);
}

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
    kept.Lookups = stored.Lookups;
    for (DefinedUdfField& field : kept.Fields) {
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
