// The data integrity audit over a make-believe company of one year: 2,000 ledgers (customers and
// suppliers kept bill-wise), 50,000 vouchers carrying about 190,000 lines (sales and purchases,
// a third of them moving stock, receipts and payments settling bills, journals, a few drafts and
// cancellations), 1,000 items at 5 locations, and a compliance log of one row per voucher, as the
// posting gate writes it. The file is written once per run of the benchmark program.
//
// The whole audit, which begins with SQLite's full check of the file (integrity_check_ms alone;
// the quick one beside it), is timed the way the audit tab first runs it (a new auditor, nothing kept), in
// the same run as the bare floor: raw SQLite stepping through every row the audit reads (ledgers,
// items, posted vouchers, their lines, the stock lines with their vouchers, transfers, settlements
// and every column of the log), without computing anything. It is then timed as the open tab
// runs it after one posting (goal: 100 ms): a journal, and a sale that moves stock, each posted
// through the posting gate into a copy of the book before the timed run.

#include "data/db/sync_uuid_mixin.h"
#include "data/integrity/data_integrity_auditor.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/new_voucher.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/repositories/voucher_repository.h"

#include "support/measure.h"
#include "support/raw_statement.h"
#include "support/test_company.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int kVouchers = 50'000;
// The ledger counts add up to 1,999 (10 + 800 + 400 + 50 + 739); the Capital ledger makes it
// 2,000.
constexpr int kCash = 10;
constexpr int kCustomers = 800;
constexpr int kSuppliers = 400;
constexpr int kSalesLedgers = 50;
constexpr int kExpenseLedgers = 739;
constexpr int kItems = 1'000;
constexpr int kGodowns = 5;

// The posting gate's clock in PostingCopy, later than the 20 December date of the vouchers posted
// there.
QDateTime yearEnd() { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); }

// The shared book, written in full by the first call to instance() and then reused by the
// benchmarks for the life of the program. They must not post into it, since later runs expect its
// rows and a clean audit; PostingCopy exists for runs that write.
class IntegrityCompany {
public:
    static IntegrityCompany& instance() {
        static IntegrityCompany company;
        return company;
    }

    AppDatabase& db() { return company_.db(); }
    QString filePath() const { return company_.filePath(); }
    // A table name can't be bound as a parameter, so it is spliced into the SQL. Pass fixed names
    // only.
    std::int64_t count(const char* table) {
        return db().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }

    // Filled by write() with the first row of each kind. PostingCopy::post uses the same ids in
    // its copy of the file, where they name the same rows.
    std::int64_t owner = 0, currency = 0, cash = 0, expense = 0, sales = 0, item = 0, godown = 0;

private:
    IntegrityCompany() { write(); }

    void write() {
        AppDatabase& db = company_.db();
        // The fixed seed makes the random choices repeat from run to run. Each pick advances this
        // one generator, so adding, removing or reordering a pick changes the rest of the book.
        std::mt19937_64 random(42);
        // Gives 0 to count - 1; count must be above zero, as it is the divisor.
        const auto pick = [&random](std::int64_t count) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count)); };
        auto currencyHolder = CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR"));
        currencyHolder.isBaseCurrency = true;
        currency = db.currencies().insert(currencyHolder);
        const auto group = [&](const char* name, LedgerNature nature, bool cashOrBank = false) {
            auto holder = LedgerGroupsCompanion::insert(QString::fromLatin1(name), nature);
            holder.isCashOrBank = cashOrBank;
            return db.ledgerGroups().insert(holder);
        };
        const auto cashGroup = group("Cash and bank", LedgerNature::asset, true);
        const auto debtors = group("Debtors", LedgerNature::asset);
        const auto creditors = group("Creditors", LedgerNature::liability);
        const auto income = group("Sales accounts", LedgerNature::income);
        const auto expenses = group("Indirect expenses", LedgerNature::expense);
        const auto equity = group("Equity", LedgerNature::equity);
        std::vector<std::int64_t> cashes, customers, suppliers, salesLedgers, expenseLedgers;
        db.transaction([&] {
            // Bill-wise tracking is off unless asked for; the customers and suppliers below are
            // the ledgers that ask for it, and they are the ones given bills later.
            const auto ledger = [&](const QString& name, std::int64_t groupId, bool billWise = false) {
                auto holder = LedgersCompanion::insert(name, groupId, currency);
                holder.maintainBillWise = billWise;
                return db.ledgers().insert(holder);
            };
            for (int i = 0; i < kCash; ++i) cashes.push_back(ledger(QStringLiteral("Bank %1").arg(i), cashGroup));
            for (int i = 0; i < kCustomers; ++i) customers.push_back(ledger(QStringLiteral("Customer %1").arg(i), debtors, true));
            for (int i = 0; i < kSuppliers; ++i) suppliers.push_back(ledger(QStringLiteral("Supplier %1").arg(i), creditors, true));
            for (int i = 0; i < kSalesLedgers; ++i) salesLedgers.push_back(ledger(QStringLiteral("Sales %1").arg(i), income));
            for (int i = 0; i < kExpenseLedgers; ++i) expenseLedgers.push_back(ledger(QStringLiteral("Expense %1").arg(i), expenses));
            // Inserted without a balance, because the opening stock it has to offset isn't known
            // until the items are written.
            auto capital = LedgersCompanion::insert(QStringLiteral("Capital"), equity, currency);
            db.ledgers().insert(capital);
        });
        cash = cashes.front();
        expense = expenseLedgers.front();
        sales = salesLedgers.front();
        const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        std::vector<std::int64_t> godowns, items;
        // Sums the opening values of the items; its negative becomes the opening balance of
        // Capital, so that the books balance from the start.
        BigInt openingStock = 0;
        db.transaction([&] {
            for (int g = 0; g < kGodowns; ++g) godowns.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Store %1").arg(g))));
            for (int i = 0; i < kItems; ++i) {
                auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit);
                holder.openingQtyMinor = BigInt(100'000 + pick(50'000));
                holder.openingValueMinor = BigInt(100'000 + pick(900'000));
                // Spreads the items evenly over the locations: item 7 opens in the third one (7 %
                // 5 = 2).
                holder.openingGodownId = godowns[std::size_t(i % kGodowns)];
                openingStock += holder.openingValueMinor.value();
                items.push_back(db.stockItems().insert(holder));
            }
        });
        item = items.front();
        godown = godowns.front();
        auto operatorHolder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("hash"), QStringLiteral("salt"));
        operatorHolder.role = OperatorRole::owner;
        owner = db.operators().insert(operatorHolder);
        // The capital that balances the opening stock, which no ledger carries.
        db.customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = ?, current_balance_minor = ? WHERE name = 'Capital'"),
                           {bigIntToString(-openingStock), bigIntToString(-openingStock)});
        const QString path = db.filePath();

        // The year's books through raw statements on a connection of their own.
        sqlite3* raw = nullptr;
        // A second connection to the same file. The transactions above have ended by now, so the
        // write lock it needs next isn't held by the first connection.
        sqlite3_open(path.toUtf8().constData(), &raw);
        // One transaction around the whole year. Without it each of the inserts would commit on
        // its own and the set-up would take far longer.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Amounts are signed as on the party's ledger: positive for a customer's bill, negative
        // for a supplier's. Only bills of posted vouchers get in here.
        std::vector<std::pair<sqlite3_int64, sqlite3_int64>> openCustomerBills, openSupplierBills;  // bill id, amount
        {
            // The prepared statements live inside this block so that they are gone before
            // sqlite3_close, which refuses to close a connection that still has unfinalized
            // statements.
            RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, party_ledger_id) "
                                      "VALUES (?, ?, ?, ?, ?, ?)");
            RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order) VALUES (?, ?, ?, ?, ?)");
            RawStatement stock(raw, "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, rate_minor, "
                                    "amount_minor) VALUES (?, ?, ?, ?, ?, ?)");
            RawStatement bill(raw, "INSERT INTO bill_references (ledger_id, voucher_id, bill_reference, bill_date, original_amount_minor) "
                                   "VALUES (?, ?, ?, ?, ?)");
            RawStatement settle(raw, "INSERT INTO bill_allocations (voucher_id, bill_reference_id, allocated_amount_minor) VALUES (?, ?, ?)");
            const sqlite3_int64 start = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
            // Whole seconds between vouchers: 31,104,000 / 50,000 = 622. The dates therefore rise
            // with n, and the last one falls on 27 December, still inside the year.
            const sqlite3_int64 step = 360LL * 86400 / kVouchers;
            // Picks one id from a list, which must not be empty.
            const auto any = [&](const std::vector<std::int64_t>& list) { return sqlite3_int64(list[std::size_t(pick(std::int64_t(list.size())))]); };
            for (int n = 0; n < kVouchers; ++n) {
                const sqlite3_int64 date = start + n * step;
                const int roll = int(pick(100));
                const int statusRoll = int(pick(200));
                // Of 200 equal chances, 197 give posted (98.5%), two give draft and one gives
                // cancelled.
                const char* status = statusRoll < 197 ? "posted" : statusRoll < 199 ? "draft" : "cancelled";
                const bool posted = statusRoll < 197;
                // The thresholds are cumulative: 35% sales, 25% purchases, 15% receipts, 15%
                // payments and the remaining 10% journals.
                const char* type = roll < 35 ? "sales" : roll < 60 ? "purchase" : roll < 75 ? "receipt" : roll < 90 ? "payment" : "journal";
                const std::string kind(type);
                sqlite3_int64 order = 0;
                // Stays empty for a journal, which has no party; the branches that dereference it
                // run only for the four kinds that set it.
                std::optional<sqlite3_int64> party;
                if (kind == "sales" || kind == "receipt") party = any(customers);
                if (kind == "purchase" || kind == "payment") party = any(suppliers);
                // The counter n is part of the number, so no two vouchers share one, for example
                // SALES-17.
                const QByteArray number = QStringLiteral("%1-%2").arg(QString::fromLatin1(type).toUpper()).arg(n).toUtf8();
                // The id of the new row, which the lines, stock lines, bills and settlements below
                // refer to.
                const sqlite3_int64 id = voucher.run(raw, newSyncUuid().toUtf8(), QByteArray(type), number, date, QByteArray(status), party);
                // Writes one ledger line and numbers it within its voucher, starting from 0. Each
                // branch below must write lines that sum to zero, or the audit would find an
                // unbalanced voucher.
                const auto line = [&](sqlite3_int64 ledgerId, sqlite3_int64 amount) {
                    entry.run(raw, id, ledgerId, amount, sqlite3_int64(currency), order++);
                };
                if (kind == "sales" || kind == "purchase") {
                    const bool isSale = kind == "sales";
                    const int lines = 1 + int(pick(3));
                    const bool movesStock = pick(3) == 0;
                    sqlite3_int64 total = 0;
                    for (int l = 0; l < lines; ++l) {
                        // Quantities are in thousandths: 1 to 5 whole units for a sale, 1 to 9 for
                        // a purchase. Being a multiple of 1,000, the quantity divides below
                        // without a remainder: 3,000 at a rate of 250 gives 3 * 250 = 750.
                        const sqlite3_int64 quantity = 1'000 * (1 + pick(isSale ? 5 : 9));
                        const sqlite3_int64 rate = 100 + pick(5'000);
                        const sqlite3_int64 amount = quantity / 1'000 * rate;
                        total += amount;
                        // A sale credits the sales ledger (negative) and a purchase debits an
                        // expense ledger (positive).
                        line(isSale ? any(salesLedgers) : any(expenseLedgers), isSale ? -amount : amount);
                        // The direction of the stock shows in the sign of the quantity, out for a
                        // sale and in for a purchase; the amount stays positive in both.
                        if (movesStock) stock.run(raw, id, any(items), any(godowns), isSale ? -quantity : quantity, rate, amount);
                    }
                    // The party takes the opposite of the lines above, in one sum. Sales lines of
                    // -750 and -250 give the customer +1,000.
                    line(*party, isSale ? total : -total);
                    const sqlite3_int64 billId = bill.run(raw, *party, id, number, date, isSale ? total : -total);
                    // Bills of drafts and cancelled vouchers are written but never offered for
                    // settlement, so no receipt or payment settles a bill that isn't in force.
                    if (posted) (isSale ? openCustomerBills : openSupplierBills).push_back({billId, isSale ? total : -total});
                } else if (kind == "receipt" || kind == "payment") {
                    auto& open = kind == "receipt" ? openCustomerBills : openSupplierBills;
                    // One to three bills, but no more than are open; zero when the list is empty.
                    const int settled = std::min<int>(int(open.size()), 1 + int(pick(3)));
                    sqlite3_int64 total = 0;
                    for (int s = 0; s < settled; ++s) {
                        const std::size_t at = std::size_t(pick(std::int64_t(open.size())));
                        const auto [billId, amount] = open[at];
                        // Taken off the list once settled. Each settlement is for the full amount,
                        // so a second one would settle the bill twice over.
                        open.erase(open.begin() + std::ptrdiff_t(at));
                        // A settlement carries the opposite sign of its bill: a customer's bill of
                        // 750 gets -750, a supplier's bill of -750 gets +750.
                        settle.run(raw, id, billId, -amount);
                        total += amount;
                    }
                    // Happens only when no bill was open, since bill amounts are never zero and
                    // share one sign within a list. The fixed amount keeps the voucher from having
                    // two lines of zero.
                    if (total == 0) total = kind == "receipt" ? 1'000 : -1'000;
                    // The sign of total does the work for both kinds. A receipt of 750 gives the
                    // customer -750 and the bank +750; a payment has a total of -750, so the
                    // supplier gets +750 and the bank -750.
                    line(*party, -total);
                    line(any(cashes), total);
                } else {
                    const sqlite3_int64 amount = 1'000 + pick(500'000);
                    line(any(expenseLedgers), amount);
                    line(any(cashes), -amount);
                }
            }
        }
        // Running balances as the posting gate keeps them.
        sqlite3_exec(raw,
                     "UPDATE ledgers SET current_balance_minor = opening_balance_minor + COALESCE((SELECT SUM(e.amount_minor) "
                     "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ledgers.id AND v.status = 'posted'), 0)",
                     nullptr, nullptr, nullptr);
        // The balances are committed together with the entries they are summed from, and before
        // the first connection reads the book again below.
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);

        AppDatabase& books = company_.db();
        std::set<std::int64_t> itemIds(items.begin(), items.end());
        // Runs after the commit because the cached quantities depend on the stock lines, which
        // were written past the application's own code.
        books.transaction([&] { StockQuantityCache::refresh(books, itemIds); });
        // One log row per posted voucher with its lines, as each posting appends.
        std::map<std::int64_t, Json> linesOf;
        // Reads the lines in one pass and groups them by voucher, which spares a query for each of
        // the 50,000 vouchers. The order by id keeps the lines in the order they were written.
        books.customSelectEach(QStringLiteral("SELECT voucher_id, ledger_id, amount_minor FROM voucher_entries ORDER BY id"), {},
                               [&linesOf](const ResultRow& row) {
                                   Json& lines = linesOf[row.at(0).integer()];
                                   // A new map entry starts as a null Json, so the first line of a
                                   // voucher turns it into an array.
                                   if (lines.is_null()) lines = Json::array();
                                   lines.push_back(Json::object({{"ledgerId", row.at(1).integer()},
                                                                 {"amountMinor", QString::number(row.at(2).integer()).toStdString()}}));
                               });
        AuditComplianceRepository audit(books);
        // One transaction again, with the rows appended in the order of the voucher ids.
        books.transaction([&] {
            books.customSelectEach(QStringLiteral("SELECT id, voucher_type, voucher_number FROM vouchers WHERE status = 'posted' ORDER BY id"), {},
                                   [&](const ResultRow& row) {
                                       Json lines = linesOf[row.at(0).integer()];
                                       if (lines.is_null()) lines = Json::array();
                                       audit.logAction(QStringLiteral("post"),
                                                       Json::object({{"voucherType", row.at(1).text().toStdString()},
                                                                     {"voucherNumber", row.at(2).text().toStdString()},
                                                                     {"lines", std::move(lines)}}),
                                                       row.at(0).integer(), QStringLiteral("voucher"), owner);
                                   });
        });
    }

    // A member with its own initializer, so it is ready before the constructor's body calls
    // write().
    TestCompany company_{QStringLiteral("company_1a7e0042")};
};

// The bare floor: every row the audit reads, stepped through by raw SQLite with each column touched.
double bareReadMs() {
    // Measured once, on the first call, and kept, so that every ratio in a run of the program
    // divides by the same number.
    static const double floor = [] {
        IntegrityCompany& company = IntegrityCompany::instance();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(company.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // A negative cache size is in KiB, so this allows 64 MiB of pages.
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const char* reads[] = {
            "SELECT id, name, opening_balance_minor, current_balance_minor FROM ledgers",
            "SELECT id, name, opening_qty_minor, opening_value_minor, current_qty_minor FROM stock_items",
            "SELECT id, voucher_type, voucher_number, party_ledger_id FROM vouchers WHERE status = 'posted'",
            "SELECT voucher_id, ledger_id, amount_minor FROM voucher_entries",
            "SELECT l.id, l.stock_item_id, l.godown_id, v.voucher_type, v.voucher_date, l.quantity_minor, l.rate_minor "
            "FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id WHERE v.status = 'posted'",
            "SELECT id, voucher_id, bill_reference_id FROM bill_allocations",
            "SELECT id FROM bill_references",
            "SELECT id, operator_id, entity_type, entity_id, action, canonical_snapshot_json, original_state_hash, previous_entry_hash, "
            "change_detail_json, occurred_at FROM audit_compliance_log ORDER BY id",
        };
        std::vector<double> times;
        // Seven runs on one connection. The first may find its page cache cold; taking the middle
        // of the sorted times keeps such an outlier from setting the floor.
        for (int run = 0; run < 7; ++run) {
            times.push_back(millisecondsOf([&] {
                std::size_t touched = 0;
                for (const char* sql : reads) {
                    // Prepared inside the timed part, so the floor includes compiling each query
                    // as well as stepping through it.
                    RawStatement statement(raw, sql);
                    const int columns = sqlite3_column_count(statement.get());
                    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
                        // Asking for the byte count makes SQLite fetch the value, and for a number
                        // it also converts it to text. Stepping alone could leave columns unread.
                        for (int c = 0; c < columns; ++c) touched += std::size_t(sqlite3_column_bytes(statement.get(), c));
                    }
                }
                // Uses the sum, so the compiler can't drop the work that produced it.
                benchmark::DoNotOptimize(touched);
            }));
        }
        sqlite3_close(raw);
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }();
    return floor;
}

// The median of seven runs of `job`, in milliseconds.
double medianMs(const std::function<void()>& job) {
    // The sorted middle, times[3] of seven, so up to three slow runs don't move the result.
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) times.push_back(millisecondsOf(job));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A bare read of the whole company file: its bytes, start to end, as the system's cache holds them.
double fileReadMs() {
    static const double floor = [] {
        const QString path = IntegrityCompany::instance().filePath();
        return medianMs([&] {
            QFile file(path);
            // Opened anew for each run, so that every reading starts at the first byte.
            file.open(QIODevice::ReadOnly);
            std::size_t sum = 0;
            while (!file.atEnd()) sum += std::size_t(file.read(1 << 20).size());
            // The total is used here so that the reads, done in pieces of 1 MiB, can't be
            // optimized away.
            benchmark::DoNotOptimize(sum);
        });
    }();
    return floor;
}

// One of SQLite's checks of the whole file on a connection of its own, as the audit's first step runs
// it (the connection's page cache empty, the system's cache warm).
double fileCheckMs(const char* pragma) {
    const QByteArray path = IntegrityCompany::instance().filePath().toUtf8();
    return medianMs([&] {
        // A new connection per run is what keeps its page cache empty at the start. Opening and
        // closing it are part of the measured time.
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        {
            // The block ends the statement before the connection is closed. The rows of the result
            // are read to the end, since the check goes on while it is being stepped.
            RawStatement statement(raw, pragma);
            while (sqlite3_step(statement.get()) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(statement.get(), 0));
        }
        sqlite3_close(raw);
    });
}

double quickCheckMs() {
    // Kept after the first call, so asking again costs nothing and gives the same number.
    static const double measured = fileCheckMs("PRAGMA quick_check");
    return measured;
}

// The full check also compares every index with its table.
double integrityCheckMs() {
    static const double measured = fileCheckMs("PRAGMA integrity_check");
    return measured;
}

// Call it after the timed loop: its first call in a program runs the bare reads and both file
// checks, seven times each.
void reportCounters(benchmark::State& state, double meanMs) {
    IntegrityCompany& company = IntegrityCompany::instance();
    state.counters["bare_read_ms"] = bareReadMs();
    // How many times the floor the audit takes: a mean of 300 ms over a floor of 100 ms gives 3.
    state.counters["x_bare_read"] = meanMs / bareReadMs();
    state.counters["quick_check_ms"] = quickCheckMs();
    state.counters["integrity_check_ms"] = integrityCheckMs();
    state.counters["file_read_ms"] = fileReadMs();
    state.counters["file_MiB"] = double(QFileInfo(company.filePath()).size()) / (1024.0 * 1024.0);
    state.counters["ledgers"] = double(company.count("ledgers"));
    state.counters["vouchers"] = double(company.count("vouchers"));
    state.counters["entries"] = double(company.count("voucher_entries"));
    state.counters["stock_lines"] = double(company.count("voucher_inventory_lines"));
    state.counters["log_rows"] = double(company.count("audit_compliance_log"));
}

// The whole audit with nothing kept, as the tab's first run: page cache warm, memory empty.
void BM_IntegrityAudit_Whole(benchmark::State& state) {
    IntegrityCompany& company = IntegrityCompany::instance();
    DataIntegrityAuditor(company.db()).runAudit();  // the page cache filled once
    double totalMs = 0;
    double peak = 0;
    for (auto _ : state) {
        // A new auditor in each iteration, so nothing learnt in one run shortens the next.
        // Building it is outside the measured milliseconds behind x_bare_read, though inside the
        // iteration's own time.
        DataIntegrityAuditor auditor(company.db());
        totalMs += millisecondsOf([&] {
            // Also a check on write(): a finding here means that the generated book breaks a rule
            // the audit tests, and the timing would not be that of a clean book.
            if (!auditor.runAudit().empty()) state.SkipWithError("the clean book has findings");
        });
    }
    // Memory is measured in a further run after the loop, so that measuring it can't disturb the
    // times.
    peak = peakMebibytesOf([&] { DataIntegrityAuditor(company.db()).runAudit(); });
    reportCounters(state, totalMs / double(state.iterations()));
    state.counters["peak_MiB"] = peak;
}

// A copy of the book in a folder of its own with the posting gate of its year, so that the
// shared file stays as the other runs expect it.
class PostingCopy {
public:
    PostingCopy() {
        // SQLite creates the file but not its folder, so the folder has to exist before the copy
        // is made.
        QDir().mkpath(temp_.folders().documents);
        // Writes a compacted copy of the book as it stands. The target must not already hold data,
        // which a new temporary folder ensures.
        IntegrityCompany::instance().db().customStatement(QStringLiteral("VACUUM INTO ?"),
                                                          {QDir(temp_.folders().documents).filePath(QStringLiteral("company_1a7e0043.sqlite"))});
        // The name must match the file written above without its .sqlite ending, or another, new
        // company would be opened.
        db_ = AppDatabase::forFile(temp_.folders(), QStringLiteral("company_1a7e0043"));
        gate_ = std::make_unique<VoucherRepository>(
            *db_, FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))}, nullptr,
            [] { return yearEnd(); });
    }
    ~PostingCopy() {
        // The gate was built on *db_, so it goes first, before that database is closed.
        gate_.reset();
        db_->close();
    }

    AppDatabase& db() { return *db_; }

    // Posts one balanced voucher of two lines: cash receives 1000 + n and the sales or expense
    // ledger gives the same, so the first one moves 1,001. The count n also makes each voucher
    // number different.
    void post(bool movesStock) {
        IntegrityCompany& c = IntegrityCompany::instance();
        ++posted_;
        NewVoucher voucher{.voucherType = movesStock ? VoucherType::sales : VoucherType::journal,
                           .voucherNumber = QStringLiteral("BENCH-%1").arg(posted_),
                           .voucherDate = QDateTime(QDate(2025, 12, 20), QTime(9, 0)),
                           .lines = {VoucherLineInput{.ledgerId = c.cash, .amountMinor = 1000 + posted_, .currencyId = c.currency},
                                     VoucherLineInput{.ledgerId = movesStock ? c.sales : c.expense, .amountMinor = -(1000 + posted_),
                                                      .currencyId = c.currency, .lineOrder = 1}},
                           .operatorId = c.owner, .acknowledgeDuplicateWarning = true, .acknowledgeCreditWarning = true};
        // Only the sale carries a stock line. Its negative quantity takes stock out, as in the
        // sales of the written year.
        if (movesStock) voucher.inventoryLines = {VoucherInventoryLineInput{.stockItemId = c.item, .godownId = c.godown, .quantityMinor = -1, .rateMinor = 1000 + posted_}};
        gate_->postVoucher(voucher);
    }

private:
    TempFolders temp_;
    std::unique_ptr<AppDatabase> db_;
    // Declared after db_, on which it depends, so the default order of destruction would also
    // remove it first.
    std::unique_ptr<VoucherRepository> gate_;
    int posted_ = 0;
};

void runAfterPosting(benchmark::State& state, bool movesStock, DataIntegrityAuditor::FileCheck fileCheck) {
    PostingCopy copy;
    // One auditor serves all the iterations, unlike in the whole audit: what it keeps from the run
    // before is what these benchmarks measure.
    DataIntegrityAuditor auditor(copy.db());
    auditor.runAudit(fileCheck);  // what the open tab keeps, and the page cache, filled once
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        // The posting is set-up, so it stays out of the iteration's time; the counters leave it
        // out too, as they time the audit alone.
        state.PauseTiming();
        copy.post(movesStock);
        state.ResumeTiming();
        const double ms = millisecondsOf([&] {
            // The audit has to accept what the gate just wrote, otherwise the run is marked as
            // failed.
            if (!auditor.runAudit(fileCheck).empty()) state.SkipWithError("a posting through the gate made a finding");
        });
        totalMs += ms;
        // The slowest single audit, which a mean over ten iterations could hide.
        worstMs = std::max(worstMs, ms);
    }
    reportCounters(state, totalMs / double(state.iterations()));
    state.counters["worst_ms"] = worstMs;
    state.counters["whole_reads"] = auditor.memory().wholeReads().books;
}

using FileCheck = DataIntegrityAuditor::FileCheck;
void BM_IntegrityAudit_AfterJournal(benchmark::State& state) { runAfterPosting(state, false, FileCheck::quick); }
void BM_IntegrityAudit_AfterStockSale(benchmark::State& state) { runAfterPosting(state, true, FileCheck::quick); }
void BM_IntegrityAudit_AfterJournal_FullCheck(benchmark::State& state) { runAfterPosting(state, false, FileCheck::full); }

// SQLite's checks of the whole file on a connection of their own, beside a bare read of the file's
// bytes and raw SQLite stepping through every row the audit reads, in one run.
void runFileCheck(benchmark::State& state, double (*measure)()) {
    // The measuring functions keep their first result, so this reports a median of seven runs that
    // may have been taken by an earlier benchmark. More iterations would only repeat the same
    // number.
    for (auto _ : state) state.SetIterationTime(measure() / 1000.0);
    state.counters["integrity_check_ms"] = integrityCheckMs();
    state.counters["quick_check_ms"] = quickCheckMs();
    state.counters["file_read_ms"] = fileReadMs();
    state.counters["bare_read_ms"] = bareReadMs();
    // Calling measure() again returns the kept value. For the file bytes benchmark this ratio is
    // therefore exactly 1, and for the bare read the next one is.
    state.counters["x_file_read"] = measure() / fileReadMs();
    state.counters["x_bare_read"] = measure() / bareReadMs();
    state.counters["file_MiB"] = double(QFileInfo(IntegrityCompany::instance().filePath()).size()) / (1024.0 * 1024.0);
}

void BM_FileCheck_Integrity(benchmark::State& state) { runFileCheck(state, integrityCheckMs); }
void BM_FileCheck_Quick(benchmark::State& state) { runFileCheck(state, quickCheckMs); }
void BM_FileCheck_FileBytes(benchmark::State& state) { runFileCheck(state, fileReadMs); }
void BM_FileCheck_BareRead(benchmark::State& state) { runFileCheck(state, bareReadMs); }

// Opening the company as the gateway does (the connection, its set-up and a first read), without
// and with SQLite's check of the whole file, beside a bare read of the file's bytes.
void runOpen(benchmark::State& state, bool check) {
    // Taken before the loop, so that writing the book, should this be the first benchmark to run,
    // isn't counted as opening it.
    IntegrityCompany& company = IntegrityCompany::instance();
    const QFileInfo file(company.filePath());
    UserFolders folders;
    // Points at the folder of the shared book, whose file name without its ending is the name
    // given to forFile below. The book is only read here, so it needs no copy.
    folders.documents = file.absolutePath();
    double totalMs = 0;
    for (auto _ : state) {
        // Covers the whole visit, from opening the connection to closing it, so each iteration
        // begins with a new connection.
        totalMs += millisecondsOf([&] {
            const auto db = AppDatabase::forFile(folders, file.completeBaseName());
            // A query is part of the measure because SQLite puts off reading the file until a
            // statement needs it.
            db->customSelect(QStringLiteral("SELECT count(*) FROM operators"));
            if (check) db->customSelect(QStringLiteral("PRAGMA quick_check"));
            db->close();
        });
    }
    // Mean of the iterations, set beside a median of seven for the bare read of the file.
    const double meanMs = totalMs / double(state.iterations());
    state.counters["file_read_ms"] = fileReadMs();
    state.counters["x_file_read"] = meanMs / fileReadMs();
    state.counters["file_MiB"] = double(file.size()) / (1024.0 * 1024.0);
}

void BM_CompanyOpen_WithoutCheck(benchmark::State& state) { runOpen(state, false); }
void BM_CompanyOpen_WithQuickCheck(benchmark::State& state) { runOpen(state, true); }

// Real time rather than processor time, because waiting for the disk is part of what the user
// waits for.
BENCHMARK(BM_CompanyOpen_WithoutCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_CompanyOpen_WithQuickCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_IntegrityAudit_Whole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IntegrityAudit_AfterJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_IntegrityAudit_AfterStockSale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_IntegrityAudit_AfterJournal_FullCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// Manual time is needed here because runFileCheck sets the iteration's time itself.
BENCHMARK(BM_FileCheck_Integrity)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FileCheck_Quick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FileCheck_FileBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FileCheck_BareRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
