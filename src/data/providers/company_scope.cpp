#include "data/providers/company_scope.h"

#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/operator_repository.h"

#include <QDebug>

CompanyScope::CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator,
                           Clock clock)
    : state_(std::move(state)), signedInOperator_(std::move(signedInOperator)), clock_(std::move(clock)) {}

CompanyScope::~CompanyScope() {
    if (!operators_) return;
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
