#include "data/db/app_database.h"

#include "data/db/sql/sql_errors.h"

#include <QDir>
#include <QRegularExpression>

namespace {

SchemaEntity table(const QString& name, const QString& createStatement) {
    return {SchemaEntity::Kind::table, name, createStatement};
}

SchemaEntity trigger(const QString& name, const QString& sql) { return {SchemaEntity::Kind::trigger, name, sql}; }

SchemaEntity index(const QString& name, const QString& sql) { return {SchemaEntity::Kind::index, name, sql}; }

}  // namespace

AppDatabase::AppDatabase(Options options) : Database(std::move(options)) {}

AppDatabase::~AppDatabase() { close(); }

bool AppDatabase::isCompanyFileName(const QString& name) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("company_(?:[0-9]+_fy_)?[0-9a-f]{8}")));
    return pattern.match(name).hasMatch();
}

std::unique_ptr<AppDatabase> AppDatabase::forFile(const UserFolders& folders, const QString& name, bool readOnly) {
    // The name becomes part of a path: anything but our own file names could leave the folder.
    if (!isCompanyFileName(name)) {
        throw InvalidDatabaseNameException(QStringLiteral("Not a company file name: %1").arg(name.left(64)));
    }
    Options options;
    options.filePath = QDir(folders.documents).filePath(name + QStringLiteral(".sqlite"));
    options.temporaryFolder = folders.temporary;
    options.readOnly = readOnly;
    return std::unique_ptr<AppDatabase>(new AppDatabase(std::move(options)));
}

const std::vector<SchemaEntity>& AppDatabase::allSchemaEntities() {
    static const std::vector<SchemaEntity> entities = {
        table(QStringLiteral("ledger_groups"), LedgerGroupsTable::declaration().createStatement()),
        table(QStringLiteral("currencies"), CurrenciesTable::declaration().createStatement()),
        table(QStringLiteral("ledgers"), LedgersTable::declaration().createStatement()),
        table(QStringLiteral("vouchers"), VouchersTable::declaration().createStatement()),
        trigger(QStringLiteral("block_posted_voucher_update"),
                QStringLiteral("CREATE TRIGGER block_posted_voucher_update BEFORE UPDATE ON vouchers WHEN old.status = 'posted' "
                               "BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END")),
        trigger(QStringLiteral("block_posted_voucher_delete"),
                QStringLiteral("CREATE TRIGGER block_posted_voucher_delete BEFORE DELETE ON vouchers WHEN old.status = 'posted' "
                               "BEGIN SELECT RAISE (ABORT, 'Posted vouchers cannot be deleted; create a reversing voucher instead.');END")),
        table(QStringLiteral("cost_centres"), CostCentresTable::declaration().createStatement()),
        table(QStringLiteral("voucher_entries"), VoucherEntriesTable::declaration().createStatement()),
        trigger(QStringLiteral("block_posted_voucher_entry_update"),
                QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_update BEFORE UPDATE ON voucher_entries WHEN "
                               "(SELECT status FROM vouchers WHERE vouchers.id = old.voucher_id) = 'posted' "
                               "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END")),
        trigger(QStringLiteral("block_posted_voucher_entry_delete"),
                QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_delete BEFORE DELETE ON voucher_entries WHEN "
                               "(SELECT status FROM vouchers WHERE vouchers.id = old.voucher_id) = 'posted' "
                               "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher cannot be deleted.');END")),
        index(QStringLiteral("idx_voucher_entries_voucher"),
              QStringLiteral("CREATE INDEX idx_voucher_entries_voucher ON voucher_entries (voucher_id)")),
        index(QStringLiteral("idx_voucher_entries_ledger"),
              QStringLiteral("CREATE INDEX idx_voucher_entries_ledger ON voucher_entries (ledger_id)")),
        index(QStringLiteral("idx_vouchers_status_date"),
              QStringLiteral("CREATE INDEX idx_vouchers_status_date ON vouchers (status, voucher_date)")),
        table(QStringLiteral("exchange_rates"), ExchangeRatesTable::declaration().createStatement()),
    };
    return entities;
}

void AppDatabase::createAll(SqliteConnection& connection) { createAllEntities(connection, allSchemaEntities()); }

void AppDatabase::upgrade(SqliteConnection&, int from) {
    // Files of earlier layouts are not upgraded by this build; refusing leaves them untouched.
    throw DatabaseException(QStringLiteral("The company file has schema version %1, which this version cannot upgrade").arg(from));
}
