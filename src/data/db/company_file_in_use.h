#pragma once

#include <QString>

#include <stdexcept>

// Whether any connection other than the caller's own ones, in this process or another (a second
// copy of the program, the sqlite3 program), has the company file at `path` open. In write-ahead-
// log mode every open connection keeps a shared lock on the file for as long as it is open; an
// exclusive lock asked for through SQLite sees those of other processes and of other connections
// of this one alike. A file that is missing is not in use. The caller closes its own connections
// to the file first, or they count as well.
bool isCompanyFileInUse(const QString& path);

// Refuses with CompanyFileInUseException when isCompanyFileInUse says so.
void refuseIfCompanyFileInUse(const QString& path);

// A file that must not be replaced or closed while it is open elsewhere, and is.
class CompanyFileInUseException : public std::runtime_error {
public:
    explicit CompanyFileInUseException(const QString& path);
};
