/*
 * Converts between TDateTime values and the suite's date texts. FormatDateByType and
 * FormatDateTimeByType write a date in one of the five date types; ParseDateByType,
 * DateTextToYYYYMMDD, YYYYMMDDToDate and StampToDateTime read texts back. Reading cuts a text into
 * three positive integers through CutPieces and PieceValue, then DatePartsByType puts them in
 * year, month, day order for the type. Durations are handled apart: AddDuration sums
 * hour:minute:second texts in seconds and FormatSeconds writes the result. Failed reads give 0 or
 * "0".
 */
#include "platform/suite/DateUtils.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"

#include <climits>
#include <cstdio>

namespace corvane {
namespace {

// An empty separator gives an empty text, which CutToken treats as no separator at all.
std::string FirstChar(std::string_view sep) { return sep.empty() ? std::string() : std::string(1, sep.front()); }

// A trimmed piece as an integer, -1 when it is no number.
int PieceValue(std::string_view piece) {
    // At most nine digits are accepted, so std::stoi cannot overflow. A sign, a decimal point or
    // an inner space makes the piece -1, while "0" and "00" read as 0.
    const std::string trimmed = Trim(piece);
    if (trimmed.empty() || trimmed.size() > 9 || trimmed.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::stoi(trimmed);
}

// The three pieces of a date text cut at the separator; the third runs to the end.
bool CutPieces(std::string_view text, std::string_view sep, int (&pieces)[3]) {
    // With an empty separator CutToken hands back the whole text as piece 1, pieces 2 and 3 read
    // -1, and the cut fails.
    const std::string s = FirstChar(sep);
    // Pieces 1 and 2 end at the next separator; piece 3 is the rest of the text.
    std::string rest(text);
    for (int i = 0; i < 3; ++i) {
        // Further separators stay in piece 3, which then is no number, so "2024/03/05/1" fails.
        std::string head = i < 2 ? CutToken(rest, s) : rest;
        pieces[i] = PieceValue(head);
    }
    // Zero counts as a failure too, so "2024/00/05" is refused here.
    return pieces[0] > 0 && pieces[1] > 0 && pieces[2] > 0;
}

// The format holds three numbers and two %s slots, and both slots get the same one-character
// separator.
std::string Format3(const char* format, int a, std::string_view sep, int b, int c) {
    char buffer[64];
    const std::string s = FirstChar(sep);
    std::snprintf(buffer, sizeof buffer, format, a, s.c_str(), b, s.c_str(), c);
    return buffer;
}

} // namespace

std::string FormatDateByType(int type, std::string_view sep, TDateTime date) {
    // Date 0 means no date and gives "", so day 0 itself can never be written.
    if (date == 0 || type < dt_YYYYMMDD || type > dt_YYYMMDD) {
        return {};
    }
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    switch (type) {
    case dt_YYYYMMDD:
        // For example, 5 March 2024 with sep "-" gives "2024-03-05".
        return Format3("%.4d%s%.2d%s%.2d", year, sep, month, day);
    case dt_MMDDYYYY:
        return Format3("%.2d%s%.2d%s%.4d", month, sep, day, year);
    case dt_DDMMYYYY:
        return Format3("%.2d%s%.2d%s%.4d", day, sep, month, year);
    case dt_YYMMDD:
        // The precision is only a minimum width: 2024 becomes 113 and prints as "113", and 2005
        // becomes 94.
        return Format3("%.2d%s%.2d%s%.2d", year - 1911, sep, month, day);
    // Only type 5 reaches here, because the guard above limits the type to 1..5.
    default:
        return Format3("%.3d%s%.2d%s%.2d", year - 1911, sep, month, day);
    }
}

std::string FormatDateTimeByType(int type, std::string_view sep, TDateTime dateTime) {
    const std::string date = FormatDateByType(type, sep, dateTime);
    if (date.empty()) {
        return date;
    }
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(dateTime, hour, minute, second, msec);
    char buffer[32];
    // For example, 9:05:07.042 appends " 09:05:07:042".
    std::snprintf(buffer, sizeof buffer, " %.2d:%.2d:%.2d:%.3d", hour, minute, second, msec);
    return date + buffer;
}

void DatePartsByType(int type, const int pieces[3], int& year, int& month, int& day) {
    // Type 1, type 0 and any unknown type keep the pieces as year, month, day.
    year = pieces[0], month = pieces[1], day = pieces[2];
    switch (type) {
    case dt_MMDDYYYY:
        month = pieces[0], day = pieces[1], year = pieces[2];
        break;
    case dt_DDMMYYYY:
        day = pieces[0], month = pieces[1], year = pieces[2];
        break;
    case dt_YYMMDD:
    case dt_YYYMMDD:
        // The short types read piece 0 as years after 1911, so 113 gives 2024.
        year = pieces[0] + 1911;
        break;
    default:
        break;
    }
}

TDateTime ParseDateByType(std::string_view text, int type, std::string_view sep) {
    int p[3];
    if (!CutPieces(text, sep, p) || type < dt_YYYYMMDD || type > dt_YYYMMDD) {
        return 0;
    }
    int year = 0, month = 0, day = 0;
    DatePartsByType(type, p, year, month, day);
    TDateTime first = 0;
    // The first of the month is encoded and the day is added as an offset, so an overlong day
    // rolls forward. "2024/02/30" as type 1 gives 1 March 2024, while month 13 fails here and
    // gives 0.
    if (!TryEncodeDate(year, month, 1, first)) {
        return 0;
    }
    return first + (day - 1);
}

std::string DateTextToYYYYMMDD(std::string_view text, int type, std::string_view sep) {
    if (text.empty()) {
        return "0";
    }
    int p[3];
    if (!sep.empty()) {
        if (!CutPieces(text, sep, p)) {
            return "0";
        }
    } else {
        // Without a separator the text is sliced at fixed places. A piece past the end reads as ""
        // and so as -1.
        p[0] = PieceValue(text.substr(0, 4));
        p[1] = PieceValue(text.size() > 4 ? text.substr(4, 2) : "");
        p[2] = PieceValue(text.size() > 6 ? text.substr(6, 2) : "");
        if (p[0] <= 0 || p[1] <= 0 || p[2] <= 0) {
            return "0";
        }
    }
    int year = 0, month = 0, day = 0;
    DatePartsByType(type, p, year, month, day);
    char buffer[48];
    // Pieces are not checked against the calendar, so "2024/13/45" gives "20241345". The buffer
    // allows for pieces of up to nine digits.
    std::snprintf(buffer, sizeof buffer, "%.4d%.2d%.2d", year, month, day);
    return buffer;
}

TDateTime YYYYMMDDToDate(std::string_view text) {
    if (text.size() != 8) {
        return 0;
    }
    // A piece that is no number arrives as -1 and is left for TryEncodeDate to refuse.
    const int year = PieceValue(text.substr(0, 4));
    const int month = PieceValue(text.substr(4, 2));
    const int day = PieceValue(text.substr(6, 2));
    TDateTime date = 0;
    return TryEncodeDate(year, month, day, date) ? date : 0;
}

bool IsValidYYYYMMDD(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    // The range check compares texts, which matches numeric order here because both sides are
    // eight digits.
    return YYYYMMDDToDate(text) != 0 && text >= "17530101" && text <= "99991231";
}

TDateTime StampToDateTime(std::string_view stamp) {
    // Characters past the 17th are ignored.
    if (stamp.size() < 17) {
        return 0;
    }
    const int parts[] = {
        PieceValue(stamp.substr(0, 4)),  PieceValue(stamp.substr(4, 2)),  PieceValue(stamp.substr(6, 2)),
        PieceValue(stamp.substr(8, 2)),  PieceValue(stamp.substr(10, 2)), PieceValue(stamp.substr(12, 2)),
        PieceValue(stamp.substr(14, 3)),
    };
    for (int part : parts) {
        if (part < 0) {
            return 0;
        }
    }
    TDateTime time = 0;
    if (!TryEncodeTime(parts[3], parts[4], parts[5], parts[6], time)) {
        return 0;
    }
    // A zero year, month or day yields the time alone, so "00000000123045500" gives 12:30:45.500.
    if (parts[0] == 0 || parts[1] == 0 || parts[2] == 0) {
        return time;
    }
    TDateTime date = 0;
    return TryEncodeDate(parts[0], parts[1], parts[2], date) ? date + time : 0;
}

std::string FormatSeconds(long long seconds) {
    if (seconds == 0 || seconds == LLONG_MIN) {
        return "0000:00:00";
    }
    const unsigned long long magnitude = seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds)
                                                     : static_cast<unsigned long long>(seconds);
    char buffer[64];
    // Hours take at least four digits and can grow past them, so -3725 gives "-0001:02:05".
    std::snprintf(buffer, sizeof buffer, "%s%.4llu:%.2llu:%.2llu", seconds < 0 ? "-" : "", magnitude / 3600,
                  magnitude / 60 % 60, magnitude % 60);
    return buffer;
}

std::pair<long long, std::string> AddDuration(std::string_view a, std::string_view b, int sign) {
    const std::pair<long long, std::string> start{0, "000:00:00"};
    const auto seconds = [](std::string_view text, long long& value) {
        const std::string t = Trim(text);
        // After trimming, the text must be 8 to 24 characters long, with exactly two colons and
        // nothing but digits.
        if (t.size() < 8 || t.size() > 24 || CountTokens(t, ":") != 3 ||
            t.find_first_not_of("0123456789:") != std::string::npos) {
            return false;
        }
        std::string rest = t;
        const std::string hours = CutToken(rest, ":");
        const std::string minutes = CutToken(rest, ":");
        if (hours.empty() || minutes.empty() || rest.empty()) {
            return false;
        }
        // At most twelve digits per part keeps std::stoll and the sum within long long.
        if (hours.size() > 12 || minutes.size() > 12 || rest.size() > 12) {
            return false;
        }
        value = std::stoll(hours) * 3600 + std::stoll(minutes) * 60 + std::stoll(rest);
        return true;
    };
    long long first = 0;
    long long second = 0;
    // For example, "01:30:00" plus "00:45:10" with sign 1 gives 8110 and "0002:15:10"; with sign
    // -1 it gives 2690 and "0000:44:50".
    if ((sign != 1 && sign != -1) || !seconds(a, first) || !seconds(b, second)) {
        return start;
    }
    const long long total = first + sign * second;
    return {total, FormatSeconds(total)};
}

} // namespace corvane
