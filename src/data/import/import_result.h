#pragma once

#include <cstddef>

// What one import added, by kind.
struct ImportResult {
    std::size_t units = 0;
    std::size_t locations = 0;
    std::size_t groups = 0;
    // Ledgers from the Ledgers sheet.
    std::size_t ledgers = 0;
    // Ledgers from the Customers and suppliers sheet.
    std::size_t parties = 0;
    std::size_t stockItems = 0;
    std::size_t vouchers = 0;

    bool operator==(const ImportResult&) const = default;
};
