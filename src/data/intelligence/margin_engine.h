#pragma once

#include "data/db/enums.h"
#include "data/intelligence/margin_result.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;

// Gross margin from the stock lines of posted sales (sales) and credit notes (returns), for the
// company, per stock item and per customer. Income posted without stock lines takes no part. Both
// bounds of a period are included and compared with the voucher date; a missing bound is no
// bound. Every operation needs the profitability capability and throws IntelligenceAccessDenied
// before reading anything without it. Money stays in whole minor units throughout.
class MarginEngine {
public:
    // The sum over the items; insufficient data when nothing was sold.
    static MarginResult forCompany(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from = std::nullopt,
                                   const std::optional<QDateTime>& to = std::nullopt);
    // One result per item sold or returned in the period, largest revenue first.
    static QList<MarginResult> byProduct(AppDatabase& db, OperatorRole role, const std::optional<QDateTime>& from = std::nullopt,
                                         const std::optional<QDateTime>& to = std::nullopt);
    // One result per party ledger of the counted vouchers, largest revenue first. A customer's
    // cost is each item's average cost of the period, not the layers that customer drew from.
    static QList<MarginResult> byCustomer(AppDatabase& db, OperatorRole role, const QDateTime& from, const QDateTime& to);

    // The counted stock lines of each item: (voucher type, amount) in the order read.
    static std::map<std::int64_t, std::vector<std::pair<VoucherType, BigInt>>> salesLinesByItem(
        AppDatabase& db, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
    static DataConfidence productConfidence(std::int64_t lineCount, const BigInt& quantitySoldMinor, const BigInt& costOfGoodsSoldMinor);
};
