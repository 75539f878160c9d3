/*
 * Converts Chinese text between simplified and traditional forms. OpenCC maps the text first, then
 * Fit checks each resulting character against the target code page. For a character the page
 * lacks, Fit tries the Taiwan-standard form, the plain form and the source character in turn. The
 * GB and BIG5 entry points decode the 8-bit text to UTF-8 through codepage, run the same path,
 * turn characters with no form into "?" and encode the result. Every TTranslator shares one
 * Library, built by the first constructor and kept while any translator holds it; code-page
 * answers are cached per character in two process-wide Repertoires, and chosen forms in the
 * Library.
 */
#include "platform/suite/Translator.h"

#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"

#include <opencc/opencc.h>

#include <map>
#include <mutex>
#include <vector>

namespace corvane {
namespace {

// One OpenCC configuration, opened once per process and shared by every translator.
class OpenCC {
public:
    // opencc_open signals failure with the handle value -1, which IsOpen tests; the destructor
    // closes only a handle that opened.
    explicit OpenCC(const char* config) : m_handle(opencc_open(config)) {}
    ~OpenCC() {
        if (IsOpen()) {
            opencc_close(m_handle);
        }
    }
    OpenCC(const OpenCC&) = delete;
    OpenCC& operator=(const OpenCC&) = delete;

    bool IsOpen() const { return m_handle != reinterpret_cast<opencc_t>(-1); }

    // Conversions on one handle are serialized by m_lock, so one OpenCC can serve every thread. An
    // empty text returns at once, and when the library answers null the input comes back
    // unconverted.
    std::string Convert(std::string_view utf8) const {
        if (utf8.empty()) {
            return {};
        }
        std::lock_guard guard(m_lock);
        char* converted = opencc_convert_utf8(m_handle, utf8.data(), utf8.size());
        if (!converted) {
            return std::string(utf8);
        }
        // The library's buffer is copied into the result before being released with the library's
        // own free function.
        std::string result(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

private:
    opencc_t m_handle;
    mutable std::mutex m_lock;
};

// The lead byte sets the length: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF three, 0xF0
// and up four; each continuation byte adds its low six bits. A sequence cut off by the end of the
// text adds U+FFFD and ends decoding.
std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        if (i + length > utf8.size()) {
            out.push_back(U'\xFFFD');
            break;
        }
        for (size_t k = 1; k < length; ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

// For example U+4E2D, below 0x10000, becomes the three bytes E4 B8 AD: 0xE0|0x4, 0x80|0x38 and
// 0x80|0x2D.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    // Three bytes per character covers every BMP character; longer characters simply grow the
    // string.
    out.reserve(text.size() * 3);
    for (char32_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

// The single character of a UTF-8 text; 0 when it holds none or more than one.
char32_t SingleCharacter(std::string_view utf8) {
    // A conversion that yields a phrase of several characters gives 0 here, so it is never taken
    // as the form of one character.
    const std::u32string chars = DecodeUtf8(utf8);
    return chars.size() == 1 ? chars.front() : 0;
}

// What code pages 936 and 950 hold, learnt character by character. The
// user-defined range of the extended BIG5 mapping (U+A000 to U+C13F) is asked
// each time, since the mapping comes and goes with the module.
class Repertoire {
public:
    // m_known holds one byte per BMP code point, all kUnknown at first, and is filled in as
    // characters are asked.
    explicit Repertoire(std::string codePage) : m_codePage(std::move(codePage)), m_known(0x10000, kUnknown) {}

    bool Holds(char32_t c) {
        if (c < 0x80) {
            return true;
        }
        // Characters at or above U+10000 and those in the user-defined BIG5 range are never
        // cached, so the code page is asked for them every time.
        const bool cacheable = c < 0x10000 && (c < 0xA000 || c > 0xC13F);
        if (cacheable) {
            std::lock_guard guard(m_lock);
            if (m_known[c] != kUnknown) {
                return m_known[c] == kYes;
            }
        }
        std::string utf8;
        AppendUtf8(utf8, c);
        // A single character the page lacks converts to exactly "?". The character '?' itself is
        // below 0x80 and answered earlier, so it is never misread as missing.
        const bool holds = codepage::FromUtf8(utf8, m_codePage) != "?";
        // The lock is not held during the conversion, so threads asking about different characters
        // do not wait on each other.
        if (cacheable) {
            std::lock_guard guard(m_lock);
            m_known[c] = holds ? kYes : kNo;
        }
        return holds;
    }

private:
    static constexpr unsigned char kUnknown = 0;
    static constexpr unsigned char kYes = 1;
    static constexpr unsigned char kNo = 2;
    std::string m_codePage;
    std::mutex m_lock;
    std::vector<unsigned char> m_known;
};

Repertoire& RepertoireOf(std::string_view codePage) {
    static Repertoire gb("936");
    static Repertoire big5("950");
    // Any code page other than "950" is answered from the 936 repertoire.
    return codePage == "950" ? big5 : gb;
}

} // namespace

bool CodePageHolds(std::string_view codePage, char32_t c) { return RepertoireOf(codePage).Holds(c); }

struct TTranslator::Library {
    // By phrases, with the Taiwan-standard forms.
    OpenCC ToTraditional{"s2tw.json"};
    OpenCC ToSimplified{"tw2s.json"};

    bool IsOpen() const { return ToTraditional.IsOpen() && ToSimplified.IsOpen(); }

    // The plain forms, the second choice of a character; opened when first
    // needed, since a text rarely needs them and opening takes a while.
    const OpenCC& PlainTraditional() {
        // call_once opens both plain handles together, whichever accessor runs first. Neither
        // handle is checked here, so Form tests plain.IsOpen() before converting with it.
        std::call_once(m_plainOpened, [this] { OpenPlain(); });
        return *m_plainTraditional;
    }
    const OpenCC& PlainSimplified() {
        std::call_once(m_plainOpened, [this] { OpenPlain(); });
        return *m_plainSimplified;
    }

    // The first form of `c` the code page holds: the Taiwan-standard one, the plain one, `c` itself.
    char32_t Form(char32_t c, const OpenCC& preferred, const OpenCC& plain, std::string_view codePage) {
        if (c < 0x80) {
            return c;
        }
        {
            std::lock_guard guard(m_formsLock);
            // The cache key includes the preferred handle's address, so the traditional and
            // simplified choices for the same character do not collide.
            if (auto it = m_forms.find({&preferred, c}); it != m_forms.end()) {
                return it->second;
            }
        }
        std::string utf8;
        AppendUtf8(utf8, c);
        // chosen stays 0 when no candidate, not even c, is in the code page, and that 0 is cached
        // too.
        char32_t chosen = 0;
        // A candidate of 0 stands for a conversion that gave no single character, and it is
        // skipped.
        for (char32_t candidate : {SingleCharacter(preferred.Convert(utf8)),
                                   plain.IsOpen() ? SingleCharacter(plain.Convert(utf8)) : U'\0', c}) {
            if (candidate && CodePageHolds(codePage, candidate)) {
                chosen = candidate;
                break;
            }
        }
        // Two threads that miss on the same key both compute the form; the later store replaces
        // the earlier one.
        std::lock_guard guard(m_formsLock);
        m_forms[{&preferred, c}] = chosen;
        return chosen;
    }

    char32_t TraditionalForm(char32_t c) { return Form(c, ToTraditional, PlainTraditional(), "950"); }
    char32_t SimplifiedForm(char32_t c) { return Form(c, ToSimplified, PlainSimplified(), "936"); }

    // The converted text with every character the code page lacks replaced by
    // another form of its source character; a character without any form
    // becomes `missing`, or stays as converted when `missing` is 0.
    std::string Fit(std::string_view source, std::string converted, std::string_view codePage, bool toTraditional,
                    char32_t missing) {
        // When every converted character is in the code page, the OpenCC text is returned
        // untouched.
        std::u32string chars = DecodeUtf8(converted);
        bool fits = true;
        for (char32_t c : chars) {
            if (!CodePageHolds(codePage, c)) {
                fits = false;
                break;
            }
        }
        if (fits) {
            return converted;
        }
        const std::u32string sources = DecodeUtf8(source);
        // The conversion keeps the number of characters; should it not, each character is taken on its own.
        const bool aligned = sources.size() == chars.size();
        if (!aligned) {
            chars = sources;
        }
        for (size_t i = 0; i < chars.size(); ++i) {
            if (aligned && CodePageHolds(codePage, chars[i])) {
                continue;
            }
            // The form is looked up from the source character, not the converted one, so a
            // replacement is another form of the character that was given.
            const char32_t form = toTraditional ? TraditionalForm(sources[i]) : SimplifiedForm(sources[i]);
            if (form) {
                chars[i] = form;
            } else if (missing) {
                chars[i] = missing;
            }
        }
        return EncodeUtf8(chars);
    }

private:
    void OpenPlain() {
        // A failed open here leaves an object whose IsOpen is false rather than a null pointer,
        // which is what Form checks.
        m_plainTraditional = std::make_unique<OpenCC>("s2t.json");
        m_plainSimplified = std::make_unique<OpenCC>("t2s.json");
    }

    std::once_flag m_plainOpened;
    std::unique_ptr<OpenCC> m_plainTraditional;
    std::unique_ptr<OpenCC> m_plainSimplified;
    std::mutex m_formsLock;
    std::map<std::pair<const OpenCC*, char32_t>, char32_t> m_forms;
};

// The weak_ptr lets the Library close when the last translator goes and be reopened by the next
// constructor. The mutex keeps two constructors from building two Libraries.
TTranslator::TTranslator() {
    static std::weak_ptr<Library> shared;
    static std::mutex lock;
    std::lock_guard guard(lock);
    m_library = shared.lock();
    if (!m_library) {
        auto library = std::make_shared<Library>();
        // A Library whose phrase handles failed is dropped before it is shared, so no translator
        // holds it and the next constructor tries again.
        if (!library->IsOpen()) {
            throw Exception("Load Library " + std::string(kConversionLibrary) + " Error!");
        }
        m_library = library;
        shared = library;
    }
}

TTranslator::~TTranslator() = default;

char32_t TTranslator::TraditionalForm(char32_t simplified) const { return m_library->TraditionalForm(simplified); }

char32_t TTranslator::SimplifiedForm(char32_t traditional) const { return m_library->SimplifiedForm(traditional); }

std::string TTranslator::SimplifiedToTraditional(std::string_view utf8) const {
    // The UTF-8 entry points pass missing 0, so characters with no form in the target page are
    // kept and no "?" is added.
    return m_library->Fit(utf8, m_library->ToTraditional.Convert(utf8), "950", true, 0);
}

std::string TTranslator::TraditionalToSimplified(std::string_view utf8) const {
    return m_library->Fit(utf8, m_library->ToSimplified.Convert(utf8), "936", false, 0);
}

std::string TTranslator::GBtoBIG5(std::string_view text) const {
    // Empty input returns at once without touching the code-page converters.
    if (text.empty()) {
        return {};
    }
    // The 8-bit text is decoded through UTF-8 so that OpenCC can read it. After fitting with '?'
    // for characters without a form, FromUtf8 encodes the result for the target page.
    const std::string utf8 = codepage::ToUtf8(text, "936");
    return codepage::FromUtf8(m_library->Fit(utf8, m_library->ToTraditional.Convert(utf8), "950", true, U'?'), "950");
}

std::string TTranslator::BIG5toGB(std::string_view text) const {
    if (text.empty()) {
        return {};
    }
    const std::string utf8 = codepage::ToUtf8(text, "950");
    return codepage::FromUtf8(m_library->Fit(utf8, m_library->ToSimplified.Convert(utf8), "936", false, U'?'), "936");
}

} // namespace corvane
