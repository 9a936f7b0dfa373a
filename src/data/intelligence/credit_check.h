#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/customer_collections.h"

// The customer's standing at the moment a sale of `amountMinor` is about to be posted to them.
struct CreditCheck {
    // A payment score at or below this marks a customer who pays badly.
    static constexpr int weakPaymentScore = 49;

    CustomerCollections collections;
    BigInt amountMinor;

    bool operator==(const CreditCheck&) const = default;

    // What the customer would owe after this sale.
    BigInt potentialExposureMinor() const { return collections.outstandingMinor + amountMinor; }
    // Only a limit other than 0 counts; a negative stored limit counts by its size. Reaching the limit exactly is allowed.
    bool exceedsLimit() const;
    bool shouldWarn() const;
};
