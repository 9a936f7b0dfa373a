#pragma once

#include "data/providers/active_company_state.h"

#include <QObject>

#include <functional>
#include <memory>

class AppDatabase;
class BooksRevision;

// Everything built over the books of one open company fiscal year: the database, the counter of
// its committed changes and the repositories, each built on first use. A new scope is made for
// every change of the open year, so nothing computed for one year is seen by the next.
class CompanyScope : public QObject {
    Q_OBJECT

public:
    // Gives the signed-in operator's id at the moment of asking, or none.
    using OperatorIdLookup = std::function<std::optional<std::int64_t>()>;

    CompanyScope(std::shared_ptr<const ActiveCompanyState> state, OperatorIdLookup signedInOperator);
    ~CompanyScope() override;

    const ActiveCompanyState& state() const { return *state_; }
    AppDatabase& database() const { return *state_->database; }

    // The operator on whose behalf writes are made: none in a year opened only to look at it.
    std::optional<std::int64_t> actingOperatorId() const;

    // The number of committed changes since the year was opened; 0 before the first.
    BooksRevision& booksRevision();

private:
    std::shared_ptr<const ActiveCompanyState> state_;
    OperatorIdLookup signedInOperator_;
    std::unique_ptr<BooksRevision> booksRevision_;
};
