/*
 * Turns the typed texts of one invoice line into whole-number amounts and a rate. The line total
 * needs price and quantity, and the VAT needs that total and the rate, so one text that cannot be
 * read or is out of range empties the amounts built on it.
 */
#include "features/zatca/presentation/typed_invoice_line.h"

#include "core/money/money.h"
#include "data/repositories/vat_return/percent_of.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const BigInt kMillion = 1000000;
}

std::optional<BigInt> TypedInvoiceLine::unitPriceMinor(std::int64_t decimalPlaces) const {
    std::optional<BigInt> price = Money::tryParseMinorUnits(unitPrice, decimalPlaces);
    if (!price || *price < 0) return std::nullopt;
    return price;
}

std::optional<BigInt> TypedInvoiceLine::quantityMillionths() const {
    std::optional<BigInt> millionths = Money::tryParseMinorUnits(quantity, 6);
    if (!millionths || *millionths <= 0) return std::nullopt;
    return millionths;
}

std::optional<BigInt> TypedInvoiceLine::lineTotalMinor(std::int64_t decimalPlaces) const {
    const std::optional<BigInt> price = unitPriceMinor(decimalPlaces);
    const std::optional<BigInt> millionths = quantityMillionths();
    if (!price || !millionths) return std::nullopt;
    const BigInt product = *price * *millionths;
    BigInt total = product / kMillion;
    // Price and quantity are not negative here, so the remainder is not either. A price of 333 at
    // 1500000 millionths gives 499500000: 499 with a remainder of 500000, which doubled reaches a
    // million and makes 500.
    if (2 * (product % kMillion) >= kMillion) total += 1;
    return total;
}

std::optional<double> TypedInvoiceLine::vatRatePercent() const {
    // Plain decimals only: no exponent, no grouping, no "inf" or "nan" that a looser reading accepts.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString text = Money::westernNumerals(vatRate).trimmed();
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double rate = text.toDouble(&ok);
    // The pattern lets a sign through, so "-5" gets this far and is refused by the range.
    if (!ok || !std::isfinite(rate) || rate < 0 || rate > 100) return std::nullopt;
    return rate;
}

std::optional<BigInt> TypedInvoiceLine::vatAmountMinor(std::int64_t decimalPlaces) const {
    const std::optional<BigInt> total = lineTotalMinor(decimalPlaces);
    const std::optional<double> rate = vatRatePercent();
    if (!total || !rate) return std::nullopt;
    return percentOf(*total, *rate);
}
