#pragma once

#include "core/money/big_int.h"
#include "data/inventory/checked_int64.h"
#include "data/inventory/cost_of_goods_sold_result.h"
#include "data/inventory/movement_kind.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

// Minor units issued into each production run so far, shared by every item of one valuation:
// components are replayed before what is made from them, so a finished item finds its full cost.
using RunCharges = std::unordered_map<std::int64_t, BigInt>;

// The accumulator of one item's replay. Charges to runs are kept apart from the shared map until
// the item's replay has finished, so a replay that has to start over in wider numbers leaves no
// half of its charges behind.
template <class N>
class ReplayTotals {
public:
    explicit ReplayTotals(const RunCharges& committed) : committed_(committed) {}

    // Books what an issue (or the later correction of a shortfall) cost, by the movement's kind.
    void charge(MovementKind kind, const std::optional<std::int64_t>& runId, bool inPeriod, const N& value, const N& quantity) {
        switch (kind) {
            case MovementKind::productionOut:
                if (runId) {
                    auto [entry, isNew] = ownRunCharges_.try_emplace(*runId, N(0));
                    entry->second += value;
                }
                break;
            case MovementKind::count:
                if (inPeriod) countLossValue += value;
                break;
            case MovementKind::sale:
                if (inPeriod) {
                    costOfGoodsSold += value;
                    quantitySold += quantity;
                }
                break;
            default:
                break;
        }
    }

    // Everything charged to a run so far, by earlier items and by this one.
    N runCost(std::int64_t runId) const {
        N cost(0);
        if (const auto found = committed_.find(runId); found != committed_.end()) cost = numberFromBigInt<N>(found->second);
        if (const auto own = ownRunCharges_.find(runId); own != ownRunCharges_.end()) cost += own->second;
        return cost;
    }

    // Adds this item's charges to the shared map, once its replay has succeeded.
    void commitRunCharges(RunCharges& shared) const {
        for (const auto& [runId, value] : ownRunCharges_) shared[runId] += toBigInt(value);
    }

    CostOfGoodsSoldResult result() const {
        return CostOfGoodsSoldResult{toBigInt(costOfGoodsSold), toBigInt(quantitySold), toBigInt(countLossValue),
                                     toBigInt(countGainValue)};
    }

    N costOfGoodsSold{0};
    N quantitySold{0};
    N countLossValue{0};
    N countGainValue{0};

private:
    const RunCharges& committed_;
    std::unordered_map<std::int64_t, N> ownRunCharges_;
};
