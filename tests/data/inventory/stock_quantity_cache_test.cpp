/*
 * Checks item quantities worked out from opening stock and movements, by two routes that must
 * agree: one reads the database for a given set of items, the other adds up a whole book already
 * read. Each test builds its own company through the fixture and compares the resulting maps
 * exactly, so a missing or extra item fails as well. The last test covers the stored quantity,
 * which changes only when a refresh is committed.
 */
#include "data/inventory/stock_quantity_cache.h"

#include "data/inventory/stock_book_reader.h"
#include "data/inventory/stock_company_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

BigInt cachedQuantity(StockCompanyFixture& f, std::int64_t itemId) { return f.row(itemId).currentQtyMinor; }

// The book is read inside onWorker; the adding up happens afterwards, on the returned book alone.
std::map<std::int64_t, BigInt> onHandOfEveryItem(StockCompanyFixture& f) {
    return StockQuantityCache::onHandOfEveryItem(f.db().onWorker([&f] { return StockBookReader(f.db()).wholeBook(); }));
}

TEST(StockQuantityCacheTest, OnHandCountsOpeningStockHeldAtNoLocation) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo, 10, 100);
    f.voucher(VoucherType::purchase, f.day(1), {{item, 5, 1, f.godownA}});
    f.voucher(VoucherType::sales, f.day(2), {{item, -7, 1, f.godownB}});
    // 10 opening + 5 − 7 = 8: the opening units have no location, yet still count towards the
    // item's total.
    EXPECT_EQ(StockQuantityCache::onHand(f.db(), {item}), (std::map<std::int64_t, BigInt>{{item, 8}}));
    // An empty set asks for no items; it does not mean all of them.
    EXPECT_TRUE(StockQuantityCache::onHand(f.db(), {}).empty());
}

// Every item's quantity is what the replay of that item alone gives, whatever moved it: opening
// stock with or without a location, transfers (which move stock between locations of one item),
// production runs, unposted vouchers (which move nothing), and totals beyond 64 bits.
TEST(StockQuantityCacheTest, OnHandOfEveryItemAgreesWithTheReplayOfEachItem) {
    StockCompanyFixture f;
    // One such quantity fits in 64 bits, but the sum of two does not.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1;
    const auto loose = f.item(CostingMethod::fifo, 10, 100);
    const auto placed = f.item(CostingMethod::weightedAverage, 6, 60, f.godownA);
    const auto made = f.item(CostingMethod::fifo);
    const auto idle = f.item(CostingMethod::fifo, 3, 30, f.godownB);
    const auto bulk = f.item(CostingMethod::fifo);
    f.voucher(VoucherType::purchase, f.day(1), {{loose, 5, 1, f.godownA}, {placed, 4, 1, f.godownB}, {bulk, huge, 1, f.godownA}});
    f.voucher(VoucherType::purchase, f.day(2), {{bulk, huge, 1, f.godownB}});
    f.voucher(VoucherType::sales, f.day(3), {{loose, -20, 1, f.godownB}});
    // If this draft or the cancelled voucher below counted, the item would end far below zero
    // instead of at 9.
    f.voucher(VoucherType::sales, f.day(3), {{placed, -100, 1, f.godownA}}, VoucherStatus::draft);
    f.voucher(VoucherType::sales, f.day(3), {{placed, -100, 1, f.godownA}}, VoucherStatus::cancelled);
    f.transfer(placed, f.day(4), 7, f.godownA, f.godownB);
    f.run(f.day(5), made, 2, 0, f.godownA, {{loose, 3, f.godownA}, {placed, 1, f.godownB}});
    // Dated long after the rest, this sale still counts: on-hand figures have no cut-off date.
    f.voucher(VoucherType::sales, f.day(400), {{made, -1, 1, f.godownA}});

    std::set<std::int64_t> all;
    for (const StockItem& item : f.db().stockItems().select()) all.insert(item.id);
    const auto everyItem = onHandOfEveryItem(f);
    EXPECT_EQ(everyItem, StockQuantityCache::onHand(f.db(), all));
    // Widened before multiplying, since the product would overflow std::int64_t.
    const BigInt twiceHuge = BigInt(huge) * 2;
    // Loose: 10 + 5 − 20 − 3 used by the run = −8, not clamped at zero. Placed: 6 + 4 − 1 = 9, the
    // transfer cancelling out. Made: 2 − 1 = 1.
    EXPECT_EQ(everyItem, (std::map<std::int64_t, BigInt>{{loose, -8}, {placed, 9}, {made, 1}, {idle, 3}, {bulk, twiceHuge}}));
}

// A count sets a location's quantity at its moment, so what came before it no longer adds up.
TEST(StockQuantityCacheTest, OnHandOfEveryItemFollowsCountsInDateOrder) {
    StockCompanyFixture f;
    const auto counted = f.item(CostingMethod::fifo, 10, 100, f.godownA);
    const auto other = f.item(CostingMethod::fifo, 4, 40);
    f.voucher(VoucherType::purchase, f.day(1), {{counted, 5, 1, f.godownA}, {other, 1, 1, f.godownB}});
    f.count(f.day(2), f.godownA, {{counted, 12}});
    f.voucher(VoucherType::sales, f.day(3), {{counted, -2, 1, f.godownA}});
    // Stored before the count but dated after it.
    f.voucher(VoucherType::purchase, f.day(1, 9), {{counted, 100, 1, f.godownA}});

    const auto everyItem = onHandOfEveryItem(f);
    EXPECT_EQ(everyItem, StockQuantityCache::onHand(f.db(), {counted, other}));
    // By date, location A reaches 10 + 5 + 100 = 115, the count sets it to 12 and the sale leaves
    // 10; applying the 100 in the order written would give 110. The other item is not in the count
    // and keeps 4 + 1.
    EXPECT_EQ(everyItem, (std::map<std::int64_t, BigInt>{{counted, 10}, {other, 5}}));
}

TEST(StockQuantityCacheTest, OnHandOfEveryItemOfAFileWithoutStockIsEmpty) {
    StockCompanyFixture f;
    EXPECT_TRUE(onHandOfEveryItem(f).empty());
}

TEST(StockQuantityCacheTest, RefreshWritesInTheCallersTransaction) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo, 10, 100, f.godownA);
    const auto untouched = f.item(CostingMethod::fifo, 4, 40, f.godownA);
    f.voucher(VoucherType::purchase, f.day(1), {{item, 5, 1, f.godownA}, {untouched, 5, 1, f.godownA}});
    // The purchase alone leaves the stored quantity at its opening figure.
    EXPECT_EQ(cachedQuantity(f, item), 10);

    // A local type, so no other exception can satisfy the expectation.
    struct Abandon {};
    EXPECT_THROW(f.db().transaction([&] {
        StockQuantityCache::refresh(f.db(), {item});
        EXPECT_EQ(cachedQuantity(f, item), 15);
        throw Abandon();
    }),
                 Abandon);
    // The 15 seen inside the transaction is rolled back with it, so refresh must not commit by
    // itself.
    EXPECT_EQ(cachedQuantity(f, item), 10);

    f.db().transaction([&] { StockQuantityCache::refresh(f.db(), {item}); });
    EXPECT_EQ(cachedQuantity(f, item), 15);
    // Its movements add up to 9, but refresh writes only the items it is given.
    EXPECT_EQ(cachedQuantity(f, untouched), 4);
}

}  // namespace
