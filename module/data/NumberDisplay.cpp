/*
 * Controls how numeric fields are shown and how typed text is stored, by decimal digits. A field's
 * digits come from one of three sources. Quantity fields use the sys068 parameter. Decimal kinds 0
 * to 10 map a field list to a digit count. Currency fields get their digits from the currency's
 * row, read through the broker and cached per code. ApplyNumberFormats installs the edit format
 * and the OnGetText and OnSetText handlers on the fields a list names. Those handlers recompute
 * the digits from the field's name on every call, so later changes to the lists or currencies show
 * without reinstalling anything. NumericPrecision, loaded from the server's tables, caps typed
 * values.
 */
#include "module/data/NumberDisplay.h"

#include "contracts/HostContract.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"

#include <cmath>
#include <cstdlib>

namespace corvane {

namespace {

constexpr std::string_view kLocalCurrency = "SYS003";
constexpr std::string_view kEntrySeparator = "||";

// Empty, Null and unconvertible variants all read as 0, so a bad cell never stops a load.
int IntOf(const Variant& value) {
    try {
        return value.IsEmptyOrNull() ? 0 : value.ToInt();
    } catch (const std::exception&) {
        return 0;
    }
}

// The field name and digit type of a CurrencyFields entry name ("NA005||cdtMoney").
bool SplitCurrencyEntry(std::string_view entry, std::string& field, TCurrencyDigitType& type) {
    // "NA005||cdtMoney" gives field "NA005" and type cdtMoney. The type name is matched without
    // case. An entry with no "||" or an unknown type name is rejected.
    const size_t at = entry.find(kEntrySeparator);
    if (at == std::string_view::npos) {
        return false;
    }
    const std::string_view typeName = entry.substr(at + kEntrySeparator.size());
    for (TCurrencyDigitType candidate : kCurrencyDigitTypes) {
        if (SameText(typeName, CurrencyDigitTypeName(candidate))) {
            field = Trim(entry.substr(0, at));
            type = candidate;
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view CurrencyDigitTypeName(TCurrencyDigitType type) {
    switch (type) {
    case TCurrencyDigitType::cdtPrice:
        return "cdtPrice";
    case TCurrencyDigitType::cdtMoney:
        return "cdtMoney";
    case TCurrencyDigitType::cdtUnitCost:
        return "cdtUnitCost";
    case TCurrencyDigitType::cdtCostsAmount:
        return "cdtCostsAmount";
    }
    // Reached only for a value outside the four named types; it gives an empty name.
    return {};
}

int TCurrencySetting::Digits(TCurrencyDigitType type) const {
    switch (type) {
    case TCurrencyDigitType::cdtPrice:
        return PriceDigits;
    case TCurrencyDigitType::cdtMoney:
        return MoneyDigits;
    case TCurrencyDigitType::cdtUnitCost:
        return UnitCostDigits;
    case TCurrencyDigitType::cdtCostsAmount:
        return CostsAmountDigits;
    }
    // A value outside the four types gets 0 digits.
    return 0;
}

TNumberDisplay::TNumberDisplay(TdmRadical& module) : m_module(module) {}

// With no broker, or a failing call, the settings keep their current flags.
void LoadNumberSettings(TBrokers* broker, TNumberSettings& settings) {
    if (broker == nullptr) {
        return;
    }
    try {
        const Variant answer = broker->CallCounter(
            contract::host::GetUserDefine, VarArrayOf({broker->CompanyID, broker->UserID, broker->ProgramID,
                                                       std::string(kNumberFieldsSetting)}));
        ReadNumberSettings(VarToStr(answer), settings);
    } catch (const std::exception&) {
        // The flags stay as they were.
    }
}

void TNumberDisplay::LoadNumberSettings() {
    corvane::LoadNumberSettings(m_module.Broker, Settings);
}

// Each row is read as column, precision and scale, stored as "precision.scale": a row ("MA003",
// 16, 6) gives "16.6". Rows with fewer than three cells are skipped. A column already present is
// kept, so the first table read wins for a name.
void TNumberDisplay::LoadNumericPrecision(std::string_view table) {
    TBrokers* broker = m_module.Broker;
    if (table.empty() || broker == nullptr) {
        return;
    }
    Variant rows;
    try {
        if (!broker->QueryData("NUMFD", "01", VarArrayOf({std::string(table)}), rows)) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    for (const Variant& row : VarArrayElements(rows)) {
        const std::vector<Variant> cells = VarArrayElements(row);
        if (cells.size() < 3) {
            continue;
        }
        const std::string column = Trim(VarToStr(cells[0]));
        if (!column.empty() && !NumericPrecision.Contains(column)) {
            NumericPrecision.SetValue(column, std::to_string(IntOf(cells[1])) + "." +
                                                  std::to_string(IntOf(cells[2])));
        }
    }
}

// The spec is stored first, so GetKindDigits then finds the kind. Formats are applied only for a
// non-empty spec.
void TNumberDisplay::SetDecimalKindFields(int kind, std::string_view spec) {
    const std::string name = std::to_string(kind);
    if (DecimalKinds.Value(name) != spec) {
        DecimalKinds.SetValue(name, spec);
    }
    const int digits = GetKindDigits(kind);
    if (!spec.empty() && digits != -1) {
        ApplyNumberFormats(spec, digits, false);
    }
}

std::string TNumberDisplay::GetDecimalKindFields(int kind) const {
    return DecimalKinds.Value(std::to_string(kind));
}

void TNumberDisplay::SetDecimalKindDigits(int kind, int digits) {
    m_kindDigits[kind] = digits;
}

// A kind with no field list gives -1. A listed kind with no digits set through
// SetDecimalKindDigits uses its own number as its digits: kind 2 gives 2.
int TNumberDisplay::GetKindDigits(int kind) const {
    if (!DecimalKinds.Contains(std::to_string(kind))) {
        return -1;
    }
    const auto it = m_kindDigits.find(kind);
    return it != m_kindDigits.end() ? it->second : kind;
}

// Matches the name anywhere in a kind's list text as a substring, and the first kind from 0 up
// wins. GetFieldDecimals matches whole words instead.
int TNumberDisplay::GetDecimalsOfField(std::string_view name, int defaultValue) const {
    for (int kind = 0; kind <= 10; ++kind) {
        const std::string spec = GetDecimalKindFields(kind);
        if (!name.empty() && spec.find(name) != std::string::npos) {
            return GetKindDigits(kind);
        }
    }
    return defaultValue;
}

// Dataset names are compared without case.
data::DataSet* TNumberDisplay::FindDataSet(std::string_view name) const {
    for (data::ClientDataSet* dataSet : m_module.ClientDataSets()) {
        if (SameText(dataSet->Name(), name)) {
            return dataSet;
        }
    }
    return nullptr;
}

// Events of each dataset are suspended while fields are changed and restored afterwards. Missing
// and non-numeric fields are skipped. A handler is set only where none exists, so the first call
// decides whether a field shows as money or quantity. The edit format is replaced each time, so
// the last call's digits hold.
void TNumberDisplay::ApplyNumberFormats(std::string_view spec, int digits, bool money) {
    const std::string editFormat = NumberEditFormat(digits);
    for (const TFieldSection& section : ParseFieldList(spec)) {
        data::DataSet* dataSet = FindDataSet(section.DataSet);
        if (dataSet == nullptr) {
            continue;
        }
        TDataSetEvents saved;
        TdmRadical::SuspendDataSetEvents(*dataSet, saved);
        for (const std::string& name : section.Fields) {
            data::Field* field = dataSet->FindField(name);
            if (field == nullptr || !data::IsNumericType(field->DataType())) {
                continue;
            }
            if (!field->OnGetText) {
                if (money) {
                    field->OnGetText = [this](data::Field& f, std::string& text, bool display) {
                        MoneyFieldGetText(f, text, display);
                    };
                } else {
                    field->OnGetText = [this](data::Field& f, std::string& text, bool display) {
                        QuantityFieldGetText(f, text, display);
                    };
                }
            }
            field->SetEditFormat(editFormat);
            if (!field->OnSetText) {
                field->OnSetText = [this](data::Field& f, const std::string& text) {
                    NumberFieldSetText(f, text);
                };
            }
        }
        TdmRadical::RestoreDataSetEvents(*dataSet, saved);
    }
}

// Apostrophes in the code are doubled so that it stays one SQL string literal. Only the first row
// with five cells sets the digits. A failing call answers a setting carrying only the code.
TCurrencySetting ReadCurrencySetting(TBrokers& broker, std::string_view currency) {
    TCurrencySetting setting;
    setting.CurrencyCode = std::string(currency);
    Variant rows;
    try {
        std::string quoted;
        for (char c : currency) {
            quoted += c;
            if (c == '\'') {
                quoted += '\'';
            }
        }
        rows = broker.CallCounter(
            "SimpleSql",
            VarArrayOf(
                {"select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='" + quoted + "'",
                 std::string("MF001,MF003,MF004,MF005,MF006"), broker.DBName, std::string("N")}));
    } catch (const std::exception&) {
        return setting;
    }
    for (const Variant& row : VarArrayElements(rows)) {
        const std::vector<Variant> cells = VarArrayElements(row);
        if (cells.size() < 5) {
            continue;
        }
        setting.PriceDigits = IntOf(cells[1]);
        setting.MoneyDigits = IntOf(cells[2]);
        setting.UnitCostDigits = IntOf(cells[3]);
        setting.CostsAmountDigits = IntOf(cells[4]);
        break;
    }
    return setting;
}

// An empty code or a missing broker gives -1. Each code is read once and then kept, including a
// failed read.
int TNumberDisplay::GetCurrencyDigits(std::string_view currency, TCurrencyDigitType type) {
    TBrokers* broker = m_module.Broker;
    if (currency.empty() || broker == nullptr) {
        return -1;
    }
    const std::string code(currency);
    auto it = CurrencySettings.find(code);
    if (it == CurrencySettings.end()) {
        it = CurrencySettings.emplace(code, ReadCurrencySetting(*broker, code)).first;
    }
    return it->second.Digits(type);
}

data::Field* TNumberDisplay::FindCurrencyField(std::string_view name) const {
    for (data::ClientDataSet* dataSet : m_module.ClientDataSets()) {
        if (data::Field* field = dataSet->FindField(name)) {
            return field;
        }
    }
    return nullptr;
}

// With a currency field, only that field is handled, and only when it belongs to the dataset or no
// dataset is given; its code is the one passed in. Without one, every field named by a
// CurrencyFields entry except the local currency is collected. They are looked up in the dataset,
// or else in all datasets, without duplicates. Each field's code is its own value.
void TNumberDisplay::ApplyCurrencyFormats(data::DataSet* dataSet, data::Field* currencyField,
                                          std::string_view currency) {
    std::vector<data::Field*> fields;
    if (currencyField != nullptr) {
        if (dataSet == nullptr || &currencyField->DataSet() == dataSet) {
            fields.push_back(currencyField);
        }
    } else {
        for (const auto& [entry, spec] : CurrencyFields.Lines()) {
            std::string name;
            TCurrencyDigitType type{};
            if (!SplitCurrencyEntry(entry, name, type) || SameText(name, kLocalCurrency)) {
                continue;
            }
            data::Field* field = dataSet != nullptr ? dataSet->FindField(name) : FindCurrencyField(name);
            if (field != nullptr && std::find(fields.begin(), fields.end(), field) == fields.end()) {
                fields.push_back(field);
            }
        }
    }
    for (data::Field* field : fields) {
        const std::string code = currencyField != nullptr ? std::string(currency) : Trim(field->AsString());
        // For each digit type, the list stored under "field||type" is formatted with that
        // currency's digits for the type.
        for (TCurrencyDigitType type : kCurrencyDigitTypes) {
            const std::string entry =
                field->FieldName() + std::string(kEntrySeparator) + std::string(CurrencyDigitTypeName(type));
            const std::string spec = CurrencyFields.Value(entry);
            if (!spec.empty()) {
                ApplyNumberFormats(spec, GetCurrencyDigits(code, type), true);
            }
        }
    }
}

// Installs the handler only when the field has no OnChange. A new currency value then reformats
// its dependent fields.
void TNumberDisplay::DezovaRurrencyChange(data::Field& field) {
    if (!field.OnChange) {
        field.OnChange = [this](data::Field& changed) {
            ApplyCurrencyFormats(&changed.DataSet(), &changed, Trim(changed.AsString()));
        };
    }
}

// Each currency field is handled once, even when several entries name it.
void TNumberDisplay::ApplyAllCurrencyFormats() {
    std::vector<data::Field*> done;
    for (const auto& [entry, spec] : CurrencyFields.Lines()) {
        std::string name;
        TCurrencyDigitType type{};
        if (!SplitCurrencyEntry(entry, name, type) || SameText(name, kLocalCurrency)) {
            continue;
        }
        data::Field* field = FindCurrencyField(name);
        if (field == nullptr || std::find(done.begin(), done.end(), field) != done.end()) {
            continue;
        }
        done.push_back(field);
        ApplyCurrencyFormats(&field->DataSet(), field, Trim(field->AsString()));
    }
}

// The local code is the broker's parameter named by kLocalCurrency. With no broker the code is
// empty, and GetCurrencyDigits then gives -1.
void TNumberDisplay::ApplyLocalCurrencyFormats() {
    const std::string local =
        m_module.Broker != nullptr ? Trim(m_module.Broker->GetParam(kLocalCurrency)) : "";
    for (TCurrencyDigitType type : kCurrencyDigitTypes) {
        const std::string spec =
            CurrencyFields.Value(std::string(kLocalCurrency) + std::string(kEntrySeparator) +
                                 std::string(CurrencyDigitTypeName(type)));
        if (!spec.empty()) {
            ApplyNumberFormats(spec, GetCurrencyDigits(local, type), true);
        }
    }
}

// Decimal kinds run first, then the local currency, then each currency field. A field listed in
// several places ends with the edit format of the last one.
void TNumberDisplay::ApplyAllFormats() {
    for (int kind = 0; kind <= 10; ++kind) {
        const std::string spec = GetDecimalKindFields(kind);
        const int digits = GetKindDigits(kind);
        if (!spec.empty() && digits != -1) {
            ApplyNumberFormats(spec, digits, false);
        }
    }
    ApplyLocalCurrencyFormats();
    ApplyAllCurrencyFormats();
}

// The four server tables are read in this order, and since LoadNumericPrecision keeps the first
// entry per column, M11_TABLE's precision wins.
void TNumberDisplay::LoadServerTablesPrecision() {
    if (m_module.Broker == nullptr) {
        return;
    }
    for (const char* name : {"M11_TABLE", "D11_TABLE", "H11_TABLE", "F11_TABLE"}) {
        LoadNumericPrecision(Trim(m_module.Broker->ServerInfo.Value(name)));
    }
}

// Read once and cached; an unreadable sys068, or one outside 0 to 18, gives 3, and the value is
// never re-read.
int TNumberDisplay::QuantityDigits() {
    if (!m_sys068) {
        int64_t digits = 3;
        const std::string text = m_module.Broker != nullptr ? Trim(m_module.Broker->GetParam("sys068")) : "";
        if (!TryStrToInt64(text, digits) || digits < 0 || digits > 18) {
            digits = 3;
        }
        m_sys068 = static_cast<int>(digits);
    }
    return *m_sys068;
}

// The first CurrencyFields entry whose list holds the name as a whole word decides. The local
// currency takes the broker's parameter. Any other entry takes the current value of its currency
// field, and a missing currency field gives an empty code and so -1. No entry listing the name
// gives nullopt.
std::optional<int> TNumberDisplay::CurrencyDigitsOfField(std::string_view name) {
    for (const auto& [entry, spec] : CurrencyFields.Lines()) {
        std::string currencyName;
        TCurrencyDigitType type{};
        if (!SplitCurrencyEntry(entry, currencyName, type) || !ContainsWholeWord(spec, name)) {
            continue;
        }
        std::string currency;
        if (SameText(currencyName, kLocalCurrency)) {
            currency = m_module.Broker != nullptr ? Trim(m_module.Broker->GetParam(kLocalCurrency)) : "";
        } else if (data::Field* field = FindCurrencyField(currencyName)) {
            currency = Trim(field->AsString());
        }
        return GetCurrencyDigits(currency, type);
    }
    return std::nullopt;
}

// Lookup order: quantity fields, then decimal kinds 0 to 10, then currencies. The first source
// that lists the name decides, and -1 means none does.
int TNumberDisplay::GetFieldDecimals(std::string_view name) {
    if (name.empty()) {
        return -1;
    }
    if (ContainsWholeWord(QuantityFields, name)) {
        return QuantityDigits();
    }
    for (int kind = 0; kind <= 10; ++kind) {
        if (ContainsWholeWord(GetDecimalKindFields(kind), name)) {
            return GetKindDigits(kind);
        }
    }
    return CurrencyDigitsOfField(name).value_or(-1);
}

// Null shows as empty. With no known digits the field's own text shows. Otherwise the value is
// rounded to the currency's digits before formatting with the money flags.
void TNumberDisplay::MoneyFieldGetText(data::Field& field, std::string& text, bool) {
    if (field.IsNull()) {
        text.clear();
        return;
    }
    const int digits = CurrencyDigitsOfField(field.FieldName()).value_or(-1);
    if (digits < 0) {
        text = field.AsString();
        return;
    }
    text = FormatNumberText(RoundTo(digits, field.AsFloat()), digits, Settings.MoneyThousand,
                            Settings.MoneyAutoZero);
}

// Quantity fields take sys068's digits. Other fields take the first decimal kind listing them as a
// whole word. The value goes to FormatNumberText unrounded, with the quantity flags.
void TNumberDisplay::QuantityFieldGetText(data::Field& field, std::string& text, bool) {
    if (field.IsNull()) {
        text.clear();
        return;
    }
    int digits = -1;
    if (ContainsWholeWord(QuantityFields, field.FieldName())) {
        digits = QuantityDigits();
    } else {
        for (int kind = 0; kind <= 10 && digits < 0; ++kind) {
            if (ContainsWholeWord(GetDecimalKindFields(kind), field.FieldName())) {
                digits = GetKindDigits(kind);
            }
        }
    }
    if (digits < 0) {
        text = field.AsString();
        return;
    }
    text = FormatNumberText(field.AsFloat(), digits, Settings.QuantityThousand, Settings.QuantityAutoZero);
}

// Thousands commas are dropped first: "1,234.5" reads as 1234.5. Blank, unreadable or infinite
// text stores 0.
void TNumberDisplay::NumberFieldSetText(data::Field& field, const std::string& text) {
    double value = 0;
    std::string plain;
    for (char c : text) {
        if (c != ',') {
            plain += c;
        }
    }
    if (!Trim(plain).empty() && (!TryStrToFloat(plain, value) || !std::isfinite(value))) {
        value = 0; // unreadable, or too large to be a number at all
    }
    // Rounded to the field's digits when any source lists the field; -1 leaves the value as typed.
    const int decimals = GetFieldDecimals(field.FieldName());
    if (decimals >= 0) {
        value = RoundTo(decimals, value);
    }
    int precision = 0;
    int scale = 0;
    if (NumericPrecision.Contains(field.FieldName()) &&
        ParsePrecision(NumericPrecision.Value(field.FieldName()), precision, scale)) {
        // With a limit text of "9999.99", typed 10000 raises message 100280 and stores 0. Typed
        // -10000 raises 100288 with "-9999.99" and also stores 0.
        const std::string limitText = PrecisionLimitText(precision, scale, decimals);
        double limit = 0;
        if (!limitText.empty() && TryStrToFloat(limitText, limit)) {
            if (value > limit) {
                if (m_module.Broker != nullptr) {
                    m_module.Broker->ShowMsg("E", "100280", {field.DisplayLabel(), limitText});
                }
                value = 0;
            } else if (value < -limit) {
                if (m_module.Broker != nullptr) {
                    m_module.Broker->ShowMsg("E", "100288", {field.DisplayLabel(), "-" + limitText});
                }
                value = 0;
            }
        }
    }
    field.SetValue(Variant(value));
}

} // namespace corvane
