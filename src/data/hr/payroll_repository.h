#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/tables/employees_table.h"
#include "data/db/tables/payroll_run_lines_table.h"
#include "data/db/tables/payroll_runs_table.h"
#include "data/hr/pay_month.h"
#include "data/hr/payroll_refused_exception.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class AccessGuard;
class AppDatabase;
class QObject;
class TableWatch;
class VoucherRepository;

// What a payroll run is asked to pay and where its journal goes.
struct PayrollRunRequest {
    // The base currency, for every journal line.
    std::int64_t currencyId = 0;
    std::vector<std::int64_t> employeeIds{};
    // Minor units per employee; an employee left out has no deduction.
    std::map<std::int64_t, BigInt> otherDeductions{};
    QDateTime periodStart{};
    QDateTime periodEnd{};
    QString periodLabel{};
    std::int64_t salaryExpenseLedgerId = 0;
    std::int64_t salaryPayableLedgerId = 0;
    std::optional<std::int64_t> gosiExpenseLedgerId{};
    std::optional<std::int64_t> gosiPayableLedgerId{};
    std::optional<std::int64_t> deductionsLedgerId{};
};

// Where a run's journal stands. A run held for approval follows its request: posted once the
// approval posts the journal, rejected once the request is turned down.
enum class PayrollRunState { posted, pendingApproval, rejected };

struct PayrollRunListItem {
    PayrollRun run;
    PayrollRunState state = PayrollRunState::pendingApproval;
    // The journal that paid the run: its own, or the one its approval posted.
    std::optional<std::int64_t> voucherId{};
};

// Payroll runs and end-of-service accruals. A run pays the chosen employees for the days of a
// period, month by month from the join date, with GOSI following the same shares, commission
// added and an optional deduction taken off; it is stored with one line per employee and posted
// as one journal through voucher posting, so every posting guard and the approval routing apply.
// Every mutating call passes the access guard and acts in the name of whoever is signed in.
class PayrollRepository {
public:
    PayrollRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard& guard, Clock clock = systemClock());

    // The new run's id. Throws PayrollRefusedException, PermissionDeniedException, a posting
    // refusal, or, once the run is stored with its journal held, ApprovalRequiredException.
    std::int64_t runPayroll(const PayrollRunRequest& request) const;

    // Posts the growth of the employee's end-of-service liability since the last accrual and gives
    // the journal's id. Throws RefusedState (eosbAwaitingApproval), RefusedArgument (noNewEosb),
    // PermissionDeniedException, a posting refusal or ApprovalRequiredException.
    std::int64_t postEosbAccrual(std::int64_t currencyId, const Employee& employee, std::int64_t expenseLedgerId,
                                 std::int64_t liabilityLedgerId) const;

    std::vector<PayrollRunListItem> runs() const;
    // Every run, newest first, now and after every change of runs, approvals or vouchers.
    TableWatch* watchRuns(QObject* context, std::function<void(std::vector<PayrollRunListItem>)> onResult,
                          std::function<void(std::exception_ptr)> onError = {}) const;
    std::vector<PayrollRunLine> linesFor(std::int64_t runId) const;
    std::vector<std::pair<Employee, PayrollRunLine>> linesWithEmployees(std::int64_t runId) const;

    static std::vector<PayMonth> payMonths(const QDateTime& periodStart, const QDateTime& periodEnd, const QDateTime& joinDate);

private:
    struct Computed;
    Computed compute(const PayrollRunRequest& request) const;
    std::vector<std::int64_t> alreadyPaid(const PayrollRunRequest& request) const;
    bool stillStands(const PayrollRun& run) const;
    bool isReversed(std::int64_t voucherId) const;
    QString journalNumber(const QString& label, std::int64_t runId) const;
    BigInt eosbAccruedSoFar(const QString& prefix, std::int64_t liabilityLedgerId) const;

    AppDatabase& db_;
    VoucherRepository& vouchers_;
    const AccessGuard& guard_;
    Clock clock_;
};
