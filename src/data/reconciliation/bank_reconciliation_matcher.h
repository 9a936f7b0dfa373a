#pragma once

#include "core/money/big_int.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

class AppDatabase;

// A voucher on a bank or cash ledger that still waits to be matched with the statement, with the
// part of its amount on that ledger that accepted decisions have not yet taken up.
struct LedgerCandidate {
    std::int64_t voucherId = 0;
    QString voucherNumber;
    QDateTime voucherDate;
    BigInt amountMinor;  // signed as on the ledger: money in positive

    bool operator==(const LedgerCandidate&) const = default;
};

class BankReconciliationMatcher {
public:
    // One candidate per posted voucher with entries on the ledger (reversals and the vouchers a
    // posted reversal names left out), then one per item brought forward on the ledger from the
    // year before; each less what accepted decisions of the ledger applied to it. Candidates that
    // come to nil are dropped; the order is that in which the vouchers were first met.
    static std::vector<LedgerCandidate> loadCandidates(AppDatabase& db, std::int64_t ledgerId);
};
