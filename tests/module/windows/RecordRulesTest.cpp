// The rules of a maintenance window that need no window: which commands are
// enabled for a state, the rights flags and the host's call mask; the rights
// of a record by its creator and group; the ExPowerList entries; the
// required-field lists; the colour filter; and the link fields and the condition a linked grid
// cell opens.

#include "module/windows/ColourConditions.h"
#include "module/windows/CommandRules.h"
#include "module/windows/LinkCondition.h"
#include "module/windows/RecordRights.h"
#include "platform/sys/Exceptions.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Sets each listed element in a default-constructed TPowerRights, so a case names only the
// elements it grants; a repeated element just sets the same one again.
TPowerRights With(std::initializer_list<int> elements) {
    TPowerRights rights;
    for (int element : elements) {
        rights.set(static_cast<size_t>(element));
    }
    return rights;
}

// Turns on the five flags the command rules read. The rest, such as CanSend and CanConfirm, keep
// their defaults, so only state and mask vary between the parameterised cases.
TRightsFlags AllFlags() {
    TRightsFlags f;
    f.CanAdd = f.CanQuery = f.CanEdit = f.CanDelete = f.CanPrint = true;
    return f;
}

// One row of the table: name becomes the test's suffix, rights is the host's call mask, and the
// seven bools are the expected enabled states.
struct CommandCase {
    const char* name;
    bool editing;
    bool hasRecords;
    uint16_t rights;
    bool add, query, edit, del, print, navigate, exit;
};

class CommandEnabling : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandEnabling, FollowsStateRightsAndCallMask) {
    const CommandCase& c = GetParam();
    TCommandInputs in;
    in.Editing = c.editing;
    in.HasRecords = c.hasRecords;
    // IsEmpty is kept as the opposite of HasRecords so the rules never see a contradictory pair.
    in.IsEmpty = !c.hasRecords;
    in.Flags = AllFlags();
    in.Rights = c.rights;
    const TCommandStates s = TCommandRules::Evaluate(in);
    EXPECT_EQ(s.Add, c.add);
    EXPECT_EQ(s.Query, c.query);
    EXPECT_EQ(s.Edit, c.edit);
    EXPECT_EQ(s.Delete, c.del);
    EXPECT_EQ(s.Print, c.print);
    EXPECT_EQ(s.Navigate, c.navigate);
    EXPECT_EQ(s.Exit, c.exit);
}

// 0x1F sets the five low bits and enables everything while browsing. 0x16 (10110) clears bits 0
// and 3 and expects Add and Delete off. 0x0B (01011) clears bits 2 and 4 and expects Query and
// Print off. Bit 1 is set in both and keeps Edit. Editing turns off every command, Exit included.
// An empty browse keeps only Add, Query and Exit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandEnabling,
    testing::Values(
        CommandCase{"BrowseWithRecords", false, true, 0x1F, true, true, true, true, true, true, true},
        CommandCase{"BrowseEmpty", false, false, 0x1F, true, true, false, false, false, false, true},
        CommandCase{"Editing", true, true, 0x1F, false, false, false, false, false, false, false},
        CommandCase{"MaskWithoutAddAndDelete", false, true, 0x16, false, true, true, false, true, true, true},
        CommandCase{"MaskWithoutQueryAndPrint", false, true, 0x0B, true, false, true, true, false, true,
                    true}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Only CanQuery is set; the expectations take the other flags' defaults as false. Navigate stays
// on because it follows the records, not a flag.
TEST(CommandEnabling, MissingRightsFlagsDisableTheirCommands) {
    TCommandInputs in;
    in.HasRecords = true;
    in.IsEmpty = false;
    in.Flags.CanQuery = true;
    const TCommandStates s = TCommandRules::Evaluate(in);
    EXPECT_FALSE(s.Add);
    EXPECT_TRUE(s.Query);
    EXPECT_FALSE(s.Edit);
    EXPECT_FALSE(s.Delete);
    EXPECT_FALSE(s.Print);
    EXPECT_TRUE(s.Navigate);
}

TEST(ExPowerList, EntriesWithoutNameOrEqualsAreSkipped) {
    // Order is kept. "=N" yields false and "=Y" yields true. The empty entry, "=Y" without a name
    // and "bare" without '=' are dropped, which leaves three.
    const auto entries = TCommandRules::ParseExPowerList("btnAdd=N;miAdd=N;;=Y;bare;btnEdit=Y");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], std::make_pair(std::string("btnAdd"), false));
    EXPECT_EQ(entries[1], std::make_pair(std::string("miAdd"), false));
    EXPECT_EQ(entries[2], std::make_pair(std::string("btnEdit"), true));
}

// Record-level rights (element 31): the creator and the group decide which five elements count.
struct RecordCase {
    const char* name;
    const char* creator;
    const char* group;
    // Group names in single or double quotes, separated by commas, as the cases below show.
    const char* groupList;
    int editElement; // the element that alone grants edit in this case
};

class RecordLevelRights : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordLevelRights, TheCreatorsGroupChoosesTheElements) {
    const RecordCase& c = GetParam();
    // Exactly one of the three elements should grant edit. Creator "DS" matches the user passed to
    // ForRecord and picks 38, as does an empty creator. G inside the list picks 47, and H outside
    // it picks 54.
    for (int element : {38, 47, 54}) {
        TRightsFlags flags;
        // Element 31 switches on record-level rights and 42 grants printing. The loop adds one
        // candidate edit element each time.
        const TPowerRights rights = With({31, 42, element});
        // Refresh fills the flags from the rights, then ForRecord narrows them for this record;
        // the flags start fresh for each element.
        TRecordRights::Refresh(rights, flags);
        TRecordRights::ForRecord(rights, c.creator, c.group, "DS", c.groupList, flags);
        EXPECT_EQ(flags.CanEdit, element == c.editElement) << "element " << element;
        EXPECT_TRUE(flags.CanPrint) << "printing follows element 42 for every record";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordLevelRights,
                         testing::Values(RecordCase{"OwnRecord", "DS", "ADMIN", "'ADMIN'", 38},
                                         RecordCase{"NoCreator", "", "X", "'ADMIN'", 38},
                                         RecordCase{"GroupInSingleQuotes", "AB", "G", "'ADMIN','G'", 47},
                                         RecordCase{"GroupInDoubleQuotes", "AB", "G", "\"G\"", 47},
                                         RecordCase{"OtherGroup", "AB", "H", "'G'", 54}),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

// Without element 31, the six granted elements set the six flags checked true even for another
// user's record. The three ungranted flags stay off.
TEST(RecordRights, WithoutElement31TheOwnRecordElementsApplyToEveryRecord) {
    TRightsFlags flags;
    const TPowerRights rights = With({36, 37, 38, 39, 42, 43});
    TRecordRights::Refresh(rights, flags);
    TRecordRights::ForRecord(rights, "SOMEONE", "G", "DS", "", flags);
    EXPECT_TRUE(flags.CanAdd && flags.CanQuery && flags.CanEdit && flags.CanDelete && flags.CanPrint &&
                flags.CanSend);
    EXPECT_FALSE(flags.CanConfirm || flags.CanUnconfirm || flags.CanInvalidate);
}

TEST(RequiredFieldLists, ARepeatedSectionMovesToTheEndWithItsNewFields) {
    // cdsMain appears twice, so it moves after cdsBody1. Its first fields B,C stay, B is not
    // repeated, and the new A is appended.
    EXPECT_EQ(NormaliseRequiredFields("cdsMain:B,C;cdsBody1:D;cdsMain:A,B"), "cdsBody1:D;cdsMain:B,C,A");
    // Spaces are trimmed and empty fields and the repeated A are dropped. ":X" has no section and
    // "cdsBody1:" has no fields, so both vanish. "cdsmain" merges into the first spelling,
    // cdsMain.
    EXPECT_EQ(NormaliseRequiredFields(" cdsMain : A , ,A;:X;cdsBody1:;cdsmain:B"), "cdsMain:A,B");
}

// The fields one dataset must have: what its section holds after the list is normalised.
TEST(RequiredFieldLists, ADataSetsFieldsAreThoseOfItsMergedSection) {
    struct Case {
        const char* list;
        const char* dataSet;
        std::vector<std::string> fields;
    };
    // Lookup is case-insensitive ("CDSMAIN"). An empty or unknown dataset, a section without a
    // colon, and an empty list all give no fields.
    const Case cases[] = {
        {"cdsBody1:D;cdsMain:B,C", "CDSMAIN", {"B", "C"}},
        {"cdsMain:B,C;cdsBody1:D;cdsMain:A,B", "cdsMain", {"B", "C", "A"}},
        {" cdsMain : A , ,A;:X;cdsBody1:;cdsmain:B", "cdsMain", {"A", "B"}},
        {" cdsMain : A , ,A;:X;cdsBody1:;cdsmain:B", "cdsBody1", {}},
        {":X;cdsMain", "", {}},
        {"cdsMain:A;;cdsBody1:B", "cdsDetail", {}},
        {"", "cdsMain", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.dataSet);
        EXPECT_EQ(RequiredFieldsOf(c.list, c.dataSet), c.fields);
    }
}

// The colour filter: only the enabled conditions of the browse list are offered, and the chosen
// ones are added to the list's own condition.
TEST(ColourConditions, TheChosenConditionsOfTheBrowseListFilterIt) {
    TColourConditions colours;
    // Only enabled components named gdHead count. The disabled gdHead and edNA002 are skipped,
    // leaving A=1 and B='x'.
    colours.Load("<colormanager><head>"
                 "<component name=\"gdHead\" enable=\"Y\"><condition value=\"A=1\" msg=\"one\"/>"
                 "<condition value=\"B='x'\" msg=\"two\"/></component>"
                 "<component name=\"gdHead\" enable=\"N\"><condition value=\"C=1\"/></component>"
                 "<component name=\"edNA002\" enable=\"Y\"><condition value=\"D=1\"/></component>"
                 "</head></colormanager>",
                 "gdHead");
    ASSERT_EQ(colours.Items.size(), 2u);
    EXPECT_EQ(colours.Items[1].Msg, "two");

    // -1 leaves the current condition alone. A chosen condition alone is wrapped as " ( A=1 ) ".
    // With a current condition it gives "(current) and ( ( B='x' ) )". A blank current counts as
    // empty.
    const struct {
        int chosen;
        std::string current;
        std::string filter;
    } cases[] = {
        {-1, "NA001='02'", "NA001='02'"},
        {0, "", " ( A=1 ) "},
        {0, "  ", " ( A=1 ) "},
        {1, "NA001='02'", "(NA001='02') and ( ( B='x' ) )"},
        {0, "X and  ( A=1 ) ", " ( A=1 ) "},
    };
    for (const auto& c : cases) {
        // Each Choose replaces the previous choice on the same object; the fourth case shows only
        // B.
        colours.Choose(c.chosen);
        EXPECT_EQ(colours.FilterCondition(c.current), c.filter) << c.chosen << " on " << c.current;
    }
    // A truncated definition throws and also clears the conditions loaded before.
    EXPECT_THROW(colours.Load("<colormanager><head>", "gdHead"), Exception);
    EXPECT_TRUE(colours.Empty()) << "a definition that does not load leaves no conditions";
}

// A cell links when its field is a link field; the hint and the Ctrl+click look for the name
// anywhere in the list, and a name the list mentions already is not added again.
TEST(LinkFields, WholeNamesLinkAndPartsAreMentioned) {
    TLinkFields links;
    // " na001 " is trimmed. The empty name and the second na001 add nothing. "NA00" is already
    // mentioned by the earlier names, so it is not added.
    for (const char* name : {" na001 ", "NA002", "NA00", "", "na001"}) {
        links.Add(name);
    }
    EXPECT_TRUE(links.Links("na001"));
    EXPECT_TRUE(links.Links("NA002"));
    EXPECT_FALSE(links.Links("NA00")) << "mentioned already, so never added";
    EXPECT_TRUE(links.Mentions("NA00"));
    EXPECT_FALSE(links.Mentions("NB"));
    links.Clear();
    EXPECT_TRUE(links.Empty());
}

struct LinkCase {
    const char* name;
    TLinkDefinition link;
    const char* v1;
    const char* v2;
    // 1 gives the "||" concatenation forms and 0 the "+" and SUBSTRING forms in the cases below.
    int sqlType;
    const char* expected; // null: nothing opens
};

class LinkConditions : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkConditions, BuildTheTargetCondition) {
    const LinkCase& c = GetParam();
    const auto condition = BuildLinkCondition(c.link, c.v1, c.v2, c.sqlType);
    // A null expectation means no condition at all, not an empty one.
    if (c.expected) {
        ASSERT_TRUE(condition.has_value());
        EXPECT_EQ(*condition, c.expected);
    } else {
        EXPECT_FALSE(condition.has_value());
    }
}

// Quotes in values are doubled, so "O'Brien" becomes 'O''Brien'. A blank value opens nothing. A
// separator joins two values into one literal. Without a separator, the 17-character value is cut
// to its first 15 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkConditions,
    testing::Values(
        LinkCase{"OneToOne", {"A", "A", "P", "T1", "T1", ""}, "x", "", 0, "T1='x'"},
        // A record's value is data: a quote in it stays inside the literal.
        LinkCase{"AQuoteStaysInsideTheLiteral", {"A", "A", "P", "T1", "T1", ""}, "O'Brien", "", 0, "T1='O''Brien'"},
        LinkCase{"QuotesInBothValues",
                 {"A", "B", "P", "T1", "T2", ""},
                 "a'",
                 "') or ('1'='1",
                 0,
                 "T1='a''' and T2=''') or (''1''=''1'"},
        LinkCase{"AQuotedSeparator", {"A", "A", "P", "T1", "T2", "'"}, "A'B", "", 1, "T1||''''||T2='A''B'"},
        LinkCase{"OneToOneBlank", {"A", "A", "P", "T1", "T1", ""}, " ", "", 0, nullptr},
        LinkCase{"TwoToTwo", {"A", "B", "P", "T1", "T2", ""}, "x", "y", 0, "T1='x' and T2='y'"},
        LinkCase{"TwoToOne", {"A", "B", "P", "T1", "T1", "-"}, "x", "y", 0, "T1='x-y'"},
        LinkCase{"SplitConcatenated", {"A", "A", "P", "T1", "T2", "-"}, "A-B", "", 1, "T1||'-'||T2='A-B'"},
        LinkCase{"SplitSubstring",
                 {"A", "A", "P", "T1", "T2", "-"},
                 "A-B",
                 "",
                 0,
                 "SUBSTRING(T1,1,1)+'-'+SUBSTRING(T2,1,1)='A-B'"},
        LinkCase{"JoinedWithoutSeparator",
                 {"A", "A", "P", "T1", "T2", ""},
                 "0123456789ABCDEFG",
                 "",
                 0,
                 "T1+T2='0123456789ABCDE'"}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
