#include "data/repositories/day_book_memory.h"

#include "data/db/app_database.h"
#include "data/db/sql/row_cursor_reads.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Tables whose new rows the memory follows itself; their rows are never changed once posted.
const std::vector<std::string> kFollowedTables = {"vouchers", "voucher_entries"};
// A small table read whole: any write to it means reading everything again.
const std::vector<std::string> kReadWholeTables = {"brought_forward_bank_items"};

constexpr QByteArrayView kPosted("posted");

BigInt amountOf(const SqlValue& value) { return value.isNull() ? BigInt(0) : ColumnTraits<BigInt>::read(value); }

}  // namespace

std::int64_t DayBookRowReader::secondsOf(const RowCursor& row) { return ColumnTraits<std::int64_t>::read(row.value(3)); }

DayBookEntry DayBookRowReader::read(const RowCursor& row) {
    DayBookEntry entry;
    entry.voucherId = row.integer(0);
    entry.voucherType = enumAt<VoucherType>(row, 1);
    entry.voucherNumber = QString::fromUtf8(row.utf8(2));
    // Rows read in date order repeat a date side by side: each run of one date is made once.
    const std::int64_t seconds = secondsOf(row);
    if (!lastDate_ || lastSeconds_ != seconds) {
        lastDate_ = dateTimeFromUnixSeconds(seconds);
        lastSeconds_ = seconds;
    }
    entry.voucherDate = *lastDate_;
    if (!row.isNull(4)) entry.narration = QString::fromUtf8(row.utf8(4));
    return entry;
}

std::vector<DayBookEntry> DayBookMemory::entries(AppDatabase& db) {
    return db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        try {
            const bool holds = stamp_.holds(connection, kReadWholeTables, kFollowedTables);
            // Noted before reading, so that whatever another connection commits meanwhile is caught next time.
            stamp_.take(connection);
            if (holds) {
                readNew(db);
            } else {
                readWhole(db);
            }
        } catch (...) {
            forget();
            throw;
        }
        std::vector<DayBookEntry> entries;
        entries.reserve(held_.size());
        for (const Held& held : held_) entries.push_back(held.entry);
        return entries;
    });
}

void DayBookMemory::forget() {
    held_.clear();
    broughtForward_.clear();
    lastVoucherId_ = 0;
    lastEntryId_ = 0;
    stamp_.clear();
}

void DayBookMemory::addLine(Held& held, const BigInt& amount) {
    // The first line replaces a brought-forward amount standing in for the total.
    if (!held.hasLines) held.entry.totalMinor = 0;
    held.hasLines = true;
    if (amount > 0) held.entry.totalMinor += amount;
}

void DayBookMemory::settleBroughtForward(Held& held) const {
    const auto carried = broughtForward_.find(held.entry.voucherId);
    if (carried == broughtForward_.end()) return;
    held.entry.isBroughtForward = true;
    if (!held.hasLines) held.entry.totalMinor = carried->second;
}

void DayBookMemory::readBroughtForward(AppDatabase& db) {
    broughtForward_.clear();
    // Read in stored order: of two items of one voucher the later one counts, as it always has.
    db.customSelectEachInPlace(QStringLiteral("SELECT voucher_id, amount_minor FROM brought_forward_bank_items"), {},
                               [this](const RowCursor& row) {
                                   ++reads_.rows;
                                   broughtForward_[row.integer(0)] = boost::multiprecision::abs(amountOf(row.value(1)));
                               });
}

void DayBookMemory::readWhole(AppDatabase& db) {
    held_.clear();
    ++reads_.whole;
    // The highest ids given so far, drafts included: whatever is written after them is found past
    // them.
    lastVoucherId_ = highestIdGiven(db.connection(), QStringLiteral("vouchers"));
    lastEntryId_ = highestIdGiven(db.connection(), QStringLiteral("voucher_entries"));
    readBroughtForward(db);
    DayBookRowReader reader;
    std::int64_t highest = 0;
    db.customSelectEachInPlace(QStringLiteral("SELECT id, voucher_type, voucher_number, voucher_date, narration FROM vouchers "
                                              "WHERE status = ? ORDER BY voucher_date DESC, id DESC"),
                               {enumName(VoucherStatus::posted)}, [&](const RowCursor& row) {
                                   ++reads_.rows;
                                   Held held{reader.read(row), DayBookRowReader::secondsOf(row), false};
                                   highest = std::max(highest, held.entry.voucherId);
                                   held_.push_back(std::move(held));
                               });
    // Each voucher's place by its id: a plain table while the ids are about as many as the
    // vouchers (they are dense in a file this program wrote), a map otherwise.
    const bool dense = highest <= std::int64_t(held_.size()) * 8 + 1024;
    std::vector<std::int32_t> indexOf;
    std::unordered_map<std::int64_t, std::int32_t> indexById;
    if (dense) {
        indexOf.assign(std::size_t(highest) + 1, -1);
        for (std::size_t i = 0; i < held_.size(); ++i) indexOf[std::size_t(held_[i].entry.voucherId)] = std::int32_t(i);
    } else {
        for (std::size_t i = 0; i < held_.size(); ++i) indexById.emplace(held_[i].entry.voucherId, std::int32_t(i));
    }
    const auto heldAt = [&](std::int64_t voucherId) -> Held* {
        if (dense) {
            if (voucherId < 0 || voucherId > highest) return nullptr;
            const std::int32_t index = indexOf[std::size_t(voucherId)];
            return index < 0 ? nullptr : &held_[std::size_t(index)];
        }
        const auto found = indexById.find(voucherId);
        return found == indexById.end() ? nullptr : &held_[std::size_t(found->second)];
    };
    // Summed by the database in one ordered pass over the lines' voucher index, which holds the
    // amounts: one row a voucher comes back instead of one a line.
    db.customSelectEachInPlace(QStringLiteral("SELECT voucher_id, SUM(amount_minor) FILTER (WHERE amount_minor > 0) "
                                              "FROM voucher_entries GROUP BY voucher_id"),
                               {}, [&](const RowCursor& row) {
                                   ++reads_.rows;
                                   Held* held = heldAt(row.integer(0));
                                   if (!held) return;  // a draft or a cancelled voucher
                                   held->hasLines = true;
                                   held->entry.totalMinor = row.isNull(1) ? BigInt(0) : amountOf(row.value(1));
                               });
    if (broughtForward_.empty()) return;
    for (Held& held : held_) settleBroughtForward(held);
}

void DayBookMemory::readNew(AppDatabase& db) {
    DayBookRowReader reader;
    std::vector<Held> added;
    std::unordered_map<std::int64_t, std::size_t> addedAt;
    db.customSelectEachInPlace(QStringLiteral("SELECT id, voucher_type, voucher_number, voucher_date, narration, status FROM vouchers "
                                              "WHERE id > ? ORDER BY id"),
                               {lastVoucherId_}, [&](const RowCursor& row) {
                                   ++reads_.rows;
                                   lastVoucherId_ = std::max(lastVoucherId_, row.integer(0));
                                   // A draft becomes posted only by a change, which is read whole.
                                   if (row.utf8(5) != kPosted) return;
                                   Held held{reader.read(row), DayBookRowReader::secondsOf(row), false};
                                   settleBroughtForward(held);
                                   addedAt.emplace(held.entry.voucherId, added.size());
                                   added.push_back(std::move(held));
                               });
    db.customSelectEachInPlace(QStringLiteral("SELECT id, voucher_id, amount_minor FROM voucher_entries WHERE id > ? ORDER BY id"),
                               {lastEntryId_}, [&](const RowCursor& row) {
                                   ++reads_.rows;
                                   lastEntryId_ = std::max(lastEntryId_, row.integer(0));
                                   const std::int64_t voucherId = row.integer(1);
                                   Held* held = nullptr;
                                   if (const auto found = addedAt.find(voucherId); found != addedAt.end()) {
                                       held = &added[found->second];
                                   } else {
                                       // A line added later to a voucher already held: rare, so looked for.
                                       const auto old = std::find_if(held_.begin(), held_.end(), [voucherId](const Held& h) {
                                           return h.entry.voucherId == voucherId;
                                       });
                                       if (old != held_.end()) held = &*old;
                                   }
                                   if (held) addLine(*held, amountOf(row.value(2)));
                               });
    if (added.empty()) return;
    // Newest date first, and of one date the later written (the higher id) first, as the date
    // index gives them.
    const auto before = [](const Held& a, const Held& b) {
        return a.seconds != b.seconds ? a.seconds > b.seconds : a.entry.voucherId > b.entry.voucherId;
    };
    std::sort(added.begin(), added.end(), before);
    // A posting or a few: each put in its place, moving only what follows it.
    constexpr std::size_t kFewAdded = 16;
    if (added.size() <= kFewAdded) {
        for (Held& held : added) held_.insert(std::upper_bound(held_.begin(), held_.end(), held, before), std::move(held));
        return;
    }
    std::vector<Held> merged;
    merged.reserve(held_.size() + added.size());
    std::merge(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()), std::back_inserter(merged), before);
    held_ = std::move(merged);
}
