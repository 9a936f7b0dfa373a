#include "data/repositories/stock_totals_memory.h"

#include "data/db/app_database.h"

const std::vector<std::string>& StockTotalsMemory::tablesReadWhole() {
    // Every table the stock replay and the sum of production costs read.
    static const std::vector<std::string> tables = {"stock_items",
                                                    "stock_opening_layers",
                                                    "voucher_inventory_lines",
                                                    "stock_transfers",
                                                    "production_runs",
                                                    "production_run_components",
                                                    "physical_stock_counts",
                                                    "physical_stock_count_lines"};
    return tables;
}

const std::vector<std::string>& StockTotalsMemory::tablesFollowedByNewRows() {
    static const std::vector<std::string> tables = {"vouchers"};
    return tables;
}

StockTotals StockTotalsMemory::totals(AppDatabase& db) {
    return db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        const bool holds = held_ && stamp_.holds(connection, tablesReadWhole(), tablesFollowedByNewRows());
        // Taken before reading: whatever another connection commits while the replay reads
        // changes the data version from the one noted, so the next call reads again.
        stamp_.take(connection);
        if (!holds) {
            held_.reset();
            held_ = InventoryValuationEngine::totalsMinor(db);
        }
        return *held_;
    });
}
