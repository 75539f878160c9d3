// Text at the widget boundary. Inside the program text is 8-bit in the user
// interface code page ("936", "950" or "437"); widgets hold QString. These
// two functions are the only crossing point, so the code page is named once.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace corvane::ui {

// The code page of 8-bit texts shown in widgets; "936" until set.
const std::string& UiCodePage();
void SetUiCodePage(std::string codePage);

QString ToQString(std::string_view text);
std::string FromQString(const QString& text);

} // namespace corvane::ui
