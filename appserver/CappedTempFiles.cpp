/*
 * Adds an SQLite VFS that passes everything to the process's default VFS, but puts a size cap on
 * temporary files. CappedOpen hands database, journal and WAL opens straight to the default VFS;
 * for temporary opens it keeps the default VFS's file object just behind a small wrapper and gives
 * the wrapper kCappedMethods. Every method there forwards to that inner file, except that
 * CappedWrite first refuses any write ending past kTempFileCap. RegisterCappedVfs builds and
 * registers the VFS once per process and lowers the process-wide SQLite heap limit.
 */
#include "appserver/CappedTempFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace corvane::server {
namespace {

// SQLite allocates szOsFile bytes per open file: this header first, then the default VFS's own
// file object directly after it, which Real() reaches as this + 1.
struct CappedFile {
    sqlite3_file Base;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<CappedFile*>(file)->Real(); }

int CappedClose(sqlite3_file* file) { return RealOf(file)->pMethods->xClose(RealOf(file)); }
int CappedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return RealOf(file)->pMethods->xRead(RealOf(file), buffer, amount, offset);
}
int CappedWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // A write may end exactly at the cap. With the cap at 64 MiB, a 4096-byte write at offset 64
    // MiB - 100 ends past it and fails with SQLITE_FULL before reaching the disk.
    if (offset + amount > kTempFileCap) {
        return SQLITE_FULL;
    }
    return RealOf(file)->pMethods->xWrite(RealOf(file), buffer, amount, offset);
}
int CappedTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealOf(file)->pMethods->xTruncate(RealOf(file), size);
}
int CappedSync(sqlite3_file* file, int flags) { return RealOf(file)->pMethods->xSync(RealOf(file), flags); }
int CappedFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}
int CappedLock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xLock(RealOf(file), level); }
int CappedUnlock(sqlite3_file* file, int level) { return RealOf(file)->pMethods->xUnlock(RealOf(file), level); }
int CappedCheckReserved(sqlite3_file* file, int* out) {
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}
int CappedFileControl(sqlite3_file* file, int op, void* arg) {
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}
int CappedSectorSize(sqlite3_file* file) { return RealOf(file)->pMethods->xSectorSize(RealOf(file)); }
int CappedDevice(sqlite3_file* file) { return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file)); }

// Version 1 of the method table, so SQLite never asks these files for shared memory or memory
// mapping; the trailing null pointers are those later methods.
const sqlite3_io_methods kCappedMethods = {
    1,           CappedClose,         CappedRead,        CappedWrite,      CappedTruncate, CappedSync, CappedFileSize,
    CappedLock,  CappedUnlock,        CappedCheckReserved, CappedFileControl, CappedSectorSize, CappedDevice,
    nullptr,     nullptr,             nullptr,           nullptr,          nullptr,        nullptr};

sqlite3_vfs* RootVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int CappedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* root = RootVfs(vfs);
    constexpr int kTemporary =
        SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;
    // Files that are not temporary are opened directly into SQLite's file object with the default
    // VFS's methods, unwrapped and uncapped.
    if (!(flags & kTemporary)) {
        return root->xOpen(root, name, file, flags, outFlags);
    }
    auto* capped = reinterpret_cast<CappedFile*>(file);
    // The wrapper has no methods until the inner open succeeds, so after a failure SQLite does not
    // call xClose on it. The inner file is closed here if its open failed but left methods set.
    capped->Base.pMethods = nullptr;
    const int rc = root->xOpen(root, name, capped->Real(), flags, outFlags);
    if (rc == SQLITE_OK) {
        capped->Base.pMethods = &kCappedMethods;
    } else if (capped->Real()->pMethods) {
        capped->Real()->pMethods->xClose(capped->Real());
    }
    return rc;
}

} // namespace

const char* const kCappedVfsName = "corvane-capped";

void RegisterCappedVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* root = sqlite3_vfs_find(nullptr);
        // A static copy of the default VFS, so every entry not replaced below keeps the default
        // behaviour, and the object outlives every connection using it.
        static sqlite3_vfs capped = *root;
        capped.pNext = nullptr;
        capped.zName = kCappedVfsName;
        // Makes room for the wrapper header in front of the default VFS's file object.
        capped.szOsFile = root->szOsFile + static_cast<int>(sizeof(CappedFile));
        // Each forwarding lambda finds the default VFS through pAppData, since capture-less
        // lambdas are needed to fit the function pointer fields.
        capped.pAppData = root;
        capped.xOpen = &CappedOpen;
        capped.xDelete = [](sqlite3_vfs* vfs, const char* name, int sync) {
            return RootVfs(vfs)->xDelete(RootVfs(vfs), name, sync);
        };
        capped.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
            return RootVfs(vfs)->xAccess(RootVfs(vfs), name, flags, out);
        };
        capped.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            return RootVfs(vfs)->xFullPathname(RootVfs(vfs), name, size, out);
        };
        // No dynamic-library entries, so extensions cannot be loaded through this VFS.
        capped.xDlOpen = nullptr;
        capped.xDlError = nullptr;
        capped.xDlSym = nullptr;
        capped.xDlClose = nullptr;
        capped.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
            return RootVfs(vfs)->xRandomness(RootVfs(vfs), size, out);
        };
        capped.xSleep = [](sqlite3_vfs* vfs, int micro) { return RootVfs(vfs)->xSleep(RootVfs(vfs), micro); };
        capped.xCurrentTime = [](sqlite3_vfs* vfs, double* now) {
            return RootVfs(vfs)->xCurrentTime(RootVfs(vfs), now);
        };
        capped.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
            return RootVfs(vfs)->xGetLastError ? RootVfs(vfs)->xGetLastError(RootVfs(vfs), size, out) : 0;
        };
        if (root->iVersion >= 2 && root->xCurrentTimeInt64) {
            capped.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* now) {
                return RootVfs(vfs)->xCurrentTimeInt64(RootVfs(vfs), now);
            };
        }
        // Capped at version 2, so SQLite ignores version 3 entries copied from the default VFS.
        capped.iVersion = std::min(root->iVersion, 2);
        // Registered as a named VFS, not as the default; only connections that name kCappedVfsName
        // use it.
        sqlite3_vfs_register(&capped, 0);
        // The last wall: no statement of this process may take the SQLite heap past the limit.
        const sqlite3_int64 current = sqlite3_hard_heap_limit64(-1);
        if (current == 0 || current > kHeapLimit) {
            sqlite3_hard_heap_limit64(kHeapLimit);
        }
    });
}

} // namespace corvane::server
