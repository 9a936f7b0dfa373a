/*
 * Tests how Money turns text into a whole number of minor units and back, and how it behaves as a
 * value. Parsing either gives an amount, with extra decimals rounded, or nullopt for text it
 * refuses. A random round trip ties parsing to the printed forms, in ASCII and in Arabic digits.
 * The last tests cover equality, hashing, subtraction and negative decimal places.
 */
#include "core/money/money.h"

#include <gtest/gtest.h>

#include <QHash>

#include <optional>
#include <random>
#include <vector>

namespace {

struct ParseCase {
    QString text;
    std::int64_t places;
    // nullopt means the text must be refused, which differs from BigInt(0), a valid amount of
    // zero.
    std::optional<BigInt> expected;
};

// Returns the same optional type as tryParseMinorUnits, so the two can be compared directly.
std::optional<BigInt> none() { return std::nullopt; }

// Rounding goes to the nearest unit, with halves away from zero: at two places 0.005 gives 1 and
// -0.005 gives -1, while 0.0049 stays below half a unit and gives 0.
TEST(MoneyParseTest, ReadsTypedTextAsMinorUnits) {
    // Commas may be left out, but where they appear they must mark off groups of three before the
    // decimal point. Outer whitespace is ignored; a space between digits is not.
    const std::vector<ParseCase> cases = {
        {"1,234.567", 2, BigInt(123457)},
        {"12,34", 2, none()},
        {"1,234,56", 2, none()},
        {"-1,234", 2, BigInt(-123400)},
        {"1,234.", 2, BigInt(123400)},
        {".5", 2, BigInt(50)},
        {"-.5", 2, BigInt(-50)},
        {"5.", 2, BigInt(500)},
        {"007.5", 2, BigInt(750)},
        {"0.005", 2, BigInt(1)},
        {"-0.005", 2, BigInt(-1)},
        {"0.0049", 2, BigInt(0)},
        {"0.0099999", 2, BigInt(1)},
        {"9.995", 2, BigInt(1000)},
        {"2.5", 0, BigInt(3)},
        {"-2.5", 0, BigInt(-3)},
        {"2.4999", 0, BigInt(2)},
        {"  12\t\n", 2, BigInt(1200)},
        {"1 234", 2, none()},
        {"12,345,678.9", 3, BigInt(12345678900)},
        {"1234,567", 2, none()},
        {",123", 2, none()},
        {"1,234.5,6", 2, none()},
        {"00000000000000000000000000012.34", 2, BigInt(1234)},
        {"123456789012345678901234567890.129", 2, BigInt("12345678901234567890123456789013")},
        {"-0", 2, BigInt(0)},
        // Digits of other scripts are not amounts: fullwidth, Devanagari.
        {QString::fromUtf8("１２"), 2, none()},
        {QString::fromUtf8("१२"), 2, none()},
    };
    // A sign or a point needs at least one digit with it, so "." is refused although ".5" and "5."
    // are read.
    const QStringList neverAmounts = {"+5", "1e3", "5-", "--5", ".", "-", "", "   ", "SAR5", "5 SAR", "0x10", "1.2.3"};
    for (const auto& text : neverAmounts) {
        for (std::int64_t places : {0, 2, 3}) EXPECT_EQ(Money::tryParseMinorUnits(text, places), none()) << text.toStdString();
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Money::tryParseMinorUnits(c.text, c.places), c.expected) << c.text.toStdString() << " @" << c.places;
    }
}

TEST(MoneyParseTest, ReadsArabicDigitsAndSeparators) {
    // ١٬٢٣٤٫٥ and ۱٬۲۳۴٫۵: one, the thousands separator, two three four, the decimal separator, five.
    const QString arabicIndic = QString::fromUtf8("\u0661\u066C\u0662\u0663\u0664\u066B\u0665");
    // The second spelling has its own code points for the digits but uses the same two separators.
    const QString extended = QString::fromUtf8("\u06F1\u066C\u06F2\u06F3\u06F4\u066B\u06F5");
    EXPECT_EQ(Money::tryParseMinorUnits(arabicIndic, 2), BigInt(123450));
    EXPECT_EQ(Money::tryParseMinorUnits(extended, 2), BigInt(123450));
    // Scripts may be mixed, and the ASCII separators work with Arabic digits.
    EXPECT_EQ(Money::tryParseMinorUnits(QString::fromUtf8("-\u0660.\u06F91"), 2), BigInt(-91));
}

TEST(MoneyParseTest, WesternNumeralsReplacesOnlyArabicDigitsAndSeparators) {
    // Holds the first and last digit of both Arabic sets and the two separators, then a letter, an
    // emoji that takes two UTF-16 units and an ASCII 9, which must all come through unchanged.
    const QString text = QString::fromUtf8("\u0660\u0669\u06F0\u06F9\u066B\u066C a\u0639 \U0001F600 9");
    EXPECT_EQ(Money::westernNumerals(text), QString::fromUtf8("0909., a\u0639 \U0001F600 9"));
}

TEST(MoneyParseTest, FromMajorUnitsTextNeverFails) {
    EXPECT_EQ(Money::fromMajorUnitsText("12.345", "SAR", 2), Money(1235, 2, "SAR"));
    // Unreadable text gives zero but keeps the requested places and symbol. Use tryParseMinorUnits
    // where a refusal must be told apart from zero.
    const Money unreadable = Money::fromMajorUnitsText("twelve", "SAR", 3);
    EXPECT_TRUE(unreadable.isZero());
    EXPECT_EQ(unreadable, Money(0, 3, "SAR"));
}

// One amount in its three forms: with symbol and grouping, with grouping only, and with neither. A
// minus sign comes first, even before the symbol.
struct PrintCase {
    BigInt minorUnits;
    std::int64_t places;
    QString format;
    QString numberOnly;
    QString plain;
};

TEST(MoneyPrintTest, PrintsTheThreeForms) {
    const std::vector<PrintCase> cases = {
        {123456, 2, "SAR1,234.56", "1,234.56", "1234.56"},
        {-123456, 2, "-SAR1,234.56", "-1,234.56", "-1234.56"},
        {-5, 2, "-SAR0.05", "-0.05", "-0.05"},
        {0, 2, "SAR0.00", "0.00", "0.00"},
        {1234567, 3, "SAR1,234.567", "1,234.567", "1234.567"},
        {1234567, 0, "SAR1,234,567", "1,234,567", "1234567"},
        {100000, 2, "SAR1,000.00", "1,000.00", "1000.00"},
        {7, 4, "SAR0.0007", "0.0007", "0.0007"},
        {-999, 0, "-SAR999", "-999", "-999"},
        // Beyond a double's precision every digit still prints.
        {BigInt("-123456789012345678901"), 2, "-SAR1,234,567,890,123,456,789.01", "-1,234,567,890,123,456,789.01",
         "-1234567890123456789.01"},
    };
    for (const auto& c : cases) {
        const Money money(c.minorUnits, c.places, "SAR");
        EXPECT_EQ(money.format(), c.format);
        EXPECT_EQ(money.formatNumberOnly(), c.numberOnly);
        EXPECT_EQ(money.toPlainText(), c.plain);
        // With no symbol there is nothing to put before the number, so the two grouped forms must
        // match.
        const Money bare(c.minorUnits, c.places, QString());
        EXPECT_EQ(bare.format(), bare.formatNumberOnly());
    }
}

TEST(MoneyPrintTest, DisplayDoubleKeepsTheFractionOfLargeWholeParts) {
    EXPECT_DOUBLE_EQ(Money(123456, 2, "").toDisplayDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(Money(-5, 2, "").toDisplayDouble(), -0.05);
    EXPECT_DOUBLE_EQ(Money(-1234567, 3, "").toDisplayDouble(), -1234.567);
    EXPECT_DOUBLE_EQ(Money(25, 0, "").toDisplayDouble(), 25.0);
    // 2^53 + 1 halalas of whole riyals: the fraction survives because the whole part is split off.
    EXPECT_DOUBLE_EQ(Money(BigInt("900719925474099301"), 2, "").toDisplayDouble(), 9007199254740993.01);
}

// Random amounts of up to 256 bits, mostly beyond 64: toPlainText, the grouped form and an
// Arabic-digit spelling all read back to the same minor units.
TEST(MoneyPrintTest, PrintedFormsParseBackToTheSameAmount) {
    // The fixed seed repeats the same sequence, so a failure can be reproduced.
    std::mt19937_64 random(20240701);
    std::uniform_int_distribution<int> limbCount(1, 4);
    std::uniform_int_distribution<int> placesOf(0, 6);
    for (int i = 0; i < 4000; ++i) {
        BigInt minorUnits = 0;
        const int limbs = limbCount(random);
        for (int limb = 0; limb < limbs; ++limb) {
            // Makes room for the next 64 random bits below those already drawn.
            minorUnits <<= 64;
            minorUnits += random();
        }
        // Drops up to 63 low bits, so that lengths between whole limbs occur too.
        minorUnits >>= static_cast<unsigned>(random() % 64);
        if (random() % 2) minorUnits = -minorUnits;
        const std::int64_t places = placesOf(random);
        const Money money(minorUnits, places, "SAR");

        ASSERT_EQ(Money::tryParseMinorUnits(money.toPlainText(), places), minorUnits) << money.toPlainText().toStdString();
        ASSERT_EQ(Money::tryParseMinorUnits(money.formatNumberOnly(), places), minorUnits)
            << money.formatNumberOnly().toStdString();

        QString arabic = money.formatNumberOnly();
        for (QChar& c : arabic) {
            // Maps by digit value, so 7 becomes U+0667. The minus sign stays ASCII.
            if (c.isDigit()) c = QChar(0x0660 + c.digitValue());
            else if (c == u',') c = QChar(0x066C);
            else if (c == u'.') c = QChar(0x066B);
        }
        ASSERT_EQ(Money::tryParseMinorUnits(arabic, places), minorUnits) << arabic.toStdString();
    }
}

TEST(MoneyValueTest, EqualityAndHashFollowUnitsPlacesAndSymbol) {
    EXPECT_EQ(Money(150, 2, "SAR"), Money(150, 2, "SAR"));
    EXPECT_EQ(qHash(Money(150, 2, "SAR")), qHash(Money(150, 2, "SAR")));
    EXPECT_NE(Money(150, 2, "SAR"), Money(150, 2, "USD"));
    // Both are 1.50, but amounts with different places are never equal here, even when their value
    // is.
    EXPECT_NE(Money(150, 2, "SAR"), Money(1500, 3, "SAR"));
    EXPECT_NE(Money(150, 2, "SAR"), Money(150, 3, "SAR"));

    QHash<Money, int> byAmount;
    // This is 2^128 + 1, whose low 128 bits match those of the amount 1, so the map must tell the
    // two keys apart by their full value.
    byAmount.insert(Money(BigInt("340282366920938463463374607431768211457"), 2, "SAR"), 1);
    byAmount.insert(Money(1, 2, "SAR"), 2);
    EXPECT_EQ(byAmount.value(Money(BigInt("340282366920938463463374607431768211457"), 2, "SAR")), 1);
    EXPECT_EQ(byAmount.value(Money(1, 2, "SAR")), 2);
    EXPECT_FALSE(byAmount.contains(Money(1, 2, "USD")));
}

TEST(MoneyValueTest, SubtractionKeepsTheLeftOperandsCurrency) {
    // The units are subtracted as they stand, 500 - 1200 = -700, without rescaling three places to
    // two. Bring both sides to the same currency and places first.
    const Money difference = Money(500, 2, "SAR") - Money(1200, 3, "USD");
    EXPECT_EQ(difference, Money(-700, 2, "SAR"));
    EXPECT_TRUE((Money(5, 2, "SAR") - Money(5, 2, "SAR")).isZero());
    EXPECT_EQ(Money(5, 2, "SAR").locale(), "en_US");
}

TEST(MoneyValueTest, RefusesNegativeDecimalPlaces) {
    // The constructor throws, while the parser below reports the same bad argument as nullopt.
    EXPECT_THROW(Money(1, -1, "SAR"), std::invalid_argument);
    EXPECT_EQ(Money::tryParseMinorUnits("1", -1), std::nullopt);
}

}  // namespace
