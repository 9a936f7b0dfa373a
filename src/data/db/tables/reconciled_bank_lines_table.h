/*
 * Describes a bank statement line together with the ledger it belongs to, the decision made on it
 * and the operator who made it. The column list is expanded for the row, the holder and the table,
 * and insert() on the holder is the starting point for a new record.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* No column is optional, so a record carries both its decision and its reviewer. The review time
   falls back to the current time and occurrence to 1 when the holder leaves them out. */
#define KELVARO_RECONCILED_BANK_LINES_COLUMNS(C)                                                            \
    C(id, std::int64_t, "id", col::autoId())                                                                \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().references("ledgers"))                              \
    C(statementDate, QDateTime, "statement_date", col::plain())                                             \
    C(statementDescription, QString, "statement_description", col::plain())                                 \
    C(statementAmountMinor, BigInt, "statement_amount_minor", col::plain())                                 \
    C(decision, ReconciliationDecision, "decision", col::plain())                                           \
    C(reviewedByOperatorId, std::int64_t, "reviewed_by_operator_id", col::plain().references("operators"))  \
    C(reviewedAt, QDateTime, "reviewed_at", col::plain().defaultNow())                                      \
    C(occurrence, std::int64_t, "occurrence", col::plain().defaultValue(1))

KELVARO_ROW(ReconciledBankLine, KELVARO_RECONCILED_BANK_LINES_COLUMNS)
KELVARO_HOLDER(ReconciledBankLinesCompanion, KELVARO_RECONCILED_BANK_LINES_COLUMNS,
    static ReconciledBankLinesCompanion insert(std::int64_t ledgerId, QDateTime statementDate,
                                               QString statementDescription, BigInt statementAmountMinor,
                                               ReconciliationDecision decision, std::int64_t reviewedByOperatorId);)
KELVARO_TABLE(ReconciledBankLinesTable, ReconciledBankLine, ReconciledBankLinesCompanion)
