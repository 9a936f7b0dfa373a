#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/customer_payment_score.h"
#include "data/intelligence/source_reference.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// One customer's receivable as collections sees it: what is owed and overdue, the oldest open
// bill, how the customer pays, the credit limit, and how urgently to chase them (0 to 100).
struct CustomerCollections {
    std::int64_t customerLedgerId = 0;
    QString customerName;
    BigInt outstandingMinor;  // the ledger's current balance
    BigInt onAccountMinor;    // the balance not carried by open bills (an opening balance, an unallocated payment)
    BigInt overdueMinor;      // past-due open bills less the credits available; never negative
    std::optional<std::int64_t> oldestAgeDays;
    CustomerPaymentScore score;
    std::optional<BigInt> creditLimitMinor;
    int priority = 0;
    // The points behind the priority, keys in the order overdue_amount, age, payment_behaviour, limit_utilisation.
    QList<std::pair<QString, int>> priorityFactors;
    QList<SourceReference> sources;  // one per open bill, newest bill date first

    bool operator==(const CustomerCollections&) const = default;

    // The balance (0 when negative) over the absolute limit; none without a limit or with a limit of 0.
    std::optional<double> limitUtilisation() const;
};
