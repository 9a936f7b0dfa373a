#pragma once

#include "core/money/big_int.h"

#include <QString>

#include <cstdint>
#include <optional>

// One invoice line typed by hand for a voucher whose posted lines carry no VAT detail: the four
// texts as typed, and the amounts they give. Every amount is nothing while its text cannot be
// read, so a half-typed line counts as zero in running totals and blocks only the generation.
struct TypedInvoiceLine {
    QString description;
    QString quantity = QStringLiteral("1");
    QString unitPrice = QStringLiteral("0");
    QString vatRate = QStringLiteral("15");

    // In minor units with `decimalPlaces`; zero is a price, a negative one is not.
    std::optional<BigInt> unitPriceMinor(std::int64_t decimalPlaces) const;
    // In millionths; only a quantity above zero.
    std::optional<BigInt> quantityMillionths() const;
    // Unit price × quantity, a remainder of one half or more of a minor unit rounded up.
    std::optional<BigInt> lineTotalMinor(std::int64_t decimalPlaces) const;
    // From 0 to 100 inclusive, Arabic-Indic digits accepted.
    std::optional<double> vatRatePercent() const;
    std::optional<BigInt> vatAmountMinor(std::int64_t decimalPlaces) const;
};
