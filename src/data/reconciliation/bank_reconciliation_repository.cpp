/*
 * Stores, replaces and removes the user's decisions on bank statement lines, each with the voucher
 * amounts it takes up, and reads them back. The three writing calls share one path: a worker job
 * first checks the operator, then opens a transaction that changes the decision row and its
 * voucher links and adds an audit row. A line carries no database id, so writes look its row up by
 * ledger, date, description, amount and occurrence, while previousDecisions compares text keys
 * built from the same line fields. The reading calls make no access check of their own.
 */
#include "data/reconciliation/bank_reconciliation_repository.h"

#include "data/db/sql/column_types.h"
#include "data/db/sql/table_watch.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString kEntityType = QStringLiteral("bank_reconciliation");

// Statement dates are stored as date-times, so the insert and the lookup must both go through this
// one conversion; a different time of day in either would make the equality test miss the row.
QDateTime midnightOf(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

QString auditAction(ReconciliationDecision decision) {
    return decision == ReconciliationDecision::accepted ? QStringLiteral("reconcile_accept") : QStringLiteral("reconcile_flag");
}

}  // namespace

// The database and the guard are kept by reference and must outlive the repository.
BankReconciliationRepository::BankReconciliationRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

void BankReconciliationRepository::requirePoster(std::int64_t operatorId) const {
    // The guard looks the role up afresh: a viewer, an inactive operator, someone other than the
    // one signed in and anyone in a year opened read-only are all refused before anything is written.
    guard_.requireActing(operatorId, OperatorPermissions::requiredFor(GuardedAction::reconcileBank), GuardedAction::reconcileBank);
}

// Occurrence tells apart lines that agree in everything else: two equal fees on one day have
// occurrences 1 and 2, and so two separate decisions.
std::optional<ReconciledBankLine> BankReconciliationRepository::findExisting(std::int64_t ledgerId,
                                                                              const BankStatementLine& line) const {
    std::vector<ReconciledBankLine> rows = db_.reconciledBankLines().select(
        QStringLiteral("WHERE ledger_id = ? AND statement_date = ? AND statement_description = ? AND statement_amount_minor = ? "
                       "AND occurrence = ?"),
        {ledgerId, ColumnTraits<QDateTime>::write(midnightOf(line.date)), line.description,
         ColumnTraits<BigInt>::write(line.amountMinor), static_cast<std::int64_t>(line.occurrence)});
    // Choosing one of several rows could change the wrong decision, so a duplicate stops the
    // operation with an exception.
    if (rows.size() > 1) {
        throw std::logic_error("Bad state: more than one reconciliation decision stored for one statement line");
    }
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// Amounts go in as decimal text, which keeps a BigInt exact where a JSON number might not.
// Vouchers are keyed by id, and a line with no applied amounts gives an empty object.
Json BankReconciliationRepository::snapshot(std::int64_t ledgerId, const BankStatementLine& line, const AppliedAmounts& applied) {
    Json vouchers = Json::object();
    for (const auto& [voucherId, amount] : applied) vouchers[std::to_string(voucherId)] = amount.str();
    return Json::object({{"ledgerId", ledgerId},
                         {"statementDate", line.date.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "T00:00:00.000"},
                         {"statementDescription", JsonText::text(line.description)},
                         {"statementAmountMinor", line.amountMinor.str()},
                         {"occurrence", line.occurrence},
                         {"vouchers", vouchers}});
}

// Replaces or creates one line's decision in several statements, so the caller must already hold a
// transaction; otherwise a failure midway could leave a decision without its links or its audit
// row.
void BankReconciliationRepository::recordLine(const AppliedAmounts& applied, ReconciliationDecision decision,
                                              std::int64_t ledgerId, const BankStatementLine& line,
                                              std::int64_t operatorId) const {
    const QDateTime now = clock_();
    std::int64_t decisionId = 0;
    if (const std::optional<ReconciledBankLine> existing = findExisting(ledgerId, line)) {
        // Updating in place keeps the id, so the audit rows of a line decided again all point to
        // the same decision.
        decisionId = existing->id;
        ReconciledBankLinesCompanion change;
        change.decision = decision;
        change.reviewedByOperatorId = operatorId;
        change.reviewedAt = now;
        db_.reconciledBankLines().update(change, QStringLiteral("WHERE id = ?"), {decisionId});
        // The old links go before the new ones are added. Without this, a line moved from one
        // voucher to another would count against both, and a flagged line would keep the amounts
        // it took when accepted.
        db_.reconciledBankLineVouchers().deleteWhere(QStringLiteral("WHERE reconciled_bank_line_id = ?"), {decisionId});
    } else {
        auto row = ReconciledBankLinesCompanion::insert(ledgerId, midnightOf(line.date), line.description, line.amountMinor,
                                                        decision, operatorId);
        row.reviewedAt = now;
        row.occurrence = static_cast<std::int64_t>(line.occurrence);
        // The decision row comes before its links because they need the id this insert returns.
        decisionId = db_.reconciledBankLines().insert(row);
    }
    for (const auto& [voucherId, amount] : applied) {
        db_.reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(decisionId, voucherId, amount));
    }
    AuditComplianceRepository(db_, clock_).logAction(auditAction(decision), snapshot(ledgerId, line, applied), decisionId,
                                                     kEntityType, operatorId);
}

// Stores the given amounts as they are, whatever the decision, so a caller that flags a line
// passes an empty list.
void BankReconciliationRepository::recordDecision(const AppliedAmounts& applied, ReconciliationDecision decision,
                                                  std::int64_t ledgerId, const BankStatementLine& line,
                                                  std::int64_t operatorId) const {
    // The job borrows the arguments by reference, which relies on onWorker returning after the job
    // has ended.
    db_.onWorker([&] {
        requirePoster(operatorId);
        db_.transaction([&] { recordLine(applied, decision, ledgerId, line, operatorId); });
    });
}

void BankReconciliationRepository::recordMatchDecision(ReconciliationDecision decision, std::int64_t ledgerId,
                                                       const ReconciliationMatch& match, std::int64_t operatorId) const {
    db_.onWorker([&] {
        requirePoster(operatorId);
        db_.transaction([&] {
            // One transaction spans the whole loop. For a voucher of 1000 paid by lines of 600 and
            // 400, position 0 applies 600 and position 1, the last, the 400 left; recording one
            // without the other would leave the voucher partly taken up.
            for (std::size_t position = 0; position < match.lines.size(); ++position) {
                const AppliedAmounts applied =
                    decision == ReconciliationDecision::accepted ? match.appliedAmountsFor(position) : AppliedAmounts();
                recordLine(applied, decision, ledgerId, match.lines[position], operatorId);
            }
        });
    });
}

void BankReconciliationRepository::undoDecision(std::int64_t ledgerId, const BankStatementLine& line, std::int64_t operatorId) const {
    db_.onWorker([&] {
        requirePoster(operatorId);
        db_.transaction([&] {
            const std::optional<ReconciledBankLine> existing = findExisting(ledgerId, line);
            // Leaves the transaction's lambda before any change, so undoing twice does no harm.
            if (!existing) return;
            AppliedAmounts applied;
            // The links are read before they are deleted, since the audit row must still name the
            // vouchers and amounts that were released.
            for (const ReconciledBankLineVoucher& link : matchedVouchers(existing->id)) {
                applied.emplace_back(link.voucherId, link.appliedAmountMinor);
            }
            db_.reconciledBankLineVouchers().deleteWhere(QStringLiteral("WHERE reconciled_bank_line_id = ?"), {existing->id});
            db_.reconciledBankLines().deleteWhere(QStringLiteral("WHERE id = ?"), {existing->id});
            Json details = snapshot(ledgerId, line, applied);
            details["undoneDecision"] = enumName(existing->decision).toStdString();
            AuditComplianceRepository(db_, clock_).logAction(QStringLiteral("reconcile_undo"), details, existing->id, kEntityType,
                                                             operatorId);
        });
    });
}

std::vector<ReconciledBankLineVoucher> BankReconciliationRepository::matchedVouchers(std::int64_t decisionId) const {
    return db_.reconciledBankLineVouchers().select(QStringLiteral("WHERE reconciled_bank_line_id = ? ORDER BY id"), {decisionId});
}

// Loads the ledger's decisions with one query and picks out the given lines in memory, instead of
// querying once per line. This works as long as both lineKey forms give the same text for the same
// line.
std::map<QString, ReconciledBankLine> BankReconciliationRepository::previousDecisions(
    std::int64_t ledgerId, const std::vector<BankStatementLine>& lines) const {
    std::map<QString, ReconciledBankLine> found;
    if (lines.empty()) return found;
    std::map<QString, ReconciledBankLine> stored;
    for (ReconciledBankLine& row : db_.reconciledBankLines().select(QStringLiteral("WHERE ledger_id = ? ORDER BY id"), {ledgerId})) {
        // The key is built before the row is moved into the map, as it reads the row's fields.
        const QString key =
            BankReconciliationMatcher::lineKey(row.statementDate.date(), row.statementDescription, row.statementAmountMinor, row.occurrence);
        // Rows come in id order, so if two share a key the later one holds.
        stored.insert_or_assign(key, std::move(row));
    }
    for (const BankStatementLine& line : lines) {
        const auto at = stored.find(keyFor(line));
        if (at != stored.end()) found.emplace(at->first, at->second);
    }
    return found;
}

// The pointers returned come from the result, which must stay alive and unchanged while they are
// used.
std::vector<const ReconciliationMatch*> BankReconciliationRepository::undecidedSureMatches(
    const BankReconciliationResult& result, const std::map<QString, ReconciledBankLine>& previous) {
    std::vector<const ReconciliationMatch*> undecided;
    for (const ReconciliationMatch* match : result.autoAcceptable()) {
        // One decided line leaves the whole match out, because recording the match would overwrite
        // that line's earlier decision.
        const bool decided = std::any_of(match->lines.begin(), match->lines.end(),
                                         [&previous](const BankStatementLine& line) { return previous.contains(keyFor(line)); });
        if (!decided) undecided.push_back(match);
    }
    return undecided;
}

std::vector<ReconciledBankLine> BankReconciliationRepository::history(std::int64_t ledgerId) const {
    // Decisions made within one second keep the order they were made in.
    return db_.reconciledBankLines().select(QStringLiteral("WHERE ledger_id = ? ORDER BY reviewed_at DESC, id DESC"), {ledgerId});
}

TableWatch* BankReconciliationRepository::watchHistory(std::int64_t ledgerId, QObject* context,
                                                       std::function<void(std::vector<ReconciledBankLine>)> onResult,
                                                       std::function<void(std::exception_ptr)> onError) const {
    // Watching the decisions table is enough: recording a line or undoing its decision writes to
    // that table as well as to the links. The query captures this, so the repository must outlive
    // the watch.
    return watchQuery<std::vector<ReconciledBankLine>>(db_, {QStringLiteral("reconciled_bank_lines")}, context,
                                                       [this, ledgerId] { return history(ledgerId); }, std::move(onResult),
                                                       std::move(onError));
}
