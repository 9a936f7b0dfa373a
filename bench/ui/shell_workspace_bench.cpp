// The workspace shell of a busy session: 30 open tabs of every kind. Measured per step, each ending
// with the whole window rendered once: switching to the next tab (Ctrl+Tab), and the command
// palette filtering every registered command on one more typed character. Beside them, bare
// baselines in the same run: a plain stacked widget of 30 labels switched and rendered, and a
// plain list view of the same command labels filtered and rendered. Counters: mean_ms and
// worst_ms (the target is one 16 ms frame) and the ratio to the baseline.

#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/operator_repository.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/command_palette/command_palette.h"
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kTabs = 30;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A signed-in owner's shell in a shown window, with 30 tabs open.
class BusyShell {
public:
    BusyShell() {
        context_ = std::make_unique<AppContext>(temp_.folders(), std::make_unique<InMemorySecureStore>());
        CreatedCompany created = context_->companies().createCompany(
            QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
            QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
        context_->activeCompany().setActive(created.companyId, QStringLiteral("Bench"),
                                            std::shared_ptr<AppDatabase>(created.database.release()),
                                            FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                         QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
                                            created.fiscalYearId);
        const std::int64_t owner =
            context_->activeCompany().scope()->operators().createFirstOperator(QStringLiteral("Owner"), QStringLiteral("2468"));
        window_ = std::make_unique<KelvaroApp>(*context_);
        window_->resize(1280, 800);
        window_->show();
        context_->operatorSession().signIn(owner);
        if (!QTest::qWaitFor([&] { return shell() && shell()->currentRole() == OperatorRole::owner; }, 10000)) {
            qFatal("the shell did not open");
        }
        // Voucher tabs, masters, reports and the rest, as a long day leaves them.
        const auto types = allWorkspaceTabTypes();
        for (int i = 0; i < kTabs; ++i) {
            const WorkspaceTabType type = types[static_cast<std::size_t>(i) % types.size()];
            context_->workspace().openNewTab(workspaceTabLabelEnglish(type), type);
        }
        QCoreApplication::processEvents();
    }
    ~BusyShell() {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppShell* shell() const { return qobject_cast<AppShell*>(window_->currentScreen()); }
    KelvaroApp& window() { return *window_; }
    AppContext& context() { return *context_; }

private:
    TempFolders temp_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<KelvaroApp> window_;
};

BusyShell& busyShell() {
    static BusyShell* shell = new BusyShell();
    return *shell;
}

void report(benchmark::State& state, double total, double worst, double baseline) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mean_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = total / iterations / baseline;
}

// The bare baseline of a switch: a stacked widget of 30 labels, next page, render.
double stackSwitchBaseline() {
    QStackedWidget stack;
    stack.resize(1280, 800);
    for (int i = 0; i < kTabs; ++i) stack.addWidget(new QLabel(QStringLiteral("Tab %1").arg(i)));
    stack.show();
    double total = 0;
    constexpr int rounds = 60;
    for (int i = 0; i < rounds; ++i) {
        total += millisecondsOf([&] {
            stack.setCurrentIndex((stack.currentIndex() + 1) % kTabs);
            benchmark::DoNotOptimize(stack.grab());
        });
    }
    return total / rounds;
}

void BM_ShellTabSwitch(benchmark::State& state) {
    BusyShell& busy = busyShell();
    const double baseline = stackSwitchBaseline();
    QWindow* handle = busy.window().windowHandle();
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        const double ms = millisecondsOf([&] {
            QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_Tab, QString(), Qt::ControlModifier);
            benchmark::DoNotOptimize(busy.window().grab());
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    report(state, total, worst, baseline);
}
BENCHMARK(BM_ShellTabSwitch)->UseManualTime()->Iterations(90)->Unit(benchmark::kMillisecond);

// The bare baseline of a keystroke: a list view of the same labels filtered by a proxy, rendered.
double listFilterBaseline(const QStringList& labels, const QString& typed) {
    QStringListModel model(labels);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.resize(560, 420);
    view.show();
    double total = 0;
    for (int i = 1; i <= typed.size(); ++i) {
        total += millisecondsOf([&] {
            proxy.setFilterFixedString(typed.left(i));
            benchmark::DoNotOptimize(view.grab());
        });
    }
    return total / typed.size();
}

void BM_PaletteFilter(benchmark::State& state) {
    BusyShell& busy = busyShell();
    QStringList labels;
    for (const PaletteCommand& c : busy.context().commandRegistry().commands()) labels << c.label;
    // A command name typed out, then a question, so the list shrinks from everything to nothing.
    const QString typed = QStringLiteral("new payments over 500");
    const double baseline = listFilterBaseline(labels, typed);
    auto* palette = showCommandPalette(busy.context(), *busy.context().activeCompany().scope(), busy.shell());
    if (!QTest::qWaitFor([&] { return palette->isVisible(); })) {
        state.SkipWithError("the palette did not open");
        return;
    }
    double total = 0;
    double worst = 0;
    int position = 0;
    for (auto _ : state) {
        if (position == typed.size()) {
            palette->searchField()->clear();
            position = 0;
        }
        const QChar next = typed.at(position++);
        const double ms = millisecondsOf([&] {
            palette->searchField()->insert(QString(next));
            benchmark::DoNotOptimize(palette->grab());
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    state.counters["commands"] = static_cast<double>(labels.size());
    report(state, total, worst, baseline);
    palette->reject();
}
BENCHMARK(BM_PaletteFilter)->UseManualTime()->Iterations(84)->Unit(benchmark::kMillisecond);

}  // namespace
