#pragma once

#include "data/db/sql/read_stamp.h"
#include "data/intelligence/customer_payment_score.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class AppDatabase;

// Customers' payment scores kept between postings, so a sale's credit check does not read the
// customer's whole settled history again each time.
//
// A score rests only on bills, their allocations and the vouchers that allocate. What is held is
// trusted only while nothing could have changed those: another connection's commit (SQLite's data
// version), any write by this connection to those tables, or a rollback, empties it. The posting
// gate's own writes are let through by `beforeOwnWrites`/`afterOwnWrites`: a posted voucher and the
// new bills it opens settle nothing, so unless the posting also allocated to a bill the scores stay.
//
// Every call runs on the database's worker.
class PaymentScoreMemory {
public:
    CustomerPaymentScore scoreOf(AppDatabase& db, std::int64_t customerLedgerId, const std::function<CustomerPaymentScore()>& read);

    void beforeOwnWrites(AppDatabase& db);
    void afterOwnWrites(AppDatabase& db);

private:
    // Empties the memory when the file may have changed under it and notes the present state.
    void makeCurrent(AppDatabase& db);
    void forget();

    std::unordered_map<std::int64_t, CustomerPaymentScore> scores_;
    ReadStamp stamp_;
};
