#pragma once

#include "data/db/sql/read_stamp.h"
#include "data/inventory/valuation_engine.h"

#include <optional>
#include <string>
#include <vector>

class AppDatabase;

// The closing stock value and the stock costs of the whole file, kept between statements so that
// the profit and loss account, the balance sheet and the ratios after a journal posting do not
// replay every stock movement again.
//
// What is held is trusted only while the read stamp says none of the tables the valuation reads
// may have changed: any write to them by this connection, a rollback, another connection's commit
// or a connection opened anew means a fresh replay. Vouchers are followed by their new rows only:
// a new voucher moves stock only through stock lines, which are read whole, and a voucher whose
// status or date changes is an update, which is caught.
//
// Every call runs on the database's worker.
class StockTotalsMemory {
public:
    StockTotals totals(AppDatabase& db);

    // The tables the valuation reads whole, and those it follows by new rows.
    static const std::vector<std::string>& tablesReadWhole();
    static const std::vector<std::string>& tablesFollowedByNewRows();

private:
    std::optional<StockTotals> held_;
    ReadStamp stamp_;
};
