#include "data/intelligence/margin_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "data/inventory/stock_book_reader.h"
#include "finance_books.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Books = FinanceBooks;
using Code = EngineMessageCode;

struct Figures {
    QString label;
    std::int64_t revenue;
    std::int64_t cost;
    std::int64_t returns;
    ConfidenceLevel level;
};

Figures figuresOf(const MarginResult& r) {
    return {r.label, r.revenueMinor.convert_to<std::int64_t>(), r.costOfGoodsSoldMinor.convert_to<std::int64_t>(),
            r.returnsMinor.convert_to<std::int64_t>(), r.confidence.level()};
}

void expectFigures(const QList<MarginResult>& results, const std::vector<Figures>& expected) {
    ASSERT_EQ(results.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Figures got = figuresOf(results[static_cast<qsizetype>(i)]);
        EXPECT_EQ(got.label, expected[i].label) << i;
        EXPECT_EQ(got.revenue, expected[i].revenue) << expected[i].label.toStdString();
        EXPECT_EQ(got.cost, expected[i].cost) << expected[i].label.toStdString();
        EXPECT_EQ(got.returns, expected[i].returns) << expected[i].label.toStdString();
        EXPECT_EQ(got.level, expected[i].level) << expected[i].label.toStdString();
    }
}

TEST(MarginEngineTest, ProductsAreValuedByTheirReplayAndTrustedByTheirCostAndLines) {
    Books books;
    const auto dates = books.stockItem(QStringLiteral("Dates 1kg"));
    const auto coffee = books.stockItem(QStringLiteral("Coffee"));
    const auto cardamom = books.stockItem(QStringLiteral("Cardamom"));
    books.buyStock(dates, 100, 75, Books::day(10));
    for (int d = 20; d < 23; ++d) books.sellStock(dates, 20, 100, Books::day(d));
    books.buyStock(coffee, 10, 50, Books::day(10));
    books.sellStock(coffee, 5, 80, Books::day(30));
    // Sold with no purchase behind it: the revenue counts, the cost cannot be stated.
    books.sellStock(cardamom, 2, 30, Books::day(40));
    // Neither a draft sale nor a purchase line counts.
    const auto draft = books.voucher(VoucherType::sales, Books::day(41), std::nullopt, VoucherStatus::draft);
    books.stockLine(draft, dates, -1, 1'000);

    const auto products = MarginEngine::byProduct(books.db(), OperatorRole::accountant);
    expectFigures(products, {{QStringLiteral("Dates 1kg"), 6000, 4500, 0, ConfidenceLevel::high},
                             {QStringLiteral("Coffee"), 400, 250, 0, ConfidenceLevel::medium},
                             {QStringLiteral("Cardamom"), 60, 0, 0, ConfidenceLevel::insufficientData}});
    EXPECT_EQ(products[2].confidence.concerns().front(),
              (ConfidenceFactor{QStringLiteral("hasCost"), EngineMessage{Code::soldWithoutCost, {}}, false, 3}));
    // Both factors carry their message, met or not.
    EXPECT_EQ(products[0].confidence.factors(),
              (QList<ConfidenceFactor>{{QStringLiteral("hasCost"), EngineMessage{Code::soldWithoutCost, {}}, true, 3},
                                       {QStringLiteral("enoughMovements"), EngineMessage{Code::fewMovements, {}}, true, 1}}));
    EXPECT_EQ(products[0].grossMarginPercent(), 25.0);

    const auto company = MarginEngine::forCompany(books.db(), OperatorRole::accountant);
    EXPECT_EQ(figuresOf(company).revenue, 6460);
    EXPECT_EQ(figuresOf(company).cost, 4750);
    EXPECT_EQ(company.label, QString());
    EXPECT_EQ(company.confidence.level(), ConfidenceLevel::high);
    EXPECT_EQ(company.grossMarginMinor(), 1710);

    // Within a period only that period's lines and cost count.
    expectFigures(MarginEngine::byProduct(books.db(), OperatorRole::accountant, Books::day(25), Books::day(35)),
                  {{QStringLiteral("Coffee"), 400, 250, 0, ConfidenceLevel::medium}});
}

TEST(MarginEngineTest, ReturnsReduceTheRevenueOfThePeriodOfTheCreditNote) {
    Books books;
    const auto item = books.stockItem(QStringLiteral("Rice"));
    const auto customer = books.customer(QStringLiteral("Al Noor"));
    books.buyStock(item, 10, 75, Books::day(5));
    books.sellStock(item, 10, 100, Books::day(20), customer);
    books.sellStock(item, 10, 100, Books::day(50), customer, VoucherType::creditNote);

    const auto within = [&](int from, int to) {
        return MarginEngine::forCompany(books.db(), OperatorRole::owner, Books::day(from, 0), Books::day(to, 23));
    };
    const auto before = within(0, 40);
    EXPECT_EQ(before.revenueMinor, 1000);
    EXPECT_EQ(before.grossMarginPercent(), 25.0);

    // A return of an earlier sale: negative revenue, still a percent, not a loss.
    const auto after = within(41, 60);
    EXPECT_EQ(after.revenueMinor, -1000);
    EXPECT_EQ(after.returnsMinor, 1000);
    EXPECT_TRUE(after.grossMarginPercent().has_value());
    EXPECT_FALSE(after.isLoss());

    // Sold and fully returned: no revenue, so no percent and no loss.
    const auto whole = within(0, 60);
    EXPECT_EQ(whole.revenueMinor, 0);
    EXPECT_FALSE(whole.grossMarginPercent());
    EXPECT_FALSE(whole.isLoss());

    // Nothing sold at all in a period: zeros that cannot be trusted.
    const auto empty = within(100, 120);
    EXPECT_EQ(empty.revenueMinor, 0);
    EXPECT_EQ(empty.confidence.level(), ConfidenceLevel::insufficientData);
    EXPECT_EQ(empty.confidence.concerns().front().message, (EngineMessage{Code::noStockSold, {}}));
}

// Each line counts by its size, and the sums are exact: lines whose sizes add up past 64 bits, and
// an amount SQLite holds as a real number because it is too large for an integer, mixed with
// ordinary ones.
TEST(MarginEngineTest, SalesAndReturnsAddUpExactlyPastSixtyFourBits) {
    Books books;
    const auto item = books.stockItem(QStringLiteral("Gold bar"));
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const auto sale = books.voucher(VoucherType::sales, Books::day(10), std::nullopt, VoucherStatus::draft);
    books.stockLineWorth(sale, item, -1, 1, largest);
    books.stockLineWorth(sale, item, -1, 1, largest);
    books.stockLineWorth(sale, item, 1, 1, -largest);
    books.stockLineWorth(sale, item, -1, 1, 40);
    books.stockLineWorth(sale, item, -1, 1, 1);
    // Written while a draft: the lines of a posted voucher cannot change.
    books.db().customStatement(QStringLiteral("UPDATE voucher_inventory_lines SET amount_minor = ? WHERE voucher_id = ? AND amount_minor = 1"),
                               {SqlValue(1e20), sale});
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {sale});
    const auto creditNote = books.voucher(VoucherType::creditNote, Books::day(12));
    books.stockLineWorth(creditNote, item, 1, 1, largest);
    books.stockLineWorth(creditNote, item, 1, 1, -7);

    const BigInt sales = BigInt(largest) * 3 + BigInt("100000000000000000000") + 40;
    const BigInt returns = BigInt(largest) + 7;
    const auto products = MarginEngine::byProduct(books.db(), OperatorRole::owner);
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].revenueMinor, sales - returns);
    EXPECT_EQ(products[0].returnsMinor, returns);
    EXPECT_TRUE(products[0].confidence.factors().back().met) << "seven lines are enough movements";
    EXPECT_EQ(MarginEngine::forCompany(books.db(), OperatorRole::owner).revenueMinor, sales - returns);
}

TEST(MarginEngineTest, CustomersCarryEachItemsAverageCostOfThePeriod) {
    Books books;
    const auto dates = books.stockItem(QStringLiteral("Dates 1kg"));
    const auto tea = books.stockItem(QStringLiteral("Tea"));
    // Two ledgers of one name are two customers.
    const auto first = books.customer(QStringLiteral("Trading Co"));
    const auto second = books.customer(QStringLiteral("Trading Co"));
    books.buyStock(dates, 100, 75, Books::day(10));
    books.buyStock(tea, 1, 70, Books::day(5));
    books.buyStock(tea, 2, 80, Books::day(6));
    books.sellStock(dates, 30, 100, Books::day(20), first);
    books.sellStock(dates, 10, 110, Books::day(21), second);
    books.sellStock(dates, 20, 100, Books::day(22));  // a cash sale: no customer
    books.sellStock(tea, 3, 100, Books::day(23), first);
    books.sellStock(dates, 5, 100, Books::day(25), first, VoucherType::creditNote);

    const auto customers = MarginEngine::byCustomer(books.db(), OperatorRole::manager, Books::day(0), Books::day(100));
    // Dates: 55 net sold at 75 = 75 a unit. Tea: 230 for 3 = 76 a unit, the fraction dropped.
    expectFigures(customers, {{QStringLiteral("Trading Co"), 3300 - 500, 30 * 75 - 5 * 75 + 3 * 76, 500, ConfidenceLevel::medium},
                              {QStringLiteral("Trading Co"), 1100, 10 * 75, 0, ConfidenceLevel::medium}});
    EXPECT_EQ(customers[0].confidence.factors(),
              (QList<ConfidenceFactor>{{QStringLiteral("hasLines"), EngineMessage{Code::customerHasNoMovements, {}}, true, 3},
                                       {QStringLiteral("averagedCost"), EngineMessage{Code::customerCostAveraged, {}}, false, 1},
                                       {QStringLiteral("enoughLines"), EngineMessage{Code::fewLines, {}}, true, 1}}));
    EXPECT_EQ(customers[1].confidence.concerns().size(), 2);

    // The cash sale counts for the product and the company.
    const auto company = MarginEngine::forCompany(books.db(), OperatorRole::manager, Books::day(0), Books::day(100));
    EXPECT_EQ(company.revenueMinor, 3300 - 500 + 1100 + 2000);
}

// Items valued from the whole stock history read beforehand carry the margins a reading of their
// own history gives, one item sold among many or all of them, over everything or a period.
TEST(MarginEngineTest, AWholeStockHistoryReadBeforehandGivesTheSameMargins) {
    Books books;
    std::vector<std::int64_t> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back(books.stockItem(QStringLiteral("Item %1").arg(i)));
        books.buyStock(items.back(), 20, 10 + i, Books::day(1 + i));
    }
    books.sellStock(items[3], 4, 30, Books::day(20));
    books.sellStock(items[3], 2, 30, Books::day(40), std::nullopt, VoucherType::creditNote);
    const auto read = [&] { return books.db().onWorker([&books] { return StockBookReader(books.db()).wholeBook(); }); };
    const auto same = [&](std::optional<QDateTime> from, std::optional<QDateTime> to) {
        const StockBook stock = read();
        EXPECT_EQ(MarginEngine::byProduct(books.db(), OperatorRole::owner, from, to, &stock),
                  MarginEngine::byProduct(books.db(), OperatorRole::owner, from, to));
        EXPECT_EQ(MarginEngine::forCompany(books.db(), OperatorRole::owner, from, to, &stock),
                  MarginEngine::forCompany(books.db(), OperatorRole::owner, from, to));
    };
    same(std::nullopt, std::nullopt);  // one item of eight sold: its history alone is read
    same(Books::day(30), Books::day(50));
    for (std::size_t i = 0; i < items.size(); ++i) books.sellStock(items[i], 3, 50, Books::day(60 + int(i)));
    same(std::nullopt, std::nullopt);  // every item sold: every line is read
    same(Books::day(10), Books::day(62));  // both bounds fall on a sale's moment
    same(Books::day(62), Books::day(64));

    // An amount typed over its quantity and rate counts as stored.
    const auto typedOver = books.voucher(VoucherType::sales, Books::day(70));
    books.stockLineWorth(typedOver, items[1], -1, 50, 47);
    same(std::nullopt, std::nullopt);
    // An amount SQLite holds as a real number is taken from the file as the margin always took it.
    const auto draft = books.voucher(VoucherType::sales, Books::day(71), std::nullopt, VoucherStatus::draft);
    books.stockLineWorth(draft, items[1], -1, 50, 1);
    books.db().customStatement(QStringLiteral("UPDATE voucher_inventory_lines SET amount_minor = ? WHERE voucher_id = ?"),
                               {SqlValue(1e20), draft});
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {draft});
    same(std::nullopt, std::nullopt);
    const StockBook stock = read();
    EXPECT_EQ(MarginEngine::forCompany(books.db(), OperatorRole::owner, std::nullopt, std::nullopt, &stock).revenueMinor,
              MarginEngine::forCompany(books.db(), OperatorRole::owner, std::nullopt, std::nullopt).revenueMinor);
    EXPECT_GT(MarginEngine::forCompany(books.db(), OperatorRole::owner, std::nullopt, std::nullopt, &stock).revenueMinor,
              BigInt("100000000000000000000"));
}

TEST(MarginEngineTest, ARoleWithoutProfitabilityIsRefused) {
    Books books;
    EXPECT_THROW(MarginEngine::byProduct(books.db(), OperatorRole::viewer), IntelligenceAccessDenied);
    EXPECT_THROW(MarginEngine::forCompany(books.db(), OperatorRole::viewer), IntelligenceAccessDenied);
    EXPECT_THROW(MarginEngine::byCustomer(books.db(), OperatorRole::viewer, Books::day(0), Books::day(1)), IntelligenceAccessDenied);
}

}  // namespace
