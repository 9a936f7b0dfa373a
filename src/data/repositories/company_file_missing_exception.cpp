/*
 * Words the message by whether the file is empty or missing, and keeps the name and that flag for
 * the catcher.
 */
#include "data/repositories/company_file_missing_exception.h"

CompanyFileMissingException::CompanyFileMissingException(const QString& fileName, bool isEmpty)
    : std::runtime_error(QStringLiteral("The company file %1 is %2; it is not opened as new books")
                             .arg(fileName, isEmpty ? QStringLiteral("empty") : QStringLiteral("missing"))
                             .toStdString()),
      fileName_(fileName),
      isEmpty_(isEmpty) {}
