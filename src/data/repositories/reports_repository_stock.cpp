// The stock reports and single-voucher lookups of ReportsRepository. Every stock figure comes
// from one valuation replay of the items the report reads.
#include "data/repositories/reports_repository.h"

#include "data/db/app_database.h"
#include "data/inventory/valuation_engine.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Whole days from `from` to `to` (both in milliseconds since the epoch), truncated toward zero.
std::int64_t wholeDaysBetween(std::int64_t from, std::int64_t to) { return (to - from) / kMsPerDay; }

StockAgeingBucket bucketOf(std::int64_t ageDays) {
    if (ageDays <= 30) return StockAgeingBucket::days0to30;
    if (ageDays <= 60) return StockAgeingBucket::days31to60;
    if (ageDays <= 90) return StockAgeingBucket::days61to90;
    return StockAgeingBucket::over90days;
}

// A report row with the instant it is sorted by. A local date and time works its instant out
// again each time it is asked (a call into the time zone), so the sort asks once per row.
template <class Row>
struct Keyed {
    Row row;
    std::optional<std::int64_t> msecs;
};

template <class Row>
std::vector<Row> rowsOf(std::vector<Keyed<Row>>& keyed) {
    std::vector<Row> rows;
    rows.reserve(keyed.size());
    for (auto& entry : keyed) rows.push_back(std::move(entry.row));
    return rows;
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
    const std::int64_t nowMsecs = now.toMSecsSinceEpoch();
    std::vector<Keyed<StockAgeingRow>> keyed;
    forEachHeldLayer(db_, QStringLiteral("ORDER BY id"), now, [&](const StockItem& item, const StockLayerAge& layer) {
        const std::int64_t received = layer.dateReceived.toMSecsSinceEpoch();
        keyed.push_back({StockAgeingRow{item.name, layer.dateReceived, layer.quantityMinor, layer.quantityMinor * layer.rateMinor,
                                        bucketOf(wholeDaysBetween(received, nowMsecs))},
                         received});
    });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed<StockAgeingRow>& a, const Keyed<StockAgeingRow>& b) {
        if (a.row.itemName != b.row.itemName) return a.row.itemName < b.row.itemName;
        return *a.msecs < *b.msecs;
    });
    return rowsOf(keyed);
}

std::vector<BatchExpiryRow> ReportsRepository::batchExpiryReport() {
    const QDateTime now = clock_();
    const std::int64_t nowMsecs = now.toMSecsSinceEpoch();
    std::vector<Keyed<BatchExpiryRow>> keyed;
    forEachHeldLayer(db_, QStringLiteral("WHERE maintain_batches = 1 ORDER BY id"), now, [&](const StockItem& item, const StockLayerAge& layer) {
        std::optional<std::int64_t> expiry;
        std::optional<std::int64_t> days;
        if (layer.expiryDate) {
            expiry = layer.expiryDate->toMSecsSinceEpoch();
            days = wholeDaysBetween(nowMsecs, *expiry);
        }
        keyed.push_back({BatchExpiryRow{item.name, layer.batchNumber, layer.expiryDate, layer.quantityMinor,
                                        layer.quantityMinor * layer.rateMinor, days},
                         expiry});
    });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed<BatchExpiryRow>& a, const Keyed<BatchExpiryRow>& b) {
        if (a.msecs && b.msecs) return *a.msecs < *b.msecs;
        if (a.msecs || b.msecs) return a.msecs.has_value();
        return a.row.itemName < b.row.itemName;
    });
    return rowsOf(keyed);
}

Voucher ReportsRepository::voucherById(std::int64_t id) { return db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

std::optional<Voucher> ReportsRepository::reversalOf(std::int64_t voucherId) {
    return db_.vouchers().selectOne(QStringLiteral("WHERE reversal_of_voucher_id = ? LIMIT 1"), {voucherId});
}

std::vector<VoucherEntry> ReportsRepository::voucherLines(std::int64_t voucherId) {
    return db_.voucherEntries().select(QStringLiteral("WHERE voucher_id = ?"), {voucherId});
}
