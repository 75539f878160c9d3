#include "appserver/CompanySchema.h"

#include "appserver/AttachmentFiles.h"
#include "appserver/Credentials.h"
#include "appserver/Database.h"
#include "appserver/PgConnection.h"
#include "platform/sys/SysUtils.h"

namespace corvane::server {

extern const char* const kSchemaSql;
extern const char* const kDemoSql;

const char* const kApplyKeysSql = "CREATE TABLE IF NOT EXISTS APPLYKEYS (APPLY_KEY TEXT PRIMARY KEY, RESULT BLOB NOT NULL, "
                                  "SAVED_AT TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)";

void UpgradeSchema(Database& db) {
    // The current schema in a scratch database shows which columns an older
    // company database lacks; they are added with their declared types, so
    // the tables and indexes below can name them.
    Database current(":memory:");
    current.Exec(kSchemaSql);
    const std::set<std::string> existing = db.TableNames();
    for (const std::string& table : current.TableNames()) {
        if (!existing.count(table)) {
            continue;
        }
        std::set<std::string> have;
        for (const ColumnInfo& column : db.TableColumns(table)) {
            have.insert(UpperCase(column.Name));
        }
        for (const ColumnInfo& column : current.TableColumns(table)) {
            if (!have.count(UpperCase(column.Name))) {
                db.Exec("ALTER TABLE " + table + " ADD COLUMN " + column.Name + " " + column.Type);
            }
        }
    }
}

void InitDemoDatabase(const std::string& path) {
    if (pg::IsLocator(path)) {
        pg::CreateDatabaseIfMissing(pg::ConnectionString(path));
    }
    Database db(path);
    db.InTransaction([&] {
        UpgradeSchema(db);
        db.Exec(kSchemaSql);
        db.Exec(kDemoSql);
        db.Exec(kApplyKeysSql);
        AttachmentFiles files(db);
        // Client SQL reads as a role that cannot reach the kept apply results, the attachments' content or
        // the sign-off jobs' images.
        db.PrepareServerDatabase({"APPLYKEYS", "ATTACHFILE", "ATTACHDATA", "WDSIM"});
    });
}

void InitDemoUserSettings(const std::string& path) {
    Database db(path);
    db.Exec("INSERT OR IGNORE INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES ('DEMO', 'DS', "
            "'********************', 'InputSettings003', "
            "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
}

void InitDemoCompany(const std::string& path, const std::string& credentialFolder) {
    InitDemoDatabase(path);
    InitDemoUserSettings(path);
    InitDemoCredentials(credentialFolder);
}

} // namespace corvane::server
