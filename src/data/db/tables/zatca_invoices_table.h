/*
 * Declares the stored form of an invoice: the row read back, the companion used for writing and
 * the table that joins them. All three expand the same column list, so a column's name, type and
 * rules are stated once. The hashes, XML and status are required from the start, while the QR
 * code, signature, response and clearing time are optional and can be filled in later.
 */
#pragma once

#include "data/db/enums.h"
#include "data/db/sql/table.h"

/* Each entry gives the C++ field, its type, the SQL column name and the column's rules. The lines
   are spliced by their backslashes, so a `//` comment inside the list would swallow the entries
   after it. */
#define KELVARO_ZATCA_INVOICES_COLUMNS(C)                                                                   \
    C(id, std::int64_t, "id", col::autoId())                                                                \
    C(voucherId, std::int64_t, "voucher_id", col::plain().references("vouchers"))                           \
    C(icv, std::int64_t, "icv", col::plain())                                                               \
    C(environment, QString, "environment", col::plain().defaultText("unrecorded"))                          \
    C(invoiceUuid, QString, "invoice_uuid", col::plain().unique())                                          \
    C(previousInvoiceHash, QString, "previous_invoice_hash", col::plain())                                  \
    C(invoiceHash, QString, "invoice_hash", col::plain())                                                   \
    C(ublXml, QString, "ubl_xml", col::plain())                                                             \
    C(qrCodeBase64, std::optional<QString>, "qr_code_base64", col::plain())                                 \
    C(digitalSignatureBase64, std::optional<QString>, "digital_signature_base64", col::plain())             \
    C(publicKeyBase64, std::optional<QString>, "public_key_base64", col::plain())                           \
    C(publicKeySignatureBase64, std::optional<QString>, "public_key_signature_base64", col::plain())        \
    C(clearanceStatus, ZatcaClearanceStatus, "clearance_status", col::plain())                              \
    C(zatcaSubmissionResponseJson, std::optional<QString>, "zatca_submission_response_json", col::plain())  \
    C(generatedAt, QDateTime, "generated_at", col::plain().defaultNow())                                    \
    C(clearedAt, std::optional<QDateTime>, "cleared_at", col::plain())

/* A new column that is neither optional nor defaulted must also be added by hand to `insert` below
   and to its body, since the column list does not generate its parameters. */
KELVARO_ROW(ZatcaInvoice, KELVARO_ZATCA_INVOICES_COLUMNS)
KELVARO_HOLDER(ZatcaInvoicesCompanion, KELVARO_ZATCA_INVOICES_COLUMNS,
    static ZatcaInvoicesCompanion insert(std::int64_t voucherId, std::int64_t icv, QString invoiceUuid,
                                         QString previousInvoiceHash, QString invoiceHash, QString ublXml,
                                         ZatcaClearanceStatus clearanceStatus);)
KELVARO_TABLE(ZatcaInvoicesTable, ZatcaInvoice, ZatcaInvoicesCompanion)
