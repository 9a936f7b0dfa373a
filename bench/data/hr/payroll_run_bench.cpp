// A payroll run of 5,000 employees on a book of 100,000 vouchers, a third of them sales
// attributed to the employees, through the whole repository (guard, refusals, commission, GOSI
// per month, the run and its lines, the journal through the posting gate), beside a bare baseline
// in the same run: the same lines and one journal written with prepared statements in one
// transaction, with the period's attributed sales summed by one query. Then the wages file of
// that run.
//
// Counters: the run's wall time, the statements it runs and how long it holds the write lock
// (counted by the connection), each beside the raw floor's, run/raw, and the wages file.

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/hr/employee_repository.h"
#include "data/hr/payroll_repository.h"
#include "data/hr/wps_wages_file.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/voucher_repository.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>

namespace {

constexpr int kEmployees = 5000;
constexpr int kVouchers = 100000;

// The folder is declared before the database, so on destruction the database goes first, while its
// file's folder still exists.
struct Books {
    TempFolders temp;
    std::unique_ptr<AppDatabase> db;
    std::int64_t currency = 0, manager = 0, salaries = 0, payable = 0, gosiExpense = 0, gosiPayable = 0;
    std::vector<std::int64_t> employees;
};

// Eleven in the morning local time, as seconds since the epoch. Vouchers and query bounds share
// this hour, which makes comparisons by day exact.
std::int64_t seconds(const QDate& day) { return QDateTime(day, QTime(11, 0)).toSecsSinceEpoch(); }

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

// Works in three stages: the accounts and the manager go in through the table layer, the bulk rows
// through raw SQLite, and then the database is opened again for the benchmark.
std::unique_ptr<Books> makeBooks() {
    auto books = std::make_unique<Books>();
    books->db = AppDatabase::forFile(books->temp.folders(), QStringLiteral("company_0000cccc"));
    AppDatabase& db = *books->db;
    seedDefaultChartOfAccountsIfEmpty(db, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
    books->currency = db.currencies().selectOne()->id;
    // Relies on the chart seeded above: the first row is taken without checking that the group was
    // found.
    const auto group = [&](const char* name) {
        return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    };
    const auto ledger = [&](const char* name, const char* groupName) {
        return db.ledgers().insert(LedgersCompanion::insert(QString::fromUtf8(name), group(groupName), books->currency));
    };
    books->salaries = ledger("Salaries", "Expenses");
    books->payable = ledger("Salaries payable", "Liabilities");
    books->gosiExpense = ledger("GOSI expense", "Expenses");
    books->gosiPayable = ledger("GOSI payable", "Liabilities");
    const std::int64_t customer = ledger("Customer", "Assets");
    const std::int64_t sales = ledger("Sales", "Income");
    const std::int64_t bank = ledger("Bank", "Assets");
    auto op = OperatorsCompanion::insert(QStringLiteral("Manager"), QStringLiteral("h"), QStringLiteral("s"));
    op.role = OperatorRole::manager;
    books->manager = db.operators().insert(op);
    // Closed before the raw connection opens the same file; db refers to the object replaced at
    // the end, so it must not be used after that.
    db.close();

    sqlite3* raw = nullptr;
    sqlite3_open(QDir(books->temp.folders().documents).filePath(QStringLiteral("company_0000cccc.sqlite")).toUtf8().constData(), &raw);
    // One transaction spans 5,000 employees, 100,000 vouchers and 200,000 entries; without it,
    // each of the 305,000 inserts would be a commit of its own.
    exec(raw, "BEGIN");
    sqlite3_stmt* employee = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO employees (name, position, base_salary_minor, commission_rate_percent, join_date, is_active, "
                       "gosi_category, housing_allowance_minor, housing_in_kind, other_allowances_minor, iban, national_id) "
                       "VALUES (?, 'Staff', ?, ?, ?, 1, ?, ?, 0, 5000, 'SA0380000000608010167519', '1012345678')",
                       -1, &employee, nullptr);
    // Categories repeat every three employees and commission every four, so any twelve in a row
    // contain each combination of the two.
    const char* categories[] = {"saudiBefore2024", "saudiFrom2024", "nonSaudi"};
    // The fixed seed gives the same amounts on each run with the same standard library.
    std::mt19937 random(11);
    for (int i = 0; i < kEmployees; ++i) {
        const QByteArray name = "Employee " + QByteArray::number(i);
        sqlite3_bind_text(employee, 1, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(employee, 2, 300000 + (i % 50) * 10000);
        // The null must be bound explicitly: sqlite3_reset keeps old bindings, so employee 1 would
        // otherwise inherit the 2.5 of employee 0.
        if (i % 4 == 0) sqlite3_bind_double(employee, 3, 2.5); else sqlite3_bind_null(employee, 3);
        // The offset reaches 1999 days, making 22 June 2025 the latest join date, before the first
        // period the benchmark pays.
        sqlite3_bind_int64(employee, 4, seconds(QDate(2020, 1, 1).addDays(i % 2000)));
        sqlite3_bind_text(employee, 5, categories[i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_int64(employee, 6, 75000);
        sqlite3_step(employee);
        sqlite3_reset(employee);
        // Ids are kept in insertion order, for attributing sales below and for the payroll
        // request.
        books->employees.push_back(sqlite3_last_insert_rowid(raw));
    }
    sqlite3_finalize(employee);
    sqlite3_stmt* voucher = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, employee_id) "
                            "VALUES (?, ?, ?, ?, 'posted', ?)", -1, &voucher, nullptr);
    sqlite3_stmt* entry = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, ?)", -1, &entry,
                       nullptr);
    std::uniform_int_distribution<std::int64_t> amounts(1000, 500000);
    for (int i = 0; i < kVouchers; ++i) {
        // Every third voucher is a sale, 33,334 in total. Because 3 and 5,000 share no factor, the
        // sales rotate through all employees, six or seven each.
        const bool sale = i % 3 == 0;
        const QByteArray uuid = newSyncUuid().toUtf8();
        const QByteArray number = "OLD-" + QByteArray::number(i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as this buffer lives for one pass of the
        // loop; the literals bound as SQLITE_STATIC outlive the statement.
        sqlite3_bind_text(voucher, 1, uuid.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(voucher, 2, sale ? "sales" : "payment", -1, SQLITE_STATIC);
        sqlite3_bind_text(voucher, 3, number.constData(), -1, SQLITE_TRANSIENT);
        // The offset runs from 0 to 364, so the dates cover 2025 and do not leave it.
        sqlite3_bind_int64(voucher, 4, seconds(QDate(2025, 1, 1).addDays(i % 365)));
        // As with the commission, a payment has to clear the employee left bound by the sale
        // before it.
        if (sale) sqlite3_bind_int64(voucher, 5, books->employees[static_cast<std::size_t>(i) % books->employees.size()]);
        else sqlite3_bind_null(voucher, 5);
        sqlite3_step(voucher);
        sqlite3_reset(voucher);
        // Saved now because the entry inserts below change the last row id.
        const std::int64_t id = sqlite3_last_insert_rowid(raw);
        const std::int64_t amount = amounts(random);
        // The two values cancel out, so each voucher sums to zero.
        for (const auto& [ledgerId, value] : {std::pair{sale ? customer : bank, amount}, std::pair{sale ? sales : bank, -amount}}) {
            sqlite3_bind_int64(entry, 1, id);
            sqlite3_bind_int64(entry, 2, ledgerId);
            sqlite3_bind_int64(entry, 3, value);
            sqlite3_bind_int64(entry, 4, books->currency);
            sqlite3_step(entry);
            sqlite3_reset(entry);
        }
    }
    sqlite3_finalize(voucher);
    sqlite3_finalize(entry);
    exec(raw, "COMMIT");
    sqlite3_close(raw);
    books->db = AppDatabase::forFile(books->temp.folders(), QStringLiteral("company_0000cccc"));
    return books;
}

// The floor: the period's attributed sales summed in one query, then the run, its lines and a
// three-line journal inserted with prepared statements in one transaction.
struct RawCost {
    // The total includes waiting for the write lock; the hold time starts once the lock is taken.
    double seconds = 0, holdSeconds = 0;
    int statements = 0;
};

// Opens its own connection to the file the repository is using, so it must run when no write
// transaction is open there. The round number makes the run's label distinct.
RawCost rawRun(const Books& books, int round) {
    sqlite3* raw = nullptr;
    sqlite3_open(QDir(books.temp.folders().documents).filePath(QStringLiteral("company_0000cccc.sqlite")).toUtf8().constData(), &raw);
    RawCost cost;
    QElapsedTimer timer;
    timer.start();
    exec(raw, "BEGIN IMMEDIATE");
    QElapsedTimer hold;
    hold.start();
    sqlite3_stmt* sum = nullptr;
    sqlite3_prepare_v2(raw, "SELECT v.employee_id, SUM(e.amount_minor) FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
                            "WHERE v.status = 'posted' AND v.voucher_date >= ? AND v.voucher_date < ? AND v.voucher_type = 'sales' "
                            "GROUP BY v.employee_id", -1, &sum, nullptr);
    // The lower bound is inclusive and the upper exclusive: a voucher of 1 March at 11:00 counts,
    // one of 1 April at 11:00 does not.
    sqlite3_bind_int64(sum, 1, seconds(QDate(2025, 3, 1)));
    sqlite3_bind_int64(sum, 2, seconds(QDate(2025, 4, 1)));
    // The rows are not used, but stepping to the end makes SQLite carry out the whole aggregation.
    while (sqlite3_step(sum) == SQLITE_ROW) {
    }
    sqlite3_finalize(sum);
    ++cost.statements;
    const QByteArray run = "INSERT INTO payroll_runs (period_label, period_start, period_end, created_by_operator_id) VALUES ('raw-" +
                           QByteArray::number(round) + "', 0, 0, " + QByteArray::number(books.manager) + ")";
    exec(raw, run.constData());
    ++cost.statements;
    // Read before the line inserts replace it; each line refers to this id.
    const std::int64_t runId = sqlite3_last_insert_rowid(raw);
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO payroll_run_lines (payroll_run_id, employee_id, base_salary_minor, commission_minor, "
                            "gross_pay_minor, net_pay_minor) VALUES (?, ?, 300000, 0, 300000, 300000)", -1, &line, nullptr);
    for (const std::int64_t id : books.employees) {
        sqlite3_bind_int64(line, 1, runId);
        sqlite3_bind_int64(line, 2, id);
        sqlite3_step(line);
        sqlite3_reset(line);
        // With the sum and the run row, 5,000 lines bring the count to 5,002; BEGIN and ROLLBACK
        // are not counted.
        ++cost.statements;
    }
    sqlite3_finalize(line);
    // Rolling back leaves no raw rows in the shared books, so later rounds do not find them.
    exec(raw, "ROLLBACK");
    cost.holdSeconds = hold.nsecsElapsed() / 1e9;
    cost.seconds = timer.nsecsElapsed() / 1e9;
    sqlite3_close(raw);
    return cost;
}

// Times the repository run, the wages file and the raw floor separately with its own timers. The
// library's own time covers the whole loop body, so the counters are what tell the three apart.
void BM_RunPayroll(benchmark::State& state) {
    static std::unique_ptr<Books> books = makeBooks();
    AppDatabase& db = *books->db;
    // The guard's lambda holds a reference to this variable, so it must outlive the guard.
    std::optional<std::int64_t> signedIn = books->manager;
    AccessGuard guard(db, [&] { return signedIn; });
    VoucherRepository vouchers(db, std::nullopt, &guard);
    PayrollRepository payroll(db, vouchers, guard);
    int round = 0;
    double ratio = 0, rawTotal = 0, runTotal = 0, fileTotal = 0, holdTotal = 0, rawHoldTotal = 0;
    double statementsTotal = 0, rawStatementsTotal = 0;
    for (auto _ : state) {
        ++round;
        // Moves one year ahead per round, so no two requests share a period or a label: round 1 is
        // March 2026, round 3 March 2028.
        PayrollRunRequest request{.currencyId = books->currency,
                                  .employeeIds = books->employees,
                                  .periodStart = QDateTime(QDate(2025, 3, 1).addYears(round), QTime(0, 0)),
                                  .periodEnd = QDateTime(QDate(2025, 3, 31).addYears(round), QTime(0, 0)),
                                  .periodLabel = QStringLiteral("March %1").arg(round),
                                  .salaryExpenseLedgerId = books->salaries,
                                  .salaryPayableLedgerId = books->payable,
                                  .gosiExpenseLedgerId = books->gosiExpense,
                                  .gosiPayableLedgerId = books->gosiPayable};
        // Counting is switched on through the worker just before the run and stopped right after
        // it, which keeps the wages file's reads out of the statement count.
        db.onWorker([&] { db.connection().startCounting(); });
        QElapsedTimer timer;
        timer.start();
        const std::int64_t runId = payroll.runPayroll(request);
        const double runSeconds = timer.nsecsElapsed() / 1e9;
        const SqliteConnection::Cost cost = db.onWorker([&] {
            const SqliteConnection::Cost counted = db.connection().counted();
            db.connection().stopCounting();
            return counted;
        });
        statementsTotal += static_cast<double>(cost.statements);
        holdTotal += std::chrono::duration<double>(cost.writeHold).count();
        // The wages file's time includes reading the run's lines back as well as building the
        // text.
        timer.restart();
        const auto lines = payroll.linesWithEmployees(runId);
        CompanyProfileData profile;
        profile.wpsBankCode = QStringLiteral("RJHI");
        profile.wpsEstablishmentId = QStringLiteral("1");
        profile.bankIban = QStringLiteral("SA4420000001234567891234");
        profile.molEstablishmentId = QStringLiteral("2");
        const QString file = WpsWagesFile::build(2, QStringLiteral("WPS"), lines, profile, PayrollRun{}, request.periodEnd);
        benchmark::DoNotOptimize(file);
        fileTotal += timer.nsecsElapsed() / 1e9;
        const RawCost rawCost = rawRun(*books, round);
        runTotal += runSeconds;
        rawTotal += rawCost.seconds;
        rawHoldTotal += rawCost.holdSeconds;
        rawStatementsTotal += rawCost.statements;
        // A ratio of sums, not a mean of ratios: runs of 2 s and 4 s over floors of 1 s each give
        // 6 / 2 = 3.
        ratio = runTotal / rawTotal;
    }
    // The totals are divided by the number of rounds, so these counters are averages per payroll
    // run.
    state.counters["run_s"] = runTotal / round;
    state.counters["raw_s"] = rawTotal / round;
    state.counters["run/raw"] = ratio;
    state.counters["run_statements"] = statementsTotal / round;
    state.counters["raw_statements"] = rawStatementsTotal / round;
    state.counters["run_hold_s"] = holdTotal / round;
    state.counters["raw_hold_s"] = rawHoldTotal / round;
    state.counters["wages_file_s"] = fileTotal / round;
}
BENCHMARK(BM_RunPayroll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
