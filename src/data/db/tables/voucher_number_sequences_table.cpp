/*
 * Backs the table of voucher number sequences, one per voucher type, and merges partial changes
 * into a sequence row.
 */
#include "data/db/tables/voucher_number_sequences_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(VoucherNumberSequencesTable, VoucherNumberSequence, VoucherNumberSequencesCompanion,
                     "voucher_number_sequences", KELVARO_VOUCHER_NUMBER_SEQUENCES_COLUMNS,
                     {QStringLiteral("voucher_type")}, {})

VoucherNumberSequencesCompanion VoucherNumberSequencesCompanion::insert(VoucherType voucherType,
                                                                        SequenceResetPolicy resetPolicy) {
    // prefix and nextNumber stay absent, so numbering begins at the column default of 1.
    VoucherNumberSequencesCompanion h;
    h.voucherType = voucherType;
    h.resetPolicy = resetPolicy;
    return h;
}

// Goes through the column list only, so a rowid set in `changes` has no effect on the copy.
VoucherNumberSequence VoucherNumberSequence::copyWith(const VoucherNumberSequencesCompanion& changes) const {
    VoucherNumberSequence copy = *this;
    KELVARO_VOUCHER_NUMBER_SEQUENCES_COLUMNS(KELVARO_APPLY_PRESENT_ENTRY)
    return copy;
}
