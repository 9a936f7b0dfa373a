/*
 * Builds the data services of one open company year on demand and hands out references to them.
 * Each accessor tests its own pointer, builds the object on the first call and returns that same
 * object afterwards, so references stay good until the scope goes. Building one object can build
 * others first: a guarded repository pulls in the access guard, and those that post pull in the
 * voucher repository. The tests take no lock, so first calls must not race on two threads. On
 * destruction the scope waits for queued database work before its members are released.
 */
#include "data/providers/company_scope.h"

#include "data/audit/voucher_audit_history.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/rbac/access_guard.h"
#include "data/reconciliation/bank_reconciliation_repository.h"
#include "data/hr/employee_repository.h"
#include "data/hr/hr_lookups.h"
#include "data/hr/payroll_repository.h"
#include "data/integrity/data_integrity_auditor.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/bill_repository.h"
#include "data/repositories/company_profile_repository.h"
#include "data/repositories/budget_repository.h"
#include "data/repositories/approval_repository.h"
#include "data/repositories/cost_centre_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/fiscal_year_repository.h"
#include "data/repositories/fixed_asset_repository.h"
#include "data/repositories/invoice/invoice_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/manufacturing_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/physical_stock_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_attachment_repository.h"
#include "data/repositories/stock_transfer_repository.h"
#include "data/repositories/vat_return/vat_return_repository.h"
#include "data/repositories/voucher_repository.h"
#include "data/repositories/zatca/zatca_chain.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"

#include <QDebug>
#include <QFileInfo>

#include <stdexcept>

// Nothing is opened or built here. The shared state keeps the database object alive for as long as
// the scope exists, and being declared first it is released last, after the repositories that
// refer to that database.
CompanyScope::CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator,
                           Clock clock, SecretStore* secrets, CompanyYearRecords years)
    : state_(std::move(state)), signedInOperator_(std::move(signedInOperator)), clock_(std::move(clock)), secrets_(secrets),
      years_(std::move(years)) {}

CompanyScope::~CompanyScope() {
    // With none of these built, the destructor leaves without asking the database for anything.
    // One pointer set is enough to go on to the wait below; the members themselves are destroyed
    // only after this body ends.
    if (!operators_ && !ledgers_ && !currencies_ && !costCentres_ && !companyProfile_ && !budgets_ && !fixedAssets_ &&
        !vouchers_ && !referenceVouchers_ && !recurringVouchers_ && !bills_ && !employees_ && !payroll_ && !hrLookups_ &&
        !attachments_ && !invoices_ &&
        !auditHistory_ && !inventory_ && !stockTransfers_ && !vatReturns_ && !physicalStock_ && !manufacturing_ &&
        !zatcaInvoices_ && !integrityAuditor_ && !bankReconciliation_) {
        return;
    }
    // A restore closes the year's connection before it replaces the file: nothing can still run.
    if (database().property("closed").toBool()) return;
    // A job of a screen that has gone may still be running against these repositories; an empty
    // job queued behind it returns only once it has finished.
    try {
        database().onWorker([] {});
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so the failure is logged and
        // the members are still released.
        qWarning().noquote() << "The company file could not be reached while closing its scope:" << e.what();
    }
}

// Asks the lookup on each call and stores no answer, so a sign-in or sign-out takes effect at
// once. A read-only year gives none even while someone is signed in, and an empty lookup gives
// none because calling it would throw.
std::optional<std::int64_t> CompanyScope::actingOperatorId() const {
    if (state_->isReadOnly || !signedInOperator_) return std::nullopt;
    return signedInOperator_();
}

BooksRevision& CompanyScope::booksRevision() {
    if (!booksRevision_) booksRevision_ = std::make_unique<BooksRevision>(database());
    return *booksRevision_;
}

AccessGuard& CompanyScope::accessGuard() {
    // The guard gets a callback, not an id, so one built before sign-in still sees the operator
    // who signs in later. The callback holds this scope's address, so the guard must not outlive
    // the scope.
    if (!accessGuard_) accessGuard_ = std::make_unique<AccessGuard>(database(), [this] { return actingOperatorId(); }, clock_);
    return *accessGuard_;
}

OperatorRepository& CompanyScope::operators() {
    // Calling accessGuard() in the arguments builds the guard if this is the first guarded
    // repository. Later ones share that guard, and it is declared before them so that it is
    // destroyed after them.
    if (!operators_) operators_ = std::make_unique<OperatorRepository>(database(), accessGuard(), clock_);
    return *operators_;
}

LedgerRepository& CompanyScope::ledgers() {
    if (!ledgers_) ledgers_ = std::make_unique<LedgerRepository>(database(), accessGuard(), clock_);
    return *ledgers_;
}

CurrencyRepository& CompanyScope::currencies() {
    if (!currencies_) currencies_ = std::make_unique<CurrencyRepository>(database(), accessGuard());
    return *currencies_;
}

CostCentreRepository& CompanyScope::costCentres() {
    if (!costCentres_) costCentres_ = std::make_unique<CostCentreRepository>(database(), accessGuard());
    return *costCentres_;
}

ReportsRepository& CompanyScope::reports() {
    if (!reports_) reports_ = std::make_unique<ReportsRepository>(database(), clock_);
    return *reports_;
}

CompanyProfileRepository& CompanyScope::companyProfile() {
    if (!companyProfile_) companyProfile_ = std::make_unique<CompanyProfileRepository>(database(), &accessGuard());
    return *companyProfile_;
}

BackupRepository& CompanyScope::backups() {
    if (!backups_) {
        UserFolders folders;
        // The folder is taken from the open file's own path: a file at /books/a/year.db gives
        // /books/a.
        folders.documents = QFileInfo(database().filePath()).absolutePath();
        backups_ = std::make_unique<BackupRepository>(folders, clock_);
    }
    return *backups_;
}

BudgetRepository& CompanyScope::budgets() {
    if (!budgets_) budgets_ = std::make_unique<BudgetRepository>(database(), accessGuard());
    return *budgets_;
}

FixedAssetRepository& CompanyScope::fixedAssets() {
    // The call to vouchers() builds the posting repository first when needed, so assets post
    // through the same object that other callers of vouchers() get.
    if (!fixedAssets_) fixedAssets_ = std::make_unique<FixedAssetRepository>(database(), vouchers(), accessGuard(), clock_);
    return *fixedAssets_;
}

VoucherRepository& CompanyScope::vouchers() {
    // The period is read once, at the first call. That holds because the state never changes
    // within a scope; another year gets another scope.
    if (!vouchers_) vouchers_ = std::make_unique<VoucherRepository>(database(), state_->period, &accessGuard(), clock_);
    return *vouchers_;
}

ApprovalRepository& CompanyScope::approvals() {
    // Shares the one voucher repository, whose member is declared earlier and so is still alive
    // when this one is destroyed.
    if (!approvals_) approvals_ = std::make_unique<ApprovalRepository>(database(), vouchers(), &accessGuard(), clock_);
    return *approvals_;
}

ReferenceVoucherRepository& CompanyScope::referenceVouchers() {
    if (!referenceVouchers_) referenceVouchers_ = std::make_unique<ReferenceVoucherRepository>(database(), &accessGuard(), clock_);
    return *referenceVouchers_;
}

RecurringVoucherRepository& CompanyScope::recurringVouchers() {
    if (!recurringVouchers_) {
        recurringVouchers_ = std::make_unique<RecurringVoucherRepository>(database(), vouchers(), &accessGuard(), clock_);
    }
    return *recurringVouchers_;
}

BillRepository& CompanyScope::bills() {
    if (!bills_) bills_ = std::make_unique<BillRepository>(database(), clock_);
    return *bills_;
}

EmployeeRepository& CompanyScope::employees() {
    if (!employees_) employees_ = std::make_unique<EmployeeRepository>(database(), accessGuard(), clock_);
    return *employees_;
}

PayrollRepository& CompanyScope::payroll() {
    if (!payroll_) payroll_ = std::make_unique<PayrollRepository>(database(), vouchers(), accessGuard(), clock_);
    return *payroll_;
}

HrLookups& CompanyScope::hrLookups() {
    if (!hrLookups_) hrLookups_ = std::make_unique<HrLookups>(database());
    return *hrLookups_;
}

FiscalYearRepository& CompanyScope::fiscalYears() {
    // Tested on every call, before the cached pointer, so the registry can be dereferenced below.
    if (!years_.registry) throw std::logic_error("This company scope was made without the registry of its years");
    if (!fiscalYears_) {
        // A failed close removes the new year's file, which lies beside the open one.
        BackupRepository files(years_.folders, clock_);
        // The callback captures its own copy of the backup repository, because the local one is
        // gone when this function returns. It works in the folders given with the registry, not in
        // the folder derived from the open file as backups() does.
        fiscalYears_ = std::make_unique<FiscalYearRepository>(
            *years_.registry, years_.folders, [files](const QString& stem) { files.deleteCompanyFile(stem); }, clock_);
    }
    return *fiscalYears_;
}

VoucherAttachmentRepository& CompanyScope::attachments() {
    if (!attachments_) attachments_ = std::make_unique<VoucherAttachmentRepository>(database(), &accessGuard());
    return *attachments_;
}

InvoiceRepository& CompanyScope::invoices() {
    if (!invoices_) invoices_ = std::make_unique<InvoiceRepository>(database());
    return *invoices_;
}

VoucherAuditHistory& CompanyScope::auditHistory() {
    if (!auditHistory_) auditHistory_ = std::make_unique<VoucherAuditHistory>(database());
    return *auditHistory_;
}

InventoryRepository& CompanyScope::inventory() {
    if (!inventory_) inventory_ = std::make_unique<InventoryRepository>(database(), &accessGuard());
    return *inventory_;
}

StockTransferRepository& CompanyScope::stockTransfers() {
    if (!stockTransfers_) stockTransfers_ = std::make_unique<StockTransferRepository>(database(), accessGuard(), clock_);
    return *stockTransfers_;
}

VatReturnRepository& CompanyScope::vatReturns() {
    if (!vatReturns_) vatReturns_ = std::make_unique<VatReturnRepository>(database());
    return *vatReturns_;
}

BankReconciliationRepository& CompanyScope::bankReconciliation() {
    if (!bankReconciliation_) bankReconciliation_ = std::make_unique<BankReconciliationRepository>(database(), accessGuard(), clock_);
    return *bankReconciliation_;
}

PhysicalStockRepository& CompanyScope::physicalStock() {
    if (!physicalStock_) physicalStock_ = std::make_unique<PhysicalStockRepository>(database(), accessGuard(), clock_);
    return *physicalStock_;
}

ManufacturingRepository& CompanyScope::manufacturing() {
    if (!manufacturing_) manufacturing_ = std::make_unique<ManufacturingRepository>(database(), accessGuard(), clock_);
    return *manufacturing_;
}

ZatcaInvoiceRepository& CompanyScope::zatcaInvoices() {
    if (!zatcaInvoices_) {
        // The tips are keyed by company, so every fiscal-year file of the company continues one chain.
        if (secrets_ && state_->companyId) {
            // Made before the repository that receives its address, and declared before it, so the
            // store outlives its user.
            zatcaChainTips_ = std::make_unique<SecureZatcaChainTipStore>(*secrets_, *state_->companyId);
        }
        // Without a secret store or a company id the pointer passed here is null.
        zatcaInvoices_ = std::make_unique<ZatcaInvoiceRepository>(database(), &accessGuard(), zatcaChainTips_.get(), clock_);
    }
    return *zatcaInvoices_;
}

DataIntegrityAuditor& CompanyScope::integrityAuditor() {
    // Kept for the life of the scope, since a new auditor for each run would lose what the last
    // one had read.
    if (!integrityAuditor_) integrityAuditor_ = std::make_unique<DataIntegrityAuditor>(database(), clock_);
    return *integrityAuditor_;
}
