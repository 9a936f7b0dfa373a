// Assembling and signing one e-invoice of 1, 100 and 1,000 lines (document, canonical hash,
// XAdES signature, QR code and the final hash check), beside a bare baseline on the same
// document: one libxml2 parse, libxml2's own canonical XML 1.1, SHA-256 and one OpenSSL ECDSA
// signature. Goal: 1,000 lines under 100 ms.
//
// Counters: milliseconds per invoice for both, and assemble/baseline.

#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_document_assembler.h"
#include "data/repositories/zatca/zatca_ubl_xml_builder.h"
#include "support/zatca_bench_material.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <chrono>

namespace {

using namespace zatca_bench;

// Every call passes the same counter and previous hash, so rounds do not build on each other. The
// elapsed time is computed before the document is destroyed, which keeps its release out of the
// figure.
double assembleOnce(const ZatcaInvoiceInput& input, const ZatcaSigner& signer) {
    const auto start = std::chrono::steady_clock::now();
    const auto document = ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), signer,
                                                           QDateTime::currentDateTimeUtc(), "bench-uuid");
    benchmark::DoNotOptimize(document.ublXml.size());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Expects well-formed XML, since the parsed document goes straight on to the next step. Unlike in
// assembleOnce, freeing the results is part of the time.
double baselineOnce(const QByteArray& xml, EVP_PKEY* key) {
    const auto start = std::chrono::steady_clock::now();
    xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    xmlChar* canonical = nullptr;
    // libxml2 allocates the canonical text and returns its length in bytes; xmlFree releases it
    // below.
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 0, &canonical);
    unsigned char digest[32];
    SHA256(canonical, static_cast<std::size_t>(size), digest);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // EVP_DigestSign hashes its input itself, so the signature covers the SHA-256 of the 32 digest
    // bytes.
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    unsigned char signature[80];
    // Goes in as the buffer's capacity and comes out as the signature's real length.
    std::size_t length = sizeof signature;
    EVP_DigestSign(context, signature, &length, digest, sizeof digest);
    EVP_MD_CTX_free(context);
    xmlFree(canonical);
    xmlFreeDoc(doc);
    benchmark::DoNotOptimize(length);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Signer, input and unsigned XML are prepared once, outside the loop. Both measurements alternate
// within each iteration, so a change in machine load touches them alike. The library's own time
// covers the two together; the separate figures are in the counters.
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
    // Both sums cover the same rounds, so their ratio equals that of the means.
    state.counters["assemble/baseline"] = assembleMs / baselineMs;
}

}  // namespace

// Each Arg arrives as state.range(0), the number of invoice lines.
BENCHMARK(BM_ZatcaAssembleAndSign)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
