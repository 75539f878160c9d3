/*
 * Turns the server configuration and the environment into resolvers. A resolver maps a company's
 * DBName to where its database lives: a .db file path for SQLite, or a pg:-prefixed libpq
 * connection string for PostgreSQL. The registry overloads only locate CorvaneS.ini through
 * ServerPath and fall back to the folder resolver when it is unset. The ini overloads read the
 * file once and capture its values in the returned closure, so a resolver already made does not
 * see later edits.
 */
#include "appserver/ServerConfiguration.h"

#include "appserver/DatabaseErrors.h"
#include "appserver/PgConnection.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/MachineSettings.h"
#include "platform/sys/SysUtils.h"

#include <cctype>
#include <cstdlib>

namespace corvane::server {

DatabaseResolver FolderDatabases(const std::string& folder) {
    if (folder.empty()) {
        // With no folder every name resolves to empty, which callers read as unknown.
        return [](const std::string&) { return std::string(); };
    }
    return [folder = IncludeTrailingPathDelimiter(folder)](const std::string& dbName) {
        // A slash, backslash or dot refuses the name, so .. or a sub-path never reaches outside
        // the folder. Demo resolves to <folder>/Demo.db.
        if (dbName.empty() || dbName.find_first_of("/\\.") != std::string::npos) {
            return std::string();
        }
        return folder + dbName + ".db";
    };
}

DatabaseResolver ConfiguredDatabases(const std::string& folder, const std::string& iniPath) {
    const IniFile ini(iniPath);
    const char* const dbe = "DBE Setting";
    const std::string type = UpperCase(Trim(ini.ReadString(dbe, "MainDBType", "")));
    if (type.empty() || type == "SQLITE") {
        return FolderDatabases(folder);
    }
    if (type != "POSTGRESQL" && type != "POSTGRES" && type != "PGSQL") {
        throw EDatabaseFailure("The server configuration names the database type " + type +
                               " (MainDBType); the application server serves SQLite (the default) or PostgreSQL");
    }
    std::string host = Trim(ini.ReadString(dbe, "MainServerName", ""));
    std::string port;
    // Splits only when there is exactly one colon. db1:5433 gives host db1 and port 5433, while a
    // text with several colons stays whole as the host.
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    const std::string user = Trim(ini.ReadString(dbe, "MainUserName", ""));
    const std::string password = DecodePassword(ini.ReadString(dbe, "XXXXXX", ""));
    const std::string mainDb = Trim(ini.ReadString(dbe, "MainDBName", ""));
    return [host, port, user, password, mainDb](const std::string& dbName) {
        // Only letters, digits and underscores pass, so the name stays a plain identifier inside
        // the connection string.
        for (char c : dbName) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                return std::string();
            }
        }
        if (dbName.empty()) {
            return std::string();
        }
        // The company's own name is the database only when MainDBName is empty.
        return "pg:" + pg::ConnectionString({{"host", host},
                                             {"port", port},
                                             {"user", user},
                                             {"password", password},
                                             {"dbname", mainDb.empty() ? dbName : mainDb}});
    };
}

DatabaseResolver ConfiguredDatabases(const std::string& folder) {
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return FolderDatabases(folder);
    }
    return ConfiguredDatabases(folder, IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
}

std::string WatchedDatabase(const std::string& folder, const std::string& iniPath) {
    const std::string type = UpperCase(Trim(IniFile(iniPath).ReadString("DBE Setting", "MainDBType", "")));
    if (type.empty() || type == "SQLITE") {
        return {};
    }
    // With MainDBName every name resolves to that database; without, "postgres" is the server's own.
    return ConfiguredDatabases(folder, iniPath)("postgres");
}

std::string WatchedDatabase(const std::string& folder) {
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return {};
    }
    return WatchedDatabase(folder, IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
}

std::string ServerDatabaseCodePage() {
    auto key = RegistryKey::OpenReadOnly("Software\\KTC\\Corvane");
    const std::string serverPath = key ? Trim(key->ReadString("ServerPath")) : std::string();
    if (serverPath.empty()) {
        return "936";
    }
    const IniFile ini(IncludeTrailingPathDelimiter(NativePath(serverPath)) + "CorvaneS.ini");
    const std::string page = Trim(ini.ReadString("CodePage", "DBCodePage", "936"));
    // Any other value, a blank one included, falls back to 936.
    return page == "950" || page == "437" ? page : std::string("936");
}

std::string DefaultDatabasePath(const std::string& dbName) {
    const char* folder = std::getenv("CORVANE_DB_FOLDER");
    // An unset variable means an empty folder, so no name resolves.
    return FolderDatabases(folder ? folder : "")(dbName);
}

std::chrono::milliseconds QueryLimit() {
    const char* limit = std::getenv("CORVANE_QUERY_LIMIT_MS");
    // An unset, non-numeric, zero or negative value gives 5000 ms; a value of 250 gives 250 ms.
    return std::chrono::milliseconds(limit && std::atoi(limit) > 0 ? std::atoi(limit) : 5000);
}

} // namespace corvane::server
