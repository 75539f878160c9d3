// TNumberDisplay: the number display of a data module. It keeps the user's
// number settings, the declared precision of the module's columns, the
// fields of each decimal kind and of each currency, and attaches to those
// fields the handlers that show quantities and amounts the way the user
// chose and that refuse a typed number a column cannot hold.
//
// A data module owns one and reaches it through its broker; the datasets
// named by field lists are the module's client datasets, found by
// component name without regard to case.
#pragma once

#include "module/data/RadicalCD.h"
#include "module/settings/NumberFormats.h"
#include "module/util/NameValueList.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class TCurrencyDigitType { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };
inline constexpr TCurrencyDigitType kCurrencyDigitTypes[] = {
    TCurrencyDigitType::cdtPrice, TCurrencyDigitType::cdtMoney, TCurrencyDigitType::cdtUnitCost,
    TCurrencyDigitType::cdtCostsAmount};
// "cdtPrice" ... as the names of CurrencyFields entries write them.
std::string_view CurrencyDigitTypeName(TCurrencyDigitType type);

struct TCurrencySetting {
    std::string CurrencyCode;
    int PriceDigits = 0;
    int MoneyDigits = 0;
    int UnitCostDigits = 0;
    int CostsAmountDigits = 0;
    int Digits(TCurrencyDigitType type) const;
};

// The digits of a currency from the currency table through the host; all 0 for a currency
// without a row (or when the host cannot answer).
TCurrencySetting ReadCurrencySetting(TBrokers& broker, std::string_view currency);

// The number settings document of this program (or of all programs); `settings` keeps its
// flags for missing elements and on any failure.
void LoadNumberSettings(TBrokers* broker, TNumberSettings& settings);

class TNumberDisplay {
  public:
    explicit TNumberDisplay(TdmRadical& module);
    TNumberDisplay(const TNumberDisplay&) = delete;
    TNumberDisplay& operator=(const TNumberDisplay&) = delete;

    // ---- state ----
    TNumberSettings Settings;
    // column = "precision.scale"
    NameValueList NumericPrecision;
    // kind "0".."10" = field list
    NameValueList DecimalKinds;
    // currency field "||" digit type name = field list; the currency field "SYS003"
    // stands for the local currency of the program parameters.
    NameValueList CurrencyFields;
    std::map<std::string, TCurrencySetting> CurrencySettings;
    std::string QuantityFields;

    // ---- settings and catalogue ----
    // Reads the user's number settings through the host; errors leave the flags as they were.
    void LoadNumberSettings();
    // Adds the declared precision of the numeric columns of a table (columns already listed stay).
    void LoadNumericPrecision(std::string_view table);
    // The same for each table the server names for the window (master, detail, history, file).
    void LoadServerTablesPrecision();

    // ---- decimal kinds ----
    void SetDecimalKindFields(int kind, std::string_view spec);
    std::string GetDecimalKindFields(int kind) const;
    // An explicit digit count for a kind; without one, the kind number is its digits.
    void SetDecimalKindDigits(int kind, int digits);
    // -1 without an entry.
    int GetKindDigits(int kind) const;
    // The digits of the first kind 0..10 whose field list names the field, else `defaultValue`.
    int GetDecimalsOfField(std::string_view name, int defaultValue) const;
    void ApplyNumberFormats(std::string_view spec, int digits, bool money);

    // ---- currencies ----
    // -1 for an empty currency or without a broker; 0 for a currency missing from the currency table.
    int GetCurrencyDigits(std::string_view currency, TCurrencyDigitType type);
    void ApplyCurrencyFormats(data::DataSet* dataSet, data::Field* currencyField, std::string_view currency);
    void DezovaRurrencyChange(data::Field& field);
    void ApplyAllCurrencyFormats();
    void ApplyLocalCurrencyFormats();
    // Every format again: the fields of each decimal kind, then the amounts of the local currency and of
    // each currency field. A dataset without declared fields makes new ones from the data at every open,
    // so its owner runs this after each open.
    void ApplyAllFormats();

    // -1 for an empty name or a field without known decimals.
    int GetFieldDecimals(std::string_view name);

    // ---- field handlers ----
    void MoneyFieldGetText(data::Field& field, std::string& text, bool displayText);
    void QuantityFieldGetText(data::Field& field, std::string& text, bool displayText);
    void NumberFieldSetText(data::Field& field, const std::string& text);

  private:
    data::DataSet* FindDataSet(std::string_view name) const;
    data::Field* FindCurrencyField(std::string_view name) const;
    // The currency digits of the amount field as the third way of GetFieldDecimals finds them; nullopt when
    // no entry lists it.
    std::optional<int> CurrencyDigitsOfField(std::string_view name);
    int QuantityDigits();

    TdmRadical& m_module;
    std::map<int, int> m_kindDigits;
    std::optional<int> m_sys068;
};

} // namespace corvane
