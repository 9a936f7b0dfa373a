/*
 * Ties the installation's registry to one SQLite file in the documents folder, with a table for
 * companies and one for fiscal years. Building a new file and upgrading an older one both draw on
 * the table declarations, so the two routes lead to the same columns.
 */
#include "data/db/registry/app_registry_database.h"

#include <QDir>

#include <algorithm>

AppRegistryDatabase::AppRegistryDatabase(Options options) : Database(std::move(options)) {}

// Closes here because the table members, and this class's overrides, are already gone when the
// base destructor runs.
AppRegistryDatabase::~AppRegistryDatabase() { close(); }

std::unique_ptr<AppRegistryDatabase> AppRegistryDatabase::defaults(const UserFolders& folders) {
    Options options;
    options.filePath = filePath(folders);
    options.temporaryFolder = folders.temporary;
    // The constructor is private, so `std::make_unique` could not call it.
    return std::unique_ptr<AppRegistryDatabase>(new AppRegistryDatabase(std::move(options)));
}

QString AppRegistryDatabase::filePath(const UserFolders& folders) {
    return QDir(folders.documents).filePath(QStringLiteral("kelvaro_registry.sqlite"));
}

const std::vector<SchemaEntity>& AppRegistryDatabase::allSchemaEntities() {
    static const std::vector<SchemaEntity> entities = {
        {SchemaEntity::Kind::table, CompaniesTable::declaration().sqlName(), CompaniesTable::declaration().createStatement()},
        {SchemaEntity::Kind::table, FiscalYearsTable::declaration().sqlName(), FiscalYearsTable::declaration().createStatement()},
    };
    return entities;
}

void AppRegistryDatabase::createAll(SqliteConnection& connection) { createAllEntities(connection, allSchemaEntities()); }

void AppRegistryDatabase::upgrade(SqliteConnection& connection, int from) {
    // Version 2 made companies a tree. The column is added without a test first: a file whose
    // stored version is 1 never has it.
    if (from < 2) {
        // The definition is looked up in the current declaration, so the column must keep the name
        // `parent_company_id` there for version 1 files to upgrade.
        const auto& columns = CompaniesTable::declaration().columns();
        const auto parent = std::find_if(columns.begin(), columns.end(),
                                         [](const auto& c) { return c.def.sqlName == QLatin1String("parent_company_id"); });
        connection.execute(QStringLiteral("ALTER TABLE ") + quoteIdentifier(CompaniesTable::declaration().sqlName()) +
                           QStringLiteral(" ADD COLUMN ") + parent->def.definition() + u';');
    }
}
