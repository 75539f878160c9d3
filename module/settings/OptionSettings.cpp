/*
 * Reads and writes the options dialog's settings through the broker's host user-define calls.
 * GetUserDefineFlag fetches one settings document for this program and pulls a single flag out of
 * it. LoadInputSettings gathers the four input flags, each with its default. SaveOptionChoices
 * compares two sets of choices and writes only the fields that differ, each through SetUserDefine,
 * which swallows failures.
 */
#include "module/settings/OptionSettings.h"

#include "contracts/HostContract.h"

namespace corvane {

namespace {

// Writes one value under the given program code, with the company and user taken from the broker.
// Any std::exception is swallowed, so the caller never learns of a failed write.
void SetUserDefine(TBrokers* broker, std::string_view program, std::string keyPath, std::string value) {
    try {
        broker->CallCounter(contract::host::SetUserDefine,
                            VarArrayOf({broker->CompanyID, broker->UserID, std::string(program),
                                        std::move(keyPath), std::move(value)}));
    } catch (const std::exception&) {
        // A setting that could not be written keeps its old value; the dialog says nothing.
    }
}

// Joins document and element into a key path; for example, name "A" and key "B" give "A/B".
std::string KeyPath(std::string_view name, std::string_view key) {
    return std::string(name) + "/" + std::string(key);
}

} // namespace

bool GetUserDefineFlag(TBrokers* broker, std::string_view name, std::string_view key, bool defaultValue) {
    if (broker == nullptr) {
        return defaultValue;
    }
    try {
        const Variant answer = broker->CallCounter(
            contract::host::GetUserDefine,
            VarArrayOf({broker->CompanyID, broker->UserID, broker->ProgramID, std::string(name)}));
        // The whole answer is read as text, and ReadSettingFlag picks the element out of it. A
        // null broker or any thrown std::exception falls back to defaultValue.
        return ReadSettingFlag(VarToStr(answer), key, defaultValue);
    } catch (const std::exception&) {
        return defaultValue;
    }
}

TInputSettings LoadInputSettings(TBrokers* broker) {
    TInputSettings settings;
    // These defaults (true, true, false, true) match the states the dialog's boxes start with in
    // its constructor.
    settings.FocusPageOne = GetUserDefineFlag(broker, kFocusPageOneName, kFocusPageOneKey, true);
    settings.KeepOnAdd = GetUserDefineFlag(broker, kKeepOnAddName, kKeepOnAddKey, true);
    settings.ColorManage = GetUserDefineFlag(broker, kColorManageName, kColorManageKey, false);
    settings.FastInput = GetUserDefineFlag(broker, kFastInputName, kFastInputKey, true);
    return settings;
}

void SaveOptionChoices(TBrokers* broker, const TOptionChoices& before, const TOptionChoices& after) {
    if (broker == nullptr) {
        return;
    }
    if (after.Input.KeepOnAdd != before.Input.KeepOnAdd) {
        SetUserDefine(broker, kAllProgramsCode, KeyPath(kKeepOnAddName, kKeepOnAddKey),
                      BoolText(after.Input.KeepOnAdd));
    }
    if (after.Input.FocusPageOne != before.Input.FocusPageOne) {
        SetUserDefine(broker, kAllProgramsCode, KeyPath(kFocusPageOneName, kFocusPageOneKey),
                      BoolText(after.Input.FocusPageOne));
    }
    if (after.Input.ColorManage != before.Input.ColorManage) {
        SetUserDefine(broker, broker->ProgramID, KeyPath(kColorManageName, kColorManageKey),
                      BoolText(after.Input.ColorManage));
    }
    if (after.Input.FastInput != before.Input.FastInput) {
        SetUserDefine(broker, broker->ProgramID, KeyPath(kFastInputName, kFastInputKey),
                      BoolText(after.Input.FastInput));
    }
    // The number settings are written as one whole document under the key path "." whenever any of
    // their fields differ, not field by field.
    if (!(after.Number == before.Number)) {
        SetUserDefine(broker, kAllProgramsCode, ".", NumberSettingsXml(after.Number));
    }
}

} // namespace corvane
