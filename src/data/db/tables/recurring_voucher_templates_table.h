/*
 * Describes the heading of a recurring voucher: which type to raise, how often and when it is next
 * due. The ledger amounts live in a table of their own that refers back to this one by id.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* nextDueDate is stored, not worked out from the frequency on reading, so whoever moves a template
   on has to write the new date. anchorDay may be NULL, and readers must handle that. */
#define KELVARO_RECURRING_VOUCHER_TEMPLATES_COLUMNS(C)                     \
    C(id, std::int64_t, "id", col::autoId())                               \
    C(name, QString, "name", col::plain())                                 \
    C(voucherType, VoucherType, "voucher_type", col::plain())              \
    C(frequency, RecurrenceFrequency, "frequency", col::plain())           \
    C(nextDueDate, QDateTime, "next_due_date", col::plain())               \
    C(anchorDay, std::optional<std::int64_t>, "anchor_day", col::plain())  \
    C(narration, std::optional<QString>, "narration", col::plain())        \
    C(isActive, bool, "is_active", col::plain().defaultValue(true))        \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

KELVARO_ROW(RecurringVoucherTemplate, KELVARO_RECURRING_VOUCHER_TEMPLATES_COLUMNS)
KELVARO_HOLDER(RecurringVoucherTemplatesCompanion, KELVARO_RECURRING_VOUCHER_TEMPLATES_COLUMNS,
    static RecurringVoucherTemplatesCompanion insert(QString name, VoucherType voucherType,
                                                     RecurrenceFrequency frequency, QDateTime nextDueDate);)
KELVARO_TABLE(RecurringVoucherTemplatesTable, RecurringVoucherTemplate, RecurringVoucherTemplatesCompanion)
