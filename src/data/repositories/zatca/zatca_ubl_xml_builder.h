#pragma once

#include "core/money/big_int.h"
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <QString>

#include <cstdint>

// Minor units as the document writes amounts: two decimals and a point, "-" for a negative amount.
QString zatcaDecimal(const BigInt& minorUnits);

// Writes the e-invoice as the UBL 2.1 document the tax authority accepts. `build` refuses what the
// authority would reject (RefusedArgument) and writes the unsigned document; `withSignature` and
// `withQrCode` add the parts the invoice hash leaves out, so the hash stays the same.
class ZatcaUblXmlBuilder {
public:
    static QString build(std::int64_t icv, const ZatcaInvoiceInput& input, const QString& invoiceUuid,
                         const QString& previousInvoiceHash);
    static QString withSignature(const QString& xml, const QString& signatureXml);
    static QString withQrCode(const QString& xml, const QString& qrCodeBase64);

    // Whole numbers without decimals, others in their shortest exact decimal form.
    static QString numberText(double value);
};
