#pragma once

#include <concepts>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// One entry of an insert/update holder: absent, or present with a value. For a NULL-able column
// the value is itself optional, and a present empty value writes NULL.
template <class T>
class Value {
public:
    Value() = default;
    template <class U>
        requires(!std::same_as<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U &&>)
    Value(U&& value) : value_(std::in_place, std::forward<U>(value)) {}

    static Value absent() { return Value(); }

    bool present() const { return value_.has_value(); }
    const T& value() const {
        if (!value_) throw std::logic_error("Value is absent");
        return *value_;
    }
    // The value when present, else `fallback`.
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }

    bool operator==(const Value&) const = default;

private:
    std::optional<T> value_;
};
