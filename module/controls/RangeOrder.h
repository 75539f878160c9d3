// Whether the two ends of a "from ... to ..." range are out of order, by the
// kind of value they hold. The range selection panel asks it when the focus
// leaves the panel and exchanges the two texts when the answer is yes; it
// needs no window and is tested on its own.
//
// Texts are 8-bit code-page texts. `Blank` is the text an edit shows for an
// empty value under its mask; an end equal to it counts as not typed.
#pragma once

#include "module/controls/ControlEnums.h"
#include "platform/suite/DateUtils.h"

#include <string>
#include <string_view>

namespace corvane::controls {

struct TRangeRules {
    TValueType ValueType = vt_String;
    TDateType DateType = dt_NoneCare;
    std::string DateSign = "/";
    bool AutoChangeDateSite = true;
    bool UseDiscard = false;
    std::string Discard;
    std::string Blank;
};

// True when `begin` and `end` (both already trimmed as the panel trims them, both non-empty)
// should be exchanged.
bool RangeOutOfOrder(const TRangeRules& rules, std::string_view begin, std::string_view end);

// A range end read as a date: a month and year ("2001/07") reads as its first day; an empty,
// blank, unreadable or impossible text reads as 0, the earliest date.
TDateTime RangeEndDate(std::string_view text, TDateType type, std::string_view sign, std::string_view blank);

// A number typed into a masked edit: blanks (spaces and the mask's "_") removed, then read as a
// decimal number with an optional sign, digits and at most one "."; false when it is not one.
bool ReadRangeNumber(std::string_view text, double& value);

} // namespace corvane::controls
