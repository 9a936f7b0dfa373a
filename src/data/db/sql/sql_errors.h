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

// SQLite refused or failed a statement.
class SqliteException : public DatabaseException {
public:
    SqliteException(int code, const QString& message) : DatabaseException(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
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
