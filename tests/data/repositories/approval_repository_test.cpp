/*
 * Follows vouchers from being held at a threshold to their posting or rejection, against a real
 * database. VoucherRepository refuses the posting and leaves an approval request;
 * ApprovalRepository then collects one decision per tier and, at the last tier, posts the stored
 * voucher through the same VoucherRepository. The tests read back the request, its actions, the
 * vouchers and the audit log, because a decision must change all of them or none. Others cover who
 * may decide, how thresholds are set and how pending requests are watched.
 */
#include "data/repositories/approval_repository.h"

#include "data/rbac/access_guard.h"
#include "data/rbac/insufficient_approval_role_exception.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/posting_outcome.h"
#include "data/repositories/threshold_unreachable_exception.h"
#include "data/repositories/voucher_repository.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Both repositories share one database and one clock, and neither has an access guard, so the
// operator ids passed in are taken as given. Tests that need a signed-in operator build their own
// guarded repository.
class ApprovalRepositoryTest : public ::testing::Test {
protected:
    ApprovalRepositoryTest() {
        // With the fixture's own manager and owner this gives three active approvers, just enough
        // for the three tiers of the payment threshold. The usual requester, the accountant, is
        // not one of them.
        manager2 = books.operatorWith("Second manager", OperatorRole::manager);
        books.db().approvalThresholds().insert(threshold(VoucherType::payment, 1000, 3));
    }

    static ApprovalThresholdsCompanion threshold(VoucherType type, std::int64_t amount, std::int64_t tiers) {
        auto row = ApprovalThresholdsCompanion::insert(type, amount);
        row.requiredTierCount = tiers;
        return row;
    }

    // The two lines cancel out (amount and -amount), so the voucher is balanced, and the duplicate
    // warning is acknowledged beforehand so that it cannot stand in for the outcome under test.
    NewVoucher payment(std::int64_t amount, const QString& number = QStringLiteral("PAYMENT-0001")) const {
        NewVoucher v{.voucherType = VoucherType::payment, .voucherNumber = number, .voucherDate = BooksFixture::day(30),
                     .narration = QStringLiteral("Rent"), .lines = {books.line(books.supplier, amount), books.line(books.bank, -amount)},
                     .operatorId = books.accountant, .acknowledgeDuplicateWarning = true};
        return v;
    }

    // Holds a voucher and gives its request.
    ApprovalRequest hold(const NewVoucher& v) {
        // Being held is reported by an exception that carries the id of the stored request, so the
        // catch branch is the expected path. If the voucher posts after all, the failure is
        // recorded and an empty request returned, and the test runs on.
        try {
            vouchers.postVoucher(v);
        } catch (const ApprovalRequiredException& e) {
            return books.db().approvalRequests().selectSingle(QStringLiteral("WHERE id = ?"), {e.approvalRequestId()});
        }
        ADD_FAILURE() << "the voucher was not held";
        return {};
    }

    ApprovalRequest reread(std::int64_t id) { return books.db().approvalRequests().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

    // Turns a decision into a short word, "ok" or the reason for refusal. The comment comes last
    // here but second in ApprovalRepository::decide.
    std::string decide(std::int64_t requestId, ApprovalDecision decision, std::int64_t operatorId,
                       std::optional<QString> comment = std::nullopt) {
        return outcomeOf([&] { approvals.decide(requestId, comment, decision, operatorId); });
    }

    BooksFixture books;
    QDateTime now = QDateTime(QDate(2025, 7, 1), QTime(9, 0));
    // Members are initialised in the order they are declared, so books and now must stay above the
    // repositories, and vouchers above approvals, which is built on it. The clock lambda reads now
    // at each call, so a test can move the time later.
    VoucherRepository vouchers{books.db(), BooksFixture::year2025(), nullptr, [this] { return now; }};
    ApprovalRepository approvals{books.db(), vouchers, nullptr, [this] { return now; }};
    std::int64_t manager2 = 0;
};

TEST_F(ApprovalRepositoryTest, AVoucherAtTheThresholdIsHeldAndThreeApproversPostItInTheRequestersName) {
    // The amount equals the limit of 1000 exactly, which shows that the limit itself is already
    // held. The tier count is stored on the request, and currentTier starts at 1, the tier waiting
    // for a decision.
    const ApprovalRequest request = hold(payment(1000));
    EXPECT_EQ(request.requiredTierCount, 3);
    EXPECT_EQ(request.currentTier, 1);
    EXPECT_EQ(books.count("vouchers"), 0);

    // The first two approvals only move currentTier from 1 to 2 and then to 3. No voucher exists
    // until the third one.
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.manager, QStringLiteral("fine")), "ok");
    EXPECT_EQ(reread(request.id).currentTier, 2);
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, manager2), "ok");
    EXPECT_EQ(books.count("vouchers"), 0);
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "ok");

    const ApprovalRequest done = reread(request.id);
    EXPECT_EQ(done.status, ApprovalStatus::approved);
    EXPECT_EQ(done.decidedAt, now);
    ASSERT_TRUE(done.resultingVoucherId);
    const Voucher posted = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {*done.resultingVoucherId});
    EXPECT_EQ(posted.voucherNumber, "PAYMENT-0001");
    EXPECT_EQ(posted.narration, "Rent");
    EXPECT_EQ(posted.partyLedgerId, books.supplier);
    EXPECT_EQ(books.balanceOf(books.bank), -1000);

    std::vector<std::int64_t> tiers;
    std::vector<std::int64_t> deciders;
    for (const ApprovalAction& a : approvals.actionsFor(request.id)) {
        tiers.push_back(a.tier);
        deciders.push_back(a.operatorId);
    }
    EXPECT_EQ(tiers, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(deciders, (std::vector<std::int64_t>{books.manager, manager2, books.owner}));

    const auto audit = books.db().customSelect(QStringLiteral("SELECT action, operator_id, entity_id FROM audit_compliance_log ORDER BY id"));
    std::vector<std::pair<QString, std::int64_t>> rows;
    for (const auto& row : audit) rows.emplace_back(row.at(0).text(), row.at(1).integer());
    // The "post" row stands before "approval_finalized_and_posted" because the voucher is posted
    // inside the last decision, and that decision is logged after it.
    const std::vector<std::pair<QString, std::int64_t>> expected = {
        {"submitted_for_approval", books.accountant}, {"approval_tier_advanced", books.manager}, {"approval_tier_advanced", manager2},
        {"post", books.accountant},                   {"approval_finalized_and_posted", books.owner}};
    EXPECT_EQ(rows, expected) << "the voucher is posted by the requester, the decisions are the deciders'";
    EXPECT_TRUE(AuditComplianceRepository(books.db()).verifyChainIntegrity());
    // A viewer is told that the request is decided, not that the role is too low, so the request's
    // state is checked before the operator's role.
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.viewer), "requestAlreadyDecided");
}

TEST_F(ApprovalRepositoryTest, ARefusedPostingAtTheLastTierLeavesNoDecisionBehind) {
    const ApprovalRequest request = hold(payment(1000));
    ASSERT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), "ok");
    ASSERT_EQ(decide(request.id, ApprovalDecision::approved, manager2), "ok");

    // Meanwhile a voucher under the held number was posted: the held one can no longer take it.
    books.rawVoucher(VoucherType::payment, QStringLiteral("payment-0001"), BooksFixture::day(31));
    const std::int64_t auditBefore = books.count("audit_compliance_log");
    // The number posted meanwhile differs only in letter case, so voucher numbers are compared
    // without regard to case. The owner's approval, its audit row and the posting succeed or fail
    // together: two actions remain, and the request still waits at tier 3.
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "numberTaken");
    EXPECT_EQ(approvals.actionsFor(request.id).size(), 2u);
    EXPECT_EQ(reread(request.id).currentTier, 3);
    EXPECT_EQ(reread(request.id).status, ApprovalStatus::pending);
    EXPECT_EQ(books.count("audit_compliance_log"), auditBefore);
}

TEST_F(ApprovalRepositoryTest, TheLastTierPostsUnderEveryOtherGuardOfAFirstPosting) {
    // breakIt damages the company or the stored request after the voucher was held, and outcome is
    // the word that the final approval must then give.
    struct Case {
        const char* name;
        std::function<void(std::int64_t requestId)> breakIt;
        const char* outcome;
    };
    // A deactivated requester is treated as a viewer and lacks the right to post, although the
    // approving manager has it. In the second case the payload's lines become 1000 and -999, so
    // the posting is refused with a difference of 1.
    const Case cases[] = {
        {"requester deactivated", [&](std::int64_t) { books.setActive(books.accountant, false); }, "denied:postVouchers:viewer"},
        {"payload unbalanced",
         [&](std::int64_t id) {
             // The quotes belong to the search text, since the payload stores amounts as JSON
             // strings.
             books.db().customStatement(QStringLiteral("UPDATE approval_requests SET canonical_payload_json = "
                                                       "replace(canonical_payload_json, '\"-1000\"', '\"-999\"') WHERE id = ?"),
                                        {id});
         },
         "unbalanced:1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // One tier makes the manager's approval the last one, so the posting is tried at once. The
        // count must change before hold(), because the request takes it over from the threshold.
        books.db().customStatement(QStringLiteral("UPDATE approval_thresholds SET required_tier_count = 1"));
        const ApprovalRequest request = hold(payment(1000, QStringLiteral("PAYMENT-%1").arg(++n)));
        c.breakIt(request.id);
        EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), c.outcome) << c.name;
        EXPECT_TRUE(approvals.actionsFor(request.id).empty()) << c.name;
        EXPECT_EQ(reread(request.id).status, ApprovalStatus::pending) << c.name;
        // The next case holds its voucher as the accountant again, so the account has to be active
        // by then.
        books.setActive(books.accountant, true);
    }
}

TEST_F(ApprovalRepositoryTest, ARejectionEndsTheRequestAtItsTier) {
    const ApprovalRequest request = hold(payment(5000));
    ASSERT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), "ok");
    // One rejection is enough, whatever tiers are left. currentTier stays at 2, the tier where it
    // was rejected, and the audit snapshot gives the same tier.
    EXPECT_EQ(decide(request.id, ApprovalDecision::rejected, manager2, QStringLiteral("too much")), "ok");
    const ApprovalRequest rejected = reread(request.id);
    EXPECT_EQ(rejected.status, ApprovalStatus::rejected);
    EXPECT_EQ(rejected.currentTier, 2);
    EXPECT_EQ(rejected.decidedAt, now);
    EXPECT_EQ(rejected.resultingVoucherId, std::nullopt);
    EXPECT_EQ(books.count("vouchers"), 0);
    const auto snapshot = books.db().customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log WHERE action = ?"),
                                                  {QStringLiteral("approval_rejected")});
    EXPECT_EQ(snapshot.front().at(0).text(),
              QStringLiteral("{\"approvalRequestId\":%1,\"comment\":\"too much\",\"tier\":2,\"voucherNumber\":\"PAYMENT-0001\"}").arg(request.id));
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "requestAlreadyDecided");
}

TEST_F(ApprovalRepositoryTest, WhoMayDecide) {
    const std::int64_t inactiveOwner = books.operatorWith("Former owner", OperatorRole::owner, false);
    const ApprovalRequest request = hold(payment(2000));

    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.accountant), "roleCannotApprove");
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.viewer), "roleCannotApprove");
    // The stored role is owner, but an inactive operator counts for nothing here, not even for a
    // rejection. An id that belongs to nobody gets the same answer on the next line.
    EXPECT_EQ(decide(request.id, ApprovalDecision::rejected, inactiveOwner), "roleCannotApprove");
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, 4242), "roleCannotApprove");
    ASSERT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), "ok");
    // An operator acts at most once on a request, and a rejection after an earlier approval counts
    // as a second act.
    EXPECT_EQ(decide(request.id, ApprovalDecision::rejected, books.manager), "operatorAlreadyActed") << "even at a later tier";
    EXPECT_TRUE(approvals.actionsFor(request.id).size() == 1u);

    // The requester withdraws: a rejection by the requester is allowed whatever the role.
    EXPECT_EQ(decide(request.id, ApprovalDecision::rejected, books.accountant), "ok");
    EXPECT_EQ(reread(request.id).status, ApprovalStatus::rejected);
}

TEST_F(ApprovalRepositoryTest, ARequesterMayApproveOwnVoucherOnlyWhenNobodyElseQualifies) {
    // With two tiers the request needs a second approver after the owner, and the requester is one
    // of the managers.
    books.db().customStatement(QStringLiteral("UPDATE approval_thresholds SET required_tier_count = 2"));
    NewVoucher v = payment(3000);
    v.operatorId = books.manager;
    const ApprovalRequest request = hold(v);
    books.setActive(manager2, false);
    ASSERT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "ok");
    // The count of others who qualify looks at active approvers and does not leave out those who
    // have already acted. The owner cannot act twice and the requester is refused while the owner
    // is active, so the second tier stays open.
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), "ownVoucher")
        << "the owner who acted already still counts as someone else";
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "operatorAlreadyActed");

    // With manager2 and the owner both inactive, the requester is the only approver left. The
    // approval then goes through, and the audit snapshot marks it as selfApproved.
    books.setActive(books.owner, false);
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.manager), "ok");
    EXPECT_EQ(reread(request.id).status, ApprovalStatus::approved);
    const auto snapshot = books.db().customSelect(QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log WHERE action = ?"),
                                                  {QStringLiteral("approval_finalized_and_posted")});
    EXPECT_TRUE(snapshot.front().at(0).text().contains(QStringLiteral("\"selfApproved\":true")));
}

TEST_F(ApprovalRepositoryTest, ALeastRoleOnTheRequestRefusesLowerDeciders) {
    books.db().customStatement(QStringLiteral("UPDATE approval_thresholds SET required_tier_count = 1, minimum_approver_role = 'owner'"));
    const ApprovalRequest request = hold(payment(2000));
    // The least role is carried by the request itself, next to the tier count.
    EXPECT_EQ(request.minimumApproverRole, OperatorRole::owner);
    // Calls the repository directly because decide() above would reduce the exception to a word,
    // and both roles it carries are checked here.
    try {
        approvals.decide(request.id, std::nullopt, ApprovalDecision::approved, books.manager);
        ADD_FAILURE() << "expected a refusal";
    } catch (const InsufficientApprovalRoleException& e) {
        EXPECT_EQ(e.decidingRole(), OperatorRole::manager);
        EXPECT_EQ(e.minimumRole(), OperatorRole::owner);
    }
    EXPECT_EQ(decide(request.id, ApprovalDecision::approved, books.owner), "ok");
}

TEST_F(ApprovalRepositoryTest, WithAGuardOnlyTheSignedInOperatorDecides) {
    std::optional<std::int64_t> signedIn = books.manager;
    AccessGuard guard(books.db(), [&] { return signedIn; });
    ApprovalRepository guarded(books.db(), vouchers, &guard, [this] { return now; });
    const ApprovalRequest request = hold(payment(2000));
    // The owner would qualify, but the manager is signed in, so an id that is not the signed-in
    // operator's is refused.
    EXPECT_EQ(outcomeOf([&] { guarded.decide(request.id, std::nullopt, ApprovalDecision::approved, books.owner); }), "roleCannotApprove");
    EXPECT_EQ(outcomeOf([&] { guarded.decide(request.id, std::nullopt, ApprovalDecision::approved, books.manager); }), "ok");
    // The approval above was only the first of three, so the request is still pending. The refusal
    // that follows therefore comes from nobody being signed in, not from a decided request.
    signedIn.reset();
    EXPECT_EQ(outcomeOf([&] { guarded.decide(request.id, std::nullopt, ApprovalDecision::approved, manager2); }), "roleCannotApprove");
}

TEST_F(ApprovalRepositoryTest, SettingAThreshold) {
    std::optional<std::int64_t> signedIn = books.accountant;
    AccessGuard guard(books.db(), [&] { return signedIn; });
    ApprovalRepository guarded(books.db(), vouchers, &guard, [this] { return now; });

    // The calls up to the exception show the order of the checks: first the right to change
    // limits, then at least one tier, then enough people to fill the tiers.
    EXPECT_EQ(outcomeOf([&] { guarded.setThreshold(1, 500, VoucherType::sales); }), "denied:changeApprovalLimits:accountant");
    signedIn = books.manager;
    EXPECT_EQ(outcomeOf([&] { guarded.setThreshold(0, 500, VoucherType::sales); }), "approvalTiersTooFew");
    // Leaves one manager and the owner, so 2 can approve and a threshold of 3 tiers could never be
    // met.
    books.setActive(manager2, false);
    try {
        guarded.setThreshold(3, 500, VoucherType::sales);
        ADD_FAILURE() << "expected ThresholdUnreachableException";
    } catch (const ThresholdUnreachableException& e) {
        EXPECT_EQ(e.eligibleApprovers(), 2);
        EXPECT_EQ(e.requiredTierCount(), 3);
        EXPECT_STREQ(e.what(), "This threshold needs 3 approvals, and only 2 manager(s) or owner(s) can approve");
    }
    // None of the refused calls left an audit row, so the row read further down can only come from
    // the successful call.
    EXPECT_EQ(books.count("audit_compliance_log"), 0);

    const std::int64_t paymentId = approvals.thresholds().front().id;
    // Puts the row into a state that setThreshold has to overwrite. The call updates the existing
    // row for the voucher type, keeping its id, switches it on again and clears the least role,
    // which the call was not given.
    books.db().customStatement(QStringLiteral("UPDATE approval_thresholds SET is_active = 0, minimum_approver_role = 'owner'"));
    guarded.setThreshold(2, 750, VoucherType::payment);
    const auto rows = approvals.thresholds();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, paymentId);
    EXPECT_EQ(rows[0].thresholdAmountMinor, 750);
    EXPECT_EQ(rows[0].requiredTierCount, 2);
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_EQ(rows[0].minimumApproverRole, std::nullopt);
    const auto audit = books.db().customSelect(QStringLiteral("SELECT entity_type, entity_id, action, operator_id, canonical_snapshot_json "
                                                              "FROM audit_compliance_log"));
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].at(0).text(), "approval_threshold");
    EXPECT_EQ(audit[0].at(1).integer(), 1) << "the position of payment among the voucher types";
    EXPECT_EQ(audit[0].at(2).text(), "set_threshold");
    EXPECT_EQ(audit[0].at(3).integer(), books.manager);
    EXPECT_EQ(audit[0].at(4).text(), "{\"isActive\":true,\"minimumApproverRole\":null,\"requiredTierCount\":2,"
                                     "\"thresholdAmountMinor\":\"750\",\"voucherType\":\"payment\"}");

    // The threshold and its audit row go together: a failing audit leaves the threshold unchanged.
    books.db().customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON main.audit_compliance_log "
                                              "BEGIN SELECT RAISE(ABORT, 'audit unavailable'); END"));
    // The trigger aborts the audit insert, so the threshold's change to 900 is undone with it and
    // 750 remains.
    EXPECT_THROW(guarded.setThreshold(1, 900, VoucherType::payment), SqliteException);
    EXPECT_EQ(approvals.thresholds().front().thresholdAmountMinor, 750);

    // A threshold of zero holds every voucher of its type.
    books.db().customStatement(QStringLiteral("DROP TRIGGER temp.refuse_audit"));
    // The trigger had to be dropped first, since this call writes an audit row as well. It goes
    // through the unguarded repository, so it does not depend on who is signed in.
    approvals.setThreshold(1, 0, VoucherType::receipt);
    NewVoucher receipt{.voucherType = VoucherType::receipt, .voucherNumber = QStringLiteral("R-1"), .voucherDate = BooksFixture::day(3),
                       .lines = {books.line(books.cash, 1), books.line(books.customer, -1)}, .operatorId = books.accountant};
    EXPECT_EQ(outcomeOf([&] { vouchers.postVoucher(receipt); }), "held:1");
}

TEST_F(ApprovalRepositoryTest, PendingRequestsAreWatched) {
    QObject context;
    std::vector<std::size_t> sizes;
    QEventLoop loop;
    // The callback runs from the event loop, first with the current state (no requests) and again
    // once a request is stored. Each delivery quits the loop so that the test can go on.
    approvals.watchPending(&context, [&](std::vector<ApprovalRequest> rows) {
        sizes.push_back(rows.size());
        loop.quit();
    });
    // Limits the wait to five seconds. Without a delivery the loop still ends, and the comparison
    // of sizes fails instead of the test hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    hold(payment(2000));
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
