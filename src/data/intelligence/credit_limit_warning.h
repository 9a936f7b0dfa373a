#pragma once

#include "core/money/big_int.h"
#include "data/intelligence/credit_check.h"

#include <QString>

#include <optional>

// What the user is told before a sale to a customer over their limit or who pays badly.
struct CreditLimitWarning {
    QString customerName;
    BigInt potentialExposureMinor;
    std::optional<BigInt> creditLimitMinor;
    bool exceedsLimit = false;
    std::optional<int> paymentScore;

    bool operator==(const CreditLimitWarning&) const = default;

    static CreditLimitWarning from(const CreditCheck& check);
};
