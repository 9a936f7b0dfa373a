// The stock reports and single-voucher lookups of ReportsRepository. Every stock figure comes
// from one valuation replay of the items the report reads.
#include "data/repositories/reports_repository.h"

#include "data/db/app_database.h"
#include "data/inventory/valuation_engine.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Whole days from `from` to `to`, truncated toward zero.
std::int64_t wholeDaysBetween(const QDateTime& from, const QDateTime& to) { return from.msecsTo(to) / kMsPerDay; }

StockAgeingBucket bucketOf(std::int64_t ageDays) {
    if (ageDays <= 30) return StockAgeingBucket::days0to30;
    if (ageDays <= 60) return StockAgeingBucket::days31to60;
    if (ageDays <= 90) return StockAgeingBucket::days61to90;
    return StockAgeingBucket::over90days;
}

// Calls `add(item, layer)` for each cost layer still held, as the movements up to `now` leave
// them, of the items `selection` picks; layers used up are skipped.
template <class Add>
void forEachHeldLayer(AppDatabase& db, const QString& selection, const QDateTime& now, Add add) {
    const std::vector<StockItem> items = db.stockItems().select(selection);
    const auto layers = InventoryValuationEngine::remainingFifoLayersAll(db, items, now);
    for (const StockItem& item : items) {
        for (const StockLayerAge& layer : layers.at(item.id)) {
            if (layer.quantityMinor != 0) add(item, layer);
        }
    }
}

}  // namespace

std::vector<StockSummaryRow> ReportsRepository::stockSummary() {
    const std::vector<StockItem> items = db_.stockItems().select(QStringLiteral("ORDER BY id"));
    std::unordered_map<std::int64_t, QString> symbols;
    for (const Unit& unit : db_.units().select()) symbols.emplace(unit.id, unit.symbol);
    const auto valuations = InventoryValuationEngine::valuateAll(db_, items);
    std::vector<StockSummaryRow> rows;
    rows.reserve(items.size());
    for (const StockItem& item : items) {
        const StockValuation& valuation = valuations.at(item.id).first;
        const auto symbol = symbols.find(item.unitId);
        rows.push_back(StockSummaryRow{item.name, symbol == symbols.end() ? QString() : symbol->second,
                                       valuation.closingQuantityMinor, valuation.closingValueMinor});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StockSummaryRow& a, const StockSummaryRow& b) { return a.itemName < b.itemName; });
    return rows;
}

std::vector<StockAgeingRow> ReportsRepository::stockAgeing() {
    const QDateTime now = clock_();
    std::vector<StockAgeingRow> rows;
    forEachHeldLayer(db_, QStringLiteral("ORDER BY id"), now, [&](const StockItem& item, const StockLayerAge& layer) {
        rows.push_back(StockAgeingRow{item.name, layer.dateReceived, layer.quantityMinor, layer.quantityMinor * layer.rateMinor,
                                      bucketOf(wholeDaysBetween(layer.dateReceived, now))});
    });
    std::stable_sort(rows.begin(), rows.end(), [](const StockAgeingRow& a, const StockAgeingRow& b) {
        if (a.itemName != b.itemName) return a.itemName < b.itemName;
        return a.layerDate < b.layerDate;
    });
    return rows;
}

std::vector<BatchExpiryRow> ReportsRepository::batchExpiryReport() {
    const QDateTime now = clock_();
    std::vector<BatchExpiryRow> rows;
    forEachHeldLayer(db_, QStringLiteral("WHERE maintain_batches = 1 ORDER BY id"), now, [&](const StockItem& item, const StockLayerAge& layer) {
        std::optional<std::int64_t> days;
        if (layer.expiryDate) days = wholeDaysBetween(now, *layer.expiryDate);
        rows.push_back(BatchExpiryRow{item.name, layer.batchNumber, layer.expiryDate, layer.quantityMinor,
                                      layer.quantityMinor * layer.rateMinor, days});
    });
    std::stable_sort(rows.begin(), rows.end(), [](const BatchExpiryRow& a, const BatchExpiryRow& b) {
        if (a.expiryDate && b.expiryDate) return *a.expiryDate < *b.expiryDate;
        if (a.expiryDate || b.expiryDate) return a.expiryDate.has_value();
        return a.itemName < b.itemName;
    });
    return rows;
}

Voucher ReportsRepository::voucherById(std::int64_t id) { return db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

std::optional<Voucher> ReportsRepository::reversalOf(std::int64_t voucherId) {
    return db_.vouchers().selectOne(QStringLiteral("WHERE reversal_of_voucher_id = ? LIMIT 1"), {voucherId});
}

std::vector<VoucherEntry> ReportsRepository::voucherLines(std::int64_t voucherId) {
    return db_.voucherEntries().select(QStringLiteral("WHERE voucher_id = ?"), {voucherId});
}
