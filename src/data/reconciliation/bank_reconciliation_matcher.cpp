#include "data/reconciliation/bank_reconciliation_matcher.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"

#include <map>
#include <set>

namespace {

BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }

}  // namespace

std::vector<LedgerCandidate> BankReconciliationMatcher::loadCandidates(AppDatabase& db, std::int64_t ledgerId) {
    // What accepted decisions of this ledger took up, per voucher.
    std::map<std::int64_t, BigInt> applied;
    db.customSelectEach(QStringLiteral("SELECT v.voucher_id, v.applied_amount_minor FROM reconciled_bank_line_vouchers v "
                                       "JOIN reconciled_bank_lines l ON l.id = v.reconciled_bank_line_id "
                                       "WHERE l.ledger_id = ? AND l.decision = ?"),
                        {ledgerId, enumName(ReconciliationDecision::accepted)},
                        [&applied](const ResultRow& row) { applied[row.at(0).integer()] += amountOf(row.at(1)); });

    // Both sides of every posted reversal stay out: together they moved nothing through the bank.
    std::set<std::int64_t> reversed;
    db.customSelectEach(QStringLiteral("SELECT id, reversal_of_voucher_id FROM vouchers WHERE status = ? AND "
                                       "reversal_of_voucher_id IS NOT NULL"),
                        {enumName(VoucherStatus::posted)}, [&reversed](const ResultRow& row) {
                            reversed.insert(row.at(0).integer());
                            reversed.insert(row.at(1).integer());
                        });

    std::vector<LedgerCandidate> candidates;
    const auto add = [&](std::int64_t voucherId, const QString& number, const QDateTime& date, const BigInt& amount) {
        const auto taken = applied.find(voucherId);
        const BigInt left = taken == applied.end() ? amount : amount - taken->second;
        if (left != 0) candidates.push_back({voucherId, number, date, left});
    };
    db.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, v.voucher_date, SUM(e.amount_minor), "
                                       "v.reversal_of_voucher_number FROM voucher_entries e "
                                       "JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ? AND v.status = ? "
                                       "GROUP BY v.id ORDER BY MIN(e.id)"),
                        {ledgerId, enumName(VoucherStatus::posted)}, [&](const ResultRow& row) {
                            const std::int64_t id = row.at(0).integer();
                            if (reversed.contains(id) || !row.at(4).isNull()) return;
                            add(id, row.at(1).text(), ColumnTraits<QDateTime>::read(row.at(2)), amountOf(row.at(3)));
                        });
    db.customSelectEach(QStringLiteral("SELECT b.voucher_id, v.voucher_number, v.voucher_date, b.amount_minor "
                                       "FROM brought_forward_bank_items b JOIN vouchers v ON v.id = b.voucher_id "
                                       "WHERE b.ledger_id = ? ORDER BY b.rowid"),
                        {ledgerId}, [&](const ResultRow& row) {
                            add(row.at(0).integer(), row.at(1).text(), ColumnTraits<QDateTime>::read(row.at(2)),
                                amountOf(row.at(3)));
                        });
    return candidates;
}
