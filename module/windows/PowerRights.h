// The user's data rights (PowerRights): a set of 64 elements built from the
// "POWER_DATA" text the application server sends at log-in, and the help
// topics of a program, both worked out without a window so that they can be
// checked on their own.
//
// POWER_DATA is a comma-separated list of items numbered from 0; character
// positions inside an item are numbered from 1 and a missing item or
// character never matches. Item 1 grants element 30, item 2 element 31
// (record-level rights), item 3 the user's own records (characters 2-12),
// item 4 the records of the user's group (46-52) and item 5 those of other
// groups (53-59); elements 0-14 and 37 are always granted.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using TPowerRights = std::bitset<64>;

// The set a window starts with: elements 0..14 and 22..59.
TPowerRights InitialPowerRights();
// The set while no POWER_DATA is known: elements 15..29.
TPowerRights NoPowerRights();
// The set a non-empty POWER_DATA grants.
TPowerRights PowerRightsFromText(std::string_view powerData);
// The elements of a set in ascending order.
std::vector<int> PowerRightElements(const TPowerRights& rights);

// The help base of a program: the code of its 4th character ("I" and "Q" give
// "1", "A" "6", "M" "8"), "1" for an I program else "4", then its last two
// characters ("ROVI18" gives "1118"). Empty when the program has no help.
std::string HelpBase(std::string_view programID);
// The topic of a field under a help base: base + `kind` + the three
// characters from position 3 of the field name, when that name's third
// character is a digit ("NA001" in an edit gives base + "1001"); empty otherwise.
std::string FieldHelpTopic(std::string_view base, char kind, std::string_view fieldName);

} // namespace corvane
