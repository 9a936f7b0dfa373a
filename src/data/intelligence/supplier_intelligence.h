#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/intelligence/data_confidence.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;

// One stock line of a posted purchase.
struct PurchaseObservation {
    QDateTime date;        // the voucher's date
    BigInt quantityMinor;  // signed as stored, never zero
    BigInt rateMinor;
    BigInt amountMinor;

    bool operator==(const PurchaseObservation&) const = default;
};

// What one supplier has charged for one stock item, oldest purchase first. The figures below are
// worked out on every read: a history is one supplier's purchases of one item, so it stays small.
struct SupplierItemPrice {
    std::int64_t supplierLedgerId = 0;
    QString supplierName;  // "#" and the id when the ledger is gone
    std::int64_t stockItemId = 0;
    QString stockItemName;  // "#" and the id when the item is gone
    QList<PurchaseObservation> observations;

    bool operator==(const SupplierItemPrice&) const = default;

    int purchaseCount() const { return static_cast<int>(observations.size()); }
    BigInt totalQuantityMinor() const;
    // Σ rate × |quantity| over the observations: with the total quantity, the exact weighted average.
    BigInt rateQuantitySumMinor() const;
    // None without quantity.
    std::optional<double> weightedAverageRate() const;
    // The weighted average in whole minor units, halves away from zero; none without quantity.
    std::optional<BigInt> roundedWeightedAverageRate() const;
    // The purchase with the latest date; of several on that date, the last in the list.
    std::optional<PurchaseObservation> latest() const;
    // The weighted average over every purchase but `latest` (others of its date stay in); none
    // with fewer than two purchases or when those others carry no quantity.
    std::optional<double> priorWeightedAverageRate() const;
    std::optional<BigInt> roundedPriorWeightedAverageRate() const;
    std::optional<BigInt> maximumRateMinor() const;
    std::optional<BigInt> minimumRateMinor() const;

    // The index of `latest` in the list, or -1.
    qsizetype latestIndex() const;
    // Σ |quantity| and Σ rate × |quantity| over every purchase but `latest`.
    std::pair<BigInt, BigInt> priorSums() const;
};

// A supplier's latest price for an item that rose materially above what that supplier charged
// before, with the other suppliers who have sold the item.
struct PriceAlert {
    SupplierItemPrice history;
    double changeRatio = 0;  // 0.125: the latest rate is 12.5 % above the earlier average
    DataConfidence confidence = DataConfidence::from({});
    QList<SupplierItemPrice> alternatives;  // the same item from the other suppliers

    bool operator==(const PriceAlert&) const = default;

    // The rise in hundredths of a percent, worked out exactly from the rates and quantities and
    // rounded halves away from zero: 1000 is +10.00 %.
    BigInt changeHundredthsOfPercent() const;
    // The other supplier with the lowest weighted average rate (the first of equals); it may be
    // dearer than this one. None when no other supplier's average is known.
    std::optional<SupplierItemPrice> cheapestAlternative() const;
};

// Purchase prices per supplier and stock item from the posted purchase vouchers of the open
// company file, and the alerts on prices that rose. Reads only; both operations need the
// counterparty-risk capability and refuse before reading anything without it.
class SupplierIntelligence {
public:
    explicit SupplierIntelligence(AppDatabase& db) : db_(db) {}

    // One history per pair of party ledger and stock item, in the order each pair is first met;
    // purchases without a party ledger and lines of zero quantity are left out.
    QList<SupplierItemPrice> priceHistory(OperatorRole role) const;
    // The histories whose latest rate is at least 10 % above their earlier weighted average,
    // on a latest line worth at least 100.00 (10000 minor units), largest rise first.
    QList<PriceAlert> priceAlerts(OperatorRole role) const;

    static DataConfidence priceConfidence(const SupplierItemPrice& history);

    // The smallest latest line, in minor units, that can raise an alert.
    static constexpr std::int64_t kMaterialLineMinor = 10000;

private:
    AppDatabase& db_;
};
