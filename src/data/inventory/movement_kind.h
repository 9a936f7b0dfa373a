#pragma once

#include "data/db/enums.h"

#include <cstdint>

// What a movement is to the valuation. Declaration order is the order of the kinds; `sameDayRank`
// decides the order of movements within one day.
enum class MovementKind : std::uint8_t { purchase, productionIn, productionOut, sale, purchaseReturn, salesReturn, count };

// Purchases first, then production receipts and issues, sales and purchase returns together,
// sales returns, and counts last.
constexpr int sameDayRank(MovementKind kind) {
    switch (kind) {
        case MovementKind::purchase: return 0;
        case MovementKind::productionIn: return 1;
        case MovementKind::productionOut: return 2;
        case MovementKind::sale: return 3;
        case MovementKind::purchaseReturn: return 3;
        case MovementKind::salesReturn: return 4;
        case MovementKind::count: return 5;
    }
    return 5;
}

// A voucher stock line's kind: a credit note brings sold goods back, a debit note sends bought
// goods back; any other line is a purchase when it brings stock in and a sale otherwise.
constexpr MovementKind movementKindOf(VoucherType voucherType, std::int64_t quantityMinor) {
    if (voucherType == VoucherType::creditNote && quantityMinor > 0) return MovementKind::salesReturn;
    if (voucherType == VoucherType::debitNote && quantityMinor < 0) return MovementKind::purchaseReturn;
    return quantityMinor > 0 ? MovementKind::purchase : MovementKind::sale;
}
