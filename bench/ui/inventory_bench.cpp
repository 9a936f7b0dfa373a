// The stock of a trading company: 1,000 items at 10 locations with 100,000 posted stock lines,
// 20,000 of them on one busy item. Measured apart: the read of the inventory screen's lists
// (items and units, on the database's worker); opening the screen and each stock report view,
// from construction until the first frame with its rows (read included, and the read alone
// beside it, so the work after the read is the difference); and posting a transfer of the busy
// item, whose check replays its 20,000 lines inside the write transaction. Beside them, the bare
// baselines: a plain list view of the same 1,000 names reset and rendered, and a bare insert of
// a transfer row in a transaction. Counters in milliseconds, and screen/baseline.

#include "app/app_context.h"
#include "data/db/app_database.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/stock_transfer_repository.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/reports/presentation/batch_expiry_view.h"
#include "features/reports/presentation/stock_ageing_view.h"
#include "features/reports/presentation/stock_summary_view.h"
#include "support/in_memory_secure_store.h"
#include "support/measure.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Times stock screens and stock transfers against one seeded company held in temporary folders.
// The company is built on the first request for it and shared by all the benchmarks here, so rows
// posted by one are there for those that run later. The opening benchmarks go through one
// template, which builds the screen in a new window, pumps events until the screen reports itself
// loaded, renders it and then times the matching read separately. Each benchmark hands its own
// measured time to the library, so building windows and taking baselines stay out of the result.
constexpr int kItems = 1000;
constexpr int kLocations = 10;
// The seeding relies on these sizes: there must be at least two items, because the other lines are
// drawn modulo kItems - 1, and at least two locations, because the transfers use the first two.
// Dates divide by kLines / 10, so kLines must be 10 or more.
constexpr int kLines = 100000;
constexpr int kBusyLines = 20000;

// Owns the company and the ids the benchmarks need. The constructor's order matters: scope()
// dereferences the active company's scope, so setActive comes before the owner is created, and the
// owner exists before signing in.
class StockBook {
public:
    StockBook() {
        context_ = std::make_unique<AppContext>(temp_.folders(), std::make_unique<InMemorySecureStore>());
        CreatedCompany created = context_->companies().createCompany(
            QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
            QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
        // The database is released from its first owner into a shared pointer, so it has one
        // owning scheme from here on.
        context_->activeCompany().setActive(created.companyId, QStringLiteral("Bench"),
                                            std::shared_ptr<AppDatabase>(created.database.release()), {}, created.fiscalYearId);
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Owner"), QStringLiteral("2468"));
        context_->operatorSession().signIn(owner_);
        fill(scope().database());
    }

    CompanyScope& scope() { return *context_->activeCompany().scope(); }
    AppContext& context() { return *context_; }
    std::int64_t owner() const { return owner_; }
    std::int64_t busyItem() const { return busyItem_; }
    const std::vector<std::int64_t>& locations() const { return locations_; }

private:
    // Writes the rows straight to the tables in one transaction, which avoids a commit for each of
    // the 100,000 lines, and refreshes the quantity cache afterwards.
    void fill(AppDatabase& db) {
        // A fixed seed makes item names and the spread of lines the same in every run, so timings
        // can be compared between runs.
        std::mt19937 random(11);
        db.transaction([&] {
            const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
            for (int i = 0; i < kLocations; ++i) locations_.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Store %1").arg(i + 1))));
            std::vector<std::int64_t> items;
            for (int i = 0; i < kItems; ++i) {
                auto item = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(random() % 1000000), unit);
                // The steps 4, 5 and 7 share no factor, so the settings occur in every combination
                // over 140 items. Item 0, the busy one, is weighted average, keeps batches and has
                // the high reorder level; item 4 is weighted average only.
                item.costingMethod = i % 4 == 0 ? std::optional(CostingMethod::weightedAverage) : std::optional(CostingMethod::fifo);
                item.maintainBatches = i % 5 == 0;
                item.reorderLevelMinor = std::optional<BigInt>(i % 7 == 0 ? 1000000 : 1);
                items.push_back(db.stockItems().insert(item));
            }
            busyItem_ = items.front();
            // Purchases bring stock in at every location; sales take part of it out later.
            std::int64_t voucherId = 0;
            for (int line = 0; line < kLines; ++line) {
                // Every tenth line starts a voucher, whose id the following nine reuse. Each
                // voucher therefore has one line at each of the 10 locations.
                if (line % 10 == 0) {
                    const bool isSale = (line / 10) % 3 == 2;
                    // Spreads the 10,000 vouchers evenly over 300 days: voucher 0 falls on 1
                    // January, voucher 5,000 on day 150 after it, and voucher 9,999 on day 299,
                    // which is 27 October.
                    const QDateTime date(QDate(2025, 1, 1).addDays((line / 10) * 300 / (kLines / 10)), QTime(9, 0));
                    voucherId = db.vouchers().insert(VouchersCompanion::insert(isSale ? VoucherType::sales : VoucherType::purchase,
                                                                               QStringLiteral("V-%1").arg(line / 10), date, VoucherStatus::posted));
                }
                // Must match the test used for the voucher above, so that a line's sign agrees
                // with its voucher's type. Vouchers 0 and 1 are purchases, 2 is a sale, and so on.
                const bool isSale = (line / 10) % 3 == 2;
                // The index runs from 1 to 999 and so never picks item 0 again, which keeps the
                // busy item at exactly 20,000 lines.
                const std::int64_t item = line < kBusyLines ? busyItem_ : items[1 + random() % (kItems - 1)];
                const std::int64_t godown = locations_[static_cast<std::size_t>(line % kLocations)];
                // For the busy item each location gets 1,334 purchase lines of 5 and 666 sale
                // lines of 1, leaving 6,670 - 666 = 6,004 units, ample for moving one unit at a
                // time.
                const std::int64_t quantity = isSale ? -1 : 5;
                auto row = VoucherInventoryLinesCompanion::insert(voucherId, item, godown, quantity, 100, BigInt(std::abs(quantity) * 100));
                if (!isSale && line % 5 == 0) {
                    row.batchNumber = std::optional(QStringLiteral("B%1").arg(line));
                    row.expiryDate = std::optional(QDateTime(QDate(2026, 1, 1).addDays(line % 300), QTime(0, 0)));
                }
                db.voucherInventoryLines().insert(row);
            }
        });
        // A second transaction, after the lines are committed, refreshes the cache for every item,
        // since the inserts above went directly to the table.
        std::set<std::int64_t> all;
        for (const StockItem& item : db.stockItems().select()) all.insert(item.id);
        db.transaction([&] { StockQuantityCache::refresh(db, all); });
    }

    // Declared before the context so that it is destroyed after it: the folders outlive the
    // context that uses them.
    TempFolders temp_;
    std::unique_ptr<AppContext> context_;
    std::int64_t owner_ = 0;
    std::int64_t busyItem_ = 0;
    std::vector<std::int64_t> locations_;
};

// Seeding takes place inside the first call, so a benchmark must make that call before it starts
// timing.
StockBook& book() {
    static StockBook instance;
    return instance;
}

// The caller owns the window; widgets parented to it go when it does. It is already shown on
// return, so showing it is not part of a timed step.
std::unique_ptr<TestUiScope> window() {
    auto host = std::make_unique<TestUiScope>();
    host->setLayout(new QVBoxLayout);
    host->resize(1280, 780);
    host->show();
    return host;
}

// Reads the names once, outside the timing, and keeps the fastest of ten rounds, which damps
// one-off costs such as the first layout.
double baselineMs() {
    QStringList names;
    for (const StockItem& item : book().scope().inventory().stockItems()) names << item.name;
    auto host = window();
    auto* view = new QListView(host.get());
    host->layout()->addWidget(view);
    auto* model = new QStringListModel(view);
    view->setModel(model);
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
        best = std::min(best, millisecondsOf([&] {
            model->setStringList(names);
            benchmark::DoNotOptimize(host->grab());
        }));
    }
    return best;
}

// Builds a screen in a fresh window until `isLoaded` and renders it once, per iteration; `read`
// is what the screen reads from the file, measured alone beside it.
template <class Screen>
void measureOpen(benchmark::State& state, const std::function<void()>& read) {
    // Taken before the loop, which also makes sure the book is seeded before any timing. Screen
    // needs a constructor taking context, scope and parent, and an isLoaded() method.
    const double baseline = baselineMs();
    double total = 0, worst = 0, readTotal = 0;
    for (auto _ : state) {
        auto host = window();
        const double ms = millisecondsOf([&] {
            auto* screen = new Screen(book().context(), book().scope(), host.get());
            host->layout()->addWidget(screen);
            while (!screen->isLoaded()) QApplication::processEvents(QEventLoop::AllEvents, 5);
            benchmark::DoNotOptimize(host->grab());
        });
        // Run after the screen's own time has been taken, so it adds nothing to ms.
        readTotal += millisecondsOf(read);
        // The library expects seconds here.
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mean_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["read_ms"] = readTotal / iterations;
    // With 5 openings totalling 300 ms and reads totalling 100 ms, the mean is 60, the read 20 and
    // this 40.
    state.counters["after_read_ms"] = (total - readTotal) / iterations;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = total / iterations / baseline;
}

// The reads in the lambda have to stay in step with what the screen loads, or the time after the
// read loses its meaning.
void BM_InventoryScreenOpen(benchmark::State& state) {
    measureOpen<InventoryScreen>(state, [] {
        benchmark::DoNotOptimize(book().scope().inventory().stockItems());
        benchmark::DoNotOptimize(book().scope().inventory().units());
    });
}

void BM_StockSummaryOpen(benchmark::State& state) {
    measureOpen<StockSummaryView>(state, [] { benchmark::DoNotOptimize(book().scope().reports().stockSummary()); });
}

void BM_StockAgeingOpen(benchmark::State& state) {
    measureOpen<StockAgeingView>(state, [] { benchmark::DoNotOptimize(book().scope().reports().stockAgeing()); });
}

void BM_BatchExpiryOpen(benchmark::State& state) {
    measureOpen<BatchExpiryView>(state, [] { benchmark::DoNotOptimize(book().scope().reports().batchExpiryReport()); });
}

// One unit of the busy item to the next store and back, alternating, dated at the end of the year.
void BM_TransferLatency(benchmark::State& state) {
    StockBook& b = book();
    AppDatabase& db = b.scope().database();
    const auto& stores = b.locations();
    // Later than any seeded voucher, so the transfers come after the item's whole seeded history.
    const QDateTime date(QDate(2025, 12, 30), QTime(12, 0));
    double baseline = 1e9;
    for (int i = 0; i < 20; ++i) {
        // Each insert has its own transaction, so the baseline includes the commit; the fastest of
        // 20 counts.
        baseline = std::min(baseline, millisecondsOf([&] {
            db.transaction([&] {
                db.stockTransfers().insert(StockTransfersCompanion::insert(b.busyItem(), stores[0], stores[1], 0, date, QStringLiteral("BASE"), b.owner()));
            });
        }));
    }
    // Removes the 20 baseline rows so that they are not in the table when the real transfers are
    // timed.
    db.customStatement(QStringLiteral("DELETE FROM stock_transfers WHERE voucher_number = 'BASE'"));
    double total = 0, worst = 0;
    int turn = 0;
    for (auto _ : state) {
        // Even turns go from the first store to the second and odd turns go back, so after 20
        // iterations both stores hold what they started with.
        const bool forth = turn++ % 2 == 0;
        const double ms = millisecondsOf([&] {
            b.scope().stockTransfers().transfer(forth ? stores[0] : stores[1], b.owner(), 1, b.busyItem(), forth ? stores[1] : stores[0], date,
                                                QStringLiteral("TRF-1"));
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mean_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = total / iterations / baseline;
}

}  // namespace

BENCHMARK(BM_InventoryScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StockSummaryOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StockAgeingOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BatchExpiryOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Registered last: in the library's default order the screens are measured before these transfers
// add rows to the shared book.
BENCHMARK(BM_TransferLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
