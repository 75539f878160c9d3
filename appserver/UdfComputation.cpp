/*
 * Turns a derived field's computation text into one SELECT, finds the highest ?N it names, and
 * runs it as a confined, read-only query with the related values bound by position. ForEachMark is
 * the scanner both checks share, so a "?" inside a quoted text or a comment is neither refused as
 * bare nor counted as a value. RunUdfComputation chains UdfComputationSql, WithoutTableHints and
 * RewriteDialect, and only then counts the marks, so the number of binds is taken from the
 * statement exactly as it will run.
 */
#include "appserver/UdfComputation.h"

#include "appserver/Database.h"
#include "appserver/HostData.h"
#include "appserver/SqlDialect.h"
#include "platform/sys/SysUtils.h"

#include <cctype>

namespace corvane::server {

namespace {

// Calls `onMark(position)` for every "?" outside quotes and comments.
template <typename OnMark>
void ForEachMark(const std::string& sql, OnMark&& onMark) {
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // A quote scans to its partner of the same kind; when it is never closed, i reaches
        // sql.size() and the outer loop ends, so the rest of the text yields no mark.
        if (c == '\'' || c == '"') {
            // A quote ends at its partner; a doubled one stands for itself.
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == c) {
                    // In 'it''s', the doubled quote steps i past its second character and scanning
                    // stays inside the quote.
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // i lands on the newline, or at the end when there is none, and the outer ++i resumes
            // after it.
            i = std::min(sql.find('\n', i), sql.size());
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? sql.size() : end + 1;
        } else if (c == '?') {
            onMark(i);
        }
    }
}

} // namespace

std::string UdfComputationSql(const std::string& computation) {
    const std::string text = Trim(computation);
    if (text.empty()) {
        throw EConfinementError("The computation is empty");
    }
    ForEachMark(text, [&](size_t at) {
        // "?1" passes, while "?" at the end or "? 1" throws, because a bare mark would have no
        // value number to bind.
        if (at + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
            throw EConfinementError("The computation names a value by a bare \"?\": values are ?1, ?2 ...");
        }
    });
    // The character after the word must not continue a name, so "SELECTED + 1" counts as an
    // expression; "?1 * 2" runs as "SELECT ?1 * 2".
    const bool isSelect = text.size() > 6 && SameText(text.substr(0, 6), "SELECT") &&
                          !std::isalnum(static_cast<unsigned char>(text[6])) && text[6] != '_';
    return isSelect ? text : "SELECT " + text;
}

int UdfHighestValue(const std::string& sql) {
    int highest = 0;
    ForEachMark(sql, [&](size_t at) {
        int number = 0;
        // Digits stop being added once the number reaches 1000, which bounds the bind loop:
        // "?12345" counts as 1234, and a mark without digits counts as 0.
        for (size_t i = at + 1; i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i])) && number < 1000;
             ++i) {
            number = number * 10 + (sql[i] - '0');
        }
        highest = std::max(highest, number);
    });
    return highest;
}

Variant RunUdfComputation(Database& db, const std::string& computation, const std::vector<std::string>& values,
                          const std::set<std::string>& tables, const std::string& dbName,
                          std::chrono::milliseconds limit) {
    const std::string sql = RewriteDialect(WithoutTableHints(UdfComputationSql(computation)), dbName);
    const int highest = UdfHighestValue(sql);
    Database::Confined query(db, sql, tables, limit);
    bool allGiven = true;
    for (int i = 1; i <= highest; ++i) {
        const size_t at = static_cast<size_t>(i - 1);
        // ?1 takes values[0]. With values {"5", ""} and highest 3, ?1 is bound to "5", while ?2
        // and ?3 are bound to NULL and clear allGiven.
        const bool given = at < values.size() && !values[at].empty();
        allGiven = allGiven && given;
        query.Query().Bind(i, given ? Variant(values[at]) : Variant::Null());
    }
    if (!query.Step()) {
        return Variant();
    }
    if (query.Query().ColumnCount() == 0) {
        return Variant();
    }
    // allGiven stays true when the statement names no value, so a value-less computation that
    // answers NULL throws instead of answering Empty.
    if (query.Query().IsNull(0)) {
        if (allGiven) {
            throw EConfinementError("The computation gave no value for the values it was given (a division by zero?)");
        }
        return Variant();
    }
    return query.Query().Column(0);
}

} // namespace corvane::server
