/*
 * Checks which ledgers count as customers and what the collections engine reports them to owe.
 * Each test writes vouchers and bills into a fresh company through FinanceBooks, then reads them
 * back through an engine whose clock stands still. The cases separate money owed on bills from
 * money owed on account, and show how credits reduce the overdue part.
 */
#include "data/intelligence/collections_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "finance_books.h"

#include <gtest/gtest.h>

namespace {

using Books = FinanceBooks;

const QDateTime now = Books::day(100, 15);

CollectionsEngine engineOver(Books& books) {
    // The engine takes its clock as a function, so what is overdue is judged at 15:00 on day 100
    // and not at the time of the run.
    return CollectionsEngine(books.db(), [] { return now; });
}

QList<std::int64_t> idsOf(const std::vector<Ledger>& ledgers) {
    QList<std::int64_t> ids;
    for (const Ledger& l : ledgers) ids << l.id;
    return ids;
}

TEST(CustomerReceivablesTest, CustomersAreBillWiseAssetLedgersAndAssetLedgersWithOpenBills) {
    Books books;
    const auto tracked = books.customer(QStringLiteral("Tracked, no bills"));
    books.transfer(VoucherType::journal, Books::day(10), tracked, books.sales, 5'000);
    const auto untracked = books.customer(QStringLiteral("Untracked, open bill"), false);
    books.sale(untracked, Books::day(20), 7'000, Books::day(120));
    const auto inCredit = books.customer(QStringLiteral("In credit"));
    books.sale(inCredit, Books::day(20), 1'000, Books::day(50));
    books.receipt(inCredit, Books::day(30), 1'500);
    const auto settled = books.customer(QStringLiteral("Settled"));
    const auto bill = books.sale(settled, Books::day(20), 2'000, Books::day(50));
    books.receipt(settled, Books::day(40), 2'000, bill.billId);
    // A supplier keeps bills too, but is no customer.
    books.purchase(books.supplier(QStringLiteral("Supplier")), Books::day(20), 3'000, Books::day(60));

    const auto engine = engineOver(books);
    EXPECT_EQ(idsOf(engine.customerLedgers({})), (QList<std::int64_t>{tracked, inCredit, settled}));
    // The argument names ledgers with open bills. It brings in the untracked customer, but not the
    // purchases ledger, which sits under an expense group.
    EXPECT_EQ(idsOf(engine.customerLedgers({untracked, books.purchases})), (QList<std::int64_t>{tracked, untracked, inCredit, settled}));

    QList<std::pair<QString, std::int64_t>> owing;
    for (const CustomerCollections& c : engine.receivables(OperatorRole::accountant)) {
        owing << std::pair{c.customerName, c.onAccountMinor.convert_to<std::int64_t>()};
    }
    // Sorted by name so that the comparison doesn't depend on the order in which the engine lists
    // customers.
    std::sort(owing.begin(), owing.end());
    // In credit or settled: not a receivable, open bills or not.
    EXPECT_EQ(owing, (QList<std::pair<QString, std::int64_t>>{{QStringLiteral("Tracked, no bills"), 5'000},
                                                              {QStringLiteral("Untracked, open bill"), 0}}));
    EXPECT_THROW(engine.receivables(OperatorRole::viewer), IntelligenceAccessDenied);
}

TEST(CustomerReceivablesTest, CreditsSettleTheOldestBillsSoOverdueIsWhatTheyLeave) {
    Books books;
    const auto customer = books.customer(QStringLiteral("Al Noor"));
    books.sale(customer, Books::day(10), 500, Books::day(100, 0));  // due today: overdue
    books.sale(customer, Books::day(20), 300, Books::day(130));
    const auto note = books.transfer(VoucherType::creditNote, Books::day(90), books.sales, customer, 400, customer);
    books.bill(customer, note, Books::day(90), -400, std::nullopt);
    const auto views = engineOver(books).receivables(OperatorRole::owner);
    ASSERT_EQ(views.size(), 1);
    // 500 + 300 − 400 leaves 400 outstanding. The credit goes against the 500 bill first, leaving
    // 100 of it overdue; the 300 isn't due until day 130. Without that netting, overdue would read
    // 500.
    EXPECT_EQ(views.front().outstandingMinor, 400);
    EXPECT_EQ(views.front().overdueMinor, 100);
}

TEST(CustomerReceivablesTest, NoCustomersGiveAnEmptyList) {
    Books books;
    // Moves just cash and capital. Cash is an asset ledger too, but it isn't bill-wise and has no
    // open bill, so it must not appear as a customer.
    books.payIn(1'000, Books::day(5));
    EXPECT_TRUE(engineOver(books).receivables(OperatorRole::owner).isEmpty());
    EXPECT_TRUE(engineOver(books).customerLedgers({}).empty());
}

}  // namespace
