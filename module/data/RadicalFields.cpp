// TdmRadical: the field kinds (display, typed text, validation, masks) and
// the code input handlers that translate typed codes through the lookup service.
#include "module/data/RadicalCD.h"

#include "module/data/FieldText.h"

#include "module/boundary/Brokers.h"
#include "platform/suite/DateUtils.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"

#include <cstdio>

namespace corvane {

using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldType;

using namespace fieldtext;

bool IsValidTimeText(std::string_view text) {
    if (text.size() != 4 || !AllDigits(text)) {
        return false;
    }
    const long long hours = IntOrZero(text.substr(0, 2));
    const long long minutes = IntOrZero(text.substr(2, 2));
    return hours <= 23 && minutes <= 59;
}

// Hours fill characters 0-3, with colons at 4 and 7, minutes at 5-6 and seconds at 8-9. Hours are
// only required to be four digits, so "9999:59:59" passes, while "0012:60:00" fails on the
// minutes.
bool IsValidDurationText(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    if (text.size() != 10 || text[4] != ':' || text[7] != ':' || !AllDigits(text.substr(0, 4)) ||
        !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) {
        return false;
    }
    return IntOrZero(text.substr(5, 2)) <= 59 && IntOrZero(text.substr(8, 2)) <= 59;
}

// Types 4 and 5 are the ones whose typed years YMFieldSetText and YearFieldSetText raise by 1911
// before storing, so their masks take fewer year digits than the four stored.
std::string YearMaskPart(int dateFormatType) {
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        return "9999";
    case 4:
        return "99";
    case 5:
        return "999";
    default:
        return {};
    }
}
// ---- time ----

void TdmRadical::TimeFieldGetText(Field& field, std::string& text, bool) {
    // Clearing first makes a null or empty stored time show as nothing instead of the caller's old
    // text.
    text.clear();
    if (field.IsNull()) {
        return;
    }
    const std::string stored = field.AsString();
    if (stored.empty()) {
        return;
    }
    // A colon goes after the first two stored characters, so "0930" shows as "09:30"; a
    // one-character value shows with a trailing colon.
    text = stored.size() >= 2 ? stored.substr(0, 2) + ":" + stored.substr(2) : stored + ":";
}

void TdmRadical::TimeFieldSetText(Field& field, const std::string& text) {
    // An entry that IsBlankEntry judges blank against the colon is stored as an empty text, not as
    // "0000".
    if (IsBlankEntry(text, ":")) {
        field.SetAsString("");
        return;
    }
    const auto [hours, minutes] = SplitAt(text, ":");
    // Each side is padded to two digits, so "9:5" is stored as "0905". No range check happens
    // here: "25:00" is stored as "2500" and refused by TimeFieldValidate.
    field.SetAsString(ZeroPad(2, IntOrZero(hours)) + ZeroPad(2, IntOrZero(minutes)));
}

void TdmRadical::TimeFieldValidate(Field& field) {
    // Outside an edit the handler does nothing, and an empty stored time is accepted, so the time
    // can be left unset.
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    if (!stored.empty() && !IsValidTimeText(stored)) {
        ShowMsg("E", "100187");
        Abort();
    }
}

void TdmRadical::TimeFieldEditMask(std::string& mask) {
    mask = "99:99;1; ";
}

// ---- day and month ----

void TdmRadical::DayFieldSetText(Field& field, const std::string& text) {
    // A blank entry stores an empty text; otherwise the number is padded to two digits, so "7"
    // becomes "07". MonthFieldSetText stores months the same way.
    if (Trim(text).empty()) {
        field.SetAsString("");
        return;
    }
    field.SetAsString(ZeroPad(2, StrictInt(text)));
}

void TdmRadical::DayFieldValidate(Field& field) {
    if (!InEditState(field) || Trim(field.AsString()).empty()) {
        return;
    }
    const long long day = IntOrZero(field.AsString());
    // Only the 1-31 range is checked, not the length of a month, so "31" passes for any month.
    if (day >= 32 || day <= 0) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::DayFieldEditMask(std::string& mask) {
    mask = "99;1; ";
}

void TdmRadical::MonthFieldSetText(Field& field, const std::string& text) {
    DayFieldSetText(field, text);
}

void TdmRadical::MonthFieldValidate(Field& field) {
    if (!InEditState(field) || Trim(field.AsString()).empty()) {
        return;
    }
    const long long month = IntOrZero(field.AsString());
    if (month > 12 || month <= 0) {
        ShowMsg("E", "100002");
        Abort();
    }
}

void TdmRadical::MonthFieldEditMask(std::string& mask) {
    mask = "99;1; ";
}

// ---- date ----

void TdmRadical::DateFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    // A date/time field is read directly; any other field holds a YYYYMMDD text that is turned
    // into a date. A result of 0 or less shows nothing.
    const TDateTime date =
        data::IsDateTimeType(field.DataType()) ? field.AsDateTime() : YYYYMMDDToDate(field.AsString());
    if (date > 0) {
        text = FormatDateByType(DateFormatType, DateSeparator, date);
    }
}

void TdmRadical::DateFieldSetText(Field& field, const std::string& text) {
    // For a date/time field, text that does not parse to a positive date clears the field to null.
    // A text field gets YYYYMMDD, and the result "0" is stored as an empty text.
    if (data::IsDateTimeType(field.DataType())) {
        const TDateTime date = ParseDateByType(text, DateFormatType, DateSeparator);
        if (date > 0) {
            field.SetAsDateTime(date);
        } else {
            field.Clear();
        }
        return;
    }
    const std::string stored = DateTextToYYYYMMDD(text, DateFormatType, DateSeparator);
    field.SetAsString(stored == "0" ? std::string() : stored);
}

void TdmRadical::DateFieldValidate(Field& field) {
    // Date/time fields already hold a parsed date, so only text fields are checked for a valid
    // YYYYMMDD.
    if (!InEditState(field) || data::IsDateTimeType(field.DataType())) {
        return;
    }
    if (!IsValidYYYYMMDD(field.AsString())) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::DateFieldEditMask(std::string& mask) {
    const std::string year = YearMaskPart(DateFormatType);
    // Types 2 and 3 put the year last. With type 1 and "/" the mask is "9999/99/99;1; ", and with
    // type 4 it is "99/99/99;1; ".
    if (DateFormatType == 2 || DateFormatType == 3) {
        mask = "99" + DateSeparator + "99" + DateSeparator + year;
    } else {
        mask = year + DateSeparator + "99" + DateSeparator + "99";
    }
    mask += ";1; ";
}

// ---- month-day ----

void TdmRadical::MDFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    if (stored.empty()) {
        return;
    }
    // The value is stored as MMDD; "1225" shows as "12/25", or as "25/12" under type 3.
    const std::string month = stored.substr(0, 2);
    const std::string day = stored.size() > 2 ? stored.substr(2, 2) : std::string();
    text = DateFormatType == 3 ? day + DateSeparator + month : month + DateSeparator + day;
}

void TdmRadical::MDFieldSetText(Field& field, const std::string& text) {
    if (IsBlankEntry(text, DateSeparator)) {
        field.SetAsString("");
        return;
    }
    auto [first, second] = SplitAt(text, DateSeparator);
    if (DateFormatType == 3) {
        // Type 3 is typed day first, so the parts are swapped back into month-first storage:
        // "25/12" becomes "1225".
        std::swap(first, second);
    }
    field.SetAsString(ZeroPad(2, StrictInt(first)) + ZeroPad(2, StrictInt(second)));
}

void TdmRadical::MDFieldValidate(Field& field) {
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    if (stored.empty()) {
        return;
    }
    // The year the server reports as today, else this machine's.
    const std::string year = Today.size() >= 4 && AllDigits(Today.substr(0, 4))
                                 ? Today.substr(0, 4)
                                 : FormatDateTime("yyyy", Now());
    // A year is put in front of the stored text before checking, so "0229" passes only when that
    // year is a leap year.
    if (stored.size() != 4 || !IsValidYYYYMMDD(year + stored)) {
        ShowMsg("E", "000005");
        Abort();
    }
}

void TdmRadical::MDFieldEditMask(std::string& mask) {
    mask = "99" + DateSeparator + "99;1; ";
}

// ---- year-month ----

void TdmRadical::YMFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    const std::string year = stored.substr(0, std::min<size_t>(4, stored.size()));
    const std::string month = stored.size() > 4 ? stored.substr(4, 2) : std::string();
    // The value is stored as YYYYMM; a blank or zero year or month shows nothing. An unknown date
    // format type also leaves the text empty.
    if (Trim(year).empty() || Trim(month).empty() || IntOrZero(year) == 0 || IntOrZero(month) == 0) {
        return;
    }
    switch (DateFormatType) {
    case 1:
    case 4:
    case 5:
        text = ShownYear(year) + DateSeparator + month;
        break;
    case 2:
    case 3:
        text = month + DateSeparator + year;
        break;
    default:
        break;
    }
}

void TdmRadical::YMFieldSetText(Field& field, const std::string& text) {
    std::string stored;
    // Blank entries and date format types outside 1-5 store an empty text.
    if (!IsBlankEntry(text, DateSeparator) && DateFormatType >= 1 && DateFormatType <= 5) {
        const auto [firstRaw, secondRaw] = SplitAt(text, DateSeparator);
        const std::string first = Trim(firstRaw);
        const std::string second = Trim(secondRaw);
        const bool yearFirst = DateFormatType != 2 && DateFormatType != 3;
        long long year = 0;
        long long month = 0;
        // These are text comparisons, so an empty part, "0" itself, and parts beginning with a
        // character that sorts before '0' (such as "-") are all rejected.
        if (first > "0" && second > "0" && TryParseInt(yearFirst ? first : second, year) &&
            TryParseInt(yearFirst ? second : first, month)) {
            if (DateFormatType == 4 || DateFormatType == 5) {
                // Types 4 and 5 take a year offset by 1911, so "113/05" is stored as "202405".
                year += 1911;
            }
            stored = ZeroPad(4, year) + ZeroPad(2, month);
        }
    }
    field.SetAsString(stored);
}

void TdmRadical::YMFieldValidate(Field& field) {
    if (!InEditState(field)) {
        return;
    }
    const std::string stored = field.AsString();
    const long long year =
        stored.size() >= 6 && AllDigits(stored.substr(0, 4)) ? IntOrZero(stored.substr(0, 4)) : 0;
    // Text shorter than six characters, or a year outside 1753-9999, is refused before the month
    // is read.
    if (stored.size() < 6 || year < 1753 || year > 9999) {
        ShowMsg("E", "200820");
        Abort();
    }
    long long month = 0;
    // The month is everything from position 4 on, so a seven-character "2024130" reads as month
    // 130 and is refused.
    if (!TryParseInt(stored.substr(4), month) || month < 1 || month > 12) {
        ShowMsg("E", "100002");
        Abort();
    }
}

void TdmRadical::YMFieldEditMask(std::string& mask) {
    const std::string year = YearMaskPart(DateFormatType);
    // Under type 2 with "/" this gives "99/9999;1; "; under type 1 it gives "9999/99;1; ".
    mask = (DateFormatType == 2 || DateFormatType == 3 ? "99" + DateSeparator + year
                                                       : year + DateSeparator + "99") +
           ";1; ";
}

// ---- year ----

void TdmRadical::YearFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    const std::string stored = field.IsNull() ? std::string() : field.AsString();
    // A blank or zero year shows nothing instead of a zero year.
    if (Trim(stored).empty() || IntOrZero(stored) == 0) {
        return;
    }
    text = ShownYear(stored);
}

void TdmRadical::YearFieldSetText(Field& field, const std::string& text) {
    switch (DateFormatType) {
    case 1:
    case 2:
    case 3:
        // Types 1-3 store the number padded to four digits without widening short years: "24"
        // becomes "0024".
        field.SetAsString(ZeroPad(4, IntOrZero(text)));
        break;
    case 4:
    case 5:
        // Types 4 and 5 add 1911 before storing, so "113" becomes "2024". Unknown types store an
        // empty text.
        field.SetAsString(ZeroPad(4, IntOrZero(text) + 1911));
        break;
    default:
        field.SetAsString("");
        break;
    }
}

void TdmRadical::YearFieldEditMask(std::string& mask) {
    mask = YearMaskPart(DateFormatType) + ";1; ";
}

// ---- percent ----

void TdmRadical::PercentFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    char buffer[64];
    // The value is stored as a fraction and shown times 100 with two decimals, so 0.125 shows as
    // "12.50%".
    std::snprintf(buffer, sizeof buffer, "%3.2f%%", field.AsFloat() * 100);
    text = buffer;
}

void TdmRadical::PercentFieldSetText(Field& field, const std::string& text) {
    // The text is split at the decimal point, any "%" is cut from each part, and the rebuilt
    // number is divided by 100: "12.5%" gives "12.5", stored as 0.125. Unreadable text stores 0.
    auto [whole, fraction] = SplitAt(text, ".");
    whole = SplitAt(whole, "%").first;
    fraction = SplitAt(fraction, "%").first;
    double value = 0;
    if (!TryStrToFloat(Trim(whole) + "." + Trim(fraction), value)) {
        value = 0;
    }
    field.SetAsFloat(value / 100);
}

void TdmRadical::PercentFieldEditMask(std::string& mask) {
    mask = "###.##%;1; ";
}

// ---- duration ----

void TdmRadical::SecondFldGetText(Field& field, std::string& text, bool) {
    text = field.IsNull() ? std::string() : FormatSeconds(field.AsLargeInt());
}

void TdmRadical::SecondFldSetText(Field& field, const std::string& text) {
    // A bare "0" stores zero seconds without going through the duration rebuild.
    if (Trim(text) == "0") {
        field.SetAsInteger(0);
        return;
    }
    // Hours, minutes and seconds are taken from the first three colon-separated tokens and padded,
    // so "1:5:3" becomes "0001:05:03". Minutes or seconds over 59 abort here, during set text,
    // because no validate handler is offered for this kind.
    const std::string rebuilt = ZeroPad(4, IntOrZero(NthToken(text, ":", 1))) + ":" +
                                ZeroPad(2, IntOrZero(NthToken(text, ":", 2))) + ":" +
                                ZeroPad(2, IntOrZero(NthToken(text, ":", 3)));
    if (!IsValidDurationText(rebuilt)) {
        ShowMsg("E", "100187");
        Abort();
    }
    // The first part of adding the rebuilt duration to "0000:00:00" is what gets stored, as a
    // 64-bit integer.
    field.SetValue(Variant::FromInt64(AddDuration(rebuilt, "0000:00:00", 1).first));
}

void TdmRadical::SecondFieldEditMask(std::string& mask) {
    mask = "9999:99:99;1; ";
}

// ---- numbers ----

void TdmRadical::NumberFieldDisplayFormat(int decimals, std::string& format) {
    // Zero decimals allow up to seven optional places. A positive count gives that many fixed
    // places, capped at 11, so 2 gives "#,##0.00". A negative count leaves the format as the
    // caller passed it.
    if (decimals == 0) {
        format = "#,##0.#######";
    } else if (decimals > 0) {
        format = "#,##0." + std::string(static_cast<size_t>(std::min(decimals, 11)), '0');
    }
}

void TdmRadical::NumberFieldEditFormat(std::string& format) {
    format = "##0.#######";
}

// ---- stamps shown as dates ----

void TdmRadical::DateTimeFieldGetText(Field& field, std::string& text, bool) {
    text.clear();
    if (field.IsNull()) {
        return;
    }
    // Date/time fields are formatted directly; text stamps go through StampToDateTime, and a blank
    // stamp shows nothing.
    if (data::IsDateTimeType(field.DataType())) {
        text = FormatDateTimeByType(DateFormatType, DateSeparator, field.AsDateTime());
        return;
    }
    const std::string stamp = field.AsString();
    if (Trim(stamp).empty()) {
        return;
    }
    text = FormatDateTimeByType(DateFormatType, DateSeparator, StampToDateTime(stamp));
}

// ---- code-page texts ----

void TdmRadical::DOGetText(Field& field, std::string& text, bool) {
    // The field holds the storage code page; reading converts with ToDisplay, and DOSetText
    // converts back with ToStorage.
    text = field.IsNull() ? std::string() : ToDisplay(field.AsString());
}

void TdmRadical::DOSetText(Field& field, const std::string& text) {
    field.SetAsString(ToStorage(text));
}

// ---- code input ----

void TdmRadical::LookupCode(Field& field, const std::string& text, const Variant& keyValues, bool byArray,
                            const std::string& table, const std::string& lookupNumber) {
    const std::string converted = ToStorage(text);
    Variant keys;
    // There are three key forms. An array has each string element converted to storage form and
    // other elements kept as they are. A single non-blank key value becomes a one-element array.
    // In every other case, including byArray false, the typed text is the key.
    if (byArray && keyValues.IsArray() && keyValues.Length() > 0) {
        std::vector<Variant> elements;
        for (int i = 0; i < keyValues.Length(); ++i) {
            const Variant element = ElementAt(keyValues, i);
            elements.push_back(element.IsString() ? Variant(ToStorage(VarToStr(element))) : element);
        }
        keys = VarArrayOf(elements);
    } else if (byArray && !IsEmptyOrNull(keyValues) && !Trim(VarToStr(keyValues)).empty()) {
        keys = VarArrayOf({Variant(ToStorage(VarToStr(keyValues)))});
    } else {
        keys = VarArrayOf({Variant(converted)});
    }
    Variant cell;
    // Without a broker no lookup is made. When the lookup gives a first cell, that value replaces
    // the typed code; otherwise the converted typed code is stored. Either way the owner then
    // moves focus to the field.
    const Variant rows = Broker ? Broker->F2Lookup(table, lookupNumber, keys, "", false, true, 0) : Variant();
    SetFieldValue(&field, FirstCell(rows, cell) ? VarToStr(cell) : converted);
    if (m_owner) {
        m_owner->FocusField(field);
    }
}

void TdmRadical::BarCodeFieldSetText(Field& field, const std::string& text, const Variant& keyValues,
                                     const std::string& lookupNumber, const std::string& table) {
    const std::string param = Broker ? Broker->GetParam("SYS053") : std::string();
    // Empty text, setting "1" of SYS053, or no broker stores the typed code as it is, converted to
    // storage form.
    if (text.empty() || param == "1" || !Broker) {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    // When the kind field holds "2", the code is first looked up in INVMH; a hit stores the found
    // value, moves focus and skips the lookup by setting.
    if (BarCodeKindField && BarCodeKindField->AsString() == "2") {
        Variant data;
        const std::string converted = ToStorage(text);
        const Variant rows =
            Broker->F2Lookup("INVMH", "01", VarArrayOf({Variant(converted)}), "", false, true, 0);
        Variant cell;
        if (FirstCell(rows, cell)) {
            SetFieldValue(&field, VarToStr(cell));
            if (m_owner) {
                m_owner->FocusField(field);
            }
            return;
        }
    }
    // Setting "2" uses NextNumber of the given lookup number and "3" uses it unchanged. An empty
    // table falls back to INVMB.
    if (param == "2" || param == "3") {
        LookupCode(field, text, keyValues, true, table.empty() ? "INVMB" : table,
                   param == "2" ? NextNumber(lookupNumber) : lookupNumber);
        return;
    }
    // Any other setting takes the code as typed.
    SetFieldValue(&field, ToStorage(text));
}

void TdmRadical::CustomerFieldSetText(Field& field, const std::string& text) {
    const std::string param = Broker ? Broker->GetParam("SYS054") : std::string();
    // Without a broker the setting reads as empty, so the code still goes to LookupCode, which
    // then stores the typed code unchanged.
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    // Setting "2" uses lookup "62" and every other setting "61". Key values are never passed, so
    // the typed text is the key.
    LookupCode(field, text, Variant(), false, "COPMA", param == "2" ? "62" : "61");
}

void TdmRadical::ProviderFieldSetText(Field& field, const std::string& text,
                                      const std::string& lookupNumber) {
    const std::string param = Broker ? Broker->GetParam("SYS055") : std::string();
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    // Setting "2" uses NextNumber of the given number and other settings use it unchanged. Only
    // the typed text is used as the key.
    LookupCode(field, text, Variant(), false, "PURMA",
               param == "2" ? NextNumber(lookupNumber) : lookupNumber);
}

void TdmRadical::CostFieldSetText(Field& field, const std::string& text, const Variant& keyValues,
                                  const std::string& lookupNumber, const std::string& table) {
    const std::string param = Broker ? Broker->GetParam("SYS056") : std::string();
    if (text.empty() || param == "1") {
        SetFieldValue(&field, ToStorage(text));
        return;
    }
    // Unlike the customer and provider handlers, the caller's key values are passed on here, and
    // an empty table falls back to ACTMA.
    LookupCode(field, text, keyValues, true, table.empty() ? "ACTMA" : table,
               param == "2" ? NextNumber(lookupNumber) : lookupNumber);
}

} // namespace corvane
