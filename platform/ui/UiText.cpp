/*
 * Converts between 8-bit text in one process-wide code page and QString. Text whose every
 * character is below 0x80 takes a direct Latin-1 path; anything else goes through the codepage
 * conversion for UiCodePage.
 */
#include "platform/ui/UiText.h"

#include "platform/sys/CodePage.h"

#include <algorithm>

namespace corvane::ui {

namespace {
std::string& CodePageSetting() {
    // Function-local static, initialised on first use, so the setting exists before any caller
    // reads it.
    static std::string page = "936";
    return page;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

const std::string& UiCodePage() { return CodePageSetting(); }

void SetUiCodePage(std::string codePage) {
    // An unknown code page name is not stored; the setting falls back to "936" instead.
    CodePageSetting() = codepage::IsKnownCodePage(codePage) ? std::move(codePage) : std::string("936");
}

// Grids convert every visible cell on each paint; plain ASCII skips iconv.
QString ToQString(std::string_view text) {
    if (IsAscii(text)) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    return QString::fromStdString(codepage::ToUtf8(text, UiCodePage()));
}

std::string FromQString(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        // This mirrors IsAscii on the QString side: any character at or above 0x80 sends the whole
        // text through code page conversion.
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return text.toLatin1().toStdString();
    }
    return codepage::FromUtf8(text.toStdString(), UiCodePage());
}

} // namespace corvane::ui
