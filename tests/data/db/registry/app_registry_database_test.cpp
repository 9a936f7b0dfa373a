/*
 * Tests the registry that lists companies and their fiscal years: when its file is made, which
 * defaults its rows get, that a file name is unique within each table, and how a version 1 file is
 * upgraded. The fixture gives each test its own temporary folders, so no registry carries over
 * from one test to the next. As with the company files, the registry touches the disk only at its
 * first statement, and the tests rely on this to look at the folder, or to put an old file there,
 * beforehand.
 */
#include "data/db/registry/app_registry_database.h"
#include "data/db/sql/sql_errors.h"
#include "data/db/sql/sqlite_connection.h"
#include "support/temp_folders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Midnight in local time. A date read back from the registry must equal this value exactly, so
// storing it may not shift it by the offset from UTC.
QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0)); }

class AppRegistryDatabaseTest : public ::testing::Test {
protected:
    // Spells out where the registry is expected, independently of the class under test. The
    // upgrade test writes its old file here, and a different name or folder would make it test a
    // new registry instead.
    QString registryPath() const { return QDir(folders_.folders().documents).filePath(QStringLiteral("kelvaro_registry.sqlite")); }

    QStringList tableNames(AppRegistryDatabase& registry) {
        QStringList names;
        // Ordering by rowid gives the tables in the order they were created, so the expected list
        // fixes that order as well as the names.
        for (const ResultRow& row : registry.customSelect(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))) {
            names << row.at(0).text();
        }
        return names;
    }

    int storedVersion(AppRegistryDatabase& registry) {
        return static_cast<int>(registry.customSelect(QStringLiteral("PRAGMA user_version;")).at(0).at(0).integer());
    }

    TempFolders folders_;
};

TEST_F(AppRegistryDatabaseTest, IsCreatedAtItsFirstStatementWithBothTablesAtVersion2) {
    auto registry = AppRegistryDatabase::defaults(folders_.folders());
    // This check must stay ahead of the first query, because that query creates the file.
    EXPECT_FALSE(QFileInfo::exists(registryPath()));

    EXPECT_EQ(tableNames(*registry), (QStringList{"companies", "fiscal_years"}));
    EXPECT_EQ(storedVersion(*registry), 2);
    EXPECT_TRUE(QFileInfo::exists(registryPath()));
}

TEST_F(AppRegistryDatabaseTest, CompaniesAndYearsReadBackWithTheirDefaults) {
    auto registry = AppRegistryDatabase::defaults(folders_.folders());
    // Creation times are stored in whole seconds, so the start is taken in whole seconds too. With
    // milliseconds, a row made in the same second could seem older than the start of the test.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto companyId = registry->companies().insert(CompaniesCompanion::insert("Najd Trading", "company_0a1b2c3d", "SAR"));
    auto subsidiary = CompaniesCompanion::insert("Najd Retail", "company_9e8d7c6b", "SAR");
    subsidiary.parentCompanyId = std::optional<std::int64_t>(companyId);
    const auto subsidiaryId = registry->companies().insert(subsidiary);

    const auto company = registry->companies().selectOne(QStringLiteral("WHERE id = ?"), {companyId});
    ASSERT_TRUE(company);
    EXPECT_FALSE(company->isArchived);
    EXPECT_FALSE(company->parentCompanyId);
    EXPECT_GE(company->createdAt.toSecsSinceEpoch(), before);
    EXPECT_EQ(registry->companies().selectOne(QStringLiteral("WHERE id = ?"), {subsidiaryId})->parentCompanyId, companyId);

    const auto yearId = registry->fiscalYears().insert(
        FiscalYearsCompanion::insert(companyId, day(2025, 1, 1), day(2025, 12, 31), "company_0a1b2c3d"));
    const auto year = registry->fiscalYears().selectOne(QStringLiteral("WHERE id = ?"), {yearId});
    ASSERT_TRUE(year);
    EXPECT_EQ(year->startDate, day(2025, 1, 1));
    EXPECT_FALSE(year->isClosed);
    EXPECT_FALSE(year->closedAt);
    EXPECT_FALSE(year->previousFiscalYearId);
}

TEST_F(AppRegistryDatabaseTest, AFileNameCanBeRegisteredOnceOnly) {
    auto registry = AppRegistryDatabase::defaults(folders_.folders());
    const auto companyId = registry->companies().insert(CompaniesCompanion::insert("Najd Trading", "company_0a1b2c3d", "SAR"));
    registry->fiscalYears().insert(FiscalYearsCompanion::insert(companyId, day(2025, 1, 1), day(2025, 12, 31), "company_0a1b2c3d"));

    // The same file name already stands in both tables without conflict, as the key applies to
    // each table by itself. A second use within one table throws, even when all other values
    // differ, and the counts below show that the refused rows were not kept.
    EXPECT_THROW(registry->companies().insert(CompaniesCompanion::insert("Other", "company_0a1b2c3d", "USD")), SqliteException);
    EXPECT_THROW(registry->fiscalYears().insert(
                     FiscalYearsCompanion::insert(companyId, day(2026, 1, 1), day(2026, 12, 31), "company_0a1b2c3d")),
                 SqliteException);
    EXPECT_EQ(registry->companies().select().size(), 1u);
    EXPECT_EQ(registry->fiscalYears().select().size(), 1u);
}

TEST_F(AppRegistryDatabaseTest, AVersion1RegistryGainsTheParentOfCompanies) {
    {
        SqliteConnection old;
        // SQLite creates a missing file but not a missing folder, so the folder has to be there
        // before the raw connection opens.
        QDir().mkpath(folders_.folders().documents);
        old.open(registryPath());
        old.execute(QStringLiteral(
            R"(CREATE TABLE "companies" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
            R"("db_file_name" TEXT NOT NULL UNIQUE, "base_currency_iso_code" TEXT NOT NULL, )"
            R"("is_archived" INTEGER NOT NULL DEFAULT 0 CHECK ("is_archived" IN (0, 1)), )"
            R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)));)"));
        // Only the companies table is written out in its old form; fiscal_years takes the current
        // declaration. If that table ever changes, its version 1 text has to be spelled out here
        // too, or the old file would no longer be a true one.
        old.execute(FiscalYearsTable::declaration().createStatement());
        old.execute(QStringLiteral("INSERT INTO companies (name, db_file_name, base_currency_iso_code) VALUES (?, ?, ?)"),
                    {"Najd Trading", "company_0a1b2c3d", "SAR"});
        // A file made by hand has version 0, the same as an empty new one. Storing 1 marks it as
        // an existing registry to be upgraded.
        old.setUserVersion(1);
        old.close();
    }

    auto registry = AppRegistryDatabase::defaults(folders_.folders());
    const auto companies = registry->companies().select();
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].name, "Najd Trading");
    EXPECT_FALSE(companies[0].parentCompanyId);
    EXPECT_EQ(storedVersion(*registry), 2);

    // The added column has to accept NULL, since the company already in the file has no parent to
    // put there.
    const auto columns = registry->customSelect(
        QStringLiteral("SELECT type, \"notnull\" FROM pragma_table_info('companies') WHERE name = 'parent_company_id'"));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].at(0).text(), "INTEGER");
    EXPECT_EQ(columns[0].at(1).integer(), 0);

    auto subsidiary = CompaniesCompanion::insert("Najd Retail", "company_9e8d7c6b", "SAR");
    subsidiary.parentCompanyId = std::optional<std::int64_t>(companies[0].id);
    const auto id = registry->companies().insert(subsidiary);
    EXPECT_EQ(registry->companies().selectOne(QStringLiteral("WHERE id = ?"), {id})->parentCompanyId, companies[0].id);
}

}  // namespace
