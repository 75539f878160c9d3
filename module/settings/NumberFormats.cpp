/*
 * Writes and reads the small per-user settings documents. It also turns digit counts, field-list
 * texts and declared column precisions into display patterns, edit formats and limit strings for
 * numeric fields. The routines share no state: each takes text or numbers and returns a new string
 * or fills its out-parameters.
 */
#include "module/settings/NumberFormats.h"

#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>

namespace corvane {

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

// Each element follows two spaces on a single line. The element names must stay those
// ReadNumberSettings looks up.
std::string NumberSettingsXml(const TNumberSettings& s) {
    return "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>" + BoolText(s.QuantityAutoZero) +
           "</QuantityFieldAutoZero>  <QuantityFieldThousand>" + BoolText(s.QuantityThousand) +
           "</QuantityFieldThousand>  <MoneyFieldAutoZero>" + BoolText(s.MoneyAutoZero) +
           "</MoneyFieldAutoZero>  <MoneyFieldThousand>" + BoolText(s.MoneyThousand) +
           "</MoneyFieldThousand></NumberFieldsSetting>";
}

// The text is trimmed and compared ignoring case, so " true " is true. Any other text, "1"
// included, clears the flag.
bool ReadNumberSettings(std::string_view xml, TNumberSettings& settings) {
    xml::XmlDocument doc;
    if (xml.empty() || !doc.LoadXml(xml)) {
        return false;
    }
    const xml::XmlNode root = doc.DocumentElement();
    if (root.IsNull()) {
        return false;
    }
    TNumberSettings read = settings;
    const auto take = [&root](std::string_view name, bool& flag) {
        const xml::XmlNode node = root.Child(name);
        if (!node.IsNull()) {
            flag = SameText(Trim(node.Text()), "True");
        }
    };
    take("QuantityFieldAutoZero", read.QuantityAutoZero);
    take("QuantityFieldThousand", read.QuantityThousand);
    take("MoneyFieldAutoZero", read.MoneyAutoZero);
    take("MoneyFieldThousand", read.MoneyThousand);
    settings = read;
    return true;
}

// Unlike ReadNumberSettings, nothing is trimmed and case matters, so "true" or "True " reads as
// false.
bool ReadSettingFlag(std::string_view xml, std::string_view key, bool defaultValue) {
    xml::XmlDocument doc;
    if (xml.empty() || !doc.LoadXml(xml) || doc.DocumentElement().IsNull()) {
        return defaultValue;
    }
    const xml::XmlNode node = doc.DocumentElement().Child(key);
    return node.IsNull() ? defaultValue : node.Text() == "True";
}

// Example: (true, 2, true) gives "#,##0.00" and (false, 3, false) gives "###0.###". Negative
// digits count as 0, leaving a trailing point.
std::string NumberPattern(bool thousand, int digits, bool autoZero) {
    return std::string("#") + (thousand ? "," : "") + "##0." +
           std::string(static_cast<size_t>(std::max(digits, 0)), autoZero ? '0' : '#');
}

// Example: digits 2 takes ".##", giving "##0.##", and digits 0 takes "." alone, giving "##0.".
// Large counts are capped at the whole tail.
std::string NumberEditFormat(int digits) {
    if (digits < 0) {
        return "##0.#######";
    }
    static const std::string kDecimals = ".#####################";
    return "##0" + kDecimals.substr(0, std::min(static_cast<size_t>(digits) + 1, kDecimals.size()));
}

std::string FormatNumberText(double value, int digits, bool thousand, bool autoZero) {
    std::string pattern = NumberPattern(thousand, digits, autoZero);
    // Drops the trailing point NumberPattern leaves, so (true, 0, true) turns "#,##0." into
    // "#,##0".
    if (digits <= 0) {
        pattern.pop_back(); // no point without decimals
    }
    return FormatFloat(pattern, value);
}

namespace {
bool IsWordNeighbour(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ';';
}
} // namespace

// Each occurrence is tried in turn, searching on from one past the last hit. Example: "NA001" in
// "CdsMain:NA0011,NA001" is rejected at its first hit, which is followed by "1". It is accepted at
// the second, which follows "," and ends the text.
bool ContainsWholeWord(std::string_view text, std::string_view word) {
    if (word.empty()) {
        return false;
    }
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || IsWordNeighbour(text[at - 1]);
        const size_t end = at + word.size();
        const bool after = end == text.size() || IsWordNeighbour(text[end]);
        if (before && after) {
            return true;
        }
    }
    return false;
}

// The loop runs until start passes the end, so a last section without ";" is read. A trailing ";"
// yields an empty part, which is skipped for lacking ":". Example: " A : F1, ,F2;B;C:" gives A
// with F1 and F2, and C with no fields. A section with a blank dataset name is dropped even when
// it lists fields.
std::vector<TFieldSection> ParseFieldList(std::string_view spec) {
    std::vector<TFieldSection> sections;
    size_t start = 0;
    while (start <= spec.size()) {
        const size_t end = std::min(spec.find(';', start), spec.size());
        const std::string_view part = spec.substr(start, end - start);
        start = end + 1;
        const size_t colon = part.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        TFieldSection section;
        section.DataSet = Trim(part.substr(0, colon));
        const std::string_view list = part.substr(colon + 1);
        for (size_t from = 0; from <= list.size();) {
            const size_t comma = std::min(list.find(',', from), list.size());
            std::string name = Trim(list.substr(from, comma - from));
            if (!name.empty()) {
                section.Fields.push_back(std::move(name));
            }
            from = comma + 1;
        }
        if (!section.DataSet.empty()) {
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

// Accepts "p" or "p.s" with both numbers from 0 to 38; without a point the scale is 0. The outputs
// are written only on success, so " 18.4 " gives 18 and 4 while "39" leaves them unchanged.
bool ParsePrecision(std::string_view text, int& precision, int& scale) {
    const std::string trimmed = Trim(text);
    const size_t dot = trimmed.find('.');
    int64_t p = 0;
    int64_t s = 0;
    if (dot == std::string::npos) {
        if (!TryStrToInt64(trimmed, p)) {
            return false;
        }
    } else if (!TryStrToInt64(trimmed.substr(0, dot), p) || !TryStrToInt64(trimmed.substr(dot + 1), s)) {
        return false;
    }
    if (p < 0 || s < 0 || p > 38 || s > 38) {
        return false;
    }
    precision = static_cast<int>(p);
    scale = static_cast<int>(s);
    return true;
}

// Example: precision 18 and scale 4 give fourteen nines. Decimals 2 add ".99"; decimals 6 are
// capped at the scale and add four nines after the point; decimals 0 add nothing.
std::string PrecisionLimitText(int precision, int scale, int decimals) {
    if (precision - scale <= 0) {
        return {};
    }
    std::string limit(static_cast<size_t>(precision - scale), '9');
    if (decimals > 0) {
        const int places = std::min(decimals, scale);
        if (places > 0) {
            limit += "." + std::string(static_cast<size_t>(places), '9');
        }
    }
    return limit;
}

} // namespace corvane
