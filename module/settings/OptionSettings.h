// The user's options as the options dialog edits them, read from and
// written to the host's user-define service through the broker. The input
// settings of all programs (focus page one, keep on add) and of this
// program (colour management, fuzzy input) are elements of their own
// settings documents; the number settings are one document for all programs.
#pragma once

#include "module/boundary/Brokers.h"
#include "module/data/NumberDisplay.h"
#include "module/settings/NumberFormats.h"

#include <string_view>

namespace corvane {

struct TOptionChoices {
    TInputSettings Input;
    TNumberSettings Number;
    friend bool operator==(const TOptionChoices&, const TOptionChoices&) = default;
};

// One flag of a settings document, read with this program's code: the element `key`
// below the document element `name`, true when its text is "True"; `defaultValue`
// on any failure or a missing element.
bool GetUserDefineFlag(TBrokers* broker, std::string_view name, std::string_view key, bool defaultValue);
// The four input settings with their defaults.
TInputSettings LoadInputSettings(TBrokers* broker);
// Writes the choices that differ from `before`: keep on add and focus page one for all
// programs, colour management and fuzzy input for this program, and the whole number
// document for all programs when any number flag changed. Answers of the host are not
// shown and errors are ignored.
void SaveOptionChoices(TBrokers* broker, const TOptionChoices& before, const TOptionChoices& after);

} // namespace corvane
