/*
 * Gathers the suite's string helpers: padding, cutting and counting tokens, replacement, rounding
 * and float comparison done through decimal text, code-page conversion of plain texts and Variant
 * values, and alert logging. Variant conversion walks arrays recursively. On any exception it logs
 * through WriteAlertLog and returns the value unchanged. WriteAlertLog finds its folder through
 * RegistryLogBase and appends one time-stamped line per call to a file named by the caller and the
 * current period.
 */
#include "platform/suite/LibStrs.h"

#include "platform/suite/CorvaneINI.h"
#include "platform/suite/GbText.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace corvane {
namespace {

// Normalises a double through its shortest decimal text (15 significant
// digits), so that sums like 0.1 + 0.2 compare and round as written.
double Normalised(double x) {
    // For example, 0.1 + 0.2 is stored as 0.30000000000000004, prints as "0.3" and reads back as
    // the double nearest 0.3.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", x);
    return std::strtod(buffer, nullptr);
}

Variant ConvertTexts(const Variant& value, bool toAnsi, std::string_view codePage) {
    // Arrays, nested ones included, are copied and each element is converted in turn; the input is
    // left as it is.
    if (value.IsArray()) {
        Variant copy = value;
        for (Variant& element : copy.Array().Elements()) {
            element = ConvertTexts(element, toAnsi, codePage);
        }
        return copy;
    }
    if (toAnsi && value.Type() == VarType::WideString) {
        return Variant(WideToAnsi(value.ToWideString(), codePage));
    }
    if (!toAnsi && value.Type() == VarType::String) {
        return Variant(AnsiToWide(value.ToString(), codePage));
    }
    // Values of other types pass through unchanged, as does a WideString when converting to wide.
    return value;
}

Variant GuardedConvert(const Variant& value, bool toAnsi, std::string_view codePage, std::string_view line) {
    try {
        return ConvertTexts(value, toAnsi, codePage);
    } catch (const std::exception& error) {
        // The line label goes before the exception text. Period "D" is neither "M" nor "Y", so the
        // entry goes to a daily file.
        WriteAlertLog("libstrs", std::string(line) + error.what(), "D");
        return value;
    }
}

} // namespace

bool WriteAlertLog(std::string_view where, std::string_view text, std::string_view period) {
    try {
        // With no registry path, the log goes under the program's folder.
        std::string folder = RegistryLogBase();
        if (folder.empty()) {
            folder = ProgramFolder();
        }
        const std::string logFolder = IncludeTrailingPathDelimiter(folder) + "Log/";
        if (!ForceDirectories(logFolder)) {
            return false;
        }
        const TDateTime now = Now();
        // "M" gives a monthly file, "Y" a yearly one, and any other period a daily one, such as
        // Alert_libstrs_<yyyymmdd>.log.
        const char* dateFormat = period == "M" ? "yyyymm" : period == "Y" ? "yyyy" : "yyyymmdd";
        std::string fileName = "Alert_" + std::string(where) + "_" + FormatDateTime(dateFormat, now);
        // ".log" is added only when the caller's name has no dot.
        if (where.find('.') == std::string_view::npos) {
            fileName += ".log";
        }
        // Binary mode writes '\n' without translation, and append mode keeps earlier lines.
        std::ofstream out(logFolder + fileName, std::ios::app | std::ios::binary);
        if (!out) {
            return false;
        }
        out << "[" << FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", now) << "] " << text << '\n';
        out.flush();
        return static_cast<bool>(out);
    } catch (...) {
        return false;
    }
}

std::string PadLeft(std::string_view text, int width, char fill) {
    const auto size = static_cast<int>(text.size());
    // A text already at or past the width, or a width of zero or less, is returned whole and never
    // cut.
    return size >= width ? std::string(text) : std::string(static_cast<size_t>(width - size), fill) + std::string(text);
}

std::string PadRight(std::string_view text, int width, char fill) {
    const auto size = static_cast<int>(text.size());
    return size >= width ? std::string(text) : std::string(text) + std::string(static_cast<size_t>(width - size), fill);
}

std::string ZeroPad(int width, long long value) {
    char buffer[64];
    // The precision pads with zeros after any sign, so width 4 and -42 give "-0042". Width 0 and
    // value 0 give "", because a zero precision prints no digits for zero.
    std::snprintf(buffer, sizeof buffer, "%.*lld", std::clamp(width, 0, 40), value);
    return buffer;
}

std::string NthToken(std::string_view text, std::string_view sep, int n) {
    // Pieces count from 1: NthToken("a;b;c", ";", 2) is "b", n 4 gives "", and adjacent separators
    // give an empty piece.
    if (n < 1) {
        return {};
    }
    if (sep.empty()) {
        return n == 1 ? std::string(text) : std::string();
    }
    size_t start = 0;
    for (int piece = 1; piece < n; ++piece) {
        const size_t found = text.find(sep, start);
        if (found == std::string_view::npos) {
            return {};
        }
        start = found + sep.size();
    }
    const size_t end = text.find(sep, start);
    // The last piece runs to the end of the text.
    return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

int CountTokens(std::string_view text, std::string_view sep) {
    if (text.empty()) {
        return 0;
    }
    if (sep.empty()) {
        return 1;
    }
    // The count is the number of separators plus one, found without overlap, so a trailing
    // separator adds an empty piece and "a;b;" counts 3.
    int count = 1;
    for (size_t found = text.find(sep); found != std::string_view::npos; found = text.find(sep, found + sep.size())) {
        ++count;
    }
    return count;
}

std::string CutToken(std::string& text, std::string_view sep) {
    const size_t found = sep.empty() ? std::string::npos : text.find(sep);
    if (found == std::string::npos) {
        // The text is cleared after the move because a moved-from string's content is not
        // specified.
        std::string head = std::move(text);
        text.clear();
        return head;
    }
    // The separator is dropped along with the head, so repeated calls walk the text piece by
    // piece.
    std::string head = text.substr(0, found);
    text.erase(0, found + sep.size());
    return head;
}

std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText, bool trim) {
    std::string out(text);
    // An empty oldText is skipped because a search for it would never advance. When SameText holds
    // for oldText and newText, the text is returned as it is, apart from the trim.
    if (!oldText.empty() && !SameText(oldText, newText)) {
        out.clear();
        size_t start = 0;
        // Matches are found in the input, not the output, so inserted text is never searched
        // again: "aaa" with "aa" replaced by "b" gives "ba".
        for (size_t found = text.find(oldText); found != std::string_view::npos;
             found = text.find(oldText, start)) {
            out.append(text.substr(start, found - start));
            out.append(newText);
            start = found + oldText.size();
        }
        out.append(text.substr(start));
    }
    return trim ? Trim(out) : out;
}

std::string LocalizedButtonCaption(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> kCaptions[] = {
        {"Yes", "是(&Y)"},      {"No", "否(&N)"},      {"OK", "确定"},           {"Cancel", "取消"},
        {"Abort", "中断(&A)"},  {"Retry", "重试(&R)"}, {"Ignore", "忽略(&I)"},   {"All", "全部(&A)"},
        {"NoToAll", "全否(&o)"}, {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"},
    };
    // Names are matched exactly and case-sensitively; an unknown name is returned as given.
    for (const auto& [button, caption] : kCaptions) {
        if (name == button) {
            // The caption is converted from UTF-8 on each call.
            return GbText(caption);
        }
    }
    return std::string(name);
}

double RoundTo(int digits, double x) {
    // NaN and infinities are returned untouched.
    if (!std::isfinite(x)) {
        return x;
    }
    double value = Normalised(x);
    // The nudge of 1e-12 away from zero settles halves written in decimal but
    // stored just below them. Past 1e3 it is smaller than the spacing of
    // doubles and would do nothing, so 12345.125 would round down; the nudge
    // then grows with the value, staying below the 15-digit resolution of the
    // normalised text.
    const double nudge = std::max(1e-12, std::fabs(value) * 1e-15);
    value += value > 0 ? nudge : -nudge;
    char buffer[400];
    // Digits are clamped to 0..20, and the buffer holds %.20f of the largest double. For example,
    // 2.675 at two digits gives 2.68, and -2.675 gives -2.68.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(digits, 0, 20), value);
    // Adding 0.0 turns a rounded negative zero into zero.
    return std::strtod(buffer, nullptr) + 0.0;
}

int CompareFloat(double x, double y) {
    const double a = Normalised(x);
    const double b = Normalised(y);
    // After normalising, equality uses an absolute tolerance of 1e-10 that does not scale with the
    // values, so CompareFloat(0.1 + 0.2, 0.3) is 0.
    if (std::fabs(a - b) < 1e-10) {
        return 0;
    }
    return a < b ? -1 : 1;
}

bool IsEmptyOrNull(const Variant& value) { return value.IsEmptyOrNull(); }

std::string WideToAnsi(std::u16string_view text, std::string_view codePage) {
    return codepage::FromUtf16(text, codePage);
}

std::u16string AnsiToWide(std::string_view text, std::string_view codePage) {
    return codepage::ToUtf16(text, codePage);
}

Variant WideVariantToAnsi(const Variant& value, std::string_view codePage) {
    // Both directions share GuardedConvert; the quoted label only prefixes the logged message.
    return GuardedConvert(value, true, codePage, "LINE[2735] ");
}

Variant AnsiVariantToWide(const Variant& value, std::string_view codePage) {
    return GuardedConvert(value, false, codePage, "LINE[115] ");
}

bool IsLocalAddress(std::string_view address) { return address == "127.0.0.1"; }

} // namespace corvane
