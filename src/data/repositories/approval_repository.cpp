/*
 * Keeps the approval limits and carries held vouchers through their approval tiers. A decision
 * passes through decide, which asks approvalRefusal whether the operator may take it, records the
 * action, and then rejects the request, moves it up one tier or posts the voucher through
 * VoucherRepository. The changes of one decision share a transaction, so the action, the request,
 * the voucher and the audit entry stand or fall together. The access guard is optional; without
 * it, permission and sign-in checks are skipped.
 */
#include "data/repositories/approval_repository.h"

#include "data/db/sql/enum_traits.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/insufficient_approval_role_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/approval_payload.h"
#include "data/repositories/threshold_unreachable_exception.h"
#include "data/repositories/voucher_repository.h"

#include <algorithm>

namespace {

bool isManagerOrOwner(OperatorRole role) { return role == OperatorRole::manager || role == OperatorRole::owner; }

// Compares the enumerators' numeric values, so OperatorRole must stay ordered from the lowest role
// to the highest. With no minimum, any role passes.
bool meets(OperatorRole role, const std::optional<OperatorRole>& minimum) {
    return !minimum || static_cast<int>(role) >= static_cast<int>(*minimum);
}

Json text(const QString& value) { return JsonText::text(value); }

}  // namespace

// The audit log takes the member clock_, because the parameter has been moved from by then. This
// requires clock_ to be declared before audit_ in the class.
ApprovalRepository::ApprovalRepository(AppDatabase& db, VoucherRepository& vouchers, const AccessGuard* guard, Clock clock)
    : db_(db), vouchers_(vouchers), guard_(guard), clock_(std::move(clock)), audit_(db, clock_) {}

void ApprovalRepository::setThreshold(std::int64_t requiredTierCount, const BigInt& thresholdAmountMinor, VoucherType voucherType) {
    db_.transaction([&] {
        if (guard_) guard_->require(OperatorPermissions::canManageCompanySettings, GuardedAction::changeApprovalLimits);
        if (requiredTierCount < 1) {
            throw RefusedArgument(QStringLiteral("requiredTierCount must be at least 1"), RefusalReason::approvalTiersTooFew);
        }
        // An operator can act only once on a request, so a limit asking for more tiers than there
        // are active managers and owners could not be completed. With 2 such people and 3 tiers,
        // the call throws and saves nothing.
        const std::int64_t eligible =
            db_.customSelect(QStringLiteral("SELECT count(*) FROM operators WHERE is_active = 1 AND role IN (?, ?)"),
                             {enumName(OperatorRole::manager), enumName(OperatorRole::owner)})
                .front()
                .at(0)
                .integer();
        if (eligible < requiredTierCount) throw ThresholdUnreachableException(eligible, requiredTierCount);

        // The voucher type is the conflict key, so setting a limit again replaces the one for that
        // type instead of adding a second.
        auto row = ApprovalThresholdsCompanion::insert(voucherType, thresholdAmountMinor);
        row.requiredTierCount = requiredTierCount;
        row.isActive = true;
        // Set to an empty role on purpose, so the saved limit carries no minimum, in line with the
        // null recorded in the details below.
        row.minimumApproverRole = std::optional<OperatorRole>();
        db_.approvalThresholds().upsert(row, {QStringLiteral("voucher_type")});

        if (!guard_) return;
        Json details = Json::object();
        details["voucherType"] = enumName(voucherType).toStdString();
        details["thresholdAmountMinor"] = thresholdAmountMinor.str();
        details["requiredTierCount"] = requiredTierCount;
        details["minimumApproverRole"] = nullptr;
        details["isActive"] = true;
        // The id recorded is the numeric value of the voucher type, not the id of the threshold
        // row.
        guard_->record(QStringLiteral("approval_threshold"), static_cast<std::int64_t>(voucherType), QStringLiteral("set_threshold"),
                       details);
    });
}

std::vector<ApprovalThreshold> ApprovalRepository::thresholds() { return db_.approvalThresholds().select(QStringLiteral("ORDER BY id")); }

std::vector<ApprovalRequest> ApprovalRepository::pending() {
    // Oldest first, with the id settling requests created at the same time.
    return db_.approvalRequests().select(QStringLiteral("WHERE status = ? ORDER BY created_at, id"), {enumName(ApprovalStatus::pending)});
}

std::vector<ApprovalAction> ApprovalRepository::actionsFor(std::int64_t approvalRequestId) {
    return db_.approvalActions().select(QStringLiteral("WHERE approval_request_id = ? ORDER BY id"), {approvalRequestId});
}

TableWatch* ApprovalRepository::watchThresholds(QObject* context, std::function<void(std::vector<ApprovalThreshold>)> onResult) {
    // The query lambda keeps a pointer to this repository, so the repository must outlive the
    // watch.
    return watchQuery<std::vector<ApprovalThreshold>>(db_, {QStringLiteral("approval_thresholds")}, context,
                                                      [this] { return thresholds(); }, std::move(onResult));
}

TableWatch* ApprovalRepository::watchPending(QObject* context, std::function<void(std::vector<ApprovalRequest>)> onResult) {
    return watchQuery<std::vector<ApprovalRequest>>(db_, {QStringLiteral("approval_requests")}, context, [this] { return pending(); },
                                                    std::move(onResult));
}

// Answers whether the operator may take this decision, with an empty result meaning yes. It writes
// nothing and does not look at earlier actions or the request's status; decide checks those first.
// The order of the tests decides which reason is reported when several apply.
std::optional<ApprovalRefusal> ApprovalRepository::approvalRefusal(ApprovalDecision decision, std::int64_t operatorId,
                                                                   const ApprovalRequest& request) {
    // Loads all active operators, not just the decider, because the own-voucher rule below asks
    // who else could approve.
    const std::vector<Operator> active = db_.operators().select(QStringLiteral("WHERE is_active = 1 ORDER BY id"));
    const auto decider = std::find_if(active.begin(), active.end(), [operatorId](const Operator& o) { return o.id == operatorId; });
    // Only the operator signed in decides: an id handed in for someone else counts as nobody.
    const bool isSignedIn = !guard_ || guard_->signedInOperatorId() == operatorId;
    if (decider == active.end() || !isSignedIn) return ApprovalRefusal::roleCannotApprove;

    const bool isRequester = operatorId == request.requestedByOperatorId;
    // Requesters may reject their own request whatever their role, which amounts to withdrawing
    // it. This has to come before the role tests, which would otherwise stop them.
    if (decision == ApprovalDecision::rejected && isRequester) return std::nullopt;
    // Tested before the manager-or-owner rule, so someone who fails both is told about the
    // request's minimum role.
    if (!meets(decider->role, request.minimumApproverRole)) return ApprovalRefusal::belowMinimumRole;
    if (!isManagerOrOwner(decider->role)) return ApprovalRefusal::roleCannotApprove;
    // Approving one's own voucher is allowed only when no other active operator qualifies. A sole
    // owner can do it; once a second active owner exists, the same approval is refused as
    // ownVoucher.
    if (decision == ApprovalDecision::approved && isRequester) {
        const bool someoneElseCould = std::any_of(active.begin(), active.end(), [&](const Operator& o) {
            return o.id != operatorId && isManagerOrOwner(o.role) && meets(o.role, request.minimumApproverRole);
        });
        if (someoneElseCould) return ApprovalRefusal::ownVoucher;
    }
    return std::nullopt;
}

void ApprovalRepository::decide(std::int64_t approvalRequestId, const std::optional<QString>& comment, ApprovalDecision decision,
                                std::int64_t operatorId) {
    db_.transaction([&] {
        const ApprovalRequest request = db_.approvalRequests().selectSingle(QStringLiteral("WHERE id = ?"), {approvalRequestId});
        if (request.status != ApprovalStatus::pending) {
            throw RefusedState(QStringLiteral("This request has already been decided"), RefusalReason::requestAlreadyDecided);
        }
        // Looks at the whole request and not just the current tier, so one person cannot supply
        // two of its approvals.
        if (!db_.customSelect(QStringLiteral("SELECT 1 FROM approval_actions WHERE approval_request_id = ? AND operator_id = ? LIMIT 1"),
                              {approvalRequestId, operatorId})
                 .empty()) {
            throw RefusedState(QStringLiteral("This operator has already acted on this request"), RefusalReason::operatorAlreadyActed);
        }
        if (const auto refusal = approvalRefusal(decision, operatorId, request)) {
            // This refusal arises only when the request has a minimum role, so dereferencing it
            // below is valid. The decider is loaded again because approvalRefusal returns just the
            // reason, not the role.
            if (*refusal == ApprovalRefusal::belowMinimumRole) {
                const Operator decider = db_.operators().selectSingle(QStringLiteral("WHERE id = ?"), {operatorId});
                throw InsufficientApprovalRoleException(decider.role, *request.minimumApproverRole);
            }
            throw ApprovalRefusedException(*refusal);
        }
        const bool selfApproved = decision == ApprovalDecision::approved && operatorId == request.requestedByOperatorId;

        // Recorded with the tier as it was before this decision moves it.
        auto action = ApprovalActionsCompanion::insert(approvalRequestId, request.currentTier, operatorId, decision);
        action.comment = comment;
        db_.approvalActions().insert(action);

        Json snapshot = Json::object();
        snapshot["approvalRequestId"] = approvalRequestId;
        snapshot["voucherNumber"] = text(request.voucherNumber);
        QString auditAction;
        ApprovalRequestsCompanion change;
        // One rejection ends the request at whatever tier it stands.
        if (decision == ApprovalDecision::rejected) {
            change.status = ApprovalStatus::rejected;
            change.decidedAt = std::optional<QDateTime>(clock_());
            snapshot["tier"] = request.currentTier;
            snapshot["comment"] = comment ? text(*comment) : Json(nullptr);
            auditAction = QStringLiteral("approval_rejected");
        } else if (request.currentTier < request.requiredTierCount) {
            // With currentTier 1 of 2 required, this approval moves the request to tier 2 and
            // leaves it pending. The next approval finds 2 < 2 false and takes the branch that
            // posts.
            change.currentTier = request.currentTier + 1;
            snapshot["approvedTier"] = request.currentTier;
            snapshot["nextTier"] = request.currentTier + 1;
            if (selfApproved) snapshot["selfApproved"] = true;
            auditAction = QStringLiteral("approval_tier_advanced");
        } else {
            // Posting comes first because the request stores the id of the resulting voucher. If
            // the payload cannot be read or posting fails, the exception leaves the transaction
            // and the request is not marked approved.
            const std::int64_t voucherId = postHeldVoucher(request);
            change.status = ApprovalStatus::approved;
            change.resultingVoucherId = std::optional<std::int64_t>(voucherId);
            change.decidedAt = std::optional<QDateTime>(clock_());
            snapshot["resultingVoucherId"] = voucherId;
            if (selfApproved) snapshot["selfApproved"] = true;
            auditAction = QStringLiteral("approval_finalized_and_posted");
        }
        db_.approvalRequests().update(change, QStringLiteral("WHERE id = ?"), {approvalRequestId});
        audit_.logAction(auditAction, snapshot, approvalRequestId, QStringLiteral("approval_request"), operatorId);
    });
}

// Completes the payload with what it does not hold: type and number from the request's columns,
// and the requester, not the approver, as the operator.
std::int64_t ApprovalRepository::postHeldVoucher(const ApprovalRequest& request) {
    NewVoucher voucher = ApprovalPayload::read(request.canonicalPayloadJson);
    voucher.voucherType = request.voucherType;
    voucher.voucherNumber = request.voucherNumber;
    voucher.operatorId = request.requestedByOperatorId;
    voucher.acknowledgeDuplicateWarning = true;
    // The approvals have already been given, so routing is bypassed; otherwise posting could hold
    // the same voucher for approval again.
    voucher.bypassApprovalRouting = true;
    return vouchers_.postVoucher(voucher);
}
