/*
 * Puts a layer between SQLite and the system's own file access, so that chosen writes can be
 * refused while the rest goes through. The constructor registers an altered copy of the default
 * VFS as the new default; from then on shimOpen pairs each file with one of the real system, and
 * the methods in kMethods pass calls on to it. The one Shim holds the name ending that fill sets,
 * which isFull compares under the mutex.
 */
#include "support/filling_disk.h"

#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

struct Shim {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::mutex mutex;
    std::string fullEnd;
    std::atomic<int>* refused = nullptr;
};

Shim& shim() {
    static Shim instance;
    return instance;
}

// An open file: SQLite's own file of the real system follows it in the same allocation.
struct ShimFile {
    // SQLite knows the file by the address of this member, so it must stay first for the casts
    // back to ShimFile to hold.
    sqlite3_file base;
    sqlite3_file* real;
    std::string name;
};

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file)->real; }

// An empty ending matches no file. With ".lookup-wal" (11 characters), "books.lookup-wal" (16) is
// compared from position 5 and is full; a name shorter than the ending is ruled out before the
// subtraction could wrap.
bool isFull(const std::string& name) {
    std::lock_guard lock(shim().mutex);
    const std::string& end = shim().fullEnd;
    return !end.empty() && name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

int shimWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (isFull(reinterpret_cast<ShimFile*>(file)->name)) {
        ++*shim().refused;
        return SQLITE_FULL;
    }
    return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
}

int shimClose(sqlite3_file* file) {
    auto* shimFile = reinterpret_cast<ShimFile*>(file);
    const int code = shimFile->real->pMethods ? shimFile->real->pMethods->xClose(shimFile->real) : SQLITE_OK;
    // The name was built by placement new in memory that SQLite allocates, so nothing else runs
    // its destructor.
    shimFile->name.~basic_string();
    return code;
}

int shimRead(sqlite3_file* f, void* d, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), d, n, o); }
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int shimSync(sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); }
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int shimLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int shimUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int shimCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int shimSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// The shared-memory file grows a region at a time, as the log grows; on a full disk the real
// system refuses that growth with its own extended code.
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    // The shared-memory file never passes through shimOpen, so its name is made from the
    // database's: "a.sqlite" is tested as "a.sqlite-shm".
    if (extend && isFull(reinterpret_cast<ShimFile*>(f)->name + "-shm")) {
        ++*shim().refused;
        *out = nullptr;
        return SQLITE_IOERR_SHMSIZE;
    }
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) { return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags); }
void shimShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }

// Version 2 ends with the shared-memory methods, which the write-ahead log needs; SQLite does not
// look for the two memory-mapping methods, left null.
const sqlite3_io_methods kMethods = {
    2, shimClose, shimRead, shimWrite, shimTruncate, shimSync, shimFileSize, shimLock, shimUnlock, shimCheckReservedLock,
    shimFileControl, shimSectorSize, shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier, shimShmUnmap,
    nullptr, nullptr};

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shimFile = reinterpret_cast<ShimFile*>(file);
    shimFile->real = reinterpret_cast<sqlite3_file*>(shimFile + 1);
    shimFile->real->pMethods = nullptr;
    sqlite3_vfs* real = shim().real;
    const int code = real->xOpen(real, name, shimFile->real, flags, outFlags);
    if (code != SQLITE_OK) {
        // Null methods tell SQLite not to call xClose, which would destroy a name not yet
        // constructed.
        file->pMethods = nullptr;
        return code;
    }
    new (&shimFile->name) std::string(name ? name : "");
    file->pMethods = &kMethods;
    return SQLITE_OK;
}

}  // namespace

FillingDisk::FillingDisk() {
    Shim& s = shim();
    if (s.real) throw std::logic_error("one filling disk at a time");
    s.real = sqlite3_vfs_find(nullptr);
    // Whatever is not replaced below, such as deleting files or finding full paths, keeps the real
    // system's functions.
    s.vfs = *s.real;
    s.vfs.iVersion = std::min(s.real->iVersion, 3);
    s.vfs.zName = "filling_disk";
    // SQLite allocates this many bytes for each file: the ShimFile, then the real file that
    // shimOpen places right behind it.
    s.vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + s.real->szOsFile;
    s.vfs.xOpen = shimOpen;
    s.refused = &refused_;
    sqlite3_vfs_register(&s.vfs, 1);
}

FillingDisk::~FillingDisk() {
    Shim& s = shim();
    // The Shim outlives this object, so an ending left set would carry over to the next disk.
    makeRoom();
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
    s.real = nullptr;
    s.refused = nullptr;
}

void FillingDisk::fill(const QString& nameEnd) {
    std::lock_guard lock(shim().mutex);
    shim().fullEnd = nameEnd.toStdString();
}
