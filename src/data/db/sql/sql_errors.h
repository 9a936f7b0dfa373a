#pragma once

#include <QString>

#include <stdexcept>

// Every failure of the storage layer. The text carries SQLite's own message where SQLite gave one,
// because callers recognise trigger messages and "readonly database" in it.
class DatabaseException : public std::runtime_error {
public:
    explicit DatabaseException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// SQLite refused or failed a statement. Besides SQLite's extended code it keeps what the system
// said (errno), which tells a full disk behind a plain I/O error, and whether the file itself
// refused writing (its permissions), which SQLite reports with the same code as a connection
// opened to read only.
class SqliteException : public DatabaseException {
public:
    SqliteException(int code, const QString& message, int systemErrno = 0, bool fileWriteProtected = false)
        : DatabaseException(message), code_(code), systemErrno_(systemErrno), fileWriteProtected_(fileWriteProtected) {}
    int code() const { return code_; }
    int systemErrno() const { return systemErrno_; }
    bool isFileWriteProtected() const { return fileWriteProtected_; }
    // The disk ran out of room: SQLite's own code, the shared-memory file that could not grow, or an
    // I/O error the system gave for want of space.
    bool isDiskFull() const;

private:
    int code_;
    int systemErrno_;
    bool fileWriteProtected_;
};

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

// A holder or row failed the insert check: nothing was sent to SQLite. The message names the
// holder's type and the failing fields only, never their values, which may be secrets.
class InvalidDataException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// A stored value could not be read back as its column's kind.
class RowReadException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// A read of exactly one row found none.
class MissingRowException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// An amount or quantity beyond the signed 64-bit range of its column.
class ValueOutOfRangeException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// The file was written by a newer program than this one.
class NewerSchemaException : public DatabaseException {
public:
    NewerSchemaException(int storedVersion, int supportedVersion);
    int storedVersion() const { return storedVersion_; }

private:
    int storedVersion_;
};

// A database name that is not one of the names this program gives its files.
class InvalidDatabaseNameException : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};
