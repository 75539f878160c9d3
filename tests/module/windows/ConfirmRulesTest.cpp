// What a document's confirmation code allows, without a window: the stamp,
// the edit lock and the confirmation commands for each code with the rights
// and the host's call mask, the approved-document commands with a sign-off
// status field, the rows a batch takes, the FLAG of a local void, and the
// batch summary with its failed list.

#include "module/windows/ConfirmRules.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// All four rights are granted, so each case can take one away.
TRightsFlags Allowed() {
    TRightsFlags flags;
    flags.CanConfirm = flags.CanUnconfirm = flags.CanInvalidate = flags.CanSend = true;
    return flags;
}

struct CodeCase {
    const char* Code;
    TConfirmStamp Stamp;
    bool Locked, Confirm, Unconfirm, Invalid, InvalidChecked, GoConfirm, GoUnconfirm, GoInvalid;
};

// Each case gives a code and what it must allow under full rights. "" behaves like "N": unlocked,
// confirm and void. "U" is locked and allows confirm and unconfirm. "Y" allows only unconfirm.
TEST(ConfirmStates, EachCodeWithFullRights) {
    const CodeCase cases[] = {
        {"", TConfirmStamp::None, false, true, false, true, false, true, false, true},
        {"N", TConfirmStamp::None, false, true, false, true, false, true, false, true},
        {"U", TConfirmStamp::Refused, true, true, true, false, false, true, true, false},
        {"Y", TConfirmStamp::Confirmed, true, false, true, false, false, false, true, false},
        // A voided document is restored by the void command, which shows its check mark.
        {"V", TConfirmStamp::Voided, true, false, false, true, true, false, false, false},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.Code);
        TConfirmInputs in;
        in.Code = c.Code;
        in.Flags = Allowed();
        // Evaluate is static and takes everything from TConfirmInputs, so no window is needed.
        const TConfirmStates s = TConfirmRules::Evaluate(in);
        EXPECT_EQ(s.Stamp, c.Stamp);
        EXPECT_EQ(s.Locked, c.Locked);
        EXPECT_EQ(s.Confirm, c.Confirm);
        EXPECT_EQ(s.Unconfirm, c.Unconfirm);
        EXPECT_EQ(s.Invalid, c.Invalid);
        EXPECT_EQ(s.InvalidChecked, c.InvalidChecked);
        EXPECT_EQ(s.GoConfirm, c.GoConfirm);
        EXPECT_EQ(s.GoUnconfirm, c.GoUnconfirm);
        EXPECT_EQ(s.GoInvalid, c.GoInvalid);
        EXPECT_FALSE(s.ConfirmErp || s.UpdateConfirm) << "no sign-off status field";
    }
}

// Each right flag and each bit of the call mask removes only its own command. 0xFFFF sets every
// bit, and clearing one rights_bit turns off one command. For example, "U" without the unconfirm
// bit keeps confirm only, since "U" never allows void.
TEST(ConfirmStates, RightsAndCallMaskEachTakeTheirCommand) {
    struct Case {
        const char* Name;
        bool CanConfirm, CanUnconfirm, CanInvalidate;
        uint16_t Rights;
        const char* Code;
        bool Confirm, Unconfirm, Invalid;
    };
    const Case cases[] = {
        {"NoConfirmRight", false, true, true, 0xFFFF, "N", false, false, true},
        {"NoConfirmBit", true, true, true, 0xFFFF & ~rights_bit::Confirm, "N", false, false, true},
        {"NoVoidBit", true, true, true, 0xFFFF & ~rights_bit::Invalidate, "N", true, false, false},
        {"NoUnconfirmRight", true, false, true, 0xFFFF, "Y", false, false, false},
        {"NoUnconfirmBit", true, true, true, 0xFFFF & ~rights_bit::Unconfirm, "U", true, false, false},
        {"NoVoidRightRestores", true, true, false, 0xFFFF, "V", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfirmInputs in;
        in.Code = c.Code;
        in.Flags = Allowed();
        in.Flags.CanConfirm = c.CanConfirm;
        in.Flags.CanUnconfirm = c.CanUnconfirm;
        in.Flags.CanInvalidate = c.CanInvalidate;
        in.Rights = c.Rights;
        const TConfirmStates s = TConfirmRules::Evaluate(in);
        EXPECT_EQ(s.Confirm, c.Confirm);
        EXPECT_EQ(s.Unconfirm, c.Unconfirm);
        EXPECT_EQ(s.Invalid, c.Invalid);
    }
}

TEST(ConfirmStates, NothingOutsideBrowsingARecordOrWithoutTheField) {
    // With either flag false even "Y" gives nothing. The other tests leave both flags at their
    // defaults and do get commands, so those defaults let the rules apply.
    for (const auto& [browsing, named] : {std::pair{false, true}, std::pair{true, false}}) {
        TConfirmInputs in;
        in.Browsing = browsing;
        in.HasConfirmField = named;
        in.Code = "Y";
        in.Flags = Allowed();
        const TConfirmStates s = TConfirmRules::Evaluate(in);
        EXPECT_EQ(s.Stamp, TConfirmStamp::None);
        EXPECT_FALSE(s.Locked || s.Confirm || s.Unconfirm || s.Invalid || s.GoConfirm);
    }
}

TEST(ConfirmStates, ApprovedDocumentCommandsWithASignoffStatusField) {
    struct Case {
        const char* Code;
        const char* Status;
        bool ConfirmErp, Cancels, UpdateConfirm;
    };
    // For example, "N" with status "3" gives the approved-document confirm and the update, but
    // with "0" it gives neither. "Y" marks the command as cancelling under either status, and "V"
    // gives none of the three.
    const Case cases[] = {
        {"N", "3", true, false, true},  {"", "3", true, false, true},  {"N", "0", false, false, false},
        {"Y", "0", true, true, false},  {"Y", "3", false, true, false}, {"U", "0", true, false, false},
        {"U", "3", true, false, true},  {"V", "0", false, false, false}, {"V", "3", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + "/" + c.Status);
        TConfirmInputs in;
        in.Code = c.Code;
        in.HasSignoffStatus = true;
        in.SignoffStatus = c.Status;
        in.Flags = Allowed();
        const TConfirmStates s = TConfirmRules::Evaluate(in);
        EXPECT_EQ(s.ConfirmErp, c.ConfirmErp);
        EXPECT_EQ(s.ConfirmErpCancels, c.Cancels);
        EXPECT_EQ(s.UpdateConfirm, c.UpdateConfirm);
    }
    // Confirming an approved document needs the right to confirm.
    TConfirmInputs in;
    in.Code = "N";
    in.HasSignoffStatus = true;
    in.SignoffStatus = "3";
    in.Flags = Allowed();
    in.Flags.CanConfirm = false;
    EXPECT_FALSE(TConfirmRules::Evaluate(in).ConfirmErp);
    // The update command does not depend on the confirm right.
    EXPECT_TRUE(TConfirmRules::Evaluate(in).UpdateConfirm);
}

TEST(ConfirmBatchRows, TakesOnlyRowsTheActionApplies) {
    struct Case {
        TConfirmAction Action;
        const char* Code;
        bool HasStatus;
        const char* Status;
        bool Takes;
    };
    // Confirm takes "N" or "", and cancel takes only "Y". When a status field is present, confirm
    // of "N" is taken with status "N" but not "3", and cancel of "Y" is not taken with status "0".
    const Case cases[] = {
        {caConfirm, "N", false, "", true},  {caConfirm, "", false, "", true},   {caConfirm, "Y", false, "", false},
        {caConfirm, "V", false, "", false}, {caConfirm, "U", false, "", false}, {caCancel, "Y", false, "", true},
        {caCancel, "N", false, "", false},  {caConfirm, "N", true, "N", true},  {caConfirm, "N", true, "3", false},
        {caCancel, "Y", true, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Action) + c.Code + c.Status);
        EXPECT_EQ(TConfirmRules::TakesRow(c.Action, c.Code, c.HasStatus, c.Status), c.Takes);
    }
}

TEST(ConfirmFlag, LocalChangesCountModulo999FromOne) {
    // The next FLAG is the old one modulo 999, plus one. So 998 gives 999, 999 wraps to 1, and
    // 1997 (998 modulo 999) gives 999.
    const std::pair<double, int> cases[] = {{0, 1}, {5, 6}, {998, 999}, {999, 1}, {1997, 999}};
    for (const auto& [flag, next] : cases) {
        EXPECT_EQ(TConfirmRules::NextFlag(flag), next) << flag;
    }
}

TEST(ConfirmBatchSummary, CountsAndTheFailedListBrokenAfterEveryFifth) {
    const char* withFailures = "%d/%d/%d/%d:%s";
    const char* without = "%d/%d/%d/%d.";
    TConfirmBatchResult none;
    none.Total = 3;
    none.Successes = 3;
    // With no failures the format without a list is used, filled with
    // Total/Successes/Anomalies/Failures.
    EXPECT_EQ(none.Summary(withFailures, without), "3/3/0/0.");

    TConfirmBatchResult some;
    some.Total = 9;
    some.Successes = 1;
    some.Anomalies = 1;
    some.Failures = 7;
    for (int i = 1; i <= 7; ++i) {
        some.Failed.push_back({{"A", std::to_string(i)}, "why", false});
    }
    // An anomaly is counted, not listed.
    some.Failed.push_back({{"X", "9"}, "broken", true});
    // Each entry joins its key parts with '-'. Commas separate the entries, and "\r\n" follows
    // every fifth one.
    EXPECT_EQ(some.FailedList(), "A-1,A-2,A-3,A-4,A-5,\r\nA-6,A-7");
    // The expected text has a space after the colon that the format lacks, so Summary adds it
    // before the list.
    EXPECT_EQ(some.Summary(withFailures, without), "9/1/1/7: A-1,A-2,A-3,A-4,A-5,\r\nA-6,A-7");

    TConfirmBatchResult five;
    five.Failures = 5;
    for (int i = 1; i <= 5; ++i) {
        // A key of one part is listed as it stands. With exactly five entries the break comes
        // after the fifth, and no comma follows it.
        five.Failed.push_back({{std::to_string(i)}, "why", false});
    }
    EXPECT_EQ(five.FailedList(), "1,2,3,4,5\r\n");
}

} // namespace
} // namespace corvane
