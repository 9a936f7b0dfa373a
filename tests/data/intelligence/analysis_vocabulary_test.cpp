/*
 * Pins down the value types that the analysis code shares: equality and hashing of messages, the
 * text forms of enums and source references, and how a metric ranks and describes its sources.
 * Values are built in memory, so no database is needed. The expected texts are compared whole, so
 * a change of wording, order or number format in a `toString` shows up here.
 */
#include "data/intelligence/cash_forecast.h"
#include "data/intelligence/customer_payment_score.h"
#include "data/intelligence/financial_capability.h"
#include "data/intelligence/financial_metric.h"
#include "data/intelligence/pulse_score.h"

#include <gtest/gtest.h>

#include <QSet>

#include <unordered_set>

namespace {

using Code = EngineMessageCode;

// Inserts the same two arguments in either order, so a hash or comparison that depended on
// insertion order would tell the two results apart.
EngineMessage trackedOfTotal(bool trackedFirst) {
    EngineMessage message{Code::someCustomerLedgersTrackBills, {}};
    if (trackedFirst) {
        message.args.emplace(QStringLiteral("tracked"), std::int64_t{3});
        message.args.emplace(QStringLiteral("total"), std::int64_t{5});
    } else {
        message.args.emplace(QStringLiteral("total"), std::int64_t{5});
        message.args.emplace(QStringLiteral("tracked"), std::int64_t{3});
    }
    return message;
}

TEST(EngineMessageHashTest, EqualMessagesHashAlikeWhateverTheOrderOfTheirArguments) {
    const EngineMessage a = trackedOfTotal(true);
    const EngineMessage b = trackedOfTotal(false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<EngineMessage>{}(a), std::hash<EngineMessage>{}(b));

    // One argument more than `a`. Inequality is checked from both sides, because a comparison that
    // only looked up the left side's arguments in the right would pass one way and fail the other.
    EngineMessage extra = a;
    extra.args.emplace(QStringLiteral("count"), std::int64_t{1});
    EXPECT_NE(a, extra);
    EXPECT_NE(extra, a);

    // Messages serve as keys of hashed sets: equal ones collapse, different ones stay apart.
    const QSet<EngineMessage> qtSet{a, b, extra, EngineMessage{Code::someSupplierLedgersTrackBills, a.args}};
    // Four messages go in and three remain: `a` and `b` collapse, `extra` has another argument,
    // and the last has the arguments of `a` under a different code.
    EXPECT_EQ(qtSet.size(), 3);
    const std::unordered_set<EngineMessage> stdSet{a, b, extra};
    EXPECT_EQ(stdSet.size(), 2u);

    // A whole number and a real number are different arguments, though they print alike.
    const EngineMessage whole{Code::pulseGrossMargin, {{QStringLiteral("percent"), std::int64_t{25}}}};
    const EngineMessage real{Code::pulseGrossMargin, {{QStringLiteral("percent"), 25.0}}};
    EXPECT_NE(whole, real);
    EXPECT_EQ(whole.toString(), QStringLiteral("EngineMessage(pulseGrossMargin, {percent: 25})"));
}

TEST(AnalysisVocabularyTest, DiagnosticTextsNameTheTypeAndValue) {
    EXPECT_EQ(enumTextForm(ConfidenceLevel::medium), QStringLiteral("ConfidenceLevel.medium"));
    EXPECT_EQ(enumTextForm(PaymentTrend::deteriorating), QStringLiteral("PaymentTrend.deteriorating"));
    EXPECT_EQ(enumTextForm(ForecastScenario::conservative), QStringLiteral("ForecastScenario.conservative"));
    EXPECT_EQ(enumTextForm(PulseComponent::customerConcentration), QStringLiteral("PulseComponent.customerConcentration"));
    EXPECT_EQ(enumTextForm(FinancialCapability::counterpartyRisk), QStringLiteral("FinancialCapability.counterpartyRisk"));
    // Adding or removing a message code changes this count, so the number has to move with the
    // enum.
    EXPECT_EQ(enumCount<EngineMessageCode>(), 64u);
    EXPECT_EQ(enumName(EngineMessageCode::auditNoPostingTimestamps), QStringLiteral("auditNoPostingTimestamps"));
    // The text holds kind, id and label; the amount of 500 does not appear in it.
    EXPECT_EQ((SourceReference{SourceKind::bill, 12, QStringLiteral("INV-7"), 500}.toString()), QStringLiteral("bill#12(INV-7)"));
}

TEST(FinancialMetricTest, TopSourcesAreTheTenLargestBySize) {
    const std::vector<std::int64_t> amounts{5, -90, 30, 12, -1, 40, 7, -60, 2, 15, 3, 8};
    FinancialMetric metric{QStringLiteral("receivables"), 0, {}, DataConfidence::from({{QStringLiteral("posted_only"), std::nullopt, true, 1}}),
                           EngineMessage{Code::receivablesCalculation, {}}};
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        metric.sources << SourceReference{SourceKind::bill, static_cast<std::int64_t>(i), QString::number(i), amounts[i]};
        metric.valueMinor += amounts[i];
    }
    QList<std::int64_t> top;
    for (const SourceReference& s : metric.topSources()) top << s.amountMinor.convert_to<std::int64_t>();
    // Ranked by absolute size with the sign kept, so -90 comes before 40. Of the twelve amounts
    // the two smallest, 2 and -1, drop out.
    EXPECT_EQ(top, (QList<std::int64_t>{-90, -60, 40, 30, 15, 12, 8, 7, 5, 3}));
    EXPECT_EQ(metric.sourceCount(), 12);
    EXPECT_TRUE(metric.isAvailable());
    // The value is the sum of all twelve amounts, -29, not just of the ten listed as top sources.
    EXPECT_EQ(metric.toString(), QStringLiteral("FinancialMetric(receivables=-29, high, 12 sources)"));
}

TEST(FinancialMetricTest, AnUnavailableFigureCarriesItsReasonTwice) {
    const EngineMessage reason{Code::cashNoGroupFlagged, {}};
    const FinancialMetric metric = FinancialMetric::unavailable(QStringLiteral("cash_position"), reason);
    EXPECT_FALSE(metric.isAvailable());
    // An unavailable figure still reads as zero, so callers must ask `isAvailable` to tell it from
    // a real zero.
    EXPECT_EQ(metric.valueMinor, 0);
    EXPECT_TRUE(metric.sources.isEmpty());
    EXPECT_EQ(metric.calculation, reason);
    EXPECT_EQ(metric.confidence, DataConfidence::insufficient(reason));
    EXPECT_EQ(metric.toString(), QStringLiteral("FinancialMetric(cash_position=0, insufficientData, 0 sources)"));
}

}  // namespace
