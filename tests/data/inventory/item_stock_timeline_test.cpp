#include "data/inventory/item_stock_timeline.h"

#include "data/inventory/location_replay.h"
#include "stock_book_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr std::int64_t kItem = 1;
constexpr std::int64_t kOther = 2;
constexpr std::int64_t kGodownC = 3;
const std::vector<std::int64_t> kGodowns = {StockBookFixture::kGodownA, StockBookFixture::kGodownB, kGodownC};

// A book of one item with every kind of movement at three locations over two months, several on
// the same day and moment, some of them counts.
StockBookFixture randomBook(std::mt19937& random, int movements) {
    std::uniform_int_distribution<int> days(0, 60);
    std::uniform_int_distribution<int> hours(0, 3);
    std::uniform_int_distribution<int> quantities(1, 9);
    std::uniform_int_distribution<std::size_t> godowns(0, kGodowns.size() - 1);
    std::uniform_int_distribution<int> kinds(0, 9);
    StockBookFixture f;
    switch (random() % 3) {
    case 0: f.item(kItem, CostingMethod::fifo, 12, 1200, kGodowns[godowns(random)]); break;
    case 1: f.item(kItem, CostingMethod::fifo, 7, 700, std::nullopt); break;
    default: f.item(kItem); break;
    }
    f.item(kOther);
    std::int64_t runId = 0;
    std::int64_t countId = 0;
    for (int i = 0; i < movements; ++i) {
        const StockInstant at = dayAt(days(random), hours(random));
        const std::int64_t godown = kGodowns[godowns(random)];
        const int kind = kinds(random);
        if (kind < 4) {
            f.purchase(kItem, at, quantities(random), 1, godown);
        } else if (kind < 7) {
            f.sale(kItem, at, quantities(random), godown);
        } else if (kind == 7) {
            const std::int64_t to = kGodowns[(std::find(kGodowns.begin(), kGodowns.end(), godown) - kGodowns.begin() + 1) % kGodowns.size()];
            f.transfer(kItem, at, quantities(random), godown, to);
        } else if (kind == 8) {
            if (random() % 2 == 0) {
                f.run(++runId, at, kItem, quantities(random), 0, godown).components.push_back({kOther, godown, 1});
            } else {
                f.run(++runId, at, kOther, 1, 0, godown).components.push_back({kItem, godown, quantities(random)});
            }
        } else {
            f.count(++countId, kItem, at, quantities(random), godown);
        }
    }
    // The database reads voucher lines in date order.
    std::stable_sort(f.book.voucherLines.begin(), f.book.voucherLines.end(),
                     [](const auto& a, const auto& b) { return a.voucherDate < b.voucherDate; });
    return f;
}

// Every figure the timeline gives must be the full replay's, at every location and for every day.
void expectAsTheReplay(const ItemStockTimeline& timeline, const StockBook& book, const std::string& when) {
    const StockBook::Item& item = book.items.front();
    for (int day = -1; day <= 62; ++day) {
        const StockInstant from = dayAt(day, 12);
        const ItemLocationStock replayed = LocationReplay::replay(book, {item}, from).at(kItem);
        for (const std::int64_t godown : kGodowns) {
            ASSERT_EQ(timeline.lowestFrom(godown, from.localDay()), replayed.lowestByGodown.valueOr0(godown))
                << when << ", location " << godown << ", lowest from day " << day;
        }
        ASSERT_EQ(timeline.totalMinor(), replayed.totalMinor()) << when;
    }
}

}  // namespace

TEST(ItemStockTimeline, GivesTheReplaysFiguresAsMovementsAreAddedAnywhere) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 random(seed);
        const StockBookFixture full = randomBook(random, 120);

        // The timeline starts from part of the book; the other voucher lines arrive later in a
        // random order, backdated among what is held, before counts and after them.
        StockBook held = full.book;
        std::vector<StockBook::VoucherLine> later;
        std::erase_if(held.voucherLines, [&](const StockBook::VoucherLine& line) {
            if (random() % 2 != 0) return false;
            later.push_back(line);
            return true;
        });
        std::shuffle(later.begin(), later.end(), random);

        ItemStockTimeline timeline(held.items.front(), LocationReplay::movementsOf(held, kItem));
        expectAsTheReplay(timeline, held, "seed " + std::to_string(seed) + " as built");
        for (std::size_t i = 0; i < later.size(); ++i) {
            timeline.add(LocationReplay::movementOf(later[i]));
            held.voucherLines.push_back(later[i]);
            if (i % 10 == 9 || i + 1 == later.size()) {
                expectAsTheReplay(timeline, held, "seed " + std::to_string(seed) + " after " + std::to_string(i + 1) + " added");
            }
        }
    }
}

TEST(ItemStockTimeline, ALineBeforeACountChangesOnlyWhatLiesBetweenThem) {
    StockBookFixture f;
    f.item(kItem, CostingMethod::fifo, 10, 1000, StockBookFixture::kGodownA);
    f.sale(kItem, dayAt(5), 4);
    f.count(1, kItem, dayAt(10), 3);
    f.sale(kItem, dayAt(12), 1);
    ItemStockTimeline timeline(f.book.items.front(), LocationReplay::movementsOf(f.book, kItem));
    EXPECT_EQ(timeline.totalMinor(), 2);

    // A sale of 5 on day 7 takes the balance between day 7 and the count to 1; the count still
    // finds 3, so nothing after it moves.
    f.sale(kItem, dayAt(7), 5);
    timeline.add(LocationReplay::movementOf(f.book.voucherLines.back()));
    EXPECT_EQ(timeline.lowestFrom(StockBookFixture::kGodownA, dayAt(6).localDay()), 1);
    EXPECT_EQ(timeline.lowestFrom(StockBookFixture::kGodownA, dayAt(10).localDay()), 2);
    EXPECT_EQ(timeline.totalMinor(), 2);
    // A receipt on the count's own day comes before the count, which sets the balance anyway.
    f.purchase(kItem, dayAt(10, 20), 50);
    timeline.add(LocationReplay::movementOf(f.book.voucherLines.back()));
    EXPECT_EQ(timeline.totalMinor(), 2);
    EXPECT_EQ(timeline.lowestFrom(StockBookFixture::kGodownA, dayAt(4).localDay()), 1);
    // A location the item never reached holds nothing, and so does its lowest balance.
    EXPECT_EQ(timeline.lowestFrom(kGodownC, dayAt(0).localDay()), 0);
}
