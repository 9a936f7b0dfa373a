#include "data/providers/active_company_controller.h"

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/providers/previous_session_controller.h"

namespace {

const std::shared_ptr<const ActiveCompanyState>& emptyState() {
    static const auto empty = std::make_shared<const ActiveCompanyState>();
    return empty;
}

}  // namespace

ActiveCompanyController::ActiveCompanyController(OperatorSessionController& session,
                                                 PreviousSessionController& previousSession, Clock clock,
                                                 SecretStore* secrets, CompanyYearRecords years, QObject* parent)
    : QObject(parent), session_(session), previousSession_(previousSession), clock_(std::move(clock)), secrets_(secrets),
      years_(std::move(years)), state_(emptyState()) {}

ActiveCompanyController::~ActiveCompanyController() { delete scope_.data(); }

void ActiveCompanyController::setActive(std::int64_t companyId, const QString& companyName,
                                        std::shared_ptr<AppDatabase> database, const FiscalPeriod& period,
                                        std::int64_t fiscalYearId, bool isReadOnly) {
    auto next = std::make_shared<ActiveCompanyState>();
    next->companyId = companyId;
    next->fiscalYearId = fiscalYearId;
    next->companyName = companyName;
    next->database = std::move(database);
    next->period = period;
    next->isReadOnly = isReadOnly;
    publish(std::move(next));
    previousSession_.clear();
}

void ActiveCompanyController::reset() {
    if (state_ == emptyState()) return;
    if (state_->companyId && state_->companyName) {
        previousSession_.setNote({*state_->companyId, *state_->companyName});
    }
    publish(emptyState());
}

void ActiveCompanyController::publish(std::shared_ptr<const ActiveCompanyState> next) {
    CompanyScope* old = scope_;
    state_ = std::move(next);
    scope_ = state_->isOpen()
                 ? new CompanyScope(state_, [session = &session_] { return session->operatorId(); }, clock_, secrets_, years_)
                 : nullptr;
    session_.clear();
    emit changed();
    // The old scope holds the old state and with it the old connection: released after every
    // dependant has moved to the new state. When the new state has the same connection, the new
    // scope keeps it open; otherwise the last reference goes and the connection closes on its
    // worker.
    if (old) old->deleteLater();
}
