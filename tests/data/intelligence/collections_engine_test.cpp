/*
 * Checks how open bills, unapplied credits and payment history turn into an overdue amount, a
 * collection priority and a credit warning. The priority test calls the scoring function with
 * plain numbers; the others write sales, receipts, reversals and credit notes into fresh books and
 * read them back through an engine whose clock is fixed, so ages in days do not drift. Sales are
 * positive and receipts or credits negative in a customer's ledger, and a credit check adds the
 * proposed amount to the resulting balance before judging it.
 */
#include "data/intelligence/collections_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "intelligence_books.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Books = IntelligenceBooks;

// Day 100 at 15:00, so a bill due on day 40 is 60 days old in whole days.
const QDateTime today = Books::day(100, 15);

CollectionsEngine engineOver(Books& books) {
    return CollectionsEngine(books.db(), [] { return today; });
}

// The pairs are compared in this fixed order, and the four parts add up to the priority: 2 + 15 +
// 10 + 0 = 27.
QList<std::pair<QString, int>> factors(int overdue, int age, int behaviour, int limit) {
    return {{QStringLiteral("overdue_amount"), overdue},
            {QStringLiteral("age"), age},
            {QStringLiteral("payment_behaviour"), behaviour},
            {QStringLiteral("limit_utilisation"), limit}};
}

TEST(CollectionsEngineTest, PriorityAddsRoundedPartsForOverdueAgeBehaviourAndLimit) {
    const auto none = CustomerPaymentScore::fromHistory({});
    const auto scored = [](std::int64_t late) {
        return CustomerPaymentScore::fromHistory({SettledBill{today, late, false}});
    };
    // The cases below lean on these two scores: 100 gives no behaviour points, 10 gives 18 (20 ×
    // 0.9), and a customer without history gets 10. If the scoring formula changes, the test stops
    // here instead of failing case by case.
    ASSERT_EQ(scored(0).paymentScore, 100);
    ASSERT_EQ(scored(120).paymentScore, 10);
    struct Case {
        const char* name;
        std::optional<BigInt> limit;
        std::optional<std::int64_t> oldest;
        std::int64_t balance;
        std::int64_t overdue;
        CustomerPaymentScore score;
        CollectionsEngine::Priority expected;
    };
    // In the second case 35 × 0.5 = 17.5 → 18, 30 × 2 / 120 = 0.5 → 1 and 15 × 0.5 = 7.5 → 8. In
    // the third, overdue, age and limit are past their ceilings and are capped: 500 days earn the
    // same 30 points as 120, and 150 owed on a limit of 100 earns the full 15.
    const std::vector<Case> cases = {
        // 35 × 0.05 = 1.75 → 2; 60 of 120 days → 15; no score → 10.
        {"5,000.00 overdue by 60 days, no history, no limit", std::nullopt, 60, 500000, 500000, none, {27, factors(2, 15, 10, 0)}},
        {"halves round away from zero", BigInt(100), 2, 50, 5000000, scored(0), {27, factors(18, 1, 0, 8)}},
        {"everything at full points", BigInt(100), 500, 150, 20000000, scored(120), {98, factors(35, 30, 18, 15)}},
        {"a not-yet-due oldest bill earns no age points", std::nullopt, -5, 1000, 0, none, {10, factors(0, 0, 10, 0)}},
        {"a limit of 0 is no limit", BigInt(0), std::nullopt, 1000, 0, scored(0), {0, factors(0, 0, 0, 0)}},
        {"a negative balance uses none of the limit", BigInt(-100), std::nullopt, -50, 0, scored(0), {0, factors(0, 0, 0, 0)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollectionsEngine::priority(c.limit, c.oldest, c.balance, c.overdue, c.score), c.expected) << c.name;
    }
}

TEST(CollectionsEngineTest, LimitUtilisationMayExceedOne) {
    Books books;
    const auto customer = books.customer(QStringLiteral("Over"), BigInt(100));
    books.sale(customer, QStringLiteral("S-1"), Books::day(99), 150, Books::day(130));
    const auto view = engineOver(books).checkCredit(customer, 0, OperatorRole::accountant).collections;
    // 150 is owed on a limit of 100. The ratio is reported as it is, while the points drawn from
    // it stop at 15.
    EXPECT_EQ(view.limitUtilisation(), 1.5);
    EXPECT_EQ(view.priorityFactors.back(), (std::pair<QString, int>{QStringLiteral("limit_utilisation"), 15}));

    const auto unlimited = books.customer(QStringLiteral("Zero"), BigInt(0));
    // A limit of 0 gives no ratio at all, so there is no division by it.
    EXPECT_FALSE(engineOver(books).checkCredit(unlimited, 0, OperatorRole::accountant).collections.limitUtilisation());
}

TEST(CollectionsEngineTest, CreditCheckSetsCreditsAgainstWhatIsPastDue) {
    Books books;
    const auto customer = books.customer(QStringLiteral("Al Noor Trading"), BigInt(1000000));
    const auto overdue = books.sale(customer, QStringLiteral("S-1"), Books::day(20), 500000, Books::day(40));
    const auto notYetDue = books.sale(customer, QStringLiteral("S-2"), Books::day(95), 200000, Books::day(125));
    // An unapplied credit note: a bill of its own with a negative open amount.
    const auto note = books.voucher(VoucherType::creditNote, QStringLiteral("CN-1"), Books::day(60), customer);
    books.entry(note, books.sales, 100000);
    books.entry(note, customer, -100000);
    // This reference is what makes the credit a bill: with the ledger entries alone it would be
    // counted as on account, as the receipt in the next test is.
    const auto credit = books.db().billReferences().insert(
        BillReferencesCompanion::insert(customer, note, QStringLiteral("CN-1"), Books::day(60), BigInt(-100000)));

    // 500,000 + 200,000 - 100,000 = 600,000 outstanding, and 400,001 more is one unit over the
    // limit. The credit comes off the past-due bill alone, leaving 500,000 - 100,000 = 400,000
    // overdue.
    const CreditCheck check = engineOver(books).checkCredit(customer, 400001, OperatorRole::accountant);
    const CustomerCollections& view = check.collections;
    EXPECT_EQ(view.customerName, QStringLiteral("Al Noor Trading"));
    EXPECT_EQ(view.outstandingMinor, BigInt(600000));
    EXPECT_EQ(view.onAccountMinor, BigInt(0));
    EXPECT_EQ(view.overdueMinor, BigInt(400000));
    EXPECT_EQ(view.oldestAgeDays, 60);
    EXPECT_EQ(view.creditLimitMinor, BigInt(1000000));
    // 35 × 0.04 = 1.4 → 1; 15 for 60 days; 10 without history; 15 × 0.6 = 9.
    EXPECT_EQ(view.priority, 35);
    EXPECT_EQ(view.priorityFactors, factors(1, 15, 10, 9));
    // The expected order runs from the newest bill date to the oldest: days 95, 60 and 20.
    EXPECT_EQ(view.sources, (QList<SourceReference>{{SourceKind::bill, notYetDue.billId, QStringLiteral("S-2"), 200000},
                                                    {SourceKind::bill, credit, QStringLiteral("CN-1"), -100000},
                                                    {SourceKind::bill, overdue.billId, QStringLiteral("S-1"), 500000}}));
    EXPECT_EQ(check.potentialExposureMinor(), BigInt(1000001));
    EXPECT_TRUE(check.exceedsLimit());
    // Reaching the limit exactly does not warn.
    EXPECT_FALSE(engineOver(books).checkCredit(customer, 400000, OperatorRole::accountant).shouldWarn());
}

TEST(CollectionsEngineTest, OverdueNeverDropsBelowZero) {
    Books books;
    const auto customer = books.customer(QStringLiteral("Prepaid"));
    books.sale(customer, QStringLiteral("S-1"), Books::day(10), 300000, Books::day(20));
    // A payment received on account, set against no bill.
    const auto receipt = books.voucher(VoucherType::receipt, QStringLiteral("R-1"), Books::day(30), customer);
    books.entry(receipt, books.cash, 350000);
    books.entry(receipt, customer, -350000);

    const auto view = engineOver(books).checkCredit(customer, 0, OperatorRole::manager).collections;
    EXPECT_EQ(view.outstandingMinor, BigInt(-50000));
    EXPECT_EQ(view.onAccountMinor, BigInt(-350000));
    // 300,000 past due less 350,000 on account is -50,000, held at 0. The balance keeps its sign,
    // and the bill still counts its 80 days, because no receipt was set against it.
    EXPECT_EQ(view.overdueMinor, BigInt(0));
    EXPECT_EQ(view.oldestAgeDays, 80);
}

TEST(CollectionsEngineTest, AScoreOf49WarnsAndOf50DoesNot) {
    Books books;
    // Due on day 10: paid a day late in two payments scores 49; eleven days late in one scores 50.
    const auto slow = books.customer(QStringLiteral("Slow"));
    const auto slowBill = books.sale(slow, QStringLiteral("S-1"), Books::day(0), 1000, Books::day(10));
    books.receipt(slow, QStringLiteral("R-1"), Books::day(5), slowBill.billId, 400);
    books.receipt(slow, QStringLiteral("R-2"), Books::day(11), slowBill.billId, 600);
    const auto late = books.customer(QStringLiteral("Late"));
    const auto lateBill = books.sale(late, QStringLiteral("S-2"), Books::day(0), 1000, Books::day(10));
    books.receipt(late, QStringLiteral("R-3"), Books::day(21), lateBill.billId, 1000);

    // Neither customer was given a credit limit, so the score alone decides whether to warn.
    const CollectionsEngine engine = engineOver(books);
    const CreditCheck weak = engine.checkCredit(slow, 100, OperatorRole::accountant);
    EXPECT_EQ(weak.collections.score.paymentScore, 49);
    EXPECT_TRUE(weak.shouldWarn());
    const CreditCheck fair = engine.checkCredit(late, 100, OperatorRole::accountant);
    EXPECT_EQ(fair.collections.score.paymentScore, 50);
    EXPECT_FALSE(fair.shouldWarn());
}

TEST(CollectionsEngineTest, SettledHistoryLeavesOutCancelledBillsAndReversedPayments) {
    Books books;
    const auto customer = books.customer(QStringLiteral("History"));
    // Paid in two receipts, the last 4 days 23 hours after the due date: 4 days late, partial.
    const auto twoPayments = books.sale(customer, QStringLiteral("S-1"), Books::day(0), 1000, Books::day(10, 10));
    books.receipt(customer, QStringLiteral("R-1"), Books::day(8), twoPayments.billId, 300);
    books.receipt(customer, QStringLiteral("R-2"), Books::day(15, 9), twoPayments.billId, 700);
    // Paid, the receipt reversed, then paid again: only the second payment settles it.
    const auto repaid = books.sale(customer, QStringLiteral("S-2"), Books::day(0), 500, Books::day(10, 10));
    const auto bounced = books.receipt(customer, QStringLiteral("R-3"), Books::day(9), repaid.billId, 500);
    books.reverse(bounced, Books::day(12));
    // R-4 is dated before the reversed R-3. If R-3 still counted, the bill would seem settled on
    // day 9 instead of day 5.
    books.receipt(customer, QStringLiteral("R-4"), Books::day(5, 11), repaid.billId, 500);
    // Paid and the receipt reversed: open again, so not settled.
    const auto reopened = books.sale(customer, QStringLiteral("S-3"), Books::day(0), 800);
    books.reverse(books.receipt(customer, QStringLiteral("R-5"), Books::day(3), reopened.billId, 800), Books::day(4));
    // A sale reversed against its own bill was cancelled, not paid.
    books.reverse(books.sale(customer, QStringLiteral("S-4"), Books::day(1), 900, Books::day(20)).voucherId, Books::day(2));
    // Settled with no due date: counted, without lateness.
    const auto undated = books.sale(customer, QStringLiteral("S-5"), Books::day(1), 200);
    books.receipt(customer, QStringLiteral("R-6"), Books::day(6), undated.billId, 200);
    // Another customer's bills stay out.
    const auto other = books.customer(QStringLiteral("Other"));
    const auto otherBill = books.sale(other, QStringLiteral("S-6"), Books::day(0), 100);
    books.receipt(other, QStringLiteral("R-7"), Books::day(1), otherBill.billId, 100);

    const auto histories = engineOver(books).settledHistories({customer});
    ASSERT_EQ(histories.size(), 1u);
    // The list follows the order of the bills, not of the payments, whose days run 15, 5 and 6.
    // S-3 and S-4 have no entry.
    EXPECT_EQ(histories.at(customer), (QList<SettledBill>{{Books::day(15, 9), 4, true},
                                                          // Paid 4 days 23 hours early: the fraction drops toward zero.
                                                          {Books::day(5, 11), -4, false},
                                                          {Books::day(6), std::nullopt, false}}));
    // No customers asked for means no histories, not the histories of everyone.
    EXPECT_TRUE(engineOver(books).settledHistories({}).empty());
}

TEST(CollectionsEngineTest, AnUnknownLedgerNeverWarnsAndAViewerIsRefused) {
    Books books;
    // With neither a limit nor a score there is nothing to warn on, however large the amount. The
    // ledger id takes the place of the name.
    const CreditCheck check = engineOver(books).checkCredit(999, 5000000, OperatorRole::owner);
    EXPECT_EQ(check.collections.customerName, QStringLiteral("#999"));
    EXPECT_EQ(check.collections.priority, 0);
    EXPECT_TRUE(check.collections.priorityFactors.isEmpty());
    EXPECT_FALSE(check.collections.score.paymentScore);
    EXPECT_FALSE(check.collections.creditLimitMinor);
    EXPECT_FALSE(check.shouldWarn());

    // The same ledger yields a result for the owner above, so it is the role that causes the
    // refusal.
    EXPECT_THROW(engineOver(books).checkCredit(999, 1, OperatorRole::viewer), IntelligenceAccessDenied);
}

}  // namespace
