/*
 * Compares each expense ledger's month with the six before it and collects the unusual ones as
 * graded exceptions. One pass over the posted entries builds monthly totals per ledger and keeps
 * the entries of the current and previous months as sources. The anomaly engine then judges each
 * ledger from those totals, and the findings are graded and sorted. All month boundaries come from
 * a single clock reading, and the totals are keyed by the same month starts that the boundaries
 * use.
 */
#include "data/intelligence/financial_controller.h"

#include "data/db/app_database.h"
#include "data/intelligence/intelligence_permissions.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Local midnight, so every date in a month gives the same millisecond key for the totals.
QDateTime monthStart(const QDate& day) { return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0)); }

QList<SourceReference> largestFirst(QList<SourceReference> sources) {
    std::stable_sort(sources.begin(), sources.end(),
                     [](const SourceReference& a, const SourceReference& b) { return abs(a.amountMinor) > abs(b.amountMinor); });
    return sources;
}

// Totals cover the whole window, but entries are kept only for the two months that can be
// reported.
struct LedgerMonths {
    std::map<std::int64_t, BigInt> totals;  // by the month's first instant in milliseconds
    QList<SourceReference> current;
    QList<SourceReference> previous;
};

// Takes months from fromMs up to but not including beforeMs, oldest first. A month without
// postings has no total and is left out of the history; it does not count as zero.
QList<Observation> observations(const LedgerMonths& months, std::int64_t fromMs, std::int64_t beforeMs) {
    QList<Observation> history;
    for (const auto& [ms, total] : months.totals) {
        if (ms >= fromMs && ms < beforeMs) history << Observation{QDateTime::fromMSecsSinceEpoch(ms), total};
    }
    return history;
}

}  // namespace

// Tests run from most to least severe, and the first that holds wins. With a materiality of
// 100000, a ratio of 3 on 250000 misses critical, which needs 500000, but reaches high, which
// needs 200000. On 150000 the same ratio gives medium, where size no longer counts.
ExceptionSeverity FinancialException::grade(const BigInt& amountMinor, std::optional<double> deviationRatio,
                                            const BigInt& materialityMinor) {
    if (!deviationRatio) return ExceptionSeverity::info;
    // The sign is dropped, so a fall is graded like a rise of the same ratio.
    const double d = std::abs(*deviationRatio);
    // s ≥ k is |amount| ≥ k × materiality; with no materiality s is 1.
    const BigInt size = abs(amountMinor);
    // With zero materiality only one times passes, so the tests for 5 and 2 fail and medium is the
    // highest grade.
    const auto atLeast = [&](int times) { return materialityMinor.is_zero() ? times <= 1 : size >= times * abs(materialityMinor); };
    if (d >= 2 && atLeast(5)) return ExceptionSeverity::critical;
    if (d >= 1 && atLeast(2)) return ExceptionSeverity::high;
    if (d >= 0.5) return ExceptionSeverity::medium;
    if (d >= 0.25) return ExceptionSeverity::low;
    return ExceptionSeverity::info;
}

// Relies on sources being sorted largest first. The share can exceed 1 when entries offset each
// other: 900 and -400 with 500 observed give 1.8.
std::optional<double> FinancialException::concentrationOfTop() const {
    if (result.observedMinor.is_zero() || sources.isEmpty()) return std::nullopt;
    return abs(sources.front().amountMinor).convert_to<double>() / abs(result.observedMinor).convert_to<double>();
}

FinancialController::FinancialController(AppDatabase& db, Clock clock) : db_(db), clock_(std::move(clock)) {}

ControllerReview FinancialController::reviewExpenses(OperatorRole role) const {
    IntelligencePermissions::require(role, FinancialCapability::audit);
    const QDateTime now = clock_();
    const AnomalyThresholds thresholds = AnomalyThresholds::monthlyExpense();

    std::vector<std::pair<std::int64_t, QString>> ledgers;
    db_.customSelectEach(QStringLiteral("SELECT id, name FROM ledgers WHERE group_id IN (SELECT id FROM ledger_groups WHERE nature_type = ?)"
                                        " ORDER BY id"),
                         {enumName(LedgerNature::expense)},
                         [&ledgers](const ResultRow& row) { ledgers.emplace_back(row.at(0).integer(), row.at(1).text()); });
    ControllerReview review;
    review.expenseAccounts = static_cast<int>(ledgers.size());
    if (ledgers.empty()) return review;

    const QDate today = now.date();
    const QDateTime current = monthStart(today);
    const QDateTime previous = monthStart(today.addMonths(-1));
    // On 15 March the current month starts 1 March, its history runs from 1 September to the end
    // of February, and the window opens on 1 August so that February also has six months before
    // it. addMonths shortens the day where needed, so 31 March less one month still lands in
    // February.
    const QDateTime historyStart = monthStart(today.addMonths(-6));
    const QDateTime windowStart = monthStart(today.addMonths(-7));
    const QDateTime next = monthStart(today.addMonths(1));
    // The last day of the month already counts as complete.
    const bool monthComplete = today.day() == today.daysInMonth();
    const std::int64_t currentMs = current.toMSecsSinceEpoch();
    const std::int64_t previousMs = previous.toMSecsSinceEpoch();

    QHash<std::int64_t, LedgerMonths> byLedger;
    QSet<std::int64_t> expense;
    for (const auto& [id, name] : ledgers) expense.insert(id);
    db_.customSelectEach(
        QStringLiteral("SELECT e.ledger_id, e.amount_minor, v.id, v.voucher_number, v.voucher_date FROM vouchers v"
                       " JOIN voucher_entries e ON e.voucher_id = v.id"
                       " WHERE v.status = ? AND v.voucher_date >= ? AND v.voucher_date < ? ORDER BY e.id"),
        {enumName(VoucherStatus::posted), ColumnTraits<QDateTime>::write(windowStart), ColumnTraits<QDateTime>::write(next)},
        [&](const ResultRow& row) {
            const std::int64_t ledgerId = row.at(0).integer();
            // The query reads entries of every ledger in the window; this keeps only the expense
            // ones.
            if (!expense.contains(ledgerId)) return;
            const BigInt amount = ColumnTraits<BigInt>::read(row.at(1));
            const std::int64_t month = monthStart(ColumnTraits<QDateTime>::read(row.at(4)).date()).toMSecsSinceEpoch();
            LedgerMonths& months = byLedger[ledgerId];
            months.totals[month] += amount;
            const SourceReference source{SourceKind::voucher, row.at(2).integer(), row.at(3).text(), amount};
            if (month == currentMs) months.current << source;
            if (month == previousMs) months.previous << source;
        });

    // A judged month without postings counts as zero, unlike a missing month in the history.
    const auto totalOf = [](const LedgerMonths& months, std::int64_t ms) {
        const auto found = months.totals.find(ms);
        return found == months.totals.end() ? BigInt(0) : found->second;
    };
    for (const auto& [id, storedName] : ledgers) {
        const auto found = byLedger.constFind(id);
        // No postings in the window: the ledger shows only in expenseAccounts, neither reviewed
        // nor unassessed.
        if (found == byLedger.constEnd()) continue;
        const LedgerMonths& months = *found;
        const QString name = storedName.isEmpty() ? u'#' + QString::number(id) : storedName;

        const BigInt currentAmount = totalOf(months, currentMs);
        const AnomalyResult result =
            AnomalyEngine::evaluate(currentAmount, observations(months, historyStart.toMSecsSinceEpoch(), currentMs), thresholds);
        // Too little history for the current month also skips the look back at the previous one.
        if (result.confidence.level() == ConfidenceLevel::insufficientData) {
            ++review.accountsNotAssessed;
            continue;
        }
        if (!monthComplete) {
            // The month may simply not be over: a fall is looked for in the last complete month.
            const BigInt previousAmount = totalOf(months, previousMs);
            const AnomalyResult fall =
                AnomalyEngine::evaluate(previousAmount, observations(months, windowStart.toMSecsSinceEpoch(), previousMs), thresholds);
            // The expected amount is optional, so it is tested before it is read. A rise in the
            // previous month is not reported here.
            if (fall.confidence.level() != ConfidenceLevel::insufficientData && fall.isAnomaly && fall.expectedMinor &&
                abs(previousAmount) < abs(*fall.expectedMinor)) {
                review.exceptions << FinancialException{FinancialException::grade(previousAmount, fall.deviationRatio, thresholds.materialityMinor),
                                                        name, fall, largestFirst(months.previous), previous};
            }
        }
        ++review.accountsReviewed;
        if (!result.isAnomaly) continue;
        // With 1000 expected, an unusual 400 in mid-month is dropped, while an unusual 2500 goes
        // on to be reported.
        if (!monthComplete && result.expectedMinor && abs(currentAmount) < abs(*result.expectedMinor)) continue;
        review.exceptions << FinancialException{FinancialException::grade(currentAmount, result.deviationRatio, thresholds.materialityMinor),
                                                name, result, largestFirst(months.current), current};
    }
    // Equal severities stay in ledger id order, and a ledger's fall last month stays ahead of its
    // rise this month.
    std::stable_sort(review.exceptions.begin(), review.exceptions.end(),
                     [](const FinancialException& a, const FinancialException& b) { return a.severity > b.severity; });
    return review;
}
