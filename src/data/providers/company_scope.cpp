#include "data/providers/company_scope.h"

#include "data/db/app_database.h"
#include "data/db/books_revision.h"

CompanyScope::CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator)
    : state_(std::move(state)), signedInOperator_(std::move(signedInOperator)) {}

CompanyScope::~CompanyScope() = default;

std::optional<std::int64_t> CompanyScope::actingOperatorId() const {
    if (state_->isReadOnly || !signedInOperator_) return std::nullopt;
    return signedInOperator_();
}

BooksRevision& CompanyScope::booksRevision() {
    if (!booksRevision_) booksRevision_ = std::make_unique<BooksRevision>(database());
    return *booksRevision_;
}
