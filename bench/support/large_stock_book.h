/*
 * Fills a database in one transaction: the unit, godowns and items come first because later rows
 * refer to their ids, then vouchers with their lines, transfers, production runs and counts. All
 * the random choices draw on one generator, so adding, removing or moving a `pick` call changes
 * everything drawn after it, and results measured before and after no longer share a book. A tally
 * kept beside the inserts is returned: 95,000 voucher lines, 3,000 for transfers, 1,200 for runs
 * and 500 for counts make 99,700. Opening stock is not counted.
 */
#pragma once

// A company's stock book of realistic size, written with a fixed seed: 1,000 items at 10
// locations with 100,000 movements in 2025 (purchases, sales, returns, transfers, production runs
// and counts). Shared by the engine and screen benchmarks so both measure the same book.

#include "data/db/app_database.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <random>
#include <vector>

namespace large_stock_book {

constexpr int kItems = 1000;
constexpr int kGodowns = 10;
constexpr int kLinesPerVoucher = 5;
// Keep this a multiple of kLinesPerVoucher: 95,000 / 5 gives 19,000 vouchers, and a remainder
// would be lost in the integer division.
constexpr int kVoucherLines = 95'000;
constexpr int kTransfers = 1'500;
constexpr int kRuns = 300;
constexpr int kComponentsPerRun = 3;
constexpr int kCounts = 50;
constexpr int kItemsPerCount = 10;

// Writes the book into `db` (whose operator 1 records the transfers, runs and counts) and gives
// the number of movements written.
inline std::int64_t write(AppDatabase& db) {
    std::int64_t movements = 0;
    std::mt19937_64 random(11);
    // Gives 0 to count - 1, so `count` must be above zero; `dayOf(pick(365))` runs from 1 January
    // to 31 December.
    const auto pick = [&random](int count) { return static_cast<std::int64_t>(random() % count); };
    const QDateTime yearStart(QDate(2025, 1, 1), QTime(0, 0));
    const auto dayOf = [&](std::int64_t day) { return yearStart.addDays(day); };
    db.transaction([&] {
        const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        std::vector<std::int64_t> godowns;
        for (int g = 0; g < kGodowns; ++g) godowns.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("G%1").arg(g))));
        std::vector<std::int64_t> itemIds;
        for (int i = 0; i < kItems; ++i) {
            auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit);
            // Every fifth item is valued by weighted average, 200 in all. As the opening godown
            // follows i % 10, those items open only in godowns 0 and 5.
            holder.costingMethod = i % 5 == 0 ? CostingMethod::weightedAverage : CostingMethod::fifo;
            holder.openingQtyMinor = BigInt(100 + pick(50));
            holder.openingValueMinor = BigInt(10'000 + pick(90'000));
            holder.openingGodownId = godowns[i % kGodowns];
            itemIds.push_back(db.stockItems().insert(holder));
        }
        for (int v = 0; v < kVoucherLines / kLinesPerVoucher; ++v) {
            // Purchases, sales and a few notes, each on its own day of the year.
            const int kind = static_cast<int>(pick(20));
            // Of 20 equally likely kinds, nine are purchases, nine sales and one each a credit and
            // a debit note: 45, 45, 5 and 5 percent.
            const VoucherType type = kind < 9 ? VoucherType::purchase
                                     : kind < 18 ? VoucherType::sales
                                     : kind == 18 ? VoucherType::creditNote
                                                  : VoucherType::debitNote;
            const bool inward = type == VoucherType::purchase || type == VoucherType::creditNote;
            const auto voucher = db.vouchers().insert(
                VouchersCompanion::insert(type, QStringLiteral("V%1").arg(v), dayOf(pick(365)), VoucherStatus::posted));
            for (int l = 0; l < kLinesPerVoucher; ++l) {
                // Inward lines bring 1 to 20 and outward ones take 1 to 18, so stock tends to grow
                // over the year rather than run out.
                const std::int64_t quantity = (1 + pick(inward ? 20 : 18)) * (inward ? 1 : -1);
                const std::int64_t rate = 500 + pick(2'000);
                // The quantity carries the sign but the value does not: -4 at a rate of 700 is
                // stored with 2,800.
                db.voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(
                    voucher, itemIds[pick(kItems)], godowns[pick(kGodowns)], quantity, rate, BigInt(quantity < 0 ? -quantity : quantity) * rate));
                ++movements;
            }
        }
        for (int t = 0; t < kTransfers; ++t) {
            const std::int64_t from = pick(kGodowns);
            // The target lies 1 to 9 places after the source, wrapping round, so it never equals
            // it: from 7 with a pick of 4 gives 12 % 10 = 2.
            db.stockTransfers().insert(StockTransfersCompanion::insert(itemIds[pick(kItems)], godowns[from],
                                                                       godowns[(from + 1 + pick(kGodowns - 1)) % kGodowns], 1 + pick(5),
                                                                       dayOf(pick(365)).addSecs(pick(86'000)), QStringLiteral("TRF"), 1));
            // A transfer counts twice, once out of one godown and once into the other.
            movements += 2;
        }
        // Runs make the last hundred items from the first nine hundred, so the made-from graph
        // has no loop.
        for (int r = 0; r < kRuns; ++r) {
            // The 900 and 100 are tied to kItems being 1,000; with fewer items the index would
            // pass the end of `itemIds`.
            auto holder = ProductionRunsCompanion::insert(QStringLiteral("MFG-%1").arg(r), dayOf(pick(365)), itemIds[900 + pick(100)],
                                                          1 + pick(10), godowns[pick(kGodowns)], 1);
            holder.additionalCostMinor = BigInt(pick(5'000));
            const auto run = db.productionRuns().insert(holder);
            for (int c = 0; c < kComponentsPerRun; ++c) {
                db.productionRunComponents().insert(
                    ProductionRunComponentsCompanion::insert(run, itemIds[pick(900)], godowns[pick(kGodowns)], 1 + pick(10)));
            }
            movements += 1 + kComponentsPerRun;
        }
        for (int c = 0; c < kCounts; ++c) {
            const auto count = db.physicalStockCounts().insert(
                PhysicalStockCountsCompanion::insert(QStringLiteral("PS-%1").arg(c), dayOf(pick(365)), godowns[pick(kGodowns)], 1));
            for (int i = 0; i < kItemsPerCount; ++i) {
                // Each count takes the next ten items, count 0 items 0 to 9 and count 49 items 490
                // to 499, so no item is counted twice. The counted quantity may be zero.
                db.physicalStockCountLines().insert(
                    PhysicalStockCountLinesCompanion::insert(count, itemIds[(c * kItemsPerCount + i) % kItems], pick(60)));
                ++movements;
            }
        }
    });
    return movements;
}

}  // namespace large_stock_book
