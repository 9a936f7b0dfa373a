/*
 * Describes a transfer of one stock item from one godown to another, with its date, number and
 * operator. Source and destination sit in the same row, so a single record stands for both sides
 * of the movement.
 */
#pragma once

#include "data/db/sql/table.h"

/* The sync entries are expanded through the same C as the rest, so they become part of the row,
   the holder and the table alike. insert() doesn't set them. Direction is given by the two godown
   columns, not by the sign of the quantity. */
#define KELVARO_STOCK_TRANSFERS_COLUMNS(C)                                                 \
    KELVARO_HAS_SYNC_UUID(C)                                                               \
    C(id, std::int64_t, "id", col::autoId())                                               \
    C(stockItemId, std::int64_t, "stock_item_id", col::plain().references("stock_items"))  \
    C(fromGodownId, std::int64_t, "from_godown_id", col::plain().references("godowns"))    \
    C(toGodownId, std::int64_t, "to_godown_id", col::plain().references("godowns"))        \
    C(quantityMinor, BigInt, "quantity_minor", col::plain())                               \
    C(transferDate, QDateTime, "transfer_date", col::plain())                              \
    C(voucherNumber, QString, "voucher_number", col::plain())                              \
    C(narration, std::optional<QString>, "narration", col::plain())                        \
    C(operatorId, std::int64_t, "operator_id", col::plain().references("operators"))       \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(StockTransfer, KELVARO_STOCK_TRANSFERS_COLUMNS)
KELVARO_HOLDER(StockTransfersCompanion, KELVARO_STOCK_TRANSFERS_COLUMNS,
    static StockTransfersCompanion insert(std::int64_t stockItemId, std::int64_t fromGodownId, std::int64_t toGodownId,
                                          BigInt quantityMinor, QDateTime transferDate, QString voucherNumber,
                                          std::int64_t operatorId);)
KELVARO_TABLE(StockTransfersTable, StockTransfer, StockTransfersCompanion)
