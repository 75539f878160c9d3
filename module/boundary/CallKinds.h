// The window's call kinds: what a program window does when it is shown, as
// the controller sets them from the host's call mode (TDLLMTCtrller::
// TranslateCallKind). Kinds 2, 4 and 9 browse as kind 0 does.
#pragma once

namespace corvane::callkind {

inline constexpr int Normal = 0;
inline constexpr int Add = 1;          // a new record at once
inline constexpr int Edit = 3;         // the current record opened for editing
inline constexpr int Print = 5;        // printed at once, without preview
inline constexpr int AddForHost = 7;   // a new record from the host's values; closes after saving
inline constexpr int EditForHost = 8;  // edited with the host's values; closes after saving
inline constexpr int PlainShow = 10;   // without the layout rules, the user-defined field hints and F11
inline constexpr int ImportXml = 11;   // imports the documents of the host's XML text, then closes

} // namespace corvane::callkind
