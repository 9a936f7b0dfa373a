#pragma once

#include "core/platform/clock.h"
#include "data/repositories/outstanding_bill.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// Which bills of the bill-wise ledgers are still open, by how much, and how old they are on a
// given day. It only reads.
class BillRepository {
public:
    explicit BillRepository(AppDatabase& db, Clock clock = systemClock()) : db_(db), clock_(std::move(clock)) {}

    // Every open bill, or only those of `ledgerId`, aged to the calendar day of `asOf` (today when
    // absent); sorted by ledger name (by UTF-16 code units), then bill date.
    std::vector<OutstandingBill> outstandingBills(const std::optional<QDateTime>& asOf = std::nullopt,
                                                  std::optional<std::int64_t> ledgerId = std::nullopt);

private:
    AppDatabase& db_;
    Clock clock_;
};
