// The report views following the books of a make-believe company of one year (100,000 vouchers,
// about a million ledger lines; see support/reports_company.h). The trial balance, the profit and
// loss account, the balance sheet and the day book are open side by side in a shown window; each
// iteration posts one journal through the posting gate and measures the time from the gate's
// return (the commit) until all four views show the new figures and the window is rendered.
// Beside it, in the same run, the bare floor: the four queries called one after the other on the
// same connection right after a posting. Counters: mean_ms and worst_ms (the goal is 100 ms), the
// ratio to the floor, recomputes_per_view_per_posting (the goal is exactly 1), and the day book's
// own query after a posting.

#include "app/app_context.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_repository.h"
#include "features/reports/presentation/balance_sheet_view.h"
#include "features/reports/presentation/day_book_view.h"
#include "features/reports/presentation/drill_list.h"
#include "features/reports/presentation/profit_and_loss_view.h"
#include "features/reports/presentation/trial_balance_view.h"
#include "support/in_memory_secure_store.h"
#include "support/posting_book.h"
#include "support/reports_company.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QString kCopyName = QStringLiteral("company_7e5e0001");

// A copy of the big book opened as the active company, with the four views shown.
class StatementsOnBigBook {
public:
    StatementsOnBigBook() {
        QDir().mkpath(temp_.folders().documents);
        // Postings go into a copy, so the shared file stays as the report benchmarks expect it.
        reports_company::copyBigBook(QDir(temp_.folders().documents).filePath(kCopyName + QStringLiteral(".sqlite")));
        context_ = std::make_unique<AppContext>(temp_.folders(), std::make_unique<InMemorySecureStore>());
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 0)), last(QDate(2025, 12, 31), QTime(0, 0));
        CreatedCompany created = context_->companies().createCompany(QStringLiteral("Bench"), QStringLiteral("SAR"),
                                                                     QStringLiteral("SR"), first, last, std::nullopt);
        std::shared_ptr<AppDatabase> books(AppDatabase::forFile(temp_.folders(), kCopyName).release());
        context_->activeCompany().setActive(created.companyId, QStringLiteral("Bench"), books, FiscalPeriod{first, last},
                                            created.fiscalYearId);
        parties_ = reports_company::journalPartiesOf(*books);
        context_->operatorSession().signIn(parties_.owner);

        host_ = std::make_unique<TestUiScope>();
        host_->resize(1600, 900);
        auto* layout = new QHBoxLayout(host_.get());
        const TrialBalanceView::DrillToLedger none;
        views_ = {new TrialBalanceView(*context_, scope(), none, host_.get()), new ProfitAndLossView(*context_, scope(), none, host_.get()),
                  new BalanceSheetView(*context_, scope(), none, host_.get())};
        for (ReportViewBase* view : views_) layout->addWidget(view);
        dayBook_ = new DayBookView(*context_, scope(), [](std::int64_t) {}, host_.get());
        layout->addWidget(dayBook_);
        host_->show();
        if (!QTest::qWaitFor([&] { return allShown(); }, 120000)) qFatal("The statements did not load");
    }
    ~StatementsOnBigBook() {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CompanyScope& scope() { return *context_->activeCompany().scope(); }
    const std::vector<ReportViewBase*>& views() const { return views_; }
    DayBookView& dayBook() const { return *dayBook_; }
    int dayBookRows() const { return dayBook_->list()->rowCount(); }
    QWidget& host() { return *host_; }

    bool allShown() const {
        return dayBook_->isLoaded() &&
               std::all_of(views_.begin(), views_.end(), [](ReportViewBase* v) { return v->isLoaded() && !v->isRecomputing(); });
    }
    void post() {
        ++posted_;
        scope().vouchers().postVoucher(reports_company::benchJournal(parties_, QStringLiteral("BENCH-%1").arg(posted_),
                                                                     QDateTime(QDate(2025, 6, 10), QTime(9, 0)), 1000 + posted_));
    }

private:
    TempFolders temp_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<TestUiScope> host_;
    std::vector<ReportViewBase*> views_;
    DayBookView* dayBook_ = nullptr;
    reports_company::JournalParties parties_;
    int posted_ = 0;
};

// The median time of `job` run right after a posting, before the views hear of it; the views
// catch up before the next posting. A query that keeps what it read follows the posting then, as
// it does in the views, rather than answering an unchanged book from memory.
double medianAfterPosting(StatementsOnBigBook& book, const std::function<void()>& job, int runs = 5) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const int rowsBefore = book.dayBookRows();
        book.post();
        times.push_back(millisecondsOf(job));
        if (!QTest::qWaitFor([&] { return book.dayBookRows() == rowsBefore + 1 && book.allShown(); }, 120000)) qFatal("The views did not follow");
        QTest::qWait(50);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_ReportViewsFollowAPosting(benchmark::State& state) {
    StatementsOnBigBook book;
    ReportsRepository& reports = book.scope().reports();
    const double floor = medianAfterPosting(book, [&] {
        benchmark::DoNotOptimize(reports.trialBalance());
        benchmark::DoNotOptimize(reports.profitAndLoss());
        benchmark::DoNotOptimize(reports.balanceSheet());
        benchmark::DoNotOptimize(reports.dayBook());
    });
    const double dayBookFloor = medianAfterPosting(book, [&] { benchmark::DoNotOptimize(reports.dayBook()); });
    double total = 0, worst = 0;
    int recomputes = 0, postings = 0;
    for (auto _ : state) {
        std::vector<int> before;
        for (ReportViewBase* view : book.views()) before.push_back(view->recomputeCount());
        const int dayBookBefore = book.dayBook().recomputeCount();
        const int rowsBefore = book.dayBookRows();
        book.post();
        const double ms = millisecondsOf([&] {
            // The day book shows the new figures once it lists the new voucher.
            const auto updated = [&] {
                for (std::size_t i = 0; i < before.size(); ++i) {
                    if (book.views()[i]->recomputeCount() == before[i]) return false;
                }
                return book.dayBookRows() == rowsBefore + 1 && book.allShown();
            };
            while (!updated()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            benchmark::DoNotOptimize(book.host().grab());
        });
        // Anything still arriving for this posting is counted before the next one.
        QTest::qWait(50);
        for (std::size_t i = 0; i < before.size(); ++i) recomputes += book.views()[i]->recomputeCount() - before[i];
        recomputes += book.dayBook().recomputeCount() - dayBookBefore;
        ++postings;
        state.SetIterationTime(ms / 1000);
        total += ms;
        worst = std::max(worst, ms);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["mean_ms"] = mean;
    state.counters["worst_ms"] = worst;
    state.counters["floor_ms"] = floor;
    state.counters["vs_floor"] = mean / floor;
    state.counters["day_book_query_ms"] = dayBookFloor;
    state.counters["recomputes_per_view_per_posting"] =
        static_cast<double>(recomputes) / static_cast<double>(postings) / static_cast<double>(book.views().size() + 1);
}
BENCHMARK(BM_ReportViewsFollowAPosting)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
