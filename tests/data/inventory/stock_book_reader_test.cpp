#include "data/inventory/stock_book_reader.h"

#include "stock_company_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// SQLite's plan of a statement, one step a line, outermost first.
QStringList planOf(AppDatabase& db, const StockBookReader::Query& query) {
    QStringList steps;
    for (const ResultRow& row : db.customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql, query.params)) {
        steps << row.value(QStringLiteral("detail")).text();
    }
    return steps;
}

}  // namespace

// Most vouchers of a year carry no stock: reading the stock lines must start from the lines and
// find each voucher by id, not walk every posted voucher in date order.
TEST(StockBookReaderTest, VoucherStockLinesAreReadStartingFromTheLines) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo);
    for (int day = 0; day < 20; ++day) f.voucher(VoucherType::journal, StockCompanyFixture::day(day), {});
    f.voucher(VoucherType::purchase, StockCompanyFixture::day(3), {{item, 5, 100, f.godownA}});
    f.db().customStatement(QStringLiteral("ANALYZE"));  // the planner sees a book of mostly stock-free vouchers

    using ItemIds = StockBookReader::ItemIds;
    for (const auto& [itemIds, asOf] : std::vector<std::pair<ItemIds, std::optional<QDateTime>>>{
             {std::nullopt, std::nullopt},
             {std::nullopt, StockCompanyFixture::day(10)},
             {ItemIds(std::vector<std::int64_t>{item}), std::nullopt},
         }) {
        const QStringList plan = planOf(f.db(), StockBookReader::voucherLinesQuery(itemIds, asOf));
        const std::string shown = plan.join(u'\n').toStdString();
        static const QRegularExpression tableStep(QStringLiteral("^(SCAN|SEARCH) (l|v)\\b"));
        const auto first = std::find_if(plan.begin(), plan.end(), [](const QString& step) { return tableStep.match(step).hasMatch(); });
        ASSERT_NE(first, plan.end()) << shown;
        EXPECT_EQ(tableStep.match(*first).captured(2), QStringLiteral("l")) << "the lines lead:\n" << shown;
        EXPECT_FALSE(plan.join(u'\n').contains(QStringLiteral("idx_vouchers_status_date"))) << shown;
        EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("SEARCH v USING INTEGER PRIMARY KEY"))) << shown;
    }

    // A replay that orders each item's movements itself reads the lines without SQLite's sort.
    for (const bool ordered : {true, false}) {
        const auto order = ordered ? StockBookReader::LineOrder::byDate : StockBookReader::LineOrder::unordered;
        const QStringList plan = planOf(f.db(), StockBookReader::voucherLinesQuery(std::nullopt, std::nullopt, order));
        EXPECT_EQ(plan.join(u'\n').contains(QStringLiteral("TEMP B-TREE")), ordered) << plan.join(u'\n').toStdString();
    }

    // The rows themselves: only posted vouchers' lines, in date order.
    f.voucher(VoucherType::sales, StockCompanyFixture::day(1), {{item, -2, 100, f.godownA}});
    f.voucher(VoucherType::sales, StockCompanyFixture::day(2), {{item, -1, 100, f.godownA}}, VoucherStatus::draft);
    StockBookReader reader(f.db());
    const auto lines = f.db().onWorker([&] { return reader.voucherLines(std::nullopt, std::nullopt); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].quantityMinor, -2);
    EXPECT_EQ(lines[1].quantityMinor, 5);
    auto unordered = f.db().onWorker([&] { return reader.voucherLines(std::nullopt, std::nullopt, StockBookReader::LineOrder::unordered); });
    ASSERT_EQ(unordered.size(), 2u);
    std::sort(unordered.begin(), unordered.end(), [](const auto& a, const auto& b) { return a.voucherDate < b.voucherDate; });
    EXPECT_EQ(unordered[0].id, lines[0].id);
    EXPECT_EQ(unordered[1].id, lines[1].id);
}

// A voucher's type and date are taken once for its lines that come one after another, or found
// by id for a whole book read in no order; lines of vouchers stored interleaved, a draft's and a
// cancelled voucher's among them, still each carry their own voucher's, and only posted ones come.
TEST(StockBookReaderTest, EachLineCarriesItsOwnVouchersTypeAndDateWhateverOrderTheLinesAreStoredIn) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo);
    const auto purchase = f.voucher(VoucherType::purchase, StockCompanyFixture::day(3, 9), {});
    const auto sale = f.voucher(VoucherType::sales, StockCompanyFixture::day(5, 14), {});
    const auto draft = f.voucher(VoucherType::purchase, StockCompanyFixture::day(4), {}, VoucherStatus::draft);
    struct Stored {
        std::int64_t voucherId;
        std::int64_t quantity;
    };
    for (const Stored& line : {Stored{purchase, 10}, Stored{purchase, 11}, Stored{sale, -1}, Stored{draft, 7}, Stored{purchase, 12},
                               Stored{sale, -2}, Stored{sale, -3}}) {
        f.db().voucherInventoryLines().insert(
            VoucherInventoryLinesCompanion::insert(line.voucherId, item, f.godownA, line.quantity, 100, BigInt(100) * line.quantity));
    }

    f.voucher(VoucherType::sales, StockCompanyFixture::day(2), {{item, -4, 100, f.godownA}}, VoucherStatus::cancelled);

    // Whole book or the item's lines, in date order or as found, and cut at a moment or not: the
    // draft's and the cancelled voucher's lines never come, and those dated after the moment
    // only without one.
    StockBookReader reader(f.db());
    using ItemIds = StockBookReader::ItemIds;
    for (const ItemIds& itemIds : {ItemIds(), ItemIds(std::vector<std::int64_t>{item})}) {
        for (const auto order : {StockBookReader::LineOrder::byDate, StockBookReader::LineOrder::unordered}) {
            for (const auto& [asOf, expected] : std::vector<std::pair<std::optional<QDateTime>, std::size_t>>{
                     {std::nullopt, 6}, {StockCompanyFixture::day(5, 14), 6}, {StockCompanyFixture::day(5, 13), 3}}) {
                SCOPED_TRACE(::testing::Message() << "items " << itemIds.has_value() << ", ordered " << (order == StockBookReader::LineOrder::byDate)
                                                  << ", cut " << asOf.has_value() << " " << expected);
                const auto lines = f.db().onWorker([&] { return reader.voucherLines(itemIds, asOf, order); });
                ASSERT_EQ(lines.size(), expected);
                for (const auto& line : lines) {
                    SCOPED_TRACE(line.quantityMinor);
                    const bool isPurchase = line.quantityMinor > 0;
                    EXPECT_TRUE(isPurchase || line.quantityMinor >= -3);
                    EXPECT_EQ(line.voucherType, isPurchase ? VoucherType::purchase : VoucherType::sales);
                    EXPECT_EQ(line.voucherDate.toDateTime(), isPurchase ? StockCompanyFixture::day(3, 9) : StockCompanyFixture::day(5, 14));
                }
            }
        }
    }
}
