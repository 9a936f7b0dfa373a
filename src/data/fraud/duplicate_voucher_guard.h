#pragma once

#include "data/fraud/duplicate_voucher_warning.h"
#include "data/repositories/voucher_line_input.h"

#include <QDateTime>

#include <optional>
#include <vector>

class AppDatabase;

// Looks for an earlier posted voucher, dated within two days either side of the new one, whose
// ledger entries are exactly the new voucher's lines: the same (ledger, amount) pairs the same
// number of times, whatever their order, narration or currency. Type and number are not compared.
// Reversal pairs never count.
class DuplicateVoucherGuard {
public:
    static constexpr std::int64_t kWindowSeconds = 172800;

    static std::optional<DuplicateVoucherWarning> check(AppDatabase& db, const std::vector<VoucherLineInput>& lines,
                                                        const QDateTime& voucherDate);
};
