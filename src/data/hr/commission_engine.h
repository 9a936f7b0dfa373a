#pragma once

#include "core/money/big_int.h"
#include "data/db/tables/employees_table.h"

#include <QDateTime>

#include <cstdint>
#include <map>
#include <vector>

class AppDatabase;

struct CommissionResult {
    // Never negative.
    BigInt commissionMinor{};

    bool operator==(const CommissionResult&) const = default;
};

// A salesperson's commission for a period: their percentage of the income on the posted sales
// attributed to them, less the income their credit notes took back, before VAT. Reversed sales
// and the reversals themselves stay out. Reads the books, writes nothing.
class CommissionEngine {
public:
    // From the calendar day of `periodStart` through the whole calendar day of `periodEnd`.
    static CommissionResult calculate(AppDatabase& db, const Employee& employee, const QDateTime& periodStart,
                                      const QDateTime& periodEnd);

    // The same for many employees with one read of the period's sales, keyed by employee id.
    static std::map<std::int64_t, CommissionResult> calculateAll(AppDatabase& db, const std::vector<Employee>& employees,
                                                                 const QDateTime& periodStart, const QDateTime& periodEnd);
};
