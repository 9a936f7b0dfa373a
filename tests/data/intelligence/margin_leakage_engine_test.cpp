#include "data/intelligence/margin_leakage_engine.h"

#include "data/intelligence/intelligence_access_denied.h"
#include "data/intelligence/margin_engine.h"
#include "finance_books.h"
#include "support/external_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Books = FinanceBooks;

// The calendar year of the books, 1 January to the evening of 20 July.
const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime now(QDate(2025, 7, 20), QTime(18, 0));

struct Purchase {
    int day;
    std::int64_t rate;
    std::int64_t quantity;
    VoucherStatus status = VoucherStatus::posted;
};

struct PriceRiseCase {
    const char* name;
    std::vector<Purchase> purchases;  // in the order entered
    std::int64_t expected;            // 0: no leak
    std::vector<int> risingPurchases;  // indexes of the purchases that add to the leak
};

TEST(MarginLeakageEngineTest, PurchasePriceRisesAreMeasuredAgainstThePeriodsFirstPurchase) {
    const PriceRiseCase cases[] = {
        {"rates 10.00, 12.00, 9.00, 11.00 for 4, 5, 3 and 2 units", {{10, 1000, 4}, {20, 1200, 5}, {30, 900, 3}, {40, 1100, 2}}, 1200, {1, 3}},
        {"bought once", {{10, 1000, 4}}, 0, {}},
        {"only falls", {{10, 1000, 4}, {20, 900, 4}, {30, 950, 1}}, 0, {}},
        // Entered first but dated later: the earlier date is the baseline.
        {"dated order wins over entry order", {{30, 1500, 2}, {10, 1000, 1}}, 1000, {0}},
        // Same day: the stock line entered first is the baseline.
        {"same day, first line is the baseline", {{10, 1000, 1}, {10, 1500, 2}}, 1000, {1}},
        {"same day, dearer line first", {{10, 1500, 2}, {10, 1000, 1}}, 0, {}},
        // The period starts on 1 January: a cheaper purchase of December is not the baseline.
        {"a purchase before the period is not consulted", {{-10, 500, 9}, {10, 1000, 1}, {20, 1100, 3}}, 300, {2}},
        {"a purchase after now is not counted yet", {{10, 1000, 1}, {250, 3000, 5}}, 0, {}},
        {"drafts and cancelled purchases never count",
         {{5, 100, 1, VoucherStatus::draft}, {10, 1000, 1}, {20, 2000, 1, VoucherStatus::cancelled}, {30, 1100, 1}}, 100, {3}},
    };
    for (const PriceRiseCase& c : cases) {
        Books books;
        const auto item = books.stockItem(QStringLiteral("Rice 5kg"));
        const auto other = books.stockItem(QStringLiteral("Sugar"));
        std::vector<std::int64_t> ids;
        for (const Purchase& p : c.purchases) {
            const auto id = books.voucher(VoucherType::purchase, Books::day(p.day), std::nullopt, p.status);
            books.stockLine(id, item, p.quantity, p.rate);
            ids.push_back(id);
        }
        // Another item's cheaper purchase is no baseline for this one.
        books.stockLine(books.voucher(VoucherType::purchase, Books::day(1)), other, 1, 10);

        const auto leak = MarginLeakageEngine::purchasePriceIncreases(books.db(), yearStart, now);
        if (c.expected == 0) {
            EXPECT_FALSE(leak.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(leak.has_value()) << c.name;
        EXPECT_EQ(leak->category, LeakageCategory::purchasePriceIncrease);
        EXPECT_EQ(leak->amountMinor, BigInt(c.expected)) << c.name;
        QList<std::int64_t> sources;
        for (const SourceReference& s : leak->sources) sources << s.id;
        QList<std::int64_t> rising;
        for (const int i : c.risingPurchases) rising << ids[static_cast<std::size_t>(i)];
        EXPECT_EQ(sources, rising) << c.name;
    }
}

// A year whose fiscal books began in October 2024: dates sold at a loss, coffee sold with a
// margin and partly returned, tea sold and fully returned, and a credit note of this year for
// a sale of last December.
class LeakageBook : public ::testing::Test {
protected:
    LeakageBook() {
        customer = books.customer(QStringLiteral("Noura Trading"));
        dates = books.stockItem(QStringLiteral("Dates 1kg"));
        coffee = books.stockItem(QStringLiteral("Coffee"));
        tea = books.stockItem(QStringLiteral("Tea"));
        books.buyStock(dates, 20, 1000, QDateTime(QDate(2024, 11, 1), QTime(9, 0)));
        books.buyStock(coffee, 20, 500, QDateTime(QDate(2024, 11, 1), QTime(9, 0)));
        books.buyStock(tea, 10, 200, Books::day(5));
        // Last December, outside the period: a sale of coffee to the customer.
        december = books.sellStock(coffee, 2, 900, QDateTime(QDate(2024, 12, 20), QTime(9, 0)), customer);
        belowCost = books.sellStock(dates, 5, 800, Books::day(20), customer);
        coffeeSale = books.sellStock(coffee, 4, 1000, Books::day(30));
        coffeeReturn = books.sellStock(coffee, 1, 1000, Books::day(35), std::nullopt, VoucherType::creditNote);
        decemberReturn = books.sellStock(coffee, 1, 900, Books::day(36), customer, VoucherType::creditNote);
        teaSale = books.sellStock(tea, 3, 400, Books::day(40));
        teaReturn = books.sellStock(tea, 3, 400, Books::day(41), std::nullopt, VoucherType::creditNote);
    }

    QString numberOf(std::int64_t voucherId) { return books.db().vouchers().selectOne(QStringLiteral("WHERE id = ?"), {voucherId})->voucherNumber; }

    Books books;
    std::int64_t customer = 0, dates = 0, coffee = 0, tea = 0;
    std::int64_t december = 0, belowCost = 0, coffeeSale = 0, coffeeReturn = 0, decemberReturn = 0, teaSale = 0, teaReturn = 0;
};

TEST_F(LeakageBook, SalesBelowCostAndReturnsAppearWithTheirVouchers) {
    const LeakageReport report = MarginLeakageEngine::analyse(books.db(), OperatorRole::accountant, yearStart, now);
    // Dates: 5 sold at 8.00 that cost 10.00: 10.00 of margin lost. Returns: coffee 10.00 and 9.00,
    // tea 12.00. Tea's revenue nets to zero, so it is no loss however much it cost.
    ASSERT_EQ(report.leaks.size(), 2);
    EXPECT_EQ(report.leaks[0].category, LeakageCategory::returns);
    EXPECT_EQ(report.leaks[0].amountMinor, BigInt(1000 + 900 + 1200));
    EXPECT_EQ(report.leaks[0].sources,
              (QList<SourceReference>{{SourceKind::voucher, coffeeReturn, numberOf(coffeeReturn), 1000},
                                      {SourceKind::voucher, decemberReturn, numberOf(decemberReturn), 900},
                                      {SourceKind::voucher, teaReturn, numberOf(teaReturn), 1200}}))
        << report.leaks[0].sources.front().toString().toStdString();
    EXPECT_EQ(report.leaks[1].category, LeakageCategory::belowCostSales);
    EXPECT_EQ(report.leaks[1].amountMinor, BigInt(1000));
    ASSERT_EQ(report.leaks[1].sources.size(), 1);
    EXPECT_EQ(report.leaks[1].sources[0].id, belowCost);
    EXPECT_EQ(report.leaks[1].sources[0].amountMinor, BigInt(4000));
    EXPECT_EQ(report.totalMinor(), BigInt(4100));
    EXPECT_EQ(report.unmeasurable, (QList<UnmeasurableLeakage>{UnmeasurableLeakage::discounting, UnmeasurableLeakage::freeDeliveries,
                                                              UnmeasurableLeakage::expiredStock, UnmeasurableLeakage::overtime,
                                                              UnmeasurableLeakage::creditNotes}));

    // The credit note of December's sale lowers this year's coffee revenue: 40.00 − 10.00 − 9.00.
    const auto products = MarginEngine::byProduct(books.db(), OperatorRole::accountant, yearStart, now);
    const auto coffeeResult = std::find_if(products.begin(), products.end(), [&](const MarginResult& r) { return r.id == coffee; });
    ASSERT_NE(coffeeResult, products.end());
    EXPECT_EQ(coffeeResult->revenueMinor, BigInt(2100));
    EXPECT_EQ(coffeeResult->returnsMinor, BigInt(1900));
}

TEST_F(LeakageBook, AQuietPeriodHasNoLeaksButStillNamesWhatCannotBeMeasured) {
    const QDateTime from(QDate(2025, 6, 1), QTime(0, 0));
    const LeakageReport report = MarginLeakageEngine::analyse(books.db(), OperatorRole::owner, from, now);
    EXPECT_TRUE(report.leaks.isEmpty());
    EXPECT_EQ(report.totalMinor(), BigInt(0));
    EXPECT_EQ(report.unmeasurable.size(), 5);
}

TEST_F(LeakageBook, AViewerIsRefusedBeforeAnythingIsRead) {
    // The refusal must come before the first query: with the vouchers gone, any read would fail.
    books.db().customStatement(QStringLiteral("ALTER TABLE vouchers RENAME TO vouchers_hidden"));
    EXPECT_THROW(MarginLeakageEngine::analyse(books.db(), OperatorRole::viewer, yearStart, now), IntelligenceAccessDenied);
}

// A credit note line worth nothing still says goods came back.
TEST(MarginLeakageEngineTest, AReturnWorthNothingIsStillAReturn) {
    Books books;
    const auto item = books.stockItem(QStringLiteral("Sample"));
    const auto id = books.voucher(VoucherType::creditNote, Books::day(10));
    books.stockLine(id, item, 1, 0);
    const auto leak = MarginLeakageEngine::returns(books.db(), yearStart, now);
    ASSERT_TRUE(leak.has_value());
    EXPECT_EQ(leak->amountMinor, BigInt(0));
    EXPECT_EQ(leak->sources.size(), 1);
}

// Each product's margin percentage, as the screen shows it with one decimal place, against
// Python's exact fractions rounded halves away from zero.
TEST(MarginLeakageEngineTest, MarginPercentagesAgreeWithExactFractions) {
    struct Sale {
        const char* name;
        std::int64_t boughtQty, boughtRate, soldQty, soldRate;
    };
    const Sale sales[] = {{"third", 3, 200, 3, 300}, {"half up", 1, 9995, 1, 10000}, {"loss", 7, 1234, 6, 999},
                          {"odd", 13, 777, 11, 1001}, {"tiny", 1, 1, 1, 3}, {"eighth", 8, 875, 8, 1000}};
    Books books;
    for (const Sale& s : sales) {
        const auto item = books.stockItem(QString::fromLatin1(s.name));
        books.buyStock(item, s.boughtQty, s.boughtRate, Books::day(5));
        books.sellStock(item, s.soldQty, s.soldRate, Books::day(9));
    }
    const auto products = MarginEngine::byProduct(books.db(), OperatorRole::owner, yearStart, now);
    QJsonArray input;
    for (const MarginResult& r : products) {
        input.append(QJsonArray{QString::fromStdString(r.revenueMinor.str()), QString::fromStdString(r.costOfGoodsSoldMinor.str())});
    }
    const char* script = R"(
import json, sys
from fractions import Fraction as F
def away(x):
    n = abs(x.numerator) * 2 + x.denominator
    q = n // (2 * x.denominator)
    return q if x >= 0 else -q
out = []
for rev, cost in json.load(sys.stdin):
    rev, cost = int(rev), int(cost)
    out.append(None if rev == 0 else away(F(rev - cost, rev) * 1000))
print(json.dumps(out))
)";
    const ToolResult result = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)},
                                      QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(result.out).array();
    ASSERT_EQ(expected.size(), products.size());
    for (qsizetype i = 0; i < products.size(); ++i) {
        const auto tenths = products[i].grossMarginTenthsOfPercent();
        ASSERT_TRUE(tenths.has_value());
        EXPECT_EQ(tenths->convert_to<std::int64_t>(), expected[i].toInteger()) << products[i].label.toStdString();
    }
}

}  // namespace
