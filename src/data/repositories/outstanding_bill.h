#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/db/sql/enum_traits.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The age bands of open bills, in this order.
enum class AgeingBucket { notYetDue, days0to30, days31to60, days61to90, over90days };

template <>
struct EnumTraits<AgeingBucket> {
    static constexpr std::string_view typeName = "AgeingBucket";
    static constexpr auto names = std::to_array<std::string_view>({"notYetDue", "days0to30", "days31to60", "days61to90", "over90days"});
};

// One open bill as seen on a given day.
struct OutstandingBill {
    std::int64_t billReferenceId = 0;
    std::int64_t ledgerId = 0;
    QString ledgerName;
    // The nature of the ledger's group; asset when the group does not exist.
    LedgerNature nature = LedgerNature::asset;
    QString billReference;
    QDateTime billDate;
    std::optional<QDateTime> dueDate;
    // The original amount plus every allocation against the bill; never 0. Debit positive.
    BigInt openAmountMinor;
    // Whole calendar days from the due date (or the bill date) to the day asked about; negative before it.
    std::int64_t ageDays = 0;
    AgeingBucket bucket = AgeingBucket::notYetDue;

    bool operator==(const OutstandingBill&) const = default;

    // What is owed, as a positive amount on either side: a liability's open amount has its sign turned.
    BigInt owedAmountMinor() const { return nature == LedgerNature::liability ? BigInt(-openAmountMinor) : openAmountMinor; }

    static AgeingBucket bucketFor(std::int64_t ageDays);
};
