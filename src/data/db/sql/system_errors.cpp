/*
 * Tells a full disk from other SQLite failures by the result code, turning to errno just for an
 * I/O error whose exception carries it.
 */
#include "data/db/sql/system_errors.h"

#include <sqlite3.h>

#include <cerrno>

bool isDiskFull(const SqliteException& error) {
    const int code = error.code();
    if ((code & 0xff) == SQLITE_FULL || code == SQLITE_IOERR_SHMSIZE) return true;
    if ((code & 0xff) != SQLITE_IOERR) return false;
    const auto* system = dynamic_cast<const SqliteSystemException*>(&error);
    if (!system) return false;
#ifdef EDQUOT
    if (system->systemErrno() == EDQUOT) return true;
#endif
    return system->systemErrno() == ENOSPC;
}
