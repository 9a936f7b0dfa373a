#pragma once

#include "data/db/sql/enum_traits.h"

#include <array>
#include <stdexcept>
#include <string_view>

// Why the employee register refused what was typed, in the order the checks run.
enum class EmployeeInputRefusal { negativeAmount, invalidIban, invalidNationalId };

template <>
struct EnumTraits<EmployeeInputRefusal> {
    static constexpr std::string_view typeName = "EmployeeInputRefusal";
    static constexpr auto names = std::to_array<std::string_view>({"negativeAmount", "invalidIban", "invalidNationalId"});
};

// The register refused an employee's details; nothing was written.
class EmployeeInputRefusedException : public std::invalid_argument {
public:
    explicit EmployeeInputRefusedException(EmployeeInputRefusal reason);
    EmployeeInputRefusal reason() const { return reason_; }

private:
    EmployeeInputRefusal reason_;
};
