// Where the application server finds the company databases and how it reads
// them, from the server configuration (CorvaneS.ini under the registry's
// ServerPath) and the environment.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace corvane::server {

// Where a company database lives, by its name (DBName); empty when unknown.
using DatabaseResolver = std::function<std::string(const std::string& dbName)>;

// The databases of one folder: <folder>/<DBName>.db. A name that could reach
// outside the folder, or an empty folder, resolves to nothing.
DatabaseResolver FolderDatabases(const std::string& folder);

// The company databases that section "DBE Setting" of the server
// configuration file `ini` names. Without MainDBType (or with "SQLite") they
// are the files of `folder` (FolderDatabases). With "PostgreSQL" they are
// databases on the PostgreSQL server MainServerName (a host, "host:port", or
// the folder of its Unix socket; empty: libpq's default), logged in as
// MainUserName with the password XXXXXX (kept with the suite's password
// codec); MainDBName is the one database that serves every company, and when
// it is empty each company's DBName is a database of its own. Other types
// are refused with EDatabaseFailure.
DatabaseResolver ConfiguredDatabases(const std::string& folder, const std::string& ini);
// The same with the server configuration (CorvaneS.ini under the registry's
// ServerPath); the files of `folder` when there is none.
DatabaseResolver ConfiguredDatabases(const std::string& folder);

// The PostgreSQL database a server's health follows (DatabaseWatch): MainDBName of
// the configuration `ini`, else the PostgreSQL server's own database "postgres";
// empty when the company databases are SQLite files (the server's own disk).
std::string WatchedDatabase(const std::string& folder, const std::string& ini);
// The same with the server configuration (CorvaneS.ini under the registry's ServerPath).
std::string WatchedDatabase(const std::string& folder);

// The code page of texts stored in the company databases: DBCodePage of the
// server configuration (CorvaneS.ini under the registry's ServerPath), "936"
// when unset or not one of "936", "950", "437".
std::string ServerDatabaseCodePage();

// The databases under $CORVANE_DB_FOLDER.
std::string DefaultDatabasePath(const std::string& dbName);

// The time a client's query may run: $CORVANE_QUERY_LIMIT_MS, else 5 seconds.
std::chrono::milliseconds QueryLimit();

} // namespace corvane::server
