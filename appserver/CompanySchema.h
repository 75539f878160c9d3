// The schema of a company database: creating it with the demo data, and
// bringing an older database up to it.
#pragma once

#include <string>

namespace corvane::server {

class Database;

// The table of kept apply results (APPLYKEYS), which client SQL may not read.
extern const char* const kApplyKeysSql;

// Adds the columns of the current schema that the tables of an older company
// database lack (with their declared types) and gives a text column the longer
// length the schema now declares; tables it lacks are left to the schema.
void UpgradeSchema(Database& db);

// Creates the schema and demo data in a database file, or brings an older
// database up to the current schema and puts the demo rows it lacks back;
// running it again changes nothing else. A PostgreSQL locator names a
// database that is created when absent; there the role client SQL reads as is
// created too and may read every company table but APPLYKEYS and the
// attachments' content (ATTACHFILE, ATTACHDATA). All of it is one
// transaction: when a step fails, nothing of it stays.
void InitDemoDatabase(const std::string& path);

// Brings a company database up to the current schema without touching its rows:
// missing tables and columns, longer text columns, the checks of the declared
// lengths, the reading role; one transaction.
void UpgradeCompanyDatabase(const std::string& path);

// What `appserver init` did with a company database.
enum class InitOutcome { Made, Upgraded };

// `appserver init`: a database that holds no company yet (no ADMCOMPANY
// table) gets the schema and the demo company (InitDemoDatabase), whose user
// DS starts with colour management on for all programs so that the demo's
// colour conditions show, in the same transaction; one that
// does is upgraded (UpgradeCompanyDatabase), so that rows its users deleted
// or changed stay as they are. When making fails, the file or PostgreSQL
// database that this call created is removed again, and the exception says
// that nothing was made.
InitOutcome InitCompanyDatabase(const std::string& path);

// `appserver init <database>` as the tests make a company: the database (a PostgreSQL one created when
// absent, with its reading role), its schema and demo data with the demo user's starting settings
// (InitCompanyDatabase), and the demo users' passwords in the credentials of `credentialFolder` (users
// it holds already keep theirs).
void InitDemoCompany(const std::string& path, const std::string& credentialFolder);

} // namespace corvane::server
