// Matching a month-by-month bank statement of a busy year: 2,000 statement lines against the 5,000
// vouchers still to reconcile on one bank ledger, in a company file that also holds 20,000 other
// vouchers (a few of them reversed). The lines are a bank's mix: most pay one voucher within a few
// days, some name a cheque, some pay several vouchers at once or one voucher in two parts, and the
// rest are fees the books do not hold yet.
//
// Timed: a whole run from the file (loading the candidates, reading the decisions, the four passes)
// and the run the screen makes after every decision (matching again and reading the previous
// decisions) with one more decision recorded each time. Beside them, in the same run, the floor: a
// bare read of the same voucher rows on a SQLite connection of its own.

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/rbac/access_guard.h"
#include "data/reconciliation/bank_reconciliation_repository.h"
#include "support/beside_plain.h"
#include "support/measure.h"
#include "support/raw_statement.h"
#include "support/temp_folders.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kStatementLines = 2'000;
constexpr int kBankVouchers = 5'000;
constexpr int kOtherVouchers = 20'000;
constexpr double kRerunGoalMs = 100;

QDateTime dayOfYear(int day) { return QDateTime(QDate(2025, 1, 1).addDays(day), QTime(10, 0)); }

class MatchingCompany {
public:
    MatchingCompany() : db_(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_3a7c0b11"))) {
        seedDefaultChartOfAccountsIfEmpty(*db_, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        write();
        guard_ = std::make_unique<AccessGuard>(*db_, [this] { return std::optional<std::int64_t>(owner_); });
        repository_ = std::make_unique<BankReconciliationRepository>(*db_, *guard_);
    }
    ~MatchingCompany() {
        repository_.reset();
        guard_.reset();
        db_->close();
    }

    AppDatabase& db() { return *db_; }
    BankReconciliationRepository& repository() { return *repository_; }
    std::int64_t bank() const { return bank_; }
    std::int64_t owner() const { return owner_; }
    const std::vector<BankStatementLine>& lines() const { return lines_; }

private:
    std::int64_t idOf(const char* sql) { return db_->customSelect(QString::fromLatin1(sql)).front().at(0).integer(); }

    std::int64_t voucher(const QString& number, int day, std::int64_t debit, std::int64_t credit, std::int64_t amount,
                         const std::optional<QString>& narration = std::nullopt, std::optional<std::int64_t> reverses = std::nullopt) {
        auto holder = VouchersCompanion::insert(VoucherType::journal, number, dayOfYear(day), VoucherStatus::posted);
        holder.narration = narration;
        holder.reversalOfVoucherId = reverses;
        const std::int64_t id = db_->vouchers().insert(holder);
        db_->voucherEntries().insert(VoucherEntriesCompanion::insert(id, debit, amount, currency_));
        db_->voucherEntries().insert(VoucherEntriesCompanion::insert(id, credit, -amount, currency_));
        return id;
    }

    void write() {
        currency_ = idOf("SELECT id FROM currencies ORDER BY id LIMIT 1");
        auto group = LedgerGroupsCompanion::insert(QStringLiteral("Bank accounts"), LedgerNature::asset);
        group.isCashOrBank = true;
        auto ownerRow = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("hash"), QStringLiteral("salt"));
        ownerRow.role = OperatorRole::owner;
        db_->transaction([&] {
            const std::int64_t groupId = db_->ledgerGroups().insert(group);
            bank_ = db_->ledgers().insert(LedgersCompanion::insert(QStringLiteral("Bank"), groupId, currency_));
            const std::int64_t assets = idOf("SELECT id FROM ledger_groups WHERE name = 'Assets'");
            const std::int64_t income = idOf("SELECT id FROM ledger_groups WHERE name = 'Income'");
            const std::int64_t expenses = idOf("SELECT id FROM ledger_groups WHERE name = 'Expenses'");
            const std::int64_t customers = db_->ledgers().insert(LedgersCompanion::insert(QStringLiteral("Customers"), assets, currency_));
            const std::int64_t sales = db_->ledgers().insert(LedgersCompanion::insert(QStringLiteral("Sales"), income, currency_));
            const std::int64_t costs = db_->ledgers().insert(LedgersCompanion::insert(QStringLiteral("Costs"), expenses, currency_));
            owner_ = db_->operators().insert(ownerRow);

            std::mt19937 random(20250101);
            std::uniform_int_distribution<std::int64_t> magnitude(1'000, 500'000);
            std::uniform_int_distribution<int> fee(100, 999);
            // Voucher amounts on the bank, in pairs: line k of the statement is about vouchers 2k and 2k+1.
            std::vector<std::int64_t> amounts(kBankVouchers);
            std::vector<int> days(kBankVouchers);
            for (int k = 0; k < kBankVouchers / 2; ++k) {
                const std::int64_t sign = random() % 2 ? 1 : -1;
                for (int i : {2 * k, 2 * k + 1}) {
                    amounts[i] = sign * magnitude(random);
                    days[i] = std::min(350, i * 350 / kBankVouchers);
                }
            }
            for (int i = 0; i < kBankVouchers; ++i) {
                const bool cheque = i % 20 == 9;  // the second voucher of each line that names a cheque
                const std::optional<QString> narration =
                    cheque ? std::optional<QString>(QStringLiteral("Cheque no %1").arg(700000 + i)) : std::nullopt;
                voucher(QStringLiteral("BV-%1").arg(i, 5, 10, QLatin1Char('0')), days[i], amounts[i] > 0 ? bank_ : costs,
                        amounts[i] > 0 ? customers : bank_, amounts[i] > 0 ? amounts[i] : -amounts[i], narration);
            }
            for (int i = 0; i < kOtherVouchers; ++i) {
                const std::int64_t id = voucher(QStringLiteral("SJ-%1").arg(i, 5, 10, QLatin1Char('0')), i % 360, customers, sales,
                                                magnitude(random));
                if (i % 500 == 0) voucher(QStringLiteral("RV-%1").arg(i), i % 360 + 1, sales, customers, 1, std::nullopt, id);
            }

            for (int k = 0; k < kStatementLines; ++k) {
                BankStatementLine line;
                line.description = QStringLiteral("Statement line %1").arg(k);
                const int category = k % 10;
                const int first = 2 * k;
                const int second = 2 * k + 1;
                if (category <= 3) {
                    line.date = dayOfYear(days[first] + k % 3).date();
                    line.amountMinor = amounts[first];
                } else if (category == 4) {
                    line.date = dayOfYear(days[second] + 20).date();
                    line.amountMinor = amounts[second];
                    line.reference = QStringLiteral("CHQ %1").arg(700000 + second);
                } else if (category == 5) {
                    line.date = dayOfYear(days[first] + 2).date();
                    line.amountMinor = amounts[first] + amounts[second];
                } else if (category == 6 || category == 7) {
                    // Lines k and k+1 pay the first voucher of line k in two parts.
                    const int paid = category == 6 ? first : 2 * (k - 1);
                    const std::int64_t part = amounts[paid] * 3 / 7;
                    line.date = dayOfYear(days[paid] + (category == 6 ? 1 : 3)).date();
                    line.amountMinor = category == 6 ? part : amounts[paid] - part;
                } else {
                    line.date = dayOfYear(days[first]).date();
                    line.amountMinor = -fee(random);
                }
                lines_.push_back(std::move(line));
            }
        });
    }

    TempFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    std::unique_ptr<AccessGuard> guard_;
    std::unique_ptr<BankReconciliationRepository> repository_;
    std::int64_t currency_ = 0;
    std::int64_t bank_ = 0;
    std::int64_t owner_ = 0;
    std::vector<BankStatementLine> lines_;
};

MatchingCompany& company() {
    static MatchingCompany books;
    return books;
}

// The voucher rows a run loads, read bare on a connection of its own: the floor of any run.
double bareReadMilliseconds(const QString& path, std::int64_t ledgerId) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    const auto read = [&] {
        RawStatement rows(handle,
                          "SELECT v.id, v.voucher_number, v.voucher_date, v.narration, e.narration, e.amount_minor "
                          "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ? AND v.status = 'posted' "
                          "ORDER BY e.id");
        sqlite3_bind_int64(rows.get(), 1, ledgerId);
        std::int64_t sum = 0;
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            sum += sqlite3_column_int64(rows.get(), 0) + sqlite3_column_int64(rows.get(), 2) + sqlite3_column_int64(rows.get(), 5);
            benchmark::DoNotOptimize(sqlite3_column_text(rows.get(), 1));
            benchmark::DoNotOptimize(sqlite3_column_text(rows.get(), 3));
        }
        benchmark::DoNotOptimize(sum);
    };
    read();
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) times.push_back(millisecondsOf(read));
    sqlite3_close(handle);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Processor time of the whole process (the database's worker included), which a busy machine
// stretches less than the time on the wall.
double processCpuMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void reportAgainstFloor(benchmark::State& state, double mean, double floor) {
    state.counters["ms"] = mean;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? mean / floor : 0;
}

void BM_BankMatching_2000LinesAgainst5000Candidates(benchmark::State& state) {
    MatchingCompany& books = company();
    const double floor = bareReadMilliseconds(books.db().filePath(), books.bank());
    // The first run on a file builds the connection's lookup tables of voucher links, which are
    // kept beside the file for every later session.
    const double first = millisecondsOf([&] { BankReconciliationMatcher::match(books.db(), books.bank(), {}, books.lines()); });
    double total = 0;
    int runs = 0;
    std::size_t matched = 0;
    const double cpuStart = processCpuMilliseconds();
    for (auto _ : state) {
        total += millisecondsOf([&] {
            const BankReconciliationResult result = BankReconciliationMatcher::match(books.db(), books.bank(), {}, books.lines());
            matched = result.matchedCount();
            benchmark::DoNotOptimize(result.unmatchedCandidates.size());
        });
        ++runs;
    }
    state.counters["cpu_ms"] = (processCpuMilliseconds() - cpuStart) / runs;
    state.counters["first_file_run_ms"] = first;
    reportAgainstFloor(state, total / runs, floor);
    // Where a run's time goes: loading the candidates, and the passes in memory.
    std::vector<LedgerCandidate> candidates;
    state.counters["load_ms"] = millisecondsOf([&] { candidates = BankReconciliationMatcher::loadCandidates(books.db(), books.bank()); });
    state.counters["passes_ms"] = millisecondsOf([&] {
        benchmark::DoNotOptimize(BankReconciliationMatcher::matchAgainst(candidates, {}, books.lines()).matches.size());
    });
    state.counters["candidates"] = static_cast<double>(candidates.size());
    state.counters["matched"] = static_cast<double>(matched);
}

void BM_BankMatching_rerunAfterOneDecision(benchmark::State& state) {
    MatchingCompany& books = company();
    const double floor = bareReadMilliseconds(books.db().filePath(), books.bank());
    BankReconciliationResult result = BankReconciliationMatcher::match(books.db(), books.bank(), {}, books.lines());
    double total = 0;
    double cpu = 0;
    double worst = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::vector<const ReconciliationMatch*> sure = result.autoAcceptable();
        if (sure.empty()) {
            state.SkipWithError("nothing left to accept");
            break;
        }
        books.repository().recordMatchDecision(ReconciliationDecision::accepted, books.bank(), *sure.front(), books.owner());
        const double cpuStart = processCpuMilliseconds();
        const double ms = millisecondsOf([&] {
            result = BankReconciliationMatcher::match(books.db(), books.bank(), {}, books.lines());
            benchmark::DoNotOptimize(books.repository().previousDecisions(books.bank(), books.lines()).size());
        });
        cpu += processCpuMilliseconds() - cpuStart;
        total += ms;
        worst = std::max(worst, ms);
        ++runs;
    }
    if (runs == 0) return;
    reportAgainstFloor(state, total / runs, floor);
    state.counters["cpu_ms"] = cpu / runs;
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = kRerunGoalMs;
    state.counters["recorded"] = static_cast<double>(result.ofTier(MatchTier::recorded).size());
}

// A fixed-width export pads its reference column and may break it over lines: 2,000 lines whose
// references are "ref" + 200 spaces + "x\ny\nz", each with a voucher of its amount, beside the
// same statement with references of the same length in plain digits. Only the passes in memory
// are timed; the reference's forms must not cost more for the spaces.
std::vector<BankStatementLine> linesReferencing(const std::function<QString(int)>& reference) {
    std::vector<BankStatementLine> lines;
    for (int i = 0; i < kStatementLines; ++i) {
        lines.push_back(BankStatementLine{QDate(2025, 1, 1).addDays(i % 300), QStringLiteral("Transfer"), BigInt(100 * (i + 1)),
                                          reference(i), std::nullopt, 1});
    }
    return lines;
}

void BM_BankMatching_paddedReferences2000Lines(benchmark::State& state) {
    const std::vector<BankStatementLine> crafted =
        linesReferencing([](int) { return QStringLiteral("ref") + QString(200, u' ') + QStringLiteral("x\ny\nz"); });
    const std::vector<BankStatementLine> plain =
        linesReferencing([](int i) { return QStringLiteral("ref") + QString::number(i).rightJustified(205, u'0'); });
    std::vector<LedgerCandidate> candidates;
    for (int i = 0; i < kStatementLines; ++i) {
        candidates.push_back(LedgerCandidate{i + 1, QStringLiteral("PV-%1").arg(i + 1), QDate(2025, 1, 1).addDays(i % 300),
                                             BigInt(100 * (i + 1)), {QStringLiteral("PV%1").arg(i + 1)}});
    }
    const auto matchOnce = [&](const std::vector<BankStatementLine>& lines) {
        return millisecondsOf(
            [&] { benchmark::DoNotOptimize(BankReconciliationMatcher::matchAgainst(candidates, {}, lines).matches.size()); });
    };
    timeBesidePlain(state, [&] { return matchOnce(crafted); }, [&] { return matchOnce(plain); });
}

BENCHMARK(BM_BankMatching_2000LinesAgainst5000Candidates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BankMatching_rerunAfterOneDecision)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BankMatching_paddedReferences2000Lines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
