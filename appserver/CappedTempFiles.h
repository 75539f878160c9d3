// Temporary files of at most kTempFileCap bytes for the connection client SQL
// reads on, and the bound of the SQLite heap of the whole process.
//
// A connection opened with the VFS kCappedVfsName opens its database, journal
// and WAL files through the system's VFS as they are; its temporary files
// (sorts, intermediate tables, sub-journals) are wrapped so that a write past
// the cap fails with SQLITE_FULL, which ends the statement.
#pragma once

#include <cstdint>

namespace corvane::server {

constexpr int64_t kTempFileCap = 64ll * 1024 * 1024;    // bytes of one temporary file
constexpr int64_t kHeapLimit = 256ll * 1024 * 1024;     // SQLite heap of the process

// The name of the capped VFS, for sqlite3_open_v2.
extern const char* const kCappedVfsName;

// Registers the capped VFS (once per process) and holds the SQLite heap of
// the process under kHeapLimit (unless a lower limit is set already).
void RegisterCappedVfs();

} // namespace corvane::server
