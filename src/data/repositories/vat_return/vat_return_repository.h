#pragma once

#include "data/db/tables/voucher_entries_table.h"
#include "data/repositories/vat_return/vat_return_result.h"

#include <optional>
#include <span>
#include <vector>

class AppDatabase;

// The VAT return of a period, read from the posted books of the open company. It only reads and
// keeps nothing between calls. Calls are synchronous and run on the database's worker.
class VatReturnRepository {
public:
    explicit VatReturnRepository(AppDatabase& db) : db_(db) {}

    // A fixed number of statements whatever the period holds.
    VatReturnResult vatReturn(const VatPeriod& period);

    // Whether one voucher's taxable lines and VAT lines agree: untreated lines on the taxable
    // side, or posted VAT off its rate by more than one minor unit per line, are a problem.
    static std::optional<VatReviewReason> detailProblem(std::span<const VoucherEntry> entries);
    static std::optional<VatReviewReason> detailProblem(const std::vector<VoucherEntry>& entries) {
        return detailProblem(std::span<const VoucherEntry>(entries));
    }

private:
    // The VAT ledgers' ids, in ascending order.
    std::vector<std::int64_t> vatLedgerIds();

    AppDatabase& db_;
};
