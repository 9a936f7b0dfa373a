#include "data/intelligence/margin_engine.h"

#include "data/db/app_database.h"
#include "data/db/sql/row_cursor_reads.h"
#include "data/intelligence/exact_ratio.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/inventory/checked_int64.h"
#include "data/inventory/stock_book.h"
#include "data/inventory/valuation_engine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }

// The posted sales and credit notes of the period, as a WHERE clause on vouchers "v". The queries
// walk the stock lines in id order and find each voucher by its id ("CROSS JOIN" keeps that order):
// sales and credit notes are most of a trading book's lines, and reaching them through the voucher
// index instead leaves them to be sorted by line id afterwards, which costs more than the walk.
std::pair<QString, SqlParams> countedVouchers(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
    QString where = QStringLiteral("v.status = ? AND v.voucher_type IN (?, ?)");
    SqlParams params{enumName(VoucherStatus::posted), enumName(VoucherType::sales), enumName(VoucherType::creditNote)};
    if (from) {
        where += QStringLiteral(" AND v.voucher_date >= ?");
        params.push_back(ColumnTraits<QDateTime>::write(*from));
    }
    if (to) {
        where += QStringLiteral(" AND v.voucher_date <= ?");
        params.push_back(ColumnTraits<QDateTime>::write(*to));
    }
    return {where, params};
}

// The valuation's period for the margin's bounds; a missing bound reaches as far as the books can.
std::optional<ValuationPeriod> valuationPeriod(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
    if (!from && !to) return std::nullopt;
    static const QDateTime earliest(QDate(1900, 1, 1), QTime(0, 0));
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59));
    return ValuationPeriod::between(from.value_or(earliest), to.value_or(latest));
}

// The sums of the counted lines from a stock history read with its amounts, as the reading of the
// file gives them; none when a counted line's amount is not a whole 64-bit number, which only
// that reading takes exactly.
std::optional<std::map<std::int64_t, MarginEngine::ItemSales>> salesInBook(const StockBook& book, const std::optional<QDateTime>& from,
                                                                           const std::optional<QDateTime>& to) {
    struct Sums {
        std::int64_t lines = 0;
        __int128 sales = 0;
        __int128 returns = 0;
    };
    // Stored dates are whole seconds, compared with the bounds as the query binds them.
    const std::optional<std::int64_t> first = from ? std::optional(dateTimeToUnixSeconds(*from)) : std::nullopt;
    const std::optional<std::int64_t> last = to ? std::optional(dateTimeToUnixSeconds(*to)) : std::nullopt;
    std::unordered_map<std::int64_t, Sums> sums;
    for (const StockBook::VoucherLine& line : book.voucherLines) {
        if (line.voucherType != VoucherType::sales && line.voucherType != VoucherType::creditNote) continue;
        const std::int64_t seconds = line.voucherDate.msecsSinceEpoch() / 1000;
        if ((first && seconds < *first) || (last && seconds > *last)) continue;
        if (!line.amountMinor) return std::nullopt;
        Sums& item = sums[line.stockItemId];
        ++item.lines;
        const __int128 size = *line.amountMinor;
        (line.voucherType == VoucherType::creditNote ? item.returns : item.sales) += size < 0 ? -size : size;
    }
    std::map<std::int64_t, MarginEngine::ItemSales> result;
    for (const auto& [itemId, item] : sums) result.emplace(itemId, MarginEngine::ItemSales{item.lines, toBigInt(item.sales), toBigInt(item.returns)});
    return result;
}

void sortByRevenue(QList<MarginResult>& results) {
    std::stable_sort(results.begin(), results.end(),
                     [](const MarginResult& a, const MarginResult& b) { return a.revenueMinor > b.revenueMinor; });
}

}  // namespace

std::optional<double> MarginResult::grossMarginPercent() const {
    if (revenueMinor.is_zero()) return std::nullopt;
    return grossMarginMinor().convert_to<double>() / revenueMinor.convert_to<double>() * 100;
}

std::optional<BigInt> MarginResult::grossMarginTenthsOfPercent() const {
    if (revenueMinor.is_zero()) return std::nullopt;
    return roundedRatio(grossMarginMinor() * 1000, revenueMinor);
}

std::map<std::int64_t, MarginEngine::ItemSales> MarginEngine::salesByItem(AppDatabase& db, const std::optional<QDateTime>& from,
                                                                         const std::optional<QDateTime>& to) {
    // Summed as read, in 128 bits while the stored amounts are whole 64-bit numbers (which no file
    // can add up past 128 bits), and exactly as before for an amount stored beyond 64 bits.
    struct Sums {
        std::int64_t lines = 0;
        __int128 sales = 0;
        __int128 returns = 0;
        BigInt largeSales;
        BigInt largeReturns;
    };
    std::unordered_map<std::int64_t, Sums> sums;
    const auto [where, params] = countedVouchers(from, to);
    db.customSelectEachInPlace(QStringLiteral("SELECT l.stock_item_id, v.voucher_type, l.amount_minor FROM voucher_inventory_lines l"
                                              " CROSS JOIN vouchers v ON v.id = l.voucher_id WHERE ") +
                                   where,
                               params, [&](const RowCursor& row) {
                                   Sums& item = sums[row.integer(0)];
                                   ++item.lines;
                                   const bool isReturn = enumAt<VoucherType>(row, 1) == VoucherType::creditNote;
                                   const SqlValue amount = row.value(2);
                                   if (amount.isInteger()) {
                                       const __int128 size = amount.integer();
                                       (isReturn ? item.returns : item.sales) += size < 0 ? -size : size;
                                   } else {
                                       (isReturn ? item.largeReturns : item.largeSales) += abs(amountOf(amount));
                                   }
                               });
    std::map<std::int64_t, ItemSales> result;
    for (const auto& [itemId, item] : sums) {
        result.emplace(itemId, ItemSales{item.lines, toBigInt(item.sales) + item.largeSales, toBigInt(item.returns) + item.largeReturns});
    }
    return result;
}

DataConfidence MarginEngine::productConfidence(std::int64_t lineCount, const BigInt& quantitySoldMinor,
                                               const BigInt& costOfGoodsSoldMinor) {
    return DataConfidence::from({
        {QStringLiteral("hasCost"), EngineMessage{EngineMessageCode::soldWithoutCost, {}},
         quantitySoldMinor.is_zero() || !costOfGoodsSoldMinor.is_zero(), 3},
        {QStringLiteral("enoughMovements"), EngineMessage{EngineMessageCode::fewMovements, {}}, lineCount >= 3, 1},
    });
}

QList<MarginResult> MarginEngine::byProduct(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from,
                                            const std::optional<QDateTime>& to, const StockBook* stock) {
    IntelligencePermissions::require(role, FinancialCapability::profitability);
    std::optional<std::map<std::int64_t, ItemSales>> fromStock = stock ? salesInBook(*stock, from, to) : std::nullopt;
    const auto sales = fromStock ? std::move(*fromStock) : salesByItem(db, from, to);
    if (sales.empty()) return {};
    std::vector<StockItem> sold;
    for (StockItem& item : db.stockItems().select(QStringLiteral("ORDER BY id"))) {
        if (sales.contains(item.id)) sold.push_back(std::move(item));
    }
    const auto figures = stock ? InventoryValuationEngine::valuateAll(*stock, sold, valuationPeriod(from, to))
                               : InventoryValuationEngine::valuateAll(db, sold, valuationPeriod(from, to));

    QList<MarginResult> results;
    for (const StockItem& item : sold) {
        const ItemSales& own = sales.at(item.id);
        const CostOfGoodsSoldResult& cost = figures.at(item.id).second;
        results << MarginResult{item.name, own.salesMinor - own.returnsMinor, cost.costOfGoodsSoldMinor, own.returnsMinor,
                                productConfidence(own.lineCount, cost.quantitySoldMinor, cost.costOfGoodsSoldMinor), item.id};
    }
    sortByRevenue(results);
    return results;
}

MarginResult MarginEngine::forCompany(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from,
                                      const std::optional<QDateTime>& to, const StockBook* stock) {
    const QList<MarginResult> products = byProduct(db, role, from, to, stock);
    BigInt revenue = 0;
    BigInt cost = 0;
    BigInt returns = 0;
    for (const MarginResult& product : products) {
        revenue += product.revenueMinor;
        cost += product.costOfGoodsSoldMinor;
        returns += product.returnsMinor;
    }
    return {QString(), std::move(revenue), std::move(cost), std::move(returns),
            DataConfidence::from({{QStringLiteral("hasSales"), EngineMessage{EngineMessageCode::noStockSold, {}}, !products.isEmpty(), 3}})};
}

QList<MarginResult> MarginEngine::byCustomer(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to) {
    IntelligencePermissions::require(role, FinancialCapability::profitability);
    struct Customer {
        QString name;
        BigInt sales;
        BigInt returns;
        BigInt cost;
        std::int64_t lines = 0;
    };
    std::vector<std::int64_t> order;  // ledgers in the order of their first line
    QHash<std::int64_t, Customer> customers;
    struct Row {
        std::int64_t ledgerId;
        bool isReturn;
        std::int64_t itemId;
        BigInt quantityMinor;
        BigInt amountMinor;
    };
    std::vector<Row> rows;
    // Every stock item is read anyway for the valuation, and the ledgers are few beside a year's
    // stock lines: a line whose item or party ledger does not exist is left out here, as an inner
    // join would leave it, instead of two more lookups in SQLite for each line.
    std::unordered_map<std::int64_t, StockItem> itemsById;
    for (StockItem& item : db.stockItems().select(QStringLiteral("ORDER BY id"))) itemsById.emplace(item.id, std::move(item));
    QHash<std::int64_t, QString> ledgerNames;
    db.customSelectEachInPlace(QStringLiteral("SELECT id, name FROM ledgers"), {},
                               [&](const RowCursor& row) { ledgerNames.insert(row.value(0).integer(), row.value(1).text()); });
    const QByteArray creditNote = enumName(VoucherType::creditNote).toUtf8();
    const auto [where, params] = countedVouchers(from, to);
    db.customSelectEachInPlace(
        QStringLiteral("SELECT v.party_ledger_id, v.voucher_type, l.stock_item_id, l.quantity_minor, l.amount_minor"
                       " FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id WHERE v.party_ledger_id IS NOT NULL AND ") +
            where + QStringLiteral(" ORDER BY l.id"),
        params, [&](const RowCursor& row) {
            const std::int64_t ledgerId = row.value(0).integer();
            const std::int64_t itemId = row.value(2).integer();
            if (!ledgerNames.contains(ledgerId) || !itemsById.contains(itemId)) return;
            rows.push_back(Row{ledgerId, row.utf8(1) == creditNote, itemId, abs(amountOf(row.value(3))), abs(amountOf(row.value(4)))});
        });

    // Each item's unit cost of the period: its cost of goods sold over its quantity sold, in whole
    // minor units truncated toward zero, 0 when none was sold. The items are valued together in
    // one replay, as each would be alone.
    QHash<std::int64_t, BigInt> unitCosts;
    {
        std::set<std::int64_t> wanted;
        for (const Row& row : rows) wanted.insert(row.itemId);
        std::vector<StockItem> items;
        items.reserve(wanted.size());
        for (const std::int64_t id : wanted) items.push_back(std::move(itemsById.at(id)));
        if (!items.empty()) {
            for (const auto& [itemId, figures] : InventoryValuationEngine::valuateAll(db, items, ValuationPeriod::between(from, to))) {
                const CostOfGoodsSoldResult& cost = figures.second;
                unitCosts.insert(itemId, cost.quantitySoldMinor.is_zero() ? BigInt(0) : BigInt(cost.costOfGoodsSoldMinor / cost.quantitySoldMinor));
            }
        }
    }
    const auto unitCostOf = [&unitCosts](std::int64_t itemId) { return unitCosts.value(itemId, BigInt(0)); };

    for (const Row& row : rows) {
        if (!customers.contains(row.ledgerId)) order.push_back(row.ledgerId);
        Customer& customer = customers[row.ledgerId];
        customer.name = ledgerNames.value(row.ledgerId);
        ++customer.lines;
        const BigInt lineCost = unitCostOf(row.itemId) * row.quantityMinor;
        if (row.isReturn) {
            customer.returns += row.amountMinor;
            customer.cost -= lineCost;
        } else {
            customer.sales += row.amountMinor;
            customer.cost += lineCost;
        }
    }

    QList<MarginResult> results;
    for (const std::int64_t ledgerId : order) {
        const Customer& c = customers[ledgerId];
        results << MarginResult{c.name, c.sales - c.returns, c.cost, c.returns,
                                DataConfidence::from({
                                    {QStringLiteral("hasLines"), EngineMessage{EngineMessageCode::customerHasNoMovements, {}}, c.lines > 0, 3},
                                    {QStringLiteral("averagedCost"), EngineMessage{EngineMessageCode::customerCostAveraged, {}}, false, 1},
                                    {QStringLiteral("enoughLines"), EngineMessage{EngineMessageCode::fewLines, {}}, c.lines >= 3, 1},
                                }),
                                ledgerId};
    }
    sortByRevenue(results);
    return results;
}
