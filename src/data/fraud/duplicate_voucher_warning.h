#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// The earlier posted voucher that looks like the one being posted.
struct DuplicateVoucherWarning {
    std::int64_t conflictingVoucherId = 0;
    QString conflictingVoucherNumber;
    QDateTime conflictingVoucherDate;

    bool operator==(const DuplicateVoucherWarning&) const = default;
};
