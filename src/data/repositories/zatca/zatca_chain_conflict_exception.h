#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Another generation advanced the chain between the counter's read and its update; nothing of
// this generation was kept and the user generates again.
class ZatcaChainConflictException : public std::runtime_error {
public:
    explicit ZatcaChainConflictException(std::int64_t lastIcvRead)
        : std::runtime_error("ZatcaChainConflictException: the invoice chain advanced past ICV " + std::to_string(lastIcvRead) +
                             " while this invoice was being generated; regenerate it."),
          lastIcvRead_(lastIcvRead) {}
    std::int64_t lastIcvRead() const { return lastIcvRead_; }

private:
    std::int64_t lastIcvRead_;
};
