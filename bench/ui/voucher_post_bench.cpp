// From Ctrl+Enter to the empty grid on books of 100,000 vouchers: the screen builds the posting
// inputs, the company's worker runs the whole posting gate and commits (WAL, synchronous=FULL),
// and the answer resets the grid. The two lines of each payment are typed as an operator would
// (type-ahead and the suggestion list) before the clock starts. Beside it, the bare baseline in
// the same run on the same file: the gate called directly with the same voucher, no screen.
// The first posting of a session also builds the file's lookup tables once; it is reported on its
// own (first_post_ms) and left out of the figures. Counters: p50 and p99 of both in milliseconds,
// the p50 until the grid is empty (grid_reset_p50_ms; the rest is the next number's proposal)
// and screen/gate.

#include "app/app_context.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/voucher_repository.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace {

// KELVARO_BENCH_VOUCHERS makes a smaller book for a quick look.
const int kVouchers = qEnvironmentVariableIsSet("KELVARO_BENCH_VOUCHERS") ? qEnvironmentVariableIntValue("KELVARO_BENCH_VOUCHERS") : 100000;
constexpr int kExpenseLedgers = 300;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// 100,000 payments from the bank to 300 expense ledgers over the year, written straight into the
// file in one transaction, with the balances they imply.
void fillBooks(const QString& path, std::int64_t bank, const std::vector<std::int64_t>& expenses, std::int64_t currency) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA busy_timeout = 10000; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* voucher = nullptr;
    sqlite3_stmt* entry = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, posted_at) "
                       "VALUES (lower(hex(randomblob(16))), 'payment', ?, ?, 'posted', ?)",
                       -1, &voucher, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, ?)", -1, &entry,
                       nullptr);
    std::mt19937 random(15);
    std::uniform_int_distribution<std::int64_t> amounts(100, 500000);
    for (int i = 1; i <= kVouchers; ++i) {
        const std::int64_t date = QDateTime(QDate(2025, 1, 1).addDays(i % 300), QTime(10, 0)).toSecsSinceEpoch();
        const QByteArray number = "OLD-" + QByteArray::number(i);
        sqlite3_bind_text(voucher, 1, number.constData(), static_cast<int>(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(voucher, 2, date);
        sqlite3_bind_int64(voucher, 3, date);
        sqlite3_step(voucher);
        sqlite3_reset(voucher);
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        const std::int64_t amount = amounts(random);
        for (const auto& [ledger, signedAmount] : {std::pair{expenses[static_cast<std::size_t>(i) % expenses.size()], amount}, std::pair{bank, -amount}}) {
            sqlite3_bind_int64(entry, 1, id);
            sqlite3_bind_int64(entry, 2, ledger);
            sqlite3_bind_int64(entry, 3, signedAmount);
            sqlite3_bind_int64(entry, 4, currency);
            sqlite3_step(entry);
            sqlite3_reset(entry);
        }
    }
    sqlite3_finalize(voucher);
    sqlite3_finalize(entry);
    sqlite3_exec(db,
                 "UPDATE ledgers SET current_balance_minor = opening_balance_minor + "
                 "coalesce((SELECT sum(amount_minor) FROM voucher_entries e WHERE e.ledger_id = ledgers.id), 0); COMMIT",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Types `query` into a ledger field, highlights the first suggestion and takes it, as the
// operator does with Down and Enter.
void chooseLedger(QLineEdit* field, const QString& query) {
    field->setFocus();
    QTest::keyClicks(field, query);
    QAbstractItemView* popup = field->completer()->popup();
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
}

void waitUntil(const std::function<bool()>& done) {
    while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_VoucherCtrlEnterToResetGrid(benchmark::State& state) {
    TempFolders temp;
    AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>());
    CreatedCompany created = context.companies().createCompany(
        QStringLiteral("Bench"), QStringLiteral("SAR"), QStringLiteral("SAR"), QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
    AppDatabase& db = *created.database;
    const std::int64_t currency = db.currencies().selectOne()->id;
    const auto groupOf = [&](const char* nature) {
        return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE nature_type = ? AND parent_group_id IS NULL"),
                               {QString::fromLatin1(nature)})
            .front()
            .at(0)
            .integer();
    };
    const std::int64_t bank = db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Bank Albilad"), groupOf("asset"), currency));
    std::vector<std::int64_t> expenses;
    for (int i = 0; i < kExpenseLedgers; ++i) {
        expenses.push_back(db.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Expense %1").arg(i, 3, 10, QLatin1Char('0')),
                                                                        groupOf("expense"), currency)));
    }
    const QString path = db.filePath();
    fillBooks(path, bank, expenses, currency);
    context.activeCompany().setActive(created.companyId, QStringLiteral("Bench"), std::shared_ptr<AppDatabase>(created.database.release()),
                                      FiscalPeriod{.firstDay = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                   .lastDay = QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
                                      created.fiscalYearId);
    CompanyScope& scope = *context.activeCompany().scope();
    const std::int64_t owner = scope.operators().createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
    context.operatorSession().signIn(owner);

    auto host = std::make_unique<TestUiScope>();
    host->setLayout(new QVBoxLayout);
    host->resize(1280, 780);
    auto* screen = new VoucherEntryScreen(context, scope, VoucherType::payment, host.get());
    host->layout()->addWidget(screen);
    host->show();
    QApplication::setActiveWindow(host.get());
    waitUntil([&] { return screen->isLoaded() && !screen->numberField()->text().isEmpty(); });
    // A day inside the year of the books, whatever today is; the date stays across postings.
    const QDate day(2025, 11, 20);
    screen->dateField()->setDate(day);

    int n = 0;
    // One payment typed into the grid, each with its own amount and expense so no two look alike.
    const auto typePayment = [&] {
        ++n;
        const QString amount = QStringLiteral("%1.%2").arg(700 + n).arg(n % 100, 2, 10, QLatin1Char('0'));
        chooseLedger(screen->ledgerField(0), QStringLiteral("Expense %1").arg(n % kExpenseLedgers, 3, 10, QLatin1Char('0')));
        QTest::keyClicks(screen->amountField(0), amount);
        chooseLedger(screen->ledgerField(1), QStringLiteral("Bank Albilad"));
        QTest::keyClicks(screen->amountField(1), amount);
        return screen->isBalanced() && screen->rowLedgerId(0) && screen->rowLedgerId(1);
    };
    // What Ctrl+Enter runs; the grid is reset when the gate's answer arrives. False when the
    // voucher was refused.
    std::vector<double> resetMs;
    const auto postAndWait = [&] {
        const auto pressed = std::chrono::steady_clock::now();
        screen->requestPost();
        waitUntil([&] { return !screen->isPosting() && (screen->amountField(0)->text().isEmpty() || !screen->errorText().isEmpty()); });
        if (!screen->errorText().isEmpty()) return false;
        resetMs.push_back(msSince(pressed));
        waitUntil([&] { return !screen->numberField()->text().isEmpty(); });
        return true;
    };

    if (!typePayment()) return state.SkipWithError("the typed payment does not balance");
    auto start = std::chrono::steady_clock::now();
    if (!postAndWait()) return state.SkipWithError(screen->errorText().toUtf8().constData());
    const double first = msSince(start);

    std::vector<double> screenMs;
    std::vector<double> gateMs;
    for (auto _ : state) {
        if (!typePayment()) return state.SkipWithError("the typed payment does not balance");
        start = std::chrono::steady_clock::now();
        if (!postAndWait()) return state.SkipWithError(screen->errorText().toUtf8().constData());
        const double ms = msSince(start);
        screenMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);

        ++n;
        const NewVoucher voucher{
            .voucherType = VoucherType::payment,
            .voucherNumber = QStringLiteral("GATE-%1").arg(n),
            .voucherDate = QDateTime(day, QTime(0, 0)),
            .lines = {VoucherLineInput{.ledgerId = expenses[static_cast<std::size_t>(n) % expenses.size()], .amountMinor = 90000 + n, .currencyId = currency},
                      VoucherLineInput{.ledgerId = bank, .amountMinor = -(90000 + n), .currencyId = currency}},
            .operatorId = owner};
        VoucherRepository& gate = scope.vouchers();
        start = std::chrono::steady_clock::now();
        gate.postVoucher(voucher);
        gateMs.push_back(msSince(start));
    }
    state.counters["first_post_ms"] = first;
    state.counters["screen_p50_ms"] = percentile(screenMs, 0.5);
    state.counters["screen_p99_ms"] = percentile(screenMs, 0.99);
    state.counters["gate_p50_ms"] = percentile(gateMs, 0.5);
    state.counters["gate_p99_ms"] = percentile(gateMs, 0.99);
    resetMs.erase(resetMs.begin());
    state.counters["grid_reset_p50_ms"] = percentile(resetMs, 0.5);
    state.counters["screen_vs_gate"] = percentile(screenMs, 0.5) / percentile(gateMs, 0.5);
    delete screen;
}

}  // namespace

BENCHMARK(BM_VoucherCtrlEnterToResetGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
