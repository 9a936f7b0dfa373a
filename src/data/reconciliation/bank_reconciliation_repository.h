#pragma once

#include "core/platform/clock.h"
#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class AccessGuard;
class TableWatch;

// What the user decided about each statement line of a bank or cash ledger: accepted against the
// vouchers of its match, with the amount each takes, or flagged as wrongly matched. A decision is
// found again in a later reading of the statement by the line's date, description, amount and
// occurrence. Every change passes the access guard (the acting operator must be the one signed in
// and may not be a viewer), runs in one transaction and leaves one compliance audit row.
class BankReconciliationRepository {
public:
    BankReconciliationRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // The stored decisions of the given lines, by line key; lines without one are absent.
    std::map<QString, ReconciledBankLine> previousDecisions(std::int64_t ledgerId, const std::vector<BankStatementLine>& lines) const;

    // Records the decision for every line of the match in one transaction: accepted lines take
    // the match's applied amounts, flagged ones none. A refusal on any line records none of them.
    void recordMatchDecision(ReconciliationDecision decision, std::int64_t ledgerId, const ReconciliationMatch& match,
                             std::int64_t operatorId) const;

    // Records one line's decision; a line decided before keeps its decision's id and has its
    // reviewer, time and links replaced.
    void recordDecision(const AppliedAmounts& applied, ReconciliationDecision decision, std::int64_t ledgerId,
                        const BankStatementLine& line, std::int64_t operatorId) const;

    // Removes one line's decision and its links; a line without one is left as it is and no
    // audit row is written.
    void undoDecision(std::int64_t ledgerId, const BankStatementLine& line, std::int64_t operatorId) const;

    // The links of a decision in the order they were stored.
    std::vector<ReconciledBankLineVoucher> matchedVouchers(std::int64_t decisionId) const;

    // The ledger's decisions, the latest review first.
    std::vector<ReconciledBankLine> history(std::int64_t ledgerId) const;
    // `history` now and again after every change to the decisions, handed over on the thread of `context`.
    TableWatch* watchHistory(std::int64_t ledgerId, QObject* context, std::function<void(std::vector<ReconciledBankLine>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;

    static QString keyFor(const BankStatementLine& line) { return BankReconciliationMatcher::lineKey(line); }

    // The sure matches (exact reference, high confidence) of the result none of whose lines has a
    // decision in `previous`, in the result's order: what accepting all would record.
    static std::vector<const ReconciliationMatch*> undecidedSureMatches(const BankReconciliationResult& result,
                                                                        const std::map<QString, ReconciledBankLine>& previous);

private:
    void requirePoster(std::int64_t operatorId) const;
    std::optional<ReconciledBankLine> findExisting(std::int64_t ledgerId, const BankStatementLine& line) const;
    void recordLine(const AppliedAmounts& applied, ReconciliationDecision decision, std::int64_t ledgerId,
                    const BankStatementLine& line, std::int64_t operatorId) const;
    static Json snapshot(std::int64_t ledgerId, const BankStatementLine& line, const AppliedAmounts& applied);

    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
