/*
 * Compares the figures a company file stores with what its postings, stock replay and logs give,
 * and collects the disagreements as findings. runAudit moves the run to the database's worker,
 * where one read transaction encloses the file check and the checks after it; damage ends the run
 * before those. Stored ledgers and items are read once and handed on, while posted books, stock
 * replay, audit chain and posting records come through memory_, which lives longer than one run.
 * Vouchers are named last, from the ids the checks left. Repairs run separately, each in its own
 * transaction.
 */
#include "data/integrity/data_integrity_auditor.h"

#include "data/db/app_database.h"
#include "data/db/sql/sql_errors.h"
#include "data/inventory/checked_int64.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/voucher_repository.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include <sqlite3.h>

namespace {

QString decimal(const BigInt& value) { return bigIntToString(value); }

// Leaves the voucher ids, voucher names and fix at their defaults; a check that has them adds them
// to the returned finding.
IntegrityFinding findingOf(IntegrityCheck check, IntegritySeverity severity, QMap<QString, QString> args) {
    IntegrityFinding finding;
    finding.check = check;
    finding.severity = severity;
    finding.args = std::move(args);
    return finding;
}

// The ids keep the order they are given in: 4 and 9 give "4, 9", and an empty list gives an empty
// text.
QString joinedIds(const std::vector<std::int64_t>& ids) {
    QStringList texts;
    for (const std::int64_t id : ids) texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// Only a manager or an owner may rewrite a stored figure, even one the books prove wrong.
void requireRepairRight(const AccessGuard& guard) {
    // Nothing is returned to the caller, so a refusal can stop a repair only by an exception,
    // which also leaves the transaction the repair runs in.
    guard.require(&OperatorPermissions::canManageCompanySettings, GuardedAction::repairStoredFigures);
}

}  // namespace

std::vector<IntegrityFinding> DataIntegrityAuditor::runAudit(FileCheck fileCheck) {
    return db_.onWorker([this, fileCheck] { return runOnWorker(fileCheck); });
}

std::vector<IntegrityFinding> DataIntegrityAuditor::runOnWorker(FileCheck fileCheck) {
    SqliteConnection& connection = db_.connection();
    // One read transaction: stored figures and the lines summed against them come from one commit.
    connection.begin(false);
    std::vector<IntegrityFinding> findings;
    try {
        findings = runChecks(fileCheck);
    } catch (...) {
        // The read transaction is ended before the error goes on, or the connection would stay
        // inside it and the next begin would fail.
        connection.rollback();
        throw;
    }
    // Nothing was written, and on a damaged file SQLite refuses to end the read by a commit.
    if (!findings.empty() && findings.front().check == IntegrityCheck::damagedFile) {
        // Looking at the first finding is enough, since runChecks returns a damaged-file finding
        // alone.
        connection.rollback();
    } else {
        connection.commit();
    }
    return findings;
}

QStringList DataIntegrityAuditor::fileDamage(FileCheck fileCheck) {
    QStringList problems;
    // The full check also compares every index with its table: a row changed in the table's pages
    // only is found there alone, while every read through an index still sees the row as it was.
    const QString pragma =
        fileCheck == FileCheck::full ? QStringLiteral("PRAGMA main.integrity_check") : QStringLiteral("PRAGMA main.quick_check");
    try {
        // A sound file gives the single row "ok"; each other row describes a problem, so the list
        // stays empty only for a sound file.
        db_.customSelectEach(pragma, {}, [&problems](const ResultRow& row) {
            const QString line = row.at(0).text();
            if (line != QLatin1String("ok")) problems << line;
        });
    } catch (const SqliteException& error) {
        // Damage in SQLite's own pages stops the check itself.
        const int primary = error.code() & 0xff;
        // The low byte of an extended SQLite code is its primary code: SQLITE_CORRUPT_INDEX is
        // 779, and 779 & 0xff is 11, SQLITE_CORRUPT. Other errors, such as a busy or unreadable
        // file, say nothing about damage and fail the run instead.
        if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) throw;
        // Problems reported before the check broke off stay ahead of this one, so the first of
        // them is what the finding shows.
        problems << QString::fromUtf8(error.what());
    }
    return problems;
}

std::vector<IntegrityFinding> DataIntegrityAuditor::runChecks(FileCheck fileCheck) {
    std::vector<IntegrityFinding> findings;
    const QStringList damage = fileDamage(fileCheck);
    if (!damage.isEmpty()) {
        // Only the first problem goes into the finding, however many SQLite listed.
        findings.push_back(findingOf(IntegrityCheck::damagedFile, IntegritySeverity::critical,
                                     {{QStringLiteral("problem"), damage.front()}}));
        return findings;
    }
    // Both lists are read once and shared by the checks below, so the trial balance, the
    // reconciliations and the negative stock check judge the same stored figures.
    const std::vector<StoredLedger> ledgers = readLedgers();
    const std::vector<StoredItem> items = readItems();
    if (betweenReads_) betweenReads_();
    checkTrialBalance(ledgers, items, findings);
    // This reference stays in use down to checkPostingRecords, while the checks between ask the
    // memory for the stock replay and the audit chain. Those calls must therefore leave the posted
    // books where they are.
    const IntegrityAuditMemory::PostedBooks& books = memory_.postedBooks(db_);
    checkLedgerBalances(ledgers, books, findings);
    checkVoucherBalances(books, findings);
    checkStockQuantities(items, findings);
    checkNegativeStock(items, findings);
    checkDuplicateNumbers(books, findings);
    checkOrphanedAllocations(findings);
    checkAuditChain(findings);
    checkPostingRecords(books, findings);
    // Must come after the last check, because it looks up only the voucher ids already present in
    // the findings.
    nameVouchers(findings);
    return findings;
}

void DataIntegrityAuditor::nameVouchers(std::vector<IntegrityFinding>& findings) {
    // Keyed by id, so a voucher named by several findings is looked up once.
    std::map<std::int64_t, IntegrityFinding::VoucherName> names;
    for (const IntegrityFinding& finding : findings) {
        for (const std::int64_t id : finding.voucherIds) names.emplace(id, IntegrityFinding::VoucherName{});
    }
    for (auto& [id, name] : names) {
        const auto rows = db_.customSelect(QStringLiteral("SELECT voucher_number, voucher_date FROM vouchers WHERE id = ?"), {id});
        // A voucher without a row keeps its empty name instead of being left out. Ids 7 and 9 with
        // 9 deleted still give two names, so names and ids match by position.
        if (rows.empty()) continue;
        name = {ColumnTraits<QString>::read(rows.front().at(0)), ColumnTraits<QDateTime>::read(rows.front().at(1)).date()};
    }
    for (IntegrityFinding& finding : findings) {
        finding.voucherNames.clear();
        // The lookup cannot miss: the first loop entered each of these ids in the map.
        for (const std::int64_t id : finding.voucherIds) finding.voucherNames.push_back(names.at(id));
    }
}

std::vector<DataIntegrityAuditor::StoredLedger> DataIntegrityAuditor::readLedgers() {
    std::vector<StoredLedger> ledgers;
    // The order by id carries through to the ledger findings, which checkLedgerBalances makes in
    // the order of this list.
    db_.customSelectEach(QStringLiteral("SELECT id, name, opening_balance_minor, current_balance_minor FROM ledgers ORDER BY id"), {},
                         [&ledgers](const ResultRow& row) {
                             ledgers.push_back(StoredLedger{row.at(0).integer(), ColumnTraits<QString>::read(row.at(1)),
                                                            ColumnTraits<BigInt>::read(row.at(2)), ColumnTraits<BigInt>::read(row.at(3))});
                         });
    return ledgers;
}

std::vector<DataIntegrityAuditor::StoredItem> DataIntegrityAuditor::readItems() {
    std::vector<StoredItem> items;
    // Opening quantity and value are needed by the trial balance, the current quantity by the two
    // stock checks.
    db_.customSelectEach(
        QStringLiteral("SELECT id, name, opening_qty_minor, opening_value_minor, current_qty_minor FROM stock_items ORDER BY id"), {},
        [&items](const ResultRow& row) {
            items.push_back(StoredItem{row.at(0).integer(), ColumnTraits<QString>::read(row.at(1)), ColumnTraits<BigInt>::read(row.at(2)),
                                       ColumnTraits<BigInt>::read(row.at(3)), ColumnTraits<BigInt>::read(row.at(4))});
        });
    return items;
}

void DataIntegrityAuditor::checkTrialBalance(const std::vector<StoredLedger>& ledgers, const std::vector<StoredItem>& items,
                                             std::vector<IntegrityFinding>& findings) {
    // The trial balance's debit side is every positive stored balance plus the opening stock,
    // which no ledger carries; its credit side every negative balance negated. Their difference
    // is the sum of every stored balance plus that stock.
    BigInt difference = 0;
    // Balances are signed, debit positive. Ledgers of 500 and -800 with an opening stock worth 300
    // give 500 - 800 + 300 = 0 and no finding.
    for (const StoredLedger& ledger : ledgers) difference += ledger.stored;
    for (const StoredItem& item : items) {
        // An opening value counts only where there is an opening quantity above zero; a value
        // stored beside a zero or negative quantity is left out of the debit side.
        if (item.openingQty > 0) difference += item.openingValue;
    }
    if (difference == 0) return;
    // The total keeps its sign: positive means the debit side is larger, negative the credit side.
    findings.push_back(findingOf(IntegrityCheck::trialBalance, IntegritySeverity::critical, {{QStringLiteral("total"), decimal(difference)}}));
}

void DataIntegrityAuditor::checkLedgerBalances(const std::vector<StoredLedger>& ledgers, const IntegrityAuditMemory::PostedBooks& books,
                                               std::vector<IntegrityFinding>& findings) {
    for (const StoredLedger& ledger : ledgers) {
        const auto posted = books.ledgerSums.find(ledger.id);
        // A ledger without posted lines has no entry among the sums and should stand at its
        // opening balance. With an opening of 1000 and posted lines of -250 the figure is 750, so
        // a stored 800 becomes a finding.
        const BigInt recomputed = ledger.opening + (posted == books.ledgerSums.end() ? BigInt(0) : toBigInt(posted->second));
        if (recomputed == ledger.stored) continue;
        IntegrityFinding finding = findingOf(IntegrityCheck::ledgerBalanceReconciliation, IntegritySeverity::critical,
                                             {{QStringLiteral("ledger"), ledger.name},
                                              {QStringLiteral("stored"), decimal(ledger.stored)},
                                              {QStringLiteral("recomputed"), decimal(recomputed)}});
        AppDatabase* db = &db_;
        // The fix holds a database pointer, a copy of the clock and the ledger's id, but neither
        // this auditor nor the list being walked, so it can run after both are gone; the database
        // must still exist. It carries no recomputed figure either, since fixLedgerBalance works
        // that out when it runs.
        finding.fix = [db, clock = clock_, id = ledger.id](const AccessGuard& guard) { fixLedgerBalance(*db, clock, guard, id); };
        findings.push_back(std::move(finding));
    }
}

void DataIntegrityAuditor::checkVoucherBalances(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings) {
    // Held by id, so the findings come in the order of the voucher ids.
    for (const IntegrityAuditMemory::PostedVoucher& voucher : books.vouchers) {
        // The sum is signed, so a voucher whose debits equal its credits comes to zero; the
        // finding shows by how much and to which side it is off.
        if (voucher.sum == 0) continue;
        IntegrityFinding finding = findingOf(IntegrityCheck::voucherBalance, IntegritySeverity::critical,
                                             {{QStringLiteral("voucher"), voucher.number}, {QStringLiteral("sum"), decimal(toBigInt(voucher.sum))}});
        finding.voucherIds = {voucher.id};
        findings.push_back(std::move(finding));
    }
}

void DataIntegrityAuditor::checkStockQuantities(const std::vector<StoredItem>& items, std::vector<IntegrityFinding>& findings) {
    // Without stock items there is nothing to compare, and the stock replay is not asked for.
    if (items.empty()) return;
    const std::map<std::int64_t, BigInt>& onHand = memory_.onHand(db_);
    for (const StoredItem& item : items) {
        const auto found = onHand.find(item.id);
        // An item the replay does not mention has nothing on hand: a stored 0 then agrees, while a
        // stored 5 is reported.
        const BigInt recomputed = found == onHand.end() ? BigInt(0) : found->second;
        if (recomputed == item.stored) continue;
        IntegrityFinding finding = findingOf(IntegrityCheck::stockQuantityReconciliation, IntegritySeverity::critical,
                                             {{QStringLiteral("item"), item.name},
                                              {QStringLiteral("stored"), decimal(item.stored)},
                                              {QStringLiteral("recomputed"), decimal(recomputed)}});
        AppDatabase* db = &db_;
        // As with the ledger fix, only the database pointer, the clock and the id are captured, so
        // the database has to outlive the finding.
        finding.fix = [db, clock = clock_, id = item.id](const AccessGuard& guard) { fixStockQuantity(*db, clock, guard, id); };
        findings.push_back(std::move(finding));
    }
}

void DataIntegrityAuditor::checkNegativeStock(const std::vector<StoredItem>& items, std::vector<IntegrityFinding>& findings) {
    for (const StoredItem& item : items) {
        // This judges the stored quantity, not the replayed one, so an item can appear here and in
        // the reconciliation as well. A stored -3 is reported as a shortfall of 3.
        if (item.stored >= 0) continue;
        findings.push_back(findingOf(IntegrityCheck::negativeStock, IntegritySeverity::warning,
                                     {{QStringLiteral("item"), item.name}, {QStringLiteral("shortfall"), decimal(-item.stored)}}));
    }
}

void DataIntegrityAuditor::checkDuplicateNumbers(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings) {
    const auto& vouchers = books.vouchers;
    // Takes positions in books.vouchers, not voucher ids, and needs at least one. The first
    // voucher supplies the number and type for the whole finding, so the places passed in must
    // share both.
    const auto clash = [&](const std::vector<std::size_t>& places) {
        const IntegrityAuditMemory::PostedVoucher& first = vouchers[places.front()];
        std::vector<std::int64_t> ids;
        for (const std::size_t place : places) ids.push_back(vouchers[place].id);
        IntegrityFinding finding = findingOf(IntegrityCheck::duplicateVoucherNumber, IntegritySeverity::warning,
                                             {{QStringLiteral("number"), first.number},
                                              {QStringLiteral("count"), QString::number(places.size())},
                                              {QStringLiteral("type"), enumName(first.type)},
                                              {QStringLiteral("ids"), joinedIds(ids)}});
        finding.voucherIds = std::move(ids);
        findings.push_back(std::move(finding));
    };
    for (const std::vector<std::size_t>& group : books.sameNumber) {
        if (group.size() < 2) continue;
        // The first voucher's type stands for the group, which relies on sameNumber grouping
        // vouchers of one type.
        const bool purchase = vouchers[group.front()].type == VoucherType::purchase;
        const bool everyPartyNamed =
            std::all_of(group.begin(), group.end(), [&](std::size_t place) { return vouchers[place].partyLedgerId.has_value(); });
        // One purchase without a party is enough to report the whole group, because it cannot be
        // told which supplier's numbers it belongs with.
        if (!purchase || !everyPartyNamed) {
            clash(group);
            continue;
        }
        // A supplier's invoice number may repeat across suppliers: only one supplier's repeats clash.
        std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> byParty;
        // Parties keep the order of their first appearance, which makes the order of the findings
        // repeatable. Purchases of parties 3, 8 and 3 split into two vouchers for party 3 and one
        // for party 8.
        for (const std::size_t place : group) {
            const std::int64_t party = *vouchers[place].partyLedgerId;
            const auto part = std::find_if(byParty.begin(), byParty.end(), [party](const auto& p) { return p.first == party; });
            if (part == byParty.end()) {
                byParty.push_back({party, {place}});
            } else {
                part->second.push_back(place);
            }
        }
        for (const auto& [party, places] : byParty) {
            // A party with a single voucher in the group is no repeat; in the split above only
            // party 3 gives a finding.
            if (places.size() >= 2) clash(places);
        }
    }
}

void DataIntegrityAuditor::checkOrphanedAllocations(std::vector<IntegrityFinding>& findings) {
    // Each allocation looks its bill up by primary key: one pass over the allocations in stored order.
    db_.customSelectEach(QStringLiteral("SELECT a.id, a.voucher_id, a.bill_reference_id FROM bill_allocations a "
                                        "WHERE NOT EXISTS (SELECT 1 FROM bill_references b WHERE b.id = a.bill_reference_id) ORDER BY a.id"),
                         {}, [&findings](const ResultRow& row) {
                             IntegrityFinding finding = findingOf(IntegrityCheck::orphanedBillAllocation, IntegritySeverity::critical,
                                                                  {{QStringLiteral("allocation"), QString::number(row.at(0).integer())},
                                                                   {QStringLiteral("voucher"), QString::number(row.at(1).integer())},
                                                                   {QStringLiteral("bill"), QString::number(row.at(2).integer())}});
                             // The id is taken from the allocation as stored; should that voucher
                             // not exist, nameVouchers gives it an empty name.
                             finding.voucherIds = {row.at(1).integer()};
                             findings.push_back(std::move(finding));
                         });
}

void DataIntegrityAuditor::checkAuditChain(std::vector<IntegrityFinding>& findings) {
    // The memory answers only yes or no, so the finding cannot say where the chain breaks.
    if (memory_.chainIntact(db_)) return;
    findings.push_back(findingOf(IntegrityCheck::auditLogChain, IntegritySeverity::critical, {}));
}

void DataIntegrityAuditor::checkPostingRecords(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings) {
    const IntegrityAuditMemory::PostingRecords& records = memory_.postingRecords(db_);
    // Adds the voucher's number, its id and the kind of problem to whatever arguments the caller
    // passes. One voucher may go through here twice, once for its number and once for its total.
    const auto finding = [&findings](std::int64_t id, const QString& number, const char* problem, QMap<QString, QString> more = {}) {
        more.insert(QStringLiteral("voucher"), number);
        more.insert(QStringLiteral("id"), QString::number(id));
        more.insert(QStringLiteral("problem"), QString::fromLatin1(problem));
        IntegrityFinding found = findingOf(IntegrityCheck::postedVoucherRecord, IntegritySeverity::critical, std::move(more));
        found.voucherIds = {id};
        findings.push_back(std::move(found));
    };
    // In a file a close made, the vouchers it carried come before every voucher the log records.
    std::int64_t firstRecorded = std::numeric_limits<std::int64_t>::max();
    // With no recorded voucher this stays at the largest value, so in a file made by a close the
    // posted vouchers all count as carried over.
    for (const auto& [id, record] : records.byVoucher) firstRecorded = std::min(firstRecorded, id);

    std::unordered_set<std::int64_t> posted;
    posted.reserve(books.vouchers.size());
    for (const IntegrityAuditMemory::PostedVoucher& voucher : books.vouchers) {
        posted.insert(voucher.id);
        const auto record = records.byVoucher.find(voucher.id);
        if (record == records.byVoucher.end()) {
            // Both conditions are needed. If a close made the file and the first recorded voucher
            // is 120, voucher 80 passes without a record but voucher 130 is reported; in a file no
            // close made, both are reported.
            if (!(records.madeByClose && voucher.id < firstRecorded)) finding(voucher.id, voucher.number, "unrecorded");
            continue;
        }
        const IntegrityAuditMemory::RecordedPosting& recorded = record->second;
        // A record without a number offers nothing to compare, so it is passed over here, unlike a
        // missing total below.
        if (recorded.number && *recorded.number != voucher.number) {
            finding(voucher.id, voucher.number, "number", {{QStringLiteral("recorded"), *recorded.number}, {QStringLiteral("stored"), voucher.number}});
        }
        // An absent recorded total is unequal to any stored one, so it is reported too, with an
        // empty text as the recorded figure.
        if (recorded.debit != voucher.debit) {
            finding(voucher.id, voucher.number, "total",
                    {{QStringLiteral("recorded"), recorded.debit ? decimal(toBigInt(*recorded.debit)) : QString()},
                     {QStringLiteral("stored"), decimal(toBigInt(voucher.debit))}});
        }
    }
    // Recorded vouchers no longer posted, in the order of their ids.
    std::vector<std::int64_t> missing;
    for (const auto& [id, record] : records.byVoucher) {
        // The set was filled from the posted books in the loop above, which therefore has to
        // finish before this one starts.
        if (!posted.contains(id)) missing.push_back(id);
    }
    // Sorting here means the order of the findings does not depend on how the records are held.
    std::sort(missing.begin(), missing.end());
    for (const std::int64_t id : missing) {
        const auto rows = db_.customSelect(QStringLiteral("SELECT voucher_number FROM vouchers WHERE id = ?"), {id});
        // The two cases differ in what is left: with no row the number can come only from the
        // record, and may be empty; with a row the voucher still exists but is not among the
        // posted ones, and its stored number is shown.
        if (rows.empty()) {
            finding(id, records.byVoucher.at(id).number.value_or(QString()), "gone");
        } else {
            finding(id, ColumnTraits<QString>::read(rows.front().at(0)), "notPosted");
        }
    }
}

void DataIntegrityAuditor::fixLedgerBalance(AppDatabase& db, const Clock& clock, const AccessGuard& guard, std::int64_t ledgerId) {
    // The check of rights, the reading, the correction and its audit row share one transaction, so
    // a failure while logging does not leave a changed balance without its record.
    db.transaction([&] {
        // Rights are checked when the repair runs, not when the audit made the finding, and before
        // anything is read or written.
        requireRepairRight(guard);
        const std::optional<std::int64_t> operatorId = guard.signedInOperatorId();
        const std::optional<Ledger> ledger = db.ledgers().selectOne(QStringLiteral("WHERE id = ?"), {ledgerId});
        // Without a signed-in operator there is no one to name in the audit row, and without the
        // ledger nothing to correct; both end quietly with no change.
        if (!operatorId || !ledger) return;
        const BigInt recomputed = VoucherRepository(db, std::nullopt, nullptr, clock).reconcileLedgerBalance(ledgerId);
        // The balance may have been put right since the audit, for instance by running the same
        // fix twice. Then nothing is written and no audit row is added.
        if (recomputed == ledger->currentBalanceMinor) return;
        LedgersCompanion change;
        change.currentBalanceMinor = recomputed;
        db.ledgers().update(change, QStringLiteral("WHERE id = ?"), {ledgerId});
        // The ledger was loaded before the update, so it still holds the old balance for the log.
        // Both figures are written as decimal text, which keeps all digits of a BigInt where a
        // JSON number might lose some.
        AuditComplianceRepository(db, clock).logAction(QStringLiteral("integrity_fix_balance"),
                                                       Json::object({{"ledgerId", ledgerId},
                                                                     {"previousStoredBalanceMinor", ledger->currentBalanceMinor.str()},
                                                                     {"correctedBalanceMinor", recomputed.str()}}),
                                                       ledgerId, QStringLiteral("ledger"), *operatorId);
    });
}

void DataIntegrityAuditor::fixStockQuantity(AppDatabase& db, const Clock& clock, const AccessGuard& guard, std::int64_t stockItemId) {
    db.transaction([&] {
        // The same order as in fixLedgerBalance: rights first, then a fresh read, and a write only
        // after the comparison.
        requireRepairRight(guard);
        const std::optional<std::int64_t> operatorId = guard.signedInOperatorId();
        const std::optional<StockItem> item = db.stockItems().selectOne(QStringLiteral("WHERE id = ?"), {stockItemId});
        if (!operatorId || !item) return;
        // On-hand stock is worked out again for this one item, not taken from the auditor's
        // memory, which a static method cannot reach and which may be older than the latest
        // posting.
        const auto onHand = StockQuantityCache::onHand(db, {stockItemId});
        const auto found = onHand.find(stockItemId);
        // The same rule as in checkStockQuantities: an item missing from the result has zero on
        // hand. The two must agree, or a repair could leave a quantity that the next audit reports
        // again.
        const BigInt recomputed = found == onHand.end() ? BigInt(0) : found->second;
        if (recomputed == item->currentQtyMinor) return;
        StockItemsCompanion change;
        change.currentQtyMinor = recomputed;
        db.stockItems().update(change, QStringLiteral("WHERE id = ?"), {stockItemId});
        // Logged only after a real change, with the quantity loaded before the update as the
        // previous one.
        AuditComplianceRepository(db, clock).logAction(QStringLiteral("integrity_fix_quantity"),
                                                       Json::object({{"stockItemId", stockItemId},
                                                                     {"previousStoredQtyMinor", item->currentQtyMinor.str()},
                                                                     {"correctedQtyMinor", recomputed.str()}}),
                                                       stockItemId, QStringLiteral("stock_item"), *operatorId);
    });
}
