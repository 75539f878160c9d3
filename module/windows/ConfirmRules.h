// What the confirmation code of a document allows, without a window: the
// stamp it shows, whether Edit and Delete are locked, which confirmation
// commands are enabled for the user's rights flags and the host's call mask
// (bits 0x20 confirm, 0x40 cancel the confirmation, 0x80 void), the two
// commands of approved documents when the program has a sign-off status
// field, which rows a batch takes, the FLAG a local void or restore stores,
// and the summary of a batch.
#pragma once

#include "module/windows/CommandRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The confirmation actions: restore a voided document, void, cancel the confirmation, confirm.
enum TConfirmAction : int { caRestore = 0, caVoid = 1, caCancel = 2, caConfirm = 3 };

enum class TConfirmStamp { None, Confirmed, Voided, Refused };

struct TConfirmInputs {
    // The master is browsing a record and the program names its confirmation field.
    bool Browsing = true;
    bool HasConfirmField = true;
    std::string Code;
    bool HasSignoffStatus = false;
    std::string SignoffStatus;
    TRightsFlags Flags;
    uint16_t Rights = 0xFFFF;
};

struct TConfirmStates {
    TConfirmStamp Stamp = TConfirmStamp::None;
    bool Locked = false; // Edit and Delete are disabled
    bool Confirm = false;
    bool Unconfirm = false;
    bool Invalid = false;
    bool InvalidChecked = false; // the void command restores
    bool GoConfirm = false;
    bool GoUnconfirm = false;
    bool GoInvalid = false;
    // The approved-document commands (only with a sign-off status field).
    bool ConfirmErp = false;
    bool ConfirmErpCancels = false; // captioned as cancelling (the code is "Y")
    bool UpdateConfirm = false;
};

// The counts and failures of a batch.
struct TConfirmBatchResult {
    struct Failure {
        std::vector<std::string> Keys;
        std::string Reason; // in the interface code page
        bool Anomaly = false; // an unexpected error, not a refusal: counted, not listed in the summary
    };
    int Total = 0;
    int Successes = 0;
    int Anomalies = 0;
    int Failures = 0;
    std::vector<Failure> Failed;
    bool Stopped = false; // the user ended the batch at a failure

    // The failed documents as the summary lists them: keys joined by "-", each followed by ",", a line
    // break after every fifth, without the final ",".
    std::string FailedList() const;
    // The summary: `withFailures` ("%d" total, successes, anomalies, failures, "%s" the list, which
    // starts with a blank) when any failed, else `withoutFailures` with the four counts.
    std::string Summary(std::string_view withFailures, std::string_view withoutFailures) const;
};

class TConfirmRules {
public:
    static TConfirmStates Evaluate(const TConfirmInputs& in);
    // A code counts as not confirmed when it is empty or "N".
    static bool IsUnconfirmed(std::string_view code);
    // The FLAG a local void or restore stores: (old modulo 999) + 1.
    static int NextFlag(double flag);
    // Whether a batch of `action` (confirm or cancel) takes a row: its sign-off status (when the
    // program has the field) is "N" and its code is "N" or empty for confirming, "Y" for cancelling.
    static bool TakesRow(TConfirmAction action, std::string_view code, bool hasSignoffStatus,
                         std::string_view signoffStatus);
};

} // namespace corvane
