/*
 * Checks how published version texts are accepted, ordered and read out of a JSON answer. The
 * expected order comes from running dpkg on the same two texts, so the ordering test needs that
 * tool on the machine. Only the sign of a comparison counts. The last test passes in whole answers
 * and expects either the version's text or nothing.
 */
#include "data/updates/update_version.h"

#include "support/external_tool.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Brings a comparison down to -1, 0 or 1, the values dpkgOrder gives: for 7 it is 1 - 0 = 1, for
// -3 it is 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

// What dpkg, which orders Debian's versions, says of `a` against `b`.
int dpkgOrder(const QString& a, const QString& b) {
    // Exit code 0 says the relation holds and 1 that it does not. For 1.10.0 against 1.9.3, lt and
    // eq exit with 1 and gt with 0, so the order is 1.
    for (const auto& [relation, order] : {std::pair{"lt", -1}, std::pair{"eq", 0}, std::pair{"gt", 1}}) {
        const ToolResult result = runTool(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), a, relation, b});
        if (result.exitCode == 0) return order;
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    }
    ADD_FAILURE() << "dpkg gave no order for " << a.toStdString() << " and " << b.toStdString();
    // A value sign() cannot give, so the caller's comparison fails as well.
    return 2;
}

TEST(UpdateVersion, OrdersVersionsAsDpkgDoes) {
    const std::vector<std::pair<QString, QString>> pairs = {
        {"1.10.0", "1.9.3"},     {"1.9.3", "1.9.3"},      {"1.9.2", "1.9.3"},       {"1.9.4", "1.9.3"},
        {"2.0.0", "1.9999.9999"}, {"0.0.0", "0.0.1"},     {"1.09.3", "1.9.3"},      {"0010.0.0", "9.9.9"},
        {"9999.9999.9999", "9999.9999.9998"},             {"1.9.10", "1.9.9"},      {"1.2.3", "1.10.0"},
        {"10.0.0", "9.10.10"},   {"1.10.0", "1.1.0"},     {"0.100.0", "0.99.999"},  {"3.0.0", "3.0.00"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a.toStdString() + " against " + b.toStdString());
        EXPECT_EQ(sign(compareVersionTexts(a, b)), dpkgOrder(a, b));
        // Swapped round, the answer must change its sign, and equal versions must stay at 0.
        EXPECT_EQ(sign(compareVersionTexts(b, a)), dpkgOrder(b, a));
    }
    // Holds while the program's own version is below 1.10.0.
    EXPECT_GT(compareVersionTexts(QStringLiteral("1.10.0"), programVersion()), 0);
}

TEST(UpdateVersion, AcceptsOnlyThreeGroupsOfOneToFourDigitsWithNothingAround) {
    for (const QString& version : QStringList{"1.9.4", "0.0.0", "9999.9999.9999", "01.002.0003"}) {
        EXPECT_TRUE(isPublishedVersionText(version)) << version.toStdString();
    }
    const QStringList refused = {"v1.9.4", " 1.9.4", "1.9.4 ", "1.9.4\n", "\n1.9.4", "1.9.4\r\n", "2.0", "1.9.4.1",
                                 "12345.1.1", "1.12345.1", "1..4", "", "1.9.-4", "+1.9.4", "1,9,4", "1.9.4a",
                                 QStringLiteral("1.9.\u0664"), QStringLiteral("1.9.\uFF14"), QStringLiteral("1.9.4") + QChar(0)};
    // Each refused text must also make the comparison throw, so a malformed version never gets an
    // order.
    for (const QString& text : refused) {
        EXPECT_FALSE(isPublishedVersionText(text)) << text.toStdString();
        EXPECT_THROW(compareVersionTexts(text, programVersion()), std::invalid_argument) << text.toStdString();
    }
}

TEST(UpdateVersion, ReadsTheVersionOnlyFromAJsonObjectInStrictUtf8) {
    const std::vector<std::pair<QByteArray, std::optional<QString>>> cases = {
        {R"({"version":"1.9.4"})", "1.9.4"},
        {R"({"notes":"Faster reports","version":"1.10.0","url":"https://elsewhere.invalid/"})", "1.10.0"},
        {" \n{ \"version\" : \"2.0.0\" }\n", "2.0.0"},
        {R"({"version":"1.9.4\n"})", std::nullopt},
        {R"({"version":"v1.9.4"})", std::nullopt},
        {R"({"version":" 1.9.4"})", std::nullopt},
        {R"({"version":"2.0"})", std::nullopt},
        {R"({"version":"1.9.12345"})", std::nullopt},
        {R"({"version":194})", std::nullopt},
        {R"({"version":null})", std::nullopt},
        {R"({"latest":"1.9.4"})", std::nullopt},
        {R"(["1.9.4"])", std::nullopt},
        {R"("1.9.4")", std::nullopt},
        {"1.9.4", std::nullopt},
        {R"({"version":"1.9.4")", std::nullopt},
        {R"({"version":"1.9.4"} trailing)", std::nullopt},
        {"{\"version\":\"1.9.4\",\"notes\":\"\xff\"}", std::nullopt},
        {"{\"version\":\"1.9.4\"}\xc3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [answer, expected] : cases) {
        EXPECT_EQ(publishedVersionOf(answer), expected) << answer.toStdString();
    }
}

}  // namespace
