#include "data/intelligence/margin_leakage_engine.h"

#include "data/db/app_database.h"
#include "data/db/sql/row_cursor_reads.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/intelligence/margin_engine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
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

// The stock lines a query keeps, in voucher date order and then line id, with the number of each
// voucher they belong to. The query walks the stock lines by id and finds each voucher by its id;
// the rows are then put in date order here: sorting them in SQLite costs more than both. The
// statement's first three columns are the line id, the voucher date and the voucher number;
// `read` turns a row into a line, or into nothing for a row left out.
template <class Line>
class LinesInDateOrder {
public:
    template <class Read>
    LinesInDateOrder(AppDatabase& db, const QString& sql, const SqlParams& params, Read read) {
        db.customSelectEachInPlace(sql, params, [&](const RowCursor& row) {
            std::optional<Line> line = read(row);
            if (!line) return;
            if (!numbers_.contains(line->voucherId)) numbers_.insert(line->voucherId, row.value(2).text());
            order_.push_back(Key{row.integer(1), row.value(0).integer(), lines_.size()});
            lines_.push_back(std::move(*line));
        });
        // The keys are sorted rather than the lines, which carry amounts of any size.
        std::sort(order_.begin(), order_.end(), [](const Key& a, const Key& b) {
            return a.date != b.date ? a.date < b.date : a.lineId < b.lineId;
        });
    }

    template <class Visit>
    void each(Visit visit) const {
        for (const Key& key : order_) visit(lines_[key.index]);
    }
    const QString& numberOf(std::int64_t voucherId) const { return *numbers_.constFind(voucherId); }

private:
    struct Key {
        std::int64_t date;
        std::int64_t lineId;
        std::size_t index;
    };
    std::vector<Key> order_;
    std::vector<Line> lines_;
    QHash<std::int64_t, QString> numbers_;
};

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
    struct Line {
        std::int64_t voucherId;
        BigInt value;
    };
    const QByteArray creditNote = enumName(VoucherType::creditNote).toUtf8();
    const LinesInDateOrder<Line> lines(
        db,
        QStringLiteral("SELECT l.id, v.voucher_date, v.voucher_number, v.id, v.voucher_type, l.stock_item_id, l.amount_minor"
                       " FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id"
                       " WHERE v.status = ? AND v.voucher_type IN (?, ?) AND v.voucher_date >= ? AND v.voucher_date <= ?"),
        {enumName(VoucherStatus::posted), enumName(VoucherType::sales), enumName(VoucherType::creditNote),
         ColumnTraits<QDateTime>::write(from), ColumnTraits<QDateTime>::write(to)},
        [&](const RowCursor& row) -> std::optional<Line> {
            if (!losing.contains(row.value(5).integer())) return std::nullopt;
            const BigInt value = abs(amountOf(row.value(6)));
            return Line{row.value(3).integer(), row.utf8(4) == creditNote ? BigInt(-value) : value};
        });
    VoucherTally tally;
    lines.each([&](const Line& line) { tally.add(line.voucherId, lines.numberOf(line.voucherId), line.value); });
    return MarginLeak{LeakageCategory::belowCostSales, std::move(amount), tally.take()};
}

std::optional<MarginLeak> MarginLeakageEngine::returns(AppDatabase& db, const QDateTime& from, const QDateTime& to) {
    struct Line {
        std::int64_t voucherId;
        BigInt value;
    };
    const LinesInDateOrder<Line> lines(db,
                                       QStringLiteral("SELECT l.id, v.voucher_date, v.voucher_number, v.id, l.amount_minor"
                                                      " FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id"
                                                      " WHERE v.status = ? AND v.voucher_type = ? AND v.voucher_date >= ? AND v.voucher_date <= ?"),
                                       periodParams(VoucherType::creditNote, from, to), [](const RowCursor& row) -> std::optional<Line> {
                                           return Line{row.value(3).integer(), abs(amountOf(row.value(4)))};
                                       });
    bool any = false;
    BigInt amount = 0;
    VoucherTally tally;
    lines.each([&](const Line& line) {
        any = true;
        amount += line.value;
        tally.add(line.voucherId, lines.numberOf(line.voucherId), line.value);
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
    struct Line {
        std::int64_t voucherId;
        std::int64_t itemId;
        BigInt rate;
        BigInt quantity;
    };
    const LinesInDateOrder<Line> lines(
        db,
        QStringLiteral("SELECT l.id, v.voucher_date, v.voucher_number, v.id, l.stock_item_id, l.rate_minor, l.quantity_minor"
                       " FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id"
                       " WHERE v.status = ? AND v.voucher_type = ? AND v.voucher_date >= ? AND v.voucher_date <= ?"),
        periodParams(VoucherType::purchase, from, to), [](const RowCursor& row) -> std::optional<Line> {
            return Line{row.value(3).integer(), row.value(4).integer(), amountOf(row.value(5)), amountOf(row.value(6))};
        });
    lines.each([&](const Line& line) {
        const auto baseline = baselines.constFind(line.itemId);
        if (baseline == baselines.cend()) {
            baselines.insert(line.itemId, line.rate);
            return;
        }
        if (line.rate <= *baseline) return;
        const BigInt rise = (line.rate - *baseline) * abs(line.quantity);
        amount += rise;
        tally.add(line.voucherId, lines.numberOf(line.voucherId), rise);
    });
    if (amount.is_zero()) return std::nullopt;
    return MarginLeak{LeakageCategory::purchasePriceIncrease, std::move(amount), tally.take()};
}
