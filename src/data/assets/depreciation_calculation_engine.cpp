/*
 * Works out accumulated depreciation and book value in minor units. `calculate` settles the end
 * moment and hands it to one of two methods: straight line takes a share of cost less salvage by
 * days elapsed, while written-down value charges a percentage of what is left, year by year. The
 * arithmetic runs in doubles and is rounded once at the end, and the second figure is then
 * subtracted from the cost so the pair adds up exactly.
 */
#include "data/assets/depreciation_calculation_engine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// The rounded amount must fit a `long long`.
BigInt roundedMinor(double amount) { return BigInt(static_cast<long long>(std::round(amount))); }

DepreciationResult nothingAccrued(const FixedAsset& asset) { return {BigInt(0), asset.acquisitionCostMinor}; }

DepreciationResult straightLine(const FixedAsset& asset, const QDateTime& asOf) {
    const BigInt depreciable = asset.acquisitionCostMinor - asset.salvageValueMinor;
    // The check on the life also keeps the division below from dividing by zero.
    if (depreciable <= 0 || !asset.usefulLifeYears || *asset.usefulLifeYears <= 0) return nothingAccrued(asset);
    const std::int64_t days = DepreciationCalculationEngine::wholeDays(asset.acquisitionDate, asOf);
    const std::int64_t lifeDays = *asset.usefulLifeYears * 365;
    // Capped at 1 once the life is over. With cost 100000, salvage 10000 and five years (1825
    // days), 365 days give 0.2, so 18000 is accumulated and 82000 is left.
    const double fraction = days < lifeDays ? static_cast<double>(days) / static_cast<double>(lifeDays) : 1.0;
    BigInt accumulated = roundedMinor(depreciable.convert_to<double>() * fraction);
    // A large amount can round upwards on its way through a double; the cap keeps the book value
    // from dropping below salvage.
    if (accumulated > depreciable) accumulated = depreciable;
    return {accumulated, asset.acquisitionCostMinor - accumulated};
}

DepreciationResult writtenDownValue(const FixedAsset& asset, const QDateTime& asOf) {
    const double rate = asset.depreciationRatePercent.value_or(0.0) / 100.0;
    // A salvage value at or above the cost leaves nothing to depreciate; the floor would otherwise
    // raise the book value above the cost and make the accumulated figure negative.
    if (rate <= 0 || asset.salvageValueMinor >= asset.acquisitionCostMinor) return nothingAccrued(asset);
    double value = asset.acquisitionCostMinor.convert_to<double>();
    const double floor = asset.salvageValueMinor.convert_to<double>();
    QDateTime periodStart = asset.acquisitionDate;
    while (value > floor) {
        const QDateTime next = DepreciationCalculationEngine::nextAnniversary(periodStart);
        // The charge is limited to what is left above the floor, so the last one lands on it and
        // ends the loop.
        const double charge = std::min(rate * value, value - floor);
        // Only an unfinished year is shared out by days; on the anniversary itself the full charge
        // applies. At 20 percent, 100000 falls to 80000 after one year, and halfway through the
        // second to 80000 - 16000 * 0.5 = 72000.
        if (asOf < next) {
            const std::int64_t periodDays = DepreciationCalculationEngine::wholeDays(periodStart, next);
            const std::int64_t elapsed = DepreciationCalculationEngine::wholeDays(periodStart, asOf);
            const double share =
                periodDays > 0 ? std::clamp(static_cast<double>(elapsed) / static_cast<double>(periodDays), 0.0, 1.0) : 0.0;
            value -= charge * share;
            break;
        }
        value -= charge;
        periodStart = next;
    }
    value = std::max(value, floor);
    const BigInt bookValue = roundedMinor(value);
    return {asset.acquisitionCostMinor - bookValue, bookValue};
}

}  // namespace

std::int64_t DepreciationCalculationEngine::wholeDays(const QDateTime& from, const QDateTime& to) {
    return from.msecsTo(to) / kMillisecondsPerDay;
}

QDateTime DepreciationCalculationEngine::nextAnniversary(const QDateTime& periodStart) {
    const QDate start = periodStart.date();
    QDate next(start.year() + 1, start.month(), start.day());
    // A valid start fails here only on 29 February, so the next month is March.
    if (!next.isValid()) next = QDate(start.year() + 1, start.month() + 1, 1);
    // The time of day is dropped, so an asset acquired in the afternoon has a first period some
    // hours short of a year.
    return QDateTime(next, QTime(0, 0));
}

DepreciationResult DepreciationCalculationEngine::calculate(const FixedAsset& asset, const QDateTime& asOf) {
    if (!(asOf > asset.acquisitionDate)) return nothingAccrued(asset);
    QDateTime until = asOf;
    // Depreciation stops at disposal, so later moments give the same figures; a disposal at or
    // before acquisition accrues nothing.
    if (asset.disposalDate && *asset.disposalDate < until) until = *asset.disposalDate;
    if (!(until > asset.acquisitionDate)) return nothingAccrued(asset);
    switch (asset.depreciationMethod) {
    case DepreciationMethod::straightLine: return straightLine(asset, until);
    case DepreciationMethod::writtenDownValue: return writtenDownValue(asset, until);
    }
    return nothingAccrued(asset);
}
