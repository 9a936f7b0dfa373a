/*
 * Builds a forecast as a list of dated cash movements on top of today's cash position, never
 * changing the books. One clock reading fixes the start and the horizon, and the metrics, bill and
 * collections code it calls runs on that same instant. Open bills are split by ledger nature into
 * customers and suppliers. For each party, the balance is compared with the sum of its bills: a
 * shortfall is spent as credit on the oldest bills, an excess becomes a line of its own. Recurring
 * templates are then added, followed by the assumptions and the confidence factors drawn from the
 * counts kept on the way.
 */
#include "data/intelligence/cash_forecast_engine.h"

#include "data/db/app_database.h"
#include "data/intelligence/collections_engine.h"
#include "data/intelligence/financial_metrics_engine.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/repositories/bill_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/reports_repository.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace {

using Code = EngineMessageCode;

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t longestDelayDays = 365;
constexpr std::int64_t delayWithoutHistoryDays = 30;

EngineMessage message(Code code) { return {code, {}}; }

// The sum keeps its signs: a credit note lowers a customer's total, and supplier bills, being
// credits, add up to a negative figure. Both unbilled calculations in forecast rely on this.
BigInt sumOfOpen(const std::vector<OutstandingBill>& bills) {
    BigInt sum = 0;
    for (const OutstandingBill& bill : bills) sum += bill.openAmountMinor;
    return sum;
}

// The ceiling of sum / count for a positive count, on whole numbers.
std::int64_t ceilingOfAverage(std::int64_t sum, std::int64_t count) {
    // Division drops the fraction toward zero, so only a positive remainder needs the extra one:
    // 13 / 3 gives 4, and 4 * 3 = 12 is below 13, so 5. For -5 / 2 the quotient -2 is already the
    // ceiling.
    const std::int64_t quotient = sum / count;
    return quotient * count < sum ? quotient + 1 : quotient;
}


QList<ForecastLine> recurringWithin(AppDatabase& db, const QDateTime& from, const QDateTime& to) {
    const auto templates = db.recurringVoucherTemplates().select(QStringLiteral("WHERE is_active = 1 ORDER BY id"));
    if (templates.empty()) return {};
    // Only lines on these ledgers count, so a template that never touches cash or bank gets no net
    // and drops out below.
    const std::set<std::int64_t> cashLedgers = ReportsRepository(db).cashOrBankLedgerIds();
    // A receipt template gives a positive net on the cash side, a payment template a negative one.
    std::map<std::int64_t, BigInt> nets;
    // Lines of inactive templates are summed too, but do no harm: nets is only looked up for the
    // active templates selected above.
    for (const RecurringVoucherTemplateLine& line : db.recurringVoucherTemplateLines().select()) {
        if (cashLedgers.contains(line.ledgerId)) nets[line.templateId] += line.amountMinor;
    }
    QList<ForecastLine> lines;
    for (const RecurringVoucherTemplate& recurring : templates) {
        const auto net = nets.find(recurring.id);
        // A transfer between two cash ledgers, such as -5000 on one and +5000 on the other, nets
        // to zero and moves no cash overall, so it gives no line.
        if (net == nets.end() || net->second.is_zero()) continue;
        const auto lineAt = [&](const QDateTime& date) {
            return ForecastLine{date, net->second, recurring.name, SourceReference{SourceKind::voucher, recurring.id, recurring.name, net->second},
                                false};
        };
        // The fallback lies one second past the end of the window, which stops both loops below,
        // since each runs only while the date is before `from` or not after `to`.
        const auto advance = [&](const QDateTime& due) {
            const QDateTime next = RecurringVoucherRepository::advanceDueDate(due, recurring.frequency, recurring.anchorDay);
            // A date that would not move on ends the schedule rather than the program.
            return next > due ? next : to.addSecs(1);
        };
        QDateTime due = recurring.nextDueDate;
        // With a monthly template last due three months ago, the loop skips to the first date not
        // before `from`, one line is added at `from`, and the regular dates follow from there. A
        // template due exactly at `from` does not enter this branch and gets its line from the
        // loop below.
        if (due < from) {
            while (due < from) due = advance(due);
            // However many were missed, one line today stands for them.
            lines << lineAt(from);
        }
        for (; due <= to; due = advance(due)) lines << lineAt(due);
    }
    return lines;
}

}  // namespace

CashForecastEngine::CashForecastEngine(AppDatabase& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

std::int64_t CashForecastEngine::delayFor(ForecastScenario scenario, const QList<SettledBill>& history) {
    // Bills settled without a due date carry no lateness and are left out, so a customer whose
    // whole history is undated is treated like one with no history.
    std::vector<std::int64_t> late;
    for (const SettledBill& bill : history) {
        if (bill.daysLate) late.push_back(*bill.daysLate);
    }
    switch (scenario) {
    case ForecastScenario::optimistic:
        return 0;
    // Early payments count as negative days and offset late ones: lateness of -2, 3 and 9 sums to
    // 10, averages 3.33 and gives 4 days. A customer who on average pays early is held at 0, so no
    // bill is expected before its due date.
    case ForecastScenario::expected: {
        if (late.empty()) return 0;
        std::int64_t sum = 0;
        for (const std::int64_t days : late) sum += days;
        return std::clamp(ceilingOfAverage(sum, static_cast<std::int64_t>(late.size())), std::int64_t{0}, longestDelayDays);
    }
    case ForecastScenario::conservative:
        if (late.empty()) return delayWithoutHistoryDays;
        // One very late bill sets the delay for all of this customer's bills, up to the 365-day
        // ceiling; a history of early payments only gives 0, not the 30 days used without history.
        return std::clamp(*std::max_element(late.cbegin(), late.cend()), std::int64_t{0}, longestDelayDays);
    }
    return 0;
}

std::vector<std::pair<OutstandingBill, BigInt>> CashForecastEngine::stillDue(const std::vector<OutstandingBill>& bills,
                                                                             BigInt creditMinor, int sign) {
    // These pointers refer to elements of `bills`, so nothing is copied until a bill is found to
    // have something left.
    std::vector<const OutstandingBill*> due;
    for (const OutstandingBill& bill : bills) {
        const bool ofSign = sign > 0 ? bill.openAmountMinor > 0 : bill.openAmountMinor < 0;
        // A credit note or an advance kept as a bill of the other sign is credit to spend.
        if (ofSign) {
            due.push_back(&bill);
        } else {
            creditMinor += abs(bill.openAmountMinor);
        }
    }
    // Credit must meet the oldest bills first, and the stable sort keeps bills of equal age in the
    // order given, so the same books give the same split.
    std::stable_sort(due.begin(), due.end(), [](const OutstandingBill* a, const OutstandingBill* b) { return a->ageDays > b->ageDays; });
    std::vector<std::pair<OutstandingBill, BigInt>> remaining;
    for (const OutstandingBill* bill : due) {
        const BigInt size = abs(bill->openAmountMinor);
        // With a credit of 120 against bills of 100 (older) and 50, the first is covered in full
        // and dropped, leaving 20; the second comes out with 30 remaining. Credit left after the
        // last bill is discarded.
        const BigInt applied = std::min(creditMinor, size);
        creditMinor -= applied;
        if (applied < size) remaining.emplace_back(*bill, size - applied);
    }
    return remaining;
}

CashForecast CashForecastEngine::forecast(OperatorRole role, ForecastScenario scenario) const {
    IntelligencePermissions::require(role, FinancialCapability::forecasting);
    // The clock is read once and handed on as a constant, so ageing, cash and the horizon cannot
    // disagree if the day changes during the run.
    const QDateTime now = clock_();
    const Clock fixed = [now] { return now; };
    const QDateTime horizonEnd = now.addSecs(CashForecast::horizonDays * secondsPerDay);

    const FinancialMetric cash = FinancialMetricsEngine(db_, fixed).cashPosition(role, now);
    const std::vector<OutstandingBill> bills = BillRepository(db_, fixed).outstandingBills(now);
    std::map<std::int64_t, std::vector<OutstandingBill>> customerBills;
    std::map<std::int64_t, std::vector<OutstandingBill>> supplierBills;
    // Counts open bills on both the customer and the supplier side that have no due date, before
    // any credit is applied; it feeds the due_dates factor at the end.
    std::int64_t undated = 0;
    for (const OutstandingBill& bill : bills) {
        if (bill.nature == LedgerNature::asset) {
            customerBills[bill.ledgerId].push_back(bill);
        } else if (bill.nature == LedgerNature::liability) {
            supplierBills[bill.ledgerId].push_back(bill);
        } else {
            continue;
        }
        if (!bill.dueDate) ++undated;
    }

    QList<ForecastLine> lines;
    // A movement whose date has already passed is placed at `now`, so no line lies before the
    // opening balance.
    const auto dateFrom = [&now](const QDateTime& date) { return date < now ? now : date; };

    // Customers: their open bills timed by how they pay.
    const CollectionsEngine collections(db_, fixed);
    // Ledgers with open bills are passed in so that they are included even when they are not
    // marked to keep bills one by one.
    QSet<std::int64_t> billLedgers;
    for (const auto& [ledgerId, own] : customerBills) billLedgers.insert(ledgerId);
    const std::vector<Ledger> customers = collections.customerLedgers(billLedgers);
    QSet<std::int64_t> customerIds;
    for (const Ledger& customer : customers) customerIds.insert(customer.id);
    const auto histories = collections.settledHistories(customerIds);
    std::int64_t considered = 0;
    std::int64_t withoutHistory = 0;
    for (const Ledger& customer : customers) {
        const auto found = customerBills.find(customer.id);
        const std::vector<OutstandingBill> own = found == customerBills.end() ? std::vector<OutstandingBill>() : found->second;
        // With a balance of 700 and bills of 500, 200 is unbilled. With a balance of 300 and the
        // same bills, the result is -200: money received on account, which stillDue spends as
        // credit so that the lines add up to the 300 really owed.
        const BigInt unbilled = customer.currentBalanceMinor - sumOfOpen(own);
        const auto due = stillDue(own, unbilled < 0 ? BigInt(-unbilled) : BigInt(0), +1);
        if (due.empty() && unbilled <= 0) continue;

        const auto history = histories.find(customer.id);
        const QList<SettledBill> settled = history == histories.end() ? QList<SettledBill>() : history->second;
        const CustomerPaymentScore score = CustomerPaymentScore::fromHistory(settled);
        const std::int64_t delaySeconds = delayFor(scenario, settled) * secondsPerDay;
        for (const auto& [bill, remaining] : due) {
            // A bill without a due date is taken at the end of the horizon.
            const QDateTime expected = bill.dueDate.value_or(horizonEnd).addSecs(delaySeconds);
            // A bill due in 70 days with a delay of 25 lands on day 95 and is left out of a 90-day
            // horizon; one that lands exactly on the end is kept. An undated bill therefore
            // survives only with a delay of zero.
            if (expected > horizonEnd) continue;
            lines << ForecastLine{dateFrom(expected), remaining, customer.name,
                                  SourceReference{SourceKind::bill, bill.billReferenceId, bill.billReference, bill.openAmountMinor}, true};
        }
        // A balance beyond the bills has no date of its own; it is counted only when customers
        // are assumed to pay without delay.
        if (unbilled > 0 && delaySeconds == 0) {
            lines << ForecastLine{horizonEnd, unbilled, customer.name, SourceReference{SourceKind::ledger, customer.id, customer.name, unbilled},
                                  true};
        }
        // Customers are counted once they have something to collect, even if all their lines fell
        // past the horizon, so the payment history factor covers those left out too.
        ++considered;
        if (!score.paymentScore) ++withoutHistory;
    }

    // Suppliers: paid exactly on their due dates.
    QString supplierTail =
        QStringLiteral("WHERE group_id IN (SELECT id FROM ledger_groups WHERE nature_type = ?) AND (maintain_bill_wise = 1");
    SqlParams supplierParams{enumName(LedgerNature::liability)};
    // The condition still has an open parenthesis that the select closes. The ids must join the OR
    // inside it, or ledgers of other natures would get in; their parameters follow the nature in
    // the order of the marks.
    if (!supplierBills.empty()) {
        QStringList marks;
        for (const auto& [ledgerId, own] : supplierBills) {
            marks << QStringLiteral("?");
            supplierParams.emplace_back(ledgerId);
        }
        supplierTail += QStringLiteral(" OR id IN (") + marks.join(QStringLiteral(", ")) + u')';
    }
    for (const Ledger& supplier : db_.ledgers().select(supplierTail + QStringLiteral(") ORDER BY id"), supplierParams)) {
        const auto found = supplierBills.find(supplier.id);
        const std::vector<OutstandingBill> own = found == supplierBills.end() ? std::vector<OutstandingBill>() : found->second;
        // Supplier bills are credits, so what is owed beyond them is the owed balance plus their sum.
        const BigInt unbilled = -supplier.currentBalanceMinor + sumOfOpen(own);
        // Unlike a customer's unbilled balance, this is counted in every scenario, at the last
        // moment of the horizon.
        if (unbilled > 0) {
            lines << ForecastLine{horizonEnd, -unbilled, supplier.name,
                                  SourceReference{SourceKind::ledger, supplier.id, supplier.name, BigInt(-unbilled)}, true};
        }
        for (const auto& [bill, remaining] : stillDue(own, unbilled < 0 ? BigInt(-unbilled) : BigInt(0), -1)) {
            // An undated supplier bill is taken as payable now, the opposite of an undated
            // customer bill, which waits until the horizon ends.
            const QDateTime date = bill.dueDate.value_or(now);
            if (date > horizonEnd) continue;
            lines << ForecastLine{dateFrom(date), -remaining, supplier.name,
                                  SourceReference{SourceKind::bill, bill.billReferenceId, bill.billReference, bill.openAmountMinor}, false};
        }
    }

    const QList<ForecastLine> recurring = recurringWithin(db_, now, horizonEnd);
    lines << recurring;

    QList<EngineMessage> assumptions;
    switch (scenario) {
    case ForecastScenario::optimistic:
        assumptions << message(Code::assumeOptimistic);
        break;
    case ForecastScenario::expected:
        assumptions << message(Code::assumeExpected);
        break;
    case ForecastScenario::conservative:
        assumptions << EngineMessage{Code::assumeConservative, {{QStringLiteral("days"), delayWithoutHistoryDays}}};
        break;
    }
    assumptions << message(Code::assumeSupplierBillsOnDueDate);
    // The count is of dated lines, not templates: a monthly template can account for several.
    if (!recurring.isEmpty()) {
        assumptions << EngineMessage{Code::assumeRecurringIncluded, {{QStringLiteral("count"), static_cast<std::int64_t>(recurring.size())}}};
    }
    assumptions << message(Code::assumeUninvoicedOrdersExcluded);

    QList<ConfidenceFactor> factors = cash.confidence.factors();
    if (considered == 0) {
        factors << ConfidenceFactor{QStringLiteral("no_receivables"), std::nullopt, true, 1};
    } else if (withoutHistory > 0) {
        factors << ConfidenceFactor{QStringLiteral("payment_history"),
                                    EngineMessage{Code::customersWithoutPaymentHistory,
                                                  {{QStringLiteral("without"), withoutHistory}, {QStringLiteral("total"), considered}}},
                                    false, 2};
    } else {
        factors << ConfidenceFactor{QStringLiteral("payment_history"), std::nullopt, true, 2};
    }
    factors << (undated > 0 ? ConfidenceFactor{QStringLiteral("due_dates"),
                                               EngineMessage{Code::undatedBillsNotPlaced, {{QStringLiteral("count"), undated}}}, false, 1}
                            : ConfidenceFactor{QStringLiteral("due_dates"), std::nullopt, true, 1});

    // Without an available cash figure the lines start from zero, while that metric's own
    // confidence factors, copied above, stay in the result.
    const BigInt opening = cash.isAvailable() ? cash.valueMinor : BigInt(0);
    return {scenario, now, opening, std::move(lines), DataConfidence::from(std::move(factors)), std::move(assumptions)};
}
