#include "data/inventory/valuation_replay.h"

#include "data/inventory/stock_book_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kItem = 1;

struct Expected {
    std::int64_t quantity;
    std::int64_t value;
    std::int64_t costOfGoodsSold;
    std::int64_t quantitySold;
    std::int64_t countLoss = 0;
    std::int64_t countGain = 0;
};

void expectFigures(const ItemReplay& replay, const Expected& expected) {
    EXPECT_EQ(replay.valuation.closingQuantityMinor, expected.quantity);
    EXPECT_EQ(replay.valuation.closingValueMinor, expected.value);
    EXPECT_EQ(replay.costs.costOfGoodsSoldMinor, expected.costOfGoodsSold);
    EXPECT_EQ(replay.costs.quantitySoldMinor, expected.quantitySold);
    EXPECT_EQ(replay.costs.countLossValueMinor, expected.countLoss);
    EXPECT_EQ(replay.costs.countGainValueMinor, expected.countGain);
}

ItemReplay valueOne(const StockBookFixture& f, std::optional<ValuationPeriod> period = std::nullopt) {
    return ValuationReplay::replayAll(f.book, {f.itemRow(kItem)}, period).at(kItem);
}

std::vector<std::pair<std::int64_t, std::int64_t>> layersOf(const ItemReplay& replay) {
    std::vector<std::pair<std::int64_t, std::int64_t>> layers;
    for (const auto& layer : replay.remainingLayers) {
        layers.emplace_back(layer.quantityMinor.convert_to<std::int64_t>(), layer.rateMinor.convert_to<std::int64_t>());
    }
    return layers;
}

using Layers = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(ValuationReplayTest, FifoShortfallIsSettledByTheNextPurchase) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 3, 10);
    f.sale(kItem, dayAt(2), 5);
    f.purchase(kItem, dayAt(3), 4, 12);
    // Day 2: 3 units from the layer at 10 (30) and 2 short at the last rate 10 (20): cost 50,
    // stock -2 worth -20. Day 3: 4 in at 12; 2 of them cover the shortfall, whose cost is
    // corrected by 2 × (12 − 10) = 4, so the sale cost 54; 2 units at 12 stay: 24.
    const ItemReplay replay = valueOne(f);
    expectFigures(replay, {2, 24, 54, 5});
    EXPECT_EQ(layersOf(replay), (Layers{{2, 12}}));
    EXPECT_EQ(replay.remainingLayers.front().dateReceived, dayAt(3).toDateTime());

    // The correction belongs to the period of the sale that fell short, wherever the purchase
    // that covers it lies; closing figures ignore the period.
    expectFigures(valueOne(f, ValuationPeriod{dayAt(2), dayAt(2, 23)}), {2, 24, 54, 5});
    expectFigures(valueOne(f, ValuationPeriod{dayAt(3), dayAt(3, 23)}), {2, 24, 0, 0});
}

TEST(ValuationReplayTest, OpeningStockIsSplitIntoLayersThatAddUpToItsValue) {
    struct Case {
        const char* name;
        std::int64_t openingQty;
        std::int64_t openingValue;
        Layers layers;
    };
    const Case cases[] = {
        // 100 / 3 = 33 remainder 1: one unit at 34 and two at 33.
        {"remainder", 3, 100, {{1, 34}, {2, 33}}},
        {"exact", 4, 100, {{4, 25}}},
        // A negative value splits with a floored rate: −100 / 3 = −34 remainder 2, so two units
        // at −33 and one at −34. A truncated rate (−33, remainder −1) would make 4 units of −132.
        {"negative value", 3, -100, {{2, -33}, {1, -34}}},
        {"value without quantity", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockBookFixture f;
        f.item(kItem, CostingMethod::fifo, c.openingQty, c.openingValue);
        const ItemReplay replay = valueOne(f);
        EXPECT_EQ(replay.valuation.closingQuantityMinor, c.openingQty);
        EXPECT_EQ(replay.valuation.closingValueMinor, c.openingValue);
        EXPECT_EQ(layersOf(replay), c.layers);
        for (const auto& layer : replay.remainingLayers) EXPECT_EQ(layer.dateReceived.toMSecsSinceEpoch(), 0);
    }
}

TEST(ValuationReplayTest, OpeningSplitFeedsTheFirstSale) {
    StockBookFixture f;
    f.item(kItem, CostingMethod::fifo, 3, 100);
    f.sale(kItem, dayAt(1), 1);
    // The unit at 34 is the oldest layer: it goes first, leaving two at 33.
    const ItemReplay replay = valueOne(f);
    expectFigures(replay, {2, 66, 34, 1});
    EXPECT_EQ(layersOf(replay), (Layers{{2, 33}}));
}

TEST(ValuationReplayTest, OpeningLayersReplaceTheOpeningQuantityAndValue) {
    StockBookFixture f;
    f.item(kItem, CostingMethod::fifo, 50, 5000);
    const StockBook::Batch batch{QStringLiteral("B-7"), QDateTime(QDate(2026, 6, 30), QTime(0, 0))};
    f.book.openingLayers.push_back(StockBook::OpeningLayer{1, kItem, 2, 11, dayAt(-40), batch});
    f.book.openingLayers.push_back(StockBook::OpeningLayer{2, kItem, 3, 12, dayAt(-20), {}});
    f.sale(kItem, dayAt(1), 1);
    const ItemReplay replay = valueOne(f);
    expectFigures(replay, {4, 11 + 36, 11, 1});
    ASSERT_EQ(replay.remainingLayers.size(), 2u);
    EXPECT_EQ(replay.remainingLayers[0], (StockLayerAge{dayAt(-40).toDateTime(), 1, 11, batch.number, batch.expiryDate}));
    EXPECT_EQ(replay.remainingLayers[1], (StockLayerAge{dayAt(-20).toDateTime(), 3, 12, std::nullopt, std::nullopt}));
}

// One history, both methods. Day 1: 10 in at 100; day 2: 20 in at 130; day 3: 12 sold;
// day 4: 5 in at 90; day 5: 2 come back on a credit note.
//
// First in, first out: the sale takes 10 at 100 and 2 at 130 (1,260); the return comes back at
// the rate of the sale's last units, 130 (−260). Stock: 18 at 130, 5 at 90, 2 at 130 = 3,050.
//
// Weighted average: before the sale 30 units are worth 3,600, average 120, so the sale costs
// 1,440 and leaves 18 worth 2,160; the purchase makes 23 worth 2,610, average 2,610 / 23 = 113
// (truncated); the return comes back at 113 (−226): 25 units worth 2,836, cost 1,214.
//
// Both add up to what was bought: 3,050 + 1,000 = 2,836 + 1,214 = 4,050.
TEST(ValuationReplayTest, SameMovementsUnderFifoAndWeightedAverage) {
    struct Case {
        CostingMethod method;
        Expected expected;
        Layers layers;
    };
    const Case cases[] = {
        {CostingMethod::fifo, {25, 3050, 1000, 10}, {{18, 130}, {5, 90}, {2, 130}}},
        {CostingMethod::weightedAverage, {25, 2836, 1214, 10}, {}},
        // Last in first out and standard cost are valued first in, first out, and so is an item
        // without a method.
        {CostingMethod::lifo, {25, 3050, 1000, 10}, {{18, 130}, {5, 90}, {2, 130}}},
        {CostingMethod::standard, {25, 3050, 1000, 10}, {{18, 130}, {5, 90}, {2, 130}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.method).toStdString());
        StockBookFixture f;
        f.item(kItem, c.method);
        f.purchase(kItem, dayAt(1), 10, 100);
        f.purchase(kItem, dayAt(2), 20, 130);
        f.sale(kItem, dayAt(3), 12);
        f.purchase(kItem, dayAt(4), 5, 90);
        f.line(VoucherType::creditNote, kItem, dayAt(5), 2, 150);
        const ItemReplay replay = valueOne(f);
        expectFigures(replay, c.expected);
        EXPECT_EQ(layersOf(replay), c.layers);
    }
}

TEST(ValuationReplayTest, ItemWithoutMethodIsValuedFirstInFirstOut) {
    StockBookFixture f;
    f.item(kItem, std::nullopt);
    f.purchase(kItem, dayAt(1), 2, 10);
    f.purchase(kItem, dayAt(2), 2, 20);
    f.sale(kItem, dayAt(3), 3);
    expectFigures(valueOne(f), {1, 20, 40, 3});
}

TEST(ValuationReplayTest, WeightedAverageEmptyingIssueAndShortfalls) {
    {
        // The opening split makes 1 unit at 4 and 2 at 3: average 3, yet the sale that empties
        // stock takes all 10, not 3 × 3.
        SCOPED_TRACE("emptying issue");
        StockBookFixture f;
        f.item(kItem, CostingMethod::weightedAverage, 3, 10);
        f.sale(kItem, dayAt(2), 3);
        expectFigures(valueOne(f), {0, 0, 10, 3});
    }
    {
        // 2 held worth 200: the sale of 5 takes both (200, empties stock) and leaves 3 short at
        // the average 100 (300). The receipt of 5 at 110 covers the 3 (cost + 3 × 10) and only 2
        // enter stock, worth 220.
        SCOPED_TRACE("shortfall settled by a dearer receipt");
        StockBookFixture f;
        f.item(kItem, CostingMethod::weightedAverage);
        f.purchase(kItem, dayAt(1), 2, 100);
        f.sale(kItem, dayAt(2), 5);
        expectFigures(valueOne(f), {-3, -300, 500, 5});
        f.purchase(kItem, dayAt(3), 5, 110);
        expectFigures(valueOne(f), {2, 220, 530, 5});
    }
    {
        // 10 at 100 and 20 at 130: average 120; 15 cost 1,800; the last 15 take the 1,800 left.
        SCOPED_TRACE("two sales at the average");
        StockBookFixture f;
        f.item(kItem, CostingMethod::weightedAverage);
        f.purchase(kItem, dayAt(1), 10, 100);
        f.purchase(kItem, dayAt(1), 20, 130);
        f.sale(kItem, dayAt(2), 15);
        expectFigures(valueOne(f), {15, 1800, 1800, 15});
        f.sale(kItem, dayAt(3), 15);
        expectFigures(valueOne(f), {0, 0, 3600, 30});
    }
}

TEST(ValuationReplayTest, SalesReturnRates) {
    struct Case {
        const char* name;
        CostingMethod method;
        Expected expected;
    };
    // A: 1 in at 40, sent back on a debit note, then 1 returned by a customer: nothing was ever
    //    sold and nothing is held, so the return comes at the last rate, 40, under both methods.
    // B: 1 in at 40 and sold; 1 in at 60 and sold the same day; then 1 returned: stock is empty,
    //    so both take the rate of the last sale, 60.
    // C: 2 in at 10, 1 sold (10); 1 in at 40; 1 returned: first in, first out takes the last
    //    sale's 10, the average takes the current average (10 + 40) / 2 = 25.
    const Case cases[] = {
        {"A", CostingMethod::fifo, {1, 40, -40, -1}},
        {"A", CostingMethod::weightedAverage, {1, 40, -40, -1}},
        {"B", CostingMethod::fifo, {1, 60, 40, 1}},
        {"B", CostingMethod::weightedAverage, {1, 60, 40, 1}},
        {"C", CostingMethod::fifo, {3, 60, 0, 0}},
        {"C", CostingMethod::weightedAverage, {3, 75, -15, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + enumName(c.method).toStdString());
        StockBookFixture f;
        f.item(kItem, c.method);
        if (c.name[0] == 'A') {
            f.purchase(kItem, dayAt(1), 1, 40);
            f.line(VoucherType::debitNote, kItem, dayAt(2), -1, 40);
        } else if (c.name[0] == 'B') {
            f.purchase(kItem, dayAt(1), 1, 40);
            f.sale(kItem, dayAt(2), 1);
            f.purchase(kItem, dayAt(3), 1, 60);
            f.sale(kItem, dayAt(3), 1);
        } else {
            f.purchase(kItem, dayAt(1), 2, 10);
            f.sale(kItem, dayAt(2), 1);
            f.purchase(kItem, dayAt(3), 1, 40);
        }
        f.line(VoucherType::creditNote, kItem, dayAt(4), 1, 75);
        expectFigures(valueOne(f), c.expected);
    }
}

TEST(ValuationReplayTest, PurchaseReturnTakesLayersAtItsOwnRateNewestFirst) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 2, 10);
    f.purchase(kItem, dayAt(2), 2, 12);
    f.purchase(kItem, dayAt(3), 2, 12);
    f.line(VoucherType::debitNote, kItem, dayAt(4), -3, 12);
    // The newest layer at 12 goes, then one unit of the older one; the layer at 10 stays whole.
    const ItemReplay replay = valueOne(f);
    expectFigures(replay, {3, 32, 0, 0});
    EXPECT_EQ(layersOf(replay), (Layers{{2, 10}, {1, 12}}));

    // Beyond the layers at its rate it goes on first in, first out, and a shortfall is carried at
    // the return's own rate.
    f.line(VoucherType::debitNote, kItem, dayAt(5), -5, 12);
    expectFigures(valueOne(f), {-2, 32 - 20 - 12 - 24, 0, 0});
}

TEST(ValuationReplayTest, SameDayOrderPutsPurchasesFirstAndCountsLast) {
    StockBookFixture f;
    f.item(kItem);
    // Entered in this order on one day, the sale at 08:00 still finds the purchase at 17:00.
    f.sale(kItem, dayAt(1, 8), 2);
    f.purchase(kItem, dayAt(1, 17), 2, 15);
    expectFigures(valueOne(f), {0, 0, 30, 2});
}

// A finished item made from two components, then sold.
//
// Day 1: 4 of component 1 at 10 (first in, first out) and 2 of component 2 at 7 (average).
// Day 2: a run makes 3 of item 3 from 4 of component 1 (40) and 1 of component 2 (7, average 7)
// with 5 of additional cost: 52 in all. 52 / 3 = 17 remainder 1: one unit at 18, two at 17.
// Day 3: 2 of item 3 sold: 18 + 17 = 35; one unit at 17 stays.
TEST(ValuationReplayTest, ProductionRunWithAdditionalCostFollowedByASale) {
    StockBookFixture f;
    f.item(1);
    f.item(2, CostingMethod::weightedAverage);
    f.item(3);
    f.purchase(1, dayAt(1), 4, 10);
    f.purchase(2, dayAt(1), 2, 7);
    f.sale(3, dayAt(3), 2);
    auto& run = f.run(70, dayAt(2), 3, 3, 5);
    run.components = {{1, StockBookFixture::kGodownA, 4}, {2, StockBookFixture::kGodownA, 1}};

    // Asked in any order, components come first.
    const auto all = ValuationReplay::replayAll(f.book, {f.itemRow(3), f.itemRow(2), f.itemRow(1)});
    expectFigures(all.at(1), {0, 0, 0, 0});
    expectFigures(all.at(2), {1, 7, 0, 0});
    expectFigures(all.at(3), {1, 17, 35, 2});
    EXPECT_EQ(layersOf(all.at(3)), (Layers{{1, 17}}));

    // Asked alone, the finished item still has its components valued first.
    const auto alone = ValuationReplay::replayAll(f.book, {f.itemRow(3)});
    EXPECT_EQ(alone.at(3), all.at(3));
    EXPECT_EQ(alone.size(), 3u);
}

TEST(ValuationReplayTest, ComponentShortfallCorrectedLaterStillReachesTheRunCost) {
    StockBookFixture f;
    f.item(1);
    f.item(3);
    f.purchase(1, dayAt(1), 2, 10);
    auto& run = f.run(70, dayAt(2), 3, 3, 5);
    run.components = {{1, StockBookFixture::kGodownA, 4}};
    f.purchase(1, dayAt(4), 5, 13);
    // Day 2: 2 issued at 10 and 2 short at 10: 40. Day 4 covers the 2 at 13: the run is charged
    // 2 × 3 more, 51 with the additional cost, so the 3 made are worth 17 each.
    const auto all = ValuationReplay::replayAll(f.book, {f.itemRow(3)});
    expectFigures(all.at(1), {3, 39, 0, 0});
    expectFigures(all.at(3), {3, 51, 0, 0});
    EXPECT_EQ(layersOf(all.at(3)), (Layers{{3, 17}}));
}

TEST(ValuationReplayTest, RunWithNegativeCostKeepsItsQuantity) {
    StockBookFixture f;
    f.item(1, CostingMethod::fifo, 4, -10);
    f.item(3);
    auto& run = f.run(70, dayAt(2), 3, 3, 0);
    run.components = {{1, StockBookFixture::kGodownA, 4}};
    // The component's opening layers are 2 at −2 and 2 at −3: the run costs −10. Floored,
    // −10 / 3 = −4 remainder 2: two units at −3 and one at −4, still 3 units worth −10.
    const auto all = ValuationReplay::replayAll(f.book, {f.itemRow(3)});
    expectFigures(all.at(3), {3, -10, 0, 0});
    EXPECT_EQ(layersOf(all.at(3)), (Layers{{2, -3}, {1, -4}}));
}

// One location counted twice.
//
// Day 1: 10 in at 5. Day 2: 3 sold (15); the books hold 7.
// Day 3: the first count finds 5: a loss of 2, taken from the layer at 5 (10).
// Day 4: 4 in at 8 (at 15:00), and the second count of that day (dated at midnight, yet applied
// after everything else of its day) finds 10 where the books hold 9: a gain of 1 at the last
// rate 8. Closing: 5 at 5, 4 at 8 and 1 at 8 = 65.
TEST(ValuationReplayTest, TwoPhysicalCounts) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 10, 5);
    f.sale(kItem, dayAt(2), 3);
    f.purchase(kItem, dayAt(4, 15), 4, 8);
    f.count(1, kItem, dayAt(3), 5);
    f.count(2, kItem, dayAt(4), 10);
    const ItemReplay replay = valueOne(f);
    expectFigures(replay, {10, 65, 15, 3, 10, 8});
    EXPECT_EQ(layersOf(replay), (Layers{{5, 5}, {4, 8}, {1, 8}}));

    // Under the average the loss goes at the average 5 and the gain at the average
    // (25 + 32) / 9 = 6: 57 + 6 = 63.
    f.book.items.front().costingMethod = CostingMethod::weightedAverage;
    expectFigures(valueOne(f), {10, 63, 15, 3, 10, 6});
}

// Day 1: 3 in at 10 at location A. Day 2: 3 sold from location B (30): the item holds nothing.
// Day 3: a count at A finds nothing where the books hold 3: a loss of 3 with no layer left, so it
// is carried short at the last rate (30). Day 4: 3 in at 12 cover it: the loss is corrected by
// 3 × 2 and ends at 36.
TEST(ValuationReplayTest, CountLossBeyondStockIsCorrectedByTheNextReceipt) {
    StockBookFixture f;
    f.item(kItem);
    f.purchase(kItem, dayAt(1), 3, 10, StockBookFixture::kGodownA);
    f.sale(kItem, dayAt(2), 3, StockBookFixture::kGodownB);
    f.purchase(kItem, dayAt(4), 3, 12, StockBookFixture::kGodownA);
    f.count(1, kItem, dayAt(3), 0, StockBookFixture::kGodownA);
    expectFigures(valueOne(f), {0, 0, 30, 3, 36, 0});
}

TEST(ValuationReplayTest, FiguresBeyond64BitsAreExact) {
    StockBookFixture f;
    f.item(kItem);
    const std::int64_t rate = std::int64_t(1) << 62;
    f.purchase(kItem, dayAt(1), 4, rate);
    f.sale(kItem, dayAt(2), 1);
    const ItemReplay replay = valueOne(f);
    const BigInt big = BigInt(1) << 62;
    EXPECT_EQ(replay.valuation.closingQuantityMinor, 3);
    EXPECT_EQ(replay.valuation.closingValueMinor, 3 * big);
    EXPECT_EQ(replay.costs.costOfGoodsSoldMinor, big);
    EXPECT_EQ(replay.remainingLayers.front().rateMinor, big);
}

TEST(ValuationReplayTest, ItemsWithoutMovementsAndEmptyRequests) {
    StockBookFixture f;
    f.item(kItem);
    expectFigures(valueOne(f), {0, 0, 0, 0});
    EXPECT_TRUE(ValuationReplay::replayAll(f.book, {}).empty());
}

}  // namespace
