// The import of a whole workbook, beside the posting gate it writes through.
//
// Planning: a workbook of 2,000 ledgers and 5,000 two-line journals (10,000 voucher rows) checked
// against a fresh company; counter plan_ms.
// Applying: 2,000 two-line journals imported in one transaction (planned again inside it), beside
// the same 2,000 journals posted one by one through the gate on a second copy of the same books
// with the same flags; counters import_per_s, gate_per_s and import/gate (the goal is 0.5 or more).

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/import/data_import_service.h"
#include "data/repositories/voucher_repository.h"
#include "support/measure.h"
#include "support/temp_folders.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Journals are dated by dayOf, which stays between 1 January and 26 December 2025, so each one
// falls inside this period.
const FiscalPeriod kYear{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))};
// A fixed time at the end of the year, so that no journal lies in the future and the result
// doesn't depend on the day the benchmark runs.
const Clock kClock = [] { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); };

// Both the seeded ledgers and the workbook rows take their names from here. They must agree,
// because a voucher row refers to its ledger by name alone.
QString ledgerName(int i) { return QStringLiteral("Ledger %1").arg(i); }
QDate dayOf(int i) { return QDate(2025, 1, 1).addDays(i % 360); }

// A fresh company with an owner; with `ledgers` ledgers already in its books when asked.
struct BenchCompany {
    // The order matters: the chart of accounts has to be seeded before the currency and the
    // 'Assets' group can be looked up, and the ledgers need the ids of both.
    explicit BenchCompany(int ledgers = 0) {
        db = AppDatabase::forFile(temp.folders(), QStringLiteral("company_1a2b3c4d"));
        seedDefaultChartOfAccountsIfEmpty(*db, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        currency = db->currencies().selectOne()->id;
        auto holder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("h"), QStringLiteral("s"));
        holder.role = OperatorRole::owner;
        owner = db->operators().insert(holder);
        const std::int64_t assets =
            db->customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = 'Assets'")).front().at(0).integer();
        // One transaction for the whole batch, so that the set-up doesn't pay for a commit per
        // ledger.
        db->transaction([&] {
            for (int i = 0; i < ledgers; ++i) ledgerIds.push_back(db->ledgers().insert(LedgersCompanion::insert(ledgerName(i), assets, currency)));
        });
    }
    ~BenchCompany() { db->close(); }

    // Declared before db, so it is destroyed after it: the folder outlives the database that lives
    // in it.
    TempFolders temp;
    std::unique_ptr<AppDatabase> db;
    std::int64_t currency = 0;
    std::int64_t owner = 0;
    std::vector<std::int64_t> ledgerIds;
};

ImportRow row(int number, std::initializer_list<std::pair<const char*, QString>> values) {
    ImportRow r{number, {}};
    for (const auto& [key, value] : values) r.values.insert(QString::fromLatin1(key), value);
    return r;
}

// Journal i moves 1.00 to 99.99 from one ledger to the next.
ImportWorkbook workbookOf(int ledgers, int journals, int ledgersInBooks) {
    std::map<ImportSheet, std::vector<ImportRow>> sheets;
    // Row numbers start at 2 because row 1 of a sheet is its header.
    for (int i = 0; i < ledgers; ++i) sheets[ImportSheet::ledgers].push_back(row(i + 2, {{"name", ledgerName(i)}, {"group", "Assets"}}));
    // Used as a divisor below, so at least one of the two counts must be above zero when there are
    // journals.
    const int ledgerCount = ledgers + ledgersInBooks;
    int rowNumber = 1;
    for (int i = 0; i < journals; ++i) {
        const QString number = QStringLiteral("J-%1").arg(i);
        const QString date = dayOf(i).toString(Qt::ISODate);
        // Amounts run from 1.50 (i = 0) to 99.50 (i = 98) and then repeat.
        const QString amount = QString::number(1 + i % 99) + QStringLiteral(".50");
        sheets[ImportSheet::vouchers].push_back(row(++rowNumber, {{"number", number}, {"date", date}, {"type", "Journal"},
                                                                  {"ledger", ledgerName(i % ledgerCount)}, {"debit", amount}}));
        // The credit row repeats the number and date of the debit row, which makes the two one
        // journal. The modulo wraps the last ledger to the first: with 200 ledgers, journal 199
        // goes from Ledger 199 to Ledger 0.
        sheets[ImportSheet::vouchers].push_back(row(++rowNumber, {{"number", number}, {"date", date}, {"type", "Journal"},
                                                                  {"ledger", ledgerName((i + 1) % ledgerCount)}, {"credit", amount}}));
    }
    return ImportWorkbook(std::move(sheets), {});
}

void BM_PlanWorkbook(benchmark::State& state) {
    // The workbook brings its own 2,000 ledgers and the books hold none of them, so the vouchers
    // can only refer to ledgers planned from the same workbook.
    const ImportWorkbook workbook = workbookOf(2000, 5000, 0);
    BenchCompany company;
    const DataImportService service(*company.db, kYear, kClock);
    double milliseconds = 0;
    for (auto _ : state) {
        ImportPlan plan;
        milliseconds = millisecondsOf([&] { plan = service.plan(workbook); });
        if (!plan.canImport() || plan.vouchers.size() != 5000) state.SkipWithError("the bench workbook did not plan cleanly");
        // Manual time is given in seconds, hence the division. The plan_ms counter keeps the last
        // iteration, not the mean.
        state.SetIterationTime(milliseconds / 1000.0);
    }
    state.counters["plan_ms"] = milliseconds;
}
BENCHMARK(BM_PlanWorkbook)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ApplyBesideTheGate(benchmark::State& state) {
    constexpr int kLedgers = 200;
    constexpr int kJournals = 2000;
    const ImportWorkbook workbook = workbookOf(0, kJournals, kLedgers);
    double importMs = 0;
    double gateMs = 0;
    for (auto _ : state) {
        // Both companies are created anew in each iteration and outside the timed calls, so
        // seeding 200 ledgers isn't counted and neither side meets the other's vouchers.
        BenchCompany imported(kLedgers);
        const DataImportService service(*imported.db, kYear, kClock);
        importMs = millisecondsOf([&] {
            if (service.apply(workbook, imported.owner).vouchers != kJournals) state.SkipWithError("the import fell short");
        });

        BenchCompany posted(kLedgers);
        VoucherRepository gate(*posted.db, kYear, nullptr, kClock);
        gateMs = millisecondsOf([&] {
            for (int i = 0; i < kJournals; ++i) {
                // The workbook's amount in minor units: i = 0 gives 150, the same as its text
                // "1.50". The two sides must post equal journals for the ratio to mean anything.
                const BigInt amount = BigInt((1 + i % 99) * 100 + 50);
                gate.postVoucher(NewVoucher{
                    .voucherType = VoucherType::journal,
                    .voucherNumber = QStringLiteral("J-%1").arg(i),
                    .voucherDate = QDateTime(dayOf(i), QTime(0, 0)),
                    .lines = {VoucherLineInput{.ledgerId = posted.ledgerIds[i % kLedgers], .amountMinor = amount, .currencyId = posted.currency,
                                               .isNewBillReference = false},
                              VoucherLineInput{.ledgerId = posted.ledgerIds[(i + 1) % kLedgers], .amountMinor = -amount,
                                               .currencyId = posted.currency, .isNewBillReference = false}},
                    .operatorId = posted.owner,
                    .acknowledgeDuplicateWarning = true,
                    .acknowledgeCreditWarning = true,
                    .acknowledgeDuplicateInvoiceWarning = true,
                    .bypassApprovalRouting = true,
                    .deferStockCacheRefresh = true});
            }
        });
        // The reported iteration time is the import alone; the gate's time shows up in the
        // counters.
        state.SetIterationTime(importMs / 1000.0);
    }
    state.counters["import_per_s"] = kJournals / (importMs / 1000.0);
    state.counters["gate_per_s"] = kJournals / (gateMs / 1000.0);
    // The inverse ratio of the times is the ratio of the rates: an import of 2,000 ms beside a
    // gate of 1,000 ms gives 0.5, half the gate's speed.
    state.counters["import/gate"] = gateMs / importMs;
}
BENCHMARK(BM_ApplyBesideTheGate)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
