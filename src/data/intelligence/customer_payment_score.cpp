/*
 * Scores a customer's settled bills, with a confidence level and a trend beside the score.
 * Lateness is taken only from bills with a due date, while the partial-payment share and the
 * confidence also count the undated ones. An empty history, or one without due dates, returns
 * early with no score, which also keeps the later divisions away from zero.
 */
#include "data/intelligence/customer_payment_score.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The share of `full` points earned: all of it at or below `best`, none at or beyond `worst`.
double sliding(double value, double worst) {
    if (value <= 0) return 1;
    if (value >= worst) return 0;
    // An average of 15 days against a worst of 60 keeps 0.75 of the points.
    return 1 - value / worst;
}

int points(double value) { return static_cast<int>(std::round(value)); }

QList<std::int64_t> lateness(const QList<SettledBill>& bills) {
    QList<std::int64_t> days;
    for (const SettledBill& bill : bills) {
        if (bill.daysLate) days << *bill.daysLate;
    }
    return days;
}

// The range must not be empty, since the sum is divided by its length.
double mean(QList<std::int64_t>::const_iterator first, QList<std::int64_t>::const_iterator last) {
    const double sum = std::accumulate(first, last, 0.0, [](double total, std::int64_t v) { return total + static_cast<double>(v); });
    return sum / static_cast<double>(std::distance(first, last));
}

}  // namespace

CustomerPaymentScore CustomerPaymentScore::fromHistory(const QList<SettledBill>& history) {
    if (history.isEmpty()) {
        return {std::nullopt, DataConfidence::insufficient({EngineMessageCode::noSettledBills, {}}), PaymentTrend::unknown,
                std::nullopt, std::nullopt};
    }
    QList<std::int64_t> late = lateness(history);
    // The median needs ascending order; the other figures do not depend on it.
    std::sort(late.begin(), late.end());
    const auto total = static_cast<int>(history.size());
    const auto dated = static_cast<int>(late.size());
    if (dated == 0) {
        return {std::nullopt,
                DataConfidence::insufficient({EngineMessageCode::settledBillsWithoutDueDates, {{"count", std::int64_t{total}}}}),
                PaymentTrend::unknown, std::nullopt, std::nullopt};
    }

    const double average = mean(late.cbegin(), late.cend());
    const double middle = median(late);
    const auto onTime = std::count_if(late.cbegin(), late.cend(), [](std::int64_t days) { return days <= 0; });
    const double onTimeShare = static_cast<double>(onTime) / dated;
    const auto partial = std::count_if(history.cbegin(), history.cend(), [](const SettledBill& b) { return b.partial; });

    // The weights 40, 35, 15 and 10 add up to 100. With ten dated bills, half on time, an average
    // of 12 days late, a median of 9 and two partial, the score is 20 + 28 + 12 + 8 = 68.
    const int sum = points(onTimeShare * 40) + points(35 * sliding(average, 60)) + points(15 * sliding(middle, 45)) +
                    points(10 * (1 - static_cast<double>(partial) / total));
    return {std::clamp(sum, 0, 100), confidenceFor(total, dated), trendFor(history), average, onTimeShare};
}

PaymentTrend CustomerPaymentScore::trendFor(const QList<SettledBill>& history) {
    QList<SettledBill> dated;
    std::copy_if(history.cbegin(), history.cend(), std::back_inserter(dated), [](const SettledBill& b) { return b.daysLate.has_value(); });
    // Six dated bills put at least two in each third that is compared.
    if (dated.size() < 6) return PaymentTrend::unknown;
    // Lateness must follow settlement order here, unlike the sorting by size used for the median.
    std::stable_sort(dated.begin(), dated.end(), [](const SettledBill& a, const SettledBill& b) { return a.settledOn < b.settledOn; });
    const QList<std::int64_t> late = lateness(dated);
    // Eight bills give k = 2, so the middle four are ignored. If the first two average 3 days late
    // and the last two 10, the difference of 7 means deteriorating; exactly 5 either way is still
    // stable.
    const auto k = late.size() / 3;
    const double difference = mean(late.cend() - k, late.cend()) - mean(late.cbegin(), late.cbegin() + k);
    if (difference > 5) return PaymentTrend::deteriorating;
    if (difference >= -5) return PaymentTrend::stable;
    return PaymentTrend::improving;
}

DataConfidence CustomerPaymentScore::confidenceFor(int total, int dated) {
    ConfidenceFactor count{QStringLiteral("settled_bill_count"), std::nullopt, true, 2};
    if (total < dependableBillCount) {
        count.met = false;
        // Two bills, one of them undated, reach an unmet weight of 3 and low confidence; four
        // bills, one undated, reach 2 and stay at medium.
        count.weight = total < 3 ? 2 : 1;
        count.message = EngineMessage{EngineMessageCode::fewSettledBills,
                                      {{"count", std::int64_t{total}}, {"needed", std::int64_t{dependableBillCount}}}};
    }
    ConfidenceFactor dueDates{QStringLiteral("due_dates_present"), std::nullopt, true, 1};
    if (dated != total) {
        dueDates.met = false;
        dueDates.message = EngineMessage{EngineMessageCode::someSettledBillsUndated,
                                         {{"undated", std::int64_t{total - dated}}, {"total", std::int64_t{total}}}};
    }
    return DataConfidence::from({count, dueDates});
}

// The list must be sorted and not empty, because an even count reads the two middle elements.
double CustomerPaymentScore::median(const QList<std::int64_t>& ascending) {
    const auto n = ascending.size();
    if (n % 2 == 1) return static_cast<double>(ascending[n / 2]);
    return (static_cast<double>(ascending[n / 2 - 1]) + static_cast<double>(ascending[n / 2])) / 2;
}
