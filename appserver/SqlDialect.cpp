/*
 * Reads SQL through one tokenizer that splits the text as SQLite does, and builds four jobs on its
 * tokens. It rewrites another dialect's idioms for SQLite, checks client fragments and client SQL
 * before the server embeds or runs them, translates statements to PostgreSQL with numbered
 * parameters, and splits scripts. Every pass works on tokens rather than raw text, so quoted
 * texts, quoted names and comments are not mistaken for keywords. Joining the tokens' Text in
 * order gives back the input byte for byte, which the rewriters rely on when they erase or insert
 * tokens.
 */
#include "appserver/SqlDialect.h"

#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace corvane::server {
namespace {

// Text is the token's exact source. Unterminated marks a block comment or quote that ran to the
// end of the input.
struct Token {
    enum Kind { Space, Comment, Quoted, Word, Other } Type;
    std::string Text;
    bool Unterminated = false;
};

// Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 letter stays inside one word.
bool IsWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0x80;
}

// Splits SQL text the way SQLite reads it: blanks, comments, quoted texts
// and names, words and single characters.
std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const size_t start = i;
        Token token{Token::Other, {}};
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) {
                ++i;
            }
            token.Type = Token::Space;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // A line comment stops before the newline, which then becomes a blank token.
            while (i < sql.size() && sql[i] != '\n') {
                ++i;
            }
            token.Type = Token::Comment;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            // An unclosed block comment swallows the rest of the text and is flagged.
            const size_t end = sql.find("*/", i + 2);
            token.Unterminated = end == std::string_view::npos;
            i = token.Unterminated ? sql.size() : end + 2;
            token.Type = Token::Comment;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // Quotes close on the same character, and a doubled one stays inside, as in 'it''s'.
            // Square brackets close on ] and have no doubling.
            const char close = c == '[' ? ']' : c;
            ++i;
            token.Unterminated = true;
            while (i < sql.size()) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    token.Unterminated = false;
                    break;
                }
                ++i;
            }
            token.Type = Token::Quoted;
        } else if (IsWordByte(c)) {
            while (i < sql.size() && IsWordByte(sql[i])) {
                ++i;
            }
            token.Type = Token::Word;
        } else {
            // Any other byte, such as (, ?, $ or ;, is a one-character token, which lets the
            // passes below compare it by its text.
            ++i;
        }
        token.Text = std::string(sql.substr(start, i - start));
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Compares with SameText and answers false past the end, so callers may probe beyond the list
// without a bounds check.
bool Is(const std::vector<Token>& tokens, size_t i, std::string_view text) {
    return i < tokens.size() && SameText(tokens[i].Text, text);
}

bool IsBlank(const Token& token) { return token.Type == Token::Space || token.Type == Token::Comment; }

size_t SkipBlanks(const std::vector<Token>& tokens, size_t i) {
    while (i < tokens.size() && IsBlank(tokens[i])) {
        ++i;
    }
    return i;
}

// Digits only, so 10a or an empty word is not a number.
bool IsNumber(const Token& token) {
    if (token.Type != Token::Word || token.Text.empty()) {
        return false;
    }
    for (char c : token.Text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Removes "(nolock)" and "with (nolock)" table hints.
void DropNoLock(std::vector<Token>& tokens) {
    // Blanks are skipped inside the parentheses, so ( nolock ) matches too.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!Is(tokens, i, "(")) {
            continue;
        }
        const size_t word = SkipBlanks(tokens, i + 1);
        const size_t close = SkipBlanks(tokens, word + 1);
        if (!Is(tokens, word, "nolock") || !Is(tokens, close, ")")) {
            continue;
        }
        size_t first = i;
        // A preceding WITH belongs to the hint.
        size_t back = i;
        // Only spaces are stepped over backward, so a comment between WITH and the parenthesis
        // leaves WITH in place.
        while (back > 0 && tokens[back - 1].Type == Token::Space) {
            --back;
        }
        if (back > 0 && Is(tokens, back - 1, "with")) {
            first = back - 1;
        }
        // Erases from WITH, or from the opening parenthesis, through the closing one and keeps the
        // blanks around them, so 'from t with (nolock) where' becomes 'from t  where'.
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
        // i restarts at the erased spot, which now holds the token after the hint; the loop's ++i
        // moves past it.
        i = first;
    }
}

// Turns one "select top N" into "select ... LIMIT N"; false when there is none left.
bool RewriteOneTop(std::vector<Token>& tokens) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Type != Token::Word || !Is(tokens, i, "select")) {
            continue;
        }
        const size_t top = SkipBlanks(tokens, i + 1);
        if (!Is(tokens, top, "top")) {
            continue;
        }
        size_t number = SkipBlanks(tokens, top + 1);
        size_t last = number;
        bool bracketed = false;
        // TOP (N) is accepted only with a bare number inside the parentheses.
        if (Is(tokens, number, "(")) {
            bracketed = true;
            number = SkipBlanks(tokens, number + 1);
            last = SkipBlanks(tokens, number + 1);
            if (!Is(tokens, last, ")")) {
                continue;
            }
        }
        // A TOP followed by an expression or a parameter is left as it is, and the search moves to
        // the next select.
        if (number >= tokens.size() || !IsNumber(tokens[number])) {
            continue;
        }
        const std::string count = tokens[number].Text;
        // Drop "top N" with the blank after it.
        size_t end = (bracketed ? last : number) + 1;
        // end moves past the blanks after N, so 'select top 5 a' becomes 'select a'.
        while (end < tokens.size() && tokens[end].Type == Token::Space) {
            ++end;
        }
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(top), tokens.begin() + static_cast<std::ptrdiff_t>(end));
        // The select ends at the parenthesis that closes around it, or at the end of the text.
        int depth = 0;
        size_t scopeEnd = tokens.size();
        // Scanning starts after select. A parenthesis that closes at depth 0 ends the subquery
        // holding it, so 'x in (select top 1 id from t)' becomes 'x in (select id from t LIMIT
        // 1)'.
        for (size_t k = i + 1; k < tokens.size(); ++k) {
            if (Is(tokens, k, "(")) {
                ++depth;
            } else if (Is(tokens, k, ")")) {
                if (depth == 0) {
                    scopeEnd = k;
                    break;
                }
                --depth;
            }
        }
        // The limit goes after the last token that is not a blank, comment or ";".
        size_t insertAt = scopeEnd;
        while (insertAt > i + 1 && (IsBlank(tokens[insertAt - 1]) || tokens[insertAt - 1].Text == ";")) {
            --insertAt;
        }
        if (scopeEnd == tokens.size()) {
            // At the end of the statement a trailing ";" goes.
            for (size_t k = insertAt; k < tokens.size();) {
                if (tokens[k].Text == ";") {
                    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k));
                } else {
                    ++k;
                }
            }
            while (!tokens.empty() && tokens.back().Type == Token::Space) {
                tokens.pop_back();
            }
        }
        // With 'select top 5 a from t;' the semicolon and the trailing blanks go, and the text
        // ends 'select a from t LIMIT 5'.
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(insertAt), Token{Token::Other, " LIMIT " + count});
        return true;
    }
    return false;
}

} // namespace

std::string RewriteDialect(std::string_view sql, std::string_view dbName) {
    std::vector<Token> tokens = Tokenize(sql);
    std::vector<Token> kept;
    kept.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A $ directly followed by another $ is dropped, both tokens together.
        if (tokens[i].Text == "$" && i + 1 < tokens.size() && tokens[i + 1].Text == "$") {
            ++i;
            continue;
        }
        // A word naming the database followed by two dots, as in name..table, is dropped with the
        // dots, leaving table.
        if (!dbName.empty() && tokens[i].Type == Token::Word && SameText(tokens[i].Text, dbName) &&
            Is(tokens, i + 1, ".") && Is(tokens, i + 2, ".")) {
            i += 2;
            continue;
        }
        kept.push_back(std::move(tokens[i]));
    }
    DropNoLock(kept);
    // Each call rewrites one TOP and shifts the indices, so the loop scans again from the start
    // until none is left, nested selects included.
    while (RewriteOneTop(kept)) {
    }
    std::string out;
    out.reserve(sql.size() + 16);
    for (const Token& token : kept) {
        out += token.Text;
    }
    return out;
}

// Checks a client condition or order text that the server places inside its own statement; each
// refusal is an EConfinementError that names the reason.
void CheckFragment(std::string_view fragment, FragmentKind kind, bool ownRowsOnly) {
    const char* what = kind == FragmentKind::Condition ? "condition" : "order";
    // SQLite reads a statement only up to a zero byte: what the server adds after the fragment would be lost.
    if (fragment.find('\0') != std::string_view::npos) {
        throw EConfinementError(std::string("The ") + what + " is refused: it holds a zero byte");
    }
    int depth = 0;
    for (const Token& token : Tokenize(fragment)) {
        // An open quote or comment would take in the text the server appends after the fragment.
        if (token.Unterminated) {
            throw EConfinementError(std::string("The ") + what + " is refused: a comment or quote is not closed");
        }
        // A semicolon outside quotes and comments would start a second statement.
        if (token.Text == ";") {
            throw EConfinementError(std::string("The ") + what + " is refused: only one statement may run");
        }
        // When the caller is limited to its own rows, any SELECT word is refused; a quoted one is
        // a Quoted token and passes.
        if (ownRowsOnly && token.Type == Token::Word && SameText(token.Text, "SELECT")) {
            throw EConfinementError(std::string("The ") + what +
                                    " is refused: it may not hold a sub-select, which could read rows of other users");
        }
        // depth counts open parentheses. Going below 0 means the fragment closes a parenthesis of
        // the surrounding statement.
        if (token.Text == "(") {
            ++depth;
        } else if (token.Text == ")" && --depth < 0) {
            throw EConfinementError(std::string("The ") + what + " is refused: a parenthesis closes more than it opened");
        }
        // At depth 0 an order text could end the ORDER BY and start clauses of its own. Inside
        // parentheses these words pass.
        if (kind == FragmentKind::Order && depth == 0 && token.Type == Token::Word) {
            for (const char* clause : {"LIMIT", "OFFSET", "UNION", "INTERSECT", "EXCEPT", "WINDOW"}) {
                if (SameText(token.Text, clause)) {
                    throw EConfinementError(std::string("The order is refused: it may not hold ") + clause);
                }
            }
        }
    }
    // A parenthesis left open would take in the server's following text.
    if (depth != 0) {
        throw EConfinementError(std::string("The ") + what + " is refused: a parenthesis is not closed");
    }
}

namespace {

// Splits a script into its statements at the semicolons outside quotes and comments.
std::vector<std::string> SplitStatements(std::string_view script) {
    std::vector<std::string> statements;
    std::string current;
    // Comments are dropped, so a text made only of a comment yields no statement, and text that is
    // blank after trimming is skipped.
    for (const Token& token : Tokenize(script)) {
        if (token.Text == ";") {
            if (!Trim(current).empty()) {
                statements.push_back(Trim(current));
            }
            current.clear();
        } else if (token.Type != Token::Comment) {
            current += token.Text;
        }
    }
    if (!Trim(current).empty()) {
        statements.push_back(Trim(current));
    }
    return statements;
}

} // namespace

// Copies each token to out in one pass. INSERT OR IGNORE and INSERT OR REPLACE lose the OR clause
// and gain an ON CONFLICT tail, IFNULL and BLOB are renamed, and each ? becomes $N. lastWord and
// wordBefore index the last two words, and lastWordAt marks where the last word starts in out; the
// IS cases need them to rewrite text already written.
std::string ToPostgres(std::string_view sql, int* parameters) {
    const std::vector<Token> tokens = Tokenize(sql);
    std::string out;
    out.reserve(sql.size() + 32);
    int count = 0;
    bool ignoreConflicts = false;
    std::string replaceWith;
    size_t lastWord = std::string::npos;
    size_t wordBefore = std::string::npos;
    size_t lastWordAt = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.Type == Token::Word) {
            if (SameText(token.Text, "INSERT")) {
                const size_t orWord = SkipBlanks(tokens, i + 1);
                const size_t action = SkipBlanks(tokens, orWord + 1);
                // INSERT OR IGNORE INTO t ... becomes INSERT INTO t ... ON CONFLICT DO NOTHING;
                // the tail is added after the whole text has been copied.
                if (Is(tokens, orWord, "OR") && Is(tokens, action, "IGNORE")) {
                    out += "INSERT";
                    ignoreConflicts = true;
                    i = action;
                    lastWord = i;
                    continue;
                }
                if (Is(tokens, orWord, "OR") && Is(tokens, action, "REPLACE")) {
                    // The row with the same primary key takes the new values.
                    const size_t into = SkipBlanks(tokens, action + 1);
                    const size_t table = SkipBlanks(tokens, into + 1);
                    const size_t open = SkipBlanks(tokens, table + 1);
                    if (Is(tokens, into, "INTO") && table < tokens.size() && Is(tokens, open, "(")) {
                        std::string sets;
                        // Each word up to the first ) after the table, meaning each listed column,
                        // takes the excluded row's value, so (A, B) gives A = EXCLUDED.A, B =
                        // EXCLUDED.B. Without INTO, a table and a column list, the REPLACE form is
                        // copied unchanged.
                        for (size_t k = open + 1; k < tokens.size() && tokens[k].Text != ")"; ++k) {
                            if (tokens[k].Type == Token::Word) {
                                sets += (sets.empty() ? "" : ", ") + tokens[k].Text + " = EXCLUDED." + tokens[k].Text;
                            }
                        }
                        // The constraint is named after the lower-cased table, so CONSAVE gives
                        // consave_pkey.
                        replaceWith = " ON CONFLICT ON CONSTRAINT " + LowerCase(tokens[table].Text) + "_pkey DO UPDATE SET " + sets;
                        out += "INSERT";
                        i = action;
                        lastWord = i;
                        continue;
                    }
                }
            }
            wordBefore = lastWord;
            lastWordAt = out.size();
            if (SameText(token.Text, "IFNULL")) {
                out += "COALESCE";
            } else if (SameText(token.Text, "BLOB")) {
                out += "BYTEA";
            } else {
                out += token.Text;
            }
            lastWord = i;
            continue;
        }
        if (token.Text == "?") {
            // "?N" names the parameter N (it may stand several times); a bare "?" is the next one.
            int number = ++count;
            // Up to three digits right after ? give the number, and count keeps the highest number
            // used. 'a=?2 AND b=? AND c=?1' gives $2, $3 and $1 with 3 parameters: ?2 lifts count
            // to 2, the bare ? takes 3, and ?1 leaves count at 3.
            if (i + 1 < tokens.size() && tokens[i + 1].Type == Token::Word && !tokens[i + 1].Text.empty() &&
                tokens[i + 1].Text.size() <= 3 &&
                std::all_of(tokens[i + 1].Text.begin(), tokens[i + 1].Text.end(),
                            [](char digit) { return std::isdigit(static_cast<unsigned char>(digit)) != 0; })) {
                number = std::stoi(tokens[i + 1].Text);
                count = std::max(count - 1, number);
                ++i;
            }
            // "x IS ?" and "x IS NOT ?" compare nulls as values in SQLite.
            if (lastWord != std::string::npos && SkipBlanks(tokens, lastWord + 1) == i) {
                // This applies only when ? directly follows the word, blanks aside. 'x IS ?'
                // becomes 'x IS NOT DISTINCT FROM $1'. For 'x IS NOT ?' out is cut back to where
                // NOT began, giving 'x IS DISTINCT FROM $1'.
                if (SameText(tokens[lastWord].Text, "IS")) {
                    out += "NOT DISTINCT FROM ";
                } else if (SameText(tokens[lastWord].Text, "NOT") && wordBefore != std::string::npos &&
                           SameText(tokens[wordBefore].Text, "IS") && SkipBlanks(tokens, wordBefore + 1) == lastWord) {
                    out.resize(lastWordAt);
                    out += "DISTINCT FROM ";
                }
            }
            out += "$" + std::to_string(number);
            continue;
        }
        out += token.Text;
    }
    if (ignoreConflicts || !replaceWith.empty()) {
        // Trailing blanks and semicolons go, so the ON CONFLICT tail ends the statement itself.
        while (!out.empty() && (std::isspace(static_cast<unsigned char>(out.back())) || out.back() == ';')) {
            out.pop_back();
        }
        out += ignoreConflicts ? std::string(" ON CONFLICT DO NOTHING") : replaceWith;
    }
    if (parameters) {
        *parameters = count;
    }
    return out;
}

// Translates each statement of the script on its own and leaves out any that names rowid outside
// quotes and comments.
std::vector<std::string> PostgresScript(std::string_view script) {
    std::vector<std::string> statements;
    for (const std::string& statement : SplitStatements(script)) {
        bool sqliteOnly = false;
        for (const Token& token : Tokenize(statement)) {
            if (token.Type == Token::Word && SameText(token.Text, "rowid")) {
                sqliteOnly = true;
            }
        }
        if (!sqliteOnly) {
            statements.push_back(ToPostgres(statement));
        }
    }
    return statements;
}

// Refuses client SQL that PostgreSQL would read differently from the tokenizer, or that calls a
// name not listed. allowed and names are compared in upper case, and kKeywords lets words such as
// IN pass before a parenthesis.
void CheckPostgresText(std::string_view sql, const std::set<std::string>& allowed, const std::set<std::string>& names) {
    // Words that take a parenthesis after them without being a call.
    static const std::set<std::string> kKeywords = {
        "IN",     "EXISTS", "AND",   "OR",    "NOT",       "SELECT",   "FROM",    "WHERE",  "ON",       "AS",
        "THEN",   "ELSE",   "WHEN",  "CASE",  "BY",        "VALUES",   "ANY",     "ALL",    "SOME",     "JOIN",
        "USING",  "IS",     "LIKE",  "BETWEEN", "END",     "UNION",    "INTERSECT", "EXCEPT", "INTO",   "SET",
        "LIMIT",  "OFFSET", "DISTINCT", "ESCAPE", "GROUP", "HAVING",   "ORDER",   "ASC",    "DESC",     "WITH",
        "VARCHAR", "CHAR",  "CHARACTER", "NUMERIC", "DECIMAL", "FLOAT", "ILIKE",  "NULLS",  "LAST",     "FIRST"};
    const std::vector<Token> tokens = Tokenize(sql);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // A $ could open a dollar-quoted text or a parameter in PostgreSQL, and brackets and
        // backticks quote names only in SQLite.
        if (token.Text == "$" || token.Text == "[" || token.Text == "]" || token.Text == "`" ||
            (token.Type == Token::Quoted && (token.Text[0] == '[' || token.Text[0] == '`'))) {
            throw EConfinementError("The SQL text is refused: it holds a character this database reads otherwise (" +
                                    token.Text.substr(0, 1) + ")");
        }
        // The tokenizer treats a backslash as plain text, so any backslash inside quotes is
        // refused.
        if (token.Type == Token::Quoted && token.Text.find('\\') != std::string::npos) {
            throw EConfinementError("The SQL text is refused: a backslash in quotes");
        }
        if (token.Type == Token::Comment && token.Text.starts_with("/*") &&
            token.Text.find("/*", 2) != std::string::npos) {
            throw EConfinementError("The SQL text is refused: a comment inside a comment");
        }
        if (token.Type == Token::Word || (token.Type == Token::Quoted && token.Text[0] == '"')) {
            // A word glued to a quote is an escape or a typed literal (E'..', U&'..', B'..').
            if (token.Type == Token::Word && i + 1 < tokens.size() && tokens[i + 1].Type == Token::Quoted) {
                throw EConfinementError("The SQL text is refused: a quote glued to " + token.Text);
            }
            const size_t next = SkipBlanks(tokens, i + 1);
            // Only a name followed by ( is checked as a call; other words pass.
            if (!Is(tokens, next, "(")) {
                continue;
            }
            std::string name = token.Text;
            if (token.Type == Token::Quoted) {
                // A quoted name is checked without its quotes, so "lower"( is judged as LOWER.
                name = name.substr(1, name.size() - 2);
            }
            name = UpperCase(name);
            if (!allowed.count(name) && !kKeywords.count(name) && !names.count(name)) {
                throw EConfinementError("The SQL text is refused: it calls " + token.Text +
                                        ", which client SQL may not call");
            }
        }
    }
}

} // namespace corvane::server
