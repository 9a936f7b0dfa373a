#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/data_confidence.h"
#include "data/intelligence/engine_message.h"
#include "data/intelligence/source_reference.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// When customers are assumed to pay: on the due date, as late as they have on average, or as
// late as their worst recorded payment.
enum class ForecastScenario { optimistic, expected, conservative };

template <>
struct EnumTraits<ForecastScenario> {
    static constexpr std::string_view typeName = "ForecastScenario";
    static constexpr auto names = std::to_array<std::string_view>({"optimistic", "expected", "conservative"});
};

// One projected movement of cash: money in positive, money out negative.
struct ForecastLine {
    QDateTime date;
    BigInt amountMinor;
    QString label;  // the counterparty's or the recurring template's name
    SourceReference source;
    // The date comes from payment behaviour rather than a fixed due date.
    bool timingEstimated = false;

    bool operator==(const ForecastLine&) const = default;

    // A line of zero counts as money out.
    bool isInflow() const { return amountMinor > 0; }
};

// The first movement that takes the projected balance below a floor.
struct CashShortfall {
    QDateTime date;
    BigInt projectedBalanceMinor;  // just after that movement
    BigInt thresholdMinor;
    // The movements dated on or before `date`, largest absolute amount first, at most five.
    QList<ForecastLine> largestMovements;

    bool operator==(const CashShortfall&) const = default;
};

// The cash of the company now and its movements over the next 90 days, for one scenario.
struct CashForecast {
    static constexpr std::int64_t horizonDays = 90;

    ForecastScenario scenario = ForecastScenario::expected;
    QDateTime asOf;
    BigInt openingCashMinor;
    QList<ForecastLine> lines;  // in the order they were made, not by date
    DataConfidence confidence;
    QList<EngineMessage> assumptions;

    bool operator==(const CashForecast&) const = default;

    // `asOf` plus the given number of 24-hour days.
    QDateTime dayAfter(std::int64_t days) const { return asOf.addSecs(days * 86400); }
    QDateTime horizonEnd() const { return dayAfter(horizonDays); }

    // The opening cash plus every line dated no later than `days` days after `asOf`; a line
    // exactly at that moment counts.
    BigInt closingAt(std::int64_t days) const;
    // The money in and out (zero or negative) of the lines within the horizon.
    BigInt inflowsWithin() const;
    BigInt outflowsWithin() const;
    // Walking the lines by date within the horizon, the first one after which the balance is
    // below `thresholdMinor`; an opening balance already below it is not itself a shortfall.
    std::optional<CashShortfall> shortfall(const BigInt& thresholdMinor) const;
};
