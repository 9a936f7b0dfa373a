/*
 * Holds the anomaly engine to an independent calculation in Python. All cases go as JSON to one
 * `python3` run, which returns one verdict per case in the same order; the engine then judges the
 * same amounts and the two are compared field by field. The first test therefore needs `python3`
 * on the machine. The second works without it and covers what the script does not return: the
 * messages attached to concerns, and a history given in another order.
 */
#include "data/intelligence/anomaly_engine.h"

#include "support/external_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Code = EngineMessageCode;

// Amounts are in minor units, so the materiality limit of 1,000.00 is 100'000 here. The name only
// labels failures.
struct Case {
    const char* name;
    std::vector<std::int64_t> history;
    std::int64_t observed;
};

// Python's statistics module judges the same amounts: the sample standard deviation (`stdev`),
// the quartiles of `quantiles(method="inclusive")` and the decimal average rounded halves away
// from zero; the verdict follows the same thresholds (materiality 1,000.00, 50 %, a standard
// score of 2, three periods for any verdict and six for the statistical test).
QJsonArray pythonVerdicts(const std::vector<Case>& cases) {
    // Amounts travel as decimal strings and Python reads them back with `int`, so none passes
    // through a floating-point JSON number.
    QJsonArray input;
    for (const Case& c : cases) {
        QJsonArray history;
        for (const auto amount : c.history) history.append(QString::number(amount));
        input.append(QJsonObject{{"history", history}, {"observed", QString::number(c.observed)}});
    }
    // The checks run in a fixed order: too little history first, then materiality, so an
    // immaterial amount gets a high level but no expected figure. With six varied periods the
    // standard score alone decides whether there is an anomaly; the quartile fences only lower the
    // level to medium when they disagree, and name the method when they flag alone. The mean stays
    // an exact fraction until it is rounded.
    const QByteArray script = R"(
import json, sys, statistics
from decimal import Decimal as D, ROUND_HALF_UP, getcontext
from fractions import Fraction as F
getcontext().prec = 60
out = []
for c in json.load(sys.stdin):
    h = [int(x) for x in c["history"]]; o = int(c["observed"]); n = len(h)
    r = {"level": None, "method": None, "anomaly": False, "expected": None, "deviation": None, "z": None, "q1": None, "q3": None, "concerns": []}
    if n < 3:
        r["level"] = "insufficientData"; r["concerns"] = ["insufficient_data"]
    elif abs(o) < 100000:
        r["level"] = "high"
    else:
        mean = F(sum(h), n)
        r["expected"] = str(int((D(mean.numerator) / D(mean.denominator)).quantize(D(1), rounding=ROUND_HALF_UP)))
        dev = None if mean == 0 else float((o - mean) / abs(mean))
        r["deviation"] = dev
        sd = statistics.stdev(h)
        if n >= 6 and sd > 0:
            z = (o - statistics.mean(h)) / sd
            q1, _, q3 = statistics.quantiles(h, n=4, method="inclusive")
            iqr = q3 - q1
            fences = iqr > 0 and (o > q3 + 1.5 * iqr or o < q1 - 1.5 * iqr)
            zf = abs(z) >= 2.0
            r.update(z=z, q1=q1, q3=q3, anomaly=zf, method="interquartileRange" if fences and not zf else "zScore",
                     level="high" if zf == fences else "medium", concerns=[] if zf == fences else ["methods_disagree"])
        else:
            r["anomaly"] = dev is not None and abs(dev) >= 0.5
            r["method"] = "percentageDeviation"
            unmet = 0
            if n < 6: r["concerns"].append("history_length"); unmet += 2
            if sd == 0: r["concerns"].append("non_zero_spread"); unmet += 1
            r["level"] = "high" if unmet == 0 else ("medium" if unmet <= 2 else "low")
    out.append(r)
print(json.dumps(out))
)";
    const ToolResult result = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)},
                                      QJsonDocument(input).toJson(QJsonDocument::Compact));
    // This does not stop the test. Output that is not a JSON array becomes an empty array, which
    // the caller's size check catches before anything is indexed.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).array();
}

// Gives each amount a month of its own, from January 2025 on, in the order given.
QList<Observation> historyOf(const std::vector<std::int64_t>& amounts) {
    QList<Observation> history;
    QDateTime month(QDate(2025, 1, 1), QTime(0, 0));
    for (const auto amount : amounts) {
        history << Observation{month, amount};
        month = month.addMonths(1);
    }
    return history;
}

// A null from Python means the engine must give no value at all. Otherwise the tolerance is one
// part in a billion, relative for values above 1 and absolute below, so results near zero are not
// held to an impossibly small margin.
void expectNear(std::optional<double> got, const QJsonValue& want, const char* what, const char* name) {
    if (want.isNull()) {
        EXPECT_FALSE(got) << what << ": " << name;
        return;
    }
    ASSERT_TRUE(got) << what << ": " << name;
    EXPECT_NEAR(*got, want.toDouble(), 1e-9 * std::max(1.0, std::abs(want.toDouble()))) << what << ": " << name;
}

TEST(AnomalyEngineTest, VerdictsAgreeWithPythonStatistics) {
    // The cases sit on the edges of the rules. An average of zero leaves no percentage to compute,
    // so 200'000 is not flagged. The two half-unit averages, 600'003 / 6 = 100'000.5 and its
    // negative, must round to 100'001 and -100'001.
    const std::vector<Case> cases{
        {"two periods are too few", {100'000, 900'000}, 5'000'000},
        {"below materiality, however far", {100'000, 100'000, 100'000}, 99'999},
        {"at materiality", {10'000, 12'000, 11'000}, 100'000},
        {"at materiality, negative", {10'000, 12'000, 11'000}, -100'000},
        {"flat history, 50 % above", {100'000, 100'000, 100'000}, 150'000},
        {"flat history, just under 50 % above", {100'000, 100'000, 100'000}, 149'999},
        {"varied history, 60 % above", {100'000, 120'000, 80'000}, 160'000},
        {"an average of zero", {50'000, -50'000, 0}, 200'000},
        {"both statistical tests flag", {100'000, 110'000, 90'000, 105'000, 95'000, 100'000}, 130'000},
        {"only the fences flag", {100'000, 102'000, 98'000, 101'000, 99'000, 160'000}, 125'000},
        {"six identical periods", {100'000, 100'000, 100'000, 100'000, 100'000, 100'000}, 160'000},
        {"seven periods, a low month", {310'500, 287'250, 301'125, 295'000, 322'750, 305'300, 299'990}, 150'000},
        {"eight periods, refunds among them", {180'000, -20'000, 175'000, 190'500, 160'250, 171'000, 185'000, 169'999}, 410'001},
        {"a half of a minor unit in the average", {100'003, 100'000, 100'000, 100'000, 100'000, 100'000}, 140'000},
        {"a negative half in the average", {-100'003, -100'000, -100'000, -100'000, -100'000, -100'000}, -140'000},
    };
    const QJsonArray expected = pythonVerdicts(cases);
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QJsonObject want = expected[static_cast<qsizetype>(i)].toObject();
        const AnomalyResult got = AnomalyEngine::evaluate(c.observed, historyOf(c.history), AnomalyThresholds::monthlyExpense());
        EXPECT_EQ(got.observedMinor, c.observed) << c.name;
        EXPECT_EQ(got.isAnomaly, want["anomaly"].toBool()) << c.name;
        EXPECT_EQ(enumName(got.confidence.level()), want["level"].toString()) << c.name;
        // A null in the JSON reads as an empty string, which matches the empty string used when
        // the engine names no method.
        EXPECT_EQ(got.method ? enumName(*got.method) : QString(), want["method"].toString()) << c.name;
        EXPECT_EQ(got.expectedMinor ? bigIntToString(*got.expectedMinor) : QString(), want["expected"].toString()) << c.name;
        expectNear(got.deviationRatio, want["deviation"], "deviation", c.name);
        expectNear(got.zScore, want["z"], "standard score", c.name);
        QStringList concerns;
        for (const ConfidenceFactor& f : got.confidence.concerns()) concerns << f.key;
        QStringList wanted;
        for (const QJsonValue& v : want["concerns"].toArray()) wanted << v.toString();
        // Compares the keys and their order; the messages are checked in the next test.
        EXPECT_EQ(concerns, wanted) << c.name;
    }
    // The quartiles of the worked example, from Python.
    EXPECT_EQ(expected[8].toObject()["q1"].toDouble(), 96'250);
    // Sorted, the history runs 90'000, 95'000, 100'000, 100'000, 105'000, 110'000. The third
    // quartile sits at index 0.75 × 5 = 3.75, three quarters of the way from 100'000 to 105'000.
    EXPECT_EQ(expected[8].toObject()["q3"].toDouble(), 103'750);
    EXPECT_EQ(expected[9].toObject()["q1"].toDouble(), 99'250);
    // The upper fence is 101'750 + 1.5 × 2'500 = 105'500, which 125'000 passes. The 160'000 in the
    // history widens the standard deviation to about 24'500, so the score is only about 0.6 and
    // the two methods disagree.
    EXPECT_EQ(expected[9].toObject()["q3"].toDouble(), 101'750);
}

TEST(AnomalyEngineTest, ConcernsCarryTheirMessages) {
    const auto thresholds = AnomalyThresholds::monthlyExpense();
    // 500'000 is well above materiality, so only the length of the history holds the verdict back.
    const auto few = AnomalyEngine::evaluate(500'000, historyOf({1, 2}), thresholds);
    EXPECT_EQ(few.confidence, DataConfidence::insufficient({Code::tooLittleHistory,
                                                            {{QStringLiteral("have"), std::int64_t{2}}, {QStringLiteral("need"), std::int64_t{3}}}}));
    EXPECT_FALSE(few.method);
    EXPECT_FALSE(few.expectedMinor);

    const auto flat = AnomalyEngine::evaluate(150'000, historyOf({100'000, 100'000, 100'000}), thresholds);
    // Three equal periods fail two conditions at once, too few periods and no spread, and both are
    // reported in this order with weights 2 and 1.
    EXPECT_EQ(flat.confidence.concerns(),
              (QList<ConfidenceFactor>{{QStringLiteral("history_length"),
                                        EngineMessage{Code::tooFewPeriodsForStatistics,
                                                      {{QStringLiteral("have"), std::int64_t{3}}, {QStringLiteral("need"), std::int64_t{6}}}},
                                        false, 2},
                                       {QStringLiteral("non_zero_spread"), EngineMessage{Code::identicalHistory, {}}, false, 1}}));
    // (150'000 - 100'000) / 100'000 is exactly 0.5 in binary, so plain equality holds.
    EXPECT_EQ(flat.deviationRatio, 0.5);

    const auto split = AnomalyEngine::evaluate(125'000, historyOf({100'000, 102'000, 98'000, 101'000, 99'000, 160'000}), thresholds);
    EXPECT_EQ(split.confidence.concerns().front().message, (EngineMessage{Code::statisticalMethodsDisagree, {}}));

    // The history may come in any order.
    const auto shuffled = AnomalyEngine::evaluate(125'000, historyOf({160'000, 99'000, 100'000, 98'000, 102'000, 101'000}), thresholds);
    // The same six amounts fall in other months here, so the quartiles must come from sorted
    // values and not from the order of arrival.
    EXPECT_EQ(shuffled.method, split.method);
    EXPECT_EQ(shuffled.isAnomaly, split.isAnomaly);
}

}  // namespace
