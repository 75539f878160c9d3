// The SQL functions of the suite's dialect, on both engines. RPAD and LPAD
// count widths in bytes of the database code page (a Chinese character takes
// two) and never cut a double-byte character; SUBSTRING takes positions as
// the suite's dialect does. On PostgreSQL the same RPAD and LPAD, and
// SQLite's IIF and INSTR, are defined in the database by kPostgresFunctionsSql
// and count in the code page the session sets (corvane.code_page).
#pragma once

#include <string>

struct sqlite3;

namespace corvane::server {

// Registers RPAD, LPAD and SUBSTRING on an SQLite connection; `codePage`
// must outlive the connection.
void RegisterDialectFunctions(sqlite3* connection, const std::string* codePage);

extern const char* const kPostgresFunctionsSql;

} // namespace corvane::server
