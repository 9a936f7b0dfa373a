/*
 * Builds a large SQLite company file once and hands benchmarks open connections to it, together
 * with a few ids and row counts worth querying. The first instance() call opens the file, tests
 * whether an earlier run finished it, and otherwise deletes it and fills it again. Filling has two
 * stages that must keep their order: masters go in through AppDatabase, and the raw SQLite
 * transaction then uses their ids for vouchers, lines and held requests. The ids and counts are
 * then queried from the file, whether reused or fresh.
 */
#pragma once

// A make-believe company of one year: 100,000 vouchers carrying about a million ledger lines
// (sales and purchases with several item lines and their VAT, receipts and payments settling
// several bills, journals, contras, notes, reference vouchers without lines, a few drafts,
// cancellations and reversals), some 300 ledgers, 20 cost centres, and 100,000 stock lines of
// 1,000 items at 5 locations. The file is written once with a fixed seed and kept in
// KELVARO_BENCH_DATA (default: the system's temporary folder) for later runs.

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

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace reports_company {

// In 100 vouchers, 63 trade ones average 11 ledger lines, 24 receipts or payments 10, 8 journals
// 10, and 3 contras have 2. That gives 693,000 + 240,000 + 80,000 + 6,000, about 1,019,000 lines.
inline constexpr int kVouchers = 100'000;
inline constexpr int kItems = 1'000;
inline constexpr int kGodowns = 5;
inline constexpr int kCustomers = 150;
inline constexpr int kSuppliers = 80;
inline constexpr int kSalesLedgers = 10;
inline constexpr int kExpenseLedgers = 40;
inline constexpr int kBanks = 8;
inline constexpr int kCostCentres = 20;
// Doubles as the completion mark: isComplete() compares the stored requests with this number, so a
// change here makes an existing file be written anew.
inline constexpr int kHeldRequests = 300;
// isComplete() doesn't notice changes to the other constants or to write(), so an older file is
// reused until it is deleted or this name is changed.
inline const QString kFileName = QStringLiteral("company_27b3e001");

// The median of a few runs, for the floors the queries are compared with.
inline double medianMilliseconds(const std::function<void()>& job, int runs = 7) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(millisecondsOf(job));
    std::sort(times.begin(), times.end());
    // With the default 7 runs this is index 3, the fourth shortest time; an even count gives the
    // upper of the two middle ones. `runs` must be at least 1, since an empty vector has no
    // element to return.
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
            // Closed before the removal, because an open file can't normally be deleted on
            // Windows, and elsewhere the old connection would go on using the deleted one.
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
        // The 20,001st sale by id. With 38 sales in 100 vouchers there are some 38,000 to choose
        // from, but a kVouchers below roughly 53,000 would leave no row for front().
        someVoucher_ = count("SELECT id FROM vouchers WHERE voucher_type = 'sales' ORDER BY id LIMIT 1 OFFSET 20000");
    }

    // A file left by an earlier run is used when its last write, the held requests, is there.
    bool isComplete() {
        // The requests are committed in one transaction with the vouchers and balances, so their
        // full number shows that those were written too. A newly created file has none and fails
        // the test.
        return db_->customSelect(QStringLiteral("SELECT count(*) FROM approval_requests")).front().at(0).integer() == kHeldRequests;
    }

    // Masters come first because the raw inserts refer to their ids. The draws share one
    // generator, so adding, removing or moving a pick() changes the data drawn after it.
    void write() {
        AppDatabase& db = *db_;
        std::mt19937_64 random(27);
        // Gives 0 to count - 1; count must be above zero, as it is the divisor. The plain
        // remainder also avoids the standard distributions, whose results differ between
        // libraries.
        const auto pick = [&random](std::int64_t count) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(count)); };

        // Masters through the table layer; the year's books through raw statements.
        const auto currency = db.currencies().insert(CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR")));
        // Returns the new row's id, which later calls pass as `parent`, so a group has to be
        // inserted before the groups under it.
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

        // Openings are signed like ledger lines: debits positive, credits negative, hence the
        // minus on suppliers and capital.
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
        // The pool that journals draw from: 2 + 8 + 150 + 80 + 10 + 40 + 8 = 298 ledgers. The two
        // VAT ledgers and Capital are left out, so journals never touch them.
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
            // Items 3, 13, 23 and so on, 100 in all, keep batches. The voucher loop repeats this
            // test on the position in `items`, so both must change together. None of them uses
            // weighted average, as i % 5 is 3 for them.
            holder.maintainBatches = i % 10 == 3;
            items.push_back(db.stockItems().insert(holder));
        }
        auto operatorHolder = OperatorsCompanion::insert(QStringLiteral("Owner"), QStringLiteral("hash"), QStringLiteral("salt"));
        operatorHolder.role = OperatorRole::owner;
        const auto owner = db.operators().insert(operatorHolder);
        // The table layer's connection is closed before the raw one writes the same file; `db`
        // isn't used again below, and db_ is replaced at the end.
        db.close();

        sqlite3* raw = nullptr;
        sqlite3_open(path_.toUtf8().constData(), &raw);
        // One transaction for over a million inserts: committing each alone would be far slower.
        // An interrupted run rolls back as a whole, which leaves no held requests, so isComplete()
        // rejects the file.
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            // The statements live in their own block so that they are gone before sqlite3_close,
            // which refuses to close a connection with unfinalized statements.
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
            // 31,536,000 seconds over 100,000 vouchers is 315 after truncation, so the last
            // voucher falls 31,499,685 seconds after the start, still on 31 December.
            const sqlite3_int64 step = 365LL * 86400 / kVouchers;
            const auto any = [&](const std::vector<std::int64_t>& list) {
                return static_cast<sqlite3_int64>(list[static_cast<std::size_t>(pick(static_cast<std::int64_t>(list.size())))]);
            };
            // Ids of the posted sales so far that aren't reversals themselves, so a reversal
            // points at a sale already in the table.
            std::vector<sqlite3_int64> earlierSales;
            for (int n = 0; n < kVouchers; ++n) {
                // Mostly written in date order, some a few days late.
                const sqlite3_int64 date = start + n * step - (pick(10) == 0 ? pick(4 * 86400) : 0);
                const int roll = static_cast<int>(pick(100));
                const int statusRoll = static_cast<int>(pick(100));
                const char* status = statusRoll < 97 ? "posted" : statusRoll < 99 ? "draft" : "cancelled";
                // The limits are running totals, so each type's share is its limit less the one
                // before: purchase takes 60 - 38 = 22 in 100, and a roll of 95 fails `< 95` and
                // becomes a creditNote. The last two types match no branch below and get no lines.
                const char* type = roll < 38 ? "sales" : roll < 60 ? "purchase" : roll < 72 ? "receipt" : roll < 84 ? "payment"
                                 : roll < 92 ? "journal" : roll < 95 ? "contra" : roll < 97 ? "creditNote" : roll < 98 ? "debitNote"
                                 : roll < 99 ? "salesOrder" : "deliveryNote";
                const std::string kind(type);
                // About one sale in 200. The emptiness test comes first because the draw from
                // earlierSales below needs at least one element.
                const bool isReversal = kind == "sales" && !earlierSales.empty() && pick(200) == 0;
                const QByteArray number = QStringLiteral("%1-%2").arg(QString::fromLatin1(type).toUpper()).arg(n).toUtf8();
                const std::optional<QByteArray> narration =
                    pick(3) == 0 ? std::optional<QByteArray>("Goods as per order") : std::nullopt;
                std::optional<sqlite3_int64> reversed;
                if (isReversal) reversed = earlierSales[static_cast<std::size_t>(pick(static_cast<std::int64_t>(earlierSales.size())))];
                const sqlite3_int64 id = voucher.run(raw, newSyncUuid().toUtf8(), QByteArray(type), number, date, narration, QByteArray(status), reversed);
                if (kind == "sales" && std::string(status) == "posted" && !isReversal) earlierSales.push_back(id);

                sqlite3_int64 order = 0;
                // Writes one ledger line, debit positive and credit negative, and moves the line
                // order on. A reversal flips the sign of its own freshly drawn amounts; they
                // aren't copied from the voucher it reverses. About 3 in 10 tagged lines get a
                // cost centre.
                const auto line = [&](sqlite3_int64 ledgerId, sqlite3_int64 amount, bool tagged = false) {
                    std::optional<sqlite3_int64> centre;
                    if (tagged && pick(10) < 3) centre = any(centres);
                    entry.run(raw, id, ledgerId, isReversal ? -amount : amount, static_cast<sqlite3_int64>(currency), order++, centre);
                };
                const bool isTrade = kind == "sales" || kind == "purchase" || kind == "creditNote" || kind == "debitNote";
                if (isTrade) {
                    // About 5,700 sales and 6,160 purchases carry stock, at 9 item lines each on
                    // average, which makes roughly 107,000 stock lines.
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
                            // Sales leave the batch and expiry null even for items that keep
                            // batches. Batched lines of one purchase share a lot named after the
                            // loop index, while each draws its own expiry, 30 to 429 days after
                            // the voucher's date.
                            const bool batched = itemIndex % 10 == 3 && kind == "purchase";
                            std::optional<QByteArray> batch;
                            std::optional<sqlite3_int64> expiry;
                            if (batched) {
                                batch = QByteArray("LOT-") + QByteArray::number(n);
                                expiry = date + (30 + pick(400)) * 86400;
                            }
                            // Quantity alone carries the direction, negative for goods going out;
                            // rate and amount stay positive.
                            stock.run(raw, id, static_cast<sqlite3_int64>(items[itemIndex]), any(godowns), kind == "sales" ? -quantity : quantity,
                                      rate, amount, batch, expiry);
                        }
                    }
                    // Truncated to a whole minor unit. The party line takes net plus this same
                    // figure, so the voucher still sums to zero: a sale with a net of 12,345 posts
                    // -12,345 to sales, -1,851 to VAT and +14,196 to the customer.
                    const sqlite3_int64 vat = net * 15 / 100;
                    line(withCustomer ? vatOutput : vatInput, sign * vat);
                    line(party, -sign * (net + vat));
                } else if (kind == "receipt" || kind == "payment") {
                    const int sign = kind == "receipt" ? 1 : -1;
                    std::vector<sqlite3_int64> bills(static_cast<std::size_t>(1 + pick(17)));
                    sqlite3_int64 total = 0;
                    // Assigns the bill's amount and then adds it to the total, so the single cash
                    // or bank line matches the bill lines exactly.
                    for (sqlite3_int64& amount : bills) total += amount = 10'000 + pick(2'000'000);
                    line(pick(4) == 0 ? any(cash) : any(banks), sign * total);
                    for (const sqlite3_int64 amount : bills) {
                        const sqlite3_int64 counterpart =
                            kind == "receipt" ? any(customers) : (pick(3) == 0 ? any(expenseLedgers) : any(suppliers));
                        line(counterpart, -sign * amount, kind == "payment");
                    }
                } else if (kind == "journal") {
                    // About one journal in 400, or 20 in all, becomes a brought-forward bank item.
                    // Its voucher row is already inserted, but `continue` skips the ledger lines,
                    // so the balance update doesn't count the amount.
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
                    // The last line takes whatever closes the voucher: after 400,000 and -150,000
                    // it posts -250,000. It is zero if the others already cancel out.
                    line(any(allLedgers), -sum);
                } else if (kind == "contra") {
                    const sqlite3_int64 amount = 100'000 + pick(5'000'000);
                    line(any(banks), amount);
                    line(any(cash), -amount);
                }
            }
            // Requests stand apart from the vouchers and aren't in voucherCount(). The remainders
            // give 100 payments and 200 purchases, half pending and half approved.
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
        // The balances sum posted vouchers alone, drafts and cancelled ones adding nothing, and
        // are computed before this commit so that no reader sees the lines without them.
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db_ = AppDatabase::forFile(folders_, kFileName);
    }

    UserFolders folders_;
    std::unique_ptr<AppDatabase> db_;
    QString path_;
    // Read once at the end of the constructor, so rows that a benchmark adds later don't change
    // them.
    std::int64_t busiestLedger_ = 0, customer_ = 0, someVoucher_ = 0;
    std::int64_t vouchers_ = 0, entries_ = 0, stockLines_ = 0;
};

}  // namespace reports_company

using reports_company::ReportsCompany;
