/*
 * Keeps a program's sign-off rules as two parallel lists: the document types, and their nine texts
 * joined with kSeparator. Load fills them from rows of the statements LegacySql or NewerSql build;
 * both select a type and nine columns. Find picks the rule for a type and splits its texts back
 * out. CanSendAction checks one action against those texts and the document's state, and Commands
 * folds its answers into the command enabling; CommandsWithoutRules refuses every answer instead.
 * Load and Add append, so Clear or MarkUnread must come before a reload.
 */
#include "module/windows/SignoffRules.h"

#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <algorithm>

namespace corvane {

namespace {

// Exact, case-sensitive match, which is why confirming lists "y" beside "Y".
bool OneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::string TSignoffRules::LegacySql(std::string_view programID) {
    return " SELECT MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008  FROM $$ADMMQ AS ADMMQ  LEFT JOIN "
           "$$ADMMR AS ADMMR ON (MQ001=MR001 AND MQ002=MR002)  WHERE MQ001= '" +
           std::string(programID) + "' order by MQ002";
}

std::string_view TSignoffRules::LegacyFields() { return "MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008"; }

std::string TSignoffRules::NewerSql(std::string_view programID) {
    // The placeholders line the newer columns up with the legacy ones. MC006 lands in position 0,
    // MC007 in 6 and MC008 in 7. The fixed 'N' in position 8 means restore never goes through
    // sign-off with these tables.
    return " SELECT MC002, MC006, '' AAA, '' MD003, '' MD005, '' MD004,'' BBB, MC007, MC008, 'N' CCC  FROM $$WDSMC  "
           "WHERE MC001 = " +
           QuotedSql(programID) + " ORDER BY MC002 ";
}

std::string_view TSignoffRules::NewerFields() { return "MC002,MC006,AAA,MD003,MD005,MD004,BBB,MC007,MC008,CCC"; }

void TSignoffRules::Clear() {
    m_keys.clear();
    m_values.clear();
    m_unread = false;
}

void TSignoffRules::Load(const Variant& rows) {
    if (!rows.IsArray()) {
        return;
    }
    for (int r = rows.LowBound(); r <= rows.HighBound(); ++r) {
        const Variant& row = rows.At(r);
        // Rows that are not arrays or are empty are skipped; element 0 is the type.
        if (!row.IsArray() || row.Length() < 1) {
            continue;
        }
        std::vector<std::string> texts;
        // Always nine texts: a row of four elements gives texts 1..3 followed by six empty ones.
        for (int i = 1; i <= 9; ++i) {
            texts.push_back(i < row.Length() ? VarToStr(row.At(row.LowBound() + i)) : std::string());
        }
        Add(VarToStr(row.At(row.LowBound())), texts);
    }
}

void TSignoffRules::Add(const std::string& type, const std::vector<std::string>& texts) {
    std::string value;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Nine texts are joined with eight separators; Find splits them back at the same
        // character.
        value += (i ? std::string(1, kSeparator) : std::string()) + texts[i];
    }
    m_keys.push_back(type);
    m_values.push_back(value);
}

bool TSignoffRules::ButtonVisible(const TSignoffSwitches& switches) {
    // Needs sign-off switched on and a status field. After that, the newer tables suffice;
    // otherwise both flow settings must be non-empty.
    return switches.On && switches.HasStatusField &&
           (switches.NewerTables || (!switches.FlowSettingA.empty() && !switches.FlowSettingB.empty()));
}

std::optional<std::vector<std::string>> TSignoffRules::Find(const std::string& type,
                                                            const TSignoffSwitches& switches) const {
    long found = -1;
    // The "****" rule wins here: with keys {"A", "****"}, type "A" gets the "****" rule.
    if (switches.On && switches.NewerTables) {
        const auto all = std::find(m_keys.begin(), m_keys.end(), std::string(kAllTypes));
        const auto own = std::find(m_keys.begin(), m_keys.end(), type);
        const auto pick = all != m_keys.end() ? all : own;
        found = pick != m_keys.end() ? pick - m_keys.begin() : -1;
    } else {
        // The keys come in the statement's order (by type): a binary search finds the type, else "****".
        // A database that orders by another collation leaves the list unsorted for the search: the key
        // is then looked for one by one.
        for (const std::string& wanted : {type, std::string(kAllTypes)}) {
            // The own type is tried before "****". The binary search needs the keys sorted, and
            // the linear find covers a list that is not.
            auto at = std::lower_bound(m_keys.begin(), m_keys.end(), wanted);
            if (at == m_keys.end() || *at != wanted) {
                at = std::find(m_keys.begin(), m_keys.end(), wanted);
            }
            if (at != m_keys.end()) {
                found = at - m_keys.begin();
                break;
            }
        }
    }
    if (found < 0) {
        return std::nullopt;
    }
    std::vector<std::string> texts = SplitText(m_values[static_cast<size_t>(found)], std::string(1, kSeparator));
    // Pads missing trailing texts with "" and drops extras, so positions 0..8 always exist for
    // CanSendAction.
    texts.resize(9);
    return texts;
}

bool TSignoffRules::CanSendAction(int action, bool buttonVisible, const std::string& type,
                                  const TSignoffSwitches& switches, const std::string& confirmCode,
                                  const std::string& status, std::string& autoSendMode) const {
    // Returning here, or when no rule is found, leaves `autoSendMode` as the caller passed it.
    if (!buttonVisible || m_keys.empty()) {
        return false;
    }
    const std::optional<std::vector<std::string>> rule = Find(type, switches);
    if (!rule) {
        return false;
    }
    autoSendMode.clear();
    const std::vector<std::string>& r = *rule;
    const std::string state = Trim(status);
    // An empty code is a document not confirmed yet, as everywhere else in the window.
    std::string code = Trim(confirmCode);
    if (code.empty()) {
        code = "N";
    }
    switch (action) {
    case 3:
        // Example: rule position 0 "C", status "2", confirmation code "" (read as "N") give true,
        // and autoSendMode becomes "C".
        if (OneOf(r[0], {"Y", "C", "y"}) && OneOf(state, {"0", "2", "N"}) && code == "N") {
            autoSendMode = r[0];
            return true;
        }
        return false;
    case 2:
        // Cancelling needs a confirmed document ("Y"), voiding one that is not confirmed ("N"),
        // and restoring a voided one ("V").
        return r[6] == "Y" && OneOf(state, {"0", "3", "N"}) && code == "Y";
    case 1:
        return r[7] == "Y" && OneOf(state, {"0", "2", "N"}) && code == "N";
    case 0:
        return r[8] == "Y" && OneOf(state, {"0", "N"}) && code == "V";
    default:
        return false;
    }
}

TSignoffCommands TSignoffRules::CommandsWithoutRules(bool buttonVisible, bool hasStatusField, bool firstEnabled,
                                                     const std::string& status, const TSignoffCommands& before) {
    // The statuses lock as they always do; what the rules would have allowed is refused.
    TSignoffCommands after =
        Commands(buttonVisible, hasStatusField, firstEnabled, status, before, [](int) { return false; });
    // With every canSend refused, Commands would still pass the Direct flags through, so both are
    // cleared here as well. View keeps what Commands set.
    if (buttonVisible) {
        after.Go = {};
        after.Direct = {};
    }
    return after;
}

bool TSignoffRules::IsLocked(std::string_view status) { return OneOf(Trim(status), {"1", "4", "5", "6", "S"}); }

TSignoffCommands TSignoffRules::Commands(bool buttonVisible, bool hasStatusField, bool firstEnabled,
                                         const std::string& status, const TSignoffCommands& before,
                                         const std::function<bool(int)>& canSend) {
    TSignoffCommands after = before;
    // Wendril and LockEdit are recomputed on every call; all other flags start from `before`.
    after.Wendril = buttonVisible && firstEnabled;
    after.LockEdit = false;
    if (!buttonVisible || !hasStatusField) {
        // Without the button or a status field, View, Go and Direct are kept as `before` had them.
        return after;
    }
    after.View = true;
    const std::string state = Trim(status);
    if (OneOf(state, {"0", "2", "3"})) {
        for (size_t i = 0; i < kCommandActions.size(); ++i) {
            // Example: before.Go[0] true and canSend(3) true make Go[0] true and Direct[0] false,
            // so confirming only goes through sign-off.
            after.Go[i] = before.Go[i] && canSend(kCommandActions[i]);
            // What goes through sign-off is not done directly.
            after.Direct[i] = before.Direct[i] && !after.Go[i];
        }
    } else if (IsLocked(state)) {
        after.Go = {};
        after.Direct = {};
        after.LockEdit = true;
    } else {
        // Any other status, the empty one included, hides the history and disables sign-off but
        // leaves the direct commands as they were.
        after.Go = {};
        after.View = false;
    }
    return after;
}

} // namespace corvane
