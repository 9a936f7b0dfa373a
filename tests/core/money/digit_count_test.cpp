#include "core/money/digit_count.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

namespace {

std::optional<QString> asText(const std::optional<BigInt>& value) {
    if (!value) return std::nullopt;
    return bigIntToString(*value);
}

}  // namespace

// What a quantity, count or threshold field reads from what was typed: leading zeros are decimal
// (a typed "010" is ten, "09" is nine, neither octal), and a figure longer than the books hold
// comes back just past their range, whatever its length, so the field's range check refuses it.
TEST(SignedWholeNumber, ReadsTypedWholeNumbersAsDecimal) {
    const QString millionDigits(1'000'000, u'7');
    const struct {
        QString typed;
        std::optional<QString> read;
    } cases[] = {
        {QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral("010"), QStringLiteral("10")},
        {QStringLiteral("09"), QStringLiteral("9")},
        {QStringLiteral("-08"), QStringLiteral("-8")},
        {QStringLiteral("+0"), QStringLiteral("0")},
        {QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775807")},
        {QStringLiteral("000000000000000000000000042"), QStringLiteral("42")},
        {QStringLiteral("12345678901234567890"), QStringLiteral("10000000000000000000")},
        {millionDigits, QStringLiteral("10000000000000000000")},
        {QStringLiteral("-") + millionDigits, QStringLiteral("-10000000000000000000")},
        {QString(), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("1,000"), std::nullopt},
        {QStringLiteral("+-1"), std::nullopt},
        {QStringLiteral("١٢"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asText(signedWholeNumber(c.typed)), c.read) << c.typed.left(30).toStdString();
    }
}
