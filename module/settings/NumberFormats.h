// The per-user number display settings and the text routines behind them:
// the settings document the host keeps for each user, the display patterns
// of quantities and amounts (thousand separators, trailing zeros), the
// field list texts that name the fields of a decimal kind or a
// currency ("CdsMain:NA001;CdsBody1:NB002,NB005"), whole-word lookups in
// such lists and the largest value a column of a declared precision holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The program code under which a setting serves every program of the user.
inline constexpr std::string_view kAllProgramsCode = "********************";
// The settings names and key paths kept through the host's user-define service.
inline constexpr std::string_view kNumberFieldsSetting = "NumberFieldsSetting";
inline constexpr std::string_view kFocusPageOneName = "InputSettings001";
inline constexpr std::string_view kFocusPageOneKey = "IsFocusPageOne";
inline constexpr std::string_view kKeepOnAddName = "InputSettings002";
inline constexpr std::string_view kKeepOnAddKey = "IsKeepOnAdd";
inline constexpr std::string_view kColorManageName = "InputSettings003";
inline constexpr std::string_view kColorManageKey = "IsColorManage";
inline constexpr std::string_view kFastInputName = "InputSettings004";
inline constexpr std::string_view kFastInputKey = "FastInputEnabled";

// How quantities and amounts are shown; every flag is on for a first-time user.
struct TNumberSettings {
    bool QuantityAutoZero = true;
    bool QuantityThousand = true;
    bool MoneyAutoZero = true;
    bool MoneyThousand = true;
    friend bool operator==(const TNumberSettings&, const TNumberSettings&) = default;
};

// How the windows behave when adding and editing; colour management and fuzzy
// input apply from the next time a program opens.
struct TInputSettings {
    bool FocusPageOne = true;
    bool KeepOnAdd = true;
    bool ColorManage = false;
    bool FastInput = true;
    friend bool operator==(const TInputSettings&, const TInputSettings&) = default;
};

// "True" or "False".
std::string BoolText(bool value);
// The number settings document as the host stores it.
std::string NumberSettingsXml(const TNumberSettings& settings);
// Takes the elements the document holds ("True" in any case is true); a
// missing element keeps its flag. False, with the flags unchanged, when the
// text is not a settings document.
bool ReadNumberSettings(std::string_view xml, TNumberSettings& settings);
// The element `key` below the document element of a settings document:
// its text is "True" (exactly) or not; `defaultValue` when the document or the element is missing.
bool ReadSettingFlag(std::string_view xml, std::string_view key, bool defaultValue);

// "#,##0.00": the display pattern of a number, "," when grouped, then `digits`
// "0" (trailing zeros kept) or "#" characters; a point without decimals for 0 digits.
std::string NumberPattern(bool thousand, int digits, bool autoZero);
// The edit format of a field with `digits` decimals: "##0" and the first digits + 1
// characters of ".#####################"; "##0.#######" for unknown (-1) decimals.
std::string NumberEditFormat(int digits);
// A value shown with NumberPattern; without a separator or decimals nothing is left after the digits.
std::string FormatNumberText(double value, int digits, bool thousand, bool autoZero);

// Whether `word` occurs in `text` with neighbours only from: the text's start or
// end, carriage return, line feed, space, ",", ":" and ";". Case matters.
bool ContainsWholeWord(std::string_view text, std::string_view word);

// One section of a field list: a dataset's component name and its fields.
struct TFieldSection {
    std::string DataSet;
    std::vector<std::string> Fields;
};
// The sections of "Cds1:F1,F2;Cds2:F3"; blanks around names are dropped, empty
// names and sections without ":" are skipped.
std::vector<TFieldSection> ParseFieldList(std::string_view spec);

// A column's declared precision and scale from "p.s" (as the column catalogue is kept).
bool ParsePrecision(std::string_view text, int& precision, int& scale);
// The largest value a column of precision p and scale s holds for a field with
// `decimals` decimals: p - s nines, then a point and min(decimals, s) nines when
// decimals are positive. Empty when p - s is not positive (no limit).
std::string PrecisionLimitText(int precision, int scale, int decimals);

} // namespace corvane
