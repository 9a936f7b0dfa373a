/*
 * Checks which stored vouchers count as a likely duplicate of one about to be posted, and how the
 * finding is reported. The guard tests store vouchers first, then hand candidate lines and a date
 * to the guard and look at the optional warning it returns. A match needs a close date and the
 * same ledger and amount lines, while drafts, cancelled vouchers and both halves of a reversal
 * drop out. The last two tests cover the lookup of reversal pairs and the exception that turns a
 * warning into text.
 */
#include "data/fraud/duplicate_voucher_guard.h"

#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/fraud/reversed_vouchers.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

namespace {

class DuplicateVoucherGuardTest : public ::testing::Test {
protected:
    // The candidate is passed as lines and a date only, so it has no id or number of its own that
    // could be compared with the stored vouchers.
    std::optional<DuplicateVoucherWarning> check(const std::vector<VoucherLineInput>& lines, const QDateTime& date) {
        return DuplicateVoucherGuard::check(books.db(), lines, date);
    }

    BooksFixture books;
    // Stored vouchers and candidates both take their dates from this value, so an offset in
    // seconds is the exact gap the guard sees.
    const QDateTime posted = BooksFixture::day(10);
};

TEST_F(DuplicateVoucherGuardTest, SameLinesWithinTwoDaysEitherSide) {
    const std::int64_t earlier =
        books.rawVoucher(VoucherType::payment, QStringLiteral("PAYMENT-0001"), posted, {{books.supplier, 500}, {books.cash, -500}});
    const std::vector<VoucherLineInput> same = {books.line(books.supplier, 500), books.line(books.cash, -500)};

    struct Case {
        qint64 secondsFromPosted;
        bool found;
    };
    // Two days are 172,800 seconds and the limit is inclusive: a gap of exactly that still
    // matches, one second more does not. Negative offsets put the candidate before the stored
    // voucher, which counts just the same.
    const Case cases[] = {{86400, true}, {-86400, true}, {172800, true}, {-172800, true}, {172801, false}, {-3 * 86400, false}};
    for (const Case& c : cases) {
        const auto warning = check(same, posted.addSecs(c.secondsFromPosted));
        EXPECT_EQ(warning.has_value(), c.found) << c.secondsFromPosted;
        if (warning) {
            // The warning carries the stored voucher's id, number and date, not the candidate's
            // shifted date.
            EXPECT_EQ(*warning, (DuplicateVoucherWarning{earlier, QStringLiteral("PAYMENT-0001"), posted}));
        }
    }
}

TEST_F(DuplicateVoucherGuardTest, OnlyTheSameMultisetOfLedgerAndAmountMatches) {
    // Two lines on the same ledger make this a test of multisets: cash appears as 200 and as 100,
    // and the two must not be merged.
    books.rawVoucher(VoucherType::journal, QStringLiteral("J1"), posted, {{books.sales, -300}, {books.cash, 200}, {books.cash, 100}});

    // Order, narration, currency and exchange rate all differ from what was stored, yet it still
    // matches, since ledger and amount alone decide.
    auto reordered = std::vector<VoucherLineInput>{books.line(books.cash, 100), books.line(books.sales, -300), books.line(books.cash, 200)};
    reordered[0].narration = QStringLiteral("other text");
    reordered[1].currencyId = 99;
    reordered[2].exchangeRateSnapshot = 3.75;
    EXPECT_TRUE(check(reordered, posted.addSecs(3600)));

    // Cash totals 300 here as well, but in one line instead of two, so comparing totals per ledger
    // would wrongly match.
    EXPECT_FALSE(check({books.line(books.sales, -300), books.line(books.cash, 300)}, posted));
    EXPECT_FALSE(check({books.line(books.sales, -300), books.line(books.cash, 200)}, posted)) << "the candidate has an extra entry";
    // A zero line changes no balance but is still an extra entry, so it prevents a match.
    EXPECT_FALSE(check({books.line(books.sales, -300), books.line(books.cash, 200), books.line(books.cash, 100),
                        books.line(books.capital, 0)},
                       posted));
    // The line count is right and each line occurs in the stored voucher, but 200 is used twice
    // and 100 is missing. A plain containment test would let this through.
    EXPECT_FALSE(check({books.line(books.sales, -300), books.line(books.cash, 200), books.line(books.cash, 200)}, posted));
    EXPECT_FALSE(check({}, posted));
}

TEST_F(DuplicateVoucherGuardTest, ReversalPairsDraftsAndOtherStatusesAreLeftOut) {
    const std::int64_t reversed =
        books.rawVoucher(VoucherType::receipt, QStringLiteral("R1"), posted, {{books.cash, 700}, {books.customer, -700}});
    // Built by hand because the link to the reversed voucher has to be set before the row is
    // inserted; its two entries mirror R1 with the signs swapped.
    auto reversal = VouchersCompanion::insert(VoucherType::receipt, QStringLiteral("REV-R1"), posted, VoucherStatus::posted);
    reversal.reversalOfVoucherId = reversed;
    const std::int64_t reversalId = books.db().vouchers().insert(reversal);
    books.db().voucherEntries().insert(VoucherEntriesCompanion::insert(reversalId, books.cash, -700, books.currency));
    books.db().voucherEntries().insert(VoucherEntriesCompanion::insert(reversalId, books.customer, 700, books.currency));
    books.rawVoucher(VoucherType::receipt, QStringLiteral("R2"), posted, {{books.cash, 800}, {books.customer, -800}}, VoucherStatus::draft);
    books.rawVoucher(VoucherType::receipt, QStringLiteral("R3"), posted, {{books.cash, 900}, {books.customer, -900}},
                     VoucherStatus::cancelled);

    // The first check repeats the lines of R1 and the second those of its reversal, so both halves
    // of the pair must be ignored. The other two repeat the draft and the cancelled voucher.
    EXPECT_FALSE(check({books.line(books.cash, 700), books.line(books.customer, -700)}, posted));
    EXPECT_FALSE(check({books.line(books.cash, -700), books.line(books.customer, 700)}, posted));
    EXPECT_FALSE(check({books.line(books.cash, 800), books.line(books.customer, -800)}, posted));
    EXPECT_FALSE(check({books.line(books.cash, 900), books.line(books.customer, -900)}, posted));
}

TEST_F(DuplicateVoucherGuardTest, OfSeveralMatchesTheEarliestPostedIsReported) {
    const std::int64_t a = books.rawVoucher(VoucherType::journal, QStringLiteral("A"), posted, {{books.cash, 50}, {books.sales, -50}});
    // A and B share the same date and lines, so the date cannot separate them and the one stored
    // first has to be reported.
    const std::int64_t b = books.rawVoucher(VoucherType::journal, QStringLiteral("B"), posted, {{books.cash, 50}, {books.sales, -50}});
    const auto warning = check({books.line(books.sales, -50), books.line(books.cash, 50)}, posted);
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->conflictingVoucherId, a);
    EXPECT_NE(a, b);
}

TEST_F(DuplicateVoucherGuardTest, ReversedVouchersAmongAgreesWithTheWholeSet) {
    const std::int64_t plain = books.rawVoucher(VoucherType::journal, QStringLiteral("P"), posted);
    const std::int64_t reversed = books.rawVoucher(VoucherType::journal, QStringLiteral("X"), posted);
    auto byId = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-X"), posted, VoucherStatus::posted);
    byId.reversalOfVoucherId = reversed;
    const std::int64_t reversalById = books.db().vouchers().insert(byId);
    // This reversal names its target by number alone, with no id. It still counts as a reversal
    // itself, although no voucher OLD-1 is stored here.
    auto byNumber = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-OLD"), posted, VoucherStatus::posted);
    byNumber.reversalOfVoucherNumber = QStringLiteral("OLD-1");
    const std::int64_t reversalByNumber = books.db().vouchers().insert(byNumber);
    const std::int64_t draftTarget = books.rawVoucher(VoucherType::journal, QStringLiteral("Y"), posted);
    // A draft reversal has no effect yet: neither the draft nor its target Y belongs in the
    // result.
    auto draftReversal = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("REV-Y"), posted, VoucherStatus::draft);
    draftReversal.reversalOfVoucherId = draftTarget;
    const std::int64_t draftReversalId = books.db().vouchers().insert(draftReversal);

    const std::set<std::int64_t> expected = {reversed, reversalById, reversalByNumber};
    EXPECT_EQ(ReversedVouchers::ids(books.db()), expected);
    const std::set<std::int64_t> all = {plain, reversed, reversalById, reversalByNumber, draftTarget, draftReversalId};
    // Given every voucher id stored here, the restricted lookup must drop P, Y and the draft, and
    // agree with the lookup over the whole books.
    EXPECT_EQ(ReversedVouchers::among(books.db(), all), expected);
}

TEST(PossibleDuplicateVoucherExceptionTest, TextNamesTheEarlierVoucherAndItsDate) {
    const PossibleDuplicateVoucherException e(
        DuplicateVoucherWarning{4, QStringLiteral("PAYMENT-0004"), QDateTime(QDate(2025, 3, 5), QTime(9, 30))});
    EXPECT_STREQ(e.what(),
                 "Possible duplicate of voucher PAYMENT-0004 (posted 2025-03-05 09:30:00.000) — pass acknowledgeDuplicateWarning: "
                 "true to post anyway.");
    // Callers that catch the general posting warning must also receive this exception, so the base
    // class is part of what is checked.
    EXPECT_NE(dynamic_cast<const PostingWarningException*>(&e), nullptr);
}

}  // namespace
