#include "data/nlq/semantic_query_parser.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    SemanticIntent intent;
    std::optional<VoucherType> type;
    bool pendingOnly;
    std::optional<long long> amountMinor;
    std::optional<bool> over;
    std::optional<QString> narration;
    const char* summary;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.text; }

class SemanticQueryParserTest : public ::testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(SemanticQueryParserTest, ReadsTheQuestion) {
    const ParseCase& c = GetParam();
    const SemanticQueryResult r = SemanticQueryParser::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(r.intent, c.intent);
    EXPECT_EQ(r.voucherType, c.type);
    EXPECT_EQ(r.pendingOnly, c.pendingOnly);
    EXPECT_EQ(r.amountMinor.has_value(), c.amountMinor.has_value());
    if (r.amountMinor && c.amountMinor) {
        EXPECT_EQ(*r.amountMinor, BigInt(*c.amountMinor));
    }
    EXPECT_EQ(r.amountOver, c.over);
    EXPECT_EQ(r.narration, c.narration);
    EXPECT_EQ(r.summary, QString::fromUtf8(c.summary));
}

using VT = VoucherType;
constexpr auto kList = SemanticIntent::listVouchers;
constexpr auto kDraft = SemanticIntent::draftVoucher;
constexpr auto kUnknown = SemanticIntent::unknown;

INSTANTIATE_TEST_SUITE_P(
    EnglishAndArabic, SemanticQueryParserTest,
    ::testing::Values(
        // The longer type word wins: "credit note" over "sales".
        ParseCase{"sales credit note", kList, VT::creditNote, false, {}, {}, {}, "All creditNote"},
        // A type and a draft word make a draft, whatever else the text holds.
        ParseCase{"new payment 500", kDraft, VT::payment, false, {}, {}, {}, "Draft a new payment"},
        ParseCase{"draft payments", kDraft, VT::payment, false, {}, {}, {}, "Draft a new payment"},
        ParseCase{"new payment for office rent", kDraft, VT::payment, false, {}, {}, QString("office rent"),
                  "Draft a new payment — \"office rent\""},
        // With two markers the last counts; the narration keeps its case.
        ParseCase{"Create journal FOR transfer for March", kDraft, VT::journal, false, {}, {}, QString("March"),
                  "Draft a new journal — \"March\""},
        ParseCase{"new receipt for   ", kDraft, VT::receipt, false, {}, {}, {}, "Draft a new receipt"},
        ParseCase{"pending", kUnknown, {}, false, {}, {}, {}, "pending"},
        ParseCase{"pending payments", kList, VT::payment, true, {}, {}, {}, "Pending payment"},
        // Only the whole units count, times 100; no direction still reads "over".
        ParseCase{"payments 1,250.75", kList, VT::payment, false, 125000, {}, {}, "All payment over 125000"},
        ParseCase{"receipts below 300", kList, VT::receipt, false, 30000, false, {}, "All receipt under 30000"},
        ParseCase{"payments over 500", kList, VT::payment, false, 50000, true, {}, "All payment over 50000"},
        ParseCase{"  more than 99.999 or less than 5  ", kList, {}, false, 9900, true, {}, "All vouchers over 9900"},
        ParseCase{"2024 receipts", kList, VT::receipt, false, 202400, {}, {}, "All receipt over 202400"},
        // No word boundaries: renew holds "new", wholesale holds "sale", overdue holds "over".
        ParseCase{"renew wholesale", kDraft, VT::sales, false, {}, {}, {}, "Draft a new sales"},
        ParseCase{"overdue purchases 10", kList, VT::purchase, false, 1000, true, {}, "All purchase over 1000"},
        ParseCase{"   ", kUnknown, {}, false, {}, {}, {}, ""},
        ParseCase{"hello", kUnknown, {}, false, {}, {}, {}, "hello"},
        // Arabic words; Arabic-Indic digits give no amount.
        ParseCase{"مبيعات أكثر من ١٠٠", kList, VT::sales, false, {}, {}, {}, "All sales"},
        ParseCase{"مشتريات قيد الانتظار فوق 250", kList, VT::purchase, true, 25000, true, {}, "Pending purchase over 25000"},
        ParseCase{"إنشاء قبض من أجل إيجار المكتب", kDraft, VT::receipt, false, {}, {}, QString("إيجار المكتب"),
                  "Draft a new receipt — \"إيجار المكتب\""},
        ParseCase{"إشعار مدين تحت 40", kList, VT::debitNote, false, 4000, false, {}, "All debitNote under 4000"},
        ParseCase{"مسودة", kUnknown, {}, false, {}, {}, {}, "مسودة"}));

// The bound's digits are counted before they are converted: a figure longer than any amount of
// the books (in minor units, two digits more than typed) makes a question the palette does not
// answer, at once however long it is; leading zeros still leave a small bound.
TEST(SemanticQueryParserBound, FiguresLongerThanTheBooksHoldAreNoQuestion) {
    struct Case {
        QString text;
        std::optional<BigInt> bound;
    };
    const std::vector<Case> cases{
        {QStringLiteral("payments over ") + QString(1'000'000, u'9'), std::nullopt},
        {QStringLiteral("payments over ") + QString(1'000'000, u'0') + u'5', BigInt(500)},
        {QStringLiteral("payments over 92,233,720,368,547,758"), BigInt("9223372036854775800")},
        {QStringLiteral("payments over 100000000000000000"), std::nullopt},
    };
    for (const Case& c : cases) {
        const SemanticQueryResult r = SemanticQueryParser::parse(c.text);
        EXPECT_EQ(r.intent, c.bound ? SemanticIntent::listVouchers : SemanticIntent::unknown) << c.text.left(40).toStdString();
        EXPECT_EQ(r.amountMinor, c.bound) << c.text.left(40).toStdString();
    }
}
