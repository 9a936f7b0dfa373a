#include "data/db/company_file_in_use.h"

#include <QFileInfo>

#include <sqlite3.h>

bool isCompanyFileInUse(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    sqlite3* db = nullptr;
    // Writable, or the exclusive lock could not be asked for; never created.
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close_v2(db);
        return (opened & 0xff) == SQLITE_BUSY || (opened & 0xff) == SQLITE_LOCKED;
    }
    sqlite3_busy_timeout(db, 0);
    // In exclusive locking mode the first read of a write-ahead-log file asks for the exclusive
    // lock before it opens the log, which any other open connection's shared lock refuses. The
    // read changes nothing; at close SQLite folds the log into the file, as the last connection does.
    int rc = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

void refuseIfCompanyFileInUse(const QString& path) {
    if (isCompanyFileInUse(path)) throw CompanyFileInUseException(path);
}

CompanyFileInUseException::CompanyFileInUseException(const QString& path)
    : std::runtime_error(("The company file is open in another connection: " + QFileInfo(path).fileName()).toStdString()) {}
