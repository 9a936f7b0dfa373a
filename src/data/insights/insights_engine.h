#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/insights/insight.h"
#include "data/intelligence/financial_capability.h"

#include <QDateTime>

#include <memory>
#include <vector>

class AppDatabase;

// One source of dashboard alerts. A rule keeps no state: every evaluation reads the books afresh,
// measuring its windows back from `now`.
class InsightRule {
public:
    virtual ~InsightRule() = default;
    // What an operator must be allowed to see this rule's alerts.
    virtual FinancialCapability capability() const = 0;
    virtual std::vector<Insight> evaluate(AppDatabase& db, const QDateTime& now) const = 0;
};

// Customers who still owe money and have gone quiet: ledgers under an asset group with a balance
// above zero, kept bill-wise or known as a party (a tax profile, or the party of a posted sale),
// that are not cash or bank and have had no posted voucher for 45 days. At most five, by ledger
// name from the end of the alphabet, each offering a reminder draft.
class CollectionsAssistantRule : public InsightRule {
public:
    static constexpr int kQuietDays = 45;
    static constexpr std::size_t kLimit = 5;

    FinancialCapability capability() const override { return FinancialCapability::positions; }
    std::vector<Insight> evaluate(AppDatabase& db, const QDateTime& now) const override;
};

// Runs the rules an operator's role may see, in the feed's fixed order, and joins their alerts.
// It only reads the books. Amounts in the alerts are whole major units of the base currency.
class InsightsEngine {
public:
    // The rules in feed order.
    static const std::vector<std::unique_ptr<InsightRule>>& rules();
    // A rule the role may not see is not evaluated at all; a failing rule fails the whole feed.
    static std::vector<Insight> evaluateAll(AppDatabase& db, OperatorRole role, const QDateTime& now);

    // A minor-unit amount as whole major units of a currency of `decimalPlaces`, halves away from
    // zero, without grouping: 123456 with two places is "1235".
    static QString wholeMajorUnits(const BigInt& minor, std::int64_t decimalPlaces);
    // The base currency's decimal places: the flagged base currency, else the first; 2 without any.
    static std::int64_t baseDecimalPlaces(AppDatabase& db);
};
