/*
 * Describes one ledger amount within a recurring voucher template. A line points to its template,
 * and the template holds no list of its lines, so they are found through templateId.
 */
#pragma once

#include "data/db/sql/table.h"

/* Each line names its own currency beside the amount. Lines saved without a lineOrder all share 0,
   so sorting on that column alone doesn't separate them. */
#define KELVARO_RECURRING_VOUCHER_TEMPLATE_LINES_COLUMNS(C)                                             \
    C(id, std::int64_t, "id", col::autoId())                                                            \
    C(templateId, std::int64_t, "template_id", col::plain().references("recurring_voucher_templates"))  \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().references("ledgers"))                          \
    C(amountMinor, BigInt, "amount_minor", col::plain())                                                \
    C(currencyId, std::int64_t, "currency_id", col::plain().references("currencies"))                   \
    C(lineOrder, std::int64_t, "line_order", col::plain().defaultValue(0))

KELVARO_ROW(RecurringVoucherTemplateLine, KELVARO_RECURRING_VOUCHER_TEMPLATE_LINES_COLUMNS)
KELVARO_HOLDER(RecurringVoucherTemplateLinesCompanion, KELVARO_RECURRING_VOUCHER_TEMPLATE_LINES_COLUMNS,
    static RecurringVoucherTemplateLinesCompanion insert(std::int64_t templateId, std::int64_t ledgerId,
                                                         BigInt amountMinor, std::int64_t currencyId);)
KELVARO_TABLE(RecurringVoucherTemplateLinesTable, RecurringVoucherTemplateLine, RecurringVoucherTemplateLinesCompanion)
