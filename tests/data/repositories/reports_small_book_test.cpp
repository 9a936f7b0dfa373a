/*
 * Runs one fixed set of books through the repository that posts vouchers and then through the one
 * that reads reports. The fixture's constructor writes opening figures by SQL and posts a
 * purchase, a sale, a payment and a receipt, so each test begins from the same state. One test
 * follows these amounts through the trial balance, profit and loss, balance sheet and ratios; the
 * other adds a sale with its reversal and looks at the register and the totals. A changed amount
 * in the constructor therefore has to be carried through the expected figures of the tests.
 */
#include "data/repositories/reports_repository.h"

#include "data/repositories/books_fixture.h"
#include "data/repositories/fake_commercial_checks.h"
#include "data/repositories/voucher_repository.h"

#include <gtest/gtest.h>

// A small book written by the posting engine, so that every statement is read from the running
// balances and stock history that posting keeps, and checked against figures worked out by hand.
class ReportsSmallBookTest : public ::testing::Test {
protected:
    // The body runs after all the members below are initialised, so it can already use the
    // database and post through repo.
    ReportsSmallBookTest() {
        auto& db = books.db();
        db.customStatement(QStringLiteral("UPDATE ledger_groups SET is_current = 1 WHERE name IN ('Assets', 'Liabilities')"));
        // The group is looked up by name and the first row is taken unchecked, so the books
        // fixture must have created "Expenses".
        rent = books.ledger("Rent", db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Expenses'")).front().at(0).integer());
        // Opening books: cash 10,000 and ten widgets worth 3,000 against capital of 13,000.
        db.customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = 10000, current_balance_minor = 10000 WHERE id = ?"), {books.cash});
        db.customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = -13000, current_balance_minor = -13000 WHERE id = ?"),
                           {books.capital});
        // Ten units worth 3,000 make an opening cost of 300 each. The stock has no ledger, which
        // is why the capital of 13,000 exceeds the cash by exactly this value.
        db.customStatement(QStringLiteral("UPDATE stock_items SET opening_qty_minor = 10, opening_value_minor = 3000, current_qty_minor = 10, "
                                          "opening_godown_id = ? WHERE id = ?"),
                           {books.mainStore, books.widget});

        // Money and goods agree: 10 units at 200 are the 2,000 debited to purchases.
        purchase = post(VoucherType::purchase, "PURCHASE-0001", 10, {{books.purchases, 2000}, {books.supplier, -2000}},
                        {BooksFixture::stock(books.widget, books.mainStore, 10, 200)});
        // Fifteen sold: the ten opening ones at 300 and five bought at 200, a cost of 4,000.
        sale = post(VoucherType::sales, "SALES-0001", 20, {{books.customer, 4500}, {books.sales, -4500}},
                    {BooksFixture::stock(books.widget, books.mainStore, -15, 300)});
        // The payment and the receipt move money only, so they carry no stock lines. They leave
        // cash at 9,300, the bank at 3,000 and the customer owing 1,500.
        post(VoucherType::payment, "PAYMENT-0001", 25, {{rent, 700}, {books.cash, -700}});
        post(VoucherType::receipt, "RECEIPT-0001", 30, {{books.bank, 3000}, {books.customer, -3000}});
    }

    // Amounts are signed, debit positive and credit negative, and each set passed in this file
    // nets to zero. Returns the id of the new voucher.
    std::int64_t post(VoucherType type, const char* number, int day, const std::vector<std::pair<std::int64_t, std::int64_t>>& entries,
                      std::vector<VoucherInventoryLineInput> stock = {}) {
        NewVoucher voucher{.voucherType = type, .voucherNumber = QString::fromUtf8(number), .voucherDate = BooksFixture::day(day),
                           .operatorId = books.owner, .acknowledgeDuplicateWarning = true};
        for (const auto& [ledger, amount] : entries) voucher.lines.push_back(books.line(ledger, amount));
        voucher.inventoryLines = std::move(stock);
        return repo.postVoucher(voucher);
    }

    // Declared first because repo and reports are both initialised from its database.
    BooksFixture books;
    // The lambda returns a constant time, so the results do not depend on the day the tests are
    // run.
    VoucherRepository repo{books.db(), BooksFixture::year2025(), nullptr, [] { return QDateTime(QDate(2025, 6, 1), QTime(12, 0)); },
                           std::make_shared<FakeCommercialChecks>()};
    ReportsRepository reports{books.db()};
    std::int64_t rent = 0, purchase = 0, sale = 0;
};

TEST_F(ReportsSmallBookTest, TheStatementsOfTheBookMatchTheFiguresWorkedByHand) {
    const auto& b = books;
    const TrialBalanceResult tb = reports.trialBalance();
    // Sorted by ledger name, not by group. The debits of these rows come to 16,500, and the
    // opening stock of 3,000 brings them level with the credits.
    const std::vector<TrialBalanceRow> rows = {
        {b.bank, QStringLiteral("Bank"), QStringLiteral("Bank accounts"), 3000, 0},
        {b.capital, QStringLiteral("Capital"), QStringLiteral("Equity"), 0, 13000, LedgerNature::equity},
        {b.cash, QStringLiteral("Cash"), QStringLiteral("Cash and bank"), 9300, 0},
        {b.customer, QStringLiteral("Customer A"), QStringLiteral("Assets"), 1500, 0, LedgerNature::asset},
        {b.purchases, QStringLiteral("Purchases"), QStringLiteral("Expenses"), 2000, 0, LedgerNature::expense},
        {rent, QStringLiteral("Rent"), QStringLiteral("Expenses"), 700, 0, LedgerNature::expense},
        {b.sales, QStringLiteral("Sales"), QStringLiteral("Income"), 0, 4500, LedgerNature::income},
        {b.supplier, QStringLiteral("Supplier"), QStringLiteral("Liabilities"), 0, 2000, LedgerNature::liability},
    };
    EXPECT_EQ(tb.rows, rows);
    EXPECT_EQ(tb.openingStockMinor, 3000);
    EXPECT_EQ(tb.totalDebitMinor, 16500 + 3000);
    EXPECT_EQ(tb.totalCreditMinor, 19500);
    EXPECT_TRUE(tb.isBalanced());

    const ProfitAndLossResult pl = reports.profitAndLoss();
    EXPECT_EQ(pl.incomeLines, (std::vector<ReportLineItem>{{b.sales, QStringLiteral("Sales"), 4500}}));
    EXPECT_EQ(pl.expenseLines, (std::vector<ReportLineItem>{{b.purchases, QStringLiteral("Purchases"), 2000}, {rent, QStringLiteral("Rent"), 700}}));
    EXPECT_EQ(pl.totalIncomeMinor, 4500);
    // 2,700 of purchases and rent, plus 3,000, less 1,000, makes 4,700, which against 4,500 of
    // income gives the loss of 200.
    EXPECT_EQ(pl.totalExpenseMinor, 2700 + 3000 - 1000) << "opening stock 3,000 in, five widgets at 200 left";
    EXPECT_EQ(pl.profitMinor, -200);
    // Ten units at 300 and five at 200, the oldest first. It agrees with opening 3,000 + bought
    // 2,000 - left 1,000.
    EXPECT_EQ(pl.cogsMinor, 4000);
    EXPECT_EQ(pl.countLossMinor, 0);
    EXPECT_EQ(pl.absorbedMinor, 0);
    EXPECT_EQ(pl.purchasesIntoStockMinor, 2000) << "what the purchase took into stock";

    const BalanceSheetResult bs = reports.balanceSheet();
    EXPECT_EQ(bs.assetLines, (std::vector<ReportLineItem>{{b.bank, QStringLiteral("Bank"), 3000},
                                                          {b.cash, QStringLiteral("Cash"), 9300},
                                                          {b.customer, QStringLiteral("Customer A"), 1500}}));
    EXPECT_EQ(bs.liabilityLines, (std::vector<ReportLineItem>{{b.supplier, QStringLiteral("Supplier"), 2000}}));
    EXPECT_EQ(bs.equityLines, (std::vector<ReportLineItem>{{b.capital, QStringLiteral("Capital"), 13000}}));
    EXPECT_EQ(bs.stockInHandMinor, 1000);
    EXPECT_EQ(bs.currentProfitMinor, -200);
    // Ledgers of 13,800 and stock of 1,000. The other side reaches the same sum with 2,000 owed,
    // 13,000 of capital and the loss of 200.
    EXPECT_EQ(bs.totalAssetsMinor, 14800);
    EXPECT_EQ(bs.totalLiabilitiesAndEquityMinor, 14800);

    const RatioAnalysisResult r = reports.ratioAnalysis();
    EXPECT_DOUBLE_EQ(*r.currentRatio, (13800.0 + 1000.0) / 2000.0);
    EXPECT_DOUBLE_EQ(*r.quickRatio, 13800.0 / 2000.0);
    // The loss reduces equity: 13,000 - 200 = 12,800. The return on equity below uses the same
    // figure.
    EXPECT_DOUBLE_EQ(*r.debtToEquityRatio, 2000.0 / 12800.0);
    // The gross margin subtracts only the cost of sales, so it is positive at 500 while the net
    // result, which also bears the rent, is a loss.
    EXPECT_DOUBLE_EQ(*r.grossMarginPercent, (4500.0 - 4000.0) / 4500.0 * 100);
    EXPECT_DOUBLE_EQ(*r.netMarginPercent, -200.0 / 4500.0 * 100);
    EXPECT_DOUBLE_EQ(*r.returnOnEquityPercent, -200.0 / 12800.0 * 100);
}

TEST_F(ReportsSmallBookTest, ASaleAndItsReversalNetToZeroInTheSalesRegister) {
    // A sale of services (a sale carrying stock cannot be reversed).
    const auto service = post(VoucherType::sales, "SALES-0002", 22, {{books.customer2, 1200}, {books.sales, -1200}});
    const auto reversal = repo.reverseVoucher(books.owner, service, BooksFixture::day(31), QStringLiteral("REV-SALES-0002"));
    const auto rows = reports.voucherRegister(VoucherType::sales);
    // Of the six vouchers now in the books only the three of type sales are listed; the reversal
    // counts as one of them.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (VoucherRegisterEntry{sale, QStringLiteral("SALES-0001"), BooksFixture::day(20), QStringLiteral("Customer A"), 4500, 0, 4500}));
    EXPECT_EQ(rows[1], (VoucherRegisterEntry{service, QStringLiteral("SALES-0002"), BooksFixture::day(22), QStringLiteral("Customer B"), 1200, 0, 1200}));
    // The reversal keeps its own number, date and customer but shows negative amounts, so the last
    // two rows cancel when the register is summed.
    EXPECT_EQ(rows[2], (VoucherRegisterEntry{reversal, QStringLiteral("REV-SALES-0002"), BooksFixture::day(31), QStringLiteral("Customer B"),
                                             -1200, 0, -1200}));

    // The reversal undoes the sale's income, and the books still balance.
    EXPECT_EQ(reports.profitAndLoss().totalIncomeMinor, 4500);
    EXPECT_TRUE(reports.trialBalance().isBalanced());
    const BalanceSheetResult bs = reports.balanceSheet();
    EXPECT_EQ(bs.totalAssetsMinor, bs.totalLiabilitiesAndEquityMinor);
}
