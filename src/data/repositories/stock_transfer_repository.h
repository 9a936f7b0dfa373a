#pragma once

#include "core/money/big_int.h"
#include "core/platform/clock.h"
#include "data/inventory/godown_quantities.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <stdexcept>

class AccessGuard;
class AppDatabase;

// A transfer that would leave its source location short on the transfer date or at any later
// point. Quantities are whole numbers of the item's unit.
class InsufficientStockAtLocationException : public std::runtime_error {
public:
    InsufficientStockAtLocationException(BigInt askedMinor, BigInt availableMinor);

    const BigInt& askedMinor() const { return asked_; }
    const BigInt& availableMinor() const { return available_; }

private:
    BigInt asked_;
    BigInt available_;
};

// Moves a quantity of one stock item from one location to another. A transfer changes where stock
// lies, never how much there is or what it is worth: the location replay turns it into an issue
// at the source and a receipt at the destination, the valuation ignores it. A source that would
// be short on the transfer day or later is refused whatever the company allows for sales.
class StockTransferRepository {
public:
    // The guard decides who may transfer: the operator named must be the one signed in and no
    // viewer (deactivated operators and read-only years count as viewer).
    StockTransferRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // Gives the new transfer's id. Refuses, in this order and writing nothing: the same location
    // on both sides, a quantity not above zero, a viewer, and a source that does not hold the
    // quantity from the end of the transfer day on. The availability check, the row, its audit
    // row, its outbox row and the cached on-hand refresh share one immediate write transaction,
    // so two tabs cannot both move the last units. The number is stored as given.
    std::int64_t transfer(std::int64_t fromGodownId, std::int64_t operatorId, const BigInt& quantityMinor,
                          std::int64_t stockItemId, std::int64_t toGodownId, const QDateTime& transferDate,
                          const QString& voucherNumber) const;

    // How much of the item lies at each location now; locations that once held it keep an entry
    // at 0. Empty for an item that does not exist.
    GodownQuantities quantityByGodown(std::int64_t stockItemId) const;

private:
    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};
