/*
 * Checks how expense ledgers are reviewed for unusual months and how a finding is graded. Two
 * tests share one set of books and differ in the injected clock and role, so the mid-month and
 * last-day outcomes come from the same postings. The tests read the returned exceptions by index,
 * so their order is part of what is checked, along with the counts of ledgers seen, reviewed and
 * not assessed. Grading is tested on its own through a table, without books.
 */
#include "data/intelligence/financial_controller.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "finance_books.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Books = FinanceBooks;
using Severity = ExceptionSeverity;

QDateTime at(int month, int day) { return QDateTime(QDate(2025, month, day), QTime(11, 0)); }
QDateTime monthOf(int month) { return QDateTime(QDate(2025, month, 1), QTime(0, 0)); }

// Rent runs steady at about 100,000 a month and jumps in July; utilities run at 2,000,000 a
// month, fall to 500,000 in June and stand at 150,000 so far in July; a new ledger spends only in July; Purchases spends nothing.
void spendingBook(Books& books, std::int64_t& rent, std::int64_t& utilities, std::int64_t& julyVoucher) {
    // Posting order matters here because voucher numbers follow it: twelve payments in the loop
    // and one for 2024 come first, which makes the July voucher the V-14 expected below.
    rent = books.ledger(QStringLiteral("Rent"), books.expenseGroup);
    utilities = books.ledger(QStringLiteral("Utilities"), books.expenseGroup);
    const auto fresh = books.ledger(QStringLiteral("Software"), books.expenseGroup);
    // These six months average exactly 100,000 (600,000 / 6), so the 130,000 posted for July gives
    // the asserted ratio of 0.3.
    const std::vector<std::int64_t> rents{100'000, 110'000, 90'000, 105'000, 95'000, 100'000};
    for (int m = 1; m <= 6; ++m) {
        books.transfer(VoucherType::payment, at(m, 5), rent, books.cash, rents[static_cast<std::size_t>(m - 1)]);
        // Five identical months have no spread, so a standard score for June would have to divide
        // by zero. The fall is expected under percentage deviation instead.
        books.transfer(VoucherType::payment, at(m, 6), utilities, books.cash, m == 6 ? 500'000 : 2'000'000);
    }
    // Long before the window: ignored.
    books.transfer(VoucherType::payment, QDateTime(QDate(2024, 5, 5), QTime(9, 0)), utilities, books.cash, 9'999'999);
    julyVoucher = books.voucher(VoucherType::payment, at(7, 3));
    // Two debits to one ledger, balanced by 130,000 out of cash, show that sources are listed per
    // entry and not merged per voucher.
    books.entry(julyVoucher, rent, 80'000);
    books.entry(julyVoucher, rent, 50'000);
    books.entry(julyVoucher, books.cash, -130'000);
    books.transfer(VoucherType::payment, at(7, 4), utilities, books.cash, 150'000);
    books.transfer(VoucherType::payment, at(7, 8), fresh, books.cash, 40'000);
    // A draft is not spending.
    const auto draft = books.voucher(VoucherType::payment, at(7, 9), std::nullopt, VoucherStatus::draft);
    // If this were counted, rent for July would be 1,030,000 instead of 130,000 and the 0.3 ratio
    // would fail.
    books.entry(draft, rent, 900'000, false);

}

TEST(FinancialControllerTest, MidMonthARiseIsReportedAndAFallWaitsForTheLastCompleteMonth) {
    Books books;
    std::int64_t rent = 0, utilities = 0, julyVoucher = 0;
    spendingBook(books, rent, utilities, julyVoucher);
    const auto review = FinancialController(books.db(), [] { return at(7, 15); }).reviewExpenses(OperatorRole::manager);

    EXPECT_EQ(review.expenseAccounts, 4);
    EXPECT_EQ(review.accountsReviewed, 2);
    EXPECT_EQ(review.accountsNotAssessed, 1);  // Software: July only; Purchases spent nothing and counts in neither
    // ASSERT rather than EXPECT, since the indexing below would read past the end of a shorter
    // list.
    ASSERT_EQ(review.exceptions.size(), 2);

    // Utilities fell in June against five months of 2,000,000: found for June, not for July so far.
    const FinancialException& fall = review.exceptions[0];
    EXPECT_EQ(fall.ledgerName, QStringLiteral("Utilities"));
    EXPECT_EQ(fall.period, monthOf(6));
    EXPECT_EQ(fall.severity, Severity::medium);
    EXPECT_EQ(fall.result.observedMinor, 500'000);
    EXPECT_EQ(fall.result.expectedMinor, BigInt(2'000'000));
    EXPECT_EQ(fall.result.method, AnomalyMethod::percentageDeviation);
    EXPECT_EQ(fall.sources.size(), 1);

    // Rent rose in July: its standard score flags while the month runs.
    const FinancialException& rise = review.exceptions[1];
    EXPECT_EQ(rise.ledgerName, QStringLiteral("Rent"));
    EXPECT_EQ(rise.period, monthOf(7));
    EXPECT_EQ(rise.severity, Severity::low);
    EXPECT_EQ(rise.result.method, AnomalyMethod::zScore);
    EXPECT_DOUBLE_EQ(*rise.result.deviationRatio, 0.3);
    // Two entries of one voucher: two references of the same number, largest first.
    EXPECT_EQ(rise.sources, (QList<SourceReference>{{SourceKind::voucher, julyVoucher, QStringLiteral("V-14"), 80'000},
                                                    {SourceKind::voucher, julyVoucher, QStringLiteral("V-14"), 50'000}}));
    EXPECT_DOUBLE_EQ(*rise.concentrationOfTop(), 80'000.0 / 130'000.0);
    EXPECT_TRUE(review.hasFindings());
}

TEST(FinancialControllerTest, OnTheLastDayAFallOfTheMonthIsReportedAndTheMonthBeforeIsNotReviewedAgain) {
    Books books;
    std::int64_t rent = 0, utilities = 0, julyVoucher = 0;
    spendingBook(books, rent, utilities, julyVoucher);
    // The same books sixteen days later: July is now judged as a whole month, so 150,000 for
    // utilities is a fall. The size of 2 checked below also proves that the June finding is gone,
    // as it would be a third.
    const auto review = FinancialController(books.db(), [] { return QDateTime(QDate(2025, 7, 31), QTime(23, 0)); })
                            .reviewExpenses(OperatorRole::owner);
    ASSERT_EQ(review.exceptions.size(), 2);
    EXPECT_EQ(review.exceptions[0].ledgerName, QStringLiteral("Utilities"));
    EXPECT_EQ(review.exceptions[0].period, monthOf(7));
    EXPECT_EQ(review.exceptions[0].result.observedMinor, 150'000);
    EXPECT_EQ(review.exceptions[1].ledgerName, QStringLiteral("Rent"));
}

TEST(FinancialControllerTest, WithoutExpenseLedgersTheReviewIsEmpty) {
    Books books;
    // The fixture brings its own expense ledger, Purchases, so the group has to be reclassified
    // before the review finds no expense ledger at all.
    books.db().customStatement(QStringLiteral("UPDATE ledger_groups SET nature_type = 'income' WHERE nature_type = 'expense'"));
    const auto review = FinancialController(books.db(), [] { return at(7, 15); }).reviewExpenses(OperatorRole::owner);
    EXPECT_EQ(review, ControllerReview{});
    EXPECT_FALSE(review.hasFindings());
    // The role is refused even though these books leave nothing to review.
    EXPECT_THROW(FinancialController(books.db()).reviewExpenses(OperatorRole::accountant), IntelligenceAccessDenied);
}

TEST(FinancialControllerTest, SeverityFollowsTheDeviationAndTheSizeOfTheAmount) {
    struct Case {
        std::int64_t amount;
        std::optional<double> deviation;
        Severity expected;
    };
    // Graded against a materiality of 100,000. The last two amounts sit one unit below five and
    // two times that figure, pinning the steps. Negative pairs grade by magnitude, and 600,000
    // with a deviation of 0.1 or none stays at info, so size alone does not raise the severity.
    const std::vector<Case> cases{
        {600'000, 2.5, Severity::critical}, {300'000, 2.5, Severity::high},   {150'000, 1.2, Severity::medium},
        {-600'000, -2.0, Severity::critical}, {600'000, -0.3, Severity::low}, {600'000, 0.1, Severity::info},
        {600'000, std::nullopt, Severity::info}, {499'999, 2.0, Severity::high}, {199'999, 1.0, Severity::medium},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FinancialException::grade(c.amount, c.deviation, 100'000), c.expected) << c.amount;
    }
    // Without a materiality every amount counts as one materiality.
    EXPECT_EQ(FinancialException::grade(10, 3.0, 0), Severity::medium);
}

}  // namespace
