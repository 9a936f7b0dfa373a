#include "data/inventory/valuation_engine.h"

#include "data/inventory/stock_book_reader.h"
#include "data/inventory/stock_company_fixture.h"
#include "data/inventory/valuation_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>

namespace {

void expectFigures(const InventoryValuationEngine::Figures& figures, std::int64_t quantity, std::int64_t value, std::int64_t cogs,
                   std::int64_t sold, std::int64_t loss = 0, std::int64_t gain = 0) {
    EXPECT_EQ(figures.first, (StockValuation{quantity, value}));
    EXPECT_EQ(figures.second, (CostOfGoodsSoldResult{cogs, sold, loss, gain}));
}

// The two counts of the in-memory test, now read from a company file; the count differences
// come from the location replay of the same file. Day 1: 10 in at 5; day 2: 3 sold (15); day 3:
// a count finds 5 of 7 (loss 10); day 4: 4 in at 8 and a count finds 10 of 9 (gain 8).
TEST(InventoryValuationEngineTest, TwoPhysicalCountsReadFromTheFile) {
    StockCompanyFixture f;
    const auto item = f.item();
    f.voucher(VoucherType::purchase, f.day(1), {{item, 10, 5, f.godownA}});
    f.voucher(VoucherType::sales, f.day(2), {{item, -3, 9, f.godownA}});
    f.voucher(VoucherType::purchase, f.day(4, 15), {{item, 4, 8, f.godownA}});
    f.count(f.day(3), f.godownA, {{item, 5}});
    f.count(f.day(4), f.godownA, {{item, 10}});

    expectFigures(InventoryValuationEngine::valuate(f.db(), f.row(item)), 10, 65, 15, 3, 10, 8);
    EXPECT_EQ(InventoryValuationEngine::totalStockValueMinor(f.db()), 65);
    const TotalStockCosts totals = InventoryValuationEngine::totalCostsMinor(f.db());
    EXPECT_EQ(totals.cogsMinor, 15);
    EXPECT_EQ(totals.countLossMinor, 10 - 8);
    EXPECT_EQ(totals.absorbedMinor, 0);

    // Only day 3 in the period: the sale falls outside it, the first count inside.
    const auto period = ValuationPeriod::between(f.day(3), f.day(3, 23));
    expectFigures(InventoryValuationEngine::valuate(f.db(), f.row(item), period), 10, 65, 0, 0, 10, 0);
}

TEST(InventoryValuationEngineTest, FinishedItemAloneHasItsComponentsValued) {
    StockCompanyFixture f;
    const auto component1 = f.item();
    const auto component2 = f.item(CostingMethod::weightedAverage);
    const auto finished = f.item();
    f.voucher(VoucherType::purchase, f.day(1), {{component1, 4, 10, f.godownA}, {component2, 2, 7, f.godownA}});
    f.run(f.day(2), finished, 3, 5, f.godownB, {{component1, 4, f.godownA}, {component2, 1, f.godownA}});
    f.voucher(VoucherType::sales, f.day(3), {{finished, -2, 50, f.godownB}});

    // 40 + 7 + 5 = 52 for 3 units: one at 18 and two at 17; the sale takes 18 + 17.
    const auto figures = InventoryValuationEngine::valuateAll(f.db(), {f.row(finished)});
    ASSERT_EQ(figures.size(), 1u);
    expectFigures(figures.at(finished), 1, 17, 35, 2);

    const auto all = InventoryValuationEngine::valuateAll(f.db(), f.rows({finished, component2, component1}));
    expectFigures(all.at(component1), 0, 0, 0, 0);
    expectFigures(all.at(component2), 1, 7, 0, 0);
    EXPECT_EQ(InventoryValuationEngine::totalCostsMinor(f.db()).absorbedMinor, 5);
}

TEST(InventoryValuationEngineTest, NotesAreReturnsAndDraftsDoNotCount) {
    StockCompanyFixture f;
    const auto item = f.item();
    f.voucher(VoucherType::purchase, f.day(1), {{item, 2, 10, f.godownA}});
    f.voucher(VoucherType::purchase, f.day(2), {{item, 2, 12, f.godownA}});
    f.voucher(VoucherType::purchase, f.day(3), {{item, 2, 12, f.godownA}});
    f.voucher(VoucherType::debitNote, f.day(4), {{item, -3, 12, f.godownA}});
    f.voucher(VoucherType::sales, f.day(5), {{item, -1, 30, f.godownA}});
    f.voucher(VoucherType::creditNote, f.day(6), {{item, 1, 30, f.godownA}});
    f.voucher(VoucherType::sales, f.day(6), {{item, -50, 30, f.godownA}}, VoucherStatus::draft);
    // The debit note takes 3 at 12 from the newest layers; the sale takes 10; the credit note
    // brings it back at 10. Left: 2 at 10 (one of them returned) and 1 at 12.
    expectFigures(InventoryValuationEngine::valuate(f.db(), f.row(item)), 3, 32, 0, 0);
}

TEST(InventoryValuationEngineTest, RemainingLayersUpToADate) {
    StockCompanyFixture f;
    const auto fifo = f.item(CostingMethod::fifo, 99, 9900);
    const auto average = f.item(CostingMethod::weightedAverage, 5, 50, f.godownA);
    f.openingLayer(fifo, 2, 11, f.day(-30));
    f.voucher(VoucherType::purchase, f.day(1), {{fifo, 3, 12, f.godownA}});
    f.voucher(VoucherType::sales, f.day(2), {{fifo, -4, 20, f.godownA}});

    const auto early = InventoryValuationEngine::remainingFifoLayersAll(f.db(), f.rows({fifo, average}), f.day(1, 12));
    ASSERT_EQ(early.at(fifo).size(), 2u);
    EXPECT_EQ(early.at(fifo)[0], (StockLayerAge{f.day(-30), 2, 11, std::nullopt, std::nullopt}));
    EXPECT_EQ(early.at(fifo)[1], (StockLayerAge{f.day(1), 3, 12, std::nullopt, std::nullopt}));
    EXPECT_TRUE(early.at(average).empty());

    const auto all = InventoryValuationEngine::remainingFifoLayersAll(f.db(), f.rows({fifo}));
    ASSERT_EQ(all.at(fifo).size(), 1u);
    EXPECT_EQ(all.at(fifo)[0], (StockLayerAge{f.day(1), 1, 12, std::nullopt, std::nullopt}));
    EXPECT_TRUE(InventoryValuationEngine::valuateAll(f.db(), {}).empty());
}

// The whole history read in date order, every item valued with its layers: what the engine's
// faster reads (in stored order, only the items asked for, without layers) must agree with.
std::map<std::int64_t, ItemReplay> replayedInDateOrder(AppDatabase& db, const std::vector<StockItem>& rows,
                                                       const std::optional<QDateTime>& asOf = std::nullopt) {
    const StockBook book = db.onWorker([&] {
        StockBookReader reader(db);
        StockBook whole;
        whole.items = reader.items(std::nullopt);
        whole.voucherLines = reader.voucherLines(std::nullopt, asOf, StockBookReader::LineOrder::byDate);
        whole.openingLayers = reader.openingLayers();
        whole.transfers = reader.transfers(std::nullopt, asOf);
        whole.runs = reader.runs(asOf);
        whole.countLines = reader.countLines(std::nullopt, asOf);
        return whole;
    });
    std::vector<StockBook::Item> items;
    for (const StockItem& row : rows) items.push_back(StockBookReader::itemOf(row));
    return ValuationReplay::replayAll(book, items);
}

// A random book whose line ids run against their dates, with many movements at the same moment,
// notes, drafts, shortfalls, opening stock, a production run and, when asked, a count; its items
// in id order.
std::vector<std::int64_t> writeRandomBook(StockCompanyFixture& f, unsigned seed, bool withCount = true) {
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<std::int64_t> items;
    for (int i = 0; i < 16; ++i) {
        const std::optional<CostingMethod> method = i % 3 == 0 ? std::optional(CostingMethod::weightedAverage)
                                                  : i % 3 == 1 ? std::optional(CostingMethod::fifo)
                                                               : std::nullopt;
        items.push_back(i == 4 ? f.item(method, 7, 701, f.godownA) : f.item(method));
    }
    f.openingLayer(items[1], 3, 40, f.day(-10));
    // Vouchers are written in a shuffled order of their dates: ids no longer follow dates.
    std::vector<int> moments(90);
    for (int i = 0; i < int(moments.size()); ++i) moments[size_t(i)] = i;
    std::shuffle(moments.begin(), moments.end(), random);
    for (const int moment : moments) {
        const QDateTime date = f.day(moment / 6, pick(2) * 9);  // at most two moments a day
        const std::array types{VoucherType::purchase, VoucherType::purchase, VoucherType::sales, VoucherType::sales,
                               VoucherType::creditNote, VoucherType::debitNote};
        const VoucherType type = types[size_t(pick(int(types.size())))];
        std::vector<StockCompanyFixture::Line> lines;
        for (int n = 1 + pick(3); n > 0; --n) {
            const bool in = type == VoucherType::purchase || type == VoucherType::creditNote;
            const std::int64_t quantity = (1 + pick(9)) * (in ? 1 : -1);
            lines.push_back({items[size_t(pick(int(items.size())))], quantity, 5 + pick(20), pick(2) ? f.godownA : f.godownB});
        }
        f.voucher(type, date, lines, pick(10) == 0 ? VoucherStatus::draft : VoucherStatus::posted);
    }
    f.run(f.day(5, 9), items[5], 4, 30, f.godownA, {{items[1], 2, f.godownA}, {items[0], 1, f.godownA}});
    if (withCount) f.count(f.day(7, 9), f.godownB, {{items[2], 4}});
    return items;
}

// Random books whose line ids run against their dates, with many movements at the same moment,
// notes, drafts, shortfalls, opening stock, a production run and a count: every figure and layer
// the engine gives equals a replay of the whole history read in date order.
TEST(InventoryValuationEngineTest, EqualsAFullReplayInDateOrderOnRandomBooks) {
    for (const unsigned seed : {1u, 7u, 27u, 2025u}) {
        SCOPED_TRACE(seed);
        StockCompanyFixture f;
        const std::vector<std::int64_t> items = writeRandomBook(f, seed);

        const std::vector<StockItem> all = f.db().stockItems().select(QStringLiteral("ORDER BY id"));
        const auto reference = replayedInDateOrder(f.db(), all);
        const auto figures = InventoryValuationEngine::valuateAll(f.db(), all);
        BigInt closing = 0, cogs = 0, countLoss = 0;
        for (const StockItem& item : all) {
            SCOPED_TRACE(item.id);
            const ItemReplay& expected = reference.at(item.id);
            EXPECT_EQ(figures.at(item.id), (InventoryValuationEngine::Figures{expected.valuation, expected.costs}));
            closing += expected.valuation.closingValueMinor;
            cogs += expected.costs.costOfGoodsSoldMinor;
            countLoss += expected.costs.countLossValueMinor - expected.costs.countGainValueMinor;
        }
        const StockTotals totals = InventoryValuationEngine::totalsMinor(f.db());
        EXPECT_EQ(totals.closingValueMinor, closing);
        EXPECT_EQ(totals.costs.cogsMinor, cogs);
        EXPECT_EQ(totals.costs.countLossMinor, countLoss);

        // A few items alone read only their own history and that of what they are made from.
        const auto some = f.rows({items[5], items[2]});
        const auto alone = InventoryValuationEngine::valuateAll(f.db(), some);
        ASSERT_EQ(alone.size(), 2u);
        for (const StockItem& item : some) {
            EXPECT_EQ(alone.at(item.id), figures.at(item.id)) << item.id;
        }

        const auto layers = InventoryValuationEngine::remainingFifoLayersAll(f.db(), all);
        for (const StockItem& item : all) EXPECT_EQ(layers.at(item.id), reference.at(item.id).remainingLayers) << item.id;
        const QDateTime midway = f.day(4, 9);
        const auto early = replayedInDateOrder(f.db(), all, midway);
        const auto earlyLayers = InventoryValuationEngine::remainingFifoLayersAll(f.db(), some, midway);
        for (const StockItem& item : some) EXPECT_EQ(earlyLayers.at(item.id), early.at(item.id).remainingLayers) << item.id;
    }
}

// A caller that reads the whole book once gets the figures a valuation reading only what its items
// need gives: for every item or a few (whose history alone is read), over everything or a period.
TEST(InventoryValuationEngineTest, ValuingFromTheWholeBookEqualsReadingForTheItems) {
    for (const unsigned seed : {3u, 27u}) {
        for (const bool withCount : {false, true}) {
            SCOPED_TRACE(testing::Message() << seed << (withCount ? " with a count" : " without a count"));
            StockCompanyFixture f;
            const std::vector<std::int64_t> items = writeRandomBook(f, seed, withCount);
            const StockBook book = f.db().onWorker([&f] { return StockBookReader(f.db()).wholeBook(); });
            const std::vector<StockItem> all = f.db().stockItems().select(QStringLiteral("ORDER BY id"));
            const std::vector<StockItem> few = f.rows({items[5], items[2]});
            for (const auto& period : {std::optional<ValuationPeriod>(), std::optional(ValuationPeriod::between(f.day(3), f.day(9)))}) {
                EXPECT_EQ(InventoryValuationEngine::valuateAll(book, all, period), InventoryValuationEngine::valuateAll(f.db(), all, period));
                EXPECT_EQ(InventoryValuationEngine::valuateAll(book, few, period), InventoryValuationEngine::valuateAll(f.db(), few, period));
            }
            EXPECT_TRUE(InventoryValuationEngine::valuateAll(book, {}).empty());
        }
    }
}

}  // namespace
