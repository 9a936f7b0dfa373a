#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/db/sql/enum_traits.h"
#include "data/intelligence/source_reference.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <optional>
#include <string_view>

class AppDatabase;

// The three ways the books can show gross margin leaking away, in their fixed order.
enum class LeakageCategory { belowCostSales, returns, purchasePriceIncrease };

template <>
struct EnumTraits<LeakageCategory> {
    static constexpr std::string_view typeName = "LeakageCategory";
    static constexpr auto names = std::to_array<std::string_view>({"belowCostSales", "returns", "purchasePriceIncrease"});
};

// Kinds of leakage the books hold no record of, so they are named but never measured.
enum class UnmeasurableLeakage { discounting, freeDeliveries, expiredStock, overtime, creditNotes };

template <>
struct EnumTraits<UnmeasurableLeakage> {
    static constexpr std::string_view typeName = "UnmeasurableLeakage";
    static constexpr auto names = std::to_array<std::string_view>({"discounting", "freeDeliveries", "expiredStock", "overtime", "creditNotes"});
};

// One measured leak: never negative, in minor units of the base currency, with the vouchers
// whose stock lines make it up (each with its share of the amount), in the order first met.
struct MarginLeak {
    LeakageCategory category = LeakageCategory::belowCostSales;
    BigInt amountMinor;
    QList<SourceReference> sources;

    bool operator==(const MarginLeak&) const = default;
};

struct LeakageReport {
    QList<MarginLeak> leaks;  // at most one per category, largest first
    QList<UnmeasurableLeakage> unmeasurable;

    BigInt totalMinor() const {
        BigInt total = 0;
        for (const MarginLeak& leak : leaks) total += leak.amountMinor;
        return total;
    }
    bool operator==(const LeakageReport&) const = default;
};

// How much margin leaked in a period through goods sold below cost, goods returned and purchase
// prices that rose. Both bounds are included and compared with the voucher date. Reads only, and
// needs the profitability capability.
class MarginLeakageEngine {
public:
    static LeakageReport analyse(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to);

    // How far the cost of the items sold at a loss exceeded their revenue; none without such an item.
    static std::optional<MarginLeak> belowCostSales(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to);
    // The sales value given back on credit notes; present as soon as one credit-note stock line exists.
    static std::optional<MarginLeak> returns(AppDatabase& db, const QDateTime& from, const QDateTime& to);
    // What each item's purchases cost above the first price paid for it in the period.
    static std::optional<MarginLeak> purchasePriceIncreases(AppDatabase& db, const QDateTime& from, const QDateTime& to);
};
