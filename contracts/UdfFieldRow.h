// A user-defined field as an administrator defines it, and the row of
// UdfColumn texts in which the host-data members UdfDefinition and
// SetUdfDefinition pass it between the work center and the server.
#pragma once

#include "contracts/HostDataContract.h"
#include "platform/variant/VarElements.h"
#include "platform/variant/Variant.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvane::contract {

// A defined field in typed form, one member for each UdfColumn. Lines and Kind are the only
// members that are not plain texts in the row. The defaulted equality compares all fifteen
// members.
struct UdfField {
    bool Lines = false;
    std::string Field;
    std::string Label;
    std::string EnglishLabel;
    UdfKind Kind = UdfKind::Phrase;
    std::string RefFileID;
    std::string F2Field;
    std::string F2FieldID;
    std::string RefFieldID;
    std::string RefCondID;
    std::string Items; // one item a line
    std::string RelatedFields;
    std::string Code;
    std::string ComputationName;
    std::string ComputationSql;

    bool operator==(const UdfField&) const = default;
};

// Writes each member at its UdfColumn position into a row of kUdfColumnCount text cells. Lines
// becomes "Y" or "N", and Kind becomes its number in decimal, so UdfKind::Derived is written as
// "3".
inline Variant UdfFieldRow(const UdfField& field) {
    std::vector<Variant> cells(kUdfColumnCount);
    const auto put = [&](UdfColumn column, const std::string& text) { cells[static_cast<size_t>(column)] = Variant(text); };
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
    return VarArrayOf(cells);
}

// The field of a row as it stands: missing cells read as empty, a kind that is not a number as -1.
inline UdfField UdfFieldOfRow(const Variant& row) {
    // A row of any length is accepted: cells past its end read as empty texts, so a short row
    // yields a field with empty trailing members instead of failing.
    const std::vector<Variant> cells = VarElements(row);
    const auto text = [&](UdfColumn column) {
        const size_t at = static_cast<size_t>(column);
        return at < cells.size() ? VarToStr(cells[at]) : std::string();
    };
    UdfField field;
    // Only exactly "Y" marks a field of the lines; "y", "N" or an empty cell all give a master
    // field.
    field.Lines = text(UdfColumn::Lines) == "Y";
    field.Field = text(UdfColumn::Field);
    field.Label = text(UdfColumn::Label);
    field.EnglishLabel = text(UdfColumn::EnglishLabel);
    // The kind cell is trimmed of spaces and accepted only as one to three digits. " 2 " gives
    // FixedList, and "12" gives 12, which names no UdfKind. "-1", "1000", a cell of spaces only,
    // or an empty cell give -1, so a kind written as -1 reads back as -1.
    std::string kind = text(UdfColumn::Kind);
    kind.erase(0, kind.find_first_not_of(' '));
    kind.erase(kind.find_last_not_of(' ') + 1);
    const bool number = !kind.empty() && kind.size() < 4 &&
                        std::all_of(kind.begin(), kind.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    field.Kind = static_cast<UdfKind>(number ? std::atoi(kind.c_str()) : -1);
    field.RefFileID = text(UdfColumn::RefFileID);
    field.F2Field = text(UdfColumn::F2Field);
    field.F2FieldID = text(UdfColumn::F2FieldID);
    field.RefFieldID = text(UdfColumn::RefFieldID);
    field.RefCondID = text(UdfColumn::RefCondID);
    field.Items = text(UdfColumn::Items);
    field.RelatedFields = text(UdfColumn::RelatedFields);
    field.Code = text(UdfColumn::Code);
    field.ComputationName = text(UdfColumn::ComputationName);
    field.ComputationSql = text(UdfColumn::ComputationSql);
    return field;
}

} // namespace corvane::contract
