// Posting throughput and latency through the whole gate (role, balance, stock, period, party,
// numbering, duplicate guard, approval routing, then the write with balances, bills, stock cache,
// hash-chained audit row and outbox row), side by side with the raw SQLite ceiling: one
// transaction per voucher inserting and updating the same rows with prepared statements, on a
// copy of the same books with the same journal and sync settings (WAL, synchronous=FULL).
//
// Arguments: vouchers already in the books, and what is posted: payments without stock lines (0),
// sales with a stock line (1) or supplier invoices (purchases) with a stock line (2).
// Counters: postings per second, p50 and p99 latency in microseconds for both, and gate/raw; the
// time the first session takes to build the connection's lookup tables of a file
// (lookup_build_ms), and the first posting after the file is opened again (first_gate_posting_ms).

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/repositories/voucher_repository.h"
#include "support/temp_folders.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

// Posts the same series of vouchers through the posting gate into one company file and through
// prepared SQLite statements into a copy of it, timing each posting. makeBooks() fills the first
// file and returns the ids, which hold for both because the copy is made before either side posts.
// A running number n then picks party, item, date and voucher number on both sides, so
// gateVoucher() and RawPosting::post() must change together or the two stop doing the same work.
// The benchmark function warms up both sides, alternates them in its loop and turns the collected
// times into counters.
constexpr int kItems = 50;
constexpr int kParties = 200;
const QString kGateFile = QStringLiteral("company_0000aaaa");
const QString kRawFile = QStringLiteral("company_0000bbbb");

// Row ids of the masters. The three pickers wrap round, so any n from zero up is valid: with 200
// customers, customer(201) is the one at index 1. The lists must be filled before use, as an empty
// one would mean a remainder by zero.
struct Ids {
    std::int64_t currency = 0, bank = 0, sales = 0, purchases = 0, accountant = 0, store = 0;
    std::vector<std::int64_t> items, customers, suppliers;

    std::int64_t customer(int n) const { return customers[static_cast<std::size_t>(n) % customers.size()]; }
    std::int64_t supplier(int n) const { return suppliers[static_cast<std::size_t>(n) % suppliers.size()]; }
    std::int64_t item(int n) const { return items[static_cast<std::size_t>(n) % items.size()]; }
};

// Owns the connection and the statements prepared on it. They are finalized before the close,
// because sqlite3_close refuses to close a connection that still has open statements.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        // The synchronous setting belongs to the connection and not to the file, so it has to be
        // set at each opening; the WAL mode stays with the file.
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    }
    ~RawConnection() {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        // Kept for the destructor; callers borrow the pointer and must not finalize it.
        statements_.push_back(s);
        return s;
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    // Binds the values to the question marks from left to right, counting from 1, and runs the
    // statement once. It expects SQLITE_DONE, so it suits statements that return no rows. Pass a
    // value for each question mark: a reset keeps earlier bindings, and a short list would
    // silently reuse the previous row's value.
    void run(sqlite3_stmt* s, std::initializer_list<std::variant<std::int64_t, QByteArray>> values) {
        int i = 0;
        for (const auto& v : values) {
            ++i;
            if (const auto* n = std::get_if<std::int64_t>(&v)) {
                sqlite3_bind_int64(s, i, *n);
            } else {
                const QByteArray& t = std::get<QByteArray>(v);
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend
                // on how long the caller's bytes live.
                sqlite3_bind_text(s, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        // Without the reset the next call could not bind new values to this statement.
        sqlite3_reset(s);
    }
    std::int64_t lastId() const { return sqlite3_last_insert_rowid(db_); }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Days wrap at 360: day 0 and day 360 are both 1 January 2025 and day 359 is 26 December, so any n
// stays inside the fiscal year given to the gate.
std::int64_t dateOf(int day) { return QDateTime(QDate(2025, 1, 1).addDays(day % 360), QTime(10, 0)).toSecsSinceEpoch(); }

// A company with `vouchers` posted vouchers over a year: payments, and every fifth a sale or a
// purchase with a stock line on one of the items, written straight into the file.
Ids makeBooks(const UserFolders& folders, int vouchers) {
    // Works in two stages: the application's database creates the file and its masters, then a
    // bare connection writes the vouchers. The second stage leaves current_balance_minor and
    // current_qty_minor as they were.
    Ids ids;
    {
        auto db = AppDatabase::forFile(folders, kGateFile);
        seedDefaultChartOfAccountsIfEmpty(*db, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        ids.currency = db->currencies().selectOne()->id;
        // The group must already exist under this name, from the seed above, since the first row
        // is read without a check.
        const auto group = [&](const char* name) {
            return db->customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        auto bankGroup = LedgerGroupsCompanion::insert(QStringLiteral("Bank accounts"), LedgerNature::asset);
        bankGroup.isCashOrBank = true;
        const std::int64_t bankGroupId = db->ledgerGroups().insert(bankGroup);
        // Customers and suppliers are created bill-wise, the other ledgers are not; the voucher
        // loop below opens bills on party ledgers to match.
        const auto ledger = [&](const char* name, std::int64_t groupId, bool billWise) {
            auto holder = LedgersCompanion::insert(QString::fromUtf8(name), groupId, ids.currency);
            holder.maintainBillWise = billWise;
            return db->ledgers().insert(holder);
        };
        ids.bank = ledger("Bank", bankGroupId, false);
        for (int i = 0; i < kParties; ++i) {
            // The temporary byte array lives until the whole statement ends, so the pointer is
            // still valid inside ledger().
            ids.suppliers.push_back(ledger(QStringLiteral("Supplier %1").arg(i).toUtf8().constData(), group("Liabilities"), true));
            ids.customers.push_back(ledger(QStringLiteral("Customer %1").arg(i).toUtf8().constData(), group("Assets"), true));
        }
        ids.sales = ledger("Sales", group("Income"), false);
        ids.purchases = ledger("Purchases", group("Expenses"), false);
        auto op = OperatorsCompanion::insert(QStringLiteral("Accountant"), QStringLiteral("h"), QStringLiteral("s"));
        op.role = OperatorRole::accountant;
        ids.accountant = db->operators().insert(op);
        const std::int64_t unit = db->units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        ids.store = db->godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
        for (int i = 0; i < kItems; ++i) ids.items.push_back(db->stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit)));
        // Closed before the bare connection opens the same file; the ids are plain numbers and
        // outlive it.
        db->close();
    }

    RawConnection raw(QDir(folders.documents).filePath(kGateFile + QStringLiteral(".sqlite")));
    // A single transaction for all vouchers: with synchronous=FULL, a commit for each would sync
    // the disk up to a million times.
    raw.exec("BEGIN");
    sqlite3_stmt* voucher = raw.prepare("INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, posted_at, "
                                        "party_ledger_id) VALUES (?, ?, ?, ?, 'posted', ?, ?)");
    sqlite3_stmt* entry = raw.prepare("INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* stock = raw.prepare("INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, "
                                      "rate_minor, amount_minor) VALUES (?, ?, ?, ?, 100, ?)");
    // Each item starts the year with plenty of stock, so sales never fall short.
    for (const std::int64_t item : ids.items) {
        raw.run(voucher, {newSyncUuid().toUtf8(), QByteArray("purchase"), QByteArray("OPENING-") + QByteArray::number(item),
                          QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toSecsSinceEpoch(), dateOf(0), ids.supplier(0)});
        const std::int64_t id = raw.lastId();
        // The two lines cancel out, and their size fits the stock line: a quantity of 1,000,000 at
        // rate 100 makes 100,000,000. No bill is opened for these vouchers.
        raw.run(entry, {id, ids.purchases, std::int64_t{100000000}, ids.currency});
        raw.run(entry, {id, ids.supplier(0), std::int64_t{-100000000}, ids.currency});
        raw.run(stock, {id, item, ids.store, std::int64_t{1000000}, std::int64_t{100000000}});
    }
    sqlite3_stmt* bill = raw.prepare("INSERT INTO bill_references (ledger_id, voucher_id, bill_reference, bill_date, original_amount_minor) "
                                     "VALUES (?, ?, ?, ?, ?)");
    // The fixed seed repeats the same amounts from run to run with the same standard library; the
    // sync UUIDs are made anew.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int64_t> amounts(100, 500000);
    for (int i = 1; i <= vouchers; ++i) {
        const std::int64_t amount = amounts(random);
        // Of ten vouchers in a row eight are payments, one is a sale and one a purchase: i = 5 is
        // a sale, i = 10 a purchase.
        const bool stockMove = i % 5 == 0;
        const bool purchase = stockMove && i % 10 == 0;
        const QByteArray type = !stockMove ? "payment" : (purchase ? "purchase" : "sales");
        // Debits are positive and credits negative. Payments debit a supplier and sales a
        // customer, while a purchase credits the supplier, so for i = 10 the party is on the
        // credit side and its bill amount is negative.
        const std::int64_t debit = !stockMove ? ids.supplier(i) : (purchase ? ids.purchases : ids.customer(i));
        const std::int64_t credit = !stockMove ? ids.bank : (purchase ? ids.supplier(i) : ids.sales);
        const bool debitIsParty = !stockMove || !purchase;
        // The prefix OLD- keeps these numbers apart from the PAYMENT-, SALES- and PURCHASE-
        // numbers posted later, which also count from 1.
        raw.run(voucher, {newSyncUuid().toUtf8(), type, QByteArray("OLD-") + QByteArray::number(i), dateOf(i), dateOf(i),
                          debitIsParty ? debit : credit});
        const std::int64_t id = raw.lastId();
        raw.run(entry, {id, debit, amount, ids.currency});
        raw.run(entry, {id, credit, -amount, ids.currency});
        // The party's line opens a bill, as posting does on a bill-wise ledger.
        raw.run(bill, {debitIsParty ? debit : credit, id, QByteArray("OLD-") + QByteArray::number(i), dateOf(i), debitIsParty ? amount : -amount});
        if (stockMove) {
            const std::int64_t quantity = purchase ? 100 : -1;
            // Dividing by 10 spreads the movements over all 50 items: i = 5 takes item 0, i = 10
            // and i = 15 take item 1. As i is a multiple of 5 here, using it directly would reach
            // just 10 of them. The line's amount follows its fixed rate of 100, not the voucher's
            // amount.
            raw.run(stock, {id, ids.item(i / 10), ids.store, quantity, std::abs(quantity) * 100});
        }
    }
    raw.exec("COMMIT");
    return ids;
}

// The values are the second benchmark argument, cast without a check, so they must stay in step
// with the argument list at the end.
enum class Kind { payment = 0, sale = 1, purchase = 2 };

// The bare counterpart of the gate: it writes the rows of a posting and checks none of the
// business rules. Its statements are prepared once in the constructor, so post() pays for running
// them, not for parsing SQL.
class RawPosting {
public:
    RawPosting(const QString& path, const Ids& ids) : raw_(path), ids_(ids) {
        voucher_ = raw_.prepare("INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, narration, status, posted_at, "
                                "party_ledger_id, vat_detail_recorded) VALUES (?, ?, ?, ?, NULL, 'posted', ?, ?, 0)");
        // The first voucher of a type inserts its sequence row; later ones run into the conflict
        // on voucher_type and just move next_number on.
        sequence_ = raw_.prepare("INSERT INTO voucher_number_sequences (voucher_type, prefix, next_number, reset_policy) "
                                 "VALUES (?, ?, ?, 'none') ON CONFLICT (voucher_type) DO UPDATE SET next_number = excluded.next_number");
        entry_ = raw_.prepare("INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, exchange_rate_snapshot, "
                              "line_order) VALUES (?, ?, ?, ?, 1.0, 0)");
        balance_ = raw_.prepare("UPDATE ledgers SET current_balance_minor = current_balance_minor + ? WHERE id = ?");
        bill_ = raw_.prepare("INSERT INTO bill_references (ledger_id, voucher_id, bill_reference, bill_date, original_amount_minor) "
                             "VALUES (?, ?, ?, ?, ?)");
        stock_ = raw_.prepare("INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, rate_minor, "
                              "amount_minor) VALUES (?, ?, ?, ?, ?, ?)");
        cache_ = raw_.prepare("UPDATE stock_items SET current_qty_minor = current_qty_minor + ? WHERE id = ?");
        audit_ = raw_.prepare("INSERT INTO audit_compliance_log (operator_id, entity_type, entity_id, action, canonical_snapshot_json, "
                              "original_state_hash, previous_entry_hash, occurred_at) VALUES (?, 'voucher', ?, 'post', ?, ?, ?, ?)");
        outbox_ = raw_.prepare("INSERT INTO delta_sync_queue (entity_table, entity_sync_uuid, operation, payload_json) "
                               "VALUES ('vouchers', ?, 'insert', ?)");
    }

    // Writes one voucher in its own transaction, so each call bears the full cost of a commit. A
    // payment with n = 7 becomes PAYMENT-7, sets the next number to 8, adds the amount to the
    // supplier at index 7 and takes it from the bank.
    void post(int n, Kind kind, std::int64_t amount, std::int64_t date) {
        const QByteArray uuid = newSyncUuid().toUtf8();
        const QByteArray type = kind == Kind::sale ? "sales" : (kind == Kind::purchase ? "purchase" : "payment");
        const QByteArray prefix = kind == Kind::sale ? "SALES-" : (kind == Kind::purchase ? "PURCHASE-" : "PAYMENT-");
        const QByteArray number = prefix + QByteArray::number(n);
        const std::int64_t party = kind == Kind::sale ? ids_.customer(n) : ids_.supplier(n);
        const std::int64_t other = kind == Kind::sale ? ids_.sales : (kind == Kind::purchase ? ids_.purchases : ids_.bank);
        // A purchase credits the supplier; the others debit the party.
        const std::int64_t partyAmount = kind == Kind::purchase ? -amount : amount;
        raw_.exec("BEGIN IMMEDIATE");
        raw_.run(voucher_, {uuid, type, number, date, date, party});
        // Read straight after the voucher insert, because the entry inserts below change the last
        // row id.
        const std::int64_t id = raw_.lastId();
        raw_.run(sequence_, {type, prefix, std::int64_t{n + 1}});
        raw_.run(entry_, {id, party, partyAmount, ids_.currency});
        raw_.run(entry_, {id, other, -partyAmount, ids_.currency});
        raw_.run(balance_, {partyAmount, party});
        raw_.run(balance_, {-partyAmount, other});
        raw_.run(bill_, {party, id, number, date, partyAmount});
        if (kind != Kind::payment) {
            const std::int64_t item = ids_.item(n);
            // The quantity is a single unit, out for a sale and in for a purchase, so rate and
            // line amount are the same figure.
            raw_.run(stock_, {id, item, ids_.store, kind == Kind::sale ? std::int64_t{-1} : std::int64_t{1}, amount, amount});
            raw_.run(cache_, {kind == Kind::sale ? std::int64_t{-1} : std::int64_t{1}, item});
        }
        // Nothing is hashed on this side. Both hash columns receive the same 67 characters, so the
        // audit row costs its write but no chaining, and that work shows up in the gate's time
        // alone.
        const QByteArray hash = "v2:" + QByteArray(64, 'a');
        raw_.run(audit_, {ids_.accountant, id, QByteArray("{\"voucherNumber\":\"") + number + "\"}", hash, hash, date});
        raw_.run(outbox_, {uuid, QByteArray("{\"id\":") + QByteArray::number(id) + "}"});
        raw_.exec("COMMIT");
    }

private:
    // Owns the statements that the pointers below refer to; they are valid as long as this member
    // lives.
    RawConnection raw_;
    Ids ids_;
    sqlite3_stmt *voucher_, *sequence_, *entry_, *balance_, *bill_, *stock_, *cache_, *audit_, *outbox_;
};

// Builds the gate's input for the same n that post() takes, with matching ledgers, signs, stock
// movement and voucher number. Lines carry signed amounts that add up to zero.
NewVoucher gateVoucher(const Ids& ids, int n, Kind kind, std::int64_t amount) {
    const auto line = [&](std::int64_t ledger, std::int64_t value) {
        return VoucherLineInput{.ledgerId = ledger, .amountMinor = value, .currencyId = ids.currency};
    };
    // The acknowledgements are given in advance, as nobody can answer a warning in the middle of
    // the loop.
    NewVoucher v{.voucherDate = QDateTime::fromSecsSinceEpoch(dateOf(n)),
                 .operatorId = ids.accountant,
                 .acknowledgeDuplicateWarning = true,
                 .acknowledgeCreditWarning = true,
                 .acknowledgeDuplicateInvoiceWarning = true};
    switch (kind) {
    case Kind::sale:
        v.voucherType = VoucherType::sales;
        v.voucherNumber = QStringLiteral("SALES-%1").arg(n);
        v.lines = {line(ids.customer(n), amount), line(ids.sales, -amount)};
        // Stock leaves with a negative quantity and arrives with a positive one in the purchase
        // below.
        v.inventoryLines = {
            VoucherInventoryLineInput{.stockItemId = ids.item(n), .godownId = ids.store, .quantityMinor = -1, .rateMinor = amount}};
        break;
    case Kind::purchase:
        v.voucherType = VoucherType::purchase;
        v.voucherNumber = QStringLiteral("PURCHASE-%1").arg(n);
        v.lines = {line(ids.purchases, amount), line(ids.supplier(n), -amount)};
        v.inventoryLines = {
            VoucherInventoryLineInput{.stockItemId = ids.item(n), .godownId = ids.store, .quantityMinor = 1, .rateMinor = amount}};
        break;
    case Kind::payment:
        v.voucherType = VoucherType::payment;
        v.voucherNumber = QStringLiteral("PAYMENT-%1").arg(n);
        v.lines = {line(ids.supplier(n), amount), line(ids.bank, -amount)};
        break;
    }
    return v;
}

// Takes a copy, since sorting must not disturb the caller's order. The position is cut down to a
// whole index: of 1000 values, 0.99 gives 989.01 and so index 989, and 0.50 gives index 499. The
// list must not be empty, or size() - 1 would wrap round.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Runs once for each pair of arguments on fresh temporary books. Building them, copying the file
// and the warm-up postings stay out of the reported time, as the loop supplies its own.
void BM_PostingGateVersusRawSqlite(benchmark::State& state) {
    const int books = static_cast<int>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    TempFolders temp;
    const UserFolders& folders = temp.folders();
    const Ids ids = makeBooks(folders, books);
    // makeBooks() has closed its connections by now. Closing the last one moves the write-ahead
    // log into the main file, so copying that single file takes all the vouchers along.
    QFile::copy(QDir(folders.documents).filePath(kGateFile + QStringLiteral(".sqlite")),
                QDir(folders.documents).filePath(kRawFile + QStringLiteral(".sqlite")));
    const FiscalPeriod year{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))};
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

    std::mt19937 random(11);
    std::uniform_int_distribution<std::int64_t> amounts(100, 500000);
    int n = 0;
    // A first session on the file builds the lookup tables kept beside it: a one-off per file,
    // reported on its own.
    double lookupBuildMs = 0;
    {
        auto db = AppDatabase::forFile(folders, kGateFile);
        // makeBooks() wrote stock lines without touching the stored quantities, so they are
        // refreshed before the gate posts stock. Payments move none and skip it. The bare copy
        // needs no refresh, as its updates just add to whatever is stored.
        if (kind != Kind::payment) StockQuantityCache::refresh(*db, std::set<std::int64_t>(ids.items.begin(), ids.items.end()));
        VoucherRepository gate(*db, year);
        const auto start = Clock::now();
        gate.postVoucher(gateVoucher(ids, ++n, kind, amounts(random)));
        // The span covers the whole first posting, not the table building by itself.
        lookupBuildMs = msSince(start);
        db->close();
    }
    // The file opened again, as the next morning: its first posting.
    auto db = AppDatabase::forFile(folders, kGateFile);
    // A trivial query gets the opening of the file done before the clock starts.
    db->customSelect(QStringLiteral("SELECT 1"));
    VoucherRepository gate(*db, year);
    RawPosting raw(QDir(folders.documents).filePath(kRawFile + QStringLiteral(".sqlite")), ids);
    // Catches up with the posting of the first session: n is still 1, so both files hold the same
    // voucher numbers before the next one.
    raw.post(n, kind, amounts(random), dateOf(n));
    const auto first = Clock::now();
    gate.postVoucher(gateVoucher(ids, ++n, kind, amounts(random)));
    const double firstPostingMs = msSince(first);
    raw.post(n, kind, amounts(random), dateOf(n));

    std::vector<double> gateMicros;
    std::vector<double> rawMicros;
    for (auto _ : state) {
        ++n;
        const std::int64_t amount = amounts(random);
        // Built before the clock starts, so the gate's time is the posting alone. Both sides get
        // the same amount and date.
        const NewVoucher voucher = gateVoucher(ids, n, kind, amount);
        const std::int64_t date = dateOf(n);
        const auto t0 = Clock::now();
        gate.postVoucher(voucher);
        // One reading ends the gate's span and starts the bare one, so nothing may be put between
        // these two postings.
        const auto t1 = Clock::now();
        raw.post(n, kind, amount, date);
        const auto t2 = Clock::now();
        const double gateSeconds = std::chrono::duration<double>(t1 - t0).count();
        gateMicros.push_back(gateSeconds * 1e6);
        rawMicros.push_back(std::chrono::duration<double>(t2 - t1).count() * 1e6);
        // The benchmark's own time column is the gate's time; the bare posting appears in the
        // counters alone.
        state.SetIterationTime(gateSeconds);
    }
    double gateTotal = 0, rawTotal = 0;
    for (double v : gateMicros) gateTotal += v;
    for (double v : rawMicros) rawTotal += v;
    const double count = static_cast<double>(gateMicros.size());
    // The sums are in microseconds: 1000 postings in 2,000,000 are 500 per second.
    state.counters["gate_per_s"] = count / (gateTotal / 1e6);
    state.counters["raw_per_s"] = count / (rawTotal / 1e6);
    // Both sides make the same number of postings, so the ratio of speeds is the inverse ratio of
    // total times: 0.5 s bare against 2 s through the gate gives 0.25.
    state.counters["gate_over_raw"] = rawTotal / gateTotal;
    state.counters["gate_p50_us"] = percentile(gateMicros, 0.50);
    state.counters["gate_p99_us"] = percentile(gateMicros, 0.99);
    state.counters["raw_p50_us"] = percentile(rawMicros, 0.50);
    state.counters["raw_p99_us"] = percentile(rawMicros, 0.99);
    state.counters["first_gate_posting_ms"] = firstPostingMs;
    state.counters["lookup_build_ms"] = lookupBuildMs;
}

}  // namespace

// Manual time is what makes the framework use the value set in the loop. The 1000 iterations are
// also the sample size of the percentiles, leaving ten values above the p99 position.
BENCHMARK(BM_PostingGateVersusRawSqlite)
    ->ArgNames({"books", "kind"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
