/*
 * Checks the payment score computed from a customer's settled bills, with its confidence and its
 * trend. The history helper turns a list of lateness values into bills, which go to
 * CustomerPaymentScore::fromHistory or trendFor without any database. The tables cover rounding,
 * the bill counts at which confidence changes and the exact trend limit. The remaining tests cover
 * undated bills, histories that give no score, and the reason reported for each.
 */
#include "data/intelligence/customer_payment_score.h"

#include <gtest/gtest.h>

#include <QDate>

#include <optional>
#include <vector>

namespace {

QDateTime settled(int day) { return QDateTime(QDate(2025, 1, 1).addDays(day), QTime(12, 0)); }

// Bills settled on consecutive days, late by the given days (none: no due date).
QList<SettledBill> history(const std::vector<std::optional<std::int64_t>>& lateness, int partialCount = 0) {
    QList<SettledBill> bills;
    int day = 0;
    // The counter falls with every bill, so the first partialCount bills get the partial flag and
    // the later ones don't: history({30, 30, 30, 30}, 4) marks all four, history({1}) none. The
    // rising day gives each bill its own settlement date, which the trend depends on.
    for (const auto& late : lateness) bills << SettledBill{settled(day++), late, partialCount-- > 0};
    return bills;
}

struct ScoreCase {
    const char* name;
    QList<SettledBill> bills;
    std::optional<int> score;
    ConfidenceLevel level;
};

// The lateness part fits 35 × (60 − days) / 60, rounded: 30 days give 17.5, so 18, and 11 days
// give 28.6, so 29. Confidence falls with few bills and with undated ones, and the two add up: two
// bills with one undated reach low, while either cause alone stays at medium.
TEST(CustomerPaymentScoreTest, ScoresAndConfidenceFollowTheFourParts) {
    const std::vector<ScoreCase> cases = {
        {"one bill ten days early", history({-10}), 100, ConfidenceLevel::medium},
        // 0 on time + 18 (17.5 away from zero) + 5 consistency + 0 single payment.
        {"four bills thirty days late in two payments", history({30, 30, 30, 30}, 4), 23, ConfidenceLevel::medium},
        // 0 + 34 + 15 + 0: the score at which a customer counts as paying badly.
        {"one day late in two payments", history({1}, 1), 49, ConfidenceLevel::medium},
        // 0 + 29 + 11 + 10.
        {"eleven days late in one payment", history({11}), 50, ConfidenceLevel::medium},
        {"sixty days late or more earns nothing for lateness", history({60, 90}), 10, ConfidenceLevel::medium},
        {"six dated bills on time", history({0, 0, -1, 0, -3, 0}), 100, ConfidenceLevel::high},
        {"three to five bills lower confidence by one", history({0, 0, 0}), 100, ConfidenceLevel::medium},
        {"two bills, one undated", history({0, std::nullopt}), 100, ConfidenceLevel::low},
        {"six bills, one undated", history({0, 0, 0, 0, 0, std::nullopt}), 100, ConfidenceLevel::medium},
    };
    for (const auto& c : cases) {
        const auto result = CustomerPaymentScore::fromHistory(c.bills);
        EXPECT_EQ(result.paymentScore, c.score) << c.name;
        EXPECT_EQ(result.confidence.level(), c.level) << c.name;
    }
}

TEST(CustomerPaymentScoreTest, UndatedBillsCountOnlyForSinglePaymentAndConfidence) {
    // Lateness from the dated bill alone (20 days: P 0, A 20, M 20); one partial bill among three.
    const auto result = CustomerPaymentScore::fromHistory(history({std::nullopt, 20, std::nullopt}, 1));
    // The undated first bill is the partial one, yet it lowers the last part: two of three bills
    // paid at once give 10 × 2/3 = 6.7, so 7.
    EXPECT_EQ(result.paymentScore, 0 + 23 + 8 + 7);
    EXPECT_EQ(result.averageDaysLate, 20.0);
    EXPECT_EQ(result.onTimeShare, 0.0);
    const auto concerns = result.confidence.concerns();
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(concerns.size(), 2);
    EXPECT_EQ(concerns[0].message, (EngineMessage{EngineMessageCode::fewSettledBills, {{"count", std::int64_t{3}}, {"needed", std::int64_t{6}}}}));
    EXPECT_EQ(concerns[1].message,
              (EngineMessage{EngineMessageCode::someSettledBillsUndated, {{"undated", std::int64_t{2}}, {"total", std::int64_t{3}}}}));
}

TEST(CustomerPaymentScoreTest, NothingToScoreGivesNoScoreAndTheReason) {
    const auto empty = CustomerPaymentScore::fromHistory({});
    EXPECT_FALSE(empty.paymentScore);
    EXPECT_EQ(empty.trend, PaymentTrend::unknown);
    EXPECT_EQ(empty.confidence, DataConfidence::insufficient({EngineMessageCode::noSettledBills, {}}));

    const auto undated = CustomerPaymentScore::fromHistory(history({std::nullopt, std::nullopt}));
    EXPECT_FALSE(undated.paymentScore);
    EXPECT_FALSE(undated.averageDaysLate);
    EXPECT_FALSE(undated.onTimeShare);
    EXPECT_EQ(undated.confidence,
              DataConfidence::insufficient({EngineMessageCode::settledBillsWithoutDueDates, {{"count", std::int64_t{2}}}}));
}

// Fewer than six dated bills give no trend. The 99s and −50s in the middle would swamp the result
// if they were counted, so they show that just the outer thirds matter.
TEST(CustomerPaymentScoreTest, TrendComparesTheLatestThirdWithTheFirstThird) {
    struct TrendCase {
        const char* name;
        QList<SettledBill> bills;
        PaymentTrend trend;
    };
    // Seven dated bills: the two earliest against the two latest settlements.
    const std::vector<TrendCase> cases = {
        {"five dated bills are too few", history({0, 0, 0, 30, 30}), PaymentTrend::unknown},
        {"a difference of exactly 5 days is stable", history({0, 0, 99, 99, 99, 5, 5}), PaymentTrend::stable},
        {"5.5 days later is deteriorating", history({0, 0, -50, -50, -50, 5, 6}), PaymentTrend::deteriorating},
        {"5.5 days earlier is improving", history({5, 6, 0, 0, 0, 0, 0}), PaymentTrend::improving},
        {"undated bills do not make up the six", history({0, std::nullopt, 0, 0, 0, 30}), PaymentTrend::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomerPaymentScore::trendFor(c.bills), c.trend) << c.name;

    // The order is by settlement date, not the order given.
    QList<SettledBill> shuffled = history({0, 0, 0, 0, 10, 10});
    // Taken in list order, both outer pairs would now hold 10 and 0, average 5 each, and look
    // stable. By date they are 0, 0 against 10, 10.
    std::swap(shuffled[0], shuffled[5]);
    EXPECT_EQ(CustomerPaymentScore::trendFor(shuffled), PaymentTrend::deteriorating);
}

}  // namespace
