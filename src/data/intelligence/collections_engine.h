#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/db/enums.h"
#include "data/db/tables/ledgers_table.h"
#include "data/intelligence/credit_check.h"
#include "data/intelligence/credit_limit_warning.h"
#include "data/intelligence/customer_collections.h"
#include "data/intelligence/customer_payment_score.h"
#include "data/repositories/outstanding_bill.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class AppDatabase;

// Each customer's receivable seen for collection: open and overdue amounts, the oldest open bill,
// the payment score from settled bills, the credit limit, and a priority of 0 to 100 with the
// points behind it. It only reads the books.
//
// Everything read for a customer is reached through that customer's ledger: its bills
// (idx_bill_references_ledger), their allocations (idx_bill_allocations_bill) and the allocating
// vouchers by id, and its party profile by ledger (the profile's unique ledger key); so a credit
// check costs what that customer's own history costs, whatever the size of the books. (The open
// bills also read the ledger groups, a handful of rows.)
class CollectionsEngine {
public:
    // A priority and the points behind it, keys in the order overdue_amount, age,
    // payment_behaviour, limit_utilisation.
    struct Priority {
        int priority = 0;
        QList<std::pair<QString, int>> factors;

        bool operator==(const Priority&) const = default;
    };

    // The clock gives the day bills are aged to.
    explicit CollectionsEngine(AppDatabase& db, Clock clock = systemClock());

    // The customer's standing before a sale of `amountMinor` is posted to them. Needs the
    // counterparty-risk capability. A ledger id that names no ledger gives an empty customer
    // named "#" and the id, which never warns.
    CreditCheck checkCredit(std::int64_t customerLedgerId, const BigInt& amountMinor, OperatorRole role) const;

    // The customer ledgers: the asset-nature ledgers that keep bills one by one, and those of
    // `ids` that are asset-nature too (the ledgers of open bills), by id.
    std::vector<Ledger> customerLedgers(const QSet<std::int64_t>& ids) const;

    // Every customer that owes something (a balance above zero), most urgent first: the customer
    // ledgers of `customerLedgers` with the open asset-nature bills as their ids. Needs the
    // counterparty-risk capability.
    QList<CustomerCollections> receivables(OperatorRole role) const;

    // The customer's payment score, from their settled bills.
    CustomerPaymentScore paymentScore(std::int64_t customerLedgerId) const;

    // What a sale of `amountMinor` to the customer warns of, or nothing: the answer of
    // `checkCredit` weighed by `CreditCheck::shouldWarn`, given the customer's payment score, and
    // without ageing the customer's open bills, which the warning does not use. So a sale costs a
    // few rows by key however long the customer's history. Needs the counterparty-risk capability.
    std::optional<CreditLimitWarning> saleWarning(std::int64_t customerLedgerId, const BigInt& amountMinor, OperatorRole role,
                                                  const CustomerPaymentScore& score) const;

    // The fully settled bills of each ledger; ledgers without any are absent. A bill cancelled by
    // reversing its own voucher is not settled, and a payment that was reversed does not settle.
    std::map<std::int64_t, QList<SettledBill>> settledHistories(const QSet<std::int64_t>& ledgerIds) const;

    // Up to 35 points for the overdue amount (full from 10,000,000 minor units), 30 for the age
    // of the oldest bill (full at 120 days), 20 for a poor payment score (10 without a score)
    // and 15 for use of the credit limit; each rounded half away from zero, the sum held to 100.
    static Priority priority(const std::optional<BigInt>& creditLimitMinor, std::optional<std::int64_t> oldestAgeDays,
                             const BigInt& balanceMinor, const BigInt& overdueMinor, const CustomerPaymentScore& score);

private:
    struct LedgerRow {
        std::int64_t id = 0;
        QString name;
        BigInt currentBalanceMinor;
    };

    QList<CustomerCollections> collectionsFor(const std::vector<OutstandingBill>& bills, const QList<LedgerRow>& ledgers) const;
    std::map<std::int64_t, BigInt> creditLimits(const QSet<std::int64_t>& ledgerIds) const;

    AppDatabase& db_;
    Clock clock_;
};
