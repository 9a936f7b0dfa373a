/*
 * Holds each customer's score in a map for as long as a stamp of the connection shows that the
 * tables behind it are unchanged. A lookup checks the stamp first, empties the map if it no longer
 * holds, and calls the caller's reader only for a missing score. Around the posting gate's own
 * writes the stamp is checked, then taken again, so the scores outlive them.
 */
#include "data/intelligence/payment_score_memory.h"

#include "data/db/app_database.h"

#include <string>
#include <vector>

namespace {

// Every table a settled history is read from.
const std::vector<std::string> kScoreTables = {"bill_references", "bill_allocations", "vouchers"};

}  // namespace

void PaymentScoreMemory::forget() {
    scores_.clear();
    stamp_.clear();
}

void PaymentScoreMemory::makeCurrent(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    if (!stamp_.holds(connection, kScoreTables)) scores_.clear();
    stamp_.take(connection);
}

CustomerPaymentScore PaymentScoreMemory::scoreOf(AppDatabase& db, std::int64_t customerLedgerId,
                                                 const std::function<CustomerPaymentScore()>& read) {
    return db.onWorker([&] {
        makeCurrent(db);
        if (const auto found = scores_.find(customerLedgerId); found != scores_.end()) return found->second;
        const CustomerPaymentScore score = read();
        scores_.insert_or_assign(customerLedgerId, score);
        return score;
    });
}

void PaymentScoreMemory::beforeOwnWrites(AppDatabase& db) {
    db.onWorker([&] { makeCurrent(db); });
}

// Relies on beforeOwnWrites having run first: only bill_allocations is checked here, so an earlier
// change to the other two tables would be stamped over.
void PaymentScoreMemory::afterOwnWrites(AppDatabase& db) {
    db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        // An allocation may settle a bill; a rollback or another connection's commit may undo or
        // change anything.
        if (!stamp_.holds(connection, {"bill_allocations"})) {
            forget();
            return;
        }
        stamp_.take(connection);
    });
}
