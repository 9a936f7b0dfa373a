#pragma once

#include "data/db/tables/company_profile_table.h"
#include "data/repositories/invoice/invoice_pdf_document.h"

#include <cstdint>
#include <optional>

class AppDatabase;

// Turns a posted sale into the printable tax invoice. It only reads.
class InvoiceRepository {
public:
    explicit InvoiceRepository(AppDatabase& db) : db_(db) {}

    // Refuses anything but a sale (RefusedArgument) and a sale not posted (RefusedState); an
    // unknown id throws MissingRowException. The buyer is the ledger of the largest debit; stock
    // lines become the invoice lines when there are any, else the credits off the VAT ledgers.
    InvoicePdfDocument buildInvoiceForVoucher(std::int64_t voucherId, const QString& sellerName);

    // The seller's block and bank details from the company profile; no profile changes nothing.
    static InvoicePdfDocument applySellerProfile(InvoicePdfDocument document, const std::optional<CompanyProfileData>& profile);

private:
    AppDatabase& db_;
};
