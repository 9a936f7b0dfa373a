#include "data/db/sql/sql_errors.h"

#include <sqlite3.h>

#include <cerrno>

bool SqliteException::isDiskFull() const {
    if ((code_ & 0xff) == SQLITE_FULL || code_ == SQLITE_IOERR_SHMSIZE) return true;
    if ((code_ & 0xff) != SQLITE_IOERR) return false;
#ifdef EDQUOT
    if (systemErrno_ == EDQUOT) return true;
#endif
    return systemErrno_ == ENOSPC;
}

NewerSchemaException::NewerSchemaException(int storedVersion, int supportedVersion)
    : DatabaseException(QStringLiteral("The file has schema version %1, newer than the supported version %2; "
                                       "it was written by a newer version of the program")
                            .arg(storedVersion)
                            .arg(supportedVersion)),
      storedVersion_(storedVersion) {}
