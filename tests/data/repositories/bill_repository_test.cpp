/*
 * Checks the open amount, age, bucket, side and order of the bills that outstandingBills returns.
 * Bills and allocations are inserted straight into the tables, so each test controls the exact
 * rows behind a result. Amounts are signed: the customer's bills are positive, the supplier's
 * negative, and an allocation of the opposite sign reduces them.
 */
#include "data/repositories/bill_repository.h"

#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

namespace {

class BillRepositoryTest : public ::testing::Test {
protected:
    // Without a due date the column stays empty, and the age is then counted from the bill date.
    std::int64_t bill(std::int64_t ledgerId, std::int64_t amount, const QDateTime& billDate, std::optional<QDateTime> due = std::nullopt,
                      const QString& reference = QStringLiteral("B")) {
        auto row = BillReferencesCompanion::insert(ledgerId, 1, reference, billDate, amount);
        row.dueDate = due;
        return books.db().billReferences().insert(row);
    }
    void allocate(std::int64_t billId, std::int64_t amount) {
        books.db().billAllocations().insert(BillAllocationsCompanion::insert(2, billId, amount));
    }

    static QDateTime on(int month, int day, int hour = 0, int minute = 0) { return QDateTime(QDate(2025, month, day), QTime(hour, minute)); }

    // Must stay above bills, which takes its database. The fixed clock, 10 May 2025 at 15:00,
    // gives the day for calls that pass none.
    BooksFixture books;
    BillRepository bills{books.db(), [] { return on(5, 10, 15); }};
};

TEST_F(BillRepositoryTest, OpenAmountsLeaveOutSettledBills) {
    const std::int64_t settled = bill(books.customer, 1000, on(1, 1));
    allocate(settled, -400);
    allocate(settled, -600);
    const std::int64_t partly = bill(books.customer, 1000, on(1, 2));
    allocate(partly, -400);
    // Allocated beyond its amount: 100 - 150 leaves -50. Only an open amount of exactly zero drops
    // a bill from the list.
    const std::int64_t over = bill(books.customer, 100, on(1, 3));
    allocate(over, -150);
    const auto open = bills.outstandingBills();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].billReferenceId, partly);
    EXPECT_EQ(open[0].openAmountMinor, 600);
    EXPECT_EQ(open[1].billReferenceId, over);
    EXPECT_EQ(open[1].openAmountMinor, -50);
}

TEST_F(BillRepositoryTest, AgesCountCalendarDaysToTheDayAskedAbout) {
    struct Case {
        std::optional<QDateTime> due;
        QDateTime billDate;
        std::int64_t age;
        AgeingBucket bucket;
    };
    // Ages are counted to 10 May. From 10 April that is 30 days and from 9 April 31, which is
    // where the bucket changes. Due at 23:59 on the day itself is age 0, and a bill due tomorrow
    // is -1.
    const Case cases[] = {
        {on(5, 10, 23, 59), on(1, 1), 0, AgeingBucket::days0to30},
        {on(5, 11), on(1, 1), -1, AgeingBucket::notYetDue},
        {on(4, 10), on(1, 1), 30, AgeingBucket::days0to30},
        {on(4, 9), on(1, 1), 31, AgeingBucket::days31to60},
        {on(3, 11), on(1, 1), 60, AgeingBucket::days31to60},
        {on(2, 9), on(1, 1), 90, AgeingBucket::days61to90},
        {on(2, 8), on(1, 1), 91, AgeingBucket::over90days},
        {std::nullopt, on(4, 20, 8), 20, AgeingBucket::days0to30},
    };
    for (const Case& c : cases) {
        const std::int64_t id = bill(books.customer, 10, c.billDate, c.due);
        const auto open = bills.outstandingBills(on(5, 10, 23, 59), books.customer);
        const auto it = std::find_if(open.begin(), open.end(), [id](const OutstandingBill& b) { return b.billReferenceId == id; });
        ASSERT_NE(it, open.end());
        EXPECT_EQ(it->ageDays, c.age) << id;
        EXPECT_EQ(it->bucket, c.bucket) << id;
        // Settles the bill, 10 - 10 = 0, so it is gone from the next round's list.
        allocate(id, -10);
    }
}

TEST_F(BillRepositoryTest, OneLedgersBillsAndWhatIsOwedOnEitherSide) {
    const std::int64_t customerBill = bill(books.customer, 2500, on(1, 1));
    const std::int64_t supplierBill = bill(books.supplier, -2500, on(1, 1));
    allocate(supplierBill, 100);
    // No group has the id 999. The bill is still listed, and its side falls back to asset.
    const std::int64_t orphanGroupLedger = books.ledger("No group", 999, true);
    bill(orphanGroupLedger, -70, on(1, 1));
    bill(12345, 10, on(1, 1));

    const auto supplierOnly = bills.outstandingBills(std::nullopt, books.supplier);
    ASSERT_EQ(supplierOnly.size(), 1u);
    EXPECT_EQ(supplierOnly[0].openAmountMinor, -2400);
    // On the liability side the sign is turned, so -2500 + 100 = -2400 is shown as 2400 owed.
    // Asset bills keep their sign, as the -70 below shows.
    EXPECT_EQ(supplierOnly[0].owedAmountMinor(), 2400);
    EXPECT_EQ(supplierOnly[0].nature, LedgerNature::liability);
    // From 1 January to 10 May: 30 + 28 + 31 + 30 + 10 = 129 days.
    EXPECT_EQ(supplierOnly[0].ageDays, 129);

    const auto all = bills.outstandingBills();
    ASSERT_EQ(all.size(), 3u) << "a bill whose ledger is gone is left out";
    // Each of the three bills belongs to a different ledger, so a ledger id picks out one bill.
    // The ledger must be in the list, since the result is dereferenced unchecked.
    const auto find = [&](std::int64_t ledger) {
        return *std::find_if(all.begin(), all.end(), [ledger](const OutstandingBill& b) { return b.ledgerId == ledger; });
    };
    EXPECT_EQ(find(books.customer).owedAmountMinor(), 2500);
    EXPECT_EQ(find(books.customer).billReferenceId, customerBill);
    EXPECT_EQ(find(orphanGroupLedger).nature, LedgerNature::asset);
    EXPECT_EQ(find(orphanGroupLedger).owedAmountMinor(), -70);
    EXPECT_TRUE(bills.outstandingBills(std::nullopt, books.customer2).empty());
}

TEST_F(BillRepositoryTest, SortedByLedgerNameInCodeUnitOrderThenBillDate) {
    // Capital Z comes before small a in code units, so "Zed Traders" precedes "abc Stores";
    // ignoring case would reverse them. The March bill is inserted before the February one, so
    // insertion order cannot pass for date order.
    const std::int64_t zed = books.ledger("Zed Traders", books.db().ledgerGroups().selectOne()->id, true);
    const std::int64_t abc = books.ledger("abc Stores", books.db().ledgerGroups().selectOne()->id, true);
    bill(abc, 5, on(1, 1));
    bill(zed, 5, on(3, 1));
    bill(zed, 5, on(2, 1));
    const auto open = bills.outstandingBills();
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].ledgerName, "Zed Traders");
    EXPECT_EQ(open[0].billDate, on(2, 1));
    EXPECT_EQ(open[1].billDate, on(3, 1));
    EXPECT_EQ(open[2].ledgerName, "abc Stores");
}

}  // namespace
