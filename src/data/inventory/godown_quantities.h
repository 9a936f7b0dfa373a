#pragma once

#include "core/money/big_int.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Quantities by location, in the order the locations were first met. The year close relies on
// that order (the opening location first, then each location as the movements reach it), so this
// is a list, not a sorted map.
class GodownQuantities {
public:
    using Entry = std::pair<std::int64_t, BigInt>;

    GodownQuantities() = default;
    explicit GodownQuantities(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    std::optional<BigInt> find(std::int64_t godownId) const;
    // The quantity at a location, 0 where the location has none.
    BigInt valueOr0(std::int64_t godownId) const { return find(godownId).value_or(BigInt(0)); }
    BigInt total() const;

    bool operator==(const GodownQuantities&) const = default;

private:
    std::vector<Entry> entries_;
};
