#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The figures of the registers and summaries, in minor units of the base currency, signed as
// stored on the lines (debit positive) unless a field says otherwise.

// One posted voucher of the day book.
struct DayBookEntry {
    std::int64_t voucherId = 0;
    VoucherType voucherType = VoucherType::journal;
    QString voucherNumber;
    QDateTime voucherDate;
    std::optional<QString> narration;
    // The voucher's debit side; for a voucher without lines the size of its brought-forward amount.
    BigInt totalMinor;
    // A bank voucher carried over from the closed year (it may also have lines).
    bool isBroughtForward = false;

    bool operator==(const DayBookEntry&) const = default;
};

// One hit of the voucher search: a posted voucher or a request held for approval.
struct VoucherMatch {
    VoucherType voucherType = VoucherType::journal;
    QString voucherNumber;
    QDateTime voucherDate;
    // The posted voucher's debit total, or the held request's magnitude.
    BigInt amountMinor;
    bool isPendingApproval = false;

    bool operator==(const VoucherMatch&) const = default;
};

// One voucher of the sales or purchase register; a reversal carries all three amounts negated.
struct VoucherRegisterEntry {
    std::int64_t voucherId = 0;
    QString voucherNumber;
    QDateTime voucherDate;
    QString partyName;  // an em dash when no party line is found
    BigInt taxableMinor;
    BigInt taxMinor;
    BigInt totalMinor;

    bool operator==(const VoucherRegisterEntry&) const = default;
};

// One posting of a ledger with the balance after it.
struct LedgerVoucherEntry {
    std::int64_t voucherId = 0;
    VoucherType voucherType = VoucherType::journal;
    QString voucherNumber;
    QDateTime voucherDate;
    BigInt amountMinor;
    BigInt runningBalanceMinor;

    bool operator==(const LedgerVoucherEntry&) const = default;
};

struct CashBankLedgerSummary {
    std::int64_t ledgerId = 0;
    QString ledgerName;
    BigInt openingMinor;   // the balance before the range
    BigInt receivedMinor;  // positive lines in the range
    BigInt paidMinor;      // the size of the negative lines in the range
    BigInt closingMinor;

    bool operator==(const CashBankLedgerSummary&) const = default;
};

struct CashBankSummaryResult {
    std::vector<CashBankLedgerSummary> rows;  // by ledger name
    BigInt totalOpeningMinor;
    BigInt totalReceivedMinor;
    BigInt totalPaidMinor;
    BigInt totalClosingMinor;
};

struct CostCentreSummaryRow {
    QString costCentreName;
    BigInt debitMinor;
    BigInt creditMinor;  // positive
    BigInt netMinor;

    bool operator==(const CostCentreSummaryRow&) const = default;
};

// One month of the dashboard's income and expense chart; income is positive.
struct MonthlyIncomeExpenseRow {
    QDateTime monthStart;  // local midnight of the first day
    BigInt incomeMinor;
    BigInt expenseMinor;

    bool operator==(const MonthlyIncomeExpenseRow&) const = default;
};
