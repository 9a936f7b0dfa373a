/*
 * Backs the table of lines that belong to recurring voucher templates, and builds the holder for a
 * new line from its template, ledger, amount and currency.
 */
#include "data/db/tables/recurring_voucher_template_lines_table.h"

KELVARO_DEFINE_TABLE(RecurringVoucherTemplateLinesTable, RecurringVoucherTemplateLine,
                     RecurringVoucherTemplateLinesCompanion, "recurring_voucher_template_lines",
                     KELVARO_RECURRING_VOUCHER_TEMPLATE_LINES_COLUMNS)

RecurringVoucherTemplateLinesCompanion RecurringVoucherTemplateLinesCompanion::insert(std::int64_t templateId,
                                                                                      std::int64_t ledgerId,
                                                                                      BigInt amountMinor,
                                                                                      std::int64_t currencyId) {
    // lineOrder is left absent and so falls back to 0; a template with several lines needs it set
    // on each holder if their order matters.
    RecurringVoucherTemplateLinesCompanion h;
    h.templateId = templateId;
    h.ledgerId = ledgerId;
    h.amountMinor = std::move(amountMinor);
    h.currencyId = currencyId;
    return h;
}
