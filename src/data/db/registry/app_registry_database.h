#pragma once

#include "core/platform/user_folders.h"
#include "data/db/registry/tables/companies_table.h"
#include "data/db/registry/tables/fiscal_years_table.h"
#include "data/db/sql/database.h"
#include "data/db/sql/schema_entity.h"

#include <memory>

// The one registry of the installation: the companies and, per fiscal year, the company file that
// holds its books. Its file is "kelvaro_registry.sqlite" in the user's documents folder.
class AppRegistryDatabase : public Database {
    Q_OBJECT

public:
    static constexpr int kSchemaVersion = 2;

    // The registry object of `folders`; nothing touches the disk before the first statement.
    static std::unique_ptr<AppRegistryDatabase> defaults(const UserFolders& folders);
    // Where `defaults` keeps the file.
    static QString filePath(const UserFolders& folders);

    ~AppRegistryDatabase() override;

    // The two tables in creation order.
    static const std::vector<SchemaEntity>& allSchemaEntities();

    const CompaniesTable& companies() const { return companies_; }
    const FiscalYearsTable& fiscalYears() const { return fiscalYears_; }

protected:
    int schemaVersion() const override { return kSchemaVersion; }
    void createAll(SqliteConnection& connection) override;
    void upgrade(SqliteConnection& connection, int from) override;

private:
    explicit AppRegistryDatabase(Options options);

    CompaniesTable companies_{*this};
    FiscalYearsTable fiscalYears_{*this};
};
