#pragma once

#include "core/platform/user_folders.h"

#include <QString>
#include <QStringList>

#include <functional>

class AppRegistryDatabase;

// The path of the company file of a name (without ".sqlite") in the documents folder.
QString companyFilePath(const UserFolders& folders, const QString& stem);

// Every file a company file of this name may have beside it, the company file first.
QStringList companyFilesOf(const UserFolders& folders, const QString& stem);

// A new company file name, made by `candidate`, that neither the disk nor the registry knows, with
// its file created empty so that nobody else can take it: a failure after this may remove the
// file, sure that it held nobody's books. A documents folder that takes no new file throws
// FolderNotWritableException.
QString claimCompanyFileName(AppRegistryDatabase& registry, const UserFolders& folders,
                             const std::function<QString()>& candidate);

// Removes a company file of a name with every file beside it, as far as it can; what it cannot
// remove stays, unregistered.
void removeCompanyFiles(const UserFolders& folders, const QString& stem);
