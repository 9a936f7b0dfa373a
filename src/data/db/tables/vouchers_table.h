/*
 * Describes the heading of a voucher: its type, number, date, status and links to related records.
 * Ledger entries, stock lines and attachments live in their own tables and point back here by
 * voucher id. A new voucher starts from insert(), and an existing one is carried over with
 * toCompanion().
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

// A reversal can be recorded in two ways: by an id that refers to this same table, or by number
// and fiscal year id, which carry no reference and so don't need the reversed voucher to be in
// this table. postedAt has no default and stays NULL until it is set, unlike createdAt.
#define KELVARO_VOUCHERS_COLUMNS(C)                                                                         \
    KELVARO_HAS_SYNC_UUID(C)                                                                                \
    C(id, std::int64_t, "id", col::autoId())                                                                \
    C(voucherType, VoucherType, "voucher_type", col::plain())                                               \
    C(voucherNumber, QString, "voucher_number", col::plain())                                               \
    C(voucherDate, QDateTime, "voucher_date", col::plain())                                                 \
    C(narration, std::optional<QString>, "narration", col::plain())                                         \
    C(status, VoucherStatus, "status", col::plain())                                                        \
    C(reversalOfVoucherId, std::optional<std::int64_t>, "reversal_of_voucher_id", col::plain().references("vouchers")) \
    C(employeeId, std::optional<std::int64_t>, "employee_id", col::plain().references("employees"))        \
    C(reversalOfVoucherNumber, std::optional<QString>, "reversal_of_voucher_number", col::plain())          \
    C(reversalOfFiscalYearId, std::optional<std::int64_t>, "reversal_of_fiscal_year_id", col::plain())      \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                                        \
    C(postedAt, std::optional<QDateTime>, "posted_at", col::plain())                                        \
    C(partyLedgerId, std::optional<std::int64_t>, "party_ledger_id", col::plain().references("ledgers"))   \
    C(vatDetailRecorded, bool, "vat_detail_recorded", col::plain().defaultValue(false))

// Needed because the row declares a function returning the holder, which is itself defined after
// the row.
struct VouchersCompanion;
KELVARO_ROW(Voucher, KELVARO_VOUCHERS_COLUMNS,
    // A holder with every column present, NULLs included: the year close copies vouchers with it.
    VouchersCompanion toCompanion() const;)
KELVARO_HOLDER(VouchersCompanion, KELVARO_VOUCHERS_COLUMNS,
    static VouchersCompanion insert(VoucherType voucherType, QString voucherNumber, QDateTime voucherDate,
                                    VoucherStatus status);)
KELVARO_TABLE(VouchersTable, Voucher, VouchersCompanion)
