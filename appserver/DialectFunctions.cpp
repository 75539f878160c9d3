/*
 * Gives SQLite connections the dialect's RPAD, LPAD and SUBSTRING, and holds the SQL that defines
 * matching functions on PostgreSQL. The pad functions turn UTF-8 into the database code page,
 * count widths in that page's bytes, then turn the result back into UTF-8. SUBSTRING counts UTF-8
 * characters instead. Each SQLite function reads the code page through the user data pointer given
 * at registration, so that string must stay alive while the connection can call them.
 */
#include "appserver/DialectFunctions.h"

#include "platform/sys/CodePage.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

namespace corvane::server {
namespace {

int64_t LengthLimit(sqlite3_context* context) {
    // Passing -1 reads the connection's current length limit without changing it.
    return sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
}

const std::string& ContextCodePage(sqlite3_context* context) {
    // The user data is the code-page string passed to RegisterDialectFunctions.
    return *static_cast<const std::string*>(sqlite3_user_data(context));
}

std::string ValueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // A null value gives an empty text; the byte count keeps any embedded zero bytes.
    return text ? std::string(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string();
}

// The width of the character at `i` of code-page text: 2 for the lead byte of a double-byte character.
size_t CharWidth(const std::string& text, size_t i, bool doubleByte) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte that is the text's last byte counts as one, so a width never reaches past the
    // end.
    return doubleByte && c >= 0x81 && c <= 0xFE && i + 1 < text.size() ? 2 : 1;
}

// The leading whole characters of `text` that fit in `width` bytes.
std::string Fit(const std::string& text, size_t width, bool doubleByte) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + CharWidth(text, end, doubleByte);
        // With a double-byte page, text "a" plus one two-byte character fitted into width 2 gives
        // "a": the two-byte character would end at 3.
        if (next > width) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

// RPAD and LPAD count widths in bytes of the database code page, as the
// fixed-width key texts of the suite do (a Chinese character takes two),
// and never cut a double-byte character in half: the gap is filled instead.
void PadFunction(sqlite3_context* context, int argc, sqlite3_value** argv, bool right) {
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const int64_t requested = sqlite3_value_int64(argv[1]);
    // A width beyond SQLite's length limit fails as too big instead of building the string.
    if (requested > LengthLimit(context)) {
        sqlite3_result_error_toobig(context);
        return;
    }
    // A negative width becomes 0, which gives an empty result.
    const size_t width = static_cast<size_t>(std::max<int64_t>(0, requested));
    const std::string& codePage = ContextCodePage(context);
    // Only these two pages count a lead byte and its follower as one character; any other page
    // counts each byte as one.
    const bool doubleByte = codePage == "936" || codePage == "950";
    const std::string text = Fit(codepage::FromUtf8(ValueText(argv[0]), codePage), width, doubleByte);
    std::string fill = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL
                           ? codepage::FromUtf8(ValueText(argv[2]), codePage)
                           : std::string(" ");
    // An empty fill becomes a space; otherwise no piece could ever be added to the pad.
    if (fill.empty()) {
        fill.push_back(' ');
    }
    std::string pad;
    // Fit kept text within width, so this cannot underflow.
    const size_t gap = width - text.size();
    while (pad.size() < gap) {
        const std::string piece = Fit(fill, gap - pad.size(), doubleByte);
        if (piece.empty()) {
            break;
        }
        pad += piece;
    }
    pad.append(gap - pad.size(), ' ');
    const std::string result = codepage::ToUtf8(right ? text + pad : pad + text, codePage);
    // SQLITE_TRANSIENT makes SQLite copy the local string before it goes.
    sqlite3_result_text(context, result.c_str(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
}

void Rpad(sqlite3_context* context, int argc, sqlite3_value** argv) { PadFunction(context, argc, argv, true); }
void Lpad(sqlite3_context* context, int argc, sqlite3_value** argv) { PadFunction(context, argc, argv, false); }

// SUBSTRING(text, start, length) as the suite's dialect has it: characters
// from position `start` (the first is 1) up to position start + length - 1;
// positions before the first character count but give nothing, so
// SUBSTRING('abcdef', 0, 3) is 'ab'.
void Substring(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const auto bytes = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    const int64_t start = sqlite3_value_int64(argv[1]);
    // Without a length, the byte count is at least the number of characters, so everything from
    // start on is taken.
    const int64_t length = argc > 2 ? sqlite3_value_int64(argv[2]) : static_cast<int64_t>(bytes);
    if (length < 0) {
        sqlite3_result_error(context, "SUBSTRING: the length must not be negative", -1);
        return;
    }
    // The last position wanted, without overflow.
    const int64_t last = start > INT64_MAX - length ? INT64_MAX : start + length - 1;
    size_t from = bytes;
    size_t to = bytes;
    int64_t position = 1;
    // Walks one character per position, noting the byte offset where position max(start, 1) begins
    // and where position last + 1 (or the end) begins. Example: 'abcdef' with start 0 and length 3
    // has last = 2; from is 0 at position 1, to is 2 at position 3, giving 'ab'.
    for (size_t i = 0; i <= bytes; ++position) {
        if (position == std::max<int64_t>(start, 1)) {
            from = i;
        }
        if (position == last + 1 || i == bytes) {
            to = i;
            break;
        }
        // Step over one UTF-8 character.
        ++i;
        while (i < bytes && (text[i] & 0xC0) == 0x80) {
            ++i;
        }
    }
    // last < 1 is needed because a range ending before position 1 never meets last + 1 in the
    // walk, which would otherwise leave from 0 and to at the end. A start past the end leaves from
    // at bytes, which gives the empty result too.
    if (last < 1 || from >= to) {
        sqlite3_result_text(context, "", 0, SQLITE_STATIC);
        return;
    }
    sqlite3_result_text(context, reinterpret_cast<const char*>(text) + from, static_cast<int>(to - from),
                        SQLITE_TRANSIENT);
}

} // namespace

// An argument count of -1 lets each function take any number of arguments and check argc itself.
// SQLITE_DETERMINISTIC tells SQLite the same inputs give the same result. The const_cast only fits
// the void* that SQLite takes, and the functions only read the string.
void RegisterDialectFunctions(sqlite3* connection, const std::string* codePage) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    auto* data = const_cast<std::string*>(codePage);
    sqlite3_create_function(connection, "RPAD", -1, flags, data, &Rpad, nullptr, nullptr);
    sqlite3_create_function(connection, "LPAD", -1, flags, data, &Lpad, nullptr, nullptr);
    sqlite3_create_function(connection, "SUBSTRING", -1, flags, data, &Substring, nullptr, nullptr);
}

// Defines the same functions on PostgreSQL. corvane_width counts each non-ASCII character as two
// when the corvane.code_page setting is 936 or 950, taking 936 when the setting is unset.
// corvane_fit keeps the leading characters within a width, with a shortcut when the text is all
// single-width. corvane_pad refuses widths over 100000 with SQLSTATE 54000, repeats the whole fill
// as often as it fits, fits the rest, then fills what is left with spaces. rpad and lpad take two
// or three arguments, and iif and instr are defined as well.
const char* const kPostgresFunctionsSql = R"sql(
CREATE OR REPLACE FUNCTION public.corvane_width(t text) RETURNS integer LANGUAGE sql STABLE AS $f$
  SELECT CASE WHEN coalesce(current_setting('corvane.code_page', true), '936') IN ('936', '950')
              THEN length(t) + length(regexp_replace(t, '[\x01-\x7f]', '', 'g'))
              ELSE length(t) END
$f$;
CREATE OR REPLACE FUNCTION public.corvane_fit(t text, w bigint) RETURNS text LANGUAGE plpgsql STABLE AS $f$
DECLARE
  used bigint := 0;
  taken integer := 0;
  cw integer;
BEGIN
  IF w <= 0 THEN RETURN ''; END IF;
  IF public.corvane_width(t) = length(t) THEN RETURN left(t, least(w, 2147483647)::integer); END IF;
  FOR i IN 1 .. length(t) LOOP
    cw := CASE WHEN ascii(substr(t, i, 1)) < 128 THEN 1 ELSE 2 END;
    EXIT WHEN used + cw > w;
    used := used + cw;
    taken := i;
  END LOOP;
  RETURN left(t, taken);
END
$f$;
CREATE OR REPLACE FUNCTION public.corvane_pad(t text, n bigint, f text, on_right boolean) RETURNS text
LANGUAGE plpgsql STABLE AS $f$
DECLARE
  body text;
  fill text := coalesce(nullif(f, ''), ' ');
  fillWidth integer;
  gap bigint;
  rest bigint;
  piece text;
  pad text;
BEGIN
  IF t IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n > 100000 THEN RAISE EXCEPTION 'string or blob too big' USING ERRCODE = '54000'; END IF;
  body := public.corvane_fit(t, n);
  gap := greatest(n, 0) - public.corvane_width(body);
  fillWidth := public.corvane_width(fill);
  pad := repeat(fill, (gap / fillWidth)::integer);
  rest := gap - (gap / fillWidth) * fillWidth;
  LOOP
    piece := public.corvane_fit(fill, rest);
    EXIT WHEN piece = '';
    pad := pad || piece;
    rest := rest - public.corvane_width(piece);
  END LOOP;
  pad := pad || repeat(' ', rest::integer);
  RETURN CASE WHEN on_right THEN body || pad ELSE pad || body END;
END
$f$;
CREATE OR REPLACE FUNCTION public.rpad(text, integer) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, ' ', true) $f$;
CREATE OR REPLACE FUNCTION public.rpad(text, integer, text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, $3, true) $f$;
CREATE OR REPLACE FUNCTION public.lpad(text, integer) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, ' ', false) $f$;
CREATE OR REPLACE FUNCTION public.lpad(text, integer, text) RETURNS text LANGUAGE sql STABLE AS
  $f$ SELECT public.corvane_pad($1, $2, $3, false) $f$;
CREATE OR REPLACE FUNCTION public.iif(boolean, anyelement, anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE AS
  $f$ SELECT CASE WHEN $1 THEN $2 ELSE $3 END $f$;
CREATE OR REPLACE FUNCTION public.instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS
  $f$ SELECT strpos($1, $2) $f$;
)sql";

} // namespace corvane::server
