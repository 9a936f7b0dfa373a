/*
 * Pins the exact characters that JSON values are written as, from string escapes and number forms
 * to the order of keys. Values without a JSON form must throw and not be written as something
 * else. Sorting is a separate step before writing, because the writer itself keeps the order in
 * which a map was built.
 */
#include "data/audit/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

struct TextCase {
    QString input;
    std::string written;
};

TEST(JsonTextTest, EscapesOnlyWhatJsonRequiresAndWritesTheRestAsItIs) {
    const std::vector<TextCase> cases = {
        {QStringLiteral("plain"), R"("plain")"},
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("back\\slash"), R"("back\\slash")"},
        {QStringLiteral("a/b"), R"("a/b")"},
        {QString(QChar(0x08)) + QChar(0x09) + QChar(0x0A) + QChar(0x0C) + QChar(0x0D), R"("\b\t\n\f\r")"},
        {QString(QChar(0x00)) + QChar(0x01) + QChar(0x1F), R"("\u0000\u0001\u001f")"},
        {QString(QChar(0x7F)), "\"\x7F\""},
        {QStringLiteral("قيد"), "\"قيد\""},
        {QStringLiteral("😀"), "\"\xF0\x9F\x98\x80\""},
        {QString(QChar(0xD83D)), R"("\ud83d")"},
        {QString(QChar(0xDE00)) + QStringLiteral("x"), R"("\ude00x")"},
        {QString(QChar(0xDE00)) + QChar(0xD83D), R"("\ude00\ud83d")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonText::write(JsonText::text(c.input)), c.written) << c.input.toStdString();
    }
}

TEST(JsonTextTest, WritesRealsInTheirShortestRoundTripForm) {
    // Whole reals keep ".0" so that they stay distinct from integers. Plain digits reach up to
    // 1e20 and down to 0.000001; beyond that the exponent form starts.
    const std::vector<std::pair<double, std::string>> cases = {
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {123.456, "123.456"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& [value, written] : cases) {
        EXPECT_EQ(JsonText::write(Json(value)), written);
        // Reading the text back must give the same double. -0.0 == 0.0 holds in C++, so the sign
        // of zero is proved by the text comparison above alone.
        EXPECT_EQ(std::strtod(JsonText::realText(value).c_str(), nullptr), value);
    }
}

TEST(JsonTextTest, WritesMapsAndListsWithoutWhitespaceInTheirOwnOrder) {
    Json nested = Json::object();
    nested["d"] = 4;
    nested["c"] = nullptr;
    Json map = Json::object();
    map["z"] = Json::array({1, -2, true, false, nullptr, "x"});
    map["a"] = nested;
    // This value does not fit a signed 64-bit integer, and a double could not hold all its digits.
    map["big"] = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(JsonText::write(map), R"({"z":[1,-2,true,false,null,"x"],"a":{"d":4,"c":null},"big":18446744073709551615})");
    EXPECT_EQ(JsonText::write(Json::object()), "{}");
    EXPECT_EQ(JsonText::write(Json::array()), "[]");
}

TEST(JsonTextTest, RefusesValuesWithoutAJsonForm) {
    EXPECT_THROW(JsonText::write(Json(std::nan(""))), JsonEncodeException);
    EXPECT_THROW(JsonText::write(Json(std::numeric_limits<double>::infinity())), JsonEncodeException);
    EXPECT_THROW(JsonText::write(Json::binary({1, 2})), JsonEncodeException);
    // 0xFF never occurs in UTF-8, and C0 80 is an overlong form of the zero character, which UTF-8
    // forbids.
    EXPECT_THROW(JsonText::write(Json(std::string("\xFF"))), JsonEncodeException);
    EXPECT_THROW(JsonText::write(Json(std::string("\xC0\x80"))), JsonEncodeException);
    Json map = Json::object();
    map["ok"] = 1;
    // One bad value deep inside makes the whole write fail, even after a good entry.
    map["deep"] = Json::array({Json::object({{"bad", std::nan("")}})});
    EXPECT_THROW(JsonText::write(map), JsonEncodeException);
}

TEST(JsonTextTest, SortsTopLevelKeysByUtf16CodeUnitsOnly) {
    Json inner = Json::object();
    inner["d"] = 1;
    inner["c"] = 2;
    Json map = Json::object();
    map["b"] = 1;
    map["ab"] = 2;
    map["a"] = inner;
    map["B"] = 3;
    map["\xEF\xBD\xA1"] = 4;          // U+FF61
    map["\xF0\x9F\x98\x80"] = 5;      // U+1F600: its high surrogate sorts before U+FF61
    map["_"] = 6;
    // Sorting by UTF-8 bytes would put U+FF61 (EF ...) before U+1F600 (F0 ...); by UTF-16 units
    // D83D comes before FF61. The inner map keeps d before c, as sorting stops at the top level.
    EXPECT_EQ(JsonText::write(JsonText::withSortedKeys(map)),
              "{\"B\":3,\"_\":6,\"a\":{\"d\":1,\"c\":2},\"ab\":2,\"b\":1,\"\xF0\x9F\x98\x80\":5,\"\xEF\xBD\xA1\":4}");
    EXPECT_THROW(JsonText::withSortedKeys(Json::array()), JsonEncodeException);
}

}  // namespace
