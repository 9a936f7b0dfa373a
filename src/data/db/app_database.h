#pragma once

#include "core/platform/user_folders.h"
#include "data/db/sql/database.h"
#include "data/db/sql/schema_entity.h"
#include "data/db/tables/cost_centres_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/exchange_rates_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/voucher_entries_table.h"
#include "data/db/tables/vouchers_table.h"

#include <memory>

// The books of one fiscal year of one company: one SQLite file in the user's documents folder.
class AppDatabase : public Database {
    Q_OBJECT

public:
    static constexpr int kSchemaVersion = 35;

    // A new database object for the file `name` + ".sqlite"; nothing touches the disk before the
    // first statement. Only the names the program gives company files are accepted.
    static std::unique_ptr<AppDatabase> forFile(const UserFolders& folders, const QString& name, bool readOnly = false);

    // "company_" and 8 lower-case hex digits, or "company_<id>_fy_" and 8 such digits.
    static bool isCompanyFileName(const QString& name);

    ~AppDatabase() override;

    // Every table, trigger and index in creation order.
    static const std::vector<SchemaEntity>& allSchemaEntities();

    const LedgerGroupsTable& ledgerGroups() const { return ledgerGroups_; }
    const CurrenciesTable& currencies() const { return currencies_; }
    const LedgersTable& ledgers() const { return ledgers_; }
    const VouchersTable& vouchers() const { return vouchers_; }
    const CostCentresTable& costCentres() const { return costCentres_; }
    const VoucherEntriesTable& voucherEntries() const { return voucherEntries_; }
    const ExchangeRatesTable& exchangeRates() const { return exchangeRates_; }

protected:
    int schemaVersion() const override { return kSchemaVersion; }
    void createAll(SqliteConnection& connection) override;
    void upgrade(SqliteConnection& connection, int from) override;

private:
    explicit AppDatabase(Options options);

    LedgerGroupsTable ledgerGroups_{*this};
    CurrenciesTable currencies_{*this};
    LedgersTable ledgers_{*this};
    VouchersTable vouchers_{*this};
    CostCentresTable costCentres_{*this};
    VoucherEntriesTable voucherEntries_{*this};
    ExchangeRatesTable exchangeRates_{*this};
};
