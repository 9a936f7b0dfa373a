#pragma once

#include "data/db/sql/sql_errors.h"

// A failure SQLite gave on a connection, with what the system said besides SQLite's extended code
// (errno), which tells a full disk behind a plain I/O error, and whether the file itself refused
// writing (its permissions), which SQLite reports with the same code as a connection opened to
// read only.
class SqliteSystemException : public SqliteException {
public:
    SqliteSystemException(int code, const QString& message, int systemErrno, bool fileWriteProtected = false)
        : SqliteException(code, message), systemErrno_(systemErrno), fileWriteProtected_(fileWriteProtected) {}
    int systemErrno() const { return systemErrno_; }
    bool isFileWriteProtected() const { return fileWriteProtected_; }

private:
    int systemErrno_;
    bool fileWriteProtected_;
};

// The disk ran out of room: SQLite's own code, the shared-memory file that could not grow, or an
// I/O error the system gave for want of space.
bool isDiskFull(const SqliteException& error);

// The disk had no room for something the program had to write before it could go on; nothing was
// changed.
class DiskFullException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// A folder the program keeps its files in does not let it create a file.
class FolderNotWritableException : public DatabaseException {
public:
    explicit FolderNotWritableException(const QString& folder)
        : DatabaseException(QStringLiteral("The folder cannot be written: ") + folder), folder_(folder) {}
    const QString& folder() const { return folder_; }

private:
    QString folder_;
};
