/*
 * Hands `watchQuery` a whole-table read of `godowns` and that table's name; the read captures `db`
 * by reference, so the database must outlive the watch.
 */
#include "data/repositories/stock_location_watch.h"

#include "data/db/sql/table_watch.h"

TableWatch* watchStockLocations(AppDatabase& db, QObject* context, std::function<void(std::vector<Godown>)> onResult,
                                std::function<void(std::exception_ptr)> onError) {
    return watchQuery<std::vector<Godown>>(db, {QStringLiteral("godowns")}, context, [&db] { return db.godowns().select(); },
                                           std::move(onResult), std::move(onError));
}
