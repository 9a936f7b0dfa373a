/*
 * Sorts a bill's age into its band, upper limits included: 30 days is days0to30, 31 is days31to60.
 */
#include "data/repositories/outstanding_bill.h"

AgeingBucket OutstandingBill::bucketFor(std::int64_t ageDays) {
    if (ageDays < 0) return AgeingBucket::notYetDue;
    if (ageDays <= 30) return AgeingBucket::days0to30;
    if (ageDays <= 60) return AgeingBucket::days31to60;
    if (ageDays <= 90) return AgeingBucket::days61to90;
    return AgeingBucket::over90days;
}
