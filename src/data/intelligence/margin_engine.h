#pragma once

#include "data/db/enums.h"
#include "data/intelligence/margin_result.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <map>
#include <optional>

class AppDatabase;
struct StockBook;

// Gross margin from the stock lines of posted sales (sales) and credit notes (returns), for the
// company, per stock item and per customer. Income posted without stock lines takes no part. Both
// bounds of a period are included and compared with the voucher date; a missing bound is no
// bound. Every operation needs the profitability capability and throws IntelligenceAccessDenied
// before reading anything without it. Money stays in whole minor units throughout.
class MarginEngine {
public:
    // The sum over the items; insufficient data when nothing was sold.
    static MarginResult forCompany(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from = std::nullopt,
                                   const std::optional<QDateTime>& to = std::nullopt, const StockBook* stock = nullptr);
    // One result per item sold or returned in the period, largest revenue first. The items are
    // summed and valued from `stock`, the file's whole stock history with its amounts
    // (`StockBookReader::wholeBook`), when the caller has read it already.
    static QList<MarginResult> byProduct(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from = std::nullopt,
                                         const std::optional<QDateTime>& to = std::nullopt, const StockBook* stock = nullptr);
    // One result per party ledger of the counted vouchers, largest revenue first. A customer's
    // cost is each item's average cost of the period, not the layers that customer drew from.
    static QList<MarginResult> byCustomer(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to);

    // What the counted stock lines of one item add up to.
    struct ItemSales {
        std::int64_t lineCount = 0;
        // Both without sign: the size of each line, whichever way it moved the stock.
        BigInt salesMinor;
        BigInt returnsMinor;
    };
    // The counted stock lines summed by item.
    static std::map<std::int64_t, ItemSales> salesByItem(AppDatabase& db, const std::optional<QDateTime>& from,
                                                         const std::optional<QDateTime>& to);
    static DataConfidence productConfidence(std::int64_t lineCount, const BigInt& quantitySoldMinor, const BigInt& costOfGoodsSoldMinor);
};
