// The physical stock panel over a company of realistic size: 1,000 items at 10 locations with
// 100,000 movements. Measured apart: the read the panel asks of the database's worker (every
// item's book quantity at one location at the end of a day, and the count history), then opening
// the panel end to end (both reads, the grid of 1,000 rows and one render of the window), with
// the part of it the interface thread spends on the panel once the answers are in. Beside them, the bare
// baseline: a plain table view of the same 1,000 rows of four cells, filled and rendered.
// Counters: milliseconds, and panel/baseline.

#include "app/app_context.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/physical_stock_repository.h"
#include "features/inventory/presentation/physical_stock_panel.h"
#include "support/in_memory_secure_store.h"
#include "support/large_stock_book.h"
#include "support/measure.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <tuple>

namespace {

// One company with the stock book written straight to its file and its owner signed in.
class LargeStockCompany {
public:
    LargeStockCompany() {
        context_ = std::make_unique<AppContext>(temp_.folders(), std::make_unique<InMemorySecureStore>(),
                                                [] { return QDateTime(QDate(2025, 12, 31), QTime(12, 0)); });
        CreatedCompany created = context_->companies().createCompany(
            QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
            QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
        context_->activeCompany().setActive(created.companyId, QStringLiteral("Bench"),
                                            std::shared_ptr<AppDatabase>(created.database.release()), {}, created.fiscalYearId);
        const std::int64_t owner = scope().operators().createFirstOperator(QStringLiteral("Owner"), QStringLiteral("2468"));
        context_->operatorSession().signIn(owner);
        large_stock_book::write(scope().database());
        firstLocation_ = scope().database().godowns().select().front().id;
    }

    CompanyScope& scope() { return *context_->activeCompany().scope(); }
    AppContext& context() { return *context_; }
    std::int64_t firstLocation() const { return firstLocation_; }

private:
    TempFolders temp_;
    std::unique_ptr<AppContext> context_;
    std::int64_t firstLocation_ = 0;
};

LargeStockCompany& company() {
    static LargeStockCompany instance;
    return instance;
}

std::unique_ptr<TestUiScope> window() {
    auto host = std::make_unique<TestUiScope>();
    host->setLayout(new QVBoxLayout);
    host->resize(1280, 780);
    host->show();
    return host;
}

void BM_PhysicalStockRead(benchmark::State& state) {
    const PhysicalStockRepository& counts = company().scope().physicalStock();
    const QDate today(2025, 12, 31);
    double total = 0;
    for (auto _ : state) {
        const double ms = millisecondsOf([&] {
            benchmark::DoNotOptimize(counts.bookQuantities(today, company().firstLocation()));
            benchmark::DoNotOptimize(counts.counts());
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    state.counters["read_ms"] = total / static_cast<double>(state.iterations());
}

double baselineMs() {
    const auto lines = company().scope().physicalStock().bookQuantities(QDate(2025, 12, 31), company().firstLocation());
    auto host = window();
    auto* view = new QTableView(host.get());
    host->layout()->addWidget(view);
    auto* model = new QStandardItemModel(view);
    view->setModel(model);
    double best = 1e9;
    for (int i = 0; i < 10; ++i) {
        best = std::min(best, millisecondsOf([&] {
            model->clear();
            model->setColumnCount(4);
            for (const PhysicalStockBookLine& line : lines) {
                model->appendRow({new QStandardItem(line.item.name), new QStandardItem(bigIntToString(line.bookQuantityMinor)),
                                  new QStandardItem(), new QStandardItem()});
            }
            benchmark::DoNotOptimize(host->grab());
        }));
    }
    return best;
}

// From the panel's construction to its first full render with the grid and the history shown.
// The reads run on the database's worker meanwhile; `panel_ms` adds up only what the interface
// thread spends: building the panel, handling each answer as it arrives, and the render.
void BM_PhysicalStockOpen(benchmark::State& state) {
    const double baseline = baselineMs();
    double readTotal = 0;
    for (int i = 0; i < 3; ++i) {
        readTotal += millisecondsOf([] {
            const PhysicalStockRepository& counts = company().scope().physicalStock();
            benchmark::DoNotOptimize(counts.bookQuantities(QDate(2025, 12, 31), company().firstLocation()));
            benchmark::DoNotOptimize(counts.counts());
        });
    }
    double total = 0;
    double worst = 0;
    double panelTotal = 0;
    for (auto _ : state) {
        auto host = window();
        double panelMs = 0;
        const double ms = millisecondsOf([&] {
            PhysicalStockPanel* panel = nullptr;
            panelMs += millisecondsOf([&] {
                panel = new PhysicalStockPanel(company().context(), company().scope(), host.get());
                host->layout()->addWidget(panel);
            });
            const auto state = [&] { return std::tuple{panel->isLoaded(), panel->bookLinesLoaded(), panel->historyLoaded()}; };
            while (!panel->bookLinesLoaded() || !panel->historyLoaded()) {
                const auto before = state();
                const double handled = millisecondsOf([] { QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5); });
                if (state() != before) panelMs += handled;
            }
            panelMs += millisecondsOf([&] { benchmark::DoNotOptimize(host->grab()); });
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        panelTotal += panelMs;
        worst = std::max(worst, ms);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["open_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["read_ms"] = readTotal / 3;
    state.counters["panel_ms"] = panelTotal / iterations;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = panelTotal / iterations / baseline;
}

}  // namespace

BENCHMARK(BM_PhysicalStockRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicalStockOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
