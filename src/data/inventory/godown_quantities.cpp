/*
 * Looks up and sums quantities by walking the whole list, since its first-met order rules out a
 * sorted search.
 */
#include "data/inventory/godown_quantities.h"

std::optional<BigInt> GodownQuantities::find(std::int64_t godownId) const {
    for (const auto& [id, quantity] : entries_) {
        if (id == godownId) return quantity;
    }
    return std::nullopt;
}

BigInt GodownQuantities::total() const {
    BigInt sum = 0;
    for (const auto& entry : entries_) sum += entry.second;
    return sum;
}
