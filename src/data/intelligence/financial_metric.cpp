/*
 * Builds the placeholder for a figure that has no value and gives two views of any figure: its
 * largest sources and a log line.
 */
#include "data/intelligence/financial_metric.h"

#include <algorithm>

FinancialMetric FinancialMetric::unavailable(const QString& key, const EngineMessage& reason) {
    return {key, 0, {}, DataConfidence::insufficient(reason), reason};
}

QList<SourceReference> FinancialMetric::topSources() const {
    // Sorted as a copy, since the order of the sources counts in equality.
    QList<SourceReference> ranked = sources;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const SourceReference& a, const SourceReference& b) { return abs(a.amountMinor) > abs(b.amountMinor); });
    // Without this test, resize would pad a shorter list with default sources.
    if (ranked.size() > 10) ranked.resize(10);
    return ranked;
}

QString FinancialMetric::toString() const {
    return QStringLiteral("FinancialMetric(") + key + u'=' + bigIntToString(valueMinor) + QStringLiteral(", ") +
           enumName(confidence.level()) + QStringLiteral(", ") + QString::number(sources.size()) + QStringLiteral(" sources)");
}
