/*
 * Defines the invoice counter table from the header's column list and supplies an `insert`
 * companion with nothing set.
 */
#include "data/db/tables/zatca_invoice_counter_table.h"

KELVARO_DEFINE_TABLE(ZatcaInvoiceCounterTable, ZatcaInvoiceCounterData, ZatcaInvoiceCounterCompanion,
                     "zatca_invoice_counter", KELVARO_ZATCA_INVOICE_COUNTER_COLUMNS)

ZatcaInvoiceCounterCompanion ZatcaInvoiceCounterCompanion::insert() {
    ZatcaInvoiceCounterCompanion h;
    return h;
}
