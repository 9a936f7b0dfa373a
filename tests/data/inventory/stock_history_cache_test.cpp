/*
 * Checks StockHistoryCache against LocationStockEngine, which replays the same database afresh,
 * for two items and several starting days. One test posts voucher lines and reports them to the
 * cache; the other changes the database without telling it. Both compare once before changing
 * anything, so that the cache already holds history when the changes come.
 */
#include "data/db/sql/column_types.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_history_cache.h"
#include "stock_company_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class StockHistoryCacheTest : public ::testing::Test {
protected:
    // The sale at 08:00 on day 3 is written after the purchase at 09:00, so row order differs from
    // time order. For a at A the books reach 5 + 10 - 6 - 3 + 2 = 8 by day 8, where the count
    // finds 4. The draft stays out of this until a test posts it.
    StockHistoryCacheTest() {
        a = f.item(CostingMethod::fifo, 5, 500, f.godownA);
        b = f.item(CostingMethod::fifo);
        f.voucher(VoucherType::purchase, StockCompanyFixture::day(3, 9), {{a, 10, 100, f.godownA}, {b, 4, 100, f.godownB}});
        f.voucher(VoucherType::sales, StockCompanyFixture::day(3, 8), {{a, -6, 100, f.godownA}});
        f.transfer(a, StockCompanyFixture::day(5), 3, f.godownA, f.godownB);
        f.run(StockCompanyFixture::day(6), a, 2, 0, f.godownA, {{b, 1, f.godownB}});
        f.count(StockCompanyFixture::day(8), f.godownA, {{a, 4}});
        f.voucher(VoucherType::sales, StockCompanyFixture::day(9), {{a, -1, 100, f.godownB}});
        draft = f.voucher(VoucherType::sales, StockCompanyFixture::day(4), {{a, -2, 100, f.godownA}}, VoucherStatus::draft);
    }

    // What the cache answers must be what a replay of the file answers, for every day asked.
    void expectSameAsTheFile(const char* when) {
        // The days run from before the first movement to day 40, past the last one either test
        // writes.
        for (const int day : {0, 3, 5, 8, 12, 20, 40}) {
            const QDateTime from = StockCompanyFixture::day(day, 12);
            const auto cached = f.db().transaction([&] { return cache.replay(f.db(), {a, b}, from); });
            const auto fresh = LocationStockEngine::replayAll(f.db(), {.stockItemIds = std::set<std::int64_t>{a, b}, .lowestFrom = from});
            EXPECT_EQ(cached, fresh) << when << ", lowest from day " << day;
        }
    }

    // Writes a posted voucher's stock lines as the posting gate does, telling the cache.
    void postThroughTheCache(VoucherType type, const QDateTime& date, const std::vector<StockCompanyFixture::Line>& lines) {
        f.db().transaction([&] {
            // The cache is prepared while the database does not yet hold the new voucher. The
            // write, the handing over of its lines and the confirmation then follow in the same
            // transaction.
            cache.prepare(f.db(), {a, b});
            const std::int64_t voucherId = f.voucher(type, date, lines);
            std::vector<StockBook::VoucherLine> written;
            // The rows are read back because voucher() returns only the voucher's id, while the
            // cache is given each line's own row id.
            for (const VoucherInventoryLine& row :
                 f.db().voucherInventoryLines().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId})) {
                written.push_back(StockBook::VoucherLine{row.id, row.stockItemId, row.godownId, type,
                                                         StockInstant::fromMSecs(dateTimeToUnixSeconds(date) * 1000),
                                                         *toInt64IfFits(row.quantityMinor), *toInt64IfFits(row.rateMinor), {}});
            }
            cache.addOwnLines(written);
            cache.confirmOwnWrites(f.db());
        });
    }

    StockCompanyFixture f;
    // One cache serves the whole test, so what it holds carries over from one comparison to the
    // next.
    StockHistoryCache cache;
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t draft = 0;
};

}  // namespace

TEST_F(StockHistoryCacheTest, AnswersAsTheFileWhileItsOwnLinesAreAddedInAnyOrder) {
    expectSameAsTheFile("as read");
    // Receipts and issues on days that already hold movements, backdated and ahead, so each new
    // line has to take its place among the held ones.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> days(0, 30);
    std::uniform_int_distribution<int> hours(0, 23);
    std::uniform_int_distribution<int> quantities(-4, 4);
    for (int i = 0; i < 40; ++i) {
        const int quantity = quantities(random);
        // A quantity of 0 would be neither a receipt nor an issue.
        if (quantity == 0) continue;
        // The two remainders mix items and locations: i = 0 means b at B, 1 a at A, 3 a at B and 4
        // b at A.
        const std::int64_t godown = i % 3 == 0 ? f.godownB : f.godownA;
        postThroughTheCache(quantity > 0 ? VoucherType::purchase : VoucherType::sales, StockCompanyFixture::day(days(random), hours(random)),
                            {{i % 4 == 0 ? b : a, quantity, 100, godown}});
    }
    expectSameAsTheFile("after the cache's own lines");
}

TEST_F(StockHistoryCacheTest, ForgetsWhatWasWrittenBehindItsBack) {
    expectSameAsTheFile("as read");
    struct Change {
        const char* name;
        std::function<void()> write;
    };
    // The changes pile up in this order. By the time the draft of day 4 is posted, the books for a
    // at A on day 8 go from 15 to 13, yet the count still sets the balance to 4, so the effect
    // lies in the days before it and in the count's difference.
    const std::vector<Change> changes = {
        {"a transfer", [&] { f.transfer(a, StockCompanyFixture::day(10), 1, f.godownA, f.godownB); }},
        {"a count", [&] { f.count(StockCompanyFixture::day(11), f.godownB, {{b, 9}}); }},
        {"a production run", [&] { f.run(StockCompanyFixture::day(12), b, 3, 0, f.godownB, {{a, 2, f.godownA}}); }},
        {"a voucher line", [&] { f.voucher(VoucherType::purchase, StockCompanyFixture::day(2), {{a, 7, 100, f.godownA}}); }},
        {"a draft posted", [&] { f.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {draft}); }},
        {"an opening quantity", [&] { f.db().customStatement(QStringLiteral("UPDATE stock_items SET opening_qty_minor = 1 WHERE id = ?"), {b}); }},
    };
    // Comparing after every change also refills the cache, so the next change again meets held
    // history.
    for (const Change& change : changes) {
        change.write();
        expectSameAsTheFile(change.name);
    }
}
