#pragma once

#include "data/db/enums.h"

#include <QString>

#include <cstdint>
#include <set>
#include <vector>

class AppDatabase;

// Indexed answers about voucher numbers, reversal links and entries by ledger and amount, which
// the company file's own indexes cannot give without reading every voucher or every entry of a
// busy ledger (the file has no index on the number, the reversal link or the amount).
//
// The answers come from the connection's lookup tables (VoucherLookupStore), brought up to the
// rows of the file before each answer, so rows written by any connection are seen. On a
// read-only file they cannot be written, and the answers come from plain reads of the file.
class VoucherKeyIndex {
public:
    // A voucher of `type`, of any status, whose number in lower case and without surrounding
    // spaces equals `numberKey` (the caller's number, trimmed and lower-cased).
    static bool isNumberTaken(AppDatabase& db, VoucherType type, const QString& numberKey);

    // Those of `candidates` that are one side of a posted reversal: the reversal itself (it names
    // the voucher it reverses by id or by number) or a voucher that a posted reversal names by id.
    static std::set<std::int64_t> reversalPairMembers(AppDatabase& db, const std::set<std::int64_t>& candidates);

    // Whether some voucher, of any status, names `voucherId` as the voucher it reverses.
    static bool isNamedAsReversed(AppDatabase& db, std::int64_t voucherId);

    // The posted vouchers dated from `fromSeconds` to `toSeconds` (Unix seconds, both included)
    // that have an entry of exactly `amountMinor` on `ledgerId`, in ascending id.
    static std::vector<std::int64_t> postedVouchersWithEntry(AppDatabase& db, std::int64_t ledgerId, std::int64_t amountMinor,
                                                             std::int64_t fromSeconds, std::int64_t toSeconds);
};
