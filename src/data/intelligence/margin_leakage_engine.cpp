#include "data/intelligence/margin_leakage_engine.h"

#include "data/db/app_database.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/intelligence/margin_engine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }

// Sums amounts per voucher, keeping the vouchers in the order first met.
class VoucherTally {
public:
    void add(std::int64_t voucherId, const QString& number, const BigInt& amount) {
        auto found = index_.find(voucherId);
        if (found == index_.end()) {
            index_.insert(voucherId, sources_.size());
            sources_.push_back(SourceReference{SourceKind::voucher, voucherId, number, amount});
        } else {
            sources_[*found].amountMinor += amount;
        }
    }
    QList<SourceReference> take() { return std::move(sources_); }

private:
    QHash<std::int64_t, qsizetype> index_;
    QList<SourceReference> sources_;
};

SqlParams periodParams(VoucherType type, const QDateTime& from, const QDateTime& to) {
    return {enumName(VoucherStatus::posted), enumName(type), ColumnTraits<QDateTime>::write(from), ColumnTraits<QDateTime>::write(to)};
}

}  // namespace

LeakageReport MarginLeakageEngine::analyse(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to) {
    IntelligencePermissions::require(role, FinancialCapability::profitability);
    LeakageReport report;
    for (auto leak : {belowCostSales(db, role, from, to), returns(db, from, to), purchasePriceIncreases(db, from, to)}) {
        if (leak) report.leaks << std::move(*leak);
    }
    // Stable, so leaks of equal amount keep the order of their categories.
    std::stable_sort(report.leaks.begin(), report.leaks.end(),
                     [](const MarginLeak& a, const MarginLeak& b) { return a.amountMinor > b.amountMinor; });
    report.unmeasurable = {UnmeasurableLeakage::discounting, UnmeasurableLeakage::freeDeliveries, UnmeasurableLeakage::expiredStock,
                           UnmeasurableLeakage::overtime, UnmeasurableLeakage::creditNotes};
    return report;
}

std::optional<MarginLeak> MarginLeakageEngine::belowCostSales(AppDatabase& db, OperatorRole role, const QDateTime& from,
                                                               const QDateTime& to) {
    BigInt amount = 0;
    QSet<std::int64_t> losing;
    for (const MarginResult& product : MarginEngine::byProduct(db, role, from, to)) {
        if (!product.isLoss()) continue;
        amount += abs(product.grossMarginMinor());
        losing.insert(product.id);
    }
    if (losing.isEmpty()) return std::nullopt;
    // The sales and credit notes of the losing items: each voucher with the net sales value of
    // those items on it (a credit note's value given back counts against it).
    VoucherTally tally;
    db.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, v.voucher_type, l.stock_item_id, l.amount_minor"
                                       " FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id"
                                       " WHERE v.status = ? AND v.voucher_type IN (?, ?) AND v.voucher_date >= ? AND v.voucher_date <= ?"
                                       " ORDER BY v.voucher_date, l.id"),
                        {enumName(VoucherStatus::posted), enumName(VoucherType::sales), enumName(VoucherType::creditNote),
                         ColumnTraits<QDateTime>::write(from), ColumnTraits<QDateTime>::write(to)},
                        [&](const ResultRow& row) {
                            if (!losing.contains(row.at(3).integer())) return;
                            const BigInt value = abs(amountOf(row.at(4)));
                            const bool isReturn = row.at(2).text() == enumName(VoucherType::creditNote);
                            tally.add(row.at(0).integer(), row.at(1).text(), isReturn ? BigInt(-value) : value);
                        });
    return MarginLeak{LeakageCategory::belowCostSales, std::move(amount), tally.take()};
}

std::optional<MarginLeak> MarginLeakageEngine::returns(AppDatabase& db, const QDateTime& from, const QDateTime& to) {
    bool any = false;
    BigInt amount = 0;
    VoucherTally tally;
    db.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, l.amount_minor FROM voucher_inventory_lines l"
                                       " JOIN vouchers v ON v.id = l.voucher_id"
                                       " WHERE v.status = ? AND v.voucher_type = ? AND v.voucher_date >= ? AND v.voucher_date <= ?"
                                       " ORDER BY v.voucher_date, l.id"),
                        periodParams(VoucherType::creditNote, from, to), [&](const ResultRow& row) {
                            any = true;
                            const BigInt value = abs(amountOf(row.at(2)));
                            amount += value;
                            tally.add(row.at(0).integer(), row.at(1).text(), value);
                        });
    // Even lines worth nothing say that goods came back.
    if (!any) return std::nullopt;
    return MarginLeak{LeakageCategory::returns, std::move(amount), tally.take()};
}

std::optional<MarginLeak> MarginLeakageEngine::purchasePriceIncreases(AppDatabase& db, const QDateTime& from, const QDateTime& to) {
    // The first price paid for each item in the period stays its baseline: a later cheaper
    // purchase does not lower it, and falls do not offset rises.
    QHash<std::int64_t, BigInt> baselines;
    BigInt amount = 0;
    VoucherTally tally;
    db.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, l.stock_item_id, l.rate_minor, l.quantity_minor"
                                       " FROM voucher_inventory_lines l JOIN vouchers v ON v.id = l.voucher_id"
                                       " WHERE v.status = ? AND v.voucher_type = ? AND v.voucher_date >= ? AND v.voucher_date <= ?"
                                       " ORDER BY v.voucher_date, l.id"),
                        periodParams(VoucherType::purchase, from, to), [&](const ResultRow& row) {
                            const std::int64_t item = row.at(2).integer();
                            const BigInt rate = amountOf(row.at(3));
                            const auto baseline = baselines.constFind(item);
                            if (baseline == baselines.cend()) {
                                baselines.insert(item, rate);
                                return;
                            }
                            if (rate <= *baseline) return;
                            const BigInt rise = (rate - *baseline) * abs(amountOf(row.at(4)));
                            amount += rise;
                            tally.add(row.at(0).integer(), row.at(1).text(), rise);
                        });
    if (amount.is_zero()) return std::nullopt;
    return MarginLeak{LeakageCategory::purchasePriceIncrease, std::move(amount), tally.take()};
}
