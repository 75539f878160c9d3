// The sign-off rules of a program, without a window: the rule table read
// from the legacy tables (ADMMQ with ADMMR) or the newer one (WDSMC), one
// entry per document type or "****" for every type, each holding nine texts;
// which rule a document type follows; whether an action (confirm, cancel
// the confirmation, void, restore) goes through sign-off for a document's
// confirmation code and sign-off status; and the states of the sign-off
// commands and of the direct commands they take over. Rules that could not be
// read refuse: while the button shows, every command they govern (direct or
// through sign-off) is disabled.
#pragma once

#include "platform/variant/Variant.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The program parameters and settings that switch sign-off on.
struct TSignoffSwitches {
    bool On = false;          // "SYS060" is "Y"
    bool NewerTables = false; // "SYS174" is "Y"
    bool HasStatusField = false;
    std::string FlowSettingA;
    std::string FlowSettingB;
};

// The enabling of the sign-off commands before and after UpdateSignoffCommands. Index 0 is confirm
// (action 3), 1 cancel the confirmation (action 2), 2 void (action 1).
struct TSignoffCommands {
    bool Wendril = false; // btnWendril
    bool View = false;    // miViewWendril
    std::array<bool, 3> Go{};
    std::array<bool, 3> Direct{};
    bool LockEdit = false; // Edit and Delete are disabled too
};

class TSignoffRules {
public:
    // The separator of the nine texts of one rule.
    static constexpr char kSeparator = '\x03';
    static constexpr std::string_view kAllTypes = "****";
    // The actions in the order of TSignoffCommands: confirm, cancel, void.
    static constexpr std::array<int, 3> kCommandActions{3, 2, 1};

    // The statement and its field list that read the rules of a program.
    static std::string LegacySql(std::string_view programID);
    static std::string_view LegacyFields();
    static std::string NewerSql(std::string_view programID);
    static std::string_view NewerFields();

    void Clear();
    // Takes the rows the statement answered (each [type, nine texts]), in their order.
    void Load(const Variant& rows);
    // The statement failed: nothing is known of the rules until they are read again.
    void MarkUnread() {
        Clear();
        m_unread = true;
    }
    bool Unread() const { return m_unread; }
    void Add(const std::string& type, const std::vector<std::string>& texts);
    const std::vector<std::string>& Keys() const { return m_keys; }
    const std::vector<std::string>& Values() const { return m_values; }
    bool Empty() const { return m_keys.empty(); }

    // Whether btnWendril shows.
    static bool ButtonVisible(const TSignoffSwitches& switches);
    // The nine texts of the rule a document type follows, or nothing. With the newer tables under
    // sign-off the rule for every type wins over the type's own; otherwise the type's own rule wins.
    std::optional<std::vector<std::string>> Find(const std::string& type, const TSignoffSwitches& switches) const;

    // Whether `action` (0 restore, 1 void, 2 cancel, 3 confirm) of a document goes through sign-off.
    // `autoSendMode` receives position 0 of the rule when confirming is allowed, is cleared otherwise
    // (and left alone when no rule applies at all).
    bool CanSendAction(int action, bool buttonVisible, const std::string& type, const TSignoffSwitches& switches,
                       const std::string& confirmCode, const std::string& status, std::string& autoSendMode) const;
    // A rule's position 0 that sends a new document as soon as it is saved.
    static bool SendsAfterSave(std::string_view autoSendMode) { return autoSendMode == "Y" || autoSendMode == "C"; }

    // The commands for the document's sign-off status: `before` holds the enabling the confirmation
    // commands left; `canSend` answers for an action.
    static TSignoffCommands Commands(bool buttonVisible, bool hasStatusField, bool firstEnabled,
                                     const std::string& status, const TSignoffCommands& before,
                                     const std::function<bool(int)>& canSend);
    // The commands while the rules are unread: nothing they govern may be done, directly or through
    // sign-off; the history stays viewable.
    static TSignoffCommands CommandsWithoutRules(bool buttonVisible, bool hasStatusField, bool firstEnabled,
                                                 const std::string& status, const TSignoffCommands& before);
    // A status under which the document is in the workflow and nothing may change it.
    static bool IsLocked(std::string_view status);

private:
    std::vector<std::string> m_keys;
    std::vector<std::string> m_values;
    bool m_unread = false;
};

} // namespace corvane
