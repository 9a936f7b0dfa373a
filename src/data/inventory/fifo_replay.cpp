/*
 * Values an item by passing its movements, in the order given, through a queue of cost layers.
 * Each movement goes by its sign to an issue, which takes from layers, or to a receipt, which
 * first settles shortfalls and then adds a layer. Costs are charged to totals owned by the caller,
 * and a production receipt reads its run's cost back from them, so that cost must be complete by
 * then. Running quantity and value change with every step and become the valuation at the end.
 */
#include "data/inventory/fifo_replay.h"

#include "data/inventory/replay_deficit.h"

#include <algorithm>
#include <deque>

namespace {

template <class N>
struct Layer {
    StockInstant received;
    N quantity;
    N rate;
    // Not owned, and null without a batch; it must stay valid until finish has read it.
    const StockBook::Batch* batch = nullptr;
};

// A shortfall is recorded only once the layers have run out, and later receipts go to shortfalls
// before they form a layer. Quantity and value can therefore turn negative in between.
template <class N>
class Fifo {
public:
    explicit Fifo(ReplayTotals<N>& totals) : totals_(totals) {}

    void apply(const ValuationMovement<N>& movement) {
        // This also keeps receiveRun from dividing by a quantity of zero.
        if (movement.quantity == N(0)) return;
        if (movement.quantity < N(0)) {
            issue(movement);
        } else {
            receiveByKind(movement);
        }
    }

    ItemReplay finish(LocalDayCache* dates) const {
        ItemReplay replay;
        replay.valuation = StockValuation{toBigInt(quantity_), toBigInt(value_)};
        replay.costs = totals_.result();
        if (!dates) return replay;
        replay.remainingLayers.reserve(layers_.size());
        for (const Layer<N>& layer : layers_) {
            StockLayerAge age{dates->dateTimeOf(layer.received), toBigInt(layer.quantity), toBigInt(layer.rate), std::nullopt, std::nullopt};
            if (layer.batch) {
                age.batchNumber = layer.batch->number;
                age.expiryDate = layer.batch->expiryDate;
            }
            replay.remainingLayers.push_back(std::move(age));
        }
        return replay;
    }

private:
    // With layers of 5 at 10 and 5 at 12, an issue of 7 costs 50 + 24 = 74 and leaves 3 at 12. An
    // issue of 12 empties both and, at a last rate of 12, records a shortfall of 2 costing 24.
    void issue(const ValuationMovement<N>& movement) {
        N need = -movement.quantity;
        // A purchase return goes back at its own rate: it takes first from the newest layers
        // bought at exactly that rate.
        std::optional<N> returnRate;
        if (movement.kind == MovementKind::purchaseReturn && movement.rate && *movement.rate > N(0)) returnRate = movement.rate;
        if (returnRate) {
            for (auto layer = layers_.rbegin(); layer != layers_.rend() && need > N(0); ++layer) {
                if (layer->rate == *returnRate) take(movement, *layer, need);
            }
            // Emptied layers are removed only after the loop, since erasing inside it would upset
            // the iterator. Whatever the matching layers could not cover falls through to the
            // oldest layers below.
            std::erase_if(layers_, [](const Layer<N>& layer) { return layer.quantity == N(0); });
        }
        while (need > N(0) && !layers_.empty()) {
            take(movement, layers_.front(), need);
            if (layers_.front().quantity == N(0)) layers_.pop_front();
        }
        if (need > N(0)) {
            // The last rate starts at 0, so an issue before any receipt costs nothing until it is
            // settled.
            const N rate = returnRate ? *returnRate : lastRate_;
            const N cost = need * rate;
            totals_.charge(movement.kind, movement.runId, movement.inPeriod, cost, need);
            if (movement.kind == MovementKind::sale) lastSaleRate_ = rate;
            quantity_ -= need;
            value_ -= cost;
            deficits_.push_back(ReplayDeficit<N>{need, rate, movement.kind, movement.runId, movement.inPeriod});
        }
    }

    // Reduces both the layer and the caller's need; removing an emptied layer is left to the
    // caller.
    void take(const ValuationMovement<N>& movement, Layer<N>& layer, N& need) {
        const N taken = std::min(need, layer.quantity);
        const N cost = taken * layer.rate;
        totals_.charge(movement.kind, movement.runId, movement.inPeriod, cost, taken);
        // A sale across several layers leaves the rate of the last one it touched, which a later
        // sales return then uses.
        if (movement.kind == MovementKind::sale) lastSaleRate_ = layer.rate;
        layer.quantity -= taken;
        need -= taken;
        quantity_ -= taken;
        value_ -= cost;
    }

    // Outflows, sales returns and count gains leave the last rate as it is.
    void receiveByKind(const ValuationMovement<N>& movement) {
        switch (movement.kind) {
            case MovementKind::productionIn: receiveRun(movement); break;
            case MovementKind::salesReturn: {
                const N rate = lastSaleRate_.value_or(lastRate_);
                receive(movement, movement.quantity, rate);
                if (movement.inPeriod) {
                    // A return in the period undoes part of the sales figures at the same rate at
                    // which the goods come back into stock.
                    totals_.costOfGoodsSold -= movement.quantity * rate;
                    totals_.quantitySold -= movement.quantity;
                }
                break;
            }
            case MovementKind::count:
                receive(movement, movement.quantity, lastRate_);
                if (movement.inPeriod) totals_.countGainValue += movement.quantity * lastRate_;
                break;
            default: {
                const N rate = movement.rate.value_or(lastRate_);
                receive(movement, movement.quantity, rate);
                // A receipt without a rate was valued at the last rate, so this leaves it
                // unchanged.
                lastRate_ = rate;
                break;
            }
        }
    }

    // The run's cost spread over what it made: whole minor units per unit, the remainder as
    // units one minor unit dearer, so the layers add up to the cost exactly. The quotient is
    // floored, not truncated: for a negative cost a truncated quotient leaves a negative
    // remainder, and the units would no longer add up to the quantity made.
    void receiveRun(const ValuationMovement<N>& movement) {
        // The movement must carry a run id. A cost of 100 over 7 units gives rate 14 and remainder
        // 2: 2 at 15 and 5 at 14. A cost of −100 floors to −15 with remainder 5: 5 at −14 and 2 at
        // −15.
        const N cost = totals_.runCost(*movement.runId);
        const N rate = flooredQuotient(cost, movement.quantity);
        const N remainder = cost - rate * movement.quantity;
        if (remainder > N(0)) receive(movement, remainder, rate + N(1));
        if (movement.quantity > remainder) receive(movement, movement.quantity - remainder, rate);
        lastRate_ = rate;
    }

    // Counts the whole receipt first, then lets fillDeficits use up units and correct the value
    // where a shortfall was costed at another rate. Only the units left over become a layer.
    void receive(const ValuationMovement<N>& movement, N units, const N& rate) {
        quantity_ += units;
        value_ += units * rate;
        units = fillDeficits(deficits_, totals_, units, rate, [this](const N& correction) { value_ -= correction; });
        if (units > N(0)) layers_.push_back(Layer<N>{movement.date, units, rate, movement.batch});
    }

    ReplayTotals<N>& totals_;
    std::deque<Layer<N>> layers_;
    std::deque<ReplayDeficit<N>> deficits_;
    N quantity_{0};
    N value_{0};
    N lastRate_{0};
    std::optional<N> lastSaleRate_;
};

}  // namespace

template <class N>
ItemReplay FifoReplay::run(const std::vector<ValuationMovement<N>>& movements, ReplayTotals<N>& totals, LocalDayCache* layerDates) {
    Fifo<N> fifo(totals);
    for (const auto& movement : movements) fifo.apply(movement);
    return fifo.finish(layerDates);
}

// The template body lives in this file, so other files can link only against the number types
// instantiated here.
template ItemReplay FifoReplay::run<CheckedInt64>(const std::vector<ValuationMovement<CheckedInt64>>&, ReplayTotals<CheckedInt64>&,
                                                  LocalDayCache*);
template ItemReplay FifoReplay::run<BigInt>(const std::vector<ValuationMovement<BigInt>>&, ReplayTotals<BigInt>&, LocalDayCache*);
