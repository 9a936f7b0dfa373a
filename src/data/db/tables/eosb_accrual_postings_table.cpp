/*
 * Defines the eosb_accrual_postings table and builds the companion that ties an employee's running
 * liability to a voucher.
 */
#include "data/db/tables/eosb_accrual_postings_table.h"

KELVARO_DEFINE_TABLE(EosbAccrualPostingsTable, EosbAccrualPosting, EosbAccrualPostingsCompanion,
                     "eosb_accrual_postings", KELVARO_EOSB_ACCRUAL_POSTINGS_COLUMNS)

EosbAccrualPostingsCompanion EosbAccrualPostingsCompanion::insert(std::int64_t employeeId, QDateTime asOfDate,
                                                                  BigInt cumulativeLiabilityMinor,
                                                                  std::int64_t voucherId) {
    // id and createdAt are left to their defaults. The employee and voucher must already be
    // stored.
    EosbAccrualPostingsCompanion h;
    h.employeeId = employeeId;
    h.asOfDate = std::move(asOfDate);
    h.cumulativeLiabilityMinor = std::move(cumulativeLiabilityMinor);
    h.voucherId = voucherId;
    return h;
}
