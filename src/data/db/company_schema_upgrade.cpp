#include "data/db/company_schema_upgrade.h"

#include "data/db/app_database.h"

#include <stdexcept>

namespace {

// The column as the current layout defines it; the upgrade always adds a column in that form.
template <class Schema>
const ColumnDef& currentColumn(const Schema& table, const char* name) {
    for (const auto& column : table.columns()) {
        if (column.def.sqlName == QLatin1String(name)) return column.def;
    }
    throw std::logic_error(std::string("The current layout has no column ") + name);
}

// Adds a column without looking first: it fails when the column exists already. The early steps
// rely on the stored version alone to know what the file lacks.
template <class Schema>
void add(SqliteConnection& connection, const Schema& table, const char* column) {
    connection.execute(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table.sqlName()) + QStringLiteral(" ADD COLUMN ") +
                       currentColumn(table, column).definition() + u';');
}

bool hasColumn(SqliteConnection& connection, const QString& table, const QString& column) {
    for (const ResultRow& row : connection.query(QStringLiteral("PRAGMA table_info(") + table + u')')) {
        if (row.value(QStringLiteral("name")) == SqlValue(column)) return true;
    }
    return false;
}

template <class Schema>
void addIfMissing(SqliteConnection& connection, const Schema& table, const char* column) {
    if (!hasColumn(connection, table.sqlName(), QLatin1String(column))) add(connection, table, column);
}

// The current layout; a table that exists already is left as it stands.
template <class Schema>
void create(SqliteConnection& connection, const Schema& table) {
    connection.execute(table.createStatement());
}

template <class Schema>
void createIfMissing(SqliteConnection& connection, const Schema& table) {
    if (connection.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table.sqlName()})
            .empty()) {
        create(connection, table);
    }
}

void indexIfMissing(SqliteConnection& connection, const SchemaEntity& index) {
    QString sql = index.sql;
    const QString plain = QStringLiteral("CREATE INDEX ");
    if (sql.startsWith(plain)) sql.replace(0, plain.size(), QStringLiteral("CREATE INDEX IF NOT EXISTS "));
    connection.execute(sql);
}

}  // namespace

CompanySchemaUpgrade::CompanySchemaUpgrade(const AppDatabase& database, SqliteConnection& connection)
    : database_(database), connection_(connection) {}

void CompanySchemaUpgrade::run(int from) {
    // The ascending steps replay the file's history in order; the later descending ones each test
    // before they change anything.
    ascendingSteps(from);
    descendingSteps(from);
}

void CompanySchemaUpgrade::ascendingSteps(int from) {
    SqliteConnection& c = connection_;
    if (from < 6) {
        add(c, StockItemsTable::declaration(), "opening_value_minor");
    }
    if (from < 7) {
        create(c, StockTransfersTable::declaration());
        create(c, ApprovalThresholdsTable::declaration());
        create(c, ApprovalRequestsTable::declaration());
        create(c, ApprovalActionsTable::declaration());
    }
    if (from < 8) {
        // Every operator of an older file becomes an owner, the column's default.
        add(c, OperatorsTable::declaration(), "role");
        // Below 7 the approval tables were just created with the current layout.
        if (from == 7) {
            add(c, ApprovalThresholdsTable::declaration(), "minimum_approver_role");
            add(c, ApprovalRequestsTable::declaration(), "minimum_approver_role");
        }
    }
    if (from < 9) {
        create(c, EmployeesTable::declaration());
        create(c, PayrollRunsTable::declaration());
        create(c, PayrollRunLinesTable::declaration());
        create(c, EosbAccrualPostingsTable::declaration());
        add(c, VouchersTable::declaration(), "employee_id");
    }
    if (from < 10) {
        const auto& ledgers = LedgersTable::declaration();
        add(c, ledgers, "maintain_bill_wise");
        add(c, ledgers, "tax_rate_percent");
        add(c, ledgers, "tax_ledger_id");
        const auto& parties = PartyTaxProfilesTable::declaration();
        add(c, parties, "phone_number");
        add(c, parties, "email");
        add(c, parties, "credit_limit_minor");
        add(c, parties, "credit_period_days");
        create(c, BillReferencesTable::declaration());
        create(c, BillAllocationsTable::declaration());
    }
    if (from < 11) {
        create(c, CompanyProfileTable::declaration());
    }
    if (from < 12) {
        add(c, LedgerGroupsTable::declaration(), "is_current");
        add(c, LedgerGroupsTable::declaration(), "is_cash_or_bank");
    }
    if (from < 13) {
        add(c, VouchersTable::declaration(), "party_ledger_id");
        create(c, ReferenceVoucherLinesTable::declaration());
    }
    if (from < 14) {
        create(c, CostCentresTable::declaration());
        add(c, VoucherEntriesTable::declaration(), "cost_centre_id");
        add(c, StockItemsTable::declaration(), "maintain_batches");
        add(c, VoucherInventoryLinesTable::declaration(), "batch_number");
        add(c, VoucherInventoryLinesTable::declaration(), "expiry_date");
    }
    if (from < 15) {
        create(c, ReconciledBankLinesTable::declaration());
    }
    if (from < 16) {
        create(c, RecurringVoucherTemplatesTable::declaration());
        create(c, RecurringVoucherTemplateLinesTable::declaration());
    }
    if (from < 17) {
        create(c, BudgetsTable::declaration());
    }
    if (from < 18) {
        create(c, FixedAssetsTable::declaration());
        create(c, AssetDepreciationPostingsTable::declaration());
    }
    if (from < 19) {
        create(c, VoucherAttachmentsTable::declaration());
    }
    if (from < 20) {
        add(c, StockItemsTable::declaration(), "reorder_level_minor");
    }
    if (from < 21) {
        create(c, ReconciledBankLineVouchersTable::declaration());
        // A reconciled line used to name at most one voucher in a column of its own; the link
        // table now holds it, for the line's whole statement amount. Below 15 the lines table
        // was just created with the current layout and holds nothing to move.
        if (from >= 15) {
            c.execute(QStringLiteral(
                "INSERT INTO reconciled_bank_line_vouchers (reconciled_bank_line_id, voucher_id, applied_amount_minor) "
                "SELECT id, voucher_id, statement_amount_minor FROM reconciled_bank_lines WHERE voucher_id IS NOT NULL"));
            rebuild(database_.reconciledBankLines(), {QStringLiteral("occurrence")});
        }
    }
    if (from < 22) {
        for (const SchemaEntity* index :
             {&AppDatabase::idxVouchersStatusDate(), &AppDatabase::idxVoucherEntriesVoucher(),
              &AppDatabase::idxVoucherEntriesLedger(), &AppDatabase::idxBillReferencesLedger(),
              &AppDatabase::idxBillAllocationsBill(), &AppDatabase::idxBillAllocationsVoucher(),
              &AppDatabase::idxVoucherInventoryLinesVoucher(), &AppDatabase::idxVoucherInventoryLinesItem()}) {
            indexIfMissing(c, *index);
        }
    }
    if (from < 23) {
        const auto& entries = VoucherEntriesTable::declaration();
        addIfMissing(c, entries, "vat_role");
        addIfMissing(c, entries, "vat_treatment");
        addIfMissing(c, entries, "vat_rate_percent");
        addIfMissing(c, VouchersTable::declaration(), "vat_detail_recorded");
        addIfMissing(c, LedgersTable::declaration(), "default_vat_treatment");
    }
    if (from < 24) {
        const auto& parties = PartyTaxProfilesTable::declaration();
        addIfMissing(c, parties, "building_number");
        addIfMissing(c, parties, "district");
        addIfMissing(c, parties, "national_id");
    }
    if (from < 25) {
        addIfMissing(c, StockItemsTable::declaration(), "opening_godown_id");
        createIfMissing(c, PhysicalStockCountsTable::declaration());
        createIfMissing(c, PhysicalStockCountLinesTable::declaration());
        indexIfMissing(c, AppDatabase::idxPhysicalStockCountLinesItem());
        // Opening stock of older files belonged to no location: it goes to the first one made.
        c.execute(QStringLiteral("UPDATE stock_items SET opening_godown_id = (SELECT MIN(id) FROM godowns) "
                                 "WHERE opening_godown_id IS NULL AND opening_qty_minor <> 0"));
    }
    if (from < 26) {
        createIfMissing(c, BillsOfMaterialsTable::declaration());
        createIfMissing(c, BomComponentsTable::declaration());
        createIfMissing(c, ProductionRunsTable::declaration());
        createIfMissing(c, ProductionRunComponentsTable::declaration());
        indexIfMissing(c, AppDatabase::idxBomComponentsBom());
        indexIfMissing(c, AppDatabase::idxProductionRunComponentsRun());
        indexIfMissing(c, AppDatabase::idxProductionRunComponentsItem());
    }
    if (from < 27) {
        const auto& employees = EmployeesTable::declaration();
        for (const char* column :
             {"gosi_category", "gosi_number", "housing_allowance_minor", "housing_in_kind", "other_allowances_minor", "iban"}) {
            addIfMissing(c, employees, column);
        }
        const auto& lines = PayrollRunLinesTable::declaration();
        for (const char* column : {"housing_minor", "other_allowances_minor", "gosi_base_minor", "gosi_employee_minor",
                                   "gosi_employer_minor", "other_deductions_minor", "net_pay_minor"}) {
            addIfMissing(c, lines, column);
        }
    }
    if (from < 28) {
        addIfMissing(c, EmployeesTable::declaration(), "gosi_custom_employee_basis_points");
        addIfMissing(c, EmployeesTable::declaration(), "gosi_custom_employer_basis_points");
    }
    if (from < 29) {
        addIfMissing(c, EmployeesTable::declaration(), "national_id");
        const auto& profile = CompanyProfileTable::declaration();
        addIfMissing(c, profile, "mol_establishment_id");
        addIfMissing(c, profile, "wps_establishment_id");
        addIfMissing(c, profile, "wps_bank_code");
    }
}

void CompanySchemaUpgrade::descendingSteps(int from) {
    SqliteConnection& c = connection_;
    if (from < 35) {
        addIfMissing(c, ZatcaInvoiceCounterTable::declaration(), "environment");
        addIfMissing(c, RecurringVoucherTemplatesTable::declaration(), "anchor_day");
        // Invoices made before chains were recorded form a chain of their own, "unrecorded".
        if (!hasColumn(c, QStringLiteral("zatca_invoices"), QStringLiteral("environment"))) {
            rebuild(database_.zatcaInvoices(), {QStringLiteral("environment")});
        }
    }
    if (from < 34) {
        createIfMissing(c, OrderFulfilmentsTable::declaration());
        createIfMissing(c, BroughtForwardBankItemsTable::declaration());
        addIfMissing(c, ReconciledBankLinesTable::declaration(), "occurrence");
    }
    if (from < 33) {
        createIfMissing(c, StockOpeningLayersTable::declaration());
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_opening_layers_item ON stock_opening_layers (stock_item_id)"));
    }
    if (from < 32) {
        addIfMissing(c, OperatorsTable::declaration(), "failed_pin_attempts");
        addIfMissing(c, OperatorsTable::declaration(), "locked_until");
    }
    if (from < 31) {
        addIfMissing(c, EmployeesTable::declaration(), "eosb_brought_forward_minor");
        addIfMissing(c, FixedAssetsTable::declaration(), "depreciation_brought_forward_minor");
    }
    if (from < 30) {
        addIfMissing(c, CompanyProfileTable::declaration(), "allow_negative_stock");
        // Books that already moved stock were kept without a floor: they keep allowing it.
        if (!c.query(QStringLiteral("SELECT 1 FROM voucher_inventory_lines LIMIT 1")).empty()) {
            if (c.execute(QStringLiteral("UPDATE company_profile SET allow_negative_stock = 1")) == 0) {
                c.execute(QStringLiteral("INSERT INTO company_profile (allow_negative_stock) VALUES (1)"));
            }
        }
    }
}

// Makes the table anew in its current layout under the temporary alias, copies every row column by
// column (the new columns take their defaults, old columns the layout no longer has are left
// behind), and puts the copy in the old table's place with the indexes and triggers it carried.
// One transaction: a failure leaves the table as it was.
template <class Table>
void CompanySchemaUpgrade::rebuild(const Table& table, const QStringList& newColumns) {
    const QString name = table.actualTableName();
    const auto copy = table.createAlias(QStringLiteral("tmp_for_copy_") + name);
    QStringList copied;
    for (const QString& column : table.schema().columnNames()) {
        if (!newColumns.contains(column)) copied << quoteIdentifier(column);
    }
    const QString columns = copied.join(QStringLiteral(", "));

    connection_.begin(true);
    try {
        QStringList attached;
        for (const ResultRow& row : connection_.query(
                 QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                                "AND sql IS NOT NULL ORDER BY rowid"),
                 {name})) {
            attached << row.at(0).text();
        }
        connection_.execute(copy.createStatement());
        connection_.execute(QStringLiteral("INSERT INTO ") + quoteIdentifier(copy.aliasedName()) + QStringLiteral(" (") + columns +
                            QStringLiteral(") SELECT ") + columns + QStringLiteral(" FROM ") + quoteIdentifier(name));
        connection_.execute(QStringLiteral("DROP TABLE ") + quoteIdentifier(name));
        connection_.execute(QStringLiteral("ALTER TABLE ") + quoteIdentifier(copy.aliasedName()) + QStringLiteral(" RENAME TO ") +
                            quoteIdentifier(name));
        for (const QString& sql : attached) connection_.execute(sql);
        connection_.commit();
    } catch (...) {
        connection_.rollback();
        throw;
    }
}
