/*
 * Collects the ids on both sides of posted reversals. `ids` queries the vouchers table itself,
 * while `among` passes its candidates to VoucherKeyIndex.
 */
#include "data/fraud/reversed_vouchers.h"

#include "data/db/app_database.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/voucher_key_index.h"

std::set<std::int64_t> ReversedVouchers::ids(AppDatabase& db) {
    std::set<std::int64_t> result;
    db.customSelectEach(QStringLiteral("SELECT id, reversal_of_voucher_id FROM vouchers WHERE status = ? AND "
                                       "(reversal_of_voucher_id IS NOT NULL OR reversal_of_voucher_number IS NOT NULL)"),
                        {enumName(VoucherStatus::posted)}, [&result](const ResultRow& row) {
                            result.insert(row.at(0).integer());
                            // The id is null when the reversal names its voucher by number alone,
                            // so there is no second side to add. The set absorbs repeated ids.
                            if (!row.at(1).isNull()) result.insert(row.at(1).integer());
                        });
    return result;
}

std::set<std::int64_t> ReversedVouchers::among(AppDatabase& db, const std::set<std::int64_t>& candidates) {
    return VoucherKeyIndex::reversalPairMembers(db, candidates);
}
