#pragma once

#include "data/db/enums.h"
#include "data/repositories/voucher_inventory_line_input.h"
#include "data/repositories/voucher_line_input.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Everything a caller hands to VoucherRepository::postVoucher, named like the posting's
// parameters so a call reads as NewVoucher{.voucherType = ..., .voucherNumber = ..., ...}.
struct NewVoucher {
    VoucherType voucherType = VoucherType::journal;
    // Stored as passed in; compared trimmed and without regard to letter case.
    QString voucherNumber{};
    QDateTime voucherDate{};
    std::optional<QString> narration{};
    std::vector<VoucherLineInput> lines{};
    // The operator in whose name the voucher is posted.
    std::int64_t operatorId = 0;
    bool acknowledgeDuplicateWarning = false;
    bool acknowledgeCreditWarning = false;
    bool acknowledgeDuplicateInvoiceWarning = false;
    // Only the final approval of a held voucher sets it: no commercial checks, no routing, and the
    // voucher's own pending request does not block its number.
    bool bypassApprovalRouting = false;
    // The caller checks stock and refreshes the stock cache once for a whole batch.
    bool deferStockCacheRefresh = false;
    std::optional<std::int64_t> employeeId{};
    std::vector<VoucherInventoryLineInput> inventoryLines{};
    // The caller entered VAT detail on the lines.
    bool recordsVatDetail = false;
};
