#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

// One reason to think a purchase repeats an earlier one, with the weight it adds to the risk.
struct DuplicateSignal {
    QString key;
    QString explanation;  // English
    int weight = 0;

    bool operator==(const DuplicateSignal&) const = default;
};

// A posted purchase that may be the same supplier invoice entered again.
struct DuplicateInvoiceMatch {
    // A risk from this score on is worth stopping the posting for.
    static constexpr int likelyRiskScore = 60;

    std::int64_t matchedVoucherId = 0;
    QString matchedVoucherNumber;
    QDateTime matchedDate;
    // In the order of the detector's table of signals. (`signals` itself is a Qt macro.)
    QList<DuplicateSignal> signals_;

    bool operator==(const DuplicateInvoiceMatch&) const = default;

    // The signals' weights added up, held within 0 to 100.
    int riskScore() const;
    bool isLikely() const { return riskScore() >= likelyRiskScore; }
};
