#pragma once

#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/intelligence/financial_metric.h"

#include <QDateTime>

#include <optional>
#include <vector>

class AppDatabase;

// The six headline figures of the company: cash and bank, receivables and payables with their
// overdue parts, and net profit; each with the records behind it, its confidence and how it was
// worked out. Every call reads the books afresh and writes nothing; each first checks the role's
// capability and throws IntelligenceAccessDenied without it.
class FinancialMetricsEngine {
public:
    // The clock gives "now": the day bills are aged to and the date each figure is as at.
    explicit FinancialMetricsEngine(AppDatabase& db, Clock clock = systemClock());

    // In the order cash_position, receivables, overdue_receivables, payables, overdue_payables,
    // net_profit; a figure the role may not see is left out (a viewer gets five).
    std::vector<FinancialMetric> headlines(OperatorRole role) const;

    // The closing balance of every cash or bank ledger up to `asOf` (now when absent).
    FinancialMetric cashPosition(OperatorRole role, const std::optional<QDateTime>& asOf = std::nullopt) const;
    FinancialMetric receivables(OperatorRole role) const;
    FinancialMetric overdueReceivables(OperatorRole role) const;
    // Negative: what suppliers are owed is a credit.
    FinancialMetric payables(OperatorRole role) const;
    FinancialMetric overduePayables(OperatorRole role) const;
    FinancialMetric netProfit(OperatorRole role) const;

private:
    FinancialMetric openBills(OperatorRole role, const QString& key, LedgerNature nature, bool overdueOnly) const;
    ConfidenceFactor billWiseCoverage(LedgerNature nature) const;

    AppDatabase& db_;
    Clock clock_;
};
