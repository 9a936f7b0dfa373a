#pragma once

#include "core/platform/clock.h"
#include "core/platform/user_folders.h"
#include "data/integrity/integrity_finding.h"
#include "data/providers/active_company_state.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccessGuard;
class AppRegistryDatabase;
class ApprovalRepository;
class AppDatabase;
class BackupRepository;
class BankReconciliationRepository;
class BillRepository;
class EmployeeRepository;
class FiscalYearRepository;
class HrLookups;
class PayrollRepository;
class BooksRevision;
class CompanyProfileRepository;
class BudgetRepository;
class CostCentreRepository;
class CurrencyRepository;
class DataIntegrityAuditor;
class FixedAssetRepository;
class InventoryRepository;
class LedgerRepository;
class ManufacturingRepository;
class OperatorRepository;
class PhysicalStockRepository;
class RecurringVoucherRepository;
class StockTransferRepository;
class ReferenceVoucherRepository;
class ReportsRepository;
class VatReturnRepository;
class VoucherRepository;
class InvoiceRepository;
class VoucherAttachmentRepository;
class VoucherAuditHistory;
class SecretStore;
class ZatcaChainTipStore;
class ZatcaInvoiceRepository;

// Where a company's years are recorded: the registry and the folders their files lie in.
struct CompanyYearRecords {
    AppRegistryDatabase* registry = nullptr;
    UserFolders folders;
};

// Everything built over the books of one open company fiscal year: the database, the counter of
// its committed changes and the repositories, each built on first use. A new scope is made for
// every change of the open year, so nothing computed for one year is seen by the next.
class CompanyScope : public QObject {
    Q_OBJECT

public:
    // Gives the signed-in operator's id at the moment of asking, or none.
    using OperatorIdLookup = std::function<std::optional<std::int64_t>()>;

    // `secrets` keeps the company's e-invoice chain tips; without it the chain's counter in the
    // file alone numbers e-invoices. Without `years` the scope has no fiscal-year repository.
    CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator,
                 Clock clock = systemClock(), SecretStore* secrets = nullptr, CompanyYearRecords years = {});
    // Waits for the work already handed to the database's worker, which may still be using the
    // repositories of this scope, before they go.
    ~CompanyScope() override;

    const ActiveCompanyState& state() const { return *state_; }
    AppDatabase& database() const { return *state_->database; }
    const Clock& clock() const { return clock_; }

    // The operator on whose behalf writes are made: none in a year opened only to look at it.
    std::optional<std::int64_t> actingOperatorId() const;

    // The number of committed changes since the year was opened; 0 before the first.
    BooksRevision& booksRevision();
    // The permission gate bound to whoever is signed in at the moment of each check.
    AccessGuard& accessGuard();
    OperatorRepository& operators();
    LedgerRepository& ledgers();
    CurrencyRepository& currencies();
    CostCentreRepository& costCentres();
    ReportsRepository& reports();
    CompanyProfileRepository& companyProfile();
    // Copies of this company's year files, in the folder that holds the open file.
    BackupRepository& backups();
    BudgetRepository& budgets();
    FixedAssetRepository& fixedAssets();
    // The posting gate, checking dates against the open year.
    VoucherRepository& vouchers();
    // Thresholds, held vouchers and the decisions on them.
    ApprovalRepository& approvals();
    ReferenceVoucherRepository& referenceVouchers();
    RecurringVoucherRepository& recurringVouchers();
    // Open bills of the bill-wise ledgers, aged as of today.
    BillRepository& bills();
    EmployeeRepository& employees();
    // Payroll runs, posted as journals through this scope's posting gate.
    PayrollRepository& payroll();
    // The currencies, ledgers and profile the HR screens read besides the people.
    HrLookups& hrLookups();
    // The company's years in the registry, and the close of the open one into the next; fails with
    // a logic error for a scope made without the registry.
    FiscalYearRepository& fiscalYears();
    // Files kept with vouchers; attaching and removing pass the permission gate.
    VoucherAttachmentRepository& attachments();
    // The printable tax invoice of a posted sale.
    InvoiceRepository& invoices();
    // Each voucher's audit events with what changed between them.
    VoucherAuditHistory& auditHistory();
    // The stock masters, under the access guard.
    InventoryRepository& inventory();
    StockTransferRepository& stockTransfers();
    // The VAT return of a period, read from the posted books.
    VatReturnRepository& vatReturns();
    PhysicalStockRepository& physicalStock();
    ManufacturingRepository& manufacturing();
    // Decisions on bank statement lines, under the access guard.
    BankReconciliationRepository& bankReconciliation();
    // E-invoices of the open year, numbered on chains whose tips the company's secret store keeps.
    ZatcaInvoiceRepository& zatcaInvoices();
    // The data integrity audit of the open year, keeping what it read between runs.
    DataIntegrityAuditor& integrityAuditor();

    // The integrity findings last shown and the books revision they were made at, so that the
    // audit tab opened again shows them until the books change. Used on the interface's thread.
    struct KeptIntegrityFindings {
        int revision = 0;
        std::vector<IntegrityFinding> findings;
        std::int64_t decimalPlaces = 2;
    };
    std::optional<KeptIntegrityFindings>& keptIntegrityFindings() { return keptIntegrityFindings_; }

private:
    std::shared_ptr<const ActiveCompanyState> state_;
    OperatorIdLookup signedInOperator_;
    Clock clock_;
    SecretStore* secrets_;
    CompanyYearRecords years_;
    std::unique_ptr<BooksRevision> booksRevision_;
    std::unique_ptr<AccessGuard> accessGuard_;
    std::unique_ptr<OperatorRepository> operators_;
    std::unique_ptr<LedgerRepository> ledgers_;
    std::unique_ptr<CurrencyRepository> currencies_;
    std::unique_ptr<CostCentreRepository> costCentres_;
    std::unique_ptr<ReportsRepository> reports_;
    std::unique_ptr<CompanyProfileRepository> companyProfile_;
    std::unique_ptr<BackupRepository> backups_;
    std::unique_ptr<BudgetRepository> budgets_;
    // Before the repositories that post through it, so it outlives them.
    std::unique_ptr<VoucherRepository> vouchers_;
    std::unique_ptr<FixedAssetRepository> fixedAssets_;
    std::unique_ptr<ApprovalRepository> approvals_;
    std::unique_ptr<ReferenceVoucherRepository> referenceVouchers_;
    std::unique_ptr<RecurringVoucherRepository> recurringVouchers_;
    std::unique_ptr<BillRepository> bills_;
    std::unique_ptr<EmployeeRepository> employees_;
    std::unique_ptr<PayrollRepository> payroll_;
    std::unique_ptr<HrLookups> hrLookups_;
    std::unique_ptr<FiscalYearRepository> fiscalYears_;
    std::unique_ptr<VoucherAttachmentRepository> attachments_;
    std::unique_ptr<InvoiceRepository> invoices_;
    std::unique_ptr<VoucherAuditHistory> auditHistory_;
    std::unique_ptr<InventoryRepository> inventory_;
    std::unique_ptr<StockTransferRepository> stockTransfers_;
    std::unique_ptr<VatReturnRepository> vatReturns_;
    std::unique_ptr<PhysicalStockRepository> physicalStock_;
    std::unique_ptr<ManufacturingRepository> manufacturing_;
    std::unique_ptr<BankReconciliationRepository> bankReconciliation_;
    std::unique_ptr<ZatcaChainTipStore> zatcaChainTips_;
    std::unique_ptr<ZatcaInvoiceRepository> zatcaInvoices_;
    std::unique_ptr<DataIntegrityAuditor> integrityAuditor_;
    std::optional<KeptIntegrityFindings> keptIntegrityFindings_;
};
