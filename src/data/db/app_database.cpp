#include "data/db/app_database.h"

#include "data/db/company_schema_upgrade.h"
#include "data/db/posted_voucher_guards.h"
#include "data/db/report_indexes.h"
#include "data/db/schema_additions.h"
#include "data/db/sql/sql_errors.h"
#include "data/repositories/voucher_lookup_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

template <class Row, class Holder>
SchemaEntity table(const TableSchema<Row, Holder>& declaration) {
    return {SchemaEntity::Kind::table, declaration.sqlName(), declaration.createStatement()};
}

SchemaEntity trigger(const QString& name, const QString& sql) { return {SchemaEntity::Kind::trigger, name, sql}; }

// A plain ascending index, stored as "CREATE INDEX <name> ON <table> (<column>, ...)".
SchemaEntity index(const QString& name, const QString& tableName, const QStringList& columns) {
    return {SchemaEntity::Kind::index, name,
            QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, tableName, columns.join(QStringLiteral(", ")))};
}

// Attaches the lookup file, made anew when SQLite cannot read it whole (not a database, or a
// damaged page anywhere in it). The lookup tables are a copy that can always be built again: their
// file takes no sync on commit, and its write-ahead log keeps it consistent through a crash. When
// it cannot be used at all the lookups keep their tables in the connection's temporary schema
// instead.
void attachLookup(SqliteConnection& connection, const QString& path) {
    const auto attach = [&connection, &path] {
        try {
            connection.execute(QStringLiteral("ATTACH DATABASE ? AS lookup"), {path});
            connection.query(QStringLiteral("PRAGMA lookup.journal_mode = WAL"));
            connection.execute(QStringLiteral("PRAGMA lookup.synchronous = NORMAL"));
            // As for the books: its indexes are read and written at scattered places.
            connection.execute(QStringLiteral("PRAGMA lookup.cache_size = -65536"));
            // A damaged page would otherwise surface in the middle of some later posting, as a
            // failure of the books. The file is a fraction of the books' size, and read once per
            // opening of the company.
            const auto check = connection.query(QStringLiteral("PRAGMA lookup.quick_check(1)"));
            if (check.size() != 1 || check.front().at(0).text() != QLatin1String("ok")) {
                throw SqliteException(SQLITE_CORRUPT, QStringLiteral("The lookup file is damaged"));
            }
            return true;
        } catch (const DatabaseException&) {
            try {
                connection.execute(QStringLiteral("DETACH DATABASE lookup"));
            } catch (const DatabaseException&) {
            }
            return false;
        }
    };
    // A damaged lookup file is only a copy: it is removed and made anew.
    if (attach() || !QFileInfo(path).isFile()) return;
    VoucherLookupStore::removeFile(path);
    attach();
}

// Every guard of posted rows, the four of the stored layout and those kept apart from it, put back
// when another program dropped or rewrote one, or an earlier version wrote it in another form.
void putBackGuards(SqliteConnection& connection) {
    std::vector<SchemaEntity> guards = {AppDatabase::blockPostedVoucherUpdate(), AppDatabase::blockPostedVoucherDelete(),
                                        AppDatabase::blockPostedVoucherEntryUpdate(), AppDatabase::blockPostedVoucherEntryDelete()};
    guards.insert(guards.end(), posted_voucher_guards::all().begin(), posted_voucher_guards::all().end());
    putBackEntities(connection, guards);
}

// The books hold a commit that the lookup file missed (its own write failed after theirs, on a
// full disk), or the connection stopped writing to it. A copy that missed a change would answer
// wrongly ever after, and nothing in the books tells which of its rows went stale: it is removed
// and built again from the books on its next use.
void renewLookup(SqliteConnection& connection, const QString& path) {
    VoucherLookupStore::forgetSession(connection);
    try {
        connection.execute(QStringLiteral("DETACH DATABASE lookup"));
    } catch (const DatabaseException&) {
    }
    VoucherLookupStore::removeFile(path);
    attachLookup(connection, path);
}

}  // namespace

AppDatabase::AppDatabase(Options options) : Database(std::move(options)) {}

AppDatabase::~AppDatabase() { close(); }

bool AppDatabase::isCompanyFileName(const QString& name) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("company_(?:[0-9]+_fy_)?[0-9a-f]{8}")));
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

std::unique_ptr<Database> AppDatabase::makeReader() const {
    Options options;
    options.filePath = filePath();
    options.readOnly = true;
    return std::unique_ptr<Database>(new AppDatabase(std::move(options)));
}

QString AppDatabase::lookupFilePath(const QString& companyFilePath) {
    const QFileInfo file(companyFilePath);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".lookup"));
}

void AppDatabase::setUp(SqliteConnection& connection) {
    Database::setUp(connection);
    // Statement and savepoint journals, and the connection's temporary tables, stay in memory: on
    // disk every posting would create and delete several temporary files.
    connection.execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    if (isReadOnly()) return;
    // The indexes the reports read and the guards of posted rows: a file of this version written
    // before they existed, or whose guards another program dropped or rewrote, gains them here, a
    // file of an earlier version at the end of its upgrade, a new one at its creation.
    if (connection.userVersion() == kSchemaVersion) {
        report_indexes::addMissing(connection);
        putBackGuards(connection);
    }
    // SQLite attaches only outside a transaction, so it is done here, once per connection.
    const QString path = lookupFilePath(filePath());
    attachLookup(connection, path);
    connection.setLeftBehindHandler([path](SqliteConnection& c) { renewLookup(c, path); });
}

// A posted voucher and its entries never change: a correction is a reversing voucher. Inserting
// stays open, so a voucher can be written as posted together with its entries.

const SchemaEntity& AppDatabase::blockPostedVoucherUpdate() {
    static const SchemaEntity entity = trigger(
        QStringLiteral("block_posted_voucher_update"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_update BEFORE UPDATE ON vouchers WHEN old.status = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END"));
    return entity;
}

const SchemaEntity& AppDatabase::blockPostedVoucherDelete() {
    static const SchemaEntity entity = trigger(
        QStringLiteral("block_posted_voucher_delete"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_delete BEFORE DELETE ON vouchers WHEN old.status = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Posted vouchers cannot be deleted; create a reversing voucher instead.');END"));
    return entity;
}

const SchemaEntity& AppDatabase::blockPostedVoucherEntryUpdate() {
    static const SchemaEntity entity = trigger(
        QStringLiteral("block_posted_voucher_entry_update"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_update BEFORE UPDATE ON voucher_entries WHEN "
                       "(SELECT status FROM vouchers WHERE vouchers.id = old.voucher_id) = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END"));
    return entity;
}

const SchemaEntity& AppDatabase::blockPostedVoucherEntryDelete() {
    static const SchemaEntity entity = trigger(
        QStringLiteral("block_posted_voucher_entry_delete"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_delete BEFORE DELETE ON voucher_entries WHEN "
                       "(SELECT status FROM vouchers WHERE vouchers.id = old.voucher_id) = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher cannot be deleted.');END"));
    return entity;
}

const SchemaEntity& AppDatabase::idxVoucherEntriesVoucher() {
    static const SchemaEntity entity = index("idx_voucher_entries_voucher", "voucher_entries", {"voucher_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxVoucherEntriesLedger() {
    static const SchemaEntity entity = index("idx_voucher_entries_ledger", "voucher_entries", {"ledger_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxVouchersStatusDate() {
    static const SchemaEntity entity = index("idx_vouchers_status_date", "vouchers", {"status", "voucher_date"});
    return entity;
}

const SchemaEntity& AppDatabase::idxVoucherInventoryLinesVoucher() {
    static const SchemaEntity entity = index("idx_voucher_inventory_lines_voucher", "voucher_inventory_lines", {"voucher_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxVoucherInventoryLinesItem() {
    static const SchemaEntity entity = index("idx_voucher_inventory_lines_item", "voucher_inventory_lines", {"stock_item_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxStockOpeningLayersItem() {
    static const SchemaEntity entity = index("idx_stock_opening_layers_item", "stock_opening_layers", {"stock_item_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxPhysicalStockCountLinesItem() {
    static const SchemaEntity entity = index("idx_physical_stock_count_lines_item", "physical_stock_count_lines", {"stock_item_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxBomComponentsBom() {
    static const SchemaEntity entity = index("idx_bom_components_bom", "bom_components", {"bom_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxProductionRunComponentsRun() {
    static const SchemaEntity entity = index("idx_production_run_components_run", "production_run_components", {"run_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxProductionRunComponentsItem() {
    static const SchemaEntity entity = index("idx_production_run_components_item", "production_run_components", {"component_item_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxBillReferencesLedger() {
    static const SchemaEntity entity = index("idx_bill_references_ledger", "bill_references", {"ledger_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxBillAllocationsBill() {
    static const SchemaEntity entity = index("idx_bill_allocations_bill", "bill_allocations", {"bill_reference_id"});
    return entity;
}

const SchemaEntity& AppDatabase::idxBillAllocationsVoucher() {
    static const SchemaEntity entity = index("idx_bill_allocations_voucher", "bill_allocations", {"voucher_id"});
    return entity;
}

const std::vector<SchemaEntity>& AppDatabase::allSchemaEntities() {
    static const std::vector<SchemaEntity> entities = {
        table(EmployeesTable::declaration()),
        table(LedgerGroupsTable::declaration()),
        table(CurrenciesTable::declaration()),
        table(LedgersTable::declaration()),
        table(VouchersTable::declaration()),
        blockPostedVoucherUpdate(),
        blockPostedVoucherDelete(),
        table(CostCentresTable::declaration()),
        table(VoucherEntriesTable::declaration()),
        blockPostedVoucherEntryUpdate(),
        blockPostedVoucherEntryDelete(),
        idxVoucherEntriesVoucher(),
        idxVoucherEntriesLedger(),
        idxVouchersStatusDate(),
        table(ExchangeRatesTable::declaration()),
        table(VoucherNumberSequencesTable::declaration()),
        table(AuditLogTable::declaration()),
        table(OperatorsTable::declaration()),
        table(AuditComplianceLogTable::declaration()),
        table(PartyTaxProfilesTable::declaration()),
        table(ZatcaInvoiceCounterTable::declaration()),
        table(ZatcaInvoicesTable::declaration()),
        table(DeltaSyncQueueTable::declaration()),
        table(GodownsTable::declaration()),
        table(UnitsTable::declaration()),
        table(StockItemsTable::declaration()),
        table(VoucherInventoryLinesTable::declaration()),
        table(StockTransfersTable::declaration()),
        table(StockOpeningLayersTable::declaration()),
        table(PhysicalStockCountsTable::declaration()),
        table(PhysicalStockCountLinesTable::declaration()),
        table(BillsOfMaterialsTable::declaration()),
        table(BomComponentsTable::declaration()),
        table(ProductionRunsTable::declaration()),
        table(ProductionRunComponentsTable::declaration()),
        table(ApprovalThresholdsTable::declaration()),
        table(ApprovalRequestsTable::declaration()),
        table(ApprovalActionsTable::declaration()),
        table(PayrollRunsTable::declaration()),
        table(PayrollRunLinesTable::declaration()),
        table(EosbAccrualPostingsTable::declaration()),
        table(BillReferencesTable::declaration()),
        table(BillAllocationsTable::declaration()),
        table(CompanyProfileTable::declaration()),
        table(ReferenceVoucherLinesTable::declaration()),
        table(OrderFulfilmentsTable::declaration()),
        table(ReconciledBankLinesTable::declaration()),
        table(ReconciledBankLineVouchersTable::declaration()),
        table(BroughtForwardBankItemsTable::declaration()),
        table(RecurringVoucherTemplatesTable::declaration()),
        table(RecurringVoucherTemplateLinesTable::declaration()),
        table(BudgetsTable::declaration()),
        table(FixedAssetsTable::declaration()),
        table(AssetDepreciationPostingsTable::declaration()),
        table(VoucherAttachmentsTable::declaration()),
        idxVoucherInventoryLinesVoucher(),
        idxVoucherInventoryLinesItem(),
        idxStockOpeningLayersItem(),
        idxPhysicalStockCountLinesItem(),
        idxBomComponentsBom(),
        idxProductionRunComponentsRun(),
        idxProductionRunComponentsItem(),
        idxBillReferencesLedger(),
        idxBillAllocationsBill(),
        idxBillAllocationsVoucher()
    };
    return entities;
}

void AppDatabase::createAll(SqliteConnection& connection) {
    createAllEntities(connection, allSchemaEntities());
    createAllEntities(connection, report_indexes::all());
    createAllEntities(connection, posted_voucher_guards::all());
}

void AppDatabase::upgrade(SqliteConnection& connection, int from) {
    CompanySchemaUpgrade(*this, connection).run(from);
    report_indexes::addMissing(connection);
    putBackGuards(connection);
}
