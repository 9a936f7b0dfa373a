#include "data/inventory/location_replay.h"

#include "data/inventory/stock_book_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kItem = 1;
constexpr std::int64_t kA = StockBookFixture::kGodownA;
constexpr std::int64_t kB = StockBookFixture::kGodownB;

using Quantities = std::vector<std::pair<std::int64_t, std::int64_t>>;

Quantities entriesOf(const GodownQuantities& quantities) {
    Quantities entries;
    for (const auto& [godown, quantity] : quantities.entries()) entries.emplace_back(godown, quantity.convert_to<std::int64_t>());
    return entries;
}

ItemLocationStock replayOne(const StockBookFixture& f, std::optional<StockInstant> lowestFrom = std::nullopt) {
    return LocationReplay::replay(f.book, {f.itemRow(kItem)}, lowestFrom).at(kItem);
}

TEST(LocationReplayTest, SaleTodayThatASaleNextWeekMakesImpossibleFallsShort) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(0, 9), 5);
    f.sale(kItem, dayAt(7), 2);
    // A new sale of 5 dated today must fit under the lowest balance from the end of today on:
    // 5 tonight, 3 once next week's sale has gone.
    const BigInt needed = 5;
    const BigInt available = replayOne(f, dayAt(0, 18)).lowestByGodown.valueOr0(kA);
    EXPECT_EQ(available, 3);
    EXPECT_LT(available, needed);
    // Without next week's sale the same sale fits.
    f.book.voucherLines.pop_back();
    EXPECT_EQ(replayOne(f, dayAt(0, 18)).lowestByGodown.valueOr0(kA), 5);
}

TEST(LocationReplayTest, ReceiptsComeBeforeIssuesOnTheSameDay) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 10);
    // On day 2 a sale at B at 09:00 is covered by the transfer into B at 10:00; the transfer's
    // issue at A comes after every receipt of the day.
    f.sale(kItem, dayAt(2, 9), 5, kB);
    f.transfer(kItem, dayAt(2, 10), 5, kA, kB);
    const ItemLocationStock stock = replayOne(f, dayAt(1));
    EXPECT_EQ(entriesOf(stock.balanceByGodown), (Quantities{{kA, 5}, {kB, 0}}));
    // From the end of day 1, A falls by the transfer and B, first reached later, never drops
    // below 0, so it has no entry.
    EXPECT_EQ(entriesOf(stock.lowestByGodown), (Quantities{{kA, 5}}));
    EXPECT_EQ(stock.totalMinor(), 5);
}

TEST(LocationReplayTest, CountsApplyLastInTheirDayInCountOrder) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 8);
    f.purchase(kItem, dayAt(2, 17), 2);
    // Stored out of order; both are dated at midnight, before the purchase of their day.
    f.count(12, kItem, dayAt(2), 7);
    f.count(11, kItem, dayAt(2), 9);
    f.count(13, kItem, dayAt(3), 7, kB);
    const ItemLocationStock stock = replayOne(f);
    ASSERT_EQ(stock.countDifferences.size(), 3u);
    // The first count sees both purchases; the second sees what the first found.
    EXPECT_EQ(stock.countDifferences[0], (StockCountDifference{11, kItem, dayAt(2), 10, 9}));
    EXPECT_EQ(stock.countDifferences[1], (StockCountDifference{12, kItem, dayAt(2), 9, 7}));
    EXPECT_EQ(stock.countDifferences[2], (StockCountDifference{13, kItem, dayAt(3), 0, 7}));
    EXPECT_EQ(entriesOf(stock.balanceByGodown), (Quantities{{kA, 7}, {kB, 7}}));
}

TEST(LocationReplayTest, CountThatAgreesIsStillRecorded) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 4);
    f.count(1, kItem, dayAt(2), 4);
    const ItemLocationStock stock = replayOne(f);
    ASSERT_EQ(stock.countDifferences.size(), 1u);
    EXPECT_EQ(stock.countDifferences[0].differenceMinor(), 0);
}

TEST(LocationReplayTest, OpeningStockWithoutLocationCountsInTheTotalOnly) {
    StockBookFixture f;
    f.item(kItem, CostingMethod::fifo, 10, 100, std::nullopt);
    const ItemLocationStock stock = replayOne(f, dayAt(1));
    EXPECT_EQ(stock.totalMinor(), 10);
    EXPECT_EQ(stock.unassignedOpeningMinor, 10);
    EXPECT_TRUE(stock.balanceByGodown.empty());
    // No location can give anything.
    EXPECT_EQ(stock.lowestByGodown.valueOr0(kA), 0);
}

TEST(LocationReplayTest, LocationsAreListedOpeningFirstThenAsTheMovementsReachThem) {
    StockBookFixture f;
    f.item(kItem, CostingMethod::fifo, 4, 40, 3);
    f.purchase(kItem, dayAt(2), 1, 1, kB);
    f.purchase(kItem, dayAt(3), 1, 1, kA);
    f.purchase(kItem, dayAt(1), 1, 1, 9);
    const ItemLocationStock stock = replayOne(f);
    EXPECT_EQ(entriesOf(stock.balanceByGodown), (Quantities{{3, 4}, {9, 1}, {kB, 1}, {kA, 1}}));
    EXPECT_EQ(stock.totalMinor(), 7);
    EXPECT_TRUE(stock.lowestByGodown.empty());
}

TEST(LocationReplayTest, LowestBalancesFromADay) {
    {
        SCOPED_TRACE("nothing after the day: the final balances");
        StockBookFixture f;
        f.item(kItem);
        f.purchase(kItem, dayAt(1), 6);
        f.sale(kItem, dayAt(2), 2);
        EXPECT_EQ(entriesOf(replayOne(f, dayAt(2, 23)).lowestByGodown), (Quantities{{kA, 4}}));
    }
    {
        SCOPED_TRACE("a location first reached later starts at 0");
        StockBookFixture f;
        f.item(kItem);
        f.purchase(kItem, dayAt(1), 6);
        f.purchase(kItem, dayAt(3), 2, 1, kB);
        f.sale(kItem, dayAt(4), 3, kB);
        f.sale(kItem, dayAt(5), 1);
        EXPECT_EQ(entriesOf(replayOne(f, dayAt(2)).lowestByGodown), (Quantities{{kA, 5}, {kB, -1}}));
    }
}

TEST(LocationReplayTest, ProductionRunMovesItsItemsOnTheRunDate) {
    StockBookFixture f;
    f.item(1);
    f.item(2);
    f.purchase(1, dayAt(1), 5);
    auto& run = f.run(40, dayAt(2), 2, 3, 0, kB);
    run.components = {{1, kA, 4}, {1, kA, 1}};
    const auto stock = LocationReplay::replay(f.book, {f.itemRow(1), f.itemRow(2)}, dayAt(1));
    EXPECT_EQ(entriesOf(stock.at(1).balanceByGodown), (Quantities{{kA, 0}}));
    EXPECT_EQ(entriesOf(stock.at(1).lowestByGodown), (Quantities{{kA, 0}}));
    EXPECT_EQ(entriesOf(stock.at(2).balanceByGodown), (Quantities{{kB, 3}}));
}

TEST(LocationReplayTest, OnlyItemsAskedForAreReplayed) {
    StockBookFixture f;
    f.item(1);
    f.item(2);
    f.purchase(2, dayAt(1), 5);
    const auto stock = LocationReplay::replay(f.book, {f.itemRow(1)});
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_TRUE(stock.at(1).balanceByGodown.empty());
    EXPECT_TRUE(LocationReplay::replay(f.book, {}).empty());
}

}  // namespace
