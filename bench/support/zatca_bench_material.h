/*
 * Makes what signing an invoice needs: material() builds a key and certificate on its first call
 * and returns the same pair afterwards, and invoiceOf() fills an invoice with as many lines as
 * asked, whose totals agree with its lines.
 */
#pragma once

#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// What the e-invoice benchmarks sign with and what they sign.
namespace zatca_bench {

// `key` is an OpenSSL handle shared by all callers and kept for the whole process, so a caller
// must not free it.
struct Material {
    EVP_PKEY* key = nullptr;
    QString keyPem;
    QString certificateBase64;
};

// A secp256k1 key and a self-signed certificate, made once.
inline const Material& material() {
    static const Material made = [] {
        Material m;
        m.key = EVP_EC_gen("secp256k1");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey_traditional(bio, m.key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // `data` points into the BIO's own buffer, so it is copied before BIO_free.
        m.keyPem = QString::fromLatin1(data, size);
        BIO_free(bio);
        X509* cert = X509_new();
        // Versions count from zero here, so 2 means X.509 v3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 4242);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SA"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Bench CA"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        // The certificate expires a day after the first call.
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        // Takes its own reference to the key, so m.key outlives X509_free.
        X509_set_pubkey(cert, m.key);
        // Signed last, since the signature covers the fields set above.
        X509_sign(cert, m.key, EVP_sha256());
        // A null pointer makes i2d_X509 allocate the buffer, which OPENSSL_free then releases.
        unsigned char* der = nullptr;
        const int length = i2d_X509(cert, &der);
        m.certificateBase64 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), length).toBase64());
        OPENSSL_free(der);
        X509_free(cert);
        return m;
    }();
    return made;
}

inline ZatcaInvoiceInput invoiceOf(int lines) {
    ZatcaInvoiceInput input;
    input.invoiceNumber = QStringLiteral("INV-000123");
    input.issueDateTime = QDateTime(QDate(2025, 5, 1), QTime(10, 30), Qt::UTC);
    input.supplyDate = input.issueDateTime;
    input.sellerName = QStringLiteral("Kelvaro Trading Est.");
    input.sellerVatNumber = QStringLiteral("300000000000003");
    input.sellerCrn = QStringLiteral("1010010000");
    input.sellerAddress = ZatcaPartyAddress{"King Fahd Road", "1234", "Al Olaya", "Riyadh", "12211", "SA"};
    input.buyerName = QStringLiteral("Buyer Co");
    input.buyerVatNumber = QStringLiteral("311111111111113");
    for (int i = 0; i < lines; ++i) {
        ZatcaInvoiceLineInput line;
        line.description = QStringLiteral("Item %1 — صنف").arg(i + 1);
        line.quantity = 1 + i % 7;
        line.unitPriceMinor = 1000 + i;
        line.lineTotalMinor = line.unitPriceMinor * static_cast<int>(line.quantity);
        line.vatRatePercent = 15;
        // Truncated per line, and the totals add up the lines: two lines give 1,000 and 2,002 with
        // VAT of 150 and 300, so 3,002, 450 and 3,452 in all.
        line.vatMinor = line.lineTotalMinor * 15 / 100;
        input.lines << line;
        input.taxExclusiveMinor += line.lineTotalMinor;
        input.vatTotalMinor += line.vatMinor;
    }
    input.taxInclusiveMinor = input.taxExclusiveMinor + input.vatTotalMinor;
    return input;
}

}  // namespace zatca_bench
