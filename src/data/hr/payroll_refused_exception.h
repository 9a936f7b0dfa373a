#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

// Why a payroll run was refused. The run tests them in the order of its steps, not this order.
enum class PayrollRefusal {
    noEmployees, nothingToPay, alreadyRun, gosiLedgersNeeded, deductionsLedgerNeeded, negativeNetPay, negativeDeduction,
    periodEndsBeforeItStarts, employeeNotPayable
};

template <>
struct EnumTraits<PayrollRefusal> {
    static constexpr std::string_view typeName = "PayrollRefusal";
    static constexpr auto names = std::to_array<std::string_view>({
        "noEmployees", "nothingToPay", "alreadyRun", "gosiLedgersNeeded", "deductionsLedgerNeeded", "negativeNetPay",
        "negativeDeduction", "periodEndsBeforeItStarts", "employeeNotPayable"});
};

// A payroll run was refused before anything was written. Carries the employees at fault where
// the reason names some.
class PayrollRefusedException : public std::runtime_error {
public:
    PayrollRefusedException(PayrollRefusal reason, std::vector<std::int64_t> employeeIds = {});
    PayrollRefusal reason() const { return reason_; }
    const std::vector<std::int64_t>& employeeIds() const { return employeeIds_; }

private:
    PayrollRefusal reason_;
    std::vector<std::int64_t> employeeIds_;
};
