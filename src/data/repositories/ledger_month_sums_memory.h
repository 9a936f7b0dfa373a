#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/read_stamp.h"

#include <QDate>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class AppDatabase;

// The sums of the posted lines of every ledger by local calendar month, from a first month on,
// kept between calls so that the dashboard's months after a posting read only the new lines.
//
// Lines and vouchers are only ever added with higher ids, and a posted voucher and its lines
// cannot be changed: new posted lines are found by id. Anything else the read stamp sees (a line
// or voucher changed or removed, a draft posted, a rollback, another connection's commit, a
// connection opened anew), or a month asked for before the first one held, means reading afresh.
// Which ledgers count as income or expense is the caller's to read each time: a ledger may move
// to another group.
//
// Every call runs on the database's worker.
class LedgerMonthSumsMemory {
public:
    // For each of `months` local months from `firstMonth`'s month on, the sum of the posted lines of
    // each ledger dated in it; ledgers without lines in a month are absent from it.
    std::vector<std::unordered_map<std::int64_t, BigInt>> sums(AppDatabase& db, const QDate& firstMonth, int months);

    static const std::vector<std::string>& tablesFollowedByNewRows();
    // How many times the lines of the months held were read afresh: once on first use, then
    // only when what is held could no longer be trusted.
    int freshReads() const { return freshReads_; }

private:
    using Sums = std::unordered_map<std::int64_t, __int128>;

    void readAfresh(AppDatabase& db, const QDate& firstMonth);
    void readNewLines(AppDatabase& db);
    // Adds one line; `seconds` is its voucher's stored date.
    void add(std::int64_t ledgerId, std::int64_t amount, std::int64_t seconds);
    // The first second of the local month `seconds` falls in.
    std::int64_t monthStartOf(std::int64_t seconds);
    void extendBoundsTo(const QDate& month);

    bool held_ = false;
    ReadStamp stamp_;
    QDate heldFrom_;
    std::int64_t heldFromSeconds_ = 0;
    std::int64_t lastEntryId_ = 0;
    // Month starts from the first month held on, in seconds, and the month after the last of them:
    // most lines fall between the first and the last, found by a search instead of a time zone call.
    std::vector<std::int64_t> bounds_;
    QDate boundsEnd_;
    // By month start in seconds.
    std::map<std::int64_t, Sums> months_;
    // The month of the line added last: a voucher's lines share its date.
    std::int64_t lastSeconds_ = 0;
    Sums* lastMonth_ = nullptr;
    int freshReads_ = 0;
};
