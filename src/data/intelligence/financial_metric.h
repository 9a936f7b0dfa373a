#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/data_confidence.h"
#include "data/intelligence/engine_message.h"
#include "data/intelligence/source_reference.h"

#include <QList>
#include <QString>

// One headline figure of the company, with the records it was summed from, how far to trust it
// and how it was worked out. Signed as in the books: debit positive.
struct FinancialMetric {
    QString key;  // cash_position, receivables, overdue_receivables, payables, overdue_payables or net_profit
    BigInt valueMinor;
    QList<SourceReference> sources;
    DataConfidence confidence;
    EngineMessage calculation;

    bool operator==(const FinancialMetric&) const = default;

    // A figure that cannot be worked out: zero, no sources, the reason as both the explanation
    // and the one concern.
    static FinancialMetric unavailable(const QString& key, const EngineMessage& reason);

    bool isAvailable() const { return confidence.level() != ConfidenceLevel::insufficientData; }
    qsizetype sourceCount() const { return sources.size(); }
    // The ten sources of largest absolute amount, largest first; equal amounts keep their order.
    QList<SourceReference> topSources() const;

    // For logs: "FinancialMetric(cash_position=1500, medium, 2 sources)".
    QString toString() const;
};
