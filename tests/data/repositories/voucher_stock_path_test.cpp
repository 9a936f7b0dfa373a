/*
 * Runs a seeded random sequence of bookkeeping steps against one database and checks two answers.
 * Before a stock voucher is posted, a full replay predicts whether the gate will take or refuse
 * it; after each step the stored quantity of both items must equal a freshly computed one. Steps
 * that bring stock into the history by writing rows directly refresh the cache themselves, while
 * ordinary postings rely on the repository to do it. The seeds run one after another on the same
 * books, so a later seed starts from the stock that the earlier ones left.
 */
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/posting_outcome.h"
#include "data/repositories/voucher_repository.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// The gate keeps each item's stock history between postings and works out a posting's shortfall
// and the item's new quantity from it. On random books built through the gate and behind its back,
// every answer must be what a full replay of the file gives.
class VoucherStockPathTest : public ::testing::Test {
protected:
    VoucherStockPathTest() : repo(books.db(), BooksFixture::year2025(), nullptr, systemClock(), checks) {}

    // Whether a full replay of the file lets these lines go out on `date`.
    bool fileHasEnough(const QDateTime& date, const std::vector<VoucherInventoryLineInput>& lines) {
        // Adds up the outflow per item and godown, since two lines may draw on the same stock.
        // Outgoing lines carry negative quantities, so the sign is turned: lines of -5 and -4 on
        // one pair become an outflow of 9, which 8 in stock can't cover although each line alone
        // would pass.
        std::map<std::pair<std::int64_t, std::int64_t>, BigInt> outflows;
        for (const auto& line : lines) outflows[{line.stockItemId, line.godownId}] -= line.quantityMinor;
        // The replay is asked for the lowest balance from the voucher's date onward, not the
        // balance on that date. If 10 are held on the date but a later sale leaves 4, a backdated
        // outflow of 5 has to be refused.
        const auto replayed =
            LocationStockEngine::replayAll(books.db(), {.stockItemIds = std::set<std::int64_t>{books.widget, books.gadget}, .lowestFrom = date});
        for (const auto& [key, outflow] : outflows) {
            // A pair that nets to zero or to an inflow takes nothing out, so it passes even where
            // the balance is already negative.
            if (outflow <= 0) continue;
            const auto item = replayed.find(key.first);
            // An item or godown without any history counts as zero, which refuses any outflow from
            // it.
            const BigInt available = item == replayed.end() ? BigInt(0) : item->second.lowestByGodown.valueOr0(key.second);
            if (available < outflow) return false;
        }
        return true;
    }

    // Returns void because ASSERT_EQ requires it. A mismatch ends this helper, not the test that
    // called it, so the step and seed in the message tell where the values first parted.
    void expectCachedQuantitiesAsTheFile(const std::string& when) {
        const auto fresh = StockQuantityCache::onHand(books.db(), {books.widget, books.gadget});
        for (const std::int64_t item : {books.widget, books.gadget}) {
            const BigInt cached = books.db().stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {item}).currentQtyMinor;
            ASSERT_EQ(cached, fresh.at(item)) << when << ", item " << item;
        }
    }

    // Members are built in the order of declaration, and the constructor of repo takes both the
    // database of books and checks, so repo has to stay last.
    BooksFixture books;
    std::shared_ptr<FakeCommercialChecks> checks = std::make_shared<FakeCommercialChecks>();
    VoucherRepository repo;
};

}  // namespace

TEST_F(VoucherStockPathTest, ShortfallsAndQuantitiesEqualAFullReplayOnRandomBooks) {
    // The opening stock is written past the gate, so the refresh below is needed before the first
    // comparison. The widget starts with 20 in the main store and the gadget with 10 in the
    // branch; the other two pairs start at nothing.
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.widget, books.mainStore, 20);
    books.rawStock(VoucherType::purchase, BooksFixture::day(1), books.gadget, books.branch, 10);
    StockQuantityCache::refresh(books.db(), {books.widget, books.gadget});
    const std::vector<std::int64_t> items = {books.widget, books.gadget};
    const std::vector<std::int64_t> godowns = {books.mainStore, books.branch};
    const std::vector<VoucherType> stockTypes = {VoucherType::sales, VoucherType::purchase, VoucherType::creditNote, VoucherType::debitNote};

    // Fixed seeds let a failing run be repeated. The seed is part of the voucher number because
    // the books aren't reset between seeds and the counter starts again at 1.
    for (const unsigned seed : {3u, 17u, 29u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](const auto& from) { return from[random() % from.size()]; };
        // Dates are drawn independently over 151 days, so a step often lands before vouchers that
        // are already in the file.
        std::uniform_int_distribution<int> days(0, 150);
        std::uniform_int_distribution<int> hours(0, 23);
        std::uniform_int_distribution<int> quantities(1, 8);
        std::vector<std::int64_t> drafts;
        int number = 0;
        int refused = 0;
        int posted = 0;

        for (int step = 0; step < 90; ++step) {
            const std::string when = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
            const QDateTime date = BooksFixture::day(days(random), hours(random));
            const QString voucherNumber = QStringLiteral("SP%1-%2").arg(seed).arg(++number);
            // Values 0 to 5 give a stock voucher, which is half of the steps on average. A 7 with
            // no draft waiting falls through to the last branch and makes a physical count, just
            // as 11 does.
            const int kind = static_cast<int>(random() % 12);
            if (kind < 6) {
                // A stock voucher through the gate, backdated or ahead of what is held.
                const VoucherType type = pick(stockTypes);
                // Sales and debit notes send goods out and get negative quantities; purchases and
                // credit notes bring them in.
                const int sign = type == VoucherType::sales || type == VoucherType::debitNote ? -1 : 1;
                // The ledger lines balance at 500 and -500, whatever the stock lines hold. The
                // warnings are acknowledged up front so that a shortage stays the one expected
                // reason for a refusal.
                NewVoucher v{.voucherType = type, .voucherNumber = voucherNumber, .voucherDate = date,
                             .lines = {books.line(books.customer, 500), books.line(books.sales, -500)},
                             .operatorId = books.accountant, .acknowledgeDuplicateWarning = true,
                             .acknowledgeCreditWarning = true, .acknowledgeDuplicateInvoiceWarning = true};
                const int lines = 1 + static_cast<int>(random() % 2);
                for (int i = 0; i < lines; ++i) {
                    auto line = BooksFixture::stock(pick(items), pick(godowns), sign * quantities(random), 100);
                    // About a third of the lines name a batch. The prediction ignores it and
                    // judges by item and godown alone.
                    if (random() % 3 == 0) line.batchNumber = QStringLiteral("B%1").arg(step);
                    v.inventoryLines.push_back(line);
                }
                // Has to run before the posting, because afterwards the replay would already
                // contain the voucher's own lines.
                const bool enough = fileHasEnough(date, v.inventoryLines);
                const QString outcome = outcomeText([&] { repo.postVoucher(v); });
                ASSERT_EQ(outcome, enough ? QStringLiteral("ok") : QStringLiteral("notEnoughStock")) << when;
                (enough ? posted : refused) += 1;
            } else if (kind == 6) {
                // A draft holding stock lines: not part of the history until posted.
                const std::int64_t id = books.rawVoucher(VoucherType::sales, voucherNumber, date, {}, VoucherStatus::draft);
                // No refresh follows, so the check at the end of the step also shows that a draft
                // leaves the stored quantities alone.
                books.db().voucherInventoryLines().insert(
                    VoucherInventoryLinesCompanion::insert(id, pick(items), pick(godowns), -quantities(random), 100, 100));
                drafts.push_back(id);
            } else if (kind == 7 && !drafts.empty()) {
                // A draft deleted, or posted behind the gate's back.
                const std::int64_t id = drafts.back();
                drafts.pop_back();
                if (random() % 2 == 0) {
                    // The lines go before the voucher they refer to. The stored quantities need no
                    // refresh, as the draft never counted in them.
                    books.db().customStatement(QStringLiteral("DELETE FROM voucher_inventory_lines WHERE voucher_id = ?"), {id});
                    books.db().customStatement(QStringLiteral("DELETE FROM vouchers WHERE id = ?"), {id});
                } else {
                    // This brings a sale into the history without a stock check, so a balance may
                    // drop below zero and later postings have to be judged against that.
                    books.db().customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {id});
                    StockQuantityCache::refresh(books.db(), {books.widget, books.gadget});
                }
            } else if (kind == 8) {
                // A payment posted and reversed: no stock, but vouchers written.
                const std::int64_t id = repo.postVoucher(NewVoucher{.voucherType = VoucherType::payment, .voucherNumber = voucherNumber,
                                                                    .voucherDate = date,
                                                                    .lines = {books.line(books.capital, 100), books.line(books.bank, -100)},
                                                                    .operatorId = books.accountant, .acknowledgeDuplicateWarning = true});
                repo.reverseVoucher(books.accountant, id, date, QStringLiteral("REV-") + voucherNumber);
            } else if (kind == 9) {
                // Receipts entered as a batch: the caller checks stock and refreshes the cache once.
                books.db().transaction([&] {
                    for (int i = 0; i < 2; ++i) {
                        repo.postVoucher(NewVoucher{
                            .voucherType = VoucherType::purchase, .voucherNumber = voucherNumber + QStringLiteral("/%1").arg(i),
                            .voucherDate = date, .lines = {books.line(books.purchases, 300 + i), books.line(books.supplier, -300 - i)},
                            .operatorId = books.accountant, .acknowledgeDuplicateWarning = true,
                            .acknowledgeDuplicateInvoiceWarning = true, .deferStockCacheRefresh = true,
                            .inventoryLines = {BooksFixture::stock(pick(items), pick(godowns), quantities(random), 100)}});
                    }
                    // Both receipts defer their refresh, so the stored quantities are stale until
                    // this call. It sits inside the transaction so that the postings and the new
                    // quantities are committed together.
                    StockQuantityCache::refresh(books.db(), {books.widget, books.gadget});
                });
            } else if (kind == 10) {
                // Goods move from the main store to the branch with no check here that the main
                // store holds them, which is another way for a godown to go negative.
                books.db().stockTransfers().insert(StockTransfersCompanion::insert(pick(items), books.mainStore, books.branch,
                                                                                   quantities(random), date, voucherNumber, books.owner));
                StockQuantityCache::refresh(books.db(), {books.widget, books.gadget});
            } else {
                const std::int64_t count = books.db().physicalStockCounts().insert(
                    PhysicalStockCountsCompanion::insert(voucherNumber, date, pick(godowns), books.owner));
                books.db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(count, pick(items), quantities(random)));
                StockQuantityCache::refresh(books.db(), {books.widget, books.gadget});
            }
            expectCachedQuantitiesAsTheFile(when);
        }
        // Both answers were exercised, not just one of them.
        EXPECT_GT(posted, 10) << "seed " << seed;
        // Both counters start at zero for each seed. Around 45 of the 90 steps are stock vouchers,
        // so these floors fail when the random mix leans almost wholly to one outcome.
        EXPECT_GT(refused, 3) << "seed " << seed;
    }
}
