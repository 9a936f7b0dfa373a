/*
 * Gives typed access to one company-year file: a table object for each table, bound to this
 * database, and static entries for the triggers and indexes, which need no open file. Outside code
 * obtains an instance through forFile and reaches rows through the accessors. The protected
 * overrides supply the layout version and the work of setting up, creating and upgrading a
 * connection. CompanySchemaUpgrade takes its column definitions from the same table declarations,
 * so a change to a declaration also alters what older files gain.
 */
#pragma once

#include "core/platform/user_folders.h"
#include "data/db/sql/database.h"
#include "data/db/sql/schema_entity.h"
#include "data/db/tables/approval_actions_table.h"
#include "data/db/tables/approval_requests_table.h"
#include "data/db/tables/approval_thresholds_table.h"
#include "data/db/tables/asset_depreciation_postings_table.h"
#include "data/db/tables/audit_compliance_log_table.h"
#include "data/db/tables/audit_log_table.h"
#include "data/db/tables/bill_allocations_table.h"
#include "data/db/tables/bill_references_table.h"
#include "data/db/tables/brought_forward_bank_items_table.h"
#include "data/db/tables/budgets_table.h"
#include "data/db/tables/company_profile_table.h"
#include "data/db/tables/cost_centres_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/delta_sync_queue_table.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/eosb_accrual_postings_table.h"
#include "data/db/tables/exchange_rates_table.h"
#include "data/db/tables/fixed_assets_table.h"
#include "data/db/tables/godowns_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/manufacturing_tables.h"
#include "data/db/tables/operators_table.h"
#include "data/db/tables/order_fulfilments_table.h"
#include "data/db/tables/party_tax_profiles_table.h"
#include "data/db/tables/payroll_run_lines_table.h"
#include "data/db/tables/payroll_runs_table.h"
#include "data/db/tables/physical_stock_count_lines_table.h"
#include "data/db/tables/physical_stock_counts_table.h"
#include "data/db/tables/reconciled_bank_line_vouchers_table.h"
#include "data/db/tables/reconciled_bank_lines_table.h"
#include "data/db/tables/recurring_voucher_template_lines_table.h"
#include "data/db/tables/recurring_voucher_templates_table.h"
#include "data/db/tables/reference_voucher_lines_table.h"
#include "data/db/tables/stock_items_table.h"
#include "data/db/tables/stock_opening_layers_table.h"
#include "data/db/tables/stock_transfers_table.h"
#include "data/db/tables/units_table.h"
#include "data/db/tables/voucher_attachments_table.h"
#include "data/db/tables/voucher_entries_table.h"
#include "data/db/tables/voucher_inventory_lines_table.h"
#include "data/db/tables/voucher_number_sequences_table.h"
#include "data/db/tables/vouchers_table.h"
#include "data/db/tables/zatca_invoice_counter_table.h"
#include "data/db/tables/zatca_invoices_table.h"

#include <memory>

// The books of one fiscal year of one company: one SQLite file in the user's documents folder.
class AppDatabase : public Database {
    Q_OBJECT

public:
    // The steps of CompanySchemaUpgrade are guarded by tests such as `from < 35`: a file at 34
    // takes only that last step, a file at 35 none. A layout change therefore needs a higher
    // number here and a step guarded by it, or files already at 35 would not gain the change. The
    // books_year table stands outside this count and is added without raising it.
    static constexpr int kSchemaVersion = 35;

    // A new database object for the file `name` + ".sqlite"; nothing touches the disk before the
    // first statement. Only the names the program gives company files are accepted.
    static std::unique_ptr<AppDatabase> forFile(const UserFolders& folders, const QString& name, bool readOnly = false);

    // "company_" and 8 lower-case hex digits, or "company_<id>_fy_" and 8 such digits.
    static bool isCompanyFileName(const QString& name);

    // The table members and the Database base are still whole while this body runs. Once the base
    // destructor runs, a virtual call no longer reaches the overrides of this class.
    ~AppDatabase() override;

    // Every table, trigger and index in creation order.
    static const std::vector<SchemaEntity>& allSchemaEntities();

    // One accessor per entity, in creation order: the tables bound to this database, the
    // triggers and indexes as their stored texts.
    const EmployeesTable& employees() const { return employees_; }
    // These accessors return references to members, so a caller must not keep one longer than the
    // database object.
    const LedgerGroupsTable& ledgerGroups() const { return ledgerGroups_; }
    const CurrenciesTable& currencies() const { return currencies_; }
    const LedgersTable& ledgers() const { return ledgers_; }
    const VouchersTable& vouchers() const { return vouchers_; }
    // SQLite drops a table's triggers together with the table, so code that remakes a table has to
    // put them back. CompanySchemaUpgrade::rebuild does so by reading their texts from
    // sqlite_master before the drop.
    static const SchemaEntity& blockPostedVoucherUpdate();
    static const SchemaEntity& blockPostedVoucherDelete();
    // A file below version 14 gains this table in the same step as the cost_centre_id column of
    // its voucher entries.
    const CostCentresTable& costCentres() const { return costCentres_; }
    const VoucherEntriesTable& voucherEntries() const { return voucherEntries_; }
    static const SchemaEntity& blockPostedVoucherEntryUpdate();
    static const SchemaEntity& blockPostedVoucherEntryDelete();
    // The upgrade puts IF NOT EXISTS into an index text only when it starts with plain `CREATE
    // INDEX `. A text starting with CREATE UNIQUE INDEX would run unchanged and fail on a file
    // that has the index already.
    static const SchemaEntity& idxVoucherEntriesVoucher();
    static const SchemaEntity& idxVoucherEntriesLedger();
    static const SchemaEntity& idxVouchersStatusDate();
    const ExchangeRatesTable& exchangeRates() const { return exchangeRates_; }
    const VoucherNumberSequencesTable& voucherNumberSequences() const { return voucherNumberSequences_; }
    const AuditLogTable& auditLog() const { return auditLog_; }
    const OperatorsTable& operators() const { return operators_; }
    const AuditComplianceLogTable& auditComplianceLog() const { return auditComplianceLog_; }
    const PartyTaxProfilesTable& partyTaxProfiles() const { return partyTaxProfiles_; }
    const ZatcaInvoiceCounterTable& zatcaInvoiceCounter() const { return zatcaInvoiceCounter_; }
    // The upgrade to 35 remakes this table when it lacks the environment column, copying every
    // other column of the current layout from the old rows. A column added to the layout later
    // must be named as new in that call too, or the copy would look for it in the old table.
    const ZatcaInvoicesTable& zatcaInvoices() const { return zatcaInvoices_; }
    const DeltaSyncQueueTable& deltaSyncQueue() const { return deltaSyncQueue_; }
    const GodownsTable& godowns() const { return godowns_; }
    const UnitsTable& units() const { return units_; }
    // The upgrade to 25 gives items with opening stock but no opening_godown_id the lowest godown
    // id: with godowns 3 and 5 they get 3. Without godowns MIN yields null and the column stays
    // null, so readers must allow for that.
    const StockItemsTable& stockItems() const { return stockItems_; }
    const VoucherInventoryLinesTable& voucherInventoryLines() const { return voucherInventoryLines_; }
    const StockTransfersTable& stockTransfers() const { return stockTransfers_; }
    const StockOpeningLayersTable& stockOpeningLayers() const { return stockOpeningLayers_; }
    const PhysicalStockCountsTable& physicalStockCounts() const { return physicalStockCounts_; }
    const PhysicalStockCountLinesTable& physicalStockCountLines() const { return physicalStockCountLines_; }
    const BillsOfMaterialsTable& billsOfMaterials() const { return billsOfMaterials_; }
    const BomComponentsTable& bomComponents() const { return bomComponents_; }
    const ProductionRunsTable& productionRuns() const { return productionRuns_; }
    const ProductionRunComponentsTable& productionRunComponents() const { return productionRunComponents_; }
    const ApprovalThresholdsTable& approvalThresholds() const { return approvalThresholds_; }
    const ApprovalRequestsTable& approvalRequests() const { return approvalRequests_; }
    const ApprovalActionsTable& approvalActions() const { return approvalActions_; }
    const PayrollRunsTable& payrollRuns() const { return payrollRuns_; }
    const PayrollRunLinesTable& payrollRunLines() const { return payrollRunLines_; }
    const EosbAccrualPostingsTable& eosbAccrualPostings() const { return eosbAccrualPostings_; }
    const BillReferencesTable& billReferences() const { return billReferences_; }
    const BillAllocationsTable& billAllocations() const { return billAllocations_; }
    // The table can be empty. The upgrade to 30 counts on this: it updates allow_negative_stock
    // first and inserts a row only when the update changed none.
    const CompanyProfileTable& companyProfile() const { return companyProfile_; }
    const ReferenceVoucherLinesTable& referenceVoucherLines() const { return referenceVoucherLines_; }
    const OrderFulfilmentsTable& orderFulfilments() const { return orderFulfilments_; }
    // For a file at versions 15 to 20 the upgrade remakes this table in its current layout, which
    // already includes occurrence. The later step for version 34 therefore has to look for that
    // column before adding it.
    const ReconciledBankLinesTable& reconciledBankLines() const { return reconciledBankLines_; }
    // The upgrade to 21 fills this from the old voucher_id column: a line with voucher 7 and a
    // statement amount of 500 becomes one link to 7 with 500 applied, and a line without a voucher
    // gives no link. This has to happen before the lines table is remade, which leaves voucher_id
    // behind.
    const ReconciledBankLineVouchersTable& reconciledBankLineVouchers() const { return reconciledBankLineVouchers_; }
    const BroughtForwardBankItemsTable& broughtForwardBankItems() const { return broughtForwardBankItems_; }
    const RecurringVoucherTemplatesTable& recurringVoucherTemplates() const { return recurringVoucherTemplates_; }
    const RecurringVoucherTemplateLinesTable& recurringVoucherTemplateLines() const { return recurringVoucherTemplateLines_; }
    const BudgetsTable& budgets() const { return budgets_; }
    const FixedAssetsTable& fixedAssets() const { return fixedAssets_; }
    const AssetDepreciationPostingsTable& assetDepreciationPostings() const { return assetDepreciationPostings_; }
    const VoucherAttachmentsTable& voucherAttachments() const { return voucherAttachments_; }
    static const SchemaEntity& idxVoucherInventoryLinesVoucher();
    static const SchemaEntity& idxVoucherInventoryLinesItem();
    // The upgrade to 33 creates idx_stock_opening_layers_item from a text of its own, so a change
    // to this index has to be made there as well.
    static const SchemaEntity& idxStockOpeningLayersItem();
    static const SchemaEntity& idxPhysicalStockCountLinesItem();
    static const SchemaEntity& idxBomComponentsBom();
    static const SchemaEntity& idxProductionRunComponentsRun();
    static const SchemaEntity& idxProductionRunComponentsItem();
    static const SchemaEntity& idxBillReferencesLedger();
    static const SchemaEntity& idxBillAllocationsBill();
    static const SchemaEntity& idxBillAllocationsVoucher();

    // The file beside the company file that holds the connection's lookup tables of vouchers
    // (VoucherLookupStore); attached to every writable connection as the schema "lookup".
    static QString lookupFilePath(const QString& companyFilePath);

protected:
    int schemaVersion() const override { return kSchemaVersion; }
    void setUp(SqliteConnection& connection) override;
    void createAll(SqliteConnection& connection) override;
    // `from` is the version the file was at. CompanySchemaUpgrade runs its ascending steps first
    // and its descending ones after: a file at 20 takes 21 up to 29, then 35 down to 30. The steps
    // up to 14 add columns without looking, so a `from` lower than the file's true version makes
    // ALTER TABLE fail on a column that exists.
    void upgrade(SqliteConnection& connection, int from) override;
    std::unique_ptr<Database> makeReader() const override;

private:
    // Private, so outside code cannot bypass the name check of forFile. std::make_unique cannot
    // reach it either; a member of the class has to call new itself.
    explicit AppDatabase(Options options);

    // The tables are built in this order after the Database base, and destroyed in reverse. While
    // they are being built the later members do not exist yet, so a table's constructor may keep
    // the reference but must not use another table through it. A new table needs a member here, an
    // accessor, a place in allSchemaEntities and an upgrade step.
    EmployeesTable employees_{*this};
    LedgerGroupsTable ledgerGroups_{*this};
    CurrenciesTable currencies_{*this};
    LedgersTable ledgers_{*this};
    VouchersTable vouchers_{*this};
    CostCentresTable costCentres_{*this};
    VoucherEntriesTable voucherEntries_{*this};
    ExchangeRatesTable exchangeRates_{*this};
    VoucherNumberSequencesTable voucherNumberSequences_{*this};
    AuditLogTable auditLog_{*this};
    OperatorsTable operators_{*this};
    AuditComplianceLogTable auditComplianceLog_{*this};
    PartyTaxProfilesTable partyTaxProfiles_{*this};
    ZatcaInvoiceCounterTable zatcaInvoiceCounter_{*this};
    ZatcaInvoicesTable zatcaInvoices_{*this};
    DeltaSyncQueueTable deltaSyncQueue_{*this};
    GodownsTable godowns_{*this};
    UnitsTable units_{*this};
    StockItemsTable stockItems_{*this};
    VoucherInventoryLinesTable voucherInventoryLines_{*this};
    StockTransfersTable stockTransfers_{*this};
    StockOpeningLayersTable stockOpeningLayers_{*this};
    PhysicalStockCountsTable physicalStockCounts_{*this};
    PhysicalStockCountLinesTable physicalStockCountLines_{*this};
    BillsOfMaterialsTable billsOfMaterials_{*this};
    BomComponentsTable bomComponents_{*this};
    ProductionRunsTable productionRuns_{*this};
    ProductionRunComponentsTable productionRunComponents_{*this};
    ApprovalThresholdsTable approvalThresholds_{*this};
    ApprovalRequestsTable approvalRequests_{*this};
    ApprovalActionsTable approvalActions_{*this};
    PayrollRunsTable payrollRuns_{*this};
    PayrollRunLinesTable payrollRunLines_{*this};
    EosbAccrualPostingsTable eosbAccrualPostings_{*this};
    BillReferencesTable billReferences_{*this};
    BillAllocationsTable billAllocations_{*this};
    CompanyProfileTable companyProfile_{*this};
    ReferenceVoucherLinesTable referenceVoucherLines_{*this};
    OrderFulfilmentsTable orderFulfilments_{*this};
    ReconciledBankLinesTable reconciledBankLines_{*this};
    ReconciledBankLineVouchersTable reconciledBankLineVouchers_{*this};
    BroughtForwardBankItemsTable broughtForwardBankItems_{*this};
    RecurringVoucherTemplatesTable recurringVoucherTemplates_{*this};
    RecurringVoucherTemplateLinesTable recurringVoucherTemplateLines_{*this};
    BudgetsTable budgets_{*this};
    FixedAssetsTable fixedAssets_{*this};
    AssetDepreciationPostingsTable assetDepreciationPostings_{*this};
    VoucherAttachmentsTable voucherAttachments_{*this};
};
