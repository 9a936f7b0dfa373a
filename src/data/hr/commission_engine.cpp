/*
 * Works out commissions by summing the income entries of each salesperson's posted sales and
 * credit notes, then applying their percentage. `calculate` wraps one employee in a list and goes
 * through `calculateAll`, so both follow the same rules. One query covers all employees with a
 * positive rate, and the sums are gathered per employee before any percentage is taken.
 */
#include "data/hr/commission_engine.h"

#include "data/repositories/vat_return/percent_of.h"
#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Without a zone argument QDateTime means local time, so the period's days follow the machine's
// time zone.
QDateTime localMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

}  // namespace

CommissionResult CommissionEngine::calculate(AppDatabase& db, const Employee& employee, const QDateTime& periodStart,
                                             const QDateTime& periodEnd) {
    return calculateAll(db, {employee}, periodStart, periodEnd)[employee.id];
}

std::map<std::int64_t, CommissionResult> CommissionEngine::calculateAll(AppDatabase& db, const std::vector<Employee>& employees,
                                                                        const QDateTime& periodStart, const QDateTime& periodEnd) {
    std::map<std::int64_t, CommissionResult> results;
    QJsonArray earning;
    for (const Employee& employee : employees) {
        // Everyone asked for gets an entry, even with no rate or no sales, so a lookup by id finds
        // a zero result.
        results[employee.id] = CommissionResult{};
        if (employee.commissionRatePercent && *employee.commissionRatePercent > 0) earning.append(QJsonValue(qint64(employee.id)));
    }
    if (earning.isEmpty()) return results;

    const std::int64_t from = dateTimeToUnixSeconds(localMidnight(periodStart.date()));
    // The end is exclusive: a period ending 31 January runs until midnight of 1 February, which
    // takes in the whole last day.
    const std::int64_t until = dateTimeToUnixSeconds(localMidnight(periodEnd.date().addDays(1)));
    // Income is credited, so the base is minus the entries' sum: credit notes reduce it.
    std::map<std::int64_t, BigInt> bases;
    // The reversal list has no date limit, so a sale reversed after the period still drops out.
    // Its IS NOT NULL matters: one null inside NOT IN would leave no row matching. The employee
    // ids travel as one JSON parameter, so the statement stays the same for any number of them.
    db.customSelectEach(
        QStringLiteral(
            "WITH reversed AS (SELECT reversal_of_voucher_id FROM vouchers "
            "  WHERE status = 'posted' AND reversal_of_voucher_id IS NOT NULL) "
            "SELECT v.employee_id, e.amount_minor FROM vouchers v "
            "JOIN voucher_entries e ON e.voucher_id = v.id "
            "JOIN ledgers l ON l.id = e.ledger_id "
            "JOIN ledger_groups g ON g.id = l.group_id "
            "WHERE v.status = 'posted' AND v.voucher_date >= ? AND v.voucher_date < ? "
            "AND v.voucher_type IN ('sales', 'creditNote') AND v.reversal_of_voucher_id IS NULL "
            "AND v.employee_id IN (SELECT value FROM json_each(?)) "
            "AND g.nature_type = 'income' AND v.id NOT IN (SELECT reversal_of_voucher_id FROM reversed)"),
        {from, until, QString::fromUtf8(QJsonDocument(earning).toJson(QJsonDocument::Compact))},
        [&bases](const ResultRow& row) { bases[row.at(0).integer()] -= ColumnTraits<BigInt>::read(row.at(1)); });

    for (const Employee& employee : employees) {
        const auto base = bases.find(employee.id);
        // Sales of 1000 and credit notes of 200 leave a base of 800. If credit notes exceed sales
        // the base is negative and the result stays zero.
        if (base == bases.end() || base->second <= 0 || !employee.commissionRatePercent || *employee.commissionRatePercent <= 0) {
            continue;
        }
        results[employee.id].commissionMinor = percentOf(base->second, *employee.commissionRatePercent);
    }
    return results;
}
