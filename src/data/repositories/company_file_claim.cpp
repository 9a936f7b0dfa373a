/*
 * Names, claims and removes the set of files that make up one company file. Claiming and removing
 * both work from the same list, so a name counts as free only when everything that removal would
 * delete is absent.
 */
#include "data/repositories/company_file_claim.h"

#include "data/db/app_database.h"
#include "data/db/registry/app_registry_database.h"
#include "data/db/sql/system_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString companyFilePath(const UserFolders& folders, const QString& stem) {
    return QDir(folders.documents).filePath(stem + QStringLiteral(".sqlite"));
}

QStringList companyFilesOf(const UserFolders& folders, const QString& stem) {
    const QString main = companyFilePath(folders, stem);
    const QString lookup = AppDatabase::lookupFilePath(main);
    QStringList files;
    for (const QString& base : {main, lookup}) {
        // Two databases with four possible files each give eight paths. The main file has to stay
        // first: claiming creates the first entry, and removal moves it to the end.
        for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            files << base + suffix;
        }
    }
    return files;
}

QString claimCompanyFileName(AppRegistryDatabase& registry, const UserFolders& folders,
                             const std::function<QString()>& candidate) {
    if (!QDir().mkpath(folders.documents)) throw FolderNotWritableException(folders.documents);
    // Each attempt asks `candidate` again, so it should offer varying names; one that repeats a
    // taken name uses up all 32 attempts and ends in the exception.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const QString stem = candidate();
        const QStringList files = companyFilesOf(folders, stem);
        if (std::any_of(files.begin(), files.end(), [](const QString& f) { return QFileInfo::exists(f); })) continue;
        if (registry.fiscalYears().selectOne(QStringLiteral("WHERE db_file_name = ?"), {stem})) continue;
        if (registry.companies().selectOne(QStringLiteral("WHERE db_file_name = ?"), {stem})) continue;
        QFile file(files.front());
        // NewOnly fails if the file already exists, so of two claimants only one gets the name,
        // even when both passed the checks above.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return stem;
        // Not taken by someone else in the meantime: the folder refuses new files.
        if (!QFileInfo::exists(files.front())) throw FolderNotWritableException(folders.documents);
    }
    throw std::runtime_error("No free name for a new company file");
}

void removeCompanyFiles(const UserFolders& folders, const QString& stem) {
    QStringList files = companyFilesOf(folders, stem);
    // The company file last: side files left without it would be read into the next of its name.
    files.move(0, files.size() - 1);
    for (const QString& file : files) QFile::remove(file);
}
