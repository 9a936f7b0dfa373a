#include "data/inventory/location_stock_engine.h"

#include "data/inventory/stock_company_fixture.h"

#include <gtest/gtest.h>

namespace {

using Quantities = std::vector<std::pair<std::int64_t, std::int64_t>>;

Quantities entriesOf(const GodownQuantities& quantities) {
    Quantities entries;
    for (const auto& [godown, quantity] : quantities.entries()) entries.emplace_back(godown, quantity.convert_to<std::int64_t>());
    return entries;
}

// Item 1 opens with 10 at A. Day 1: 5 bought into B. Day 2: 3 sold from A (a draft sale of 100
// does not count). Day 3: 2 moved from B to A. Day 4: a run takes 2 from A and makes 1 of item 2
// at B. Day 5: a count at A finds 4 where the books hold 7. Day 9: 1 bought into A.
class LocationStockEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        item1 = f.item(CostingMethod::fifo, 10, 100, f.godownA);
        item2 = f.item();
        f.voucher(VoucherType::purchase, f.day(1), {{item1, 5, 10, f.godownB}});
        f.voucher(VoucherType::sales, f.day(2), {{item1, -3, 20, f.godownA}});
        f.voucher(VoucherType::sales, f.day(2), {{item1, -100, 20, f.godownA}}, VoucherStatus::draft);
        f.transfer(item1, f.day(3, 10), 2, f.godownB, f.godownA);
        f.run(f.day(4), item2, 1, 0, f.godownB, {{item1, 2, f.godownA}});
        countId = f.count(f.day(5), f.godownA, {{item1, 4}});
        f.voucher(VoucherType::purchase, f.day(9), {{item1, 1, 10, f.godownA}});
    }

    StockCompanyFixture f;
    std::int64_t item1 = 0;
    std::int64_t item2 = 0;
    std::int64_t countId = 0;
};

TEST_F(LocationStockEngineTest, ReplaysThePostedMovementsOfTheFile) {
    const auto stock = LocationStockEngine::replayAll(f.db());
    ASSERT_EQ(stock.size(), 2u);
    const ItemLocationStock& one = stock.at(item1);
    EXPECT_EQ(entriesOf(one.balanceByGodown), (Quantities{{f.godownA, 5}, {f.godownB, 3}}));
    EXPECT_EQ(one.totalMinor(), 8);
    ASSERT_EQ(one.countDifferences.size(), 1u);
    EXPECT_EQ(one.countDifferences[0].countId, countId);
    EXPECT_EQ(one.countDifferences[0].countDate.toDateTime(), f.day(5));
    EXPECT_EQ(one.countDifferences[0].bookQuantityMinor, 7);
    EXPECT_EQ(one.countDifferences[0].countedQuantityMinor, 4);
    EXPECT_TRUE(one.lowestByGodown.empty());
    EXPECT_EQ(entriesOf(stock.at(item2).balanceByGodown), (Quantities{{f.godownB, 1}}));
}

TEST_F(LocationStockEngineTest, CutsAtADateAndKeepsTheItemsAskedFor) {
    const auto cut = LocationStockEngine::replayAll(f.db(), {.asOf = f.day(5, 12)});
    EXPECT_EQ(entriesOf(cut.at(item1).balanceByGodown), (Quantities{{f.godownA, 4}, {f.godownB, 3}}));
    const auto beforeTheRun = LocationStockEngine::replayAll(f.db(), {.stockItemIds = std::set<std::int64_t>{item2}, .asOf = f.day(3)});
    ASSERT_EQ(beforeTheRun.size(), 1u);
    EXPECT_TRUE(beforeTheRun.at(item2).balanceByGodown.empty());

    EXPECT_TRUE(LocationStockEngine::replayAll(f.db(), {.stockItemIds = std::set<std::int64_t>{}}).empty());
    EXPECT_TRUE(LocationStockEngine::replayAll(f.db(), {.stockItemIds = std::set<std::int64_t>{999}}).empty());
    EXPECT_TRUE(LocationStockEngine::quantityByGodown(f.db(), 999).empty());
    EXPECT_EQ(entriesOf(LocationStockEngine::quantityByGodown(f.db(), item2)), (Quantities{{f.godownB, 1}}));
}

TEST_F(LocationStockEngineTest, LowestBalancesFromTheEndOfADay) {
    // From the end of day 2: A holds 7, rises to 9, falls to 7 by the run and to 4 by the count;
    // B holds 5 and falls to 3 by the transfer.
    const auto stock = LocationStockEngine::replayAll(f.db(), {.stockItemIds = std::set<std::int64_t>{item1}, .lowestFrom = f.day(2, 8)});
    EXPECT_EQ(entriesOf(stock.at(item1).lowestByGodown), (Quantities{{f.godownA, 4}, {f.godownB, 3}}));
    // A sale of 5 from A dated day 2 would leave a later balance short: only 4 can go.
    EXPECT_LT(stock.at(item1).lowestByGodown.valueOr0(f.godownA), 5);
}

TEST_F(LocationStockEngineTest, KnowsWhetherAnyCountExists) {
    EXPECT_TRUE(LocationStockEngine::anyCountRecorded(f.db()));
    StockCompanyFixture empty;
    EXPECT_FALSE(LocationStockEngine::anyCountRecorded(empty.db()));
}

}  // namespace
