#pragma once

#include "core/platform/clock.h"
#include "data/providers/active_company_state.h"
#include "data/providers/company_scope.h"

#include <QObject>
#include <QPointer>

class OperatorSessionController;
class PreviousSessionController;
class SecretStore;

// Owns the open company fiscal year: its state, its database and the scope built over it. Every
// change publishes a new state first, signs the operator out, and only then lets go of the old
// scope and closes the old database, so that nothing is left reading a closed connection.
class ActiveCompanyController : public QObject {
    Q_OBJECT

public:
    // `clock` is handed to every scope, for the times its repositories stamp and compare,
    // `secrets` for the e-invoice chain tips that outlive any one fiscal-year file, and `years`
    // for the registry that records the company's years.
    ActiveCompanyController(OperatorSessionController& session, PreviousSessionController& previousSession,
                            Clock clock = systemClock(), SecretStore* secrets = nullptr,
                            CompanyYearRecords years = {}, QObject* parent = nullptr);
    ~ActiveCompanyController() override;

    const ActiveCompanyState& state() const { return *state_; }
    // The scope of the open year, or none while nothing is open.
    CompanyScope* scope() const { return scope_; }

    // Makes a company fiscal year the open one; `database` is already opened by the caller.
    void setActive(std::int64_t companyId, const QString& companyName, std::shared_ptr<AppDatabase> database,
                   const FiscalPeriod& period, std::int64_t fiscalYearId, bool isReadOnly = false);
    // Leaves the open company, noting it so that the gateway can offer the way back.
    void reset();

signals:
    void changed();

private:
    void publish(std::shared_ptr<const ActiveCompanyState> next);

    OperatorSessionController& session_;
    PreviousSessionController& previousSession_;
    Clock clock_;
    SecretStore* secrets_;
    CompanyYearRecords years_;
    std::shared_ptr<const ActiveCompanyState> state_;
    QPointer<CompanyScope> scope_;
};
