// Sign-off without a window: which rule a document type follows in the
// legacy and the newer tables, which actions go through sign-off for a
// document's code and status (and what they leave as the auto-send mode), the
// command states with the locking statuses, the field map and job data sent
// to the workflow, and the approval history read from the workflow's reply.

#include "module/windows/SignoffHistory.h"
#include "module/windows/SignoffJob.h"
#include "module/windows/SignoffRules.h"
#include "platform/sys/CodePage.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A rule's nine texts: confirm, then cancel, void, restore at positions 6, 7, 8.
std::vector<std::string> Rule(const char* confirm, const char* cancel = "N", const char* voids = "N",
                              const char* restore = "N") {
    // Positions 1 to 5 hold "FORM" and four empty texts. Find's checks test position 1 as well as
    // position 0, which shows that a hit returns the whole rule and not a single text.
    return {confirm, "FORM", "", "", "", "", cancel, voids, restore};
}

// Sign-off on, a status field and both flow settings set: under this setup ButtonVisible is true,
// and every other set of switches is built from it.
TSignoffSwitches Legacy() {
    TSignoffSwitches s;
    s.On = true;
    s.HasStatusField = true;
    s.FlowSettingA = "A";
    s.FlowSettingB = "B";
    return s;
}

// The same switches as Legacy with only the newer tables turned on, so any difference between the
// two kinds of case comes from the table kind alone.
TSignoffSwitches Newer() {
    TSignoffSwitches s = Legacy();
    s.NewerTables = true;
    return s;
}

// The two table kinds have opposite precedence. On legacy tables a type's own rule wins over
// "****"; on the newer tables "****" wins. With sign-off off, the newer flag is ignored and the
// legacy precedence applies. Rules are added in the listed order, so the repeated-key and unsorted
// cases show that the lookup depends on neither order nor uniqueness.
TEST(SignoffRules, WhichRuleATypeFollowsOnBothTableKinds) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Rules; // type, position 0, in the statement's order
        TSignoffSwitches Switches;
        const char* Type;
        const char* Expected; // position 0 of the rule found, or null
    };
    const Case cases[] = {
        {"legacy: only ****", {{"****", "Y"}}, Legacy(), "01", "Y"},
        {"newer: only ****", {{"****", "C"}}, Newer(), "01", "C"},
        {"legacy: the type's own rule wins", {{"****", "Y"}, {"01", "y"}, {"02", "C"}}, Legacy(), "01", "y"},
        {"newer: **** wins over the type's own", {{"****", "Y"}, {"01", "y"}}, Newer(), "01", "Y"},
        {"newer: the type's own without ****", {{"01", "y"}, {"02", "C"}}, Newer(), "02", "C"},
        {"legacy: another type only", {{"01", "Y"}}, Legacy(), "02", nullptr},
        {"legacy: keys repeated by the joined field map", {{"****", "C"}, {"01", "Y"}, {"01", "Y"}, {"03", "y"}}, Legacy(), "03", "y"},
        {"legacy: ordered by another collation", {{"B1", "y"}, {"A1", "C"}, {"****", "Y"}}, Legacy(), "A1", "C"},
        {"sign-off off: the newer tables read as legacy", {{"****", "Y"}, {"01", "y"}},
         [] { TSignoffSwitches s = Newer(); s.On = false; return s; }(), "01", "y"},
    };
    // Each case starts from an empty rule set. All cases share the same assertions, so
    // SCOPED_TRACE labels each failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSignoffRules rules;
        for (const auto& [type, confirm] : c.Rules) {
            rules.Add(type, Rule(confirm));
        }
        // Find's result tests as a bool and dereferences to the nine texts. A null Expected stands
        // for a result that tests false.
        const auto found = rules.Find(c.Type, c.Switches);
        if (!c.Expected) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ((*found)[0], c.Expected);
            EXPECT_EQ((*found)[1], "FORM");
        }
    }
}

TEST(SignoffRules, LoadsTheRowsAsKeysAndNineTexts) {
    // Load takes a variant array of rows. The first value of each row becomes a key, and Keys
    // lists these keys in row order.
    TSignoffRules rules;
    // The second row has a Null at its second text and only eight texts after its key, so it
    // exercises the reading of an incomplete row.
    rules.Load(VarArrayOf({VarArrayOf({"****", "Y", "WDF", "", "", "", "", "Y", "N", "N"}),
                          VarArrayOf({"01", "y", Variant::Null(), "", "", "", "", "N", "Y"})}));
    ASSERT_EQ(rules.Keys(), (std::vector<std::string>{"****", "01"}));
    // Values keeps each rule's nine texts joined by \x03. The texts "Y", "WDF", four empty texts,
    // then "Y", "N", "N" give Y, WDF, five separators in a row, then Y, N, N.
    EXPECT_EQ(rules.Values()[0], std::string("Y\x03WDF\x03\x03\x03\x03\x03Y\x03N\x03N"));
    // A short row is read with empty texts.
    const auto second = rules.Find("01", Legacy());
    ASSERT_TRUE(second);
    // The second row's eighth text is "Y", so position 7 reads "Y", and the missing ninth text
    // reads as empty at position 8.
    EXPECT_EQ((*second)[7], "Y");
    EXPECT_EQ((*second)[8], "");
}

// Actions 3, 2, 1 and 0 are confirm, cancel, void and restore, governed by rule positions 0, 6, 7
// and 8. Confirm passes for code N or empty with status 0, N or 2. Cancel needs code Y and status
// 3. Void needs code N and status 2. Restore needs code V and status 0.
TEST(SignoffRules, WhichActionsGoThroughSignoff) {
    struct Case {
        int Action;
        std::vector<std::string> Rule;
        const char* Code;
        const char* Status;
        bool Expected;
        const char* AutoSend; // after the check
    };
    const Case cases[] = {
        {3, Rule("Y"), "N", "0", true, "Y"},
        {3, Rule("C"), "N", "N", true, "C"},
        {3, Rule("y"), "", "2", true, "y"},
        {3, Rule("N"), "N", "0", false, ""},
        {3, Rule("Y"), "N", "3", false, ""},
        {3, Rule("Y"), "Y", "0", false, ""},
        {3, Rule("Y"), "N", "1", false, ""},
        {2, Rule("N", "Y"), "Y", "3", true, ""},
        {2, Rule("N", "Y"), "Y", "2", false, ""},
        {2, Rule("N", "N"), "Y", "3", false, ""},
        {1, Rule("N", "N", "Y"), "N", "2", true, ""},
        {1, Rule("N", "N", "Y"), "V", "2", false, ""},
        {0, Rule("N", "N", "N", "Y"), "V", "0", true, ""},
        {0, Rule("N", "N", "N", "Y"), "V", "2", false, ""},
    };
    // autoSend starts as "N" in each case. Once a rule for the type is found, the check overwrites
    // it: with rule position 0 when a confirm passes, and with an empty text in every other case,
    // passing or not.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Action) + " " + c.Rule[0] + " code " + c.Code + " status " + c.Status);
        TSignoffRules rules;
        rules.Add("****", c.Rule);
        std::string autoSend = "N";
        // The arguments are the action, whether the sign-off button is shown, the document type,
        // the switches, the code and the status. autoSend is written back.
        EXPECT_EQ(rules.CanSendAction(c.Action, true, "01", Legacy(), c.Code, c.Status, autoSend), c.Expected);
        EXPECT_EQ(autoSend, c.AutoSend);
    }
    // No button, no rules, or no rule for the type: never, and the mode is left as it was.
    TSignoffRules rules;
    std::string autoSend = "N";
    EXPECT_FALSE(rules.CanSendAction(3, true, "01", Legacy(), "N", "0", autoSend));
    rules.Add("02", Rule("Y"));
    EXPECT_FALSE(rules.CanSendAction(3, true, "01", Legacy(), "N", "0", autoSend));
    EXPECT_FALSE(rules.CanSendAction(3, false, "02", Legacy(), "N", "0", autoSend));
    EXPECT_EQ(autoSend, "N");
}

// The mode left by a passing confirm check decides whether the job is sent after saving. "Y" and
// "C" send; lower-case "y" does not.
TEST(SignoffRules, ConfirmRuleCSendsAfterSavingAndLowerYDoesNot) {
    for (const auto& [confirm, sends] : {std::pair{"Y", true}, std::pair{"C", true}, std::pair{"y", false}}) {
        SCOPED_TRACE(confirm);
        TSignoffRules rules;
        rules.Add("****", Rule(confirm));
        std::string autoSend;
        ASSERT_TRUE(rules.CanSendAction(3, true, "01", Legacy(), "N", "N", autoSend));
        EXPECT_EQ(TSignoffRules::SendsAfterSave(autoSend), sends);
    }
}

// The switches change one at a time and the changes build on each other. So the newer-tables step
// is true while FlowSettingB is still empty, and s is reset to Legacy before sign-off is turned
// off.
TEST(SignoffRules, ButtonShowsWithSwitchesAndStatusField) {
    TSignoffSwitches s = Legacy();
    EXPECT_TRUE(TSignoffRules::ButtonVisible(s));
    s.FlowSettingB.clear();
    EXPECT_FALSE(TSignoffRules::ButtonVisible(s)) << "the program takes part only with both flow settings";
    s.NewerTables = true;
    EXPECT_TRUE(TSignoffRules::ButtonVisible(s)) << "the newer tables need no flow settings";
    s.HasStatusField = false;
    EXPECT_FALSE(TSignoffRules::ButtonVisible(s)) << "a program without a status field never signs off";
    s = Legacy();
    s.On = false;
    EXPECT_FALSE(TSignoffRules::ButtonVisible(s));
}

// Go and Direct hold the sign-off command and the direct command for confirm, cancel and void, in
// that order. At statuses 0 and 3 each command whose check passes is handed to sign-off and its
// direct command is cleared. At status 2 every check fails, so the direct commands stay on.
// Statuses 1, 4 and S turn both off and lock editing.
TEST(SignoffCommands, StatusesLockTakeOverOrDisable) {
    struct Case {
        const char* Status;
        std::array<bool, 3> CanSend; // confirm, cancel, void
        std::array<bool, 3> Go, Direct;
        bool View, LockEdit;
    };
    const Case cases[] = {
        // Through sign-off, the direct command goes; without, the direct one stays.
        {"0", {true, false, true}, {true, false, true}, {false, true, false}, true, false},
        {"2", {false, false, false}, {false, false, false}, {true, true, true}, true, false},
        {"3", {true, true, true}, {true, true, true}, {false, false, false}, true, false},
        // In the workflow: editing, confirming and sending are all locked.
        {"1", {true, true, true}, {false, false, false}, {false, false, false}, true, true},
        {"4", {true, true, true}, {false, false, false}, {false, false, false}, true, true},
        {"S", {true, true, true}, {false, false, false}, {false, false, false}, true, true},
        // Not under sign-off: nothing to send or view; the direct commands are untouched.
        {"N", {true, true, true}, {false, false, false}, {true, true, true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        TSignoffCommands before;
        before.Go = {true, true, true};
        before.Direct = {true, true, true};
        // The callback answers the per-action check by action number: 3 reads the confirm entry, 2
        // reads the cancel entry, and any other number reads the void entry.
        const auto after = TSignoffRules::Commands(true, true, true, c.Status, before, [&](int action) {
            return action == 3 ? c.CanSend[0] : action == 2 ? c.CanSend[1] : c.CanSend[2];
        });
        // The button is shown in every case here, so Wendril is on whatever the status.
        EXPECT_TRUE(after.Wendril);
        EXPECT_EQ(after.Go, c.Go);
        EXPECT_EQ(after.Direct, c.Direct);
        EXPECT_EQ(after.View, c.View);
        EXPECT_EQ(after.LockEdit, c.LockEdit);
        // Rules that could not be read allow nothing they govern, whatever the status; the locks stay.
        const auto unread = TSignoffRules::CommandsWithoutRules(true, true, true, c.Status, before);
        EXPECT_EQ(unread.Go, (std::array<bool, 3>{false, false, false}));
        EXPECT_EQ(unread.Direct, (std::array<bool, 3>{false, false, false}));
        EXPECT_EQ(unread.LockEdit, c.LockEdit);
    }
    // A command disabled before stays disabled, whatever the rule says.
    TSignoffCommands before;
    before.Direct = {true, true, true};
    const auto after = TSignoffRules::Commands(true, true, true, "0", before, [](int) { return true; });
    EXPECT_EQ(after.Go, (std::array<bool, 3>{false, false, false}));
    // Every check passes at status 0, and in the table that clears the direct command. Here no Go
    // command is enabled, so nothing takes over and the direct commands stay on.
    EXPECT_EQ(after.Direct, (std::array<bool, 3>{true, true, true}));
    // Without the button nothing but the button changes.
    const auto hidden = TSignoffRules::Commands(false, true, true, "1", before, [](int) { return true; });
    EXPECT_FALSE(hidden.Wendril);
    EXPECT_FALSE(hidden.LockEdit);
    EXPECT_EQ(hidden.Direct, before.Direct);
}

TEST(SignoffJob, FieldMapSummaryAndJobData) {
    // Rows: [type, form, -, field, table, workflow name]; a field of another table and a missing one are skipped.
    const Variant rows = VarArrayOf({VarArrayOf({"****", "WDF19", "", "QA001", "PALQA", "DocNo"}),
                                     VarArrayOf({"****", "WDF19", "", "QB004", "PALQB", "Amount"}),
                                     VarArrayOf({"****", "WDF19", "", "MB002", "PALMB", "Item"}),
                                     VarArrayOf({"****", "WDF19", "", "QA099", "PALQA", "Gone"})});
    // The form code comes from position 1 of the rows. For each field the callback gets the field
    // and whether its table is the master (PALQA) or the detail (PALQB). The flag in its answer
    // chooses type letter N over C.
    const TSignoffFieldMap map = TSignoffJob::BuildFieldMap(
        rows, "PALQA", "PALQB", [](const std::string& field, bool master) -> std::optional<TSignoffFieldValue> {
            if (field == "QA001" && master) {
                return TSignoffFieldValue{false, "20260101002"};
            }
            if (field == "QB004" && !master) {
                return TSignoffFieldValue{true, "60"};
            }
            return std::nullopt;
        });
    EXPECT_EQ(map.FormCode, "WDF19");
    // Summary lists each kept field as name, type letter and value, each ended by ";". MapText
    // puts master fields after "M;" and detail fields after "||D;", each written as the field, a
    // comma, then the type letter fused to the name.
    EXPECT_EQ(map.Summary, "DocNo,C,20260101002;Amount,N,60;");
    EXPECT_EQ(map.MapText, "M;QA001,CDocNo||D;QB004,NAmount");
    // Matrix pairs a row of field names with a row of their values, in the order the fields were
    // kept.
    EXPECT_EQ(map.Matrix(), VarArrayOf({VarArrayOf({"QA001", "QB004"}), VarArrayOf({"20260101002", "60"})}));

    TSignoffJobInput in;
    in.FormCode = map.FormCode;
    in.KeyCondition = "PALQA.QA001='20260101002'";
    in.Summary = map.Summary;
    // Action 2 is cancel, which the job carries as code "1" at position 3.
    in.Action = 2;
    in.PrintProgramID = "ROVR19";
    in.Status = "3";
    in.KeyString = "20260101002";
    in.ServerPair = VarArrayOf({"ZuvuzAroruru.TxnManager", "ROVI19"});
    in.Urgency = 2;
    in.Contact = "DS";
    in.PrintFormat = "<New>";
    in.TableText = TSignoffJob::TableText("PALQA", "QA001", "PALQB", "QB001,QB002");
    in.MapText = map.MapText;
    in.ConfirmDate = "20260214";
    const Variant plain = TSignoffJob::JobData(in);
    // Without images the checked positions are 3 for the action code, 7 for the first entry of
    // ServerPair, 9 for the urgency, 12 for the table text and 13 for the map text.
    ASSERT_EQ(plain.Length(), 15);
    EXPECT_EQ(VarToStr(plain.At(3)), "1") << "cancelling the confirmation is action code 1";
    EXPECT_EQ(VarToStr(plain.At(7)), "ZuvuzAroruru.TxnManager");
    EXPECT_EQ(plain.At(9).ToInt(), 2);
    // TableText joins the master table and its key with ";", then "||", then the detail table and
    // its key fields.
    EXPECT_EQ(VarToStr(plain.At(12)), "PALQA;QA001||PALQB;QB001,QB002");
    EXPECT_EQ(VarToStr(plain.At(13)), map.MapText);
    EXPECT_EQ(VarToStr(plain.At(14)), "20260214") << "the confirmation date after the job's 14 elements";
    // The image bytes are one string holding two pictures, 4 and 5 bytes long (9 in all). Their
    // sizes are listed separately.
    in.Images = TSignoffImages{std::string("JPG1JPEG2", 9), {4, 5}};
    const Variant pictured = TSignoffJob::JobData(in);
    // Images add two elements at positions 12 and 13: the bytes, and the sizes joined by ";". The
    // table text, map text and date each move two places on.
    ASSERT_EQ(pictured.Length(), 17);
    EXPECT_EQ(VarToStr(pictured.At(12)), "JPG1JPEG2");
    EXPECT_EQ(VarToStr(pictured.At(13)), "4;5");
    EXPECT_EQ(VarToStr(pictured.At(14)), "PALQA;QA001||PALQB;QB001,QB002");
    EXPECT_EQ(VarToStr(pictured.At(15)), map.MapText);
    EXPECT_EQ(VarToStr(pictured.At(16)), "20260214");

    // The code is 3 minus the action, as text: confirm (3) gives "0" and restore (0) gives "3".
    for (const auto& [action, code] : {std::pair{3, "0"}, std::pair{2, "1"}, std::pair{1, "2"}, std::pair{0, "3"}}) {
        EXPECT_EQ(TSignoffJob::ActionCode(action), code);
    }
    // Each "||" becomes "-" and each "*" becomes a space, so "A1||B*2||**" gives "A1", "-", "B 2",
    // "-" and then two spaces.
    EXPECT_EQ(TSignoffJob::ImageBaseName("A1||B*2||**"), "A1-B 2-  ");
    // The key keeps its "||" inside the quoted WD003 value, and the query text ends with a space.
    EXPECT_EQ(TSignoffJob::QueueSql("DEMO", "ROVI19", "001||A"),
              "select TOP 1 1 AS REC from WDJOBQUE(nolock) where WD001='DEMO' and WD002='ROVI19' and WD003='001||A' ");
}

// ExtractElement returns the text between the first opening and closing tag of the given name. It
// removes everything up to that closing tag from its argument, so repeated calls walk through
// sibling elements. When none is left it returns empty and the argument ends empty.
TEST(SignoffHistory, ExtractionWalksThroughSiblings) {
    std::string text = "<a><b>1</b><b>2</b></a><b>3</b>";
    std::string inner = TSignoffHistory::ExtractElement(text, "a");
    EXPECT_EQ(inner, "<b>1</b><b>2</b>");
    EXPECT_EQ(text, "<b>3</b>");
    EXPECT_EQ(TSignoffHistory::ExtractElement(inner, "b"), "1");
    EXPECT_EQ(TSignoffHistory::ExtractElement(inner, "b"), "2");
    EXPECT_EQ(TSignoffHistory::ExtractElement(inner, "b"), "");
    EXPECT_EQ(inner, "");
}

// One BranchInfo may hold several records, each a run from RecTime to ApprovePersonName. Each
// record becomes a row that starts with its pass and branch numbers. Pass 1 here has two records
// and pass 2 has one, which gives three rows.
TEST(SignoffHistory, RepliesBecomeRowsOrAnError) {
    const std::string reply =
        "<Reply><RetVal><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo><ApproveInfo><PassNoInfoList>"
        "<PassNoInfo><PassNo>1</PassNo><BranchInfoList>"
        "<BranchInfo><BranchNo>1</BranchNo><FlowRole>Manager</FlowRole>"
        "<RecTime>2026/01/12 09:00</RecTime><ApproveTime>2026/01/12 10:00</ApproveTime><ApproveRet>OK</ApproveRet>"
        "<RecPersonId>M1</RecPersonId><RecPersonName>Mia</RecPersonName><ApprovePersonId>M1</ApprovePersonId>"
        "<ApprovePersonName>Mia</ApprovePersonName>"
        "<RecTime>2026/01/12 09:00</RecTime><ApproveTime></ApproveTime><ApproveRet>Wait</ApproveRet>"
        "<RecPersonId>M2</RecPersonId><RecPersonName>Max</RecPersonName><ApprovePersonId></ApprovePersonId>"
        "<ApprovePersonName></ApprovePersonName></BranchInfo>"
        "</BranchInfoList></PassNoInfo>"
        "<PassNoInfo><PassNo>2</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>Boss</FlowRole>"
        "<RecTime>t</RecTime><ApproveTime>u</ApproveTime><ApproveRet>OK</ApproveRet><RecPersonId>B</RecPersonId>"
        "<RecPersonName>Bo</RecPersonName><ApprovePersonId>B</ApprovePersonId><ApprovePersonName>Bo</ApprovePersonName>"
        "</BranchInfo></BranchInfoList></PassNoInfo>"
        "</PassNoInfoList></ApproveInfo></RetVal></Reply>";
    const TApprovalHistory history = TSignoffHistory::Parse(reply);
    ASSERT_FALSE(history.Failed());
    ASSERT_EQ(history.Rows.size(), 3u);
    // Row fields are pass, branch, role, time received, time approved, result, receiver id and
    // name, and approver id and name.
    EXPECT_EQ(history.Rows[0], (TApprovalRecord{"1", "1", "Manager", "2026/01/12 09:00", "2026/01/12 10:00", "OK", "M1",
                                                "Mia", "M1", "Mia"}));
    EXPECT_EQ(history.Rows[1][5], "Wait");
    EXPECT_EQ(history.Rows[1][7], "Max");
    EXPECT_EQ(history.Rows[2][0], "2");
    EXPECT_EQ(history.Rows[2][2], "Boss");

    // A nonzero ErrNum marks the reply as failed, keeps ErrNum and ErrDis as texts and gives no
    // rows. The reply need not be wrapped in Reply.
    const TApprovalHistory failed = TSignoffHistory::Parse(
        "<RetVal><RetInfo><ErrNum>17</ErrNum><ErrDis>no such form</ErrDis></RetInfo><ApproveInfo/></RetVal>");
    EXPECT_TRUE(failed.Failed());
    EXPECT_EQ(failed.ErrNum, "17");
    EXPECT_EQ(failed.ErrDis, "no such form");
    EXPECT_TRUE(failed.Rows.empty());
}

TEST(SignoffHistory, MarkupCharactersInTextsAreDecodedOnce) {
    // XmlText decodes the five standard entities in one pass, so "&amp;lt;" becomes "&lt;", not
    // "<". An unknown entity, or one without ";", stays as written. The last case works on code
    // page 936 bytes as they stand.
    const std::string chinese = codepage::FromUtf8("金额<500 & 无误", "936");
    const struct {
        std::string Xml;
        std::string Text;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&amp;lt;", "&lt;"},
        {"R&D &unknown; &amp", "R&D &unknown; &amp"},
        {codepage::FromUtf8("金额&lt;500 &amp; 无误", "936"), chinese},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSignoffHistory::XmlText(c.Xml), c.Text) << c.Xml;
    }
    // Parse applies the same decoding to the role, the result and the names.
    const TApprovalHistory history = TSignoffHistory::Parse(
        "<RetVal><RetInfo><ErrNum>0</ErrNum></RetInfo><ApproveInfo><PassNoInfoList><PassNoInfo><PassNo>1</PassNo>"
        "<BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>R&amp;D</FlowRole><RecTime></RecTime>"
        "<ApproveTime></ApproveTime><ApproveRet>OK: a &lt; b</ApproveRet><RecPersonId>M1</RecPersonId>"
        "<RecPersonName>M&amp;M</RecPersonName><ApprovePersonId></ApprovePersonId><ApprovePersonName>"
        "</ApprovePersonName></BranchInfo></BranchInfoList></PassNoInfo></PassNoInfoList></ApproveInfo></RetVal>");
    ASSERT_EQ(history.Rows.size(), 1u);
    EXPECT_EQ(history.Rows[0][2], "R&D");
    EXPECT_EQ(history.Rows[0][5], "OK: a < b");
    EXPECT_EQ(history.Rows[0][7], "M&M");
}

TEST(SignoffHistory, WidthsPaddingAndOpinionKeys) {
    // Widths only grow. A two-character text leaves 37 as it is, while a 16-character text takes
    // 69 to 133, which is 16 × 8 + 5.
    EXPECT_EQ(TSignoffHistory::WidenedWidth(37, "12"), 37);
    EXPECT_EQ(TSignoffHistory::WidenedWidth(69, "2026/01/12 10:00"), 133);
    // (37 - 5) / 8 + 5 = 9 characters; (133 - 5) / 8 + 5 = 21; a longer text is not cut.
    EXPECT_EQ(TSignoffHistory::PaddedCell("1", 37), "1        ");
    EXPECT_EQ(TSignoffHistory::PaddedCell("2026/01/12 10:00", 133).size(), 21u);
    EXPECT_EQ(TSignoffHistory::PaddedCell("0123456789ABC", 37), "0123456789ABC");

    struct Case {
        std::vector<std::string> Keys;
        std::array<std::string, 5> Parts;
    };
    // A key is spread over five parts, and a key of fewer than five fields leaves the remaining
    // parts empty.
    const Case cases[] = {
        {{"A"}, {"A", "", "", "", ""}},
        {{"1", "2", "3", "4", "5"}, {"1", "2", "3", "4", "5"}},
        // A key of seven fields: the fifth part holds values 5, 6 and 7.
        {{"1", "2", "3", "4", "5", "6", "7"}, {"1", "2", "3", "4", "5||6||7"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TSignoffHistory::OpinionKeyParts(c.Keys), c.Parts);
    }
    // The program goes into ME001 and the five parts into ME002 to ME006, with the fifth part's
    // "||" kept.
    EXPECT_EQ(TSignoffHistory::OpinionSql("ROVI19", {"1", "2", "3", "4", "5||6||7"}),
              " SELECT ME007 FROM $$WDSME WHERE ME001 = 'ROVI19' AND ME002 = '1' AND ME003 = '2' AND ME004 = '3' AND "
              "ME005 = '4' AND ME006 = '5||6||7'");
    // The first address is not checked. The second is sent as ReceiverIP, followed by site, logon,
    // form and sheet, in an element order that the substring checks fix.
    const std::string request = TSignoffHistory::OpinionRequest("10.0.0.1", "10.0.0.9", "WD", "DS", "F1", "S1");
    EXPECT_NE(request.find("<ReceiverIP>10.0.0.9</ReceiverIP><WDSiteName>WD</WDSiteName><WDLogonID>DS</WDLogonID>"),
              std::string::npos);
    EXPECT_NE(request.find("<TargetFormID>F1</TargetFormID><TargetSheetNo>S1</TargetSheetNo>"), std::string::npos);
}

} // namespace
} // namespace corvane
