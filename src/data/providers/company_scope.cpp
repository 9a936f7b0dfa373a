#include "data/providers/company_scope.h"

#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/cost_centre_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_repository.h"

#include <QDebug>

CompanyScope::CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator,
                           Clock clock)
    : state_(std::move(state)), signedInOperator_(std::move(signedInOperator)), clock_(std::move(clock)) {}

CompanyScope::~CompanyScope() {
    if (!operators_ && !ledgers_ && !currencies_ && !costCentres_ && !referenceVouchers_ && !recurringVouchers_) return;
    // A job of a screen that has gone may still be running against these repositories; an empty
    // job queued behind it returns only once it has finished.
    try {
        database().onWorker([] {});
    } catch (const std::exception& e) {
        qWarning().noquote() << "The company file could not be reached while closing its scope:" << e.what();
    }
}

std::optional<std::int64_t> CompanyScope::actingOperatorId() const {
    if (state_->isReadOnly || !signedInOperator_) return std::nullopt;
    return signedInOperator_();
}

BooksRevision& CompanyScope::booksRevision() {
    if (!booksRevision_) booksRevision_ = std::make_unique<BooksRevision>(database());
    return *booksRevision_;
}

AccessGuard& CompanyScope::accessGuard() {
    if (!accessGuard_) accessGuard_ = std::make_unique<AccessGuard>(database(), [this] { return actingOperatorId(); }, clock_);
    return *accessGuard_;
}

OperatorRepository& CompanyScope::operators() {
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

ReferenceVoucherRepository& CompanyScope::referenceVouchers() {
    if (!referenceVouchers_) referenceVouchers_ = std::make_unique<ReferenceVoucherRepository>(database(), &accessGuard(), clock_);
    return *referenceVouchers_;
}

RecurringVoucherRepository& CompanyScope::recurringVouchers() {
    if (!recurringVouchers_) {
        recurringPostingGate_ = std::make_unique<VoucherRepository>(database(), state_->period, &accessGuard(), clock_);
        recurringVouchers_ = std::make_unique<RecurringVoucherRepository>(database(), *recurringPostingGate_, &accessGuard(), clock_);
    }
    return *recurringVouchers_;
}
