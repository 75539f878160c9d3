// Rewrites the SQL fragments the module sends, written for the suite's
// dialects, into SQLite's: "$$" before a table name and the company database
// name followed by ".." are dropped (the company database is the one the
// server has open), the table hint "(nolock)" is dropped, and every
// "select top N ..." (a sub-select too) becomes "select ... LIMIT N", the
// limit placed at the end of that select, before a trailing comment. Text
// between quotes and comments is left as it is. RPAD, LPAD and SUBSTRING are
// SQL functions of the server's connections.
//
// CheckFragment refuses a condition or order that could reach outside the
// place the server puts it: an unbalanced parenthesis, an unterminated
// comment or quote, a second statement, and in an order a clause of its own
// (LIMIT, OFFSET, UNION ...).
#pragma once

#include <string>
#include <string_view>

namespace corvane::server {

std::string RewriteDialect(std::string_view sql, std::string_view dbName);

enum class FragmentKind { Condition, Order };

// Throws EConfinementError when the fragment cannot stand where the server puts it.
void CheckFragment(std::string_view fragment, FragmentKind kind);

} // namespace corvane::server
