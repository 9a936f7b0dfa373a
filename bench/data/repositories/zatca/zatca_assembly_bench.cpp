// Assembling and signing one e-invoice of 1, 100 and 1,000 lines (document, canonical hash,
// XAdES signature, QR code and the final hash check), beside a bare baseline on the same
// document: one libxml2 parse, libxml2's own canonical XML 1.1, SHA-256 and one OpenSSL ECDSA
// signature. Goal: 1,000 lines under 100 ms.
//
// Counters: milliseconds per invoice for both, and assemble/baseline.

#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <chrono>

namespace {

struct Material {
    EVP_PKEY* key = nullptr;
    QString keyPem;
    QString certificateBase64;
};

// A secp256k1 key and a self-signed certificate, made once.
const Material& material() {
    static const Material made = [] {
        Material m;
        m.key = EVP_EC_gen("secp256k1");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey_traditional(bio, m.key, nullptr, nullptr, 0, nullptr, nullptr);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        m.keyPem = QString::fromLatin1(data, size);
        BIO_free(bio);
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 4242);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SA"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Bench CA"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, m.key);
        X509_sign(cert, m.key, EVP_sha256());
        unsigned char* der = nullptr;
        const int length = i2d_X509(cert, &der);
        m.certificateBase64 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(der), length).toBase64());
        OPENSSL_free(der);
        X509_free(cert);
        return m;
    }();
    return made;
}

ZatcaInvoiceInput invoiceOf(int lines) {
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
        line.vatMinor = line.lineTotalMinor * 15 / 100;
        input.lines << line;
        input.taxExclusiveMinor += line.lineTotalMinor;
        input.vatTotalMinor += line.vatMinor;
    }
    input.taxInclusiveMinor = input.taxExclusiveMinor + input.vatTotalMinor;
    return input;
}

double assembleOnce(const ZatcaInvoiceInput& input, const ZatcaSigner& signer) {
    const auto start = std::chrono::steady_clock::now();
    const auto document = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), signer,
                                                           QDateTime::currentDateTimeUtc(), "bench-uuid");
    benchmark::DoNotOptimize(document.ublXml.size());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double baselineOnce(const QByteArray& xml, EVP_PKEY* key) {
    const auto start = std::chrono::steady_clock::now();
    xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    xmlChar* canonical = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &canonical);
    unsigned char digest[32];
    SHA256(canonical, static_cast<std::size_t>(size), digest);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    unsigned char signature[80];
    std::size_t length = sizeof signature;
    EVP_DigestSign(context, signature, &length, digest, sizeof digest);
    EVP_MD_CTX_free(context);
    xmlFree(canonical);
    xmlFreeDoc(doc);
    benchmark::DoNotOptimize(length);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ZatcaAssembleAndSign(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const Material& m = material();
    const ZatcaSigner signer(m.certificateBase64, m.keyPem, ZatcaApiEnvironment::production);
    const ZatcaInvoiceInput input = invoiceOf(lines);
    const QByteArray unsignedXml =
        ZatcaUblXmlBuilder::build(1, input, "bench-uuid", ZatcaHashChain::genesisHash()).toUtf8();
    double assembleMs = 0;
    double baselineMs = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        assembleMs += assembleOnce(input, signer);
        baselineMs += baselineOnce(unsignedXml, m.key);
        ++rounds;
    }
    state.counters["assemble_ms"] = assembleMs / static_cast<double>(rounds);
    state.counters["baseline_ms"] = baselineMs / static_cast<double>(rounds);
    state.counters["assemble/baseline"] = assembleMs / baselineMs;
}

}  // namespace

BENCHMARK(BM_ZatcaAssembleAndSign)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
