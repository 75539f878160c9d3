/*
 * Turns a set of rights elements into the boolean flags of a maintenance window, and reads
 * RequiredFields lists. Refresh sets the flags that do not depend on a record. When element 31 is
 * absent, it also sets the five record flags from the own-record elements. ForRecord acts only
 * when element 31 is present and picks the own, group or others element set from who created the
 * record. SetRecordFlags reads each five-index array in a fixed order. ParseSections merges a
 * "name:f1,f2;..." list for NormaliseRequiredFields, while RequiredFieldsOf scans the raw list for
 * one dataset.
 */
#include "module/windows/RecordRights.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>

namespace corvane {
namespace {

bool Has(const TPowerRights& rights, int element) {
    return rights.test(static_cast<size_t>(element));
}

// Edit, delete, confirm, unconfirm and invalidate from five elements.
void SetRecordFlags(const TPowerRights& rights, const int (&elements)[5], TRightsFlags& flags) {
    flags.CanEdit = Has(rights, elements[0]);
    flags.CanDelete = Has(rights, elements[1]);
    flags.CanConfirm = Has(rights, elements[2]);
    flags.CanUnconfirm = Has(rights, elements[3]);
    flags.CanInvalidate = Has(rights, elements[4]);
}

// Index i of each array feeds the i-th flag in SetRecordFlags: edit, delete, confirm, unconfirm,
// invalidate.
constexpr int kOwn[5] = {38, 39, 40, 41, 45};
constexpr int kGroup[5] = {47, 48, 49, 50, 52};
constexpr int kOthers[5] = {54, 55, 56, 57, 59};

struct Section {
    std::string Name;
    std::vector<std::string> Fields;
};

// Entries with no colon, a blank name or no non-blank fields are dropped. A name that matches an
// earlier section (case ignored) removes that section and appends it again at the end, keeping the
// first spelling, with the new fields after the old: "A:x;B:y;a:z,x" gives B:y, then A:x,z.
std::vector<Section> ParseSections(std::string_view list) {
    std::vector<Section> sections;
    for (const std::string& raw : SplitText(list, ";")) {
        const std::string entry = Trim(raw);
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = Trim(entry.substr(0, colon));
        std::vector<std::string> fields;
        for (const std::string& field : SplitText(entry.substr(colon + 1), ",")) {
            std::string trimmed = Trim(field);
            if (!trimmed.empty()) {
                fields.push_back(std::move(trimmed));
            }
        }
        if (name.empty() || fields.empty()) {
            continue;
        }
        Section section{name, {}};
        for (auto it = sections.begin(); it != sections.end(); ++it) {
            if (SameText(it->Name, name)) {
                section = std::move(*it);
                sections.erase(it);
                break;
            }
        }
        for (std::string& field : fields) {
            bool seen = false;
            for (const std::string& existing : section.Fields) {
                // Fields are compared exactly, so "X" and "x" are both kept, unlike section names.
                seen = seen || existing == field;
            }
            if (!seen) {
                section.Fields.push_back(std::move(field));
            }
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

} // namespace

void TRecordRights::Refresh(const TPowerRights& rights, TRightsFlags& flags) {
    flags.CanQuery = Has(rights, 37);
    flags.GroupAFull = Has(rights, 32);
    flags.GroupAReadOnly = Has(rights, 34);
    flags.GroupBFull = Has(rights, 33);
    flags.GroupBReadOnly = Has(rights, 35);
    flags.CanAdd = Has(rights, 36);
    flags.CanPrint = Has(rights, 42);
    // With element 31 present, the five record flags keep their values here, and ForRecord sets
    // them per record.
    if (!Has(rights, 31)) {
        SetRecordFlags(rights, kOwn, flags);
    }
    flags.CanSend = Has(rights, 43);
}

void TRecordRights::ForRecord(const TPowerRights& rights, std::string_view creator, std::string_view group,
                              std::string_view userID, std::string_view groupList, TRightsFlags& flags) {
    if (!Has(rights, 31)) {
        return;
    }
    const std::string who = Trim(creator);
    // A blank creator, or one equal to the user after trimming both, counts as the user's own
    // record.
    if (!who.empty() && who != Trim(userID)) {
        const std::string g(group);
        // Membership is a substring search for the name wrapped in matching quotes, so group G1
        // matches 'G1' but not 'G10' in groupList.
        const bool inGroup = groupList.find("'" + g + "'") != std::string_view::npos ||
                             groupList.find("\"" + g + "\"") != std::string_view::npos;
        SetRecordFlags(rights, inGroup ? kGroup : kOthers, flags);
    } else {
        SetRecordFlags(rights, kOwn, flags);
    }
}

// Example: " a : x , ,y ; b:z" becomes "a:x,y;b:z", with names and fields trimmed and blank fields
// gone.
std::string NormaliseRequiredFields(std::string_view list) {
    std::string result;
    for (const Section& section : ParseSections(list)) {
        if (!result.empty()) {
            result += ';';
        }
        result += section.Name + ':';
        for (size_t i = 0; i < section.Fields.size(); ++i) {
            result += (i ? "," : "") + section.Fields[i];
        }
    }
    return result;
}

std::vector<std::string> RequiredFieldsOf(std::string_view list, std::string_view dataSetName) {
    // Read on every post: the list is walked in place, and only the sections of the dataset are taken
    // apart. The result is what the dataset's merged section holds: its fields in the order they first
    // appear, each once.

    // Calls `visit` with each part of `text` between separators.
    const auto forEachPart = [](std::string_view text, char separator, const auto& visit) {
        // A text with no separator is visited once, whole; "a;;b" visits "a", "" and "b", and an
        // empty text visits one empty part.
        while (true) {
            const size_t end = text.find(separator);
            visit(text.substr(0, end));
            if (end == std::string_view::npos) {
                return;
            }
            text.remove_prefix(end + 1);
        }
    };
    std::vector<std::string> fields;
    forEachPart(list, ';', [&](std::string_view entry) {
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        const std::string_view name = TrimmedView(entry.substr(0, colon));
        // Entries of other datasets are skipped before their fields are split, and a blank name
        // never matches.
        if (name.empty() || !SameText(name, dataSetName)) {
            return;
        }
        forEachPart(entry.substr(colon + 1), ',', [&](std::string_view part) {
            const std::string_view field = TrimmedView(part);
            // Repeated fields, even across several sections of the same dataset, keep only their
            // first position, by exact comparison.
            if (!field.empty() && std::find(fields.begin(), fields.end(), field) == fields.end()) {
                fields.emplace_back(field);
            }
        });
    });
    return fields;
}

} // namespace corvane
