#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <optional>

#include <QString>

// Amounts and quantities in minor units: exact, of any size in memory. Only the database limits
// them to 64 bits, and a value beyond that is refused at the write, never wrapped.
using BigInt = boost::multiprecision::cpp_int;

inline std::optional<std::int64_t> toInt64IfFits(const BigInt& value) {
    static const BigInt lowest = std::numeric_limits<std::int64_t>::min();
    static const BigInt highest = std::numeric_limits<std::int64_t>::max();
    if (value < lowest || value > highest) return std::nullopt;
    return value.convert_to<std::int64_t>();
}

inline QString bigIntToString(const BigInt& value) { return QString::fromStdString(value.str()); }
