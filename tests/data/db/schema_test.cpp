/*
 * Checks the layout of a freshly created accounting database and the triggers that stop posted
 * vouchers and their entries from being changed, deleted or replaced. The fixture gives each test
 * a file of its own in temporary folders. The layout tests read SQLite's own catalogue and compare
 * it with literal lists and with the column declarations in the C++ table classes. The guard tests
 * insert posted and draft vouchers, then try forbidden and permitted statements, first through
 * AppDatabase and later through the sqlite3 program. The tests that use sqlite3 note the ids and
 * the path first, then destroy the fixture's database object, and open the file again through
 * AppDatabase when they need the triggers put back.
 */
#include "data/db/app_database.h"
#include "data/db/posted_voucher_guards.h"
#include "data/db/report_indexes.h"
#include "data/db/sql/sql_errors.h"
#include "support/external_tool.h"
#include "support/temp_folders.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <map>

namespace {

// GoogleTest builds a new fixture object for each test, so rows and dropped triggers from one test
// don't reach the next.
class SchemaTest : public ::testing::Test {
protected:
    // The name given here is repeated in the tests that open the file a second time. It has to
    // stay the same in both places, or those tests would work on a different file from the one the
    // sqlite3 program changed.
    SchemaTest() : db_(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_5c4e1a2b"))) {}

    // Dereferences the pointer without a check, so it must not be called after a test has reset
    // db_.
    AppDatabase& db() { return *db_; }

    // Every object of the file except SQLite's own, in the order they were created.
    std::vector<std::pair<QString, QString>> storedObjects() {
        // An underscore matches any single character in LIKE, hence the escape: only names that
        // begin with the literal text sqlite_ are left out. Sorting by rowid gives the creation
        // order that the list comparisons depend on.
        std::vector<std::pair<QString, QString>> objects;
        for (const ResultRow& row : db().customSelect(QStringLiteral(
                 "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))) {
            objects.emplace_back(row.value(QStringLiteral("type")).text(), row.value(QStringLiteral("name")).text());
        }
        return objects;
    }

    // Writes a journal voucher with the wanted status and two entries, 500 and -500, which add up
    // to zero. The status is set from the start, so for a posted voucher the entries arrive when
    // it is already posted; that works because the insert guard only looks at entry ids that
    // already exist. Each voucher gets the same number, so callers tell them apart by the returned
    // id.
    std::int64_t insertVoucher(VoucherStatus status) {
        const auto id = db().vouchers().insert(
            VouchersCompanion::insert(VoucherType::journal, QStringLiteral("JOURNAL-0001"), QDateTime::currentDateTime(), status));
        for (const int amount : {500, -500}) {
            db().voucherEntries().insert(VoucherEntriesCompanion::insert(id, 1, BigInt(amount), 1));
        }
        return id;
    }

    // Must be declared before db_: members are built in declaration order and the constructor
    // passes these folders on to open the database. Destruction runs the other way, so the
    // database object goes before the folders do.
    TempFolders folders_;
    // Held by pointer so that a test can destroy it early and leave the file to the sqlite3
    // program.
    std::unique_ptr<AppDatabase> db_;
};

// Compares the catalogue with one literal list in creation order, so a new entity has to be added
// at the position where it is created, not merely somewhere in the list.
TEST_F(SchemaTest, NewFileHoldsEveryEntityInCreationOrderAtVersion35) {
    const std::vector<std::pair<QString, QString>> expected = {
        {"table", "employees"}, {"table", "ledger_groups"}, {"table", "currencies"}, {"table", "ledgers"},
        {"table", "vouchers"}, {"trigger", "block_posted_voucher_update"}, {"trigger", "block_posted_voucher_delete"},
        {"table", "cost_centres"}, {"table", "voucher_entries"}, {"trigger", "block_posted_voucher_entry_update"},
        {"trigger", "block_posted_voucher_entry_delete"}, {"index", "idx_voucher_entries_voucher"},
        {"index", "idx_voucher_entries_ledger"}, {"index", "idx_vouchers_status_date"}, {"table", "exchange_rates"},
        {"table", "voucher_number_sequences"}, {"table", "audit_log"}, {"table", "operators"},
        {"table", "audit_compliance_log"}, {"table", "party_tax_profiles"}, {"table", "zatca_invoice_counter"},
        {"table", "zatca_invoices"}, {"table", "delta_sync_queue"}, {"table", "godowns"}, {"table", "units"},
        {"table", "stock_items"}, {"table", "voucher_inventory_lines"}, {"table", "stock_transfers"},
        {"table", "stock_opening_layers"}, {"table", "physical_stock_counts"}, {"table", "physical_stock_count_lines"},
        {"table", "bills_of_materials"}, {"table", "bom_components"}, {"table", "production_runs"},
        {"table", "production_run_components"}, {"table", "approval_thresholds"}, {"table", "approval_requests"},
        {"table", "approval_actions"}, {"table", "payroll_runs"}, {"table", "payroll_run_lines"},
        {"table", "eosb_accrual_postings"}, {"table", "bill_references"}, {"table", "bill_allocations"},
        {"table", "company_profile"}, {"table", "reference_voucher_lines"}, {"table", "order_fulfilments"},
        {"table", "reconciled_bank_lines"}, {"table", "reconciled_bank_line_vouchers"},
        {"table", "brought_forward_bank_items"}, {"table", "recurring_voucher_templates"},
        {"table", "recurring_voucher_template_lines"}, {"table", "budgets"}, {"table", "fixed_assets"},
        {"table", "asset_depreciation_postings"}, {"table", "voucher_attachments"},
        {"index", "idx_voucher_inventory_lines_voucher"}, {"index", "idx_voucher_inventory_lines_item"},
        {"index", "idx_stock_opening_layers_item"}, {"index", "idx_physical_stock_count_lines_item"},
        {"index", "idx_bom_components_bom"}, {"index", "idx_production_run_components_run"},
        {"index", "idx_production_run_components_item"}, {"index", "idx_bill_references_ledger"},
        {"index", "idx_bill_allocations_bill"}, {"index", "idx_bill_allocations_voucher"},
    };
    // The indexes the reports read and the guards against replacing posted rows are lists of their
    // own, created after the stored layout.
    auto stored = storedObjects();
    // The expected tail of the catalogue: first the report indexes, then the guards, in the order
    // of their own lists. Swapping the two loops would make the comparison below fail.
    std::vector<std::pair<QString, QString>> additions;
    for (const SchemaEntity& entity : report_indexes::all()) additions.emplace_back("index", entity.name);
    for (const SchemaEntity& entity : posted_voucher_guards::all()) additions.emplace_back("trigger", entity.name);
    // Stops the test if the catalogue is shorter than the tail, because the iterator arithmetic in
    // the next check would otherwise step back past the beginning.
    ASSERT_GE(stored.size(), additions.size());
    // The round brackets matter: they build a vector from the range between the two iterators,
    // while braces would build a vector holding the two iterators themselves.
    EXPECT_EQ(std::vector(stored.end() - std::ptrdiff_t(additions.size()), stored.end()), additions);
    // Cuts the checked tail off so that the rest can be compared with the literal list. With the
    // seven report indexes and four guards spelled out in the next test, 11 of 76 objects go and
    // 65 remain.
    stored.resize(stored.size() - additions.size());
    EXPECT_EQ(stored, expected);

    // A tally by kind, 48 + 4 + 13 = 65, which shows at once which kind has gained or lost an
    // object when the long list comparison fails.
    std::map<QString, int> counts;
    for (const auto& [type, name] : stored) ++counts[type];
    EXPECT_EQ(counts, (std::map<QString, int>{{"table", 48}, {"trigger", 4}, {"index", 13}}));

    // The first column of the first row is the layout number kept in the file header. It has to be
    // raised here, and in the test's name, together with the layout.
    EXPECT_EQ(db().customSelect(QStringLiteral("PRAGMA user_version;")).at(0).at(0).integer(), 35);

    // The declared entities must have the same names in the same order as the file. The size check
    // comes first and ends the test on a mismatch, since the loop uses one index for both lists.
    // The report indexes and later guards are not part of this list.
    ASSERT_EQ(AppDatabase::allSchemaEntities().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(AppDatabase::allSchemaEntities()[i].name, expected[i].second);
}

// SQLite keeps the text of a CREATE statement in its catalogue, so even a changed space inside a
// trigger body shows up here. The maps are keyed by name, which means creation order plays no part
// in this test.
TEST_F(SchemaTest, TriggerAndIndexTextsAreStoredExactlyAsWritten) {
    const std::map<QString, QString> expected = {
        {"block_posted_voucher_update",
         "CREATE TRIGGER block_posted_voucher_update BEFORE UPDATE ON vouchers WHEN old.status = 'posted' BEGIN SELECT RAISE "
         "(ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END"},
        {"block_posted_voucher_delete",
         "CREATE TRIGGER block_posted_voucher_delete BEFORE DELETE ON vouchers WHEN old.status = 'posted' BEGIN SELECT RAISE "
         "(ABORT, 'Posted vouchers cannot be deleted; create a reversing voucher instead.');END"},
        {"block_posted_voucher_entry_update",
         "CREATE TRIGGER block_posted_voucher_entry_update BEFORE UPDATE ON voucher_entries WHEN (SELECT status FROM vouchers "
         "WHERE vouchers.id = old.voucher_id) = 'posted' BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are "
         "immutable.');END"},
        {"block_posted_voucher_entry_delete",
         "CREATE TRIGGER block_posted_voucher_entry_delete BEFORE DELETE ON voucher_entries WHEN (SELECT status FROM vouchers "
         "WHERE vouchers.id = old.voucher_id) = 'posted' BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher cannot be "
         "deleted.');END"},
        {"idx_voucher_entries_voucher", "CREATE INDEX idx_voucher_entries_voucher ON voucher_entries (voucher_id)"},
        {"idx_voucher_entries_ledger", "CREATE INDEX idx_voucher_entries_ledger ON voucher_entries (ledger_id)"},
        {"idx_vouchers_status_date", "CREATE INDEX idx_vouchers_status_date ON vouchers (status, voucher_date)"},
        {"idx_voucher_inventory_lines_voucher",
         "CREATE INDEX idx_voucher_inventory_lines_voucher ON voucher_inventory_lines (voucher_id)"},
        {"idx_voucher_inventory_lines_item", "CREATE INDEX idx_voucher_inventory_lines_item ON voucher_inventory_lines (stock_item_id)"},
        {"idx_stock_opening_layers_item", "CREATE INDEX idx_stock_opening_layers_item ON stock_opening_layers (stock_item_id)"},
        {"idx_physical_stock_count_lines_item",
         "CREATE INDEX idx_physical_stock_count_lines_item ON physical_stock_count_lines (stock_item_id)"},
        {"idx_bom_components_bom", "CREATE INDEX idx_bom_components_bom ON bom_components (bom_id)"},
        {"idx_production_run_components_run", "CREATE INDEX idx_production_run_components_run ON production_run_components (run_id)"},
        {"idx_production_run_components_item",
         "CREATE INDEX idx_production_run_components_item ON production_run_components (component_item_id)"},
        {"idx_bill_references_ledger", "CREATE INDEX idx_bill_references_ledger ON bill_references (ledger_id)"},
        {"idx_bill_allocations_bill", "CREATE INDEX idx_bill_allocations_bill ON bill_allocations (bill_reference_id)"},
        {"idx_bill_allocations_voucher", "CREATE INDEX idx_bill_allocations_voucher ON bill_allocations (voucher_id)"},
    };
    // Leaving out the sqlite_ names also drops the indexes SQLite makes by itself for unique and
    // primary keys, which have no SQL text to compare.
    std::map<QString, QString> stored;
    for (const ResultRow& row : db().customSelect(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type IN ('trigger', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        stored[row.value(QStringLiteral("name")).text()] = row.value(QStringLiteral("sql")).text();
    }
    // Two of these are partial indexes. Of the two entries insertVoucher writes,
    // idx_voucher_entries_debit_lines would hold the one of 500 and skip the one of -500, because
    // its condition is amount_minor > 0.
    const std::map<QString, QString> reportIndexes = {
        {"idx_voucher_entries_voucher_lines",
         "CREATE INDEX idx_voucher_entries_voucher_lines ON voucher_entries (voucher_id, ledger_id, amount_minor, cost_centre_id)"},
        {"idx_voucher_entries_ledger_lines",
         "CREATE INDEX idx_voucher_entries_ledger_lines ON voucher_entries (ledger_id, vat_role, voucher_id, amount_minor)"},
        {"idx_zatca_invoices_voucher_status",
         "CREATE INDEX idx_zatca_invoices_voucher_status ON zatca_invoices (voucher_id, clearance_status)"},
        {"idx_voucher_entries_vat_lines",
         "CREATE INDEX idx_voucher_entries_vat_lines ON voucher_entries "
         "(voucher_id, ledger_id, amount_minor, vat_role, vat_treatment, vat_rate_percent)"},
        {"idx_vouchers_status_headers",
         "CREATE INDEX idx_vouchers_status_headers ON vouchers (status, voucher_type, voucher_date, voucher_number, "
         "party_ledger_id, posted_at, reversal_of_voucher_id, reversal_of_voucher_number)"},
        {"idx_vouchers_reversals",
         "CREATE INDEX idx_vouchers_reversals ON vouchers (status, reversal_of_voucher_id, reversal_of_voucher_number) "
         "WHERE reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL"},
        {"idx_voucher_entries_debit_lines",
         "CREATE INDEX idx_voucher_entries_debit_lines ON voucher_entries (voucher_id, amount_minor) WHERE amount_minor > 0"},
    };
    // These cover rows that a REPLACE would remove without a delete trigger firing. Each one looks
    // up the row already stored under the new key and asks whether that row is posted, so the
    // status or voucher the incoming row claims for itself doesn't matter. The two key_update
    // guards compare with IS NOT, which gives a definite answer even for NULL, and the voucher one
    // leaves out the row being updated through id <> old.id.
    const std::map<QString, QString> guards = {
        {"block_posted_voucher_replace",
         "CREATE TRIGGER block_posted_voucher_replace BEFORE INSERT ON vouchers WHEN EXISTS (SELECT 1 FROM vouchers WHERE "
         "(id = new.id OR sync_uuid = new.sync_uuid) AND status = 'posted') BEGIN SELECT RAISE (ABORT, 'Posted vouchers are "
         "immutable; create a reversing voucher instead.');END"},
        {"block_posted_voucher_entry_replace",
         "CREATE TRIGGER block_posted_voucher_entry_replace BEFORE INSERT ON voucher_entries WHEN (SELECT vouchers.status FROM "
         "voucher_entries JOIN vouchers ON vouchers.id = voucher_entries.voucher_id WHERE voucher_entries.id = new.id) = "
         "'posted' BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END"},
        {"block_posted_voucher_key_update",
         "CREATE TRIGGER block_posted_voucher_key_update BEFORE UPDATE ON vouchers WHEN (new.id IS NOT old.id OR new.sync_uuid IS NOT "
         "old.sync_uuid) AND EXISTS (SELECT 1 FROM vouchers WHERE (id = new.id OR sync_uuid = new.sync_uuid) AND id <> old.id AND "
         "status = 'posted') BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END"},
        {"block_posted_voucher_entry_key_update",
         "CREATE TRIGGER block_posted_voucher_entry_key_update BEFORE UPDATE ON voucher_entries WHEN new.id IS NOT old.id AND "
         "(SELECT vouchers.status FROM voucher_entries JOIN vouchers ON vouchers.id = voucher_entries.voucher_id WHERE "
         "voucher_entries.id = new.id) = 'posted' BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END"},
    };
    // Takes the later additions out of the map one by one, which brings 28 texts down to the 17 of
    // the stored layout.
    for (const auto& additions : {reportIndexes, guards}) {
        for (const auto& [name, sql] : additions) {
            // Indexing the map with a missing name adds a blank entry instead of failing, so an
            // absent object is reported here under its name. The erase that follows removes the
            // blank again and keeps it out of the final comparison.
            EXPECT_EQ(stored[name], sql) << name.toStdString();
            stored.erase(name);
        }
    }
    // Comparing whole maps also catches a trigger or index that exists in the file but stands in
    // none of the three lists.
    EXPECT_EQ(stored, expected);
}

// What PRAGMA table_info reports for one column.
struct StoredColumn {
    QString name;
    QString type;
    bool notNull = false;
    // Stays without a value when the column has no default, which keeps that case apart from a
    // default whose text is NULL or an empty literal.
    std::optional<QString> defaultText;
    // Counts from 1 within the primary key; 0 means the column is not part of it.
    int primaryKeyPosition = 0;
    // Compares member by member. The vector comparison in the column test needs it.
    bool operator==(const StoredColumn&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as StoredColumn. Without it a failed comparison would not print readable columns.
void PrintTo(const StoredColumn& c, std::ostream* os) {
    *os << c.name.toStdString() << ' ' << c.type.toStdString() << (c.notNull ? " NOT NULL" : " NULL")
        << " default=" << (c.defaultText ? c.defaultText->toStdString() : "none") << " pk=" << c.primaryKeyPosition;
}

// The C++ side of the comparison: a table's SQL name and its columns, already turned into the form
// SQLite reports.
struct DeclaredTable {
    QString sqlName;
    std::vector<StoredColumn> columns;
};

template <class Table>
DeclaredTable declared() {
    const auto& declaration = Table::declaration();
    const QStringList key = declaration.primaryKey();
    DeclaredTable table{declaration.sqlName(), {}};
    for (const ColumnDef& def : declaration.columnDefs()) {
        // indexOf counts from 0 and gives -1 for a column outside the key, so adding 1 yields
        // SQLite's numbering: the first key column becomes 1, the second 2 and a column outside
        // the key 0.
        StoredColumn column{def.sqlName, sqlTypeOf(def.kind), !def.nullable, std::nullopt,
                            static_cast<int>(key.indexOf(def.sqlName) + 1)};
        // Only one outer pair of brackets is removed. A default written as (1 + 2) has 7
        // characters, and mid(1, 5) leaves 1 + 2.
        QString defaultText = def.facts.defaultSqlText;
        // SQLite reports an expression default without the parentheses around it.
        if (defaultText.startsWith(u'(') && defaultText.endsWith(u')')) defaultText = defaultText.mid(1, defaultText.size() - 2);
        // A column declared without default text keeps nullopt, which matches the NULL that SQLite
        // reports for it.
        if (!defaultText.isEmpty()) column.defaultText = defaultText;
        table.columns.push_back(column);
    }
    return table;
}

TEST_F(SchemaTest, EveryDeclaredColumnListIsWhatTheCreatedFileHolds) {
    // Listed in creation order, because the names are compared with the catalogue as a sequence. A
    // new table class belongs at the position where its table is created.
    const std::vector<DeclaredTable> tables = {
        declared<EmployeesTable>(), declared<LedgerGroupsTable>(), declared<CurrenciesTable>(), declared<LedgersTable>(),
        declared<VouchersTable>(), declared<CostCentresTable>(), declared<VoucherEntriesTable>(),
        declared<ExchangeRatesTable>(), declared<VoucherNumberSequencesTable>(), declared<AuditLogTable>(),
        declared<OperatorsTable>(), declared<AuditComplianceLogTable>(), declared<PartyTaxProfilesTable>(),
        declared<ZatcaInvoiceCounterTable>(), declared<ZatcaInvoicesTable>(), declared<DeltaSyncQueueTable>(),
        declared<GodownsTable>(), declared<UnitsTable>(), declared<StockItemsTable>(), declared<VoucherInventoryLinesTable>(),
        declared<StockTransfersTable>(), declared<StockOpeningLayersTable>(), declared<PhysicalStockCountsTable>(),
        declared<PhysicalStockCountLinesTable>(), declared<BillsOfMaterialsTable>(), declared<BomComponentsTable>(),
        declared<ProductionRunsTable>(), declared<ProductionRunComponentsTable>(), declared<ApprovalThresholdsTable>(),
        declared<ApprovalRequestsTable>(), declared<ApprovalActionsTable>(), declared<PayrollRunsTable>(),
        declared<PayrollRunLinesTable>(), declared<EosbAccrualPostingsTable>(), declared<BillReferencesTable>(),
        declared<BillAllocationsTable>(), declared<CompanyProfileTable>(), declared<ReferenceVoucherLinesTable>(),
        declared<OrderFulfilmentsTable>(), declared<ReconciledBankLinesTable>(), declared<ReconciledBankLineVouchersTable>(),
        declared<BroughtForwardBankItemsTable>(), declared<RecurringVoucherTemplatesTable>(),
        declared<RecurringVoucherTemplateLinesTable>(), declared<BudgetsTable>(), declared<FixedAssetsTable>(),
        declared<AssetDepreciationPostingsTable>(), declared<VoucherAttachmentsTable>(),
    };
    // Catches a table left out of this list before the name comparison, and agrees with the table
    // count in the first test.
    ASSERT_EQ(tables.size(), 48u);

    QStringList storedTables;
    for (const auto& [type, name] : storedObjects()) {
        if (type == QLatin1String("table")) storedTables << name;
    }
    QStringList declaredTables;
    for (const DeclaredTable& table : tables) declaredTables << table.sqlName;
    EXPECT_EQ(declaredTables, storedTables);

    for (const DeclaredTable& table : tables) {
        SCOPED_TRACE(table.sqlName.toStdString());
        std::vector<StoredColumn> stored;
        for (const ResultRow& row : db().customSelect(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"),
                                                      {table.sqlName})) {
            const SqlValue defaultValue = row.value(QStringLiteral("dflt_value"));
            stored.push_back({row.value(QStringLiteral("name")).text(), row.value(QStringLiteral("type")).text(),
                              row.value(QStringLiteral("notnull")).integer() != 0,
                              defaultValue.isNull() ? std::nullopt : std::optional<QString>(defaultValue.text()),
                              static_cast<int>(row.value(QStringLiteral("pk")).integer())});
        }
        // Name, type, nullability, default, key position and column order all have to agree, so a
        // column changed only in the declaration or only in the creating SQL fails here.
        EXPECT_EQ(stored, table.columns);
    }
}

// Runs the same kinds of statement against a posted voucher and a draft, to show that the triggers
// refuse the first without getting in the way of the second.
TEST_F(SchemaTest, PostedVoucherAndItsEntriesCannotBeChangedWhileDraftsCan) {
    // A posted voucher goes in together with its entries without any trigger firing.
    const std::int64_t posted = db().transaction([&] { return insertVoucher(VoucherStatus::posted); });
    const std::int64_t draft = insertVoucher(VoucherStatus::draft);

    struct Case {
        const char* statement;
        std::int64_t voucherId;
        const char* message;  // empty: the statement succeeds
    };
    // The order matters for the draft: its replacements and updates come before its deletions,
    // since they need rows to act on. Two posted cases aim at less obvious routes. The entry moved
    // to voucher 99 shows that the guard goes by the voucher of the stored row, not by the one the
    // new row names. The voucher inserted under id + 1000 collides through its sync_uuid alone;
    // were the posted id 1, the new row would be 1001 and still be refused.
    const Case cases[] = {
        {"UPDATE vouchers SET narration = 'changed' WHERE id = ?", posted,
         "Posted vouchers are immutable; create a reversing voucher instead."},
        {"UPDATE vouchers SET status = 'cancelled' WHERE id = ?", posted,
         "Posted vouchers are immutable; create a reversing voucher instead."},
        {"UPDATE voucher_entries SET narration = 'changed' WHERE voucher_id = ?", posted, "Entries of a posted voucher are immutable."},
        {"DELETE FROM voucher_entries WHERE voucher_id = ?", posted, "Entries of a posted voucher cannot be deleted."},
        {"DELETE FROM vouchers WHERE id = ?", posted, "Posted vouchers cannot be deleted; create a reversing voucher instead."},
        // A replacing insert deletes the row it names without firing a delete trigger.
        {"REPLACE INTO voucher_entries (id, voucher_id, ledger_id, amount_minor, currency_id) "
         "SELECT id, voucher_id, ledger_id, amount_minor + 1, currency_id FROM voucher_entries WHERE voucher_id = ? LIMIT 1",
         posted, "Entries of a posted voucher are immutable."},
        {"INSERT OR REPLACE INTO voucher_entries (id, voucher_id, ledger_id, amount_minor, currency_id) "
         "SELECT id, 99, ledger_id, amount_minor, currency_id FROM voucher_entries WHERE voucher_id = ? LIMIT 1",
         posted, "Entries of a posted voucher are immutable."},
        {"INSERT OR REPLACE INTO vouchers (id, sync_uuid, voucher_type, voucher_number, voucher_date, narration, status) "
         "SELECT id, sync_uuid, voucher_type, voucher_number, voucher_date, 'changed', status FROM vouchers WHERE id = ?",
         posted, "Posted vouchers are immutable; create a reversing voucher instead."},
        {"REPLACE INTO vouchers (id, sync_uuid, voucher_type, voucher_number, voucher_date, status) "
         "SELECT id + 1000, sync_uuid, voucher_type, voucher_number, voucher_date, 'draft' FROM vouchers WHERE id = ?",
         posted, "Posted vouchers are immutable; create a reversing voucher instead."},
        {"REPLACE INTO voucher_entries (id, voucher_id, ledger_id, amount_minor, currency_id) "
         "SELECT id, voucher_id, ledger_id, amount_minor + 1, currency_id FROM voucher_entries WHERE voucher_id = ? LIMIT 1",
         draft, ""},
        {"INSERT OR REPLACE INTO vouchers (id, sync_uuid, voucher_type, voucher_number, voucher_date, narration, status) "
         "SELECT id, sync_uuid, voucher_type, voucher_number, voucher_date, 'changed', status FROM vouchers WHERE id = ?",
         draft, ""},
        {"UPDATE vouchers SET narration = 'changed' WHERE id = ?", draft, ""},
        {"UPDATE voucher_entries SET narration = 'changed' WHERE voucher_id = ?", draft, ""},
        {"DELETE FROM voucher_entries WHERE voucher_id = ?", draft, ""},
        {"DELETE FROM vouchers WHERE id = ?", draft, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        if (*c.message == '\0') {
            // A row count above zero is required because an UPDATE or DELETE that matches nothing
            // also succeeds, and would prove nothing about the triggers.
            EXPECT_GT(db().customStatement(QString::fromLatin1(c.statement), {c.voucherId}), 0);
            continue;
        }
        try {
            db().customStatement(QString::fromLatin1(c.statement), {c.voucherId});
            // Reached only if the statement went through. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "the statement was not refused";
        } catch (const SqliteException& e) {
            // Looks for the trigger's text within the message, so a statement refused for some
            // other reason, such as a failed constraint, doesn't count as protected.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.what();
        }
    }

    // The error messages alone don't show that nothing was written, so the rows are read back.
    // insertVoucher sets no narration, and several refused statements would have set one.
    const auto kept = db().vouchers().selectOne(QStringLiteral("WHERE id = ?"), {posted});
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, VoucherStatus::posted);
    EXPECT_FALSE(kept->narration.has_value());
    // Sorted by id, the entry of 500 comes first because it was inserted first. The size is
    // asserted before the two rows are indexed.
    const auto lines = db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {posted});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].amountMinor, BigInt(500));
    EXPECT_EQ(lines[1].amountMinor, BigInt(-500));
}

// The guards hold against any program that opens the file, here the sqlite3 program, and a file
// written before they existed gains them the next time it is opened for writing.
TEST_F(SchemaTest, ReplacingAPostedRowIsRefusedWhicheverProgramAsks) {
    const std::int64_t posted = db().transaction([&] { return insertVoucher(VoucherStatus::posted); });
    // Has to be read before the next line, which destroys the object that knows the path.
    const QString path = db().filePath();
    db_.reset();
    // Each call starts the program anew with the file and one SQL text, so nothing is carried over
    // between calls except what is in the file.
    const auto sqlite3 = [&path](const QString& sql) { return runTool(QStringLiteral("sqlite3"), {path, sql}); };
    // Adds 1 to the amount under the same entry id. If it got through, 500 would turn into 501 and
    // the sums query would show it.
    const QString replaceLine = QStringLiteral(
        "REPLACE INTO voucher_entries (id, voucher_id, ledger_id, amount_minor, currency_id) "
        "SELECT id, voucher_id, ledger_id, amount_minor + 1, currency_id FROM voucher_entries WHERE voucher_id = %1 LIMIT 1").arg(posted);
    const QString replaceVoucher = QStringLiteral(
        "INSERT OR REPLACE INTO vouchers (id, sync_uuid, voucher_type, voucher_number, voucher_date, status) "
        "SELECT id, sync_uuid, voucher_type, 'JOURNAL-9999', voucher_date, status FROM vouchers WHERE id = %1").arg(posted);
    // Puts the voucher number and the entry amounts on one line, which reveals a change to either
    // row. The inner query sorts by id to give the amounts a fixed order, and arg fills in both
    // places marked %1.
    const QString sums = QStringLiteral("SELECT (SELECT voucher_number FROM vouchers WHERE id = %1), "
                                        "(SELECT group_concat(amount_minor) FROM (SELECT amount_minor FROM voucher_entries WHERE voucher_id = %1 ORDER BY id))").arg(posted);
    const QByteArray untouched = sqlite3(sums).out;
    // Confirms the starting state first; otherwise the later comparisons could agree on two
    // equally wrong outputs.
    ASSERT_EQ(untouched.trimmed(), "JOURNAL-0001|500,-500");

    // The new file goes first, because the second pass drops the guards and would spoil the first
    // one's starting point.
    for (const bool writtenBeforeTheGuards : {false, true}) {
        SCOPED_TRACE(writtenBeforeTheGuards ? "a file written before the guards" : "a new file");
        if (writtenBeforeTheGuards) {
            ASSERT_EQ(sqlite3(QStringLiteral("DROP TRIGGER block_posted_voucher_replace; DROP TRIGGER block_posted_voucher_entry_replace")).exitCode, 0);
            // The temporary object is gone at the end of this statement, so the sqlite3 calls
            // below run after it. The replacements can only be refused if this opening has put the
            // dropped triggers back.
            AppDatabase::forFile(folders_.folders(), QStringLiteral("company_5c4e1a2b"))->customSelect(QStringLiteral("SELECT 1"));
        }
        const ToolResult line = sqlite3(replaceLine);
        EXPECT_NE(line.exitCode, 0);
        EXPECT_TRUE(line.err.contains("Entries of a posted voucher are immutable.")) << line.err.toStdString();
        const ToolResult voucher = sqlite3(replaceVoucher);
        EXPECT_NE(voucher.exitCode, 0);
        EXPECT_TRUE(voucher.err.contains("Posted vouchers are immutable")) << voucher.err.toStdString();
        EXPECT_EQ(sqlite3(sums).out, untouched);
    }
}

// An update that gives a row the id or sync key of a posted row deletes that row under OR
// REPLACE, with no delete trigger firing; between drafts it stays open. Run by the sqlite3 program,
// on a file made before the guards and on a new one.
TEST_F(SchemaTest, AnUpdateCannotTakeTheKeyOfAPostedRowWhileDraftsStillCan) {
    // One posted voucher and two drafts: the first draft tries to take keys from the posted one,
    // and later takes them from the other draft.
    const std::int64_t posted = db().transaction([&] { return insertVoucher(VoucherStatus::posted); });
    const std::int64_t draft = insertVoucher(VoucherStatus::draft);
    const std::int64_t otherDraft = insertVoucher(VoucherStatus::draft);
    // Gives the id of a voucher's first entry. It reads through db(), so it has to be used before
    // db_ is reset, and the voucher must have an entry for front() to be valid.
    const auto lineOf = [&](std::int64_t voucher) {
        return db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucher}).front().id;
    };
    const std::int64_t postedLine = lineOf(posted), draftLine = lineOf(draft), otherDraftLine = lineOf(otherDraft);
    const QString path = db().filePath();
    db_.reset();
    const auto sqlite3 = [&path](const QString& sql) { return runTool(QStringLiteral("sqlite3"), {path, sql}); };
    // Joins the key, sync key and status of the posted vouchers and the key, voucher and amount of
    // their entries into one sorted text. A posted row that was removed or altered would change
    // that text.
    const QString books = QStringLiteral(
        "SELECT group_concat(v, ';') FROM (SELECT id || ',' || sync_uuid || ',' || status AS v FROM vouchers WHERE status = 'posted' "
        "UNION ALL SELECT id || ',' || voucher_id || ',' || amount_minor FROM voucher_entries "
        "WHERE voucher_id IN (SELECT id FROM vouchers WHERE status = 'posted') ORDER BY 1)");
    const QByteArray untouched = sqlite3(books).out;
    // An empty text would compare equal to another empty text and hide the loss of the posted
    // rows.
    ASSERT_FALSE(untouched.trimmed().isEmpty());

    struct Case {
        QString statement;
        const char* message;
    };
    // Each statement makes a draft row collide with a posted one on id or sync_uuid. SQLite also
    // accepts rowid, _rowid_ and oid for an integer primary key, and the current guards catch
    // those because they have no column list and compare new.id with old.id.
    const Case refused[] = {
        {QStringLiteral("UPDATE OR REPLACE vouchers SET sync_uuid = (SELECT sync_uuid FROM vouchers WHERE id = %1) WHERE id = %2")
             .arg(posted).arg(draft), "Posted vouchers are immutable; create a reversing voucher instead."},
        {QStringLiteral("UPDATE OR REPLACE vouchers SET id = %1 WHERE id = %2").arg(posted).arg(draft),
         "Posted vouchers are immutable; create a reversing voucher instead."},
        {QStringLiteral("UPDATE OR REPLACE voucher_entries SET id = %1 WHERE id = %2").arg(postedLine).arg(draftLine),
         "Entries of a posted voucher are immutable."},
        // The id under the other names SQLite gives it.
        {QStringLiteral("UPDATE OR REPLACE vouchers SET rowid = %1 WHERE id = %2").arg(posted).arg(draft),
         "Posted vouchers are immutable; create a reversing voucher instead."},
        {QStringLiteral("UPDATE OR REPLACE vouchers SET _rowid_ = %1 WHERE id = %2").arg(posted).arg(draft),
         "Posted vouchers are immutable; create a reversing voucher instead."},
        {QStringLiteral("UPDATE OR REPLACE voucher_entries SET oid = %1 WHERE id = %2").arg(postedLine).arg(draftLine),
         "Entries of a posted voucher are immutable."},
    };
    // The second pass leaves triggers of the right names but with other texts in the file. A
    // repair that only looked for missing names would skip them, so this pass needs the opening to
    // replace a guard whose text differs.
    for (const bool writtenBeforeTheGuards : {false, true}) {
        SCOPED_TRACE(writtenBeforeTheGuards ? "a file whose guards an earlier version wrote" : "a new file");
        if (writtenBeforeTheGuards) {
            // The guards as an earlier version wrote them: on the column named id only.
            ASSERT_EQ(sqlite3(QStringLiteral(
                          "DROP TRIGGER block_posted_voucher_key_update; DROP TRIGGER block_posted_voucher_entry_key_update; "
                          "CREATE TRIGGER block_posted_voucher_key_update BEFORE UPDATE OF id, sync_uuid ON vouchers WHEN EXISTS "
                          "(SELECT 1 FROM vouchers WHERE (id = new.id OR sync_uuid = new.sync_uuid) AND id <> old.id AND status = 'posted') "
                          "BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END; "
                          "CREATE TRIGGER block_posted_voucher_entry_key_update BEFORE UPDATE OF id ON voucher_entries WHEN new.id <> old.id AND "
                          "(SELECT vouchers.status FROM voucher_entries JOIN vouchers ON vouchers.id = voucher_entries.voucher_id "
                          "WHERE voucher_entries.id = new.id) = 'posted' "
                          "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END"))
                          .exitCode,
                      0);
            AppDatabase::forFile(folders_.folders(), QStringLiteral("company_5c4e1a2b"))->customSelect(QStringLiteral("SELECT 1"));
        }
        for (const Case& c : refused) {
            SCOPED_TRACE(c.statement.toStdString());
            const ToolResult result = sqlite3(c.statement);
            EXPECT_NE(result.exitCode, 0);
            EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
            // Checked after each statement, so that the trace names the one that changed the
            // posted rows.
            EXPECT_EQ(sqlite3(books).out, untouched);
        }
    }

    // Between drafts the same statements still do what SQLite does with them.
    const QString allowed[] = {
        QStringLiteral("UPDATE OR REPLACE voucher_entries SET id = %1 WHERE id = %2").arg(otherDraftLine).arg(draftLine),
        QStringLiteral("UPDATE OR REPLACE vouchers SET sync_uuid = (SELECT sync_uuid FROM vouchers WHERE id = %1) WHERE id = %2")
            .arg(otherDraft).arg(draft),
        QStringLiteral("UPDATE OR REPLACE vouchers SET id = %1 WHERE id = %2").arg(otherDraft).arg(draft),
    };
    // The statements build on each other. Suppose the drafts are 2 and 3 with first entries 3 and
    // 5. Entry 3 becomes 5 and the old 5 disappears; voucher 2 takes the sync key of voucher 3,
    // which removes voucher 3; then voucher 2 becomes 3, an id that is free by now.
    for (const QString& statement : allowed) {
        const ToolResult result = sqlite3(statement);
        EXPECT_EQ(result.exitCode, 0) << statement.toStdString() << result.err.toStdString();
    }
    // One of the two drafts was replaced by the other, so a single draft is left.
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT count(*) FROM vouchers WHERE status = 'draft'")).out.trimmed(), "1");
    // Of the two entry ids only the one taken over still exists.
    EXPECT_EQ(sqlite3(QStringLiteral("SELECT count(*) FROM voucher_entries WHERE id IN (%1, %2)").arg(draftLine).arg(otherDraftLine)).out.trimmed(),
              "1");
    EXPECT_EQ(sqlite3(books).out, untouched);
}

// Another program can drop any guard; the next opening for writing puts every one back, those
// of the stored layout as well as the later ones, and they hold again.
TEST_F(SchemaTest, EveryGuardDroppedByAnotherProgramIsPutBackOnOpening) {
    const std::int64_t posted = db().transaction([&] { return insertVoucher(VoucherStatus::posted); });
    const QString path = db().filePath();
    db_.reset();
    const auto sqlite3 = [&path](const QString& sql) { return runTool(QStringLiteral("sqlite3"), {path, sql}); };
    // The four triggers of the stored layout come first and the later four are appended, eight in
    // all. The two iterators below come from separate calls of all(), so it has to return the same
    // list each time.
    std::vector<SchemaEntity> guards = {AppDatabase::blockPostedVoucherUpdate(), AppDatabase::blockPostedVoucherDelete(),
                                        AppDatabase::blockPostedVoucherEntryUpdate(), AppDatabase::blockPostedVoucherEntryDelete()};
    guards.insert(guards.end(), posted_voucher_guards::all().begin(), posted_voucher_guards::all().end());
    QStringList drops;
    for (const SchemaEntity& guard : guards) drops << QStringLiteral("DROP TRIGGER %1").arg(guard.name);
    ASSERT_EQ(sqlite3(drops.join(u';')).exitCode, 0);
    // Shows that the drops worked, and also that the list is complete: a trigger added to the file
    // but not to either source would still be counted here.
    ASSERT_EQ(sqlite3(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'")).out.trimmed(), "0");

    // Runs a harmless query so that the file has been opened and used through AppDatabase before
    // the sqlite3 program looks at it again.
    AppDatabase::forFile(folders_.folders(), QStringLiteral("company_5c4e1a2b"))->customSelect(QStringLiteral("SELECT 1"));
    for (const SchemaEntity& guard : guards) {
        // Compares the whole text, because a trigger restored under the right name could still
        // have a different condition. The trim removes the line end that sqlite3 prints.
        EXPECT_EQ(QString::fromUtf8(sqlite3(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '%1'")
                                                .arg(guard.name))
                                        .out.trimmed()),
                  guard.sql);
    }
    struct Case {
        QString statement;
        const char* message;
    };
    // Tries the four triggers of the stored layout, one statement each. The first matters most: if
    // a posted voucher could be set back to draft, the other three would no longer apply to it.
    const Case refused[] = {
        {QStringLiteral("UPDATE vouchers SET status = 'draft' WHERE id = %1").arg(posted), "Posted vouchers are immutable"},
        {QStringLiteral("DELETE FROM vouchers WHERE id = %1").arg(posted), "Posted vouchers cannot be deleted"},
        {QStringLiteral("UPDATE voucher_entries SET amount_minor = 7 WHERE voucher_id = %1").arg(posted), "Entries of a posted voucher are immutable."},
        {QStringLiteral("DELETE FROM voucher_entries WHERE voucher_id = %1").arg(posted), "Entries of a posted voucher cannot be deleted."},
    };
    for (const Case& c : refused) {
        const ToolResult result = sqlite3(c.statement);
        EXPECT_NE(result.exitCode, 0) << c.statement.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    }
}

// Shows what the entry triggers do when their lookup finds no voucher. The subquery then yields
// NULL, NULL = 'posted' is not true, and the deletion goes ahead.
TEST_F(SchemaTest, EntryWhoseVoucherIsMissingIsNotProtected) {
    // No voucher 99 exists in the new file, and the entry is still accepted.
    db().voucherEntries().insert(VoucherEntriesCompanion::insert(99, 1, BigInt(100), 1));
    // The returned count of 1 shows that the row was really deleted and not merely left unmatched.
    EXPECT_EQ(db().customStatement(QStringLiteral("DELETE FROM voucher_entries WHERE voucher_id = 99")), 1);
}

}  // namespace
