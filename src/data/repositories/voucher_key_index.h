#pragma once

#include "data/db/enums.h"

#include <QString>

#include <cstdint>
#include <set>

class AppDatabase;

// Indexed answers about voucher numbers and reversal links, which the company file's own indexes
// cannot give without reading every voucher (there is none on the number or on the reversal link).
//
// The index is a table of the connection's temporary schema, never of the file: it is filled from
// `vouchers` on first use and afterwards catches up on the rows above the highest id it holds, a
// range read on the primary key, so rows written by any connection are seen. Temporary triggers
// follow updates and deletes made through this connection (only drafts can change at all). Being
// part of the connection, it joins the caller's transaction: a rollback undoes what it learned.
// On a read-only file it cannot be written, and the answers come from plain reads instead.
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

private:
    static void catchUp(AppDatabase& db);
};
