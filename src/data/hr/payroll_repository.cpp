/*
 * Runs payroll and accrues end-of-service liabilities, posting both as journals. `runPayroll`
 * checks the request, then in one transaction looks for earlier runs over the same days, computes
 * the lines, stores them and posts the journal. When posting needs approval, the exception is kept
 * until the transaction has ended and thrown then, so the stored rows remain. Such a run has no
 * voucher id of its own, so `stillStands` and `runs` find its approval request by journal number.
 * The accrual compares the current award with what posted journals already hold and posts the
 * difference.
 */
#include "data/hr/payroll_repository.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/table_watch.h"
#include "data/hr/commission_engine.h"
#include "data/hr/eosb_calculation_engine.h"
#include "data/hr/gosi_engine.h"
#include "data/rbac/access_guard.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "data/repositories/voucher_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <set>

namespace {

QDateTime localMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// Writes the ids as a JSON array, such as [3,7], so that one bound parameter can feed `json_each`
// however many ids there are.
QString idList(const std::vector<std::int64_t>& ids) {
    QJsonArray array;
    for (const std::int64_t id : ids) array.append(QJsonValue(qint64(id)));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Keeps the order in which values were first met, which a set would lose.
template <class T>
void appendOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Amounts are signed: the callers pass debits as positive and credits as negative.
VoucherLineInput journalLine(std::int64_t ledgerId, BigInt amount, std::int64_t currencyId) {
    return VoucherLineInput{.ledgerId = ledgerId, .amountMinor = std::move(amount), .currencyId = currencyId};
}

}  // namespace

// What `compute` hands to `runPayroll`: the lines in request order and their totals. The lines
// carry run id 0 until the run has been inserted and its real id is known.
struct PayrollRepository::Computed {
    std::vector<PayrollRunLinesCompanion> lines;
    BigInt gross = 0;
    BigInt gosiEmployee = 0;
    BigInt gosiEmployer = 0;
    BigInt deductions = 0;
};

// The database, the voucher repository and the guard are held by reference and must outlive this
// object.
PayrollRepository::PayrollRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard& guard, Clock clock)
    : db_(db), vouchers_(vouchers), guard_(guard), clock_(std::move(clock)) {}

std::vector<PayMonth> PayrollRepository::payMonths(const QDateTime& periodStart, const QDateTime& periodEnd,
                                                   const QDateTime& joinDate) {
    return PayMonth::of(periodStart.date(), periodEnd.date(), joinDate.date());
}

std::int64_t PayrollRepository::runPayroll(const PayrollRunRequest& request) const {
    guard_.require(OperatorPermissions::canManagePayroll, GuardedAction::runPayroll);
    const std::int64_t operatorId = guard_.signedInOperatorId().value_or(0);
    if (request.employeeIds.empty()) throw PayrollRefusedException(PayrollRefusal::noEmployees);
    // Walks the whole map, so a negative amount refuses the run even when its employee is not in
    // the request. Zero is accepted.
    for (const auto& [id, amount] : request.otherDeductions) {
        if (amount < 0) throw PayrollRefusedException(PayrollRefusal::negativeDeduction);
    }
    // Compares calendar days only, so a period may start and end on the same day.
    if (request.periodEnd.date() < request.periodStart.date()) throw PayrollRefusedException(PayrollRefusal::periodEndsBeforeItStarts);

    // The refusals and the computation read one consistent state of the books, and the write that
    // follows cannot be overtaken by another run over the same days.
    std::optional<ApprovalRequiredException> held;
    const std::int64_t runId = db_.transaction([&] {
        std::vector<std::int64_t> notPayable;
        std::map<std::int64_t, int> listed;
        // Counts first, so that a repeated id is known at its first appearance: 4, 9, 4 reports
        // employee 4, once.
        for (const std::int64_t id : request.employeeIds) ++listed[id];
        for (const std::int64_t id : request.employeeIds) {
            if (listed[id] > 1) appendOnce(notPayable, id);
        }
        std::set<std::int64_t> inactive;
        db_.customSelectEach(QStringLiteral("SELECT id FROM employees WHERE is_active = 0 AND id IN (SELECT value FROM json_each(?))"),
                             {idList(request.employeeIds)}, [&inactive](const ResultRow& row) { inactive.insert(row.at(0).integer()); });
        // Walks the request rather than the set, so the refusal names employees in the order they
        // were asked for. An id with no row is not caught here; `compute` throws for it.
        for (const std::int64_t id : request.employeeIds) {
            if (inactive.contains(id)) appendOnce(notPayable, id);
        }
        if (!notPayable.empty()) throw PayrollRefusedException(PayrollRefusal::employeeNotPayable, notPayable);
        if (auto paid = alreadyPaid(request); !paid.empty()) throw PayrollRefusedException(PayrollRefusal::alreadyRun, paid);

        Computed computed = compute(request);
        // Tests the sum over all employees, so one with nothing earned does not stop a run that
        // pays others.
        if (computed.gross <= 0) throw PayrollRefusedException(PayrollRefusal::nothingToPay);
        const BigInt gosiTotal = computed.gosiEmployee + computed.gosiEmployer;
        // The ledgers are asked for only when there is a contribution to post. The journal lines
        // below dereference these optional ids and rely on this test, as the deductions line
        // relies on the next one.
        if (gosiTotal > 0 && (!request.gosiExpenseLedgerId || !request.gosiPayableLedgerId)) {
            throw PayrollRefusedException(PayrollRefusal::gosiLedgersNeeded);
        }
        if (computed.deductions > 0 && !request.deductionsLedgerId) throw PayrollRefusedException(PayrollRefusal::deductionsLedgerNeeded);
        const BigInt net = computed.gross - computed.gosiEmployee - computed.deductions;

        // The run goes in before its lines and its journal because both need its id: the lines as
        // their parent, the journal for a number that is already taken.
        const std::int64_t id = db_.payrollRuns().insert(
            PayrollRunsCompanion::insert(request.periodLabel, request.periodStart, request.periodEnd, operatorId));
        for (PayrollRunLinesCompanion& line : computed.lines) {
            line.payrollRunId = id;
            db_.payrollRunLines().insert(line);
        }

        // The lines sum to zero. With gross 1000, GOSI of 90 from the employee and 110 from the
        // employer, and deductions of 50, net is 860: debits are 1000 + 110, credits 200 + 50 +
        // 860, both 1110. Parts that come to zero get no line.
        std::vector<VoucherLineInput> lines{journalLine(request.salaryExpenseLedgerId, computed.gross, request.currencyId)};
        if (computed.gosiEmployer > 0) lines.push_back(journalLine(*request.gosiExpenseLedgerId, computed.gosiEmployer, request.currencyId));
        if (gosiTotal > 0) lines.push_back(journalLine(*request.gosiPayableLedgerId, -gosiTotal, request.currencyId));
        if (computed.deductions > 0) lines.push_back(journalLine(*request.deductionsLedgerId, -computed.deductions, request.currencyId));
        if (net > 0) lines.push_back(journalLine(request.salaryPayableLedgerId, -net, request.currencyId));

        // Only the approval case is caught. Any other posting refusal leaves the transaction as an
        // exception, and the run is not reported as made.
        try {
            const std::int64_t voucherId = vouchers_.postVoucher(NewVoucher{
                .voucherType = VoucherType::journal,
                .voucherNumber = journalNumber(request.periodLabel, id),
                .voucherDate = request.periodEnd,
                .narration = QStringLiteral("Payroll — ") + request.periodLabel,
                .lines = std::move(lines),
                .operatorId = operatorId,
                .acknowledgeDuplicateWarning = true,
            });
            PayrollRunsCompanion posted;
            // Reached only when the journal was posted at once. A held run keeps this field empty,
            // which is how `stillStands` and `runs` tell it apart.
            posted.resultingVoucherId = voucherId;
            db_.payrollRuns().update(posted, QStringLiteral("WHERE id = ?"), {id});
        } catch (const ApprovalRequiredException& e) {
            // The run, its lines and the request that holds its journal are kept.
            held = e;
        }
        return id;
    });
    // Thrown only now: letting it escape from inside the transaction would abandon the run and
    // lines that must be kept. The caller gets the exception instead of the run id.
    if (held) throw *held;
    return runId;
}

// Computes every line and total without writing anything. Employees who cannot be paid are
// gathered over the whole loop, so that one refusal names them all.
PayrollRepository::Computed PayrollRepository::compute(const PayrollRunRequest& request) const {
    // Keyed by id because the query promises no order; the list below restores the order of the
    // request, which the lines then follow.
    std::map<std::int64_t, Employee> rows;
    for (Employee& employee :
         db_.employees().select(QStringLiteral("WHERE id IN (SELECT value FROM json_each(?))"), {idList(request.employeeIds)})) {
        rows.emplace(employee.id, std::move(employee));
    }
    std::vector<Employee> listed;
    for (const std::int64_t id : request.employeeIds) {
        const auto row = rows.find(id);
        if (row == rows.end()) throw MissingRowException(QStringLiteral("No employee %1").arg(id));
        listed.push_back(row->second);
    }
    const auto commission = CommissionEngine::calculateAll(db_, listed, request.periodStart, request.periodEnd);

    Computed computed;
    std::vector<std::int64_t> notPayable;
    std::vector<std::int64_t> negativeNet;
    for (const Employee& employee : listed) {
        const std::vector<PayMonth> months = payMonths(request.periodStart, request.periodEnd, employee.joinDate);
        // No months means the join date falls after the period's end. The loop goes on to find
        // other such employees, and the throw after it discards this one's line.
        if (months.empty()) notPayable.push_back(employee.id);
        BigInt basic = 0, housing = 0, other = 0, gosiEmployee = 0, gosiEmployer = 0, gosiBase = 0;
        for (const PayMonth& month : months) {
            // Each month is prorated on its own length and the parts are added. A salary of 310000
            // from the 11th of a 31-day month gives 310000 - 100000 = 210000.
            basic += month.share(employee.baseSalaryMinor);
            // Housing in kind is not paid out as money, though the contribution below still counts
            // it in the wage.
            if (!employee.housingInKind) housing += month.share(employee.housingAllowanceMinor);
            other += month.share(employee.otherAllowancesMinor);
            // Works on the full monthly salary, and only the results are prorated below. Prorating
            // the salary first would apply the floor and cap to part of a month's wage.
            const GosiContribution c = GosiEngine::calculate(
                employee.baseSalaryMinor, employee.gosiCategory, employee.gosiCustomEmployeeBasisPoints,
                employee.gosiCustomEmployerBasisPoints, employee.housingAllowanceMinor, employee.housingInKind,
                localMidnight(month.lastDate()));
            gosiEmployee += month.share(c.annuitiesEmployeeMinor + c.sanedEmployeeMinor + c.customEmployeeMinor);
            gosiEmployer += month.share(c.annuitiesEmployerMinor + c.sanedEmployerMinor + c.hazardsEmployerMinor + c.customEmployerMinor);
            // One month's full wage, not a sum over the months. It depends on salary and housing
            // but not on the date, so each pass sets the same value.
            gosiBase = c.contributoryWageMinor;
        }
        const BigInt earned = commission.at(employee.id).commissionMinor;
        const BigInt gross = basic + housing + other + earned;
        const auto deduction = request.otherDeductions.find(employee.id);
        const BigInt deducted = deduction == request.otherDeductions.end() ? BigInt(0) : deduction->second;
        // The employer's share is a cost on top of gross and is not taken off the employee's pay.
        const BigInt net = gross - gosiEmployee - deducted;
        // A net of exactly zero is allowed; only less than zero is refused.
        if (net < 0) negativeNet.push_back(employee.id);

        auto line = PayrollRunLinesCompanion::insert(0, employee.id, basic, earned, gross);
        line.housingMinor = housing;
        line.otherAllowancesMinor = other;
        line.gosiBaseMinor = gosiBase;
        line.gosiEmployeeMinor = gosiEmployee;
        line.gosiEmployerMinor = gosiEmployer;
        line.otherDeductionsMinor = deducted;
        line.netPayMinor = std::optional<BigInt>(net);
        computed.lines.push_back(std::move(line));
        computed.gross += gross;
        computed.gosiEmployee += gosiEmployee;
        computed.gosiEmployer += gosiEmployer;
        computed.deductions += deducted;
    }
    // Comes before the net pay test, so when both lists have entries the refusal is
    // `employeeNotPayable`.
    if (!notPayable.empty()) throw PayrollRefusedException(PayrollRefusal::employeeNotPayable, notPayable);
    if (!negativeNet.empty()) throw PayrollRefusedException(PayrollRefusal::negativeNetPay, negativeNet);
    return computed;
}

// Gives the requested employees who already have a line in a run that overlaps the period and
// still stands, each once, ordered by the earliest such run.
std::vector<std::int64_t> PayrollRepository::alreadyPaid(const PayrollRunRequest& request) const {
    // Periods are compared by whole local days, with the end taken as the midnight after the last
    // day. A request for 1 to 31 July meets a run that ended at any time on 1 July, but not one
    // that ended on 30 June.
    const std::int64_t endExclusive = dateTimeToUnixSeconds(localMidnight(request.periodEnd.date().addDays(1)));
    const std::int64_t start = dateTimeToUnixSeconds(localMidnight(request.periodStart.date()));
    std::vector<std::pair<std::int64_t, std::int64_t>> met;  // (run id, employee id) in the order met
    db_.customSelectEach(
        QStringLiteral("SELECT r.id, l.employee_id FROM payroll_run_lines l JOIN payroll_runs r ON r.id = l.payroll_run_id "
                       "WHERE l.employee_id IN (SELECT value FROM json_each(?)) AND r.period_start < ? AND r.period_end >= ? "
                       "ORDER BY r.id, l.id"),
        {idList(request.employeeIds), endExclusive, start},
        [&met](const ResultRow& row) { met.emplace_back(row.at(0).integer(), row.at(1).integer()); });

    // Remembers the verdict for each run, since a run usually brings many lines and each verdict
    // costs further queries.
    std::map<std::int64_t, bool> stands;
    std::vector<std::int64_t> paid;
    for (const auto& [runId, employeeId] : met) {
        auto it = stands.find(runId);
        if (it == stands.end()) {
            const PayrollRun run = db_.payrollRuns().selectSingle(QStringLiteral("WHERE id = ?"), {runId});
            it = stands.emplace(runId, stillStands(run)).first;
        }
        if (it->second) appendOnce(paid, employeeId);
    }
    return paid;
}

// Tells whether a run still counts as paying its employees. If not, `alreadyPaid` ignores it and
// the same days can be paid again.
bool PayrollRepository::stillStands(const PayrollRun& run) const {
    // A posted run is settled by its voucher alone: it stands until a posted voucher reverses it.
    if (run.resultingVoucherId) return !isReversed(*run.resultingVoucherId);
    // A held run: it stands while its journal's request is not rejected. Once approved, the
    // posted journal keeps it paid.
    const auto requests = db_.customSelect(
        QStringLiteral("SELECT status FROM approval_requests WHERE voucher_type = 'journal' "
                       "AND lower(trim(voucher_number)) IN (lower(?), lower(?))"),
        {QStringLiteral("PAYROLL-") + run.periodLabel, QStringLiteral("PAYROLL-%1-%2").arg(run.periodLabel).arg(run.id)});
    // With no request to judge by, the run counts as standing, so the days are not paid twice.
    if (requests.empty()) return true;
    // One request that is not rejected is enough, whether it is pending or approved.
    return std::any_of(requests.begin(), requests.end(), [](const ResultRow& row) { return row.at(0).text() != u"rejected"; });
}

// Only a posted reversal counts; one in any other status leaves the voucher in force.
bool PayrollRepository::isReversed(std::int64_t voucherId) const {
    return !db_.customSelect(QStringLiteral("SELECT 1 FROM vouchers WHERE status = 'posted' AND reversal_of_voucher_id = ? LIMIT 1"),
                             {voucherId})
                .empty();
}

// For label 2026-07 and run 12 this gives PAYROLL-2026-07, or PAYROLL-2026-07-12 when the first is
// taken. `stillStands` and `runs` search for both forms, so a change to the format must be made
// there too. Refusals other than a duplicate number pass through to the caller.
QString PayrollRepository::journalNumber(const QString& label, std::int64_t runId) const {
    const QString number = QStringLiteral("PAYROLL-") + label;
    try {
        VoucherNumbering(db_).refuseIfUnusable(number, VoucherType::journal);
        return number;
    } catch (const DuplicateVoucherNumberException&) {
        return number + u'-' + QString::number(runId);
    }
}

// Lists the runs newest first, the id deciding between equal creation times, and works out each
// state on reading, since a held run's own row does not record the outcome.
std::vector<PayrollRunListItem> PayrollRepository::runs() const {
    std::vector<PayrollRunListItem> items;
    for (PayrollRun& run : db_.payrollRuns().select(QStringLiteral("ORDER BY created_at DESC, id DESC"))) {
        PayrollRunListItem item{std::move(run)};
        if (item.run.resultingVoucherId) {
            item.state = PayrollRunState::posted;
            item.voucherId = item.run.resultingVoucherId;
        } else {
            const auto requests = db_.customSelect(
                QStringLiteral("SELECT status, resulting_voucher_id FROM approval_requests WHERE voucher_type = 'journal' "
                               "AND lower(trim(voucher_number)) IN (lower(?), lower(?)) ORDER BY id DESC"),
                {QStringLiteral("PAYROLL-") + item.run.periodLabel,
                 QStringLiteral("PAYROLL-%1-%2").arg(item.run.periodLabel).arg(item.run.id)});
            // Starts false when there are no requests, so a run without any shows as pending
            // rather than rejected, in line with `stillStands`.
            const bool anyRequest = !requests.empty();
            bool allRejected = anyRequest;
            for (const ResultRow& request : requests) {
                // An approved request settles the state only once it names its voucher. Without
                // one it still clears `allRejected`, and the run shows as pending.
                if (request.at(0).text() == u"approved" && !request.at(1).isNull()) {
                    item.state = PayrollRunState::posted;
                    item.voucherId = request.at(1).integer();
                    break;
                }
                if (request.at(0).text() != u"rejected") allRejected = false;
            }
            // A voucher id here means the loop has already marked the run as posted.
            if (!item.voucherId) item.state = allRejected ? PayrollRunState::rejected : PayrollRunState::pendingApproval;
        }
        items.push_back(std::move(item));
    }
    return items;
}

TableWatch* PayrollRepository::watchRuns(QObject* context, std::function<void(std::vector<PayrollRunListItem>)> onResult,
                                         std::function<void(std::exception_ptr)> onError) const {
    // An approval can change a run's state without touching `payroll_runs`, hence the other
    // tables. The query captures this object, which must outlive the watch.
    return watchQuery<std::vector<PayrollRunListItem>>(
        db_, {QStringLiteral("payroll_runs"), QStringLiteral("approval_requests"), QStringLiteral("vouchers")}, context,
        [this] { return runs(); }, std::move(onResult), std::move(onError));
}

std::vector<PayrollRunLine> PayrollRepository::linesFor(std::int64_t runId) const {
    return db_.payrollRunLines().select(QStringLiteral("WHERE payroll_run_id = ? ORDER BY id"), {runId});
}

// Loads the run's employees in one query and pairs them with the lines in line order. A line whose
// employee row is not found is left out.
std::vector<std::pair<Employee, PayrollRunLine>> PayrollRepository::linesWithEmployees(std::int64_t runId) const {
    std::map<std::int64_t, Employee> employees;
    for (Employee& e : db_.employees().select(
             QStringLiteral("WHERE id IN (SELECT employee_id FROM payroll_run_lines WHERE payroll_run_id = ?)"), {runId})) {
        employees.emplace(e.id, std::move(e));
    }
    std::vector<std::pair<Employee, PayrollRunLine>> pairs;
    for (PayrollRunLine& line : linesFor(runId)) {
        const auto employee = employees.find(line.employeeId);
        if (employee != employees.end()) pairs.emplace_back(employee->second, std::move(line));
    }
    return pairs;
}

// Sums what posted accrual journals have put on this liability ledger, leaving out both reversed
// journals and the reversals themselves. The caller's prefix ends in a hyphen, so EOSB-1- does not
// match the numbers of employee 12.
BigInt PayrollRepository::eosbAccruedSoFar(const QString& prefix, std::int64_t liabilityLedgerId) const {
    BigInt sum = 0;
    // The inner IS NOT NULL matters: in SQL a single null in a NOT IN list keeps the test from
    // ever being true, and the sum would be 0.
    db_.customSelectEach(
        QStringLiteral("SELECT e.amount_minor FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
                       "WHERE v.voucher_type = 'journal' AND v.status = 'posted' AND v.reversal_of_voucher_id IS NULL "
                       "AND v.voucher_number LIKE ? || '%' AND e.ledger_id = ? "
                       "AND v.id NOT IN (SELECT reversal_of_voucher_id FROM vouchers "
                       "  WHERE status = 'posted' AND reversal_of_voucher_id IS NOT NULL)"),
        {prefix, liabilityLedgerId}, [&sum](const ResultRow& row) { sum += ColumnTraits<BigInt>::read(row.at(0)); });
    // The accruals credited the liability.
    return -sum;
}

// Posts the gap between today's award and what is already accrued, so repeated calls add only the
// change since the last posted journal.
std::int64_t PayrollRepository::postEosbAccrual(std::int64_t currencyId, const Employee& employee, std::int64_t expenseLedgerId,
                                                 std::int64_t liabilityLedgerId) const {
    guard_.require(OperatorPermissions::canManagePayroll, GuardedAction::postEosbAccruals);
    const std::int64_t operatorId = guard_.signedInOperatorId().value_or(0);
    // Read once, so that the award, the journal's number and its date all rest on the same moment.
    const QDateTime now = clock_();
    // Today's figures come from the stored row, not from what the caller last saw of it.
    const Employee current = db_.employees().selectSingle(QStringLiteral("WHERE id = ?"), {employee.id});
    const BigInt award = EosbCalculationEngine::calculate(current, now).awardMinor;
    const QString prefix = QStringLiteral("EOSB-%1-").arg(current.id);

    const bool awaiting = !db_.customSelect(QStringLiteral("SELECT 1 FROM approval_requests WHERE voucher_type = 'journal' "
                                                           "AND status = 'pending' AND voucher_number LIKE ? || '%' LIMIT 1"),
                                            {prefix})
                               .empty();
    // A journal awaiting approval is not yet in `eosbAccruedSoFar`, so going on would accrue the
    // same growth a second time.
    if (awaiting) {
        throw RefusedState(QStringLiteral("An end-of-service accrual for %1 is waiting for approval").arg(current.name),
                           RefusalReason::eosbAwaitingApproval, {current.name});
    }
    // An award of 900000 with 300000 brought forward and 450000 accrued leaves 150000 to post. A
    // fallen award gives a negative difference, which turns the two journal lines around and
    // lowers the liability.
    const BigInt difference = award - (current.eosbBroughtForwardMinor + eosbAccruedSoFar(prefix, liabilityLedgerId));
    if (difference == 0) {
        throw RefusedArgument(QStringLiteral("No new EOSB liability to accrue since the last posting"), RefusalReason::noNewEosb);
    }

    const QString base = prefix + now.date().toString(QStringLiteral("yyyy-MM-dd"));
    QString number = base;
    // Tries the plain number first, then adds -2, -3 and so on until one is free:
    // EOSB-7-2026-07-31, then EOSB-7-2026-07-31-2. Any other refusal ends the search by leaving
    // the method.
    for (int suffix = 2;; ++suffix) {
        try {
            VoucherNumbering(db_).refuseIfUnusable(number, VoucherType::journal);
            break;
        } catch (const DuplicateVoucherNumberException&) {
            number = base + u'-' + QString::number(suffix);
        }
    }

    std::optional<ApprovalRequiredException> held;
    // One transaction covers the journal and the accrual record, so neither is stored without the
    // other.
    const std::int64_t voucherId = db_.transaction([&]() -> std::int64_t {
        try {
            const std::int64_t id = vouchers_.postVoucher(NewVoucher{
                .voucherType = VoucherType::journal,
                .voucherNumber = number,
                .voucherDate = now,
                .narration = QStringLiteral("EOSB accrual — ") + current.name,
                .lines = {journalLine(expenseLedgerId, difference, currencyId), journalLine(liabilityLedgerId, -difference, currencyId)},
                .operatorId = operatorId,
                .acknowledgeDuplicateWarning = true,
            });
            // Records the whole award at this date, not the difference just posted.
            db_.eosbAccrualPostings().insert(EosbAccrualPostingsCompanion::insert(current.id, now, award, id));
            return id;
        } catch (const ApprovalRequiredException& e) {
            // No accrual record is written for a held journal. Later calls still count it once it
            // is posted, because `eosbAccruedSoFar` reads voucher entries and not these records.
            held = e;
            return 0;
        }
    });
    // The 0 returned for a held journal never reaches the caller, because this throws first.
    if (held) throw *held;
    return voucherId;
}
