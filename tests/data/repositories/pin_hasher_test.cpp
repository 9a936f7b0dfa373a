/*
 * Pins down the two text forms a stored PIN hash can take, and the salt that goes into them. A
 * positive iteration count gives a PBKDF2 string that carries its own count between dollar signs,
 * while a count of 0 gives bare SHA-256 hex with no count to read. The expected values are
 * literal, so a change to either form, which would stop hashes already stored from matching, fails
 * here.
 */
#include "data/repositories/pin_hasher.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(PinHasherTest, DerivesKeysByPbkdf2HmacSha256OverTheSaltText) {
    // Published PBKDF2-HMAC-SHA-256 vectors (password "password", salt "salt", 32-byte key).
    EXPECT_EQ(PinHasher::hash("password", "salt", 1),
              "pbkdf2-sha256$1$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(PinHasher::hash("password", "salt", 4096),
              "pbkdf2-sha256$4096$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(PinHasherTest, TheCurrentFormUsesTheFullIterationCountAndVerifies) {
    const QString salt = PinHasher::newSalt();
    // The PIN mixes Persian and Arabic digits with Latin letters, so text outside ASCII is covered
    // too.
    const QString stored = PinHasher::hash(QStringLiteral("۱۲۳٤abc"), salt, PinHasher::kIterations);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^pbkdf2-sha256\\$100000\\$[0-9a-f]{64}$")).match(stored).hasMatch()) << stored.toStdString();
    EXPECT_EQ(PinHasher::iterationCount(stored), 100000);
    EXPECT_TRUE(PinHasher::matches(QStringLiteral("۱۲۳٤abc"), salt, stored));
    EXPECT_FALSE(PinHasher::matches(QStringLiteral("۱۲۳٤abd"), salt, stored));
    // The right PIN under another salt must fail, which shows that the salt really enters the key.
    EXPECT_FALSE(PinHasher::matches(QStringLiteral("۱۲۳٤abc"), PinHasher::newSalt(), stored));
}

TEST(PinHasherTest, TheOlderFormIsSha256OfSaltColonPin) {
    // SHA-256 of "salt:1234".
    const QString stored = PinHasher::hash("1234", "salt", 0);
    EXPECT_EQ(stored, "35c56314f89066056408d6d269daf9e69217b9953215f286eec86cec3076271a");
}

TEST(PinHasherTest, ReadsTheIterationCountOnlyFromAWellFormedHash) {
    // An empty key part still yields its count (5000), but a fourth field, a negative count or a
    // prefix in capitals yields 0, the same answer as the older bare hex.
    const std::vector<std::pair<QString, int>> cases = {
        {"pbkdf2-sha256$100000$ab", 100000},
        {"pbkdf2-sha256$5000$", 5000},
        {"pbkdf2-sha256$x$ab", 0},
        {"pbkdf2-sha256$1$2$3", 0},
        {"pbkdf2-sha256$-4$ab", 0},
        {"PBKDF2-sha256$100$ab", 0},
        {"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", 0},
        {"", 0},
    };
    for (const auto& [stored, count] : cases) EXPECT_EQ(PinHasher::iterationCount(stored), count) << stored.toStdString();
}

TEST(PinHasherTest, SaltsAreFreshHexText) {
    const QString first = PinHasher::newSalt();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch());
    EXPECT_NE(first, PinHasher::newSalt());
}

}  // namespace
