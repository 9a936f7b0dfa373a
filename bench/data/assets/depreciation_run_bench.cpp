// A depreciation run over 1,000 assets of a small company: each asset's run reads the asset,
// checks for a waiting request, sums what its key already posted and posts one journal through
// the posting gate. Beside it, in the same run, the floor: 1,000 plain two-line journals posted
// through the same gate, which is what the runs cost without their own checks.

#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/fixed_asset_repository.h"
#include "data/repositories/voucher_repository.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kAssets = 1'000;

// Members are built in declaration order, and that order matters: the guard needs books, the
// vouchers need the guard, and the assets need both. The lambdas capture this, so a Company must
// stay at one address; the benchmarks hold it through a unique_ptr.
struct Company {
    Company() {
        // Takes the first row without checking for one, so the named group must already exist in
        // the fixture's books.
        const auto group = [this](const char* name) {
            return books.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        equipment = books.ledger("Equipment", group("Assets"));
        accumulated = books.ledger("Accumulated depreciation", group("Assets"));
        expense = books.ledger("Depreciation", group("Expenses"));
    }

    BooksFixture books;
    std::int64_t equipment = 0, accumulated = 0, expense = 0;
    // Empty until a benchmark assigns it. The guard reads it through its lambda at call time, so
    // setting it after construction is enough.
    std::optional<std::int64_t> signedIn;
    // A fixed clock, so dates do not depend on the day the benchmark runs.
    QDateTime now{QDate(2025, 6, 30), QTime(10, 0)};
    AccessGuard guard{books.db(), [this] { return signedIn; }, [this] { return now; }};
    VoucherRepository vouchers{books.db(), BooksFixture::year2025(), &guard, [this] { return now; }};
    FixedAssetRepository assets{books.db(), vouchers, guard, [this] { return now; }};
};

// Each iteration gets a fresh company, because the postings of one pass would otherwise be there
// in the next. Building the books and creating the assets happen with the timer paused.
void BM_DepreciationRun(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto company = std::make_unique<Company>();
        company->signedIn = company->books.manager;
        std::vector<std::int64_t> ids;
        for (int i = 0; i < kAssets; ++i) {
            ids.push_back(company->assets.create(NewFixedAsset{.name = QStringLiteral("Asset %1").arg(i),
                                                               .assetLedgerId = company->equipment,
                                                               .depreciationExpenseLedgerId = company->expense,
                                                               .accumulatedDepreciationLedgerId = company->accumulated,
                                                               .acquisitionDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                               .acquisitionCostMinor = 1'000'000 + i,
                                                               .usefulLifeYears = 5}));
        }
        state.ResumeTiming();
        for (const std::int64_t id : ids) benchmark::DoNotOptimize(company->assets.postDepreciation(id, company->books.currency, *company->signedIn));
        state.PauseTiming();
        // Destroyed while the timer is paused, so closing the books is not counted.
        company.reset();
        state.ResumeTiming();
    }
}

// Posts balanced pairs through the same VoucherRepository setup: i = 5 gives journal J-5 with
// lines of 105 and -105.
void BM_PlainJournals(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto company = std::make_unique<Company>();
        company->signedIn = company->books.manager;
        state.ResumeTiming();
        for (int i = 0; i < kAssets; ++i) {
            benchmark::DoNotOptimize(company->vouchers.postVoucher(NewVoucher{
                .voucherType = VoucherType::journal,
                .voucherNumber = QStringLiteral("J-%1").arg(i),
                .voucherDate = company->now,
                .lines = {company->books.line(company->expense, 100 + i), company->books.line(company->accumulated, -(100 + i))},
                .operatorId = *company->signedIn,
                .acknowledgeDuplicateWarning = true,
            }));
        }
        state.PauseTiming();
        company.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// One iteration covers kAssets postings, so a reading of 500 ms means 0.5 ms per asset.
BENCHMARK(BM_DepreciationRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainJournals)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
