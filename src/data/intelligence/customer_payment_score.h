#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/intelligence/data_confidence.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// One fully settled customer bill.
struct SettledBill {
    QDateTime settledOn;                  // the date of the payment that settled it
    std::optional<std::int64_t> daysLate;  // from the due date to settledOn, negative when early; none without a due date
    bool partial = false;                  // settled by more than one payment

    bool operator==(const SettledBill&) const = default;
};

enum class PaymentTrend { improving, stable, deteriorating, unknown };

template <>
struct EnumTraits<PaymentTrend> {
    static constexpr std::string_view typeName = "PaymentTrend";
    static constexpr auto names = std::to_array<std::string_view>({"improving", "stable", "deteriorating", "unknown"});
};

// How well a customer pays, from their settled bills: a score of 0 to 100 made of on-time share,
// average lateness, typical (median) lateness and single-payment settlement.
struct CustomerPaymentScore {
    // Settled bills of fewer than this make a score that is not yet dependable.
    static constexpr int dependableBillCount = 6;

    std::optional<int> paymentScore;  // none when there is nothing to score
    DataConfidence confidence;
    PaymentTrend trend = PaymentTrend::unknown;
    std::optional<double> averageDaysLate;
    std::optional<double> onTimeShare;  // 0 to 1

    bool operator==(const CustomerPaymentScore&) const = default;

    // The history may come in any order.
    static CustomerPaymentScore fromHistory(const QList<SettledBill>& history);
    // Whether the latest third of the dated settlements runs later or earlier than the first third.
    static PaymentTrend trendFor(const QList<SettledBill>& history);

private:
    static DataConfidence confidenceFor(int total, int dated);
    static double median(const QList<std::int64_t>& ascending);
};
