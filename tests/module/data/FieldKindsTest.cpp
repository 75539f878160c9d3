// The field kinds of the root data module, bound by name to a field the way a
// program's module definition attaches them: what a stored value shows, what
// typed text stores, and which coded message refuses a value, for every date
// format type. A refused value leaves the field as it was and the record in
// insert with the user's other input.

#include "tests/module/data/DataTestSupport.h"

#include "platform/sys/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace corvane::test {
namespace {

using data::DataSet;
using data::DataSetState;
using data::FieldType;

// One row drives the whole ShowsStoresAndRefuses test. Today has a default, so only the month-day
// rows give their own date. Those rows show that the year of Today decides whether 02/29 is
// accepted: it is accepted with 20240115 and refused with 20230115.
struct KindCase {
    const char* Kind; // handler name prefix: "TimeField" binds TimeFieldGetText, ...SetText, ...Validate
    FieldType Type;
    int Size;
    // This is copied into the module's DateFormatType before the handlers are bound. In the rows,
    // types 1 to 5 accept typed dates, type 7 stores nothing for a year, and type 9 shows nothing
    // for a stored date.
    int DateType;
    // This is copied into DateSeparator, and the shown text uses it: type 2 with "-" shows
    // "02-29-2024".
    const char* Separator;
    const char* Typed;  // nullptr: the stored value is set directly and only shown
    const char* Stored; // the stored text after typing (for a refused value: the value before)
    const char* Shown;
    const char* Code; // the refusing message, or ""
    const char* Today = "20240115";
};

// This lets gtest name a failing row. Typed may be null for rows that set the value directly, so
// the stored text is printed in its place.
std::ostream& operator<<(std::ostream& out, const KindCase& c) {
    return out << c.Kind << " type " << c.DateType << " '" << (c.Typed ? c.Typed : c.Stored) << "'";
}

class FieldKinds : public testing::TestWithParam<KindCase> {
  protected:
    FieldKinds() {
        // The message host is installed on the broker before any row runs. The test then reads the
        // refusing code from a MessageLog.
        owner.Broker.Host = Variant(std::static_pointer_cast<Dispatch>(std::make_shared<MessageHost>()));
        module.Broker = &owner.Broker;
    }
    TestOwner owner;
    // Members are built in declaration order, so owner already exists when its address is handed
    // to module here.
    TdmBase module{nullptr, &owner};
};

TEST_P(FieldKinds, ShowsStoresAndRefuses) {
    const KindCase& c = GetParam();
    // The format settings are set before binding and typing, so each row's handlers work under
    // that row's date format type, separator and current date.
    module.DateFormatType = c.DateType;
    module.DateSeparator = c.Separator;
    module.Today = c.Today;
    DataSet ds("cdsTest");
    auto& field = ds.AddField("V", c.Type, c.Size);
    // OTHER holds separate user input. The last check proves that a refused value does not disturb
    // it.
    ds.AddField("OTHER", FieldType::String, 10);
    const std::string kind = c.Kind;
    // BindFieldEvent returns false for a name it does not know, as FieldBinding shows. Day and
    // month kinds are allowed to have no GetText handler, so only their binding may fail.
    EXPECT_TRUE(module.BindFieldEvent(field, "OnGetText", kind + "GetText") || kind == "DayField" ||
                kind == "MonthField")
        << kind;
    // These return values are ignored because not every kind is required to have a SetText or
    // Validate handler.
    module.BindFieldEvent(field, "OnSetText", kind + "SetText");
    module.BindFieldEvent(field, "OnValidate", kind + "Validate");
    ds.CreateDataSet();
    // The record is left in insert, and the test checks after the refusal that it is still in
    // insert.
    ds.Append();
    ds.FieldByName("OTHER").SetAsString("kept");

    MessageLog log;
    if (c.Typed) {
        try {
            // A refusal raises EAbort after its message. Catching it here lets the test go on to
            // check the field and the record.
            field.SetText(c.Typed);
        } catch (const EAbort&) {
            // The refusal after its message.
        }
    } else {
        // The value is assigned without typed text, so the SetText handler does not run. Rows with
        // no typed text use this path only to check what a stored value shows, such as a negative
        // duration or type 9.
        field.SetAsString(c.Stored);
    }
    // Only the first message code counts. No message gives the empty string that accepting rows
    // expect.
    const std::string code = log.Codes.empty() ? std::string() : log.Codes.front();
    EXPECT_EQ(code, c.Code);
    if (c.Type == FieldType::Float) {
        // Float values are compared with a tolerance because percentages are stored as fractions:
        // " 12.50%" stores 0.125.
        EXPECT_NEAR(field.AsFloat(), std::atof(c.Stored), 1e-12);
    } else {
        // A null field counts as empty text, so a refused or blank value expects "".
        EXPECT_EQ(field.IsNull() ? std::string() : field.AsString(), c.Stored);
    }
    EXPECT_EQ(field.DisplayText(), c.Shown);
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    EXPECT_EQ(ds.FieldByName("OTHER").AsString(), "kept");
}

// These short aliases keep each table row on one line.
constexpr auto S = FieldType::String;
constexpr auto F = FieldType::Float;
constexpr auto I = FieldType::Integer;

// Typed " 9: 5" is padded to "0905". Minute 60 and hour 24 are both refused with the same code. An
// all-blank mask stores nothing and raises no message.
INSTANTIATE_TEST_SUITE_P(Time, FieldKinds,
                         testing::Values(KindCase{"TimeField", S, 4, 1, "/", "23:59", "2359", "23:59", ""},
                                         KindCase{"TimeField", S, 4, 1, "/", " 9: 5", "0905", "09:05", ""},
                                         KindCase{"TimeField", S, 4, 1, "/", "23:60", "", "", "E100187"},
                                         KindCase{"TimeField", S, 4, 1, "/", "24:00", "", "", "E100187"},
                                         KindCase{"TimeField", S, 4, 1, "/", "  :  ", "", "", ""}));

// Day "7" is padded to "07". Days 0 and 32 are refused, and month 13 is refused with a code of its
// own. A blank day is accepted empty.
INSTANTIATE_TEST_SUITE_P(DayMonth, FieldKinds,
                         testing::Values(KindCase{"DayField", S, 2, 1, "/", "7", "07", "07", ""},
                                         KindCase{"DayField", S, 2, 1, "/", "31", "31", "31", ""},
                                         KindCase{"DayField", S, 2, 1, "/", "32", "", "", "E000005"},
                                         KindCase{"DayField", S, 2, 1, "/", "0", "", "", "E000005"},
                                         KindCase{"DayField", S, 2, 1, "/", "  ", "", "", ""},
                                         KindCase{"MonthField", S, 2, 1, "/", "12", "12", "12", ""},
                                         KindCase{"MonthField", S, 2, 1, "/", "13", "", "", "E100002"}));

// 2024/02/29 is accepted and 2023/02/29 is refused, and 1752/12/31 gets the same refusal. Type 2
// puts the month first and type 3 the day. Under types 4 and 5 the shown year is 1911 less than
// the stored one: 90 stores 2001, and 2024 shows as 113. Type 5 uses three year digits.
INSTANTIATE_TEST_SUITE_P(
    Date, FieldKinds,
    testing::Values(KindCase{"DateField", S, 8, 1, "/", "2024/02/29", "20240229", "2024/02/29", ""},
                    KindCase{"DateField", S, 8, 1, "/", "2023/02/29", "", "", "E000005"},
                    KindCase{"DateField", S, 8, 1, "/", "1752/12/31", "", "", "E000005"},
                    KindCase{"DateField", S, 8, 1, "/", "    /  /  ", "", "", ""},
                    KindCase{"DateField", S, 8, 2, "-", "02-29-2024", "20240229", "02-29-2024", ""},
                    KindCase{"DateField", S, 8, 3, ".", "29.02.2024", "20240229", "29.02.2024", ""},
                    KindCase{"DateField", S, 8, 4, "/", "90/07/01", "20010701", "90/07/01", ""},
                    KindCase{"DateField", S, 8, 4, "/", nullptr, "20240229", "113/02/29", ""},
                    KindCase{"DateField", S, 8, 5, "/", "090/07/01", "20010701", "090/07/01", ""},
                    KindCase{"DateField", S, 8, 9, "/", nullptr, "20240229", "", ""}));

// Only the first rows give Today, to show that it decides the leap day. 04/31 is refused in any
// year.
INSTANTIATE_TEST_SUITE_P(
    MonthDay, FieldKinds,
    testing::Values(KindCase{"MDField", S, 4, 1, "/", "02/29", "0229", "02/29", "", "20240115"},
                    KindCase{"MDField", S, 4, 1, "/", "02/29", "", "", "E000005", "20230115"},
                    KindCase{"MDField", S, 4, 3, "/", "29/02", "0229", "29/02", "", "20240115"},
                    KindCase{"MDField", S, 4, 1, "/", "04/31", "", "", "E000005"},
                    KindCase{"MDField", S, 4, 1, "/", "  /  ", "", "", ""}));

// "7/2001" is stored as 200107 and shown padded as "07/2001". Unlike the date rows, a blank
// year-month is refused, with the same code as year 1752 and a non-digit year.
INSTANTIATE_TEST_SUITE_P(
    YearMonth, FieldKinds,
    testing::Values(KindCase{"YMField", S, 6, 1, "/", "2001/07", "200107", "2001/07", ""},
                    KindCase{"YMField", S, 6, 2, "/", "7/2001", "200107", "07/2001", ""},
                    KindCase{"YMField", S, 6, 3, "-", "07-2001", "200107", "07-2001", ""},
                    KindCase{"YMField", S, 6, 4, "/", "90/07", "200107", "90/07", ""},
                    KindCase{"YMField", S, 6, 5, "/", "090/7", "200107", "090/07", ""},
                    KindCase{"YMField", S, 6, 1, "/", "2001/13", "", "", "E100002"},
                    KindCase{"YMField", S, 6, 1, "/", "1752/01", "", "", "E200820"},
                    KindCase{"YMField", S, 6, 1, "/", "    /  ", "", "", "E200820"},
                    KindCase{"YMField", S, 6, 1, "/", "x/07", "", "", "E200820"}));

// Typed empty text stores "0000" and shows nothing under type 1. Under type 4 it stores 1911 and
// shows "0". Type 5 shows "090" for 2001. Type 7 stores nothing and raises no message.
INSTANTIATE_TEST_SUITE_P(Year, FieldKinds,
                         testing::Values(KindCase{"YearField", S, 4, 1, "/", "2001", "2001", "2001", ""},
                                         KindCase{"YearField", S, 4, 1, "/", "", "0000", "", ""},
                                         KindCase{"YearField", S, 4, 4, "/", "100", "2011", "100", ""},
                                         KindCase{"YearField", S, 4, 4, "/", "", "1911", "0", ""},
                                         KindCase{"YearField", S, 4, 5, "/", "90", "2001", "090", ""},
                                         KindCase{"YearField", S, 4, 7, "/", "2001", "", "", ""}));

// The stored value is the typed percentage over 100. A blank mask and "abc" both store 0 and show
// "0.00%" with no refusal.
INSTANTIATE_TEST_SUITE_P(
    Percent, FieldKinds,
    testing::Values(KindCase{"PercentField", F, 0, 1, "/", " 12.50%", "0.125", "12.50%", ""},
                    KindCase{"PercentField", F, 0, 1, "/", "   .  %", "0", "0.00%", ""},
                    KindCase{"PercentField", F, 0, 1, "/", "abc", "0", "0.00%", ""},
                    KindCase{"PercentField", F, 0, 1, "/", " -5.00%", "-0.05", "-5.00%", ""}));

// The integer is a count of seconds: 1*3600 + 30*60 + 15 = 5415. It is shown with hours padded to
// four digits. Minute 75 and a typed minus sign are refused, but a stored negative value still
// shows with a leading "-".
INSTANTIATE_TEST_SUITE_P(
    Duration, FieldKinds,
    testing::Values(KindCase{"SecondFld", I, 0, 1, "/", "0001:30:15", "5415", "0001:30:15", ""},
                    KindCase{"SecondFld", I, 0, 1, "/", "1:30:15", "5415", "0001:30:15", ""},
                    KindCase{"SecondFld", I, 0, 1, "/", "0", "0", "0000:00:00", ""},
                    KindCase{"SecondFld", I, 0, 1, "/", "    :  :  ", "0", "0000:00:00", ""},
                    KindCase{"SecondFld", I, 0, 1, "/", "1:75:00", "", "", "E100187"},
                    KindCase{"SecondFld", I, 0, 1, "/", "-1:30:00", "", "", "E100187"},
                    KindCase{"SecondFld", I, 0, 1, "/", nullptr, "-5415", "-0001:30:15", ""}));

// The 17-character stored stamp is shown as a date in the row's format type, followed by time with
// milliseconds. Type 4 shows 2024 as 113. Empty text shows nothing.
INSTANTIATE_TEST_SUITE_P(Stamp, FieldKinds,
                         testing::Values(KindCase{"DateTimeField", S, 17, 1, "/", nullptr,
                                                  "20240229133005123", "2024/02/29 13:30:05:123", ""},
                                         KindCase{"DateTimeField", S, 17, 4, "/", nullptr,
                                                  "20240229133005123", "113/02/29 13:30:05:123", ""},
                                         KindCase{"DateTimeField", S, 17, 1, "/", nullptr, "", "", ""}));

// The lookup service of the host as the code input handlers reach it.
class LookupDouble : public DispatchObject {
  public:
    LookupDouble() : DispatchObject("Com_F2Window") {
        // The request is an array. Its first two elements form the key, and the debug text of its
        // third element is logged with the key, so a row can check what was sent as well as what
        // was asked.
        DefineMethod("F2GetData", [this](Args& args) {
            const Variant& request = ArgAt(args, 0);
            const std::string asked = VarToStr(request.At(0)) + "/" + VarToStr(request.At(1));
            Asked.push_back(asked + " " + VarDebugText(request.At(2)));
            auto it = Answers.find(asked);
            // A key with no answer returns an empty Variant. Rows such as COPMA/61 then expect the
            // typed text to stay stored.
            return it == Answers.end() ? Variant() : it->second;
        });
    }
    std::map<std::string, Variant> Answers;
    std::vector<std::string> Asked;
};

struct CodeCase {
    const char* Handler;
    const char* Param; // the program parameter's value
    const char* Kind;  // what BarCodeKindField holds, or nullptr for none
    // Each entry reads like "COPMA/62 [\"s:x1\"]": the key, then the third request element.
    const char* Asked; // the lookups asked, joined by "|"
    const char* Stored;
};

std::ostream& operator<<(std::ostream& out, const CodeCase& c) {
    return out << c.Handler << " param '" << c.Param << "' kind " << (c.Kind ? c.Kind : "-");
}

class CodeInput : public testing::TestWithParam<CodeCase> {};

TEST_P(CodeInput, TranslatesTypedCodesThroughTheLookupService) {
    const CodeCase& c = GetParam();
    TestOwner owner;
    // With tagging on, text arrives tagged: typed "x1" is stored as "s:x1" unless a lookup
    // replaces it.
    owner.Tagging = true;
    auto lookup = std::make_shared<LookupDouble>();
    // An answer is an array of rows. In every answered case, the first element of the first row is
    // what ends up stored.
    lookup->Answers["COPMA/62"] = VarArrayOf({VarArrayOf({"C001", "customer"})});
    lookup->Answers["PURMA/08"] = VarArrayOf({VarArrayOf({"P008", "provider"})});
    lookup->Answers["ACTMA/67"] = VarArrayOf({VarArrayOf({"K067"})});
    lookup->Answers["INVMB/64"] = VarArrayOf({VarArrayOf({"I064"})});
    lookup->Answers["INVMH/01"] = VarArrayOf({VarArrayOf({"H001"})});
    owner.Broker.Com_F2Window = Variant(std::static_pointer_cast<Dispatch>(lookup));
    // All four parameters get the row's value, so whichever of them a handler reads sees it.
    for (const char* name : {"SYS053", "SYS054", "SYS055", "SYS056"}) {
        owner.Broker.ProgramParams.SetValue(name, c.Param);
    }
    TdmBase module(nullptr, &owner);
    module.Broker = &owner.Broker;
    DataSet ds;
    auto& code = ds.AddField("CODE", FieldType::String, 20);
    auto& kind = ds.AddField("KIND", FieldType::String, 1);
    ds.CreateDataSet();
    ds.Append();
    if (c.Kind) {
        kind.SetAsString(c.Kind);
        // The kind field is attached only when the row gives one. With kind "2", param "1" asks
        // nothing, while param "3" asks INVMH/01 instead of INVMB/63.
        module.BarCodeKindField = &kind;
    }
    const std::string handler = c.Handler;
    if (handler == "Provider") {
        // Provider and Cost are called directly with their extra argument. Under param "2",
        // Provider asks PURMA/08, and under "3" it asks PURMA/07 with no answer.
        module.ProviderFieldSetText(code, "x1", "07");
    } else if (handler == "Cost") {
        // For Cost, the array's elements, tagged, become the request's third element in place of
        // the typed text.
        module.CostFieldSetText(code, "x1", VarArrayOf({"a", "b"}));
    } else {
        ASSERT_TRUE(module.BindFieldEvent(code, "OnSetText", handler + "FieldSetText"));
        code.SetText("x1");
    }
    std::string asked;
    for (const std::string& one : lookup->Asked) {
        asked += (asked.empty() ? "" : "|") + one;
    }
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(code.AsString(), c.Stored);
    // Focus returns to CODE exactly when some lookup was asked.
    EXPECT_EQ(owner.Focused, asked.empty() ? "" : "CODE");
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, CodeInput,
    testing::Values(CodeCase{"Customer", "1", nullptr, "", "s:x1"},
                    CodeCase{"Customer", "2", nullptr, "COPMA/62 [\"s:x1\"]", "C001"},
                    CodeCase{"Customer", "0", nullptr, "COPMA/61 [\"s:x1\"]", "s:x1"},
                    CodeCase{"Provider", "2", nullptr, "PURMA/08 [\"s:x1\"]", "P008"},
                    CodeCase{"Provider", "3", nullptr, "PURMA/07 [\"s:x1\"]", "s:x1"},
                    CodeCase{"Cost", "2", nullptr, "ACTMA/67 [\"s:a\", \"s:b\"]", "K067"},
                    CodeCase{"BarCode", "2", nullptr, "INVMB/64 [\"s:x1\"]", "I064"},
                    CodeCase{"BarCode", "3", nullptr, "INVMB/63 [\"s:x1\"]", "s:x1"},
                    CodeCase{"BarCode", "1", "2", "", "s:x1"}, CodeCase{"BarCode", "9", nullptr, "", "s:x1"},
                    CodeCase{"BarCode", "3", "2", "INVMH/01 [\"s:x1\"]", "H001"}));

// Masks and formats by date format type.
TEST(FieldMasks, FollowTheDateFormatType) {
    TestOwner owner;
    TdmBase module(nullptr, &owner);
    struct Row {
        int Type;
        const char* Date;
        const char* YearMonth;
        const char* Year;
    };
    // Each mask reserves as many digits as the type's year takes. Type 8 has no year part, so its
    // masks begin with the separator or with ";".
    const Row rows[] = {
        {1, "9999/99/99;1; ", "9999/99;1; ", "9999;1; "}, {2, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "},
        {3, "99/99/9999;1; ", "99/9999;1; ", "9999;1; "}, {4, "99/99/99;1; ", "99/99;1; ", "99;1; "},
        {5, "999/99/99;1; ", "999/99;1; ", "999;1; "},    {8, "/99/99;1; ", "/99;1; ", ";1; "},
    };
    // The separator is set once; the date and year-month masks are built from it.
    module.DateSeparator = "/";
    for (const Row& row : rows) {
        module.DateFormatType = row.Type;
        EXPECT_EQ(module.MaskByName("DateFieldEditMask"), row.Date) << row.Type;
        EXPECT_EQ(module.MaskByName("YMFieldEditMask"), row.YearMonth) << row.Type;
        // The lower-case name still resolves, so mask names are matched without regard to case.
        EXPECT_EQ(module.MaskByName("yearfieldeditmask"), row.Year) << row.Type;
    }
    // These masks are the same for every date format type.
    EXPECT_EQ(module.MaskByName("TimeFieldEditMask"), "99:99;1; ");
    EXPECT_EQ(module.MaskByName("MDFieldEditMask"), "99/99;1; ");
    EXPECT_EQ(module.MaskByName("PercentFieldEditMask"), "###.##%;1; ");
    EXPECT_EQ(module.MaskByName("SecondFieldEditMask"), "9999:99:99;1; ");
    // An unknown mask name yields empty text, not a failure.
    EXPECT_EQ(module.MaskByName("NoSuchMask"), "");

    std::string format = "kept";
    // A negative count leaves the format untouched. Zero gives seven optional decimals. A positive
    // count gives that many fixed zeros, but 15 yields only eleven.
    module.NumberFieldDisplayFormat(-1, format);
    EXPECT_EQ(format, "kept");
    module.NumberFieldDisplayFormat(0, format);
    EXPECT_EQ(format, "#,##0.#######");
    module.NumberFieldDisplayFormat(2, format);
    EXPECT_EQ(format, "#,##0.00");
    module.NumberFieldDisplayFormat(15, format);
    EXPECT_EQ(format, "#,##0.00000000000");
}

TEST(FieldBinding, RefusesUnknownNamesAndWrongEvents) {
    TestOwner owner;
    TdmBase module(nullptr, &owner);
    DataSet ds;
    auto& field = ds.AddField("V", FieldType::String, 4);
    EXPECT_FALSE(module.BindFieldEvent(field, "OnGetText", "NoSuchHandler"));
    // A real handler bound to the wrong event is refused, as is a mask name. No refused binding
    // leaves an event set.
    EXPECT_FALSE(module.BindFieldEvent(field, "OnValidate", "TimeFieldGetText"));
    EXPECT_FALSE(module.BindFieldEvent(field, "OnGetText", "TimeFieldEditMask"));
    EXPECT_FALSE(field.OnGetText || field.OnValidate);
    // Event and handler names are matched without regard to case.
    EXPECT_TRUE(module.BindFieldEvent(field, "ongettext", "timefieldgettext"));
    EXPECT_TRUE(module.HasMethod("cdsMainBeforePost"));
}

class FailingServer : public DispatchObject {
  public:
    FailingServer() : DispatchObject("FailingServer") {
        // Every Whatis call throws, which forces RefreshToday onto its fallback.
        DefineMethod("Whatis", [](Args&) -> Variant { throw EOleError("the server has gone"); });
    }
};

TEST(StampRoutines, StampsShowsAndFallsBackToTheLocalDate) {
    TestOwner owner;
    TdmBase module(nullptr, &owner);
    module.AppServer = Variant(std::static_pointer_cast<Dispatch>(std::make_shared<FailingServer>()));
    module.RefreshToday();
    // When the server call fails, Today becomes the local date as yyyymmdd.
    EXPECT_EQ(module.Today, FormatDateTime("yyyymmdd", Now()));

    DataSet ds;
    auto& flag = ds.AddField("FLAG", FieldType::Float);
    auto& modifier = ds.AddField("MODIFIER", FieldType::String, 10);
    auto& name = ds.AddField("NAME", FieldType::String, 10);
    ds.CreateDataSet();
    ds.Append();
    flag.SetAsFloat(5);
    ds.Post();
    // The lower-case "modi_date" counts as a stamp field; an ordinary name does not.
    EXPECT_TRUE(TdmRadical::IsStampField("modi_date"));
    EXPECT_FALSE(TdmRadical::IsStampField("NAME"));
    // Hiding leaves FLAG invisible and MODIFIER writable, and NAME keeps its visibility. Showing
    // again makes FLAG visible and MODIFIER read-only.
    module.ShowStampFields(ds, false);
    EXPECT_FALSE(flag.Visible());
    EXPECT_FALSE(modifier.ReadOnly());
    EXPECT_TRUE(name.Visible());
    module.ShowStampFields(ds, true);
    EXPECT_TRUE(flag.Visible());
    EXPECT_TRUE(modifier.ReadOnly());

    // Read-only stamps are written all the same.
    ds.Edit();
    // FLAG goes from 5 to -6. A second stamp in the same edit leaves it at -6, so stamping twice
    // does not stack.
    module.StampRecord(ds);
    EXPECT_EQ(flag.AsFloat(), -6);
    EXPECT_EQ(modifier.AsString(), "");
    module.StampRecord(ds);
    EXPECT_EQ(flag.AsFloat(), -6);
    ds.Post();
    // After the post, the negative flag is turned back to 6, and the data set ends in Browse.
    module.NormaliseFlags(ds, false);
    EXPECT_EQ(flag.AsFloat(), 6);
    EXPECT_EQ(ds.State(), data::DataSetState::Browse);

    int events = 0;
    ds.BeforePost = [&](DataSet&) { ++events; };
    ds.AfterScroll = [&](DataSet&) { ++events; };
    TDataSetEvents saved;
    // Suspending takes BeforePost and AfterScroll off the data set and keeps them in saved, so the
    // edit, post and scroll below fire nothing.
    TdmRadical::SuspendDataSetEvents(ds, saved);
    ds.Edit();
    ds.Post();
    ds.First();
    EXPECT_EQ(events, 0);
    TdmRadical::RestoreDataSetEvents(ds, saved);
    ds.First();
    // After restoring, only First fires an event; no post happens, so the count is 1.
    EXPECT_EQ(events, 1);
}

// SetFieldValue writes past read-only, cuts over-long text without splitting a
// double-byte character, and assigns numbers through their edit text.
TEST(FieldRoutines, SetFieldValueCutsAndWritesReadOnlyFields) {
    TestOwner owner;
    TdmBase module(nullptr, &owner);
    DataSet ds;
    auto& name = ds.AddField("NAME", FieldType::String, 10);
    name.SetReadOnly(true);
    auto& amount = ds.AddField("AMOUNT", FieldType::Float);
    auto& memo = ds.AddField("MEMO", FieldType::Memo);
    ds.CreateDataSet();
    ds.Append();
    const std::string chinese = Gb("中");
    ASSERT_EQ(chinese.size(), 2u);
    // NAME holds 10 bytes. Nine digits plus a two-byte character make 11, and keeping 10 would
    // split the character, so it is cut to nine.
    EXPECT_TRUE(module.SetFieldValue(&name, "123456789" + chinese));
    EXPECT_EQ(name.AsString(), "123456789");
    EXPECT_TRUE(name.ReadOnly());
    // Eight digits plus the character fill exactly 10 bytes, so the character stays and only "x"
    // is dropped.
    EXPECT_TRUE(module.SetFieldValue(&name, "12345678" + chinese + "x"));
    EXPECT_EQ(name.AsString(), "12345678" + chinese);
    EXPECT_TRUE(module.SetFieldValue(&name, "abcdefghijkl"));
    EXPECT_EQ(name.AsString(), "abcdefghij");
    // The third argument makes the number go in through its edit text.
    EXPECT_TRUE(module.SetFieldValue(&amount, "12.5", true));
    EXPECT_DOUBLE_EQ(amount.AsFloat(), 12.5);
    const std::string longText(300, 'm');
    // Memo text is not cut; all 300 characters stay.
    EXPECT_TRUE(module.SetFieldValue(&memo, longText));
    EXPECT_EQ(memo.AsString(), longText);
    // A null field is refused with false.
    EXPECT_FALSE(module.SetFieldValue(nullptr, "x"));
}

TEST(FieldRoutines, FillNullDefaultsAndCodePageHandlers) {
    TestOwner owner;
    owner.Tagging = true;
    TdmBase module(nullptr, &owner);
    DataSet& ds = module.cdsMain;
    auto& text = ds.AddField("NA002", FieldType::String, 10);
    auto& number = ds.AddField("AMOUNT", FieldType::Float);
    auto& when = ds.AddField("WHEN", FieldType::Date);
    int validations = 0;
    number.OnValidate = [&](data::Field&) { ++validations; };
    ds.CreateDataSet();
    ds.Append();
    // Null string fields become empty text and null floats become 0, while the date stays null.
    // The float's validator does not fire but stays attached.
    module.FillNullDefaults(ds);
    EXPECT_FALSE(text.IsNull());
    EXPECT_EQ(text.AsString(), "");
    EXPECT_DOUBLE_EQ(number.AsFloat(), 0);
    EXPECT_TRUE(when.IsNull());
    EXPECT_EQ(validations, 0);
    EXPECT_TRUE(number.OnValidate);

    // After this call, typed text on string fields is stored tagged ("s:abc"), and display text
    // and labels get a "d:" tag. The float field gets no GetText handler.
    module.DezovaRodePageHandlers();
    text.SetText("abc");
    EXPECT_EQ(text.AsString(), "s:abc");
    EXPECT_EQ(text.DisplayText(), "d:s:abc");
    EXPECT_EQ(text.DisplayLabel(), "d:NA002");
    EXPECT_FALSE(number.OnGetText);
}

TEST(FieldRoutines, BuildKeyConditionQuotesTextsAndFollowsColumns) {
    TestOwner owner;
    TdmBase module(nullptr, &owner);
    DataSet ds;
    ds.AddField("NA001", FieldType::String, 2);
    ds.AddField("SEQ", FieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("NA001").SetAsString("O'");
    ds.FieldByName("SEQ").SetAsInteger(7);
    std::string condition;
    // The quote in "O'" is doubled inside the quotes, integers go unquoted, and each name is
    // qualified with the table name.
    module.BuildKeyCondition(ds, "NA001,SEQ", condition, "PALNA");
    EXPECT_EQ(condition, "PALNA.NA001='O''' and PALNA.SEQ=7");
    // The condition is replaced, not appended to. The column list "B.COL1," stands in for the
    // first key name, "MISSING" is skipped, and SEQ, with no table name, appears bare.
    module.BuildKeyCondition(ds, "X.NA001,MISSING,SEQ", condition, "", "B.COL1,");
    EXPECT_EQ(condition, "B.COL1='O''' and SEQ=7");
}

} // namespace
} // namespace corvane::test
