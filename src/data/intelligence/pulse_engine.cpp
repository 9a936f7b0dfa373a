/*
 * Scores a company's finances part by part and blends the parts that could be scored. The
 * compute() method fixes the time and reads the stock history once, passes them to the helpers
 * that need them, and collects one result from each. A helper without the data or the permission
 * it needs returns a reason instead of a score, so its part drops out of the average rather than
 * counting as zero. Weights are summed only once the list is complete, because each share depends
 * on which parts were scored.
 */
#include "data/intelligence/pulse_engine.h"

#include "data/db/app_database.h"
#include "data/intelligence/collections_engine.h"
#include "data/intelligence/exact_ratio.h"
#include "data/intelligence/financial_metrics_engine.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/intelligence/margin_engine.h"
#include "data/inventory/stock_book_reader.h"
#include "data/inventory/stock_quantity_cache.h"

#include <algorithm>

namespace {

using Code = EngineMessageCode;

// The applied weight is left at 0 here and in measured(); compute() fills it in later for the
// scored parts.
PulseSubScore notMeasured(PulseComponent component, Code reason) { return {component, std::nullopt, 0, EngineMessage{reason, {}}, std::nullopt}; }

PulseSubScore measured(PulseComponent component, int score, EngineMessage evidence) {
    return {component, score, 0, std::nullopt, std::move(evidence)};
}

// Gives a whole percent for the message. Unlike the score it is not held to 100: cash of 300
// against 100 owed reads 300 while the score stops at 100. Callers must rule out a zero
// denominator first.
EngineMessage percentOf(Code code, const BigInt& numerator, const BigInt& denominator) {
    return {code, {{QStringLiteral("percent"), saturatedInt64(roundedRatio(100 * numerator, denominator))}}};
}

PulseSubScore liquidity(AppDatabase& db, OperatorRole role, const Clock& clock) {
    const FinancialMetricsEngine metrics(db, clock);
    const FinancialMetric cash = metrics.cashPosition(role);
    const FinancialMetric payables = metrics.payables(role);
    if (cash.confidence.level() == ConfidenceLevel::insufficientData) return notMeasured(PulseComponent::liquidity, Code::pulseNoCashLedgers);
    // Payables are credits; what is owed is their size.
    const BigInt owed = -payables.valueMinor;
    // With nothing owed there is no ratio to take, and returning here keeps the divisor below
    // positive. Payables with a net debit balance also end up here, since negating them gives a
    // negative amount.
    if (owed <= 0) return measured(PulseComponent::liquidity, cash.valueMinor > 0 ? 100 : 50, {Code::pulseNoPayables, {}});
    // Cash equal to the payables scores 50, twice them or more 100: 100 × (cash / owed) / 2.
    return measured(PulseComponent::liquidity, heldRoundedRatio(50 * cash.valueMinor, owed, 0, 100),
                    percentOf(Code::pulseCashCoversPayables, cash.valueMinor, owed));
}

PulseSubScore profitability(AppDatabase& db, OperatorRole role, const StockBook& stock) {
    if (!IntelligencePermissions::can(role, FinancialCapability::profitability)) {
        return notMeasured(PulseComponent::profitability, Code::pulseProfitabilityNotVisible);
    }
    const MarginResult company = MarginEngine::forCompany(db, role, std::nullopt, std::nullopt, &stock);
    const std::optional<double> percent = company.grossMarginPercent();
    // Without revenue there is nothing to divide by. With a revenue of 1000 and a cost of 800 the
    // margin is 200, or 20 %, and the score is 250 × 200 / 1000 = 50.
    if (!percent) return notMeasured(PulseComponent::profitability, Code::pulseNothingSold);
    // A margin of 40 % or more scores 100: (100 × margin / revenue) / 40 × 100.
    return measured(PulseComponent::profitability, heldRoundedRatio(250 * company.grossMarginMinor(), company.revenueMinor, 0, 100),
                    {Code::pulseGrossMargin, {{QStringLiteral("percent"), *percent}}});
}

PulseSubScore receivablesHealth(AppDatabase& db, OperatorRole role, const Clock& clock) {
    if (!IntelligencePermissions::can(role, FinancialCapability::counterpartyRisk)) {
        return notMeasured(PulseComponent::receivablesHealth, Code::pulseReceivablesNotVisible);
    }
    BigInt total = 0;
    BigInt overdue = 0;
    for (const CustomerCollections& customer : CollectionsEngine(db, clock).receivables(role)) {
        total += customer.outstandingMinor;
        overdue += customer.overdueMinor;
    }
    // This also protects the division below. With 800 outstanding and 200 of it overdue, 600 is
    // within terms and the score is 100 × 600 / 800 = 75.
    if (total <= 0) return notMeasured(PulseComponent::receivablesHealth, Code::pulseNothingOwed);
    const BigInt withinTerms = total - overdue;
    return measured(PulseComponent::receivablesHealth, heldRoundedRatio(100 * withinTerms, total, 0, 100),
                    percentOf(Code::pulseReceivablesWithinTerms, withinTerms, total));
}

PulseSubScore customerConcentration(AppDatabase& db, OperatorRole role, const Clock& clock) {
    if (!IntelligencePermissions::can(role, FinancialCapability::counterpartyRisk)) {
        return notMeasured(PulseComponent::customerConcentration, Code::pulseCustomerBalancesNotVisible);
    }
    const QList<CustomerCollections> customers = CollectionsEngine(db, clock).receivables(role);
    // A single customer would hold the whole total whatever its size, so a share says something
    // only from two customers on. The check also makes front() below valid.
    if (customers.size() < 2) return notMeasured(PulseComponent::customerConcentration, Code::pulseConcentrationNeedsTwoCustomers);
    BigInt total = 0;
    BigInt largest = customers.front().outstandingMinor;
    for (const CustomerCollections& customer : customers) {
        total += customer.outstandingMinor;
        largest = std::max(largest, customer.outstandingMinor);
    }
    if (total <= 0) return notMeasured(PulseComponent::customerConcentration, Code::pulseNoBalancesToCompare);
    // With s = largest / total, the excess e = s − 0.2 held to 0..1 is (5 × largest − total) / (5 × total),
    // and the score 100 × (1 − e / 0.8) = 100 − 125 × e.
    const BigInt denominator = 5 * total;
    // With a largest balance of 600 in a total of 1000, the excess is 3000 − 1000 = 2000 over
    // 5000, or 0.4, and the score is 100 − 125 × 0.4 = 50. A share of one fifth or less gives no
    // excess and scores 100; a share of the whole total scores 0.
    const BigInt excess = std::clamp(BigInt(5 * largest - total), BigInt(0), denominator);
    return measured(PulseComponent::customerConcentration, heldRoundedRatio(100 * denominator - 125 * excess, denominator, 0, 100),
                    percentOf(Code::pulseLargestCustomerShare, largest, total));
}

PulseSubScore inventoryHealth(const StockBook& stock) {
    const auto onHand = StockQuantityCache::onHandOfEveryItem(stock);
    if (onHand.empty()) return notMeasured(PulseComponent::inventoryHealth, Code::pulseNoStock);
    const auto negative = static_cast<std::int64_t>(
        std::count_if(onHand.cbegin(), onHand.cend(), [](const auto& entry) { return entry.second < 0; }));
    // The formula below would give 100 here as well; the separate return is there for its own
    // message.
    if (negative == 0) return measured(PulseComponent::inventoryHealth, 100, {Code::pulseNoNegativeStock, {}});
    const auto total = static_cast<std::int64_t>(onHand.size());
    // With 3 of 40 items below zero the score is 100 × 37 / 40 = 92.5, rounded to 93. An item at
    // exactly zero does not count as negative.
    return measured(PulseComponent::inventoryHealth, heldRoundedRatio(BigInt(100) * (total - negative), total, 0, 100),
                    {Code::pulseNegativeStock, {{QStringLiteral("negative"), negative}, {QStringLiteral("total"), total}}});
}

PulseSubScore bankReconciliation(AppDatabase& db) {
    // EXISTS counts a bank line once however many vouchers are linked to it. SUM over no rows is
    // null in SQL, so COALESCE turns it into 0, and an aggregate without GROUP BY returns one row
    // even for an empty table, which front() relies on.
    const auto counts = db.customSelect(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN EXISTS (SELECT 1 FROM reconciled_bank_line_vouchers x"
        " WHERE x.reconciled_bank_line_id = r.id) THEN 1 ELSE 0 END), 0) FROM reconciled_bank_lines r"));
    const std::int64_t total = counts.front().at(0).integer();
    const std::int64_t matched = counts.front().at(1).integer();
    if (total == 0) return notMeasured(PulseComponent::bankReconciliation, Code::pulseNoStatementImported);
    return measured(PulseComponent::bankReconciliation, heldRoundedRatio(BigInt(100) * matched, total, 0, 100),
                    {Code::pulseStatementLinesMatched, {{QStringLiteral("matched"), matched}, {QStringLiteral("total"), total}}});
}

}  // namespace

QList<PulseSubScore> PulseScore::excluded() const {
    QList<PulseSubScore> unmeasured;
    std::copy_if(subScores.cbegin(), subScores.cend(), std::back_inserter(unmeasured), [](const auto& s) { return !s.isMeasured(); });
    return unmeasured;
}

int PulseEngine::weightOf(PulseComponent component) {
    switch (component) {
    case PulseComponent::liquidity:
    case PulseComponent::profitability:
        return 20;
    case PulseComponent::receivablesHealth:
        return 15;
    case PulseComponent::customerConcentration:
        return 5;
    case PulseComponent::expenseControl:
    case PulseComponent::bankReconciliation:
    case PulseComponent::inventoryHealth:
    case PulseComponent::payablesHealth:
        return 10;
    }
    // Reached only by a value outside the enumeration. Leaving out a default label lets compilers
    // warn when a new component has no weight.
    return 0;
}

PulseScore PulseEngine::compute(AppDatabase& db, OperatorRole role, const Clock& clock) {
    IntelligencePermissions::require(role, FinancialCapability::positions);
    // Every figure is taken as at one moment, so the parts agree on the day.
    const QDateTime now = clock();
    const Clock fixed = [now] { return now; };
    // The margin values the items sold and the inventory health counts every item's quantity:
    // both from the same stock history, read once.
    const StockBook stock = db.onWorker([&db] { return StockBookReader(db).wholeBook(); });
    // The order of these calls becomes the order of subScores. It differs from the order of the
    // enumeration, so a part has to be found by its component and not by its position.
    QList<PulseSubScore> parts;
    parts << liquidity(db, role, fixed);
    parts << profitability(db, role, stock);
    parts << receivablesHealth(db, role, fixed);
    parts << customerConcentration(db, role, fixed);
    parts << inventoryHealth(stock);
    parts << bankReconciliation(db);
    parts << notMeasured(PulseComponent::expenseControl, Code::pulseExpenseNeedsBudget);
    parts << notMeasured(PulseComponent::payablesHealth, Code::pulsePayablesNeedsTerms);

    // S / W over the measured parts, with the weights in hundredths: the hundredths cancel.
    std::int64_t weights = 0;
    BigInt weighted = 0;
    for (const PulseSubScore& part : parts) {
        if (!part.isMeasured()) continue;
        // If only liquidity (50) and inventory health (100) were scored, the weights add up to 30
        // and the weighted sum is 50 × 20 + 100 × 10 = 2000, so the total is 2000 / 30, rounded to
        // 67.
        weights += weightOf(part.component);
        weighted += BigInt(*part.score) * weightOf(part.component);
    }
    // Nothing was scored, so both divisions by the weights below are skipped and the reasons are
    // still returned.
    if (weights == 0) return {std::nullopt, std::move(parts)};
    for (PulseSubScore& part : parts) {
        if (part.isMeasured()) part.appliedWeight = static_cast<double>(weightOf(part.component)) / static_cast<double>(weights);
    }
    return {heldRoundedRatio(weighted, weights, 0, 100), std::move(parts)};
}
