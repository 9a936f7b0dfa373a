// Every report query on a make-believe company of one year: 100,000 vouchers carrying about a
// million ledger lines (sales and purchases with several item lines and their VAT, receipts and
// payments settling several bills, journals, contras, notes, reference vouchers without lines, a
// few drafts, cancellations and reversals), some 300 ledgers, 20 cost centres, and 100,000 stock
// lines of 1,000 items at 5 locations. The file is written once with a fixed seed and kept in
// KELVARO_BENCH_DATA (default: the system's temporary folder) for later runs.
//
// Each query is timed warm (repeated on one open connection) and cold (the first query of a new
// connection), and its peak memory above the resident set before it is reported. Beside them, in
// the same run, bare SQLite loops over the same file give the floors the figures are compared
// with: one ledger's lines in date order, a full read of every line, the ledgers table, the stock
// lines in date order and the newest vouchers.

#include "data/insights/insights_engine.h"
#include "data/repositories/reports_repository.h"

#include "core/platform/user_folders.h"
#include "data/db/app_database.h"
#include "support/measure.h"
#include "support/raw_statement.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kVouchers = 100'000;
constexpr int kItems = 1'000;
constexpr int kGodowns = 5;
constexpr int kCustomers = 150;
constexpr int kSuppliers = 80;
constexpr int kSalesLedgers = 10;
constexpr int kExpenseLedgers = 40;
constexpr int kBanks = 8;
constexpr int kCostCentres = 20;
constexpr int kHeldRequests = 300;
const QString kFileName = QStringLiteral("company_27b3e001");

// The median of a few runs, for the floors the queries are compared with.
double medianMilliseconds(const std::function<void()>& job, int runs = 7) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(millisecondsOf(job));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

class ReportsCompany {
public:
    static ReportsCompany& instance() {
        static ReportsCompany company;
        return company;
    }

    AppDatabase& db() { return *db_; }
    const QString& filePath() const { return path_; }
    // A new connection to the same file, with SQLite's page cache empty.
    std::unique_ptr<AppDatabase> openAnother() const { return AppDatabase::forFile(folders_, kFileName); }
    std::int64_t busiestLedger() const { return busiestLedger_; }
    std::int64_t customer() const { return customer_; }
    std::int64_t someVoucher() const { return someVoucher_; }
    std::int64_t voucherCount() const { return vouchers_; }
    std::int64_t entryCount() const { return entries_; }
    std::int64_t stockLineCount() const { return stockLines_; }

private:
    ReportsCompany() {
        QString root = qEnvironmentVariable("KELVARO_BENCH_DATA");
        if (root.isEmpty()) root = QDir::temp().filePath(QStringLiteral("kelvaro-bench"));
        folders_ = UserFolders::underRoot(root);
        for (const QString& folder : {folders_.documents, folders_.applicationSupport, folders_.temporary}) QDir().mkpath(folder);
        db_ = AppDatabase::forFile(folders_, kFileName);
        path_ = db_->filePath();
        if (!isComplete()) {
            db_->close();
            QFile::remove(path_);
            db_ = AppDatabase::forFile(folders_, kFileName);
            write();
        }
        const auto count = [this](const char* sql) { return db_->customSelect(QString::fromLatin1(sql)).front().at(0).integer(); };
        vouchers_ = count("SELECT count(*) FROM vouchers");
        entries_ = count("SELECT count(*) FROM voucher_entries");
        stockLines_ = count("SELECT count(*) FROM voucher_inventory_lines");
        busiestLedger_ = count("SELECT ledger_id FROM voucher_entries GROUP BY ledger_id ORDER BY count(*) DESC LIMIT 1");
        customer_ = count("SELECT id FROM ledgers WHERE name = 'Customer 75'");
        someVoucher_ = count("SELECT id FROM vouchers WHERE voucher_type = 'sales' ORDER BY id LIMIT 1 OFFSET 20000");
    }

    // A file left by an earlier run is used when its last write, the held requests, is there.
    bool isComplete() {
        return db_->customSelect(QStringLiteral("SELECT count(*) FROM approval_requests")).front().at(0).integer() == kHeldRequests;
    }

    void write() {
        AppDatabase& db = *db_;
        std::mt19937_64 random(27);
        const auto pick = [&random](std::int64_t count) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count)); };

        // Masters through the table layer; the year's books through raw statements.
        const auto currency = db.currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        const auto group = [&](const char* name, LedgerNature nature, std::optional<std::int64_t> parent, bool current = false,
                               bool cashOrBank = false) {
            auto holder = LedgerGroupsCompanion::insert(QString::fromLatin1(name), nature);
            holder.parentGroupId = parent;
            holder.isCurrent = current;
            holder.isCashOrBank = cashOrBank;
            return db.ledgerGroups().insert(holder);
        };
        const auto assets = group("Assets", LedgerNature::asset, std::nullopt);
        const auto liabilities = group("Liabilities", LedgerNature::liability, std::nullopt);
        const auto income = group("Income", LedgerNature::income, std::nullopt);
        const auto expenses = group("Expenses", LedgerNature::expense, std::nullopt);
        const auto equity = group("Equity", LedgerNature::equity, std::nullopt);
        const auto currentAssets = group("Current assets", LedgerNature::asset, assets, true);
        const auto cashGroup = group("Cash in hand", LedgerNature::asset, currentAssets, false, true);
        const auto bankGroup = group("Bank accounts", LedgerNature::asset, currentAssets, false, true);
        const auto debtors = group("Sundry debtors", LedgerNature::asset, currentAssets);
        const auto fixedAssets = group("Fixed assets", LedgerNature::asset, assets);
        const auto currentLiabilities = group("Current liabilities", LedgerNature::liability, liabilities, true);
        const auto creditors = group("Sundry creditors", LedgerNature::liability, currentLiabilities);
        const auto duties = group("Duties and taxes", LedgerNature::liability, currentLiabilities);
        const auto salesGroup = group("Sales accounts", LedgerNature::income, income);
        const auto direct = group("Direct expenses", LedgerNature::expense, expenses);
        const auto indirect = group("Indirect expenses", LedgerNature::expense, expenses);

        const auto ledger = [&](const QString& name, std::int64_t groupId, std::int64_t opening = 0,
                                std::optional<std::int64_t> taxLedger = std::nullopt) {
            auto holder = LedgersCompanion::insert(name, groupId, currency);
            holder.openingBalanceMinor = BigInt(opening);
            holder.taxLedgerId = taxLedger;
            return db.ledgers().insert(holder);
        };
        const auto vatOutput = ledger(QStringLiteral("VAT output"), duties);
        const auto vatInput = ledger(QStringLiteral("VAT input"), duties);
        std::vector<std::int64_t> cash{ledger(QStringLiteral("Cash"), cashGroup, 5'000'000), ledger(QStringLiteral("Petty cash"), cashGroup, 100'000)};
        std::vector<std::int64_t> banks;
        for (int i = 0; i < kBanks; ++i) banks.push_back(ledger(QStringLiteral("Bank %1").arg(i), bankGroup, 20'000'000));
        std::vector<std::int64_t> customers, suppliers, salesLedgers, expenseLedgers, fixed;
        for (int i = 0; i < kCustomers; ++i) customers.push_back(ledger(QStringLiteral("Customer %1").arg(i), debtors, pick(500'000)));
        for (int i = 0; i < kSuppliers; ++i) suppliers.push_back(ledger(QStringLiteral("Supplier %1").arg(i), creditors, -pick(500'000)));
        for (int i = 0; i < kSalesLedgers; ++i) salesLedgers.push_back(ledger(QStringLiteral("Sales %1").arg(i), salesGroup, 0, vatOutput));
        for (int i = 0; i < kExpenseLedgers; ++i) {
            expenseLedgers.push_back(ledger(QStringLiteral("Expense %1").arg(i), i < 10 ? direct : indirect, 0, vatInput));
        }
        for (int i = 0; i < 8; ++i) fixed.push_back(ledger(QStringLiteral("Fixed asset %1").arg(i), fixedAssets, 3'000'000));
        ledger(QStringLiteral("Capital"), equity, -200'000'000);
        std::vector<std::int64_t> allLedgers;
        for (const auto* list : {&cash, &banks, &customers, &suppliers, &salesLedgers, &expenseLedgers, &fixed}) {
            allLedgers.insert(allLedgers.end(), list->begin(), list->end());
        }
        std::vector<std::int64_t> centres;
        for (int i = 0; i < kCostCentres; ++i) centres.push_back(db.costCentres().insert(CostCentresCompanion::insert(QStringLiteral("Centre %1").arg(i))));
        const auto unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        std::vector<std::int64_t> godowns, items;
        for (int g = 0; g < kGodowns; ++g) godowns.push_back(db.godowns().insert(GodownsCompanion::insert(QStringLiteral("Store %1").arg(g))));
        for (int i = 0; i < kItems; ++i) {
            auto holder = StockItemsCompanion::insert(QStringLiteral("Item %1").arg(i), unit);
            holder.costingMethod = i % 5 == 0 ? CostingMethod::weightedAverage : CostingMethod::fifo;
            holder.openingQtyMinor = BigInt(50 + pick(100));
            holder.openingValueMinor = BigInt(50'000 + pick(500'000));
            holder.openingGodownId = godowns[static_cast<std::size_t>(i % kGodowns)];
            holder.maintainBatches = i % 10 == 3;
            items.push_back(db.stockItems().insert(holder));
        }
        auto operatorHolder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("hash"), QStringLiteral("salt"));
        operatorHolder.role = OperatorRole::owner;
        const auto owner = db.operators().insert(operatorHolder);
        db.close();

        sqlite3* raw = nullptr;
        sqlite3_open(path_.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, narration, status, "
                                      "reversal_of_voucher_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
            RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order, cost_centre_id) "
                                    "VALUES (?, ?, ?, ?, ?, ?)");
            RawStatement stock(raw, "INSERT INTO voucher_inventory_lines (voucher_id, stock_item_id, godown_id, quantity_minor, rate_minor, "
                                    "amount_minor, batch_number, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            RawStatement carried(raw, "INSERT INTO brought_forward_bank_items (voucher_id, ledger_id, amount_minor) VALUES (?, ?, ?)");
            RawStatement held(raw, "INSERT INTO approval_requests (voucher_type, voucher_number, canonical_payload_json, magnitude_minor, "
                                   "requested_by_operator_id, required_tier_count, status, created_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)");

            const sqlite3_int64 start = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
            const sqlite3_int64 step = 365LL * 86400 / kVouchers;
            const auto any = [&](const std::vector<std::int64_t>& list) {
                return static_cast<sqlite3_int64>(list[static_cast<std::size_t>(pick(static_cast<std::int64_t>(list.size())))]);
            };
            std::vector<sqlite3_int64> earlierSales;
            for (int n = 0; n < kVouchers; ++n) {
                // Mostly written in date order, some a few days late.
                const sqlite3_int64 date = start + n * step - (pick(10) == 0 ? pick(4 * 86400) : 0);
                const int roll = static_cast<int>(pick(100));
                const int statusRoll = static_cast<int>(pick(100));
                const char* status = statusRoll < 97 ? "posted" : statusRoll < 99 ? "draft" : "cancelled";
                const char* type = roll < 38 ? "sales" : roll < 60 ? "purchase" : roll < 72 ? "receipt" : roll < 84 ? "payment"
                                 : roll < 92 ? "journal" : roll < 95 ? "contra" : roll < 97 ? "creditNote" : roll < 98 ? "debitNote"
                                 : roll < 99 ? "salesOrder" : "deliveryNote";
                const std::string kind(type);
                const bool isReversal = kind == "sales" && !earlierSales.empty() && pick(200) == 0;
                const QByteArray number = QStringLiteral("%1-%2").arg(QString::fromLatin1(type).toUpper()).arg(n).toUtf8();
                const std::optional<QByteArray> narration =
                    pick(3) == 0 ? std::optional<QByteArray>("Goods as per order") : std::nullopt;
                std::optional<sqlite3_int64> reversed;
                if (isReversal) reversed = earlierSales[static_cast<std::size_t>(pick(static_cast<std::int64_t>(earlierSales.size())))];
                const sqlite3_int64 id = voucher.run(raw, newSyncUuid().toUtf8(), QByteArray(type), number, date, narration, QByteArray(status), reversed);
                if (kind == "sales" && std::string(status) == "posted" && !isReversal) earlierSales.push_back(id);

                sqlite3_int64 order = 0;
                const auto line = [&](sqlite3_int64 ledgerId, sqlite3_int64 amount, bool tagged = false) {
                    std::optional<sqlite3_int64> centre;
                    if (tagged && pick(10) < 3) centre = any(centres);
                    entry.run(raw, id, ledgerId, isReversal ? -amount : amount, static_cast<sqlite3_int64>(currency), order++, centre);
                };
                const bool isTrade = kind == "sales" || kind == "purchase" || kind == "creditNote" || kind == "debitNote";
                if (isTrade) {
                    const bool hasStock = (kind == "sales" && pick(100) < 15) || (kind == "purchase" && pick(100) < 28);
                    const int itemLines = 2 + static_cast<int>(pick(15));
                    const bool withCustomer = kind == "sales" || kind == "creditNote";
                    const sqlite3_int64 party = withCustomer ? any(customers) : any(suppliers);
                    sqlite3_int64 net = 0;
                    const int sign = kind == "sales" || kind == "debitNote" ? -1 : 1;  // the item side's sign
                    for (int l = 0; l < itemLines; ++l) {
                        const sqlite3_int64 quantity = 1 + pick(kind == "sales" ? 30 : 40);
                        const sqlite3_int64 rate = 1'000 + pick(50'000);
                        const sqlite3_int64 amount = quantity * rate;
                        net += amount;
                        line(withCustomer ? any(salesLedgers) : any(expenseLedgers), sign * amount, true);
                        if (hasStock) {
                            const std::size_t itemIndex = static_cast<std::size_t>(pick(kItems));
                            const bool batched = itemIndex % 10 == 3 && kind == "purchase";
                            std::optional<QByteArray> batch;
                            std::optional<sqlite3_int64> expiry;
                            if (batched) {
                                batch = QByteArray("LOT-") + QByteArray::number(n);
                                expiry = date + (30 + pick(400)) * 86400;
                            }
                            stock.run(raw, id, static_cast<sqlite3_int64>(items[itemIndex]), any(godowns), kind == "sales" ? -quantity : quantity,
                                      rate, amount, batch, expiry);
                        }
                    }
                    const sqlite3_int64 vat = net * 15 / 100;
                    line(withCustomer ? vatOutput : vatInput, sign * vat);
                    line(party, -sign * (net + vat));
                } else if (kind == "receipt" || kind == "payment") {
                    const int sign = kind == "receipt" ? 1 : -1;
                    std::vector<sqlite3_int64> bills(static_cast<std::size_t>(1 + pick(17)));
                    sqlite3_int64 total = 0;
                    for (sqlite3_int64& amount : bills) total += amount = 10'000 + pick(2'000'000);
                    line(pick(4) == 0 ? any(cash) : any(banks), sign * total);
                    for (const sqlite3_int64 amount : bills) {
                        const sqlite3_int64 counterpart =
                            kind == "receipt" ? any(customers) : (pick(3) == 0 ? any(expenseLedgers) : any(suppliers));
                        line(counterpart, -sign * amount, kind == "payment");
                    }
                } else if (kind == "journal") {
                    if (pick(400) == 0) {
                        carried.run(raw, id, any(banks), -(10'000 + pick(1'000'000)));
                        continue;
                    }
                    const int lines = 2 + static_cast<int>(pick(17));
                    sqlite3_int64 sum = 0;
                    for (int l = 0; l + 1 < lines; ++l) {
                        const sqlite3_int64 amount = (pick(2) == 0 ? 1 : -1) * (1'000 + pick(1'000'000));
                        sum += amount;
                        line(any(allLedgers), amount, true);
                    }
                    line(any(allLedgers), -sum);
                } else if (kind == "contra") {
                    const sqlite3_int64 amount = 100'000 + pick(5'000'000);
                    line(any(banks), amount);
                    line(any(cash), -amount);
                }
            }
            for (int r = 0; r < kHeldRequests; ++r) {
                const sqlite3_int64 date = start + pick(365) * 86400;
                QJsonObject payload;
                payload.insert(QStringLiteral("voucherDate"), QDateTime::fromSecsSinceEpoch(date).toString(Qt::ISODateWithMs));
                const QByteArray json = QJsonDocument(payload).toJson(QJsonDocument::Compact);
                held.run(raw, QByteArray(r % 3 == 0 ? "payment" : "purchase"), QStringLiteral("HELD-%1").arg(r).toUtf8(), json,
                         10'000 + pick(50'000'000), static_cast<sqlite3_int64>(owner), QByteArray(r % 2 == 0 ? "pending" : "approved"),
                         date + 3600);
            }
        }
        // Running balances as the posting engine keeps them.
        sqlite3_exec(raw,
                     "UPDATE ledgers SET current_balance_minor = opening_balance_minor + COALESCE((SELECT SUM(e.amount_minor) "
                     "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ledgers.id AND v.status = 'posted'), 0)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db_ = AppDatabase::forFile(folders_, kFileName);
    }

    UserFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    QString path_;
    std::int64_t busiestLedger_ = 0, customer_ = 0, someVoucher_ = 0;
    std::int64_t vouchers_ = 0, entries_ = 0, stockLines_ = 0;
};

// The bare floors, measured once in this run over the same file.
struct Floors {
    double allLinesMs = 0;      // every line's amount, in stored order
    double ledgerLinesMs = 0;   // the busiest ledger's lines joined to their vouchers, in date order
    double ledgersTableMs = 0;  // every ledger's balance
    double stockLinesMs = 0;    // every posted stock line in date order
    double recentVouchersMs = 0;  // the 20 newest posted vouchers

    static const Floors& instance() {
        static const Floors floors = measure();
        return floors;
    }

private:
    static Floors measure() {
        ReportsCompany& company = ReportsCompany::instance();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(company.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        // The page cache the program gives its own connections.
        sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const auto stepAll = [raw](const char* sql, std::optional<sqlite3_int64> value = std::nullopt) {
            return [raw, sql, value] {
                RawStatement statement(raw, sql);
                if (value) sqlite3_bind_int64(statement.get(), 1, *value);
                sqlite3_int64 sum = 0;
                while (sqlite3_step(statement.get()) == SQLITE_ROW) sum += sqlite3_column_int64(statement.get(), 1);
                benchmark::DoNotOptimize(sum);
            };
        };
        Floors floors;
        floors.allLinesMs = medianMilliseconds(stepAll("SELECT voucher_id, amount_minor FROM voucher_entries"));
        floors.ledgerLinesMs = medianMilliseconds(
            stepAll("SELECT v.voucher_date, e.amount_minor FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                    "WHERE e.ledger_id = ? AND v.status = 'posted' ORDER BY v.voucher_date",
                    company.busiestLedger()));
        floors.ledgersTableMs = medianMilliseconds(stepAll("SELECT id, current_balance_minor FROM ledgers"));
        floors.stockLinesMs = medianMilliseconds(stepAll(
            "SELECT l.id, l.quantity_minor, l.rate_minor, v.voucher_date FROM voucher_inventory_lines l CROSS JOIN vouchers v "
            "ON v.id = l.voucher_id WHERE v.status = 'posted' ORDER BY v.voucher_date, l.id"));
        floors.recentVouchersMs = medianMilliseconds(
            stepAll("SELECT id, voucher_date FROM vouchers WHERE status = 'posted' ORDER BY voucher_date DESC LIMIT 20"));
        sqlite3_close(raw);
        return floors;
    }
};

enum class Floor { allLines, ledgerLines, ledgersTable, stockLines, recentVouchers };

double floorMs(Floor floor) {
    const Floors& floors = Floors::instance();
    switch (floor) {
    case Floor::allLines: return floors.allLinesMs;
    case Floor::ledgerLines: return floors.ledgerLinesMs;
    case Floor::ledgersTable: return floors.ledgersTableMs;
    case Floor::stockLines: return floors.stockLinesMs;
    case Floor::recentVouchers: return floors.recentVouchersMs;
    }
    return 1;
}

using Query = std::function<void(ReportsRepository&)>;

// "Now" for the dashboard's months and the stock ages: the last day of the make-believe year.
QDateTime yearEnd() { return QDateTime(QDate(2025, 12, 31), QTime(18, 0)); }

void reportCounters(benchmark::State& state, double meanMs, Floor floor, double peakMiB) {
    ReportsCompany& company = ReportsCompany::instance();
    state.counters["floor_ms"] = floorMs(floor);
    state.counters["x_floor"] = meanMs / floorMs(floor);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["vouchers"] = static_cast<double>(company.voucherCount());
    state.counters["entries"] = static_cast<double>(company.entryCount());
    state.counters["stock_lines"] = static_cast<double>(company.stockLineCount());
}

void runWarm(benchmark::State& state, const Query& query, Floor floor) {
    ReportsCompany& company = ReportsCompany::instance();
    ReportsRepository reports(company.db(), yearEnd);
    query(reports);  // the page cache filled once
    double totalMs = 0;
    for (auto _ : state) totalMs += millisecondsOf([&] { query(reports); });
    const double peak = peakMebibytesOf([&] { query(reports); });
    reportCounters(state, totalMs / static_cast<double>(state.iterations()), floor, peak);
}

void runCold(benchmark::State& state, const Query& query, Floor floor) {
    ReportsCompany& company = ReportsCompany::instance();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = company.openAnother();
        db->customSelect(QStringLiteral("SELECT 1"));  // opened and checked before the clock runs
        ReportsRepository reports(*db, yearEnd);
        state.ResumeTiming();
        totalMs += millisecondsOf([&] { query(reports); });
        state.PauseTiming();
        db->close();
        state.ResumeTiming();
    }
    reportCounters(state, totalMs / static_cast<double>(state.iterations()), floor, 0);
}

struct NamedQuery {
    const char* name;
    Floor floor;
    Query query;
};

const std::vector<NamedQuery>& queries() {
    static const std::vector<NamedQuery> list = {
        {"trialBalance", Floor::ledgersTable, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.trialBalance()); }},
        {"profitAndLoss", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.profitAndLoss()); }},
        {"balanceSheet", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.balanceSheet()); }},
        {"ratioAnalysis", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ratioAnalysis()); }},
        {"cashOrBankLedgerIds", Floor::ledgersTable, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.cashOrBankLedgerIds()); }},
        {"dayBook", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.dayBook()); }},
        {"dayBook/recent20", Floor::recentVouchers, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.dayBook(20)); }},
        {"vouchersMatching/over1M", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(true, BigInt(100'000'000))); }},
        {"vouchersMatching/payment", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(std::nullopt, std::nullopt, false, VoucherType::payment)); }},
        {"vouchersMatching/pending", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.vouchersMatching(std::nullopt, std::nullopt, true)); }},
        {"voucherRegister/sales", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.voucherRegister(VoucherType::sales)); }},
        {"voucherRegister/purchase", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.voucherRegister(VoucherType::purchase)); }},
        {"ledgerVouchers/busiest", Floor::ledgerLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ledgerVouchers(ReportsCompany::instance().busiestLedger())); }},
        {"ledgerVouchers/customer", Floor::ledgerLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.ledgerVouchers(ReportsCompany::instance().customer())); }},
        {"cashBankSummary/all", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.cashBankSummary()); }},
        {"cashBankSummary/month", Floor::allLines,
         [](ReportsRepository& r) {
             benchmark::DoNotOptimize(r.cashBankSummary(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59))));
         }},
        // What the dashboard computes after each change of the books.
        {"dashboard", Floor::allLines,
         [](ReportsRepository& r) {
             benchmark::DoNotOptimize(r.balanceSheet());
             benchmark::DoNotOptimize(r.cashBankSummary(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(23, 59))));
             benchmark::DoNotOptimize(r.monthlyIncomeExpenseSummary());
             benchmark::DoNotOptimize(r.dayBook(5));
         }},
        // The dashboard's insight feed, evaluated after each change of the books beside the figures.
        {"dashboardInsights", Floor::allLines,
         [](ReportsRepository&) {
             benchmark::DoNotOptimize(InsightsEngine::evaluateAll(ReportsCompany::instance().db(), OperatorRole::owner, yearEnd()));
         }},
        {"costCentreSummary", Floor::allLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.costCentreSummary()); }},
        {"monthlyIncomeExpenseSummary", Floor::allLines,
         [](ReportsRepository& r) { benchmark::DoNotOptimize(r.monthlyIncomeExpenseSummary()); }},
        {"stockSummary", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.stockSummary()); }},
        {"stockAgeing", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.stockAgeing()); }},
        {"batchExpiryReport", Floor::stockLines, [](ReportsRepository& r) { benchmark::DoNotOptimize(r.batchExpiryReport()); }},
        {"voucherLookups", Floor::ledgersTable,
         [](ReportsRepository& r) {
             const std::int64_t id = ReportsCompany::instance().someVoucher();
             benchmark::DoNotOptimize(r.voucherById(id));
             benchmark::DoNotOptimize(r.reversalOf(id));
             benchmark::DoNotOptimize(r.voucherLines(id));
         }},
    };
    return list;
}

[[maybe_unused]] const bool registered = [] {
    for (const NamedQuery& named : queries()) {
        benchmark::RegisterBenchmark((std::string("BM_Reports/") + named.name + "/warm").c_str(),
                                     [&named](benchmark::State& state) { runWarm(state, named.query, named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BM_Reports/") + named.name + "/cold").c_str(),
                                     [&named](benchmark::State& state) { runCold(state, named.query, named.floor); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    return true;
}();

}  // namespace
