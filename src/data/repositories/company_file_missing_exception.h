#pragma once

#include <QString>

#include <stdexcept>

// The file of a registered fiscal year is not there, or holds nothing (0 bytes). SQLite would
// take either for new books and write a whole empty schema into it: only creating a company and
// closing a year make a new file.
class CompanyFileMissingException : public std::runtime_error {
public:
    CompanyFileMissingException(const QString& fileName, bool isEmpty);
    const QString& fileName() const { return fileName_; }
    bool isEmpty() const { return isEmpty_; }

private:
    QString fileName_;
    bool isEmpty_;
};
