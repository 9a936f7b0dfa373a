#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/import/import_problem.h"
#include "data/import/import_sheet.h"
#include "data/repositories/party_details_input.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What an import would create, in the order of creation. Texts are kept as the file wrote them;
// every lookup by name uses the key form.
struct PlannedUnit {
    QString name;
    QString symbol;
    bool operator==(const PlannedUnit&) const = default;
};

struct PlannedGodown {
    int rowNumber = 0;
    QString name;
    std::optional<QString> parent;
    bool operator==(const PlannedGodown&) const = default;
};

struct PlannedGroup {
    QString name;
    std::optional<QString> parent;
    LedgerNature nature = LedgerNature::asset;
    bool isCashOrBank = false;
    bool isCurrent = false;
    bool operator==(const PlannedGroup&) const = default;
};

struct PlannedLedger {
    ImportSheet sheet = ImportSheet::ledgers;
    int rowNumber = 0;
    QString name;
    QString group;
    std::int64_t currencyId = 0;
    // Base currency minor units, debit positive.
    BigInt openingBalanceMinor{};
    std::optional<QString> taxLedger;
    std::optional<PartyDetailsInput> partyDetails;
    bool operator==(const PlannedLedger&) const = default;
};

struct PlannedItem {
    QString name;
    // A unit's name or its symbol.
    QString unit;
    std::optional<CostingMethod> costingMethod;
    BigInt openingQuantity{};
    BigInt openingValueMinor{};
    std::optional<QString> openingLocation;
    bool maintainBatches = false;
    std::optional<BigInt> reorderLevel;
    bool operator==(const PlannedItem&) const = default;
};

// Where a ledger line's bill stands: on account, a new bill named after the voucher, or an
// earlier bill settled by reference.
struct PlannedBill {
    bool isNew = false;
    QString reference;
    bool operator==(const PlannedBill&) const = default;
};

struct PlannedLine {
    int rowNumber = 0;
    QString ledger;
    // Base currency minor units, debit positive, never zero.
    BigInt amountMinor{};
    std::optional<VatLineRole> vatRole;
    std::optional<VatTreatment> vatTreatment;
    std::optional<double> vatRatePercent;
    std::optional<PlannedBill> bill;
    std::int64_t currencyId = 0;
    double exchangeRate = 1.0;
    bool operator==(const PlannedLine&) const = default;
};

struct PlannedStockLine {
    QString item;
    // Positive: the voucher type gives the direction.
    BigInt quantity{};
    BigInt rateMinor{};
    QString location;
    bool operator==(const PlannedStockLine&) const = default;
};

struct PlannedVoucher {
    int firstRow = 0;
    VoucherType voucherType = VoucherType::journal;
    QString number;
    QDate date;
    std::optional<QString> narration;
    std::vector<PlannedLine> lines;
    std::vector<PlannedStockLine> stockLines;
    bool operator==(const PlannedVoucher&) const = default;
};

// Purchases and credit notes bring stock in (+1), sales and debit notes take it out (-1); no
// other voucher type carries stock lines (0).
int importStockDirection(VoucherType type);

struct ImportPlan {
    std::vector<PlannedUnit> units;
    // Each after its parent.
    std::vector<PlannedGodown> locations;
    std::vector<PlannedGroup> groups;
    // The Ledgers sheet's, then the Customers and suppliers sheet's.
    std::vector<PlannedLedger> ledgers;
    std::vector<PlannedItem> stockItems;
    // By date, then first row.
    std::vector<PlannedVoucher> vouchers;
    std::vector<ImportProblem> problems;
    // Debit less credit of every opening after the import; absent when the file brings no opening.
    std::optional<BigInt> openingDifference;

    bool isEmpty() const {
        return units.empty() && locations.empty() && groups.empty() && ledgers.empty() && stockItems.empty() && vouchers.empty();
    }
    bool canImport() const { return problems.empty() && !isEmpty(); }
    std::size_t partyCount() const;
    std::size_t ledgerCount() const { return ledgers.size() - partyCount(); }
};
