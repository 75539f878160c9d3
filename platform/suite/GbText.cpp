/*
 * Converts a UTF-8 text to code page 936 through codepage::FromUtf8.
 */
#include "platform/suite/GbText.h"

#include "platform/sys/CodePage.h"

namespace corvane {

std::string GbText(std::string_view utf8) { return codepage::FromUtf8(utf8, "936"); }

} // namespace corvane
