/*
 * Checks what the table classes declare and how rows print, without opening a database. The tests
 * read each table's static declaration for its required fields, keys and CREATE statement, or
 * build rows in memory and print them. Each test lists cases that hold an actual value beside the
 * expected one, then loops over them with non-fatal expectations, so one run reports all
 * mismatches. A change to a column, its order or its default therefore has to be repeated in the
 * matching literals here.
 */
#include "data/db/app_database.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

namespace {

// Collects the field names of the columns flagged as required on insert, in declaration order.
// Table is only used for its static declaration(), so a type without that function does not
// compile here.
template <class Table>
QStringList requiredFields() {
    QStringList fields;
    for (const ColumnDef& def : Table::declaration().columnDefs()) {
        // Takes the camel-case field name, such as voucherType, not the SQL column name
        // voucher_type that the key lists and CREATE statements use.
        if (def.requiredOnInsert) fields << def.fieldName;
    }
    return fields;
}

// A column is expected here only when an insert has to supply it, so nullable columns, defaulted
// columns and generated ids stay out. The flag is wider than what validateIntegrity reports:
// clearanceStatus and depreciationMethod are listed as required, yet a holder lacking them passes
// that check and is refused by SQLite.
TEST(TableDeclarationsTest, InsertMustGiveExactlyTheColumnsWithoutNullOrDefault) {
    struct Case {
        const char* table;
        QStringList actual;
        QStringList expected;
    };
    // The lists are written in column order, because string lists compare element by element.
    // Empty braces, as for company_profile and zatca_invoice_counter, mean that a row can be
    // inserted with no values given. Adding a NOT NULL column without a default to a table means
    // adding its field name at the right place here.
    const Case cases[] = {
        {"voucher_number_sequences", requiredFields<VoucherNumberSequencesTable>(), {"voucherType", "resetPolicy"}},
        {"voucher_attachments", requiredFields<VoucherAttachmentsTable>(),
         {"voucherId", "fileName", "mimeType", "fileSizeBytes", "fileBytes", "uploadedByOperatorId"}},
        {"bill_references", requiredFields<BillReferencesTable>(),
         {"ledgerId", "voucherId", "billReference", "billDate", "originalAmountMinor"}},
        {"bill_allocations", requiredFields<BillAllocationsTable>(), {"voucherId", "billReferenceId", "allocatedAmountMinor"}},
        {"approval_thresholds", requiredFields<ApprovalThresholdsTable>(), {"voucherType", "thresholdAmountMinor"}},
        {"approval_requests", requiredFields<ApprovalRequestsTable>(),
         {"voucherType", "voucherNumber", "canonicalPayloadJson", "magnitudeMinor", "requestedByOperatorId",
          "requiredTierCount", "status"}},
        {"approval_actions", requiredFields<ApprovalActionsTable>(), {"approvalRequestId", "tier", "operatorId", "decision"}},
        {"operators", requiredFields<OperatorsTable>(), {"name", "pinHash", "pinSalt"}},
        {"audit_log", requiredFields<AuditLogTable>(), {"voucherId", "action"}},
        {"audit_compliance_log", requiredFields<AuditComplianceLogTable>(),
         {"operatorId", "entityType", "entityId", "action", "canonicalSnapshotJson", "originalStateHash"}},
        {"delta_sync_queue", requiredFields<DeltaSyncQueueTable>(), {"entityTable", "entitySyncUuid", "operation", "payloadJson"}},
        {"godowns", requiredFields<GodownsTable>(), {"name"}},
        {"units", requiredFields<UnitsTable>(), {"name", "symbol"}},
        {"stock_items", requiredFields<StockItemsTable>(), {"name", "unitId"}},
        {"stock_opening_layers", requiredFields<StockOpeningLayersTable>(), {"stockItemId", "quantityMinor", "rateMinor", "layerDate"}},
        {"voucher_inventory_lines", requiredFields<VoucherInventoryLinesTable>(),
         {"voucherId", "stockItemId", "godownId", "quantityMinor", "rateMinor", "amountMinor"}},
        {"stock_transfers", requiredFields<StockTransfersTable>(),
         {"stockItemId", "fromGodownId", "toGodownId", "quantityMinor", "transferDate", "voucherNumber", "operatorId"}},
        {"physical_stock_counts", requiredFields<PhysicalStockCountsTable>(), {"countNumber", "countDate", "godownId", "operatorId"}},
        {"physical_stock_count_lines", requiredFields<PhysicalStockCountLinesTable>(),
         {"countId", "stockItemId", "countedQuantityMinor"}},
        {"bills_of_materials", requiredFields<BillsOfMaterialsTable>(), {"finishedItemId", "batchQuantityMinor"}},
        {"bom_components", requiredFields<BomComponentsTable>(), {"bomId", "componentItemId", "quantityMinor"}},
        {"production_runs", requiredFields<ProductionRunsTable>(),
         {"runNumber", "runDate", "finishedItemId", "quantityMinor", "finishedGodownId", "operatorId"}},
        {"production_run_components", requiredFields<ProductionRunComponentsTable>(),
         {"runId", "componentItemId", "godownId", "quantityMinor"}},
        {"company_profile", requiredFields<CompanyProfileTable>(), {}},
        {"party_tax_profiles", requiredFields<PartyTaxProfilesTable>(), {"ledgerId"}},
        {"zatca_invoices", requiredFields<ZatcaInvoicesTable>(),
         {"voucherId", "icv", "invoiceUuid", "previousInvoiceHash", "invoiceHash", "ublXml", "clearanceStatus"}},
        {"zatca_invoice_counter", requiredFields<ZatcaInvoiceCounterTable>(), {}},
        {"reference_voucher_lines", requiredFields<ReferenceVoucherLinesTable>(), {"voucherId", "stockItemId", "quantityMinor"}},
        // Keyed by voucher_id alone: that column is SQLite's row id, which an insert may leave out.
        {"order_fulfilments", requiredFields<OrderFulfilmentsTable>(), {"fulfilledAt", "operatorId"}},
        {"recurring_voucher_templates", requiredFields<RecurringVoucherTemplatesTable>(),
         {"name", "voucherType", "frequency", "nextDueDate"}},
        {"recurring_voucher_template_lines", requiredFields<RecurringVoucherTemplateLinesTable>(),
         {"templateId", "ledgerId", "amountMinor", "currencyId"}},
        {"reconciled_bank_lines", requiredFields<ReconciledBankLinesTable>(),
         {"ledgerId", "statementDate", "statementDescription", "statementAmountMinor", "decision", "reviewedByOperatorId"}},
        {"reconciled_bank_line_vouchers", requiredFields<ReconciledBankLineVouchersTable>(),
         {"reconciledBankLineId", "voucherId", "appliedAmountMinor"}},
        {"brought_forward_bank_items", requiredFields<BroughtForwardBankItemsTable>(), {"ledgerId", "amountMinor"}},
        {"budgets", requiredFields<BudgetsTable>(), {"ledgerGroupId", "periodYear", "periodMonth", "amountMinor"}},
        {"fixed_assets", requiredFields<FixedAssetsTable>(),
         {"name", "assetLedgerId", "depreciationExpenseLedgerId", "accumulatedDepreciationLedgerId", "acquisitionDate",
          "acquisitionCostMinor", "depreciationMethod"}},
        {"asset_depreciation_postings", requiredFields<AssetDepreciationPostingsTable>(),
         {"assetId", "asOfDate", "cumulativeDepreciationMinor", "voucherId"}},
        {"employees", requiredFields<EmployeesTable>(), {"name", "position", "baseSalaryMinor", "joinDate"}},
        {"payroll_runs", requiredFields<PayrollRunsTable>(), {"periodLabel", "periodStart", "periodEnd", "createdByOperatorId"}},
        {"payroll_run_lines", requiredFields<PayrollRunLinesTable>(),
         {"payrollRunId", "employeeId", "baseSalaryMinor", "commissionMinor", "grossPayMinor"}},
        {"eosb_accrual_postings", requiredFields<EosbAccrualPostingsTable>(),
         {"employeeId", "asOfDate", "cumulativeLiabilityMinor", "voucherId"}},
    };
    // The table name is streamed into the message, since the compared lists do not say which table
    // they belong to.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.table;
}

// Compares the primary key and the table-level unique sets of selected tables. Uniqueness declared
// on a single column does not show up in these sets: zatca_invoices lists only environment with
// icv, although a repeated invoice UUID is refused by the database too.
TEST(TableDeclarationsTest, KeysAndUniqueSets) {
    struct Case {
        const char* table;
        QStringList primaryKey;
        // One inner list per unique set, so {{"bom_id", "component_item_id"}} is a single set of
        // two columns. A component may then recur in other bills, but not twice in the same one.
        std::vector<QStringList> uniqueKeys;
        QStringList expectedKey;
        std::vector<QStringList> expectedUniqueKeys;
    };
    // Names are SQL column names here. Tables keyed by voucher_type or voucher_id have no separate
    // id column in their key, while the others use id and rely on a unique set for their business
    // rule. An empty last list, as for budgets, means the table declares no set of its own.
    const Case cases[] = {
        {"voucher_number_sequences", VoucherNumberSequencesTable::declaration().primaryKey(),
         VoucherNumberSequencesTable::declaration().uniqueKeys(), {"voucher_type"}, {}},
        {"order_fulfilments", OrderFulfilmentsTable::declaration().primaryKey(), OrderFulfilmentsTable::declaration().uniqueKeys(),
         {"voucher_id"}, {}},
        {"brought_forward_bank_items", BroughtForwardBankItemsTable::declaration().primaryKey(),
         BroughtForwardBankItemsTable::declaration().uniqueKeys(), {"voucher_id"}, {}},
        {"zatca_invoices", ZatcaInvoicesTable::declaration().primaryKey(), ZatcaInvoicesTable::declaration().uniqueKeys(), {"id"},
         {{"environment", "icv"}}},
        {"physical_stock_count_lines", PhysicalStockCountLinesTable::declaration().primaryKey(),
         PhysicalStockCountLinesTable::declaration().uniqueKeys(), {"id"}, {{"count_id", "stock_item_id"}}},
        {"bom_components", BomComponentsTable::declaration().primaryKey(), BomComponentsTable::declaration().uniqueKeys(), {"id"},
         {{"bom_id", "component_item_id"}}},
        {"reconciled_bank_line_vouchers", ReconciledBankLineVouchersTable::declaration().primaryKey(),
         ReconciledBankLineVouchersTable::declaration().uniqueKeys(), {"id"}, {{"reconciled_bank_line_id", "voucher_id"}}},
        {"budgets", BudgetsTable::declaration().primaryKey(), BudgetsTable::declaration().uniqueKeys(), {"id"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.primaryKey, c.expectedKey) << c.table;
        // Both the order of the sets and the order of columns inside a set count, because vectors
        // and string lists compare by position.
        EXPECT_EQ(c.uniqueKeys, c.expectedUniqueKeys) << c.table;
    }
}

// Pins the exact SQL text, so spacing, quoting, column order and the closing semicolon all matter.
// The chosen tables show the variants: a voucher id as key, a text key, an autoincrement id, a
// single-column UNIQUE, a two-column UNIQUE clause, and literal and computed defaults.
TEST(TableDeclarationsTest, CreateStatementsOfTheParticularTables) {
    struct Case {
        QString actual;
        QString expected;
    };
    // Adjacent raw strings join into one statement, so a piece that ends inside the column list
    // needs its trailing space. An autoincrement id carries PRIMARY KEY on the column itself,
    // while the other keys become a clause at the end. Timestamp defaults are wrapped in
    // parentheses, which SQLite requires for an expression, and yield whole seconds. In
    // stock_transfers the sync UUID comes before the id, and the text has to keep that order.
    const Case cases[] = {
        {OrderFulfilmentsTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "order_fulfilments" ("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id), )"
         R"("fulfilled_at" INTEGER NOT NULL, "operator_id" INTEGER NOT NULL REFERENCES operators (id), PRIMARY KEY ("voucher_id"));)"},
        {BroughtForwardBankItemsTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "brought_forward_bank_items" ("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id), )"
         R"("ledger_id" INTEGER NOT NULL REFERENCES ledgers (id), "amount_minor" INTEGER NOT NULL, PRIMARY KEY ("voucher_id"));)"},
        {VoucherNumberSequencesTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "voucher_number_sequences" ("voucher_type" TEXT NOT NULL, "prefix" TEXT NOT NULL DEFAULT '', )"
         R"("next_number" INTEGER NOT NULL DEFAULT 1, "reset_policy" TEXT NOT NULL, PRIMARY KEY ("voucher_type"));)"},
        {BillsOfMaterialsTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "bills_of_materials" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
         R"("finished_item_id" INTEGER NOT NULL UNIQUE REFERENCES stock_items (id), "batch_quantity_minor" INTEGER NOT NULL, )"
         R"("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)));)"},
        {ZatcaInvoiceCounterTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "zatca_invoice_counter" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
         R"("last_icv" INTEGER NOT NULL DEFAULT 0, "last_invoice_hash" TEXT NULL, "environment" TEXT NULL);)"},
        {ReconciledBankLineVouchersTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "reconciled_bank_line_vouchers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
         R"("reconciled_bank_line_id" INTEGER NOT NULL REFERENCES reconciled_bank_lines (id), )"
         R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id), "applied_amount_minor" INTEGER NOT NULL, )"
         R"(UNIQUE ("reconciled_bank_line_id", "voucher_id"));)"},
        {StockTransfersTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "stock_transfers" ("sync_uuid" TEXT NOT NULL UNIQUE, )"
         R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "stock_item_id" INTEGER NOT NULL REFERENCES stock_items (id), )"
         R"("from_godown_id" INTEGER NOT NULL REFERENCES godowns (id), "to_godown_id" INTEGER NOT NULL REFERENCES godowns (id), )"
         R"("quantity_minor" INTEGER NOT NULL, "transfer_date" INTEGER NOT NULL, "voucher_number" TEXT NOT NULL, )"
         R"("narration" TEXT NULL, "operator_id" INTEGER NOT NULL REFERENCES operators (id), )"
         R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)));)"},
    };
    // No label is streamed, because each statement already contains its table name.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Covers the printed form of rows and of a partly filled holder. Null columns print as null in a
// row, whereas a holder wraps each field as Value(...) or Value.absent(), which keeps a missing
// field visible in logs.
TEST(TableDeclarationsTest, RowsAndHoldersPrintTheirFieldsInColumnOrder) {
    // Built in local time, and the expected text shows the same wall-clock time, 10:15, with no
    // zone suffix. The result therefore does not depend on the time zone of the machine. Seconds
    // and milliseconds are printed even when they are zero.
    const QDateTime markedAt(QDate(2025, 3, 2), QTime(10, 15), Qt::LocalTime);
    const QDateTime budgetedAt(QDate(2025, 2, 20), QTime(9, 0), Qt::LocalTime);
    // The id is left unset on purpose, so that the expected text covers an absent field next to
    // three present ones.
    ReconciledBankLineVouchersCompanion link;
    link.reconciledBankLineId = std::int64_t{7};
    link.voucherId = std::int64_t{12};
    link.appliedAmountMinor = BigInt(150000);

    struct Case {
        QString actual;
        QString expected;
    };
    // Rows are built by position, so the braces follow the column order and a new column shifts
    // the values after it. In the stock item, for example, the quantities 0, 0 and 12 print as
    // opening quantity, opening value and current quantity. Minor amounts print as plain integers:
    // -950 keeps its sign and gets no decimal point.
    const Case cases[] = {
        {OrderFulfilment{41, markedAt, 2}.toString(), "OrderFulfilment(voucherId: 41, fulfilledAt: 2025-03-02 10:15:00.000, operatorId: 2)"},
        {ReconciledBankLineVoucher{3, 7, 12, BigInt(150000)}.toString(),
         "ReconciledBankLineVoucher(id: 3, reconciledBankLineId: 7, voucherId: 12, appliedAmountMinor: 150000)"},
        {link.toString(),
         "ReconciledBankLineVouchersCompanion(id: Value.absent(), reconciledBankLineId: Value(7), voucherId: Value(12), "
         "appliedAmountMinor: Value(150000))"},
        {Budget{5, 12, 2025, 3, BigInt(500000), budgetedAt}.toString(),
         "Budget(id: 5, ledgerGroupId: 12, periodYear: 2025, periodMonth: 3, amountMinor: 500000, createdAt: 2025-02-20 09:00:00.000)"},
        {BroughtForwardBankItem{9, 3, BigInt(-950)}.toString(), "BroughtForwardBankItem(voucherId: 9, ledgerId: 3, amountMinor: -950)"},
        {StockItem{4, "Flour 50 kg", 1, std::nullopt, BigInt(0), BigInt(0), BigInt(12), std::nullopt, false, BigInt(5)}.toString(),
         "StockItem(id: 4, name: Flour 50 kg, unitId: 1, costingMethod: null, openingQtyMinor: 0, openingValueMinor: 0, "
         "currentQtyMinor: 12, openingGodownId: null, maintainBatches: false, reorderLevelMinor: 5)"},
        {PhysicalStockCountLine{9, 3, 7, BigInt(40)}.toString(),
         "PhysicalStockCountLine(id: 9, countId: 3, stockItemId: 7, countedQuantityMinor: 40)"},
        {BomComponent{12, 2, 8, BigInt(3)}.toString(), "BomComponent(id: 12, bomId: 2, componentItemId: 8, quantityMinor: 3)"},
        {ZatcaInvoiceCounterData{1, 0, std::nullopt, QStringLiteral("none")}.toString(),
         "ZatcaInvoiceCounterData(id: 1, lastIcv: 0, lastInvoiceHash: null, environment: none)"},
    };
    // The row or holder type opens each printed text, so a failure identifies its case without an
    // extra label.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
