/*
 * Values one item's movements as a single pool of quantity and value. Each movement, taken in the
 * order given, first fixes the average and then either issues from the pool or is received into
 * it. What an issue cannot cover becomes a deficit, which later receipts settle before anything
 * enters the pool. Costs go to the totals as they arise, and the deficits still open are
 * subtracted at the end. The result depends on the order, since each average and fallback rate
 * comes from the movements before it.
 */
#include "data/inventory/weighted_average_replay.h"

#include "data/inventory/replay_deficit.h"

#include <algorithm>
#include <deque>

namespace {

template <class N>
class WeightedAverage {
public:
    explicit WeightedAverage(ReplayTotals<N>& totals) : totals_(totals) {}

    void apply(const ValuationMovement<N>& movement) {
        if (movement.quantity == N(0)) return;
        // Taken before the movement changes the pool.
        std::optional<N> average;
        // Stays empty when the pool is empty, which also avoids a division by zero; the fallback
        // rates then apply.
        if (quantity_ > N(0)) average = truncatedQuotient(value_, quantity_);
        if (movement.quantity < N(0)) {
            issue(movement, average);
        } else {
            receiveByKind(movement, average);
        }
    }

    // Open deficits may take the closing figures below zero: an empty pool with 5 units short at
    // rate 20 closes at -5 units worth -100.
    ItemReplay finish() const {
        N quantity = quantity_;
        N value = value_;
        for (const auto& deficit : deficits_) {
            quantity -= deficit.quantity;
            value -= deficit.quantity * deficit.rate;
        }
        return ItemReplay{StockValuation{toBigInt(quantity), toBigInt(value)}, totals_.result(), {}};
    }

private:
    void issue(const ValuationMovement<N>& movement, const std::optional<N>& average) {
        const N need = -movement.quantity;
        std::optional<N> returnRate;
        // A purchase return leaves at its own rate when that is positive; otherwise it goes out at
        // the average like any other issue.
        if (movement.kind == MovementKind::purchaseReturn && movement.rate && *movement.rate > N(0)) returnRate = movement.rate;

        const N covered = std::min(need, quantity_);
        if (covered > N(0)) {
            // The average is present here: a covered part above 0 means the pool held stock when
            // the average was taken.
            const N rate = returnRate ? *returnRate : *average;
            N cost = covered * rate;
            // With 3 units worth 100 the average is 33, yet issuing all 3 costs 100, not 99. The
            // second test caps a dear return: 2 of those units at 60 would cost 120 and are cut to
            // 100.
            if (covered == quantity_ || cost > value_) cost = value_;
            totals_.charge(movement.kind, movement.runId, movement.inPeriod, cost, covered);
            quantity_ -= covered;
            value_ -= cost;
            if (movement.kind == MovementKind::sale) lastSaleRate_ = average;
        }
        const N shortBy = covered > N(0) ? need - covered : need;
        if (shortBy > N(0)) {
            // The average dates from before the pool was emptied. With 4 units worth 40, a sale of
            // 6 takes 40 for the four and charges 2 more at 10, leaving a deficit of 2 at that
            // rate.
            const N rate = returnRate ? *returnRate : average.value_or(lastRate_);
            totals_.charge(movement.kind, movement.runId, movement.inPeriod, shortBy * rate, shortBy);
            deficits_.push_back(ReplayDeficit<N>{shortBy, rate, movement.kind, movement.runId, movement.inPeriod});
            if (movement.kind == MovementKind::sale) lastSaleRate_ = rate;
        }
    }

    void receiveByKind(const ValuationMovement<N>& movement, const std::optional<N>& average) {
        switch (movement.kind) {
            case MovementKind::productionIn: receiveRun(movement); break;
            case MovementKind::salesReturn: {
                // Goods come back at the current average, or with an empty pool at the rate of the
                // last sale, and failing that the last receipt. The same rate reduces the cost of
                // goods sold.
                const N rate = average ? *average : lastSaleRate_.value_or(lastRate_);
                receive(movement.quantity, rate);
                // The pool has already changed whatever the period; only the sales figures are
                // limited to it.
                if (movement.inPeriod) {
                    totals_.costOfGoodsSold -= movement.quantity * rate;
                    totals_.quantitySold -= movement.quantity;
                }
                break;
            }
            case MovementKind::count: {
                const N rate = average.value_or(lastRate_);
                receive(movement.quantity, rate);
                if (movement.inPeriod) totals_.countGainValue += movement.quantity * rate;
                break;
            }
            default: {
                const N rate = movement.rate ? *movement.rate : average.value_or(lastRate_);
                receive(movement.quantity, rate);
                // A receipt without a rate leaves the last known one in place.
                if (movement.rate) lastRate_ = *movement.rate;
                break;
            }
        }
    }

    // The run's cost split as whole units at a floored rate plus the remainder one minor unit
    // dearer; in one pool only the total matters, and it is exactly the run's cost.
    void receiveRun(const ValuationMovement<N>& movement) {
        // Relies on the components having been replayed already, so that their charges are in the
        // run's cost. The run id must be set, as it is for every production move gathered.
        const N cost = totals_.runCost(*movement.runId);
        const N rate = flooredQuotient(cost, movement.quantity);
        const N remainder = cost - rate * movement.quantity;
        if (remainder > N(0)) receive(remainder, rate + N(1));
        if (movement.quantity > remainder) receive(movement.quantity - remainder, rate);
        lastRate_ = rate;
    }

    // Covered shortfalls take the receipt's rate; only what is left enters the pool.
    void receive(const N& units, const N& rate) {
        // Receiving 10 units at 12 with 4 short leaves 6, which add 72 to the pool. The empty
        // callback is there because no layers are kept.
        const N left = fillDeficits(deficits_, totals_, units, rate, [](const N&) {});
        quantity_ += left;
        value_ += left * rate;
    }

    ReplayTotals<N>& totals_;
    std::deque<ReplayDeficit<N>> deficits_;
    // An issue takes at most what is held, so it never drives this below zero; shortages live in
    // the deficits.
    N quantity_{0};
    N value_{0};
    // Starts at 0, so an issue before any receipt is charged at 0 unless it is a purchase return
    // with its own rate.
    N lastRate_{0};
    std::optional<N> lastSaleRate_;
};

}  // namespace

template <class N>
ItemReplay WeightedAverageReplay::run(const std::vector<ValuationMovement<N>>& movements, ReplayTotals<N>& totals) {
    WeightedAverage<N> replay(totals);
    for (const auto& movement : movements) replay.apply(movement);
    return replay.finish();
}

// The template's body is in this source file, so other files can link only to the instantiations
// named here; another number type needs its own line.
template ItemReplay WeightedAverageReplay::run<CheckedInt64>(const std::vector<ValuationMovement<CheckedInt64>>&,
                                                             ReplayTotals<CheckedInt64>&);
template ItemReplay WeightedAverageReplay::run<BigInt>(const std::vector<ValuationMovement<BigInt>>&, ReplayTotals<BigInt>&);
