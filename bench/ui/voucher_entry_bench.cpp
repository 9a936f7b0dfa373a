// Typing into a voucher of 200 lines: each keystroke in an amount re-totals the whole grid in
// memory, with no call to the database. Measured: one keystroke into a middle line's amount (the
// edit, the row's redraw and the re-total, without rendering the window). Beside it, the bare
// baseline: parsing and adding the same 200 amounts alone. Counters: microseconds per keystroke
// (mean_us, worst_us), baseline_us and keystroke/baseline.

#include "app/app_context.h"
#include "core/money/money.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/repositories/company_repository.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kLines = 200;

// A key pressed and released on `field`, as a keyboard would deliver it.
void keyClick(QWidget* field, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

double microsecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_VoucherRetotalPerKeystroke(benchmark::State& state) {
    TempFolders temp;
    AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>());
    CreatedCompany created = context.companies().createCompany(
        QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
    context.activeCompany().setActive(created.companyId, QStringLiteral("Bench"), std::shared_ptr<AppDatabase>(created.database.release()),
                                      {}, created.fiscalYearId);
    auto host = std::make_unique<TestUiScope>();
    host->setLayout(new QVBoxLayout);
    host->resize(1280, 780);
    auto* screen = new VoucherEntryScreen(context, *context.activeCompany().scope(), VoucherType::journal, host.get());
    host->layout()->addWidget(screen);
    host->show();
    while (!screen->isLoaded()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Enter on the last amount adds a line, as the operator would.
    while (screen->rowCount() < kLines) keyClick(screen->amountField(screen->rowCount() - 1), Qt::Key_Return);
    QStringList amounts;
    for (int i = 0; i < kLines; ++i) {
        amounts << QStringLiteral("%1.%2").arg(1000 + i).arg(i % 100, 2, 10, QLatin1Char('0'));
        screen->amountField(i)->setText(amounts.back());
    }

    double baseline = 1e9;
    for (int i = 0; i < 50; ++i) {
        baseline = std::min(baseline, microsecondsOf([&] {
            BigInt debit = 0;
            BigInt credit = 0;
            for (int j = 0; j < kLines; ++j) (j % 2 == 0 ? debit : credit) += Money::tryParseMinorUnits(amounts[j], 2).value_or(BigInt(0));
            benchmark::DoNotOptimize(debit == credit);
        }));
    }

    QLineEdit* typed = screen->amountField(kLines / 2);
    typed->setFocus();
    double total = 0;
    double worst = 0;
    bool add = true;
    for (auto _ : state) {
        // Alternately a digit typed and taken back, so the grid stays the same size.
        const double us = microsecondsOf([&] { add ? keyClick(typed, Qt::Key_7, QStringLiteral("7")) : keyClick(typed, Qt::Key_Backspace); });
        add = !add;
        state.SetIterationTime(us / 1e6);
        total += us;
        worst = std::max(worst, us);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["mean_us"] = mean;
    state.counters["worst_us"] = worst;
    state.counters["baseline_us"] = baseline;
    state.counters["vs_baseline"] = mean / baseline;
    delete screen;
}

}  // namespace

BENCHMARK(BM_VoucherRetotalPerKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
