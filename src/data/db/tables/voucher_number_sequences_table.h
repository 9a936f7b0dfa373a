#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

#define KELVARO_VOUCHER_NUMBER_SEQUENCES_COLUMNS(C)                           \
    C(voucherType, VoucherType, "voucher_type", col::plain())                 \
    C(prefix, QString, "prefix", col::plain().defaultText(""))                \
    C(nextNumber, std::int64_t, "next_number", col::plain().defaultValue(1))  \
    C(resetPolicy, SequenceResetPolicy, "reset_policy", col::plain())

struct VoucherNumberSequencesCompanion;
KELVARO_ROW(VoucherNumberSequence, KELVARO_VOUCHER_NUMBER_SEQUENCES_COLUMNS,
    // A copy with the present entries of `changes` put in place of the row's own values.
    VoucherNumberSequence copyWith(const VoucherNumberSequencesCompanion& changes) const;)
KELVARO_HOLDER(VoucherNumberSequencesCompanion, KELVARO_VOUCHER_NUMBER_SEQUENCES_COLUMNS,
    static VoucherNumberSequencesCompanion insert(VoucherType voucherType, SequenceResetPolicy resetPolicy);
    // SQLite's own row id, absent unless given: the table is keyed by its voucher type.
    Value<std::int64_t> rowid;)
KELVARO_TABLE(VoucherNumberSequencesTable, VoucherNumberSequence, VoucherNumberSequencesCompanion)
