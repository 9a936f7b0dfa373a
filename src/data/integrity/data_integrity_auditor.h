#pragma once

#include "core/platform/clock.h"
#include "data/integrity/integrity_audit_memory.h"
#include "data/integrity/integrity_finding.h"

#include <cstdint>
#include <functional>
#include <vector>

class AppDatabase;

// Recomputes what a company file stores for speed (ledger balances, on-hand quantities) or what
// must hold by construction (a balanced trial balance, balanced vouchers, voucher numbers used
// once, settlements of bills that exist, an unbroken audit chain), and reports each disagreement
// as a finding, in the order of the checks. The stored balance and quantity findings carry a fix.
//
// The findings are made afresh on every run; what the checks read of the posted books, the stock
// replay and the audit chain is kept between runs only while the file shows nothing that could
// have changed it (see IntegrityAuditMemory), so the audit after a posting reads little.
class DataIntegrityAuditor {
public:
    explicit DataIntegrityAuditor(AppDatabase& db, Clock clock = systemClock()) : db_(db), clock_(std::move(clock)) {}

    // Runs every check on the database's worker, one after another, and gives their findings;
    // empty when every check passed. A failed read fails the whole run. The checks read one
    // moment of the file: another connection's commit during the run is not seen by any of them.
    // A file SQLite finds damaged gives that one finding and nothing else: no figure read from it
    // can be trusted, and the way back is a backup.
    //
    // The file's check is SQLite's full one, which also compares every index with its table, or
    // its quick one, which reads every page but takes an index's word for its table's.
    enum class FileCheck { full, quick };
    std::vector<IntegrityFinding> runAudit(FileCheck fileCheck = FileCheck::full);

    // Called once in each run after the stored balances and quantities are read and before the
    // posted books are: the moment another program's commit would mix the two.
    void setBetweenReads(std::function<void()> hook) { betweenReads_ = std::move(hook); }

    const IntegrityAuditMemory& memory() const { return memory_; }

    // The repairs the fixes run, inside one transaction each: the guard's operator must be an
    // active manager or owner; the stored figure is read and recomputed again, and only when they
    // still differ is it rewritten and one compliance audit row appended. Neither writes an outbox
    // row. Exposed for the fixes' own callers.
    static void fixLedgerBalance(AppDatabase& db, const Clock& clock, const AccessGuard& guard, std::int64_t ledgerId);
    static void fixStockQuantity(AppDatabase& db, const Clock& clock, const AccessGuard& guard, std::int64_t stockItemId);

private:
    struct StoredLedger {
        std::int64_t id = 0;
        QString name;
        BigInt opening;
        BigInt stored;
    };
    struct StoredItem {
        std::int64_t id = 0;
        QString name;
        BigInt openingQty;
        BigInt openingValue;
        BigInt stored;
    };

    std::vector<IntegrityFinding> runOnWorker(FileCheck fileCheck);
    std::vector<IntegrityFinding> runChecks(FileCheck fileCheck);
    // SQLite's own check of the file's structure: the problems it reports, empty when it is sound.
    QStringList fileDamage(FileCheck fileCheck);
    std::vector<StoredLedger> readLedgers();
    std::vector<StoredItem> readItems();
    void checkTrialBalance(const std::vector<StoredLedger>& ledgers, const std::vector<StoredItem>& items,
                           std::vector<IntegrityFinding>& findings);
    void checkLedgerBalances(const std::vector<StoredLedger>& ledgers, const IntegrityAuditMemory::PostedBooks& books,
                             std::vector<IntegrityFinding>& findings);
    void checkVoucherBalances(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings);
    void checkStockQuantities(const std::vector<StoredItem>& items, std::vector<IntegrityFinding>& findings);
    static void checkNegativeStock(const std::vector<StoredItem>& items, std::vector<IntegrityFinding>& findings);
    static void checkDuplicateNumbers(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings);
    void checkOrphanedAllocations(std::vector<IntegrityFinding>& findings);
    void checkAuditChain(std::vector<IntegrityFinding>& findings);
    void checkPostingRecords(const IntegrityAuditMemory::PostedBooks& books, std::vector<IntegrityFinding>& findings);
    // Fills each finding's voucher names from the vouchers it names.
    void nameVouchers(std::vector<IntegrityFinding>& findings);

    AppDatabase& db_;
    Clock clock_;
    IntegrityAuditMemory memory_;
    std::function<void()> betweenReads_;
};
