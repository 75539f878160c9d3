/*
 * Builds rights sets by element number: two fixed sets, a set read from a comma-separated power
 * text, and the list of the elements set in one. PowerRightsFromText always sets elements 0 to 14
 * and 37. It sets the others from items 1 to 5 of the text, where a 'Y' (or, at two positions, an
 * 'R') in a tested place switches on one element and a missing item or character leaves its
 * element unset. HelpBase and FieldHelpTopic derive help topic codes from a program ID and a field
 * name.
 */
#include "module/windows/PowerRights.h"

#include <cctype>

namespace corvane {

namespace {

// Splits at every comma without trimming: an empty text gives one empty item, and a,,b gives a, an
// empty item and b.
std::vector<std::string_view> Items(std::string_view text) {
    std::vector<std::string_view> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) {
            return items;
        }
        start = comma + 1;
    }
}

// Character `position` (from 1) of item `index`, or 0 when either is missing.
char CharAt(const std::vector<std::string_view>& items, size_t index, size_t position) {
    if (index >= items.size() || position == 0 || position > items[index].size()) {
        return 0;
    }
    return items[index][position - 1];
}

bool IsYes(const std::vector<std::string_view>& items, size_t index) {
    // Only an item of exactly Y or y counts; Yes or Y with a leading space does not.
    return index < items.size() && (items[index] == "Y" || items[index] == "y");
}

} // namespace

TPowerRights InitialPowerRights() {
    TPowerRights rights;
    for (int element = 0; element <= 14; ++element) {
        rights.set(element);
    }
    // Together with the loop above, this sets elements 0 to 14 and 22 to 59.
    for (int element = 22; element <= 59; ++element) {
        rights.set(element);
    }
    return rights;
}

TPowerRights NoPowerRights() {
    TPowerRights rights;
    for (int element = 15; element <= 29; ++element) {
        rights.set(element);
    }
    return rights;
}

TPowerRights PowerRightsFromText(std::string_view powerData) {
    const std::vector<std::string_view> items = Items(powerData);
    TPowerRights rights;
    for (int element = 0; element <= 14; ++element) {
        rights.set(element);
    }
    rights.set(37);
    // Item 0 is not read; items 1 and 2 set elements 30 and 31.
    if (IsYes(items, 1)) {
        rights.set(30);
    }
    if (IsYes(items, 2)) {
        rights.set(31);
    }
    // The user's own records.
    for (size_t position = 2; position <= 6; ++position) {
        // Positions 2 to 6 of item 3 map to elements 38 to 42, so a 'Y' at position 4 sets 40.
        // Position 1 is not read, and the test is case-sensitive.
        if (CharAt(items, 3, position) == 'Y') {
            rights.set(38 + position - 2);
        }
    }
    // Position 7 gives 32 for 'Y' or 34 for 'R', and position 8 gives 33 or 35, so each position
    // sets at most one element of its pair.
    const char seventh = CharAt(items, 3, 7);
    if (seventh == 'Y') {
        rights.set(32);
    } else if (seventh == 'R') {
        rights.set(34);
    }
    const char eighth = CharAt(items, 3, 8);
    if (eighth == 'Y') {
        rights.set(33);
    } else if (eighth == 'R') {
        rights.set(35);
    }
    if (CharAt(items, 3, 9) == 'Y') {
        rights.set(36);
    }
    for (size_t position = 10; position <= 12; ++position) {
        // Positions 10 to 12 map to elements 43 to 45.
        if (CharAt(items, 3, position) == 'Y') {
            rights.set(43 + position - 10);
        }
    }
    // Records of the user's group, then of other groups.
    for (size_t position = 1; position <= 7; ++position) {
        // Positions 1 to 7 of item 4 map to elements 46 to 52, and those of item 5 to elements 53
        // to 59.
        if (CharAt(items, 4, position) == 'Y') {
            rights.set(46 + position - 1);
        }
        if (CharAt(items, 5, position) == 'Y') {
            rights.set(53 + position - 1);
        }
    }
    return rights;
}

std::vector<int> PowerRightElements(const TPowerRights& rights) {
    std::vector<int> elements;
    // Lists the set elements in ascending order, testing 0 to 63.
    for (int element = 0; element < 64; ++element) {
        if (rights.test(element)) {
            elements.push_back(element);
        }
    }
    return elements;
}

std::string HelpBase(std::string_view programID) {
    if (programID.size() < 4) {
        return {};
    }
    const char fourth = static_cast<char>(std::toupper(static_cast<unsigned char>(programID[3])));
    std::string code;
    switch (fourth) {
    case 'I':
    case 'Q':
        code = "1";
        break;
    case 'A':
        code = "6";
        break;
    case 'M':
        code = "8";
        break;
    default:
        return {};
    }
    return code + (fourth == 'I' ? "1" : "4") + std::string(programID.substr(programID.size() - 2));
}

std::string FieldHelpTopic(std::string_view base, char kind, std::string_view fieldName) {
    // Needs a base and a field name whose third character is a digit. The topic is the base, then
    // kind, then up to three characters from the third on: base 1405, kind F and MR004 give
    // 1405F004.
    if (base.empty() || fieldName.size() < 3 || !std::isdigit(static_cast<unsigned char>(fieldName[2]))) {
        return {};
    }
    return std::string(base) + kind + std::string(fieldName.substr(2, 3));
}

} // namespace corvane
