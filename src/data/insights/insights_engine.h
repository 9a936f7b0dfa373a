#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/insights/insight.h"
#include "data/insights/insight_rule.h"

#include <memory>
#include <vector>

class AppDatabase;

// Runs the rules an operator's role may see and joins their alerts in the feed's fixed order. It
// only reads the books. Amounts in the alerts are whole major units of the base currency.
class InsightsEngine {
public:
    // The rules in feed order: cash running dry, unusual amounts, quiet debtors, possible
    // duplicates, stock running out, stock at its reorder level, workflow overrides.
    static const std::vector<std::unique_ptr<InsightRule>>& rules();

    // A rule the role may not see is not evaluated at all. Every allowed rule is evaluated in one
    // job on the database's worker, so they all read the same books; when one fails, the others
    // still finish and then the first failure is thrown: no partial feed is returned.
    static std::vector<Insight> evaluateAll(AppDatabase& db, OperatorRole role, const InsightMoment& moment);

    // A minor-unit amount as whole major units of a currency of `decimalPlaces`, halves away from
    // zero, without grouping: 123456 with two places is "1235".
    static QString wholeMajorUnits(const BigInt& minor, std::int64_t decimalPlaces);
    // The base currency's decimal places: the flagged base currency, else the first; 2 without any.
    static std::int64_t baseDecimalPlaces(AppDatabase& db);
};
