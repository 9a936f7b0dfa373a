/*
 * Defines the invoices table from the header's column list and builds the companion that a new
 * invoice row starts from.
 */
#include "data/db/tables/zatca_invoices_table.h"

KELVARO_DEFINE_TABLE(ZatcaInvoicesTable, ZatcaInvoice, ZatcaInvoicesCompanion, "zatca_invoices",
                     KELVARO_ZATCA_INVOICES_COLUMNS, {},
                     {{QStringLiteral("environment"), QStringLiteral("icv")}})

ZatcaInvoicesCompanion ZatcaInvoicesCompanion::insert(std::int64_t voucherId, std::int64_t icv, QString invoiceUuid,
                                                      QString previousInvoiceHash, QString invoiceHash, QString ublXml,
                                                      ZatcaClearanceStatus clearanceStatus) {
    // Only columns that are neither generated, defaulted nor optional are parameters. Environment
    // and generatedAt are left unset here, so a caller wanting other than their defaults sets them
    // on the returned companion.
    ZatcaInvoicesCompanion h;
    h.voucherId = voucherId;
    h.icv = icv;
    h.invoiceUuid = std::move(invoiceUuid);
    h.previousInvoiceHash = std::move(previousInvoiceHash);
    h.invoiceHash = std::move(invoiceHash);
    h.ublXml = std::move(ublXml);
    h.clearanceStatus = clearanceStatus;
    return h;
}
