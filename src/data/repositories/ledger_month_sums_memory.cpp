#include "data/repositories/ledger_month_sums_memory.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/inventory/checked_int64.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace {

// The first second of a local month, as the months of the reports are bounded.
std::int64_t startSeconds(const QDate& month) {
    return dateTimeToUnixSeconds(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
}

// How many months after the first one the searched bounds cover; lines of later months find
// their month through the time zone.
constexpr int kMonthsSearched = 36;

}  // namespace

const std::vector<std::string>& LedgerMonthSumsMemory::tablesFollowedByNewRows() {
    static const std::vector<std::string> tables = {"vouchers", "voucher_entries"};
    return tables;
}

std::vector<std::unordered_map<std::int64_t, BigInt>> LedgerMonthSumsMemory::sums(AppDatabase& db, const QDate& firstMonth, int months) {
    const QDate first(firstMonth.year(), firstMonth.month(), 1);
    return db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        const bool holds = held_ && first >= heldFrom_ && stamp_.holds(connection, {}, tablesFollowedByNewRows());
        // Taken before reading: a commit by another connection while the lines are read changes the
        // data version from the one noted, so the next call reads afresh.
        stamp_.take(connection);
        held_ = false;  // until the read below has finished
        if (holds) {
            readNewLines(db);
        } else {
            readAfresh(db, first);
        }
        held_ = true;

        std::vector<std::unordered_map<std::int64_t, BigInt>> result(static_cast<std::size_t>(std::max(months, 0)));
        for (int i = 0; i < months; ++i) {
            const auto found = months_.find(startSeconds(first.addMonths(i)));
            if (found == months_.end()) continue;
            for (const auto& [ledgerId, sum] : found->second) result[std::size_t(i)].emplace(ledgerId, toBigInt(sum));
        }
        return result;
    });
}

void LedgerMonthSumsMemory::readAfresh(AppDatabase& db, const QDate& firstMonth) {
    ++freshReads_;
    months_.clear();
    lastMonth_ = nullptr;
    heldFrom_ = firstMonth;
    heldFromSeconds_ = startSeconds(firstMonth);
    bounds_.clear();
    boundsEnd_ = firstMonth;
    extendBoundsTo(firstMonth.addMonths(kMonthsSearched));
    lastEntryId_ = highestIdGiven(db.connection(), QStringLiteral("voucher_entries"));
    // From the vouchers of the months held, through the date index; each voucher's lines are one
    // look into the voucher index, which holds the ledger and the amount ("+" keeps SQLite from
    // taking the id bound as the way in, which would fetch each line's own row).
    db.customSelectEachInPlace(QStringLiteral("SELECT e.ledger_id, e.amount_minor, v.voucher_date FROM vouchers v "
                                              "CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                                              "WHERE v.status = ? AND v.voucher_date >= ? AND +e.id <= ?"),
                               {enumName(VoucherStatus::posted), heldFromSeconds_, lastEntryId_},
                               [this](const RowCursor& row) { add(row.integer(0), row.integer(1), row.integer(2)); });
}

void LedgerMonthSumsMemory::readNewLines(AppDatabase& db) {
    const std::int64_t highest = highestIdGiven(db.connection(), QStringLiteral("voucher_entries"));
    if (highest <= lastEntryId_) return;
    db.customSelectEachInPlace(QStringLiteral("SELECT e.ledger_id, e.amount_minor, v.voucher_date FROM voucher_entries e "
                                              "CROSS JOIN vouchers v ON v.id = e.voucher_id "
                                              "WHERE e.id > ? AND e.id <= ? AND v.status = ? AND v.voucher_date >= ?"),
                               {lastEntryId_, highest, enumName(VoucherStatus::posted), heldFromSeconds_},
                               [this](const RowCursor& row) { add(row.integer(0), row.integer(1), row.integer(2)); });
    lastEntryId_ = highest;
}

void LedgerMonthSumsMemory::add(std::int64_t ledgerId, std::int64_t amount, std::int64_t seconds) {
    if (!lastMonth_ || seconds != lastSeconds_) {
        lastMonth_ = &months_[monthStartOf(seconds)];
        lastSeconds_ = seconds;
    }
    (*lastMonth_)[ledgerId] += amount;
}

std::int64_t LedgerMonthSumsMemory::monthStartOf(std::int64_t seconds) {
    if (seconds >= bounds_.front() && seconds < bounds_.back()) return *(std::upper_bound(bounds_.begin(), bounds_.end(), seconds) - 1);
    return startSeconds(dateTimeFromUnixSeconds(seconds).date());
}

void LedgerMonthSumsMemory::extendBoundsTo(const QDate& month) {
    while (boundsEnd_ <= month) {
        bounds_.push_back(startSeconds(boundsEnd_));
        boundsEnd_ = boundsEnd_.addMonths(1);
    }
}
