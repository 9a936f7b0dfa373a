// The chart of accounts of a large company: 5,000 ledgers in 300 groups. Measured apart: the read
// of the three lists from the file (on the database's worker), then what the screen does once it
// has them: building the tree, the sorted and totalled table and rendering the whole window once,
// and choosing another group (filter, totals, render). Beside them, the bare baseline: a plain list view of the
// same 5,000 names reset and the window rendered. Counters: milliseconds (build_ms and filter_ms
// without the render, mean_ms and worst_ms with it), and screen/baseline.

#include "app/app_context.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/ledger_list_screen.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

namespace {

constexpr int kGroups = 300;
constexpr int kLedgers = 5000;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One company with the chart written straight to its file, and the screen in a window scope.
class LargeChart {
public:
    LargeChart() {
        context_ = std::make_unique<AppContext>(temp_.folders(), std::make_unique<InMemorySecureStore>());
        CreatedCompany created = context_->companies().createCompany(
            QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
            QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
        context_->activeCompany().setActive(created.companyId, QStringLiteral("Bench"),
                                            std::shared_ptr<AppDatabase>(created.database.release()), {}, created.fiscalYearId);
        fill(scope().database());
    }

    CompanyScope& scope() { return *context_->activeCompany().scope(); }
    AppContext& context() { return *context_; }
    const std::vector<std::int64_t>& groupIds() const { return groupIds_; }

private:
    void fill(AppDatabase& db) {
        std::mt19937 random(7);
        db.transaction([&] {
            std::vector<LedgerGroup> roots = db.ledgerGroups().select(QStringLiteral("WHERE parent_group_id IS NULL"));
            std::vector<std::pair<std::int64_t, LedgerNature>> placed;
            for (const LedgerGroup& root : roots) placed.emplace_back(root.id, root.natureType);
            for (int i = 0; i < kGroups - static_cast<int>(roots.size()); ++i) {
                const auto& [parent, nature] = placed[random() % placed.size()];
                auto group = LedgerGroupsCompanion::insert(QStringLiteral("Group %1").arg(random() % 100000), nature);
                group.parentGroupId = parent;
                placed.emplace_back(db.ledgerGroups().insert(group), nature);
            }
            for (const auto& [id, nature] : placed) groupIds_.push_back(id);
            for (int i = 0; i < kLedgers; ++i) {
                auto ledger = LedgersCompanion::insert(QStringLiteral("Ledger %1").arg(random() % 1000000),
                                                       placed[random() % placed.size()].first, 1);
                const BigInt balance = static_cast<std::int64_t>(random() % 2000000) - 1000000;
                ledger.openingBalanceMinor = balance;
                ledger.currentBalanceMinor = balance;
                db.ledgers().insert(ledger);
            }
        });
    }

    TempFolders temp_;
    std::unique_ptr<AppContext> context_;
    std::vector<std::int64_t> groupIds_;
};

LargeChart& chart() {
    static LargeChart instance;
    return instance;
}

std::unique_ptr<TestUiScope> window() {
    auto host = std::make_unique<TestUiScope>();
    host->setLayout(new QVBoxLayout);
    host->resize(1280, 780);
    host->show();
    return host;
}

// The screen in `host`, once its three lists have been read.
LedgerListScreen* loadedScreen(QWidget* host) {
    auto* screen = new LedgerListScreen(chart().context(), chart().scope(), host);
    host->layout()->addWidget(screen);
    while (!screen->isLoaded()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return screen;
}

void BM_ChartRead(benchmark::State& state) {
    CompanyScope& scope = chart().scope();
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        const double ms = millisecondsOf([&] {
            benchmark::DoNotOptimize(scope.ledgers().groups());
            benchmark::DoNotOptimize(scope.ledgers().ledgers());
            benchmark::DoNotOptimize(scope.currencies().currencies());
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    state.counters["mean_ms"] = total / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst;
}

double baselineMs() {
    QStringList names;
    for (const Ledger& ledger : chart().scope().ledgers().ledgers()) names << ledger.name;
    auto host = window();
    auto* view = new QListView(host.get());
    host->layout()->addWidget(view);
    auto* model = new QStringListModel(view);
    view->setUniformItemSizes(true);
    view->setModel(model);
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        best = std::min(best, millisecondsOf([&] {
            model->setStringList(names);
            benchmark::DoNotOptimize(host->grab());
        }));
    }
    return best;
}

// Runs `change` on the loaded screen and then renders the window, once per iteration; the change
// is also counted on its own as `changeCounter`.
void measureChange(benchmark::State& state, const char* changeCounter, const std::function<void(LedgerListScreen*)>& change) {
    const double baseline = baselineMs();
    auto host = window();
    LedgerListScreen* screen = loadedScreen(host.get());
    double total = 0;
    double changeTotal = 0;
    double worst = 0;
    for (auto _ : state) {
        const double changed = millisecondsOf([&] { change(screen); });
        const double ms = changed + millisecondsOf([&] { benchmark::DoNotOptimize(host->grab()); });
        state.SetIterationTime(ms / 1000);
        changeTotal += changed;
        total += ms;
        worst = std::max(worst, ms);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mean_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = total / iterations / baseline;
    state.counters[changeCounter] = changeTotal / iterations;
}

void BM_ChartOpen(benchmark::State& state) {
    measureChange(state, "build_ms", [](LedgerListScreen* screen) { screen->showChart(); });
}

void BM_ChartFilter(benchmark::State& state) {
    std::size_t next = 0;
    const auto& groups = chart().groupIds();
    measureChange(state, "filter_ms", [&](LedgerListScreen* screen) {
        // Every fourth choice is "All Ledgers", the widest filter.
        screen->chooseGroup(next % 4 == 0 ? std::nullopt : std::optional(groups[next % groups.size()]));
        ++next;
    });
}

// The frame alone, with nothing changed: what any screen of this window pays to be drawn.
void BM_ChartFrame(benchmark::State& state) {
    auto host = window();
    loadedScreen(host.get());
    double total = 0;
    for (auto _ : state) {
        const double ms = millisecondsOf([&] { benchmark::DoNotOptimize(host->grab()); });
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    state.counters["mean_ms"] = total / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_ChartFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChartRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChartOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChartFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
