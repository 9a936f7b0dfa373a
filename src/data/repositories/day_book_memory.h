#pragma once

#include "data/db/enums.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/read_stamp.h"
#include "data/repositories/register_results.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class AppDatabase;
class RowCursor;

// Reads the leading columns of a voucher listing (id, voucher type, number, date, narration) in
// place. Turning stored seconds into local time is the dearest part of a row: a date repeated on
// the rows that follow is made once.
class DayBookRowReader {
public:
    DayBookEntry read(const RowCursor& row);
    // The stored voucher date, in seconds.
    static std::int64_t secondsOf(const RowCursor& row);

private:
    std::optional<QDateTime> lastDate_;
    std::int64_t lastSeconds_ = 0;
};

// Every posted voucher of the file with its total, newest first, kept between calls so that a
// list of all of them, read again after each posting, reads only what the posting added.
//
// A posted voucher and its lines are never changed or removed, and new ones always get higher ids,
// so what was read stays true and the new rows are those past the highest ids seen. That holds
// only while nothing else happened: a voucher or a line changed or removed (a draft posted, a
// cancellation), a brought-forward item written, a rollback, another connection's commit or a
// reopened connection makes the next call read everything afresh.
//
// Every call runs on the database's worker.
class DayBookMemory {
public:
    // As a plain read of the posted vouchers: by voucher date, newest first, and of one date the
    // one written later first; each with its debit side, or for a voucher without lines the size
    // of its brought-forward amount.
    std::vector<DayBookEntry> entries(AppDatabase& db);

    // What the memory has read from the file so far, so that a caller can tell a whole read from
    // one that followed new rows.
    struct Reads {
        int whole = 0;
        std::int64_t rows = 0;
    };
    const Reads& reads() const { return reads_; }

private:
    struct Held {
        DayBookEntry entry;
        std::int64_t seconds = 0;
        bool hasLines = false;
    };

    void forget();
    void readWhole(AppDatabase& db);
    void readBroughtForward(AppDatabase& db);
    void readNew(AppDatabase& db);
    // A line's share of its voucher's total: only the debit side counts.
    static void addLine(Held& held, const BigInt& amount);
    void settleBroughtForward(Held& held) const;

    std::vector<Held> held_;
    std::unordered_map<std::int64_t, BigInt> broughtForward_;
    std::int64_t lastVoucherId_ = 0;
    std::int64_t lastEntryId_ = 0;
    ReadStamp stamp_;
    Reads reads_;
};
