#pragma once

#include <QString>

#include <stdexcept>

// Whether a program other than this one has a database file in write-ahead-log mode open. Every
// connection to such a file holds a shared lock on the first bytes its shared-memory file keeps for
// that purpose for as long as it is open; a lock this process holds itself is never counted, so the
// program's own connections do not stand in the way.
bool isOpenInAnotherProgram(const QString& databasePath);

// A change that must be the only one on a company file was refused because another program has
// the file open; nothing was changed.
class CompanyFileInUseException : public std::runtime_error {
public:
    explicit CompanyFileInUseException(const QString& fileName);
};
