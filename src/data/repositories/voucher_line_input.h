#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/repositories/bill_allocation_input.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One ledger line handed to posting: debit positive, credit negative. Built by field name, e.g.
// VoucherLineInput{.ledgerId = 7, .amountMinor = -500, .currencyId = 1}; the rest takes its default.
struct VoucherLineInput {
    std::int64_t ledgerId = 0;
    BigInt amountMinor{};
    std::int64_t currencyId = 0;
    double exchangeRateSnapshot = 1.0;
    std::optional<QString> narration{};
    std::int64_t lineOrder = 0;
    std::vector<BillAllocationInput> billAllocations{};
    // On a bill-wise ledger without allocations, the line opens a new bill named after the voucher.
    bool isNewBillReference = true;
    std::optional<std::int64_t> costCentreId{};
    std::optional<VatLineRole> vatRole{};
    std::optional<VatTreatment> vatTreatment{};
    std::optional<double> vatRatePercent{};

    bool operator==(const VoucherLineInput&) const = default;
};
