#include "appserver/CompanySchema.h"

#include "appserver/AttachmentFiles.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/PgConnection.h"
#include "platform/sys/SysUtils.h"

#include <cstdio>
#include <map>

namespace corvane::server {

extern const char* const kSchemaSql;
extern const char* const kDemoSql;

const char* const kApplyKeysSql = "CREATE TABLE IF NOT EXISTS APPLYKEYS (APPLY_KEY TEXT PRIMARY KEY, RESULT BLOB NOT NULL, "
                                  "SAVED_AT TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)";

namespace {

// The settings the demo user starts the desktop with: colour management on for all programs.
const char* const kDemoUserSettingsSql =
    "INSERT OR IGNORE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES ('DEMO', 'DS', "
    "'********************', 'InputSettings003', "
    "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')";

// The tables, columns, checks and server objects of the current schema, the rows aside.
void MakeSchema(Database& db) {
    UpgradeSchema(db);
    db.Exec(kSchemaSql);
    db.Exec(kApplyKeysSql);
    AttachmentFiles files(db);
    // Before any row is written, so that a row too long for its column fails on SQLite as on PostgreSQL.
    db.HoldDeclaredLengths();
}

// Client SQL reads as a role that cannot reach the kept apply results, the attachments' content or
// the sign-off jobs' images.
void PrepareReading(Database& db) { db.PrepareServerDatabase({"APPLYKEYS", "ATTACHFILE", "ATTACHDATA", "WDSIM"}); }

} // namespace

void UpgradeSchema(Database& db) {
    // The current schema in a scratch database shows which columns an older
    // company database lacks; they are added with their declared types, so
    // the tables and indexes below can name them. A text column the schema
    // now declares longer is widened.
    Database current(":memory:");
    current.Exec(kSchemaSql);
    const std::set<std::string> existing = db.TableNames();
    for (const std::string& table : current.TableNames()) {
        if (!existing.count(table)) {
            continue;
        }
        std::map<std::string, std::string> have;
        for (const ColumnInfo& column : db.TableColumns(table)) {
            have[UpperCase(column.Name)] = column.Type;
        }
        for (const ColumnInfo& column : current.TableColumns(table)) {
            const auto found = have.find(UpperCase(column.Name));
            if (found == have.end()) {
                db.Exec("ALTER TABLE " + table + " ADD COLUMN " + column.Name + " " + column.Type);
                continue;
            }
            const int length = DeclaredTextLength(found->second);
            if (length > 0 && DeclaredTextLength(column.Type) > length) {
                db.WidenColumn(table, column);
            }
        }
    }
}

namespace {

// The schema and the demo rows, with the demo user's starting settings or without them; one transaction.
void MakeDemo(const std::string& path, bool userSettings) {
    if (pg::IsLocator(path)) {
        pg::CreateDatabaseIfMissing(pg::ConnectionString(path));
    }
    Database db(path);
    db.InTransaction([&] {
        MakeSchema(db);
        db.Exec(kDemoSql);
        if (userSettings) {
            db.Exec(kDemoUserSettingsSql);
        }
        PrepareReading(db);
    });
}

} // namespace

void InitDemoDatabase(const std::string& path) { MakeDemo(path, false); }

void UpgradeCompanyDatabase(const std::string& path) {
    Database db(path);
    db.InTransaction([&] {
        MakeSchema(db);
        PrepareReading(db);
    });
}

InitOutcome InitCompanyDatabase(const std::string& path) {
    const bool server = pg::IsLocator(path);
    const bool created = server ? pg::CreateDatabaseIfMissing(pg::ConnectionString(path)) : !FileExists(path);
    if (!created && Database(path).TableNames().count("ADMCOMPANY") > 0) {
        UpgradeCompanyDatabase(path);
        return InitOutcome::Upgraded;
    }
    try {
        MakeDemo(path, true);
    } catch (const std::exception& error) {
        // The transaction left nothing of the company behind; a database or file made for it goes too.
        std::string removed;
        try {
            if (created && server) {
                pg::DropDatabase(pg::ConnectionString(path));
                removed = " (the database made for it was dropped again)";
            } else if (created) {
                for (const char* suffix : {"", "-wal", "-shm"}) {
                    std::remove((path + suffix).c_str());
                }
                removed = " (the file made for it was removed again)";
            }
        } catch (const std::exception&) {
            removed = " (the empty database made for it is left; drop it before trying again)";
        }
        throw EDatabaseFailure(std::string("The company database was not made, nothing of it was written") + removed +
                               ": " + error.what());
    }
    return InitOutcome::Made;
}

void InitDemoCompany(const std::string& path, const std::string& credentialFolder) {
    InitCompanyDatabase(path);
    InitDemoCredentials(credentialFolder);
}

} // namespace corvane::server
