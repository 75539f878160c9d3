/*
 * Works out the confirmation commands for the current document from its confirm code (blank or N
 * open, U refused, Y confirmed, V voided), the user's flags and the host mask. It also supports
 * batch confirmation with the row filter, the cycling flag value and the text that reports a
 * batch's result. Nothing here touches a window, so each code and right can be checked on its own.
 */
#include "module/windows/ConfirmRules.h"

#include "platform/sys/SysUtils.h"

#include <cmath>
#include <cstdio>

namespace corvane {

bool TConfirmRules::IsUnconfirmed(std::string_view code) { return code.empty() || code == "N"; }

TConfirmStates TConfirmRules::Evaluate(const TConfirmInputs& in) {
    TConfirmStates states;
    // Outside browsing, or without a confirm field, the default-constructed states come back
    // unchanged.
    if (!in.Browsing || !in.HasConfirmField) {
        return states;
    }
    const std::string code = Trim(in.Code);
    const bool open = IsUnconfirmed(code);
    const bool refused = code == "U";
    const bool confirmed = code == "Y";
    const bool voided = code == "V";
    states.Locked = refused || confirmed || voided;
    states.Stamp = confirmed ? TConfirmStamp::Confirmed
                   : voided  ? TConfirmStamp::Voided
                   : refused ? TConfirmStamp::Refused
                             : TConfirmStamp::None;

    // The Go commands below need only CanSend and the host bit, not the matching Can flag.
    const bool mayConfirm = in.Flags.CanConfirm && (in.Rights & rights_bit::Confirm);
    const bool mayUnconfirm = in.Flags.CanUnconfirm && (in.Rights & rights_bit::Unconfirm);
    const bool mayVoid = in.Flags.CanInvalidate && (in.Rights & rights_bit::Invalidate);
    const bool maySend = in.Flags.CanSend;
    // A refused document can be confirmed again or unconfirmed, a confirmed one only unconfirmed,
    // and only an open one voided.
    if (open || refused) {
        states.Confirm = mayConfirm;
        states.GoConfirm = maySend && (in.Rights & rights_bit::Confirm);
    }
    if (refused || confirmed) {
        states.Unconfirm = mayUnconfirm;
        states.GoUnconfirm = maySend && (in.Rights & rights_bit::Unconfirm);
    }
    if (open) {
        states.Invalid = mayVoid;
        states.GoInvalid = maySend && (in.Rights & rights_bit::Invalidate);
    }
    // A voided document is restored by the same command, which shows its check mark; without this a
    // voided document could never be taken back.
    if (voided) {
        states.Invalid = mayVoid;
        states.InvalidChecked = true;
    }

    // With a sign-off status, ConfirmErp on an open document needs status "3" and the confirm
    // right, on a confirmed one only status "0", and on a refused one it follows Confirm.
    if (in.HasSignoffStatus) {
        const std::string status = Trim(in.SignoffStatus);
        states.ConfirmErpCancels = confirmed;
        if (open) {
            states.ConfirmErp = status == "3" && mayConfirm;
            states.UpdateConfirm = status == "3";
        } else if (confirmed) {
            states.ConfirmErp = status == "0";
        } else if (refused) {
            states.ConfirmErp = states.Confirm;
            states.UpdateConfirm = status != "0";
        }
    }
    return states;
}

int TConfirmRules::NextFlag(double flag) {
    // Non-finite flags count as 0 and any fraction is cut; for non-negative flags the result runs
    // 1 to 999, e.g. 998 gives 999 and 999 gives 1.
    const long long whole = std::isfinite(flag) ? static_cast<long long>(flag) : 0;
    return static_cast<int>(whole % 999) + 1;
}

bool TConfirmRules::TakesRow(TConfirmAction action, std::string_view code, bool hasSignoffStatus,
                             std::string_view signoffStatus) {
    // Any sign-off status other than "N" keeps the row out of either action.
    if (hasSignoffStatus && Trim(std::string(signoffStatus)) != "N") {
        return false;
    }
    const std::string trimmed = Trim(std::string(code));
    // An empty code is a document not confirmed yet, as everywhere else.
    return action == caConfirm ? IsUnconfirmed(trimmed) : action == caCancel && trimmed == "Y";
}

std::string TConfirmBatchResult::FailedList() const {
    std::string list;
    int count = 0;
    for (const Failure& failure : Failed) {
        // Anomalies are left out of the list, though Summary's counts still include them.
        if (failure.Anomaly) {
            continue;
        }
        std::string keys;
        for (const std::string& key : failure.Keys) {
            keys += (keys.empty() ? "" : "-") + key;
        }
        list += keys + ",";
        // A line break follows every fifth entry, and the last comma is dropped afterwards; e.g.
        // keys A, B, C give "A,B,C".
        if (++count % 5 == 0) {
            list += "\r\n";
        }
    }
    const size_t comma = list.rfind(',');
    if (comma != std::string::npos) {
        list.erase(comma, 1);
    }
    return list;
}

namespace {

// Formats the counts (and the list) into a summary text with "%d" and "%s" in order.
std::string FillSummary(std::string_view format, const std::vector<int>& counts, const std::string& list) {
    std::string text;
    size_t count = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 's')) {
            // A %d past the last count writes nothing, and each %s writes the whole list; any
            // other % sequence is copied as it stands.
            text += format[i + 1] == 'd' ? (count < counts.size() ? std::to_string(counts[count++]) : std::string())
                                         : list;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

} // namespace

std::string TConfirmBatchResult::Summary(std::string_view withFailures, std::string_view withoutFailures) const {
    // The %d markers of a format take these in this order: Total, Successes, Anomalies, Failures.
    const std::vector<int> counts{Total, Successes, Anomalies, Failures};
    if (Failures > 0) {
        // The leading space parts the list from the text before the format's %s.
        return FillSummary(withFailures, counts, " " + FailedList());
    }
    return FillSummary(withoutFailures, counts, std::string());
}

} // namespace corvane
