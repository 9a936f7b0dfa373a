#pragma once

#include "core/platform/clock.h"
#include "data/inventory/item_location_stock.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/commercial_posting_checks.h"
#include "data/repositories/fiscal_period.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class AccessGuard;
class AppDatabase;
class StockHistoryCache;
struct Voucher;

// The one gate through which ledger vouchers enter the books and leave them again by reversal.
//
// A posting tests its refusals in a fixed order, then the warnings a user may override, then the
// approval routing that may hold the voucher instead; only then is it written. All of it runs in
// one immediate write transaction, so nothing another tab posts can fall between a check (the
// number still free, the stock still there) and the write that relies on it, and a voucher, its
// entries, balances, bills, stock lines, audit rows and outbox row are written whole or not at all.
class VoucherRepository {
public:
    // Without a period no date is tested (the integrity audit and the import build it so). With a
    // guard, the operator a posting or reversal names must be the one signed in, else the role
    // counts as viewer; the final approval of a held voucher, which posts in the requester's name,
    // is the one exception and is checked by the approvals instead. The commercial checks default
    // to the credit check and the duplicate supplier invoice detector.
    VoucherRepository(AppDatabase& db, std::optional<FiscalPeriod> period, const AccessGuard* guard = nullptr,
                      Clock clock = systemClock(), std::shared_ptr<const CommercialPostingChecks> commercialChecks = nullptr);

    // Trimmed and upper-cased, the number begins with "REV-": such numbers belong to reversals.
    static bool isReservedVoucherNumber(const QString& voucherNumber);

    // Posts the voucher and gives its id, or throws: a refusal, a PostingWarningException, or
    // ApprovalRequiredException once the voucher was held as an approval request.
    std::int64_t postVoucher(const NewVoucher& voucher);

    // Why the voucher cannot be reversed, or nothing when it can.
    std::optional<ReversalRefusal> reversalRefusal(const Voucher& voucher);
    // The narration a reversal is stored with.
    static QString reversalNarration(const QString& reversedNumber) { return QStringLiteral("Reversal of ") + reversedNumber; }

    // Posts the mirror voucher of `voucherId` under `reversalNumber` and gives its id.
    std::int64_t reverseVoucher(std::int64_t operatorId, std::int64_t voucherId, const QDateTime& reversalDate,
                                const QString& reversalNumber);

    // Refuses when any of the items goes below zero at any location after the day before `date`.
    void refuseIfAnyStockShort(const QDateTime& date, const std::set<std::int64_t>& stockItemIds);

    // The ledger's opening balance plus its entries on posted vouchers: what its running balance
    // should be.
    BigInt reconcileLedgerBalance(std::int64_t ledgerId);

private:
    struct Outcome;
    struct Retained;
    struct TouchedLedger {
        std::int64_t id = 0;
        bool maintainsBillWise = false;
    };

    Outcome guardAndWrite(const NewVoucher& voucher);
    OperatorRole actingRole(std::int64_t operatorId, bool postsForApproval);
    void refuseDateOutsidePeriod(const QDateTime& date) const;
    void refuseStockLineShape(const NewVoucher& voucher) const;
    void refuseStockShortfall(const NewVoucher& voucher);
    // Writes the voucher's stock lines and brings each item's cached quantity up to date.
    void writeStockLines(const NewVoucher& voucher, std::int64_t voucherId);
    bool allowsNegativeStock();
    std::optional<std::int64_t> partyLedger(const NewVoucher& voucher);
    void raiseCommercialWarnings(const NewVoucher& voucher, std::optional<std::int64_t> party, OperatorRole role, Retained& retained);
    std::optional<Outcome> holdIfOverThreshold(const NewVoucher& voucher);
    std::int64_t write(const NewVoucher& voucher, std::optional<std::int64_t> party, const Retained& retained);
    std::vector<TouchedLedger> applyToBalances(const std::vector<std::pair<std::int64_t, BigInt>>& amounts);
    void applyBillWise(const NewVoucher& voucher, std::int64_t voucherId, const VoucherLineInput& line);
    void enqueueVoucher(std::int64_t voucherId, const Json& payload);

    AppDatabase& db_;
    std::optional<FiscalPeriod> period_;
    const AccessGuard* guard_;
    Clock clock_;
    std::shared_ptr<const CommercialPostingChecks> commercialChecks_;
    AuditComplianceRepository audit_;
    DeltaSyncQueueRepository outbox_;
    // What the stock checks of earlier postings read, so the next one need not read it again.
    std::shared_ptr<StockHistoryCache> stockHistory_;
};
