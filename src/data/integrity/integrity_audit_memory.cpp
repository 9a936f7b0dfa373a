/*
 * Recomputes audit figures from the database and keeps them between calls, so that a later call
 * can carry on from where the last one stopped. The books, the stock, the log's chain and the
 * posting records have separate stamps; a call asks its stamp whether the held data still stands,
 * takes the stamp anew, and then extends the data or starts over. The books and the records go on
 * from the highest row ids seen, and the chain from its saved walk. An exception during the
 * reading drops what that part held, clears its stamp and is passed on. The references returned
 * point into this object, so a later call can change what they show.
 */
#include "data/integrity/integrity_audit_memory.h"

#include "data/db/app_database.h"
#include "data/db/sql/row_cursor_reads.h"
#include "data/inventory/location_stock_engine.h"
#include "data/repositories/stock_totals_memory.h"

#include <limits>
#include <stdexcept>

namespace {

// Tables whose new rows the memory follows itself; their rows are never changed once posted.
const std::vector<std::string> kBooksFollowed = {"vouchers", "voucher_entries"};
const std::vector<std::string> kChainFollowed = {"audit_compliance_log"};
// A list of its own although it names the same table as the chain's: chainIntact and
// postingRecords are called independently, and each keeps its own stamp and position.
const std::vector<std::string> kRecordsFollowed = {"audit_compliance_log"};

// Compared with the raw bytes of the status column in readNewBooks, while readBooksWhole binds
// enumName(VoucherStatus::posted). The two spellings must agree, or the two ways of reading would
// pick different vouchers.
constexpr QByteArrayView kPosted("posted");

// An amount as stored: the program writes 64-bit integers, but a figure edited into the file may
// be digits in text, which are read as the general reader reads them.
__int128 amountAt(const RowCursor& row, int column) {
    const SqlValue value = row.value(column);
    if (value.isInteger()) return value.integer();
    if (value.isNull()) return 0;
    const BigInt read = ColumnTraits<BigInt>::read(value);
    // The limit is just under 2^94, so the upper half cut off below is under 2^30 and shifting it
    // back cannot reach the sign bit of the 128-bit result.
    static const BigInt limit = BigInt(std::numeric_limits<std::int64_t>::max()) * BigInt(std::numeric_limits<std::int32_t>::max());
    if (read > limit || read < -limit) throw std::overflow_error("a stored amount is far beyond what the books can hold");
    // The sign is set aside so that both 64-bit halves are cut from a non-negative number, and put
    // back at the end: -5 gives high 0, low 5, then -5.
    const bool negative = read < 0;
    const BigInt magnitude = negative ? BigInt(-read) : read;
    const auto high = static_cast<__int128>(static_cast<std::uint64_t>(magnitude >> 64));
    const auto low = static_cast<__int128>(static_cast<std::uint64_t>(magnitude & BigInt(std::numeric_limits<std::uint64_t>::max())));
    const __int128 result = (high << 64) | low;
    return negative ? -result : result;
}

std::optional<std::int64_t> optionalIdAt(const RowCursor& row, int column) {
    if (row.isNull(column)) return std::nullopt;
    return row.integer(column);
}

// The type is part of the key because different types may use the same number. The match is exact,
// so "12" and "012" fall into different groups.
QString numberKey(VoucherType type, const QString& number) { return enumName(type) + u':' + number; }

// The sum of the debit amounts of a recorded list of lines, each {"...": ..., "amountMinor": "<digits>"};
// none when the list cannot be read as the program writes it.
std::optional<__int128> recordedDebit(const Json& lines) {
    if (!lines.is_array()) return std::nullopt;
    __int128 debit = 0;
    for (const Json& line : lines) {
        if (!line.is_object() || !line.contains("amountMinor") || !line["amountMinor"].is_string()) return std::nullopt;
        const std::string& text = line["amountMinor"].get_ref<const std::string&>();
        // At most 30 digits: a sum of such amounts stays far within 128 bits.
        if (text.empty() || text.size() > 31) return std::nullopt;
        __int128 amount = 0;
        const bool negative = text.front() == '-';
        for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
            // Negative amounts go through this check too, although they are not summed: one
            // malformed line makes the whole total unknown rather than too small.
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            amount = amount * 10 + (text[i] - '0');
        }
        // Lines of "500", "-300" and "-200" give 500. An empty list gives 0, which is different
        // from none.
        if (!negative) debit += amount;
    }
    return debit;
}

// What one log row records of a voucher it saw posted, with that voucher's id.
std::optional<std::pair<std::int64_t, IntegrityAuditMemory::RecordedPosting>> recordOf(std::int64_t entityId, const QByteArray& action,
                                                                                        QByteArrayView snapshot) {
    // With exceptions turned off, text that is not JSON yields a discarded value, which
    // is_object() reports as false, so a damaged row does not stop the audit.
    const Json json = Json::parse(snapshot.begin(), snapshot.end(), nullptr, false);
    const bool readable = json.is_object();
    IntegrityAuditMemory::RecordedPosting record;
    if (action == "reverse") {
        // The record is filed under the reversing voucher, whose id stands only in the snapshot.
        // Without that id there is nothing to file it under, so the row is skipped.
        if (!readable || !json.contains("reversalVoucherId") || !json["reversalVoucherId"].is_number_integer()) return std::nullopt;
        record.debit = recordedDebit(json["entries"]);
        return std::pair{json["reversalVoucherId"].get<std::int64_t>(), record};
    }
    if (readable && json.contains("voucherNumber") && json["voucherNumber"].is_string()) {
        record.number = QString::fromStdString(json["voucherNumber"].get<std::string>());
    }
    // An order or a quotation moves no ledger: its lines are items and quantities, and its total is nothing.
    if (readable) record.debit = action == "post_reference_voucher" ? std::optional<__int128>(0) : recordedDebit(json["lines"]);
    // Reached for unreadable snapshots as well: the voucher still counts as recorded, with number
    // and debit left empty.
    return std::pair{entityId, record};
}

}  // namespace

const IntegrityAuditMemory::PostedBooks& IntegrityAuditMemory::postedBooks(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    try {
        // Must be asked before take(), which replaces the very mark this compares against.
        const bool holds = booksStamp_.holds(connection, {}, kBooksFollowed);
        // Noted before reading, so that whatever another connection commits meanwhile is caught next time.
        booksStamp_.take(connection);
        if (holds) {
            readNewBooks(db);
        } else {
            readBooksWhole(db);
        }
    } catch (...) {
        // A read that failed halfway may have added vouchers without their lines, so nothing is
        // kept. The two last ids are not reset here; recovery relies on the cleared stamp sending
        // the next call to readBooksWhole, which sets them again.
        books_ = PostedBooks();
        placeOfVoucher_.clear();
        groupOfNumber_.clear();
        booksStamp_.clear();
        throw;
    }
    return books_;
}

// Vouchers are referred to by their place in the vector, not by pointer, because the vector moves
// its elements as it grows. Groups of one are kept too: journals numbered 7, 8, 7 at places 0, 1,
// 2 give the groups {0, 2} and {1}.
void IntegrityAuditMemory::addVoucher(PostedVoucher voucher) {
    const std::size_t place = books_.vouchers.size();
    placeOfVoucher_.emplace(voucher.id, place);
    const QString key = numberKey(voucher.type, voucher.number);
    const auto group = groupOfNumber_.constFind(key);
    if (group == groupOfNumber_.constEnd()) {
        // The size before the push is the index the new group is about to get, so these two lines
        // must stay in this order.
        groupOfNumber_.insert(key, books_.sameNumber.size());
        books_.sameNumber.push_back({place});
    } else {
        books_.sameNumber[*group].push_back(place);
    }
    books_.vouchers.push_back(std::move(voucher));
}

// Lines of 500, -300 and -200 leave the voucher with sum 0 and debit 500. The ledger's sum grows
// only after the voucher is found, so lines of unposted vouchers reach neither figure.
void IntegrityAuditMemory::addLine(std::int64_t voucherId, std::int64_t ledgerId, __int128 amount) {
    const auto place = placeOfVoucher_.find(voucherId);
    if (place == placeOfVoucher_.end()) return;  // a draft's or a cancelled voucher's line
    books_.vouchers[place->second].sum += amount;
    if (amount > 0) books_.vouchers[place->second].debit += amount;
    books_.ledgerSums[ledgerId] += amount;
}

void IntegrityAuditMemory::readBooksWhole(AppDatabase& db) {
    ++wholeReads_.books;
    books_ = PostedBooks();
    placeOfVoucher_.clear();
    groupOfNumber_.clear();
    // The highest ids given so far, drafts included: whatever is written after them is found past them.
    lastVoucherId_ = highestIdGiven(db.connection(), QStringLiteral("vouchers"));
    lastEntryId_ = highestIdGiven(db.connection(), QStringLiteral("voucher_entries"));
    // Vouchers have to be loaded before the lines: addLine silently drops a line whose voucher is
    // not yet in placeOfVoucher_. That lookup also stands in for a join on the status.
    db.customSelectEachInPlace(
        QStringLiteral("SELECT id, voucher_type, voucher_number, party_ledger_id FROM vouchers WHERE status = ? ORDER BY id"),
        {enumName(VoucherStatus::posted)}, [this](const RowCursor& row) {
            addVoucher(PostedVoucher{row.integer(0), enumAt<VoucherType>(row, 1), QString::fromUtf8(row.utf8(2)), optionalIdAt(row, 3)});
        });
    db.customSelectEachInPlace(QStringLiteral("SELECT voucher_id, ledger_id, amount_minor FROM voucher_entries"), {},
                               [this](const RowCursor& row) { addLine(row.integer(0), row.integer(1), amountAt(row, 2)); });
}

void IntegrityAuditMemory::readNewBooks(AppDatabase& db) {
    db.customSelectEachInPlace(
        QStringLiteral("SELECT id, voucher_type, voucher_number, party_ledger_id, status FROM vouchers WHERE id > ? ORDER BY id"),
        {lastVoucherId_}, [this](const RowCursor& row) {
            // Moved forward before the status test, so that drafts are passed over for good and
            // not fetched again by the next call.
            lastVoucherId_ = std::max(lastVoucherId_, row.integer(0));
            // A draft becomes posted only by a change, which is read whole.
            if (row.utf8(4) != kPosted) return;
            addVoucher(PostedVoucher{row.integer(0), enumAt<VoucherType>(row, 1), QString::fromUtf8(row.utf8(2)), optionalIdAt(row, 3)});
        });
    // Runs after the new vouchers are in, for the same reason as in the whole read. A new line may
    // also belong to a voucher held from earlier, whose sums then grow in place.
    db.customSelectEachInPlace(QStringLiteral("SELECT id, voucher_id, ledger_id, amount_minor FROM voucher_entries WHERE id > ? ORDER BY id"),
                               {lastEntryId_}, [this](const RowCursor& row) {
                                   lastEntryId_ = std::max(lastEntryId_, row.integer(0));
                                   addLine(row.integer(1), row.integer(2), amountAt(row, 3));
                               });
}

const std::map<std::int64_t, BigInt>& IntegrityAuditMemory::onHand(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    const bool holds = stockStamp_.holds(connection, StockTotalsMemory::tablesReadWhole(), StockTotalsMemory::tablesFollowedByNewRows());
    stockStamp_.take(connection);
    if (holds) return onHand_;
    ++wholeReads_.stock;
    onHand_.clear();
    try {
        // Every item at once: the whole stock book is read in one pass.
        for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db)) onHand_.emplace(itemId, stock.totalMinor());
    } catch (...) {
        // The replay may fail with some items already entered, and a partly filled map would look
        // like items without stock.
        onHand_.clear();
        stockStamp_.clear();
        throw;
    }
    return onHand_;
}

bool IntegrityAuditMemory::chainIntact(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    const bool holds = chainStamp_.holds(connection, {}, kChainFollowed);
    chainStamp_.take(connection);
    if (!holds) {
        ++wholeReads_.chain;
        chainWalk_ = AuditComplianceRepository::ChainWalk();
    }
    try {
        // Runs whether or not the stamp held: a kept walk is continued, and one just reset starts
        // from the beginning.
        AuditComplianceRepository(db).continueChainWalk(chainWalk_);
    } catch (...) {
        // The walk is changed in place, so after a failure its position cannot be relied on and it
        // is thrown away.
        chainWalk_ = AuditComplianceRepository::ChainWalk();
        chainStamp_.clear();
        throw;
    }
    return !chainWalk_.broken.has_value();
}

const IntegrityAuditMemory::PostingRecords& IntegrityAuditMemory::postingRecords(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    const bool holds = recordsStamp_.holds(connection, {}, kRecordsFollowed);
    recordsStamp_.take(connection);
    if (!holds) {
        ++wholeReads_.records;
        records_ = PostingRecords();
        lastRecordId_ = 0;
    }
    try {
        // Zero means that no log row has been passed yet, so the first row is looked at here. On
        // later calls the answer is kept, since a change to an existing row resets the position to
        // zero.
        if (lastRecordId_ == 0) {
            const auto first = db.customSelect(QStringLiteral("SELECT action, entity_type FROM audit_compliance_log ORDER BY id LIMIT 1"));
            records_.madeByClose = !first.empty() && first.front().at(0).text() == QLatin1String("open_year") &&
                                   first.front().at(1).text() == QLatin1String("fiscal_year");
        }
        db.customSelectEachInPlace(
            QStringLiteral("SELECT id, entity_id, action, canonical_snapshot_json FROM audit_compliance_log WHERE id > ? AND "
                           "entity_type = 'voucher' AND action IN ('post', 'post_reference_voucher', 'reverse') ORDER BY id"),
            {lastRecordId_}, [this](const RowCursor& row) {
                const QByteArray action = row.utf8(2).toByteArray();
                // Rows come in ascending id, so if several concern the same voucher, the latest
                // one replaces the earlier.
                if (auto record = recordOf(row.integer(1), action, row.utf8(3))) records_.byVoucher[record->first] = std::move(record->second);
            });
        // The mark is the log's highest id, not that of the last matching row, so rows about other
        // things are not scanned again.
        lastRecordId_ = highestIdGiven(connection, QStringLiteral("audit_compliance_log"));
    } catch (...) {
        records_ = PostingRecords();
        lastRecordId_ = 0;
        recordsStamp_.clear();
        throw;
    }
    return records_;
}
