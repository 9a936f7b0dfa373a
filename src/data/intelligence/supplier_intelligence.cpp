/*
 * Groups posted purchase lines into one rate history per supplier and item, then raises alerts
 * where the latest rate stands at least one tenth above the earlier weighted average. priceAlerts
 * starts from priceHistory, so the permission check there covers both. Latest and earlier figures
 * alike rest on latestIndex, which keeps the newest purchase out of the average it is compared
 * with. Sums, thresholds and ordering stay in BigInt; doubles are made only for figures handed to
 * the caller.
 */
#include "data/intelligence/supplier_intelligence.h"

#include "data/db/app_database.h"
#include "data/intelligence/exact_ratio.h"
#include "data/intelligence/intelligence_permissions.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Converts both sums only at the final division, so rounding enters once the exact totals are
// complete.
std::optional<double> averageOf(const BigInt& rateQuantity, const BigInt& quantity) {
    if (quantity.is_zero()) return std::nullopt;
    return rateQuantity.convert_to<double>() / quantity.convert_to<double>();
}

// The rise of the latest rate over the earlier average as a fraction: (latest × Q − S) / S, where
// S / Q is the earlier average. Kept as two whole numbers so that thresholds and order are exact.
struct Rise {
    BigInt numerator;
    BigInt denominator;
};

// Needs a non-empty history, because latest() is dereferenced. Ten earlier units at 100 give Q =
// 10 and S = 1000; a latest rate of 112 gives (1120 − 1000) / 1000, a rise of 12 %.
Rise riseOf(const SupplierItemPrice& history) {
    const auto [quantity, rateQuantity] = history.priorSums();
    return {history.latest()->rateMinor * quantity - rateQuantity, rateQuantity};
}

// a > b for fractions with non-zero denominators of either sign.
bool greater(const Rise& a, const Rise& b) {
    // Both sides are multiplied by the squares of both denominators, which are positive and so
    // keep the direction of the comparison. For 1/−2 against −3/4 this compares −32 with −48 and
    // is true; plain cross-multiplication would compare 4 with 6 and get it wrong.
    return a.numerator * a.denominator * b.denominator * b.denominator > b.numerator * b.denominator * a.denominator * a.denominator;
}

// At least one tenth: 10 × n / d ≥ 1, multiplied through by d² so the sign of d does not matter.
bool atLeastOneTenth(const Rise& r) { return 10 * r.numerator * r.denominator >= r.denominator * r.denominator; }

}  // namespace

// Stored quantities are signed, so magnitudes are summed; otherwise lines of opposite sign would
// cancel and distort the weights.
BigInt SupplierItemPrice::totalQuantityMinor() const {
    BigInt total = 0;
    for (const PurchaseObservation& o : observations) total += abs(o.quantityMinor);
    return total;
}

// Uses the same magnitudes as totalQuantityMinor, so the two sums divide correctly: 2 at 100 and
// −3 at 110 give 530 over 5, an average of 106.
BigInt SupplierItemPrice::rateQuantitySumMinor() const {
    BigInt total = 0;
    for (const PurchaseObservation& o : observations) total += o.rateMinor * abs(o.quantityMinor);
    return total;
}

std::optional<double> SupplierItemPrice::weightedAverageRate() const { return averageOf(rateQuantitySumMinor(), totalQuantityMinor()); }

// Rounds from the exact sums instead of from weightedAverageRate, whose double could already have
// lost digits.
std::optional<BigInt> SupplierItemPrice::roundedWeightedAverageRate() const {
    const BigInt quantity = totalQuantityMinor();
    if (quantity.is_zero()) return std::nullopt;
    return roundedRatio(rateQuantitySumMinor(), quantity);
}

qsizetype SupplierItemPrice::latestIndex() const {
    qsizetype found = -1;
    for (qsizetype i = 0; i < observations.size(); ++i) {
        // The test for found < 0 must come first, as it keeps index −1 from being read. With >= a
        // later entry replaces an earlier one of the same date, and the scan does not depend on
        // the list being sorted.
        if (found < 0 || observations[i].date >= observations[found].date) found = i;
    }
    return found;
}

std::optional<PurchaseObservation> SupplierItemPrice::latest() const {
    const qsizetype i = latestIndex();
    if (i < 0) return std::nullopt;
    return observations[i];
}

// Leaves out one index, not one date. With a single purchase, or none, both sums are 0, so callers
// must check before dividing.
std::pair<BigInt, BigInt> SupplierItemPrice::priorSums() const {
    const qsizetype skip = latestIndex();
    BigInt quantity = 0;
    BigInt rateQuantity = 0;
    for (qsizetype i = 0; i < observations.size(); ++i) {
        if (i == skip) continue;
        const BigInt q = abs(observations[i].quantityMinor);
        quantity += q;
        rateQuantity += observations[i].rateMinor * q;
    }
    return {quantity, rateQuantity};
}

std::optional<double> SupplierItemPrice::priorWeightedAverageRate() const {
    if (observations.size() < 2) return std::nullopt;
    const auto [quantity, rateQuantity] = priorSums();
    return averageOf(rateQuantity, quantity);
}

std::optional<BigInt> SupplierItemPrice::roundedPriorWeightedAverageRate() const {
    if (observations.size() < 2) return std::nullopt;
    const auto [quantity, rateQuantity] = priorSums();
    if (quantity.is_zero()) return std::nullopt;
    return roundedRatio(rateQuantity, quantity);
}

std::optional<BigInt> SupplierItemPrice::maximumRateMinor() const {
    if (observations.isEmpty()) return std::nullopt;
    // Starts from a real rate rather than 0, so a list of negative rates still gives its own
    // maximum.
    BigInt highest = observations.front().rateMinor;
    for (const PurchaseObservation& o : observations) highest = std::max(highest, o.rateMinor);
    return highest;
}

std::optional<BigInt> SupplierItemPrice::minimumRateMinor() const {
    if (observations.isEmpty()) return std::nullopt;
    // Starting from 0 would return 0 for every list of positive rates.
    BigInt lowest = observations.front().rateMinor;
    for (const PurchaseObservation& o : observations) lowest = std::min(lowest, o.rateMinor);
    return lowest;
}

// Scales before dividing so the rounding falls on the hundredth: 120 / 1000 becomes 1200, which is
// 12.00 %. It needs a history with a latest purchase and a non-zero earlier sum, which priceAlerts
// ensures for the alerts it raises.
BigInt PriceAlert::changeHundredthsOfPercent() const {
    const Rise rise = riseOf(history);
    return roundedRatio(rise.numerator * 10000, rise.denominator);
}

// Compares averages by cross-multiplying, without division. A sum of 420 over 4 beats 530 over 5,
// since 420 × 5 = 2100 is below 530 × 4 = 2120. The pointer refers into alternatives and is copied
// out on return.
std::optional<SupplierItemPrice> PriceAlert::cheapestAlternative() const {
    const SupplierItemPrice* best = nullptr;
    BigInt bestQuantity;
    BigInt bestSum;
    for (const SupplierItemPrice& other : alternatives) {
        const BigInt quantity = other.totalQuantityMinor();
        // A supplier without quantity has no average, and a zero here would break the
        // cross-multiplication below.
        if (quantity.is_zero()) continue;
        const BigInt sum = other.rateQuantitySumMinor();
        // sum / quantity < bestSum / bestQuantity, both quantities positive; the first of equals stays.
        if (!best || sum * bestQuantity < bestSum * quantity) {
            best = &other;
            bestQuantity = quantity;
            bestSum = sum;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

QList<SupplierItemPrice> SupplierIntelligence::priceHistory(OperatorRole role) const {
    // Must stay ahead of the query, so that a refused role causes no read.
    IntelligencePermissions::require(role, FinancialCapability::counterpartyRisk);
    QList<SupplierItemPrice> histories;
    // Maps each supplier and item pair to an index into histories, not a pointer, because the list
    // may move its elements as it grows.
    std::map<std::pair<std::int64_t, std::int64_t>, qsizetype> groups;
    // Read in place: on a year of purchases this loop is most of the work.
    db_.customSelectEachInPlace(
        QStringLiteral("SELECT v.party_ledger_id, l.stock_item_id, v.voucher_date, l.quantity_minor, l.rate_minor,"
                       " l.amount_minor FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id"
                       " WHERE v.status = ? AND v.voucher_type = ? ORDER BY l.id"),
        {enumName(VoucherStatus::posted), enumName(VoucherType::purchase)}, [&](const RowCursor& row) {
            if (row.isNull(0)) return;
            const std::int64_t quantity = row.integer(3);
            // Returning before the group is made means every history holds at least one purchase,
            // and each of its purchases has a non-zero quantity.
            if (quantity == 0) return;
            const std::pair key{row.integer(0), row.integer(1)};
            // The size before the push is the index the new history will get; for a known pair
            // try_emplace keeps the stored index.
            auto [at, added] = groups.try_emplace(key, histories.size());
            if (added) {
                SupplierItemPrice history;
                history.supplierLedgerId = key.first;
                history.stockItemId = key.second;
                histories.push_back(std::move(history));
            }
            histories[at->second].observations.push_back(PurchaseObservation{
                ColumnTraits<QDateTime>::read(row.value(2)), BigInt(quantity), BigInt(row.integer(4)), BigInt(row.integer(5))});
        });
    if (histories.isEmpty()) return histories;

    // Names are loaded in one query per table, so the number of queries does not grow with the
    // number of histories.
    QHash<std::int64_t, QString> ledgerNames;
    db_.customSelectEach(QStringLiteral("SELECT id, name FROM ledgers"), {},
                         [&](const ResultRow& row) { ledgerNames.insert(row.at(0).integer(), row.at(1).text()); });
    QHash<std::int64_t, QString> itemNames;
    db_.customSelectEach(QStringLiteral("SELECT id, name FROM stock_items"), {},
                         [&](const ResultRow& row) { itemNames.insert(row.at(0).integer(), row.at(1).text()); });
    const auto nameOf = [](const QHash<std::int64_t, QString>& names, std::int64_t id) {
        const auto found = names.constFind(id);
        return found != names.cend() ? *found : u'#' + QString::number(id);
    };
    for (SupplierItemPrice& history : histories) {
        // Stable: purchases of one date keep the order of their stock lines, so the last line
        // entered on the latest date is the latest purchase.
        std::stable_sort(history.observations.begin(), history.observations.end(),
                         [](const PurchaseObservation& a, const PurchaseObservation& b) { return a.date < b.date; });
        history.supplierName = nameOf(ledgerNames, history.supplierLedgerId);
        history.stockItemName = nameOf(itemNames, history.stockItemId);
    }
    return histories;
}

QList<PriceAlert> SupplierIntelligence::priceAlerts(OperatorRole role) const {
    const QList<SupplierItemPrice> histories = priceHistory(role);
    // Lists the histories of each item by index, so the alternatives of an alert are found without
    // scanning every history again.
    QHash<std::int64_t, QList<qsizetype>> byItem;
    for (qsizetype i = 0; i < histories.size(); ++i) byItem[histories[i].stockItemId].push_back(i);

    // Keeps the exact fraction beside the alert for sorting, as changeRatio is a rounded double
    // and could make two different rises look equal.
    struct Raised {
        PriceAlert alert;
        Rise rise;
    };
    std::vector<Raised> raised;
    for (const SupplierItemPrice& history : histories) {
        const std::optional<PurchaseObservation> latest = history.latest();
        if (!latest || history.observations.size() < 2) continue;
        const auto [quantity, rateQuantity] = history.priorSums();
        // No earlier average, or one of zero, gives nothing to rise above.
        if (quantity.is_zero() || rateQuantity.is_zero()) continue;
        // The denominator is non-zero from here on. atLeastOneTenth and greater rely on that: with
        // 0 the threshold test would read 0 >= 0 and pass.
        const Rise rise = riseOf(history);
        // A rise of exactly one tenth passes: 100 / 1000 gives 1,000,000 on both sides.
        if (!atLeastOneTenth(rise)) continue;
        // The magnitude is tested, so a negative amount counts too, and a line of exactly
        // kMaterialLineMinor still raises an alert.
        if (abs(latest->amountMinor) < kMaterialLineMinor) continue;
        PriceAlert alert;
        alert.history = history;
        alert.changeRatio = rise.numerator.convert_to<double>() / rise.denominator.convert_to<double>();
        alert.confidence = priceConfidence(history);
        // The item's list includes this history itself, hence the supplier test.
        for (const qsizetype i : byItem.value(history.stockItemId)) {
            if (histories[i].supplierLedgerId != history.supplierLedgerId) alert.alternatives.push_back(histories[i]);
        }
        raised.push_back({std::move(alert), rise});
    }
    // Equal rises keep the order of priceHistory, which makes the result repeatable.
    std::stable_sort(raised.begin(), raised.end(), [](const Raised& a, const Raised& b) { return greater(a.rise, b.rise); });
    QList<PriceAlert> alerts;
    alerts.reserve(static_cast<qsizetype>(raised.size()));
    for (Raised& r : raised) alerts.push_back(std::move(r.alert));
    return alerts;
}

// Judges only the purchases before the latest, by their number and by whether their rates differ.
// Rates of 100, 100, 105 and then 120 give three earlier purchases ranging from 100 to 105, so
// both checks pass and neither message is set.
DataConfidence SupplierIntelligence::priceConfidence(const SupplierItemPrice& history) {
    const int earlier = history.purchaseCount() - 1;
    const qsizetype skip = history.latestIndex();
    std::optional<BigInt> lowest;
    std::optional<BigInt> highest;
    for (qsizetype i = 0; i < history.observations.size(); ++i) {
        if (i == skip) continue;
        const BigInt& rate = history.observations[i].rateMinor;
        if (!lowest || rate < *lowest) lowest = rate;
        if (!highest || rate > *highest) highest = rate;
    }
    // A single earlier purchase, or none, counts as identical rates.
    const bool varied = lowest && *lowest != *highest;
    const bool enoughEarlier = earlier >= 3;
    std::optional<EngineMessage> fewMessage;
    if (!enoughEarlier) {
        // Exactly two purchases mean one earlier one, which has its own message without a count;
        // three purchases report a count of 2.
        fewMessage = history.purchaseCount() == 2
                         ? EngineMessage{EngineMessageCode::singleEarlierPurchase, {}}
                         : EngineMessage{EngineMessageCode::fewEarlierPurchases, {{QStringLiteral("count"), std::int64_t{earlier}}}};
    }
    std::optional<EngineMessage> variedMessage;
    if (!varied) variedMessage = EngineMessage{EngineMessageCode::identicalEarlierRates, {}};
    return DataConfidence::from({{QStringLiteral("prior_purchases"), fewMessage, enoughEarlier, 2},
                                 {QStringLiteral("rate_variation"), variedMessage, varied, 1}});
}
