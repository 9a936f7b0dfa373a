/*
 * Derives balances, totals and the first shortfall from a forecast's opening cash and its lines.
 * The lines are not stored by date, so the sums scan them all against an end moment, while the
 * shortfall search first sorts them. Nothing is cached: each call works from the current lines.
 */
#include "data/intelligence/cash_forecast.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The lines with their instants taken once, earliest first; equal dates keep the engine's order.
std::vector<std::pair<std::int64_t, const ForecastLine*>> byDate(const QList<ForecastLine>& lines) {
    // Holds pointers into the caller's list, so they are valid only while that list is left
    // unchanged.
    std::vector<std::pair<std::int64_t, const ForecastLine*>> sorted;
    sorted.reserve(static_cast<std::size_t>(lines.size()));
    for (const ForecastLine& line : lines) sorted.emplace_back(line.date.toMSecsSinceEpoch(), &line);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return sorted;
}

}  // namespace

BigInt CashForecast::closingAt(std::int64_t days) const {
    const std::int64_t end = dayAfter(days).toMSecsSinceEpoch();
    BigInt balance = openingCashMinor;
    for (const ForecastLine& line : lines) {
        if (line.date.toMSecsSinceEpoch() <= end) balance += line.amountMinor;
    }
    return balance;
}

BigInt CashForecast::inflowsWithin() const {
    const std::int64_t end = horizonEnd().toMSecsSinceEpoch();
    BigInt sum = 0;
    for (const ForecastLine& line : lines) {
        if (line.isInflow() && line.date.toMSecsSinceEpoch() <= end) sum += line.amountMinor;
    }
    return sum;
}

// Shares its end moment with inflowsWithin and takes exactly the lines that one leaves out, so
// opening cash plus both sums equals closingAt(horizonDays).
BigInt CashForecast::outflowsWithin() const {
    const std::int64_t end = horizonEnd().toMSecsSinceEpoch();
    BigInt sum = 0;
    for (const ForecastLine& line : lines) {
        if (!line.isInflow() && line.date.toMSecsSinceEpoch() <= end) sum += line.amountMinor;
    }
    return sum;
}

std::optional<CashShortfall> CashForecast::shortfall(const BigInt& thresholdMinor) const {
    const auto sorted = byDate(lines);
    const std::int64_t end = horizonEnd().toMSecsSinceEpoch();
    BigInt balance = openingCashMinor;
    for (const auto& [moment, line] : sorted) {
        // The lines are in date order, so nothing after this one can lie within the horizon
        // either.
        if (moment > end) return std::nullopt;
        balance += line->amountMinor;
        // A balance equal to the threshold is not a shortfall. Opening 100 with threshold 50, then
        // +20 and −80, gives 120 and 40, so the second movement is reported.
        if (balance >= thresholdMinor) continue;

        // Every movement up to that day, the later ones of the same moment included.
        std::vector<const ForecastLine*> upToThen;
        for (const auto& [otherMoment, other] : sorted) {
            if (otherMoment <= moment) upToThen.push_back(other);
        }
        // Sorting by size keeps date order among equal amounts, because the sort is stable.
        std::stable_sort(upToThen.begin(), upToThen.end(),
                         [](const ForecastLine* a, const ForecastLine* b) { return abs(a->amountMinor) > abs(b->amountMinor); });
        QList<ForecastLine> largest;
        for (std::size_t i = 0; i < upToThen.size() && i < 5; ++i) largest << *upToThen[i];
        return CashShortfall{line->date, balance, thresholdMinor, std::move(largest)};
    }
    return std::nullopt;
}
