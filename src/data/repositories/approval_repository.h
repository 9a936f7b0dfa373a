#pragma once

#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/repositories/approval_refused_exception.h"
#include "data/repositories/audit_compliance_repository.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AccessGuard;
class TableWatch;
class VoucherRepository;

// Approval thresholds per voucher type, the requests that hold vouchers over them, and the
// decisions on those requests, tier by tier, by managers and owners. The approval of the last tier
// posts the held voucher in the name of the operator who entered it.
//
// Every change and its audit row are written in one transaction.
class ApprovalRepository {
public:
    // Without a guard nobody's permission is tested for thresholds, and no threshold change is
    // recorded in the audit log. With one, a decision counts only from the signed-in operator.
    ApprovalRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard* guard = nullptr, Clock clock = systemClock());

    // Sets the type's threshold, replacing an earlier one under the same id; it is active and asks
    // for no least role. Refuses fewer than one tier, and more tiers than active managers and owners.
    void setThreshold(std::int64_t requiredTierCount, const BigInt& thresholdAmountMinor, VoucherType voucherType);

    std::vector<ApprovalThreshold> thresholds();
    // Pending requests, oldest first.
    std::vector<ApprovalRequest> pending();
    std::vector<ApprovalAction> actionsFor(std::int64_t approvalRequestId);

    // The lists above, delivered to `onResult` on the thread of `context` now and after every change.
    TableWatch* watchThresholds(QObject* context, std::function<void(std::vector<ApprovalThreshold>)> onResult);
    TableWatch* watchPending(QObject* context, std::function<void(std::vector<ApprovalRequest>)> onResult);

    // What stops `operatorId` from taking `decision` on `request`; nothing when it may.
    std::optional<ApprovalRefusal> approvalRefusal(ApprovalDecision decision, std::int64_t operatorId, const ApprovalRequest& request);

    // Takes the decision in one transaction: an approval below the last tier moves the request up
    // a tier, the last approval posts the voucher, a rejection ends the request. Any failure,
    // above all a refusal of the posting, leaves the request as it was and records no decision.
    void decide(std::int64_t approvalRequestId, const std::optional<QString>& comment, ApprovalDecision decision,
                std::int64_t operatorId);

private:
    std::int64_t postHeldVoucher(const ApprovalRequest& request);

    AppDatabase& db_;
    VoucherRepository& vouchers_;
    const AccessGuard* guard_;
    Clock clock_;
    AuditComplianceRepository audit_;
};
