// The help centre in a working session: opening its tab with F1, timed up to the end of the
// window's first paint with the tab on show (the frame the user waits for), and filtering its
// topics on one more typed character, ending with the window rendered once. Beside them, bare
// baselines in the same run: a plain widget listing the same topic titles built and rendered, and
// a plain list view of those titles filtered by a proxy and rendered. Counters: mean_ms and
// worst_ms (the target is one 16 ms frame) and the ratio to the baseline; for opening also
// settled_ms, up to the end of whatever the tab left to do after its first frame.

#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "core/localization/app_language.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/operator_repository.h"
#include "features/help/presentation/help_screen.h"
#include "features/help/presentation/help_topics.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "support/in_memory_secure_store.h"
#include "support/measure.h"
#include "support/temp_folders.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

// A signed-in owner's shell in a shown window, with a dozen screens already open.
class HelpSession {
public:
    HelpSession() {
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
        for (const WorkspaceTabType type : {WorkspaceTabType::payment, WorkspaceTabType::sales, WorkspaceTabType::ledgerList,
                                            WorkspaceTabType::reports, WorkspaceTabType::inventory, WorkspaceTabType::dashboard,
                                            WorkspaceTabType::journal, WorkspaceTabType::receipt, WorkspaceTabType::costCentres,
                                            WorkspaceTabType::budgets, WorkspaceTabType::approvals, WorkspaceTabType::currencies}) {
            context_->workspace().openNewTab(workspaceTabLabelEnglish(type), type);
        }
        settle();
    }

    // Lets the open screens take in what their loads sent back, so that a measured step pays
    // only for itself.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    ~HelpSession() {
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

HelpSession& session() {
    static HelpSession* shared = new HelpSession();
    return *shared;
}

QStringList englishTitles() {
    QStringList titles;
    for (const HelpTopic& topic : helpTopics(AppLanguage::english)) titles << topic.title;
    return titles;
}

void report(benchmark::State& state, double total, double worst, double baseline) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mean_ms"] = total / iterations;
    state.counters["worst_ms"] = worst;
    state.counters["baseline_ms"] = baseline;
    state.counters["vs_baseline"] = total / iterations / baseline;
}

// The bare baseline of opening: a widget with one label per topic title, built and rendered.
double titleListBaseline(const QStringList& titles) {
    double total = 0;
    constexpr int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        total += millisecondsOf([&] {
            QWidget page;
            page.resize(1280, 800);
            auto* layout = new QVBoxLayout(&page);
            for (const QString& title : titles) layout->addWidget(new QLabel(title, &page));
            page.show();
            benchmark::DoNotOptimize(page.grab());
        });
    }
    return total / rounds;
}

using Clock = std::chrono::steady_clock;

// Notes when the window has finished painting the first time with the help tab on show. The key
// press itself delivers the events it causes, the window's paint among them, so a render of the
// window after it would be a second frame the user never waits for. The clock paints the window
// itself when the paint is due, to see where the paint ends.
class HelpFrameClock : public QObject {
public:
    explicit HelpFrameClock(HelpSession& session) : session_(session) { session.window().installEventFilter(this); }
    ~HelpFrameClock() override { session_.window().removeEventFilter(this); }

    void arm() {
        isArmed_ = true;
        paintedAt_.reset();
    }
    const std::optional<Clock::time_point>& paintedAt() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isArmed_ || event->type() != QEvent::UpdateRequest || !isHelpShown()) return false;
        watched->event(event);
        paintedAt_ = Clock::now();
        isArmed_ = false;
        return true;
    }

private:
    bool isHelpShown() const {
        const AppShell* shell = session_.shell();
        const auto* help = shell ? qobject_cast<HelpScreen*>(shell->activeScreen()) : nullptr;
        return help && help->isVisible();
    }

    HelpSession& session_;
    bool isArmed_ = false;
    std::optional<Clock::time_point> paintedAt_;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_HelpOpen(benchmark::State& state) {
    HelpSession& busy = session();
    const double baseline = titleListBaseline(englishTitles());
    QWindow* handle = busy.window().windowHandle();
    HelpFrameClock frame(busy);
    double total = 0;
    double worst = 0;
    double settled = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        frame.arm();
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_F1, QString(), Qt::NoModifier);
        // Whatever the key press left pending, up to the first frame and what follows it.
        for (int round = 0; round < 100 && !frame.paintedAt(); ++round) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const Clock::time_point done = Clock::now();
        if (!frame.paintedAt()) qFatal("the help tab was never painted");
        const double ms = millisecondsBetween(start, *frame.paintedAt());
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
        settled += millisecondsBetween(start, done);
        // Closed again outside the timing, so every round opens a new tab.
        busy.context().workspace().closeActiveTab();
        HelpSession::settle();
    }
    report(state, total, worst, baseline);
    state.counters["settled_ms"] = settled / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HelpOpen)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The bare baseline of a keystroke: a list view of the titles filtered by a proxy, rendered.
double titleFilterBaseline(const QStringList& titles, const QString& typed) {
    QStringListModel model(titles);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.resize(1280, 720);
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

void BM_HelpFilter(benchmark::State& state) {
    HelpSession& busy = session();
    // Words that keep many topics at first and few at the end, then nothing at all.
    const QString typed = QStringLiteral("stock ledger vouchers zz");
    const double baseline = titleFilterBaseline(englishTitles(), typed);
    QTest::sendKeyEvent(QTest::Click, busy.window().windowHandle(), Qt::Key_F1, QString(), Qt::NoModifier);
    auto* help = qobject_cast<HelpScreen*>(busy.shell()->activeScreen());
    if (!QTest::qWaitFor([&] { return help && help->isVisible(); })) qFatal("the help tab did not open");
    // The window's first grab also sends the widgets of every hidden tab the moves and resizes
    // they have waited for since they were built, and lays them out: no keystroke in the program
    // pays for that, so it is done once before the timing.
    benchmark::DoNotOptimize(busy.window().grab());
    double total = 0;
    double worst = 0;
    int position = 0;
    for (auto _ : state) {
        if (position == typed.size()) {
            help->searchField()->clear();
            position = 0;
        }
        const QChar next = typed.at(position++);
        const double ms = millisecondsOf([&] {
            help->searchField()->insert(QString(next));
            benchmark::DoNotOptimize(busy.window().grab());
        });
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    state.counters["topics"] = static_cast<double>(englishTitles().size());
    report(state, total, worst, baseline);
}
BENCHMARK(BM_HelpFilter)->UseManualTime()->Iterations(96)->Unit(benchmark::kMillisecond);

}  // namespace
