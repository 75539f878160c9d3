// The number display of a data module over the demo company: amounts take
// the decimals of the currency of their record (read from the currency
// table through the host), quantities the decimals of their decimal kind,
// both shown with or without separators and trailing zeros as the user
// chose, and a typed number the column cannot hold is refused with its
// message and replaced by 0 while the record stays in edit.

#include "module/data/NumberDisplay.h"

#include "platform/sys/SysUtils.h"
#include "tests/module/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using data::DataSetState;
using data::FieldType;

// A module with one dataset of amounts: a currency, an amount, a price, a quantity, a second quantity
// whose name holds the first one's, an integer count and a text.
class AmountsModule : public TdmBase {
  public:
    AmountsModule(QObject* parent, IDataModuleOwner* owner) : TdmBase(parent, owner) {
        CdsAmounts.AddField("CUR", FieldType::String, 4);
        CdsAmounts.AddField("AMT", FieldType::Float, 0);
        CdsAmounts.AddField("PRICE", FieldType::Float, 0);
        CdsAmounts.AddField("QTY", FieldType::Float, 0);
        CdsAmounts.AddField("QTY2", FieldType::Float, 0);
        CdsAmounts.AddField("CNT", FieldType::Integer, 0);
        CdsAmounts.AddField("NOTE", FieldType::String, 20);
        CdsAmounts.FieldByName("AMT").SetDisplayLabel("Amount");
        CdsAmounts.CreateDataSet();
    }
    data::ClientDataSet& CdsAmounts = AddClientDataSet("CdsAmounts");
};

// Message texts "<type><code> %s %s": a shown message tells its code and both arguments.
class TwoArgumentHost : public DispatchObject {
  public:
    TwoArgumentHost() : DispatchObject("TestHost") {
        DefineMethod("GetMessage", [](Args& args) {
            return Variant(VarToStr(ArgAt(args, 0)) + VarToStr(ArgAt(args, 1)) + " %s %s");
        });
    }
};

class NumberDisplay : public testing::Test {
  protected:
    NumberDisplay() : site(Transport::InProcess), window(site) {
        window.owner.Broker.Com_Counter =
            Variant(std::static_pointer_cast<Dispatch>(std::make_shared<host::Counter>(window.session)));
        module.Broker = &window.owner.Broker;
    }
    data::Field& F(const char* name) { return module.CdsAmounts.FieldByName(name); }
    // Appends a record in RMB with the given amount and quantities.
    void AppendRecord(const char* currency) {
        module.CdsAmounts.Append();
        F("CUR").SetAsString(currency);
        F("NOTE").SetAsString("kept");
    }

    DemoSite site;
    Window window;
    AmountsModule module{nullptr, &window.owner};
    TNumberDisplay display{module};
};

TEST_F(NumberDisplay, AmountsShowTheDecimalsOfTheirCurrency) {
    display.CurrencyFields.SetValue("CUR||cdtMoney", "CdsAmounts:AMT");
    display.CurrencyFields.SetValue("CUR||cdtUnitCost", "CdsAmounts:PRICE");
    struct Case {
        const char* Currency; // RMB: money 2, unit cost 4; NTD: money 2, unit cost 2; XXX has no row: 0
        TNumberSettings Settings;
        double Amount;
        double Price;
        const char* ShownAmount;
        const char* ShownPrice;
    };
    const Case cases[] = {
        {"RMB", {true, true, false, false}, 12.5, 1.5, "12.5", "1.5"},
        {"RMB", {true, true, true, false}, 12.5, 1.5, "12.50", "1.5000"},
        {"RMB", {true, true, true, true}, 1234567.5, 1234.56789, "1,234,567.50", "1,234.5679"},
        {"NTD", {true, true, true, true}, 1234567.5, 1234.56789, "1,234,567.50", "1,234.57"},
        {"XXX", {true, true, true, true}, 1234.56, 2.5, "1,235", "3"},
        {"", {true, true, true, true}, 1234.56, 2.5, "1234.56", "2.5"},
    };
    module.CdsAmounts.Append();
    display.DezovaRurrencyChange(F("CUR"));
    for (const Case& c : cases) {
        display.Settings = c.Settings;
        F("CUR").SetAsString(c.Currency); // the change handler applies the currency's formats
        F("AMT").SetAsFloat(c.Amount);
        F("PRICE").SetAsFloat(c.Price);
        EXPECT_EQ(F("AMT").DisplayText(), c.ShownAmount) << c.Currency << " " << c.Amount;
        EXPECT_EQ(F("PRICE").DisplayText(), c.ShownPrice) << c.Currency << " " << c.Price;
        EXPECT_EQ(display.GetFieldDecimals("AMT"), c.Currency[0] == 0 ? -1 : c.Currency[0] == 'X' ? 0 : 2);
    }
    EXPECT_EQ(F("AMT").EditFormat(), "##0.#######"); // no currency: unknown decimals
    EXPECT_EQ(display.GetCurrencyDigits("RMB", TCurrencyDigitType::cdtPrice), 2);
    EXPECT_EQ(display.GetCurrencyDigits("NTD", TCurrencyDigitType::cdtPrice), 0);
    EXPECT_EQ(display.GetCurrencyDigits("", TCurrencyDigitType::cdtMoney), -1);
    // A hostile currency text reaches the currency table as one quoted value.
    EXPECT_EQ(display.GetCurrencyDigits("R' OR '1'='1", TCurrencyDigitType::cdtMoney), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM CMSMF"), 2);
}

TEST_F(NumberDisplay, LocalCurrencyAndAllCurrenciesApplyWithoutATypedChange) {
    window.owner.Broker.ProgramParams.SetValue("SYS003", "RMB");
    display.CurrencyFields.SetValue("SYS003||cdtUnitCost", "CdsAmounts:PRICE");
    display.CurrencyFields.SetValue("CUR||cdtMoney", "CdsAmounts:AMT");
    AppendRecord("NTD");
    F("AMT").SetAsFloat(7);
    F("PRICE").SetAsFloat(7);
    display.ApplyLocalCurrencyFormats();
    display.ApplyAllCurrencyFormats();
    EXPECT_EQ(F("PRICE").DisplayText(), "7.0000");
    EXPECT_EQ(F("PRICE").EditFormat(), "##0.####");
    EXPECT_EQ(F("AMT").DisplayText(), "7.00");
    EXPECT_EQ(display.GetFieldDecimals("PRICE"), 4);
}

TEST_F(NumberDisplay, QuantitiesShowTheDecimalsOfTheirKind) {
    display.SetDecimalKindFields(4, "CdsAmounts:QTY");
    display.SetDecimalKindDigits(1, 3);
    display.SetDecimalKindFields(1, "cdsamounts:CNT");
    AppendRecord("RMB");
    F("QTY").SetAsFloat(1234.5);
    F("QTY2").SetAsFloat(1234.5);
    F("CNT").SetAsInteger(12);
    EXPECT_EQ(F("QTY").DisplayText(), "1,234.5000");
    EXPECT_EQ(F("QTY").EditFormat(), "##0.####");
    EXPECT_EQ(F("CNT").DisplayText(), "12.000");
    display.Settings.QuantityThousand = false;
    display.Settings.QuantityAutoZero = false;
    EXPECT_EQ(F("QTY").DisplayText(), "1234.5");
    // QTY2 is in no kind: its own text, and no decimals from the kind whose list holds "QTY".
    EXPECT_EQ(F("QTY2").DisplayText(), "1234.5");
    EXPECT_FALSE(F("QTY2").OnGetText);
    EXPECT_EQ(display.GetFieldDecimals("QTY2"), -1);
    // ... while the plain lookup of the exports finds a name inside a kind's list as a substring.
    EXPECT_EQ(display.GetDecimalsOfField("QTY2", 7), 7);
    EXPECT_EQ(display.GetDecimalsOfField("QT", 7), 4);
    EXPECT_EQ(display.GetDecimalsOfField("NOPE", 7), 7);
    EXPECT_EQ(display.GetKindDigits(4), 4);
    EXPECT_EQ(display.GetKindDigits(1), 3);
    EXPECT_EQ(display.GetKindDigits(2), -1);
    EXPECT_EQ(display.GetDecimalKindFields(4), "CdsAmounts:QTY");
    // Quantity fields take the program's quantity decimals, 3 without the parameter.
    display.QuantityFields = "QTY2";
    EXPECT_EQ(display.GetFieldDecimals("QTY2"), 3);
}

TEST_F(NumberDisplay, ATypedNumberOutOfTheColumnsRangeIsRefusedAndReplacedByZero) {
    site.Exec("INSERT INTO NUMFD (FD001, FD002, FD003, FD004) VALUES ('TSTAM', 'AMT', 5, 2), ('TSTAM', "
              "'QTY', 6, 0), "
              "('TSTAM', 'CNT', 4, 0), ('TSTAM', 'AMT', 9, 4)");
    window.owner.Broker.ServerInfo.SetValue("D11_TABLE", "TSTAM");
    display.LoadServerTablesPrecision();
    display.LoadNumericPrecision("");
    // The first row of a column counts.
    EXPECT_EQ(display.NumericPrecision.Value("AMT"), "5.2");
    EXPECT_EQ(display.NumericPrecision.Value("QTY"), "6.0");
    display.SetDecimalKindFields(2, "CdsAmounts:AMT,CNT");
    display.ApplyNumberFormats("CdsAmounts:QTY,PRICE", -1, false);

    struct Case {
        const char* Field;
        const char* Typed;
        double Stored;
        const char* Code; // the refusing message, or ""
    };
    const Case cases[] = {
        {"AMT", "999.99", 999.99, ""},
        {"AMT", "1000", 0, "E100280"},
        {"AMT", "-1000", 0, "E100288"},
        {"AMT", "-999.99", -999.99, ""},
        {"AMT", "999.994", 999.99, ""},   // rounded to the field's 2 decimals first
        {"AMT", "999.995", 0, "E100280"}, // rounds to 1000.00
        {"AMT", "1,234.5", 0, "E100280"},
        {"AMT", "12.345", 12.35, ""},
        {"AMT", "", 0, ""},
        {"AMT", "abc", 0, ""},
        {"QTY", "999999", 999999, ""},
        {"QTY", "1000000", 0, "E100280"},
        {"QTY", "12.5", 12.5, ""}, // unknown decimals: not rounded
        {"PRICE", "1e999", 0, ""}, // no column limit, but not a number either
        {"PRICE", "-1e300", -1e300, ""},
        {"CNT", "9999", 9999, ""},
        {"CNT", "-10000", 0, "E100288"},
    };
    AppendRecord("RMB");
    for (const Case& c : cases) {
        MessageLog log;
        F(c.Field).SetText(c.Typed);
        EXPECT_EQ(log.Codes.empty() ? std::string() : log.Codes.front(), c.Code) << c.Field << " " << c.Typed;
        EXPECT_DOUBLE_EQ(F(c.Field).AsFloat(), c.Stored) << c.Field << " " << c.Typed;
        EXPECT_FALSE(F(c.Field).IsNull()) << c.Field << " " << c.Typed;
    }
    // The message names the field and the limit; the edit continues with the other input kept.
    window.owner.Broker.Host =
        Variant(std::static_pointer_cast<Dispatch>(std::make_shared<TwoArgumentHost>()));
    MessageLog log;
    F("AMT").SetText("-5000");
    ASSERT_EQ(log.Texts.size(), 1u);
    EXPECT_EQ(TrimRight(log.Texts.front()), "E100288 Amount -999.99");
    EXPECT_EQ(module.CdsAmounts.State(), DataSetState::Insert);
    EXPECT_EQ(F("NOTE").AsString(), "kept");
    module.CdsAmounts.Post();
    EXPECT_EQ(module.CdsAmounts.RecordCount(), 1);
}

TEST_F(NumberDisplay, HandlersAProgramAttachedStay) {
    bool own = false;
    F("QTY").OnGetText = [&own](data::Field&, std::string& text, bool) {
        own = true;
        text = "own";
    };
    display.SetDecimalKindFields(2, "CdsAmounts:QTY,NOTE,MISSING;NoSuchSet:QTY");
    AppendRecord("RMB");
    F("QTY").SetAsFloat(1);
    EXPECT_EQ(F("QTY").DisplayText(), "own");
    EXPECT_TRUE(own);
    EXPECT_TRUE(static_cast<bool>(F("QTY").OnSetText));
    EXPECT_EQ(F("QTY").EditFormat(), "##0.##");
    // A text field of the list is left alone.
    EXPECT_FALSE(F("NOTE").OnGetText);
    EXPECT_FALSE(F("NOTE").OnSetText);
}

} // namespace
} // namespace corvane::test
