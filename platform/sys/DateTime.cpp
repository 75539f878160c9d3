/*
 * Converts between calendar dates, times of day and the double serial counted from 30 December
 * 1899, and formats such serials as text. Encoding turns fields into a day count with
 * DaysFromCivil, subtracts kEpoch, and adds the time as a fraction of a day. Decoding goes through
 * Split, which refuses out-of-range values and separates whole days from milliseconds;
 * CivilFromDays then gives the date, and integer division gives the time. Now builds on the
 * encoders, and FormatDateTime on DecodeDateTime, so a value Split refuses makes FormatDateTime
 * throw too.
 */
#include "platform/sys/DateTime.h"

#include "platform/sys/Exceptions.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace corvane {
namespace {

// Days from 1 March of year 0 (proleptic Gregorian), after H. Hinnant's civil
// calendar algorithms; the serial of 30 December 1899 is subtracted below.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, so the leap day falls at the end of the counted year;
    // January and February belong to the year before.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days; subtracting 399 first makes the division
    // of a negative year round down rather than toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: (153 * mp + 2) / 5 gives the days before month mp. March (mp 0)
    // gives 0 and April (mp 1) gives 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The count is relative to 1 January 1970: for that date y is 1969, era 4, doe 135080, and 4 *
    // 146097 + 135080 = 719468, giving 0. Only differences from kEpoch are used, so this base
    // cancels out.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // The same floor division as in DaysFromCivil, applied to days instead of years.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The subtracted terms remove leap days so that dividing by 365 gives the year of the era; the
    // last day of an era (doe 146096) still yields 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted in the previous March-based year, so they get one year
    // added back.
    year = static_cast<int>(y + (month <= 2));
}

// Serial 0 is this day: encoding subtracts it and decoding adds it back.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// The serials of 1 January of year 1 and of the day after 31 December 9999.
constexpr double kMinSerial = -693593.0;
constexpr double kEndSerial = 2958466.0;

// Whole days and milliseconds of the day. The time of a date before the epoch
// is its fraction taken without sign, as the platform counts it. A value
// outside years 1 to 9999 is refused before any conversion could overflow.
void Split(TDateTime value, int64_t& days, int64_t& msecs) {
    if (!std::isfinite(value)) {
        days = 0;
        msecs = 0;
        return;
    }
    // The lower bound is one day below kMinSerial because a negative value truncates toward zero:
    // -693593.5 still falls on day -693593, 1 January of year 1.
    if (value <= kMinSerial - 1.0 || value >= kEndSerial) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", value);
        throw EConvertError(std::string(text) + " is not a valid date and time value (years 1 to 9999)");
    }
    if (value >= 0) {
        // The whole value is rounded to milliseconds before the split, so a time a hair under
        // midnight rolls into the next day instead of giving 86400000 ms. For example,
        // 1.9999999999 rounds to 172800000, which is day 2 at 0 ms.
        const auto total = static_cast<int64_t>(std::llround(value * kMSecsPerDay));
        days = total / static_cast<int64_t>(kMSecsPerDay);
        msecs = total % static_cast<int64_t>(kMSecsPerDay);
        return;
    }
    // For negative values, the day is truncated toward zero and the fraction is taken without
    // sign. For example, -1.25 gives day -1 and 21600000 ms, which is 6:00.
    days = static_cast<int64_t>(std::trunc(value));
    msecs = std::llround(std::fabs(value - static_cast<double>(days)) * kMSecsPerDay);
    // Rounding a fraction close to 1 can reach a full day; the day is already fixed, so the time
    // is held at its last millisecond.
    if (msecs >= static_cast<int64_t>(kMSecsPerDay)) {
        msecs = static_cast<int64_t>(kMSecsPerDay) - 1;
    }
}

} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    // A month outside 1 to 12 already returned 0, so IsValidDate's day test fails for it.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (!IsValidDate(year, month, day)) {
        return false;
    }
    // For example, 1 January 1900 encodes as 2.
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                 kEpoch);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999) {
        return false;
    }
    // For example, 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    result = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) {
        throw EConvertError("Invalid argument to date encode");
    }
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result)) {
        throw EConvertError("Invalid argument to time encode");
    }
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int64_t days = 0;
    int64_t msecs = 0;
    Split(value, days, msecs);
    CivilFromDays(days + kEpoch, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    int64_t days = 0;
    int64_t msecs = 0;
    Split(value, days, msecs);
    hour = static_cast<int>(msecs / 3600000);
    minute = static_cast<int>(msecs / 60000 % 60);
    second = static_cast<int>(msecs / 1000 % 60);
    msec = static_cast<int>(msecs % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec) {
    DecodeDate(value, year, month, day);
    // Each call runs Split on its own value; both use the same rounding, so a time that rolls into
    // the next day also advances the date.
    DecodeTime(value, hour, minute, second, msec);
}

TDateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The millisecond part comes from the same time point as `seconds`, so the two match.
    const auto msec = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(msec));
}

// floor drops the time; for the non-negative serials of current dates, this is the date at
// midnight.
TDateTime Today() { return std::floor(Now()); }

std::string FormatDateTime(std::string_view format, TDateTime value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    std::string out;
    char buffer[16];
    size_t i = 0;
    const auto take = [&](std::string_view token) {
        // Tokens match case-sensitively and only as a whole; "MM" is copied as text.
        if (format.substr(i).starts_with(token)) {
            i += token.size();
            return true;
        }
        return false;
    };
    while (i < format.size()) {
        // Longer tokens are tried first, so "yyy" gives a two-digit year followed by a literal
        // "y".
        if (take("yyyy")) {
            // The precision pads with zeros to at least four digits, so year 5 prints as 0005.
            std::snprintf(buffer, sizeof buffer, "%.4d", year);
        } else if (take("yy")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", year % 100);
        } else if (take("mm")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", month);
        } else if (take("dd")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", day);
        } else if (take("hh")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", hour);
        } else if (take("nn")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", minute);
        } else if (take("ss")) {
            std::snprintf(buffer, sizeof buffer, "%.2d", second);
        } else if (take("zzz")) {
            std::snprintf(buffer, sizeof buffer, "%.3d", msec);
        } else {
            // Any other byte, including a lone "m" or "h", is copied as it is.
            buffer[0] = format[i++];
            buffer[1] = '\0';
        }
        out += buffer;
    }
    return out;
}

} // namespace corvane
