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

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::server {

std::string RewriteDialect(std::string_view sql, std::string_view dbName);

enum class FragmentKind { Condition, Order };

// Throws EConfinementError when the fragment cannot stand where the server puts it.
// With `ownRowsOnly` (a provider that serves only some rows of its table) a
// sub-select is refused too: it could read the rows the provider keeps back.
void CheckFragment(std::string_view fragment, FragmentKind kind, bool ownRowsOnly = false);

} // namespace corvane::server

namespace corvane::server {

// The server's own SQL for a PostgreSQL connection: "?" parameters become
// $1, $2 ... (and "x IS ?" becomes "x IS NOT DISTINCT FROM $n", SQLite's
// null-safe comparison), "INSERT OR IGNORE" becomes an insert that does
// nothing on a conflict, IFNULL becomes COALESCE and BLOB becomes BYTEA.
// `parameters` receives the number of parameters.
std::string ToPostgres(std::string_view sql, int* parameters = nullptr);

// The statements of an SQL script (the schema, the demo data) for
// PostgreSQL, each translated as ToPostgres does. Statements that only tidy
// up SQLite databases of older versions (those that use its rowid) are left out.
std::vector<std::string> PostgresScript(std::string_view script);

// Refuses client SQL that PostgreSQL would read differently from the server's
// checks (dollar quotes, escape strings, nested comments, brackets and
// backticks), and calls of functions that are not in `allowed` (upper case)
// nor one of `names` (the tables a statement may name before a parenthesis).
void CheckPostgresText(std::string_view sql, const std::set<std::string>& allowed, const std::set<std::string>& names);

} // namespace corvane::server
