#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

// The latest answer of a watched query as a screen shows it: nothing yet, the value, or the error
// that replaced it. The screen hands `onResult` and `onError` to the watch, each followed by the
// screen's own refresh.
template <class T>
class WatchedValue {
public:
    const std::optional<T>& value() const { return value_; }
    bool isLoaded() const { return value_.has_value(); }
    std::exception_ptr error() const { return error_; }

    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }

    std::function<void(T)> onResult(std::function<void()> then) {
        return [this, then = std::move(then)](T value) {
            value_ = std::move(value);
            error_ = nullptr;
            then();
        };
    }
    std::function<void(std::exception_ptr)> onError(std::function<void()> then) {
        return [this, then = std::move(then)](std::exception_ptr error) {
            value_.reset();
            error_ = std::move(error);
            then();
        };
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};
