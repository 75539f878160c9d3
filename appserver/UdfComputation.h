// The computations of derived user-defined fields, as the application server
// runs them for the host's "QueryUDFData".
//
// A definition of a derived field (ADMTL) names its computation by a short
// code (TL013); the computation itself is a row of ADMTM: TM001 the code,
// TM002 its name, TM003 the SQL. That SQL is either one SELECT whose first
// column of the first row is the value, or an expression, which runs as
// "SELECT " + expression. The field's related values are bound, never pasted
// into the text: ?1 is the first related value, ?2 the second, and so on.
// Values are bound as text, an empty value as NULL, so a computation casts
// what it counts with (CAST(?1 AS NUMERIC)) and writes COALESCE where an
// empty value should count as something. The SQL runs as client SQL does:
// read-only, only the tables a program may read, with the session's time
// limit, on SQLite and PostgreSQL alike (docs/user-defined-fields.md).
#pragma once

#include "platform/variant/Variant.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

// The statement a computation's text runs as: a SELECT as it stands, anything
// else as "SELECT " + text. Throws EConfinementError when the text is empty
// or names a value by a bare "?" (values are ?1, ?2 ...).
std::string UdfComputationSql(const std::string& computation);
// The highest value number the statement names (?3 gives 3); 0 for none.
int UdfHighestValue(const std::string& sql);

// Runs the computation with `values` (texts as the database keeps them) and
// answers the value: the first column of the first row, Empty when no row
// comes back. A NULL when every related value was given means the
// computation could not compute (SQLite's division by zero gives NULL) and is
// refused like any other failure; with a value missing it answers Empty.
// Failures throw with the reason (EConfinementError, EDatabaseFailure).
Variant RunUdfComputation(Database& db, const std::string& computation, const std::vector<std::string>& values,
                          const std::set<std::string>& tables, const std::string& dbName,
                          std::chrono::milliseconds limit);

} // namespace corvane::server
