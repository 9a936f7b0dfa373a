/*
 * Backs the table of recurring voucher templates and builds the holder for a new template, whose
 * lines are stored separately.
 */
#include "data/db/tables/recurring_voucher_templates_table.h"

KELVARO_DEFINE_TABLE(RecurringVoucherTemplatesTable, RecurringVoucherTemplate, RecurringVoucherTemplatesCompanion,
                     "recurring_voucher_templates", KELVARO_RECURRING_VOUCHER_TEMPLATES_COLUMNS)

RecurringVoucherTemplatesCompanion RecurringVoucherTemplatesCompanion::insert(QString name, VoucherType voucherType,
                                                                              RecurrenceFrequency frequency,
                                                                              QDateTime nextDueDate) {
    // The optional anchorDay and narration stay absent, as do isActive and createdAt, so a new
    // template starts active unless the caller sets otherwise.
    RecurringVoucherTemplatesCompanion h;
    h.name = std::move(name);
    h.voucherType = voucherType;
    h.frequency = frequency;
    h.nextDueDate = std::move(nextDueDate);
    return h;
}
