#pragma once

#include <cstdint>
#include <set>

class AppDatabase;

// Both sides of every posted reversal: the reversal and the voucher it names by id. Duplicate and
// anomaly checks leave these pairs out. A reversal of a voucher of an earlier year names it only
// by number, so only the reversal's own id belongs to the set then.
class ReversedVouchers {
public:
    // The whole set; reads every posted reversal.
    static std::set<std::int64_t> ids(AppDatabase& db);
    // Those of `candidates` that belong to the set, found by index without reading every voucher.
    static std::set<std::int64_t> among(AppDatabase& db, const std::set<std::int64_t>& candidates);
};
