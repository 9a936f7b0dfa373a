/*
 * Backs the table of bank statement lines that carry a reconciliation decision, with a factory
 * that asks for the columns that have no default.
 */
#include "data/db/tables/reconciled_bank_lines_table.h"

KELVARO_DEFINE_TABLE(ReconciledBankLinesTable, ReconciledBankLine, ReconciledBankLinesCompanion,
                     "reconciled_bank_lines", KELVARO_RECONCILED_BANK_LINES_COLUMNS)

ReconciledBankLinesCompanion ReconciledBankLinesCompanion::insert(std::int64_t ledgerId, QDateTime statementDate,
                                                                  QString statementDescription,
                                                                  BigInt statementAmountMinor,
                                                                  ReconciliationDecision decision,
                                                                  std::int64_t reviewedByOperatorId) {
    // id, reviewedAt and occurrence stay absent, so the generated id and the column defaults
    // apply. A caller that needs another occurrence than 1 sets it on the returned holder.
    ReconciledBankLinesCompanion h;
    h.ledgerId = ledgerId;
    h.statementDate = std::move(statementDate);
    h.statementDescription = std::move(statementDescription);
    h.statementAmountMinor = std::move(statementAmountMinor);
    h.decision = decision;
    h.reviewedByOperatorId = reviewedByOperatorId;
    return h;
}
