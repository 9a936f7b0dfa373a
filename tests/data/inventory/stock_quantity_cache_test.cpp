#include "data/inventory/stock_quantity_cache.h"

#include "data/inventory/stock_company_fixture.h"

#include <gtest/gtest.h>

namespace {

BigInt cachedQuantity(StockCompanyFixture& f, std::int64_t itemId) { return f.row(itemId).currentQtyMinor; }

TEST(StockQuantityCacheTest, OnHandCountsOpeningStockHeldAtNoLocation) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo, 10, 100);
    f.voucher(VoucherType::purchase, f.day(1), {{item, 5, 1, f.godownA}});
    f.voucher(VoucherType::sales, f.day(2), {{item, -7, 1, f.godownB}});
    EXPECT_EQ(StockQuantityCache::onHand(f.db(), {item}), (std::map<std::int64_t, BigInt>{{item, 8}}));
    EXPECT_TRUE(StockQuantityCache::onHand(f.db(), {}).empty());
}

TEST(StockQuantityCacheTest, RefreshWritesInTheCallersTransaction) {
    StockCompanyFixture f;
    const auto item = f.item(CostingMethod::fifo, 10, 100, f.godownA);
    const auto untouched = f.item(CostingMethod::fifo, 4, 40, f.godownA);
    f.voucher(VoucherType::purchase, f.day(1), {{item, 5, 1, f.godownA}, {untouched, 5, 1, f.godownA}});
    EXPECT_EQ(cachedQuantity(f, item), 10);

    struct Abandon {};
    EXPECT_THROW(f.db().transaction([&] {
        StockQuantityCache::refresh(f.db(), {item});
        EXPECT_EQ(cachedQuantity(f, item), 15);
        throw Abandon();
    }),
                 Abandon);
    EXPECT_EQ(cachedQuantity(f, item), 10);

    f.db().transaction([&] { StockQuantityCache::refresh(f.db(), {item}); });
    EXPECT_EQ(cachedQuantity(f, item), 15);
    EXPECT_EQ(cachedQuantity(f, untouched), 4);
}

}  // namespace
