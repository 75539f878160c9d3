/*
 * Decides whether the two ends of a range must be exchanged, comparing them as integers, plain
 * text, dates or decimal numbers according to TRangeRules. RangeOutOfOrder picks the comparison
 * from ValueType. Dates go through RangeEndDate, which fills in the first of the month for a
 * month-and-year and reads anything unreadable as 0. Decimal numbers go through ReadRangeNumber,
 * which strips the mask's blanks before checking the form.
 */
#include "module/controls/RangeOrder.h"

#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <cstdlib>

namespace corvane::controls {

namespace {

// Text that does not parse counts as 0, so "abc" against "5" compares 0 > 5 and is left alone.
long long IntegerOrZero(std::string_view text) {
    long long value = 0;
    return TryParseInt(text, value) ? value : 0;
}

bool IsDiscarded(const TRangeRules& rules, std::string_view text) {
    // Discard is matched against the trimmed text, and only while UseDiscard is set.
    return rules.UseDiscard && Trim(text) == rules.Discard;
}

// Both ends typed (not the mask's blank) and neither the value that is never put in order.
bool BothComparable(const TRangeRules& rules, std::string_view begin, std::string_view end) {
    return begin != rules.Blank && end != rules.Blank && !IsDiscarded(rules, begin) && !IsDiscarded(rules, end);
}

size_t CountOf(std::string_view text, std::string_view sign) {
    size_t count = 0;
    // The search resumes after the whole separator, so matches never overlap; "2001/07" with "/"
    // counts 1.
    for (size_t at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + sign.size())) {
        ++count;
    }
    return count;
}

} // namespace

TDateTime RangeEndDate(std::string_view text, TDateType type, std::string_view sign, std::string_view blank) {
    // An empty sign is refused here because find would match it at every position and CountOf
    // would never move forward.
    if (text.empty() || text == Trim(blank) || sign.empty()) {
        return 0;
    }
    std::string date(text);
    switch (CountOf(date, sign)) {
    case 1: // a month and its year: the first day of the month
        if (type == dt_MMDDYYYY) {
            // Month first: "07/2001" becomes "07/01/2001"; the min keeps the insert inside texts
            // shorter than two characters.
            date.insert(std::min<size_t>(2, date.size()), std::string(sign) + "01");
        } else if (type == dt_DDMMYYYY) {
            // Day first: "07/2001" becomes "01/07/2001".
            date = "01" + std::string(sign) + date;
        } else {
            // Year first: "2001/07" becomes "2001/07/01".
            date += std::string(sign) + "01";
        }
        break;
    case 2:
        break;
    // No separator, or more than two, cannot be a date.
    default:
        return 0;
    }
    std::vector<std::string> parts = SplitText(date, sign);
    if (parts.size() != 3) {
        return 0;
    }
    int p[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        long long piece = 0;
        // Bounding each piece keeps the cast to int in range before DatePartsByType assigns year,
        // month and day by the order of the type.
        if (!TryParseInt(Trim(parts[i]), piece) || piece < 0 || piece > 99999) {
            return 0;
        }
        p[i] = static_cast<int>(piece);
    }
    int year = 0, month = 0, day = 0;
    DatePartsByType(type, p, year, month, day);
    TDateTime result = 0;
    // Out-of-range parts, or a failed encode, read as 0 like any other unreadable text.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 ||
        !TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), result)) {
        return 0;
    }
    return result;
}

bool ReadRangeNumber(std::string_view text, double& value) {
    std::string number;
    for (const char c : text) {
        // Blanks are dropped anywhere in the text, so "1_ 2.5" reads as 12.5.
        if (c != ' ' && c != '_') {
            number += c;
        }
    }
    size_t at = 0;
    // At most one leading sign is allowed.
    if (at < number.size() && (number[at] == '-' || number[at] == '+')) {
        ++at;
    }
    bool hasDigit = false;
    bool hasPoint = false;
    for (; at < number.size(); ++at) {
        if (number[at] >= '0' && number[at] <= '9') {
            hasDigit = true;
        } else if (number[at] == '.' && !hasPoint) {
            hasPoint = true;
        } else {
            return false;
        }
    }
    // A sign or a point on its own, such as "-" or ".", is not a number.
    if (!hasDigit) {
        return false;
    }
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

bool RangeOutOfOrder(const TRangeRules& rules, std::string_view begin, std::string_view end) {
    // An empty end is never exchanged.
    if (begin.empty() || end.empty()) {
        return false;
    }
    switch (rules.ValueType) {
    case vt_Number:
        // Blank and Discard are not consulted here; any non-integer end counts as 0.
        return IntegerOrZero(begin) > IntegerOrZero(end);
    case vt_String:
    case vt_Time:
        // Character-by-character comparison: "b" against "a" is exchanged, while "10:05" against
        // "9:00" is not, because '1' sorts before '9'.
        return BothComparable(rules, begin, end) && begin > end;
    case vt_Date:
        // With AutoChangeDateSite off, dates are never exchanged.
        if (!rules.AutoChangeDateSite || !BothComparable(rules, begin, end)) {
            return false;
        }
        if (rules.DateType == dt_NoneCare) {
            return begin > end;
        }
        // An unreadable end reads as 0, so a readable begin paired with an unreadable end compares
        // greater and is exchanged.
        return RangeEndDate(begin, rules.DateType, rules.DateSign, rules.Blank) >
               RangeEndDate(end, rules.DateType, rules.DateSign, rules.Blank);
    case vt_Float: {
        // Ends that are not numbers are left where the user put them.
        double from = 0;
        double to = 0;
        return ReadRangeNumber(begin, from) && ReadRangeNumber(end, to) && to < from;
    }
    case vt_OtherMask:
        return false;
    }
    return false;
}

} // namespace corvane::controls
