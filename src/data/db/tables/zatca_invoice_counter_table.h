/*
 * Declares the row, companion and table types of the invoice counter from one column list, so the
 * three cannot drift apart. `insert()` takes no arguments because each column is generated, has a
 * default or is optional.
 */
#pragma once

#include "data/db/sql/table.h"

#define KELVARO_ZATCA_INVOICE_COUNTER_COLUMNS(C)                                   \
    C(id, std::int64_t, "id", col::autoId())                                       \
    C(lastIcv, std::int64_t, "last_icv", col::plain().defaultValue(0))             \
    C(lastInvoiceHash, std::optional<QString>, "last_invoice_hash", col::plain())  \
    C(environment, std::optional<QString>, "environment", col::plain())

KELVARO_ROW(ZatcaInvoiceCounterData, KELVARO_ZATCA_INVOICE_COUNTER_COLUMNS)
KELVARO_HOLDER(ZatcaInvoiceCounterCompanion, KELVARO_ZATCA_INVOICE_COUNTER_COLUMNS,
    static ZatcaInvoiceCounterCompanion insert();)
KELVARO_TABLE(ZatcaInvoiceCounterTable, ZatcaInvoiceCounterData, ZatcaInvoiceCounterCompanion)
