/*
 * Checks the registry file before use and, when it cannot serve, builds a new one from the company
 * files. The old file is first moved aside, then each company file is asked which company and year
 * it holds, and the answers are written to a partial file that is finally renamed into place. The
 * order matters: `QFile::rename` does not overwrite, so the registry's path must be free by the
 * last step. A file that another program holds is left untouched.
 */
#include "data/db/registry/registry_rebuild.h"

#include "core/localization/bidi_isolate.h"
#include "data/db/app_database.h"
#include "data/db/books_year.h"
#include "data/db/registry/app_registry_database.h"
#include "data/db/sql/column_types.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <map>
#include <set>

namespace {

// Only `empty` and `damaged` always lead to a rebuild; `missing` does so when company files exist,
// while `sound` and `notOurs` leave everything as it is.
enum class Health { sound, missing, empty, damaged, notOurs };

// SQLite finds these files by the database's name plus the suffix, so they have to be moved or
// removed together with it.
const QStringList kCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// What SQLite makes of the list, read on a connection of its own that creates nothing.
Health healthOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return Health::missing;
    if (info.size() == 0) return Health::empty;
    {
        // The block closes this handle before SQLite opens the file, so that closing it cannot
        // drop locks SQLite has taken.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Health::notOurs;
        // The header is 15 characters and a terminating zero, hence the explicit length of 16. A
        // file shorter than that compares unequal and counts as damaged.
        if (file.read(16) != QByteArray("SQLite format 3", 16)) return Health::damaged;
    }
    sqlite3* db = nullptr;
    // Write access lets SQLite recover a journal or log left by a crash. Without the create flag,
    // a file that has vanished since the test above gives SQLITE_CANTOPEN and so ends as
    // `notOurs`.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Appends the first column of each row to `out` and turns SQLITE_DONE into SQLITE_OK, so the
    // queries below can be chained on one code. Rows read before an error stay in `out`; the
    // returned code tells whether the list is complete.
    const auto firstColumn = [&db](const char* sql, QStringList& out) {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            }
        }
        sqlite3_finalize(stmt);
        return code == SQLITE_DONE ? SQLITE_OK : code;
    };
    QStringList check;
    QStringList tables;
    QStringList version;
    if (rc == SQLITE_OK) rc = firstColumn("PRAGMA quick_check", check);
    if (rc == SQLITE_OK) rc = firstColumn("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('companies', 'fiscal_years')", tables);
    if (rc == SQLITE_OK) rc = firstColumn("PRAGMA user_version", version);
    // Runs after a failed open as well, since SQLite usually hands out a handle even then.
    sqlite3_close_v2(db);
    // Held by another program, or unreadable for want of permission: not ours to replace.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED || (rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_PERM) {
        return Health::notOurs;
    }
    // `quick_check` reports corruption as rows of text, not necessarily as an error code, so both
    // are tested; an intact file gives the single row "ok".
    if (rc != SQLITE_OK || check != QStringList{QStringLiteral("ok")}) return Health::damaged;
    // A list of a newer version is left for SQLite's own refusal to tell.
    if (!version.isEmpty() && version.front().toInt() > AppRegistryDatabase::kSchemaVersion) return Health::sound;
    return tables.size() == 2 ? Health::sound : Health::damaged;
}

// Sorting by name makes a rebuild repeatable, because `readFiles` lets the first of two
// conflicting files win. Empty files hold no books and are passed over.
QStringList companyFileStems(const UserFolders& folders) {
    QStringList stems;
    for (const QFileInfo& file : QDir(folders.documents).entryInfoList({QStringLiteral("company_*.sqlite")}, QDir::Files, QDir::Name)) {
        const QString stem = file.completeBaseName();
        if (AppDatabase::isCompanyFileName(stem) && file.size() > 0) stems << stem;
    }
    return stems;
}

QString setAside(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral(".set-aside-") +
                                              now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString target = base + QStringLiteral(".sqlite");
    // A rename onto an existing file would fail, so a taken name gets "-2", then "-3", until one
    // is free.
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + u'-' + QString::number(n) + QStringLiteral(".sqlite");
    if (!QFile::rename(path, target)) throw std::runtime_error("The list of companies could not be set aside");
    // Changes committed but still in the log belong to the old list, so the log follows it under
    // the new name and cannot be applied to the rebuilt file.
    for (const QString& suffix : kCompanions) {
        if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, target + suffix);
    }
    return QFileInfo(target).fileName();
}

struct Found {
    std::map<std::int64_t, BooksYear> companies;  // the record of each company's latest year
    // Each year is paired with the name stem of the file it was read from.
    std::vector<std::pair<QString, BooksYear>> years;
};

Found readFiles(const UserFolders& folders) {
    Found found;
    std::set<std::int64_t> yearIds;
    std::set<QString> companyFiles;
    for (const QString& stem : companyFileStems(folders)) {
        std::optional<BooksYear> record;
        try {
            record = books_year::read(*AppDatabase::forFile(folders, stem, true));
        } catch (const std::exception&) {
            continue;  // not readable, or from before files said whose they are: left where it is
        }
        // Of two files that claim the same year id, such as a book and its copy, the first in name
        // order is kept.
        if (!record || !yearIds.insert(record->fiscalYearId).second) continue;
        const auto known = found.companies.find(record->companyId);
        if (known == found.companies.end()) {
            // Two companies never share a first-year file name.
            if (!companyFiles.insert(record->companyFileName).second) continue;
            found.companies.emplace(record->companyId, *record);
        } else if (record->startDate > known->second.startDate) {
            // With years starting in 2023, 2025 and 2024 read in that order, the 2025 record
            // replaces the 2023 one and the 2024 one changes nothing; all three still enter
            // `years`.
            known->second = *record;
        }
        found.years.emplace_back(stem, *record);
    }
    return found;
}

// The new list is written whole under a name of its own and put in place by a rename, so a start
// cut short never leaves half a list behind.
void writeRegistry(const QString& path, const Found& found) {
    const QString partial = path + QStringLiteral(".rebuilding");
    // Clears what an interrupted rebuild left; the empty suffix stands for the partial file
    // itself. A stale journal would otherwise be taken as belonging to the new file.
    for (const QString& suffix : QStringList{QString()} + kCompanions) QFile::remove(partial + suffix);
    {
        SqliteConnection connection;
        connection.open(partial);
        // Tables, rows and version are committed together, and an exception before the commit also
        // skips the rename below.
        connection.begin(true);
        createAllEntities(connection, AppRegistryDatabase::allSchemaEntities());
        for (const auto& [id, record] : found.companies) {
            // The record comes from the company's latest year, so the name and currency are the
            // most recent ones. Each company is entered as not archived.
            const Company company = books_year::companyOf(record);
            connection.execute(QStringLiteral("INSERT INTO companies (id, name, db_file_name, base_currency_iso_code, is_archived, "
                                              "created_at, parent_company_id) VALUES (?, ?, ?, ?, 0, ?, ?)"),
                               {company.id, company.name, company.dbFileName, company.baseCurrencyIsoCode,
                                ColumnTraits<QDateTime>::write(company.createdAt),
                                ColumnTraits<std::optional<std::int64_t>>::write(company.parentCompanyId)});
        }
        // `db_file_name` takes the stem found on disk, not a name from the record, so the year
        // points to the file that was actually read.
        for (const auto& [stem, record] : found.years) {
            const FiscalYear year = books_year::fiscalYearOf(record);
            connection.execute(QStringLiteral("INSERT INTO fiscal_years (id, company_id, start_date, end_date, db_file_name, is_closed, "
                                              "previous_fiscal_year_id, closed_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               {year.id, year.companyId, ColumnTraits<QDateTime>::write(year.startDate),
                                ColumnTraits<QDateTime>::write(year.endDate), stem, year.isClosed ? 1 : 0,
                                ColumnTraits<std::optional<std::int64_t>>::write(year.previousFiscalYearId),
                                ColumnTraits<std::optional<QDateTime>>::write(year.closedAt),
                                ColumnTraits<QDateTime>::write(year.createdAt)});
        }
        // A year whose predecessor is not among the files keeps no link to it.
        connection.execute(QStringLiteral("UPDATE fiscal_years SET previous_fiscal_year_id = NULL WHERE previous_fiscal_year_id "
                                          "NOT IN (SELECT id FROM fiscal_years)"));
        // The tables were created in the current layout. Under version 1 an upgrade would try to
        // add `parent_company_id` a second time.
        connection.setUserVersion(AppRegistryDatabase::kSchemaVersion);
        connection.commit();
    }
    // If this fails, the registry is still missing, so the next call finds company files without a
    // list and rebuilds again.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw std::runtime_error("The rebuilt list of companies could not be put in place");
    }
}

}  // namespace

std::optional<RegistryRebuilt> rebuildRegistryIfNeeded(const UserFolders& folders, const QDateTime& now) {
    const QString path = AppRegistryDatabase::filePath(folders);
    const Health health = healthOf(path);
    // Past these two returns, an empty or damaged list is replaced even when there are no company
    // files, which gives a valid list with no rows.
    if (health == Health::sound || health == Health::notOurs) return std::nullopt;
    // A new installation has no list and no books yet.
    if (health == Health::missing && companyFileStems(folders).isEmpty()) return std::nullopt;

    RegistryRebuilt rebuilt;
    rebuilt.found = health == Health::missing ? RegistryRebuilt::Found::missing
                    : health == Health::empty ? RegistryRebuilt::Found::empty
                                              : RegistryRebuilt::Found::damaged;
    // Must come before `writeRegistry`, which needs the path free. If it throws, no new list has
    // been started.
    if (health != Health::missing) rebuilt.setAsideAs = setAside(path, now);
    const Found found = readFiles(folders);
    writeRegistry(path, found);
    rebuilt.companies = static_cast<int>(found.companies.size());
    rebuilt.fiscalYears = static_cast<int>(found.years.size());
    return rebuilt;
}

QString registryRebuiltSentence(AppLanguage language, const RegistryRebuilt& rebuilt) {
    const bool english = language == AppLanguage::english;
    if (rebuilt.found == RegistryRebuilt::Found::missing) {
        return english ? QStringLiteral("The list of companies was missing, so it was built again from the company files in the Documents folder.")
                       : QStringLiteral("كانت قائمة الشركات مفقودة، فأُعيد بناؤها من ملفات الشركات في مجلد المستندات.");
    }
    // The file name is left-to-right text, so it is isolated to keep its order inside the Arabic
    // sentence.
    const QString kept = isolatedIn(language, rebuilt.setAsideAs);
    return english ? QStringLiteral("The list of companies could not be read, so it was built again from the company files in the Documents folder; the old list was kept as ") + kept + u'.'
                   : QStringLiteral("تعذّرت قراءة قائمة الشركات، فأُعيد بناؤها من ملفات الشركات في مجلد المستندات، واحتُفظ بالقائمة القديمة باسم ") + kept + QStringLiteral(".");
}
