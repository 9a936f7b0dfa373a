#pragma once

#include "core/money/big_int.h"

#include <compare>
#include <cstdint>
#include <stdexcept>

// A 64-bit integer that refuses to wrap: any result beyond 64 bits throws `Int64Overflow`. The
// valuation replays an item with these first, which is fast, and replays it again with BigInt when
// one of its figures outgrows 64 bits, so no figure is ever cut.
class Int64Overflow : public std::overflow_error {
public:
    Int64Overflow() : std::overflow_error("a stock figure outgrew 64 bits") {}
};

class CheckedInt64 {
public:
    constexpr CheckedInt64() = default;
    constexpr CheckedInt64(std::int64_t value) : value_(value) {}

    static CheckedInt64 fromBigInt(const BigInt& value) {
        const auto fitted = toInt64IfFits(value);
        if (!fitted) throw Int64Overflow();
        return CheckedInt64(*fitted);
    }

    std::int64_t value() const { return value_; }
    BigInt toBigInt() const { return BigInt(value_); }

    friend CheckedInt64 operator+(CheckedInt64 a, CheckedInt64 b) {
        std::int64_t r;
        if (__builtin_add_overflow(a.value_, b.value_, &r)) throw Int64Overflow();
        return r;
    }
    friend CheckedInt64 operator-(CheckedInt64 a, CheckedInt64 b) {
        std::int64_t r;
        if (__builtin_sub_overflow(a.value_, b.value_, &r)) throw Int64Overflow();
        return r;
    }
    friend CheckedInt64 operator*(CheckedInt64 a, CheckedInt64 b) {
        std::int64_t r;
        if (__builtin_mul_overflow(a.value_, b.value_, &r)) throw Int64Overflow();
        return r;
    }
    CheckedInt64 operator-() const { return CheckedInt64(0) - *this; }
    CheckedInt64& operator+=(CheckedInt64 b) { return *this = *this + b; }
    CheckedInt64& operator-=(CheckedInt64 b) { return *this = *this - b; }

    // Truncating division, as C++ divides; the divisor is never 0 where the replays divide.
    friend CheckedInt64 operator/(CheckedInt64 a, CheckedInt64 b) {
        if (b.value_ == -1) return -a;
        return a.value_ / b.value_;
    }

    friend bool operator==(CheckedInt64 a, CheckedInt64 b) = default;
    friend std::strong_ordering operator<=>(CheckedInt64 a, CheckedInt64 b) = default;

private:
    std::int64_t value_ = 0;
};

// The arithmetic the replays need beyond + - * and comparison, for both number types.
inline BigInt toBigInt(const BigInt& value) { return value; }
inline BigInt toBigInt(CheckedInt64 value) { return value.toBigInt(); }
// Replays keep quantities as 128-bit sums, which 64-bit movements cannot overflow for any number
// of movements a file can hold.
inline BigInt toBigInt(__int128 value) {
    const bool negative = value < 0;
    auto magnitude = static_cast<unsigned __int128>(negative ? -value : value);
    BigInt result = static_cast<std::uint64_t>(magnitude >> 64);
    result <<= 64;
    result += static_cast<std::uint64_t>(magnitude);
    return negative ? BigInt(-result) : result;
}

template <class N>
N numberFromBigInt(const BigInt& value);
template <>
inline BigInt numberFromBigInt<BigInt>(const BigInt& value) { return value; }
template <>
inline CheckedInt64 numberFromBigInt<CheckedInt64>(const BigInt& value) { return CheckedInt64::fromBigInt(value); }

// Quotient rounded toward zero.
template <class N>
N truncatedQuotient(const N& a, const N& b) {
    return a / b;
}

// Quotient rounded toward minus infinity, so that a − quotient × b lies in [0, b) for b > 0.
template <class N>
N flooredQuotient(const N& a, const N& b) {
    N q = a / b;
    if (q * b != a && ((a < N(0)) != (b < N(0)))) q = q - N(1);
    return q;
}
