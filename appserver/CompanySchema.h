// The schema of a company database: creating it with the demo data, and
// bringing an older database up to it.
#pragma once

#include <string>

namespace corvane::server {

class Database;

// The table of kept apply results (APPLYKEYS), which client SQL may not read.
extern const char* const kApplyKeysSql;

// Adds the columns of the current schema that the tables of an older company
// database lack (with their declared types); tables it lacks are left to the schema.
void UpgradeSchema(Database& db);

// Creates the schema and demo data in a database file, or brings an older
// database up to the current schema; running it again changes nothing. A
// PostgreSQL locator names a database that is created when absent; there the
// role client SQL reads as is created too and may read every company table
// but APPLYKEYS and the attachments' content (ATTACHFILE, ATTACHDATA).
void InitDemoDatabase(const std::string& path);
// The settings the demo user starts the desktop with (what the user changed stays): colour
// management on for all programs, so the demo's colour conditions show.
void InitDemoUserSettings(const std::string& path);
// What `appserver init <database>` does: the database (a PostgreSQL one created when absent, with its
// reading role), its schema and demo data, the demo user's settings, and the demo users' passwords in
// the credentials of `credentialFolder` (users it holds already keep theirs).
void InitDemoCompany(const std::string& path, const std::string& credentialFolder);

} // namespace corvane::server
