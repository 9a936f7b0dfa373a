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
    stamped_ = false;
}

void PaymentScoreMemory::makeCurrent(AppDatabase& db) {
    SqliteConnection& connection = db.connection();
    const std::int64_t dataVersion = connection.dataVersion();
    // A serial lower than the one noted means another connection altogether.
    if (!stamped_ || dataVersion != dataVersion_ || connection.writeSerial() < writeSerial_ ||
        connection.writtenOrUndoneSince(writeSerial_, kScoreTables)) {
        scores_.clear();
    }
    stamped_ = true;
    dataVersion_ = dataVersion;
    writeSerial_ = connection.writeSerial();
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

void PaymentScoreMemory::afterOwnWrites(AppDatabase& db) {
    db.onWorker([&] {
        SqliteConnection& connection = db.connection();
        // An allocation may settle a bill; a rollback or another connection's commit may undo or
        // change anything.
        if (!stamped_ || connection.dataVersion() != dataVersion_ || connection.writeSerial() < writeSerial_ ||
            connection.writtenOrUndoneSince(writeSerial_, {"bill_allocations"})) {
            forget();
            return;
        }
        writeSerial_ = connection.writeSerial();
    });
}
