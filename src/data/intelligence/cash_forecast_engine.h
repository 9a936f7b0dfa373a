#pragma once

#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/intelligence/cash_forecast.h"
#include "data/intelligence/customer_payment_score.h"
#include "data/repositories/outstanding_bill.h"

#include <QList>

#include <cstdint>
#include <utility>
#include <vector>

class AppDatabase;

// Projects the company's cash over the next 90 days from what the books already hold: today's
// cash and bank, open customer bills timed by how each customer pays, open supplier bills on
// their due dates, party balances not carried by bills, and the active recurring templates that
// move cash. Uninvoiced orders are left out. It reads only; each call reads the books afresh.
class CashForecastEngine {
public:
    explicit CashForecastEngine(AppDatabase& db, Clock clock = systemClock());

    // Needs the forecasting capability: a viewer gets IntelligenceAccessDenied before anything is read.
    CashForecast forecast(OperatorRole role, ForecastScenario scenario) const;

    // The days a customer is assumed to pay after the due date: none when optimistic; the
    // average lateness rounded up when expected; the worst lateness, or 30 without any, when
    // conservative; the last two held to 0..365.
    static std::int64_t delayFor(ForecastScenario scenario, const QList<SettledBill>& history);

    // The bills of the given sign (+1 customers, −1 suppliers) still due once the credit and the
    // bills of the other sign are spent on them, oldest first; each with what remains, above zero.
    static std::vector<std::pair<OutstandingBill, BigInt>> stillDue(const std::vector<OutstandingBill>& bills, BigInt creditMinor,
                                                                    int sign);

private:
    AppDatabase& db_;
    Clock clock_;
};
