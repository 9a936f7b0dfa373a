// Certificates and signing keys of about 200 KB crafted around one field far longer than its
// standard allows: a serial number, an object identifier arc in the issuer, a key version, an
// algorithm identifier. Each is read beside a plain input of the same size, made by OpenSSL, in the
// same run. Goal: each crafted input refused or read within 3x its plain neighbour's time.

#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_ecdsa.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include "support/beside_plain.h"
#include "support/measure.h"
#include "support/zatca_bench_material.h"

#include <openssl/x509.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFieldBytes = 200 * 1024;

QByteArray derOf(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return bytes;
}

// C=SA and one attribute, written as UTF8String whatever its length.
X509_NAME* nameOf(int nid, const QByteArray& value) {
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("SA"), -1, -1, 0);
    X509_NAME_add_entry_by_NID(name, nid, V_ASN1_UTF8STRING, reinterpret_cast<const unsigned char*>(value.constData()),
                               static_cast<int>(value.size()), -1, 0);
    return name;
}

// A certificate signed by OpenSSL whose issuer names an organisation of `organisationBytes`: a plain
// certificate of 200 KB as a careless authority might issue it, or a small one to craft from.
QByteArray signedCertificate(int organisationBytes) {
    EVP_PKEY* key = zatca_bench::material().key;
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 4242);
    X509_NAME* issuer = nameOf(NID_organizationName, QByteArray(organisationBytes, 'o'));
    X509_NAME* subject = nameOf(NID_commonName, "Bench EGS");
    X509_set_issuer_name(certificate, issuer);
    X509_set_subject_name(certificate, subject);
    X509_NAME_free(issuer);
    X509_NAME_free(subject);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_sign(certificate, key, EVP_sha256());
    const QByteArray der = derOf(certificate);
    X509_free(certificate);
    return der;
}

QByteArray plainCertificate() { return signedCertificate(kFieldBytes); }

QList<QByteArray> elementsOf(const QByteArray& der) {
    QList<QByteArray> elements;
    DerReader reader = DerReader(der).readSequence();
    while (!reader.atEnd()) elements << reader.rawElement();
    return elements;
}

// A small certificate with one TBSCertificate element (1 the serial, 3 the issuer) replaced.
QByteArray certificateWith(int index, const QByteArray& element) {
    QList<QByteArray> certificate = elementsOf(signedCertificate(8));
    QList<QByteArray> tbs = elementsOf(certificate[0]);
    tbs[index] = element;
    certificate[0] = Der::sequence(tbs);
    return Der::sequence(certificate);
}

// An arc of seven bits a byte, every byte but the last saying more follows.
QByteArray longArc() { return QByteArray(kFieldBytes - 1, '\xff') + '\x7f'; }

void readCertificate(const QString& base64) {
    try {
        benchmark::DoNotOptimize(ZatcaCertificateInfo::fromBase64(base64));
    } catch (const ZatcaFormatError&) {
    }
}

void timeCertificate(benchmark::State& state, const QByteArray& crafted) {
    const QString craftedText = QString::fromLatin1(crafted.toBase64());
    const QString plainText = QString::fromLatin1(plainCertificate().toBase64());
    timeBesidePlain(
        state, [&] { return millisecondsOf([&] { readCertificate(craftedText); }); },
        [&] { return millisecondsOf([&] { readCertificate(plainText); }); });
    state.counters["bytes"] = crafted.size();
    state.counters["plain_bytes"] = static_cast<double>(plainText.size()) * 3 / 4;
}

void BM_CertificateWithLongSerial(benchmark::State& state) {
    timeCertificate(state, certificateWith(1, Der::tlv(0x02, QByteArray(kFieldBytes, '\x5a'))));
}
BENCHMARK(BM_CertificateWithLongSerial)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CertificateWithLongIssuerArc(benchmark::State& state) {
    const QByteArray attribute = Der::sequence({Der::tlv(0x06, "\x55\x04" + longArc()), Der::utf8String("x")});
    timeCertificate(state, certificateWith(3, Der::sequence({Der::set({attribute})})));
}
BENCHMARK(BM_CertificateWithLongIssuerArc)->Unit(benchmark::kMillisecond)->Iterations(5);

// A PKCS#8 key as OpenSSL writes it, with an attribute of 200 KB that the reader passes over.
QByteArray plainKey() {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(zatca_bench::material().key);
    const QByteArray note(kFieldBytes, 'n');
    PKCS8_pkey_add1_attr_by_NID(info, NID_pkcs9_unstructuredName, V_ASN1_UTF8STRING,
                                reinterpret_cast<const unsigned char*>(note.constData()), kFieldBytes);
    unsigned char* der = nullptr;
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    PKCS8_PRIV_KEY_INFO_free(info);
    return bytes;
}

// The plain key without its attribute, one element (0 the version, 1 the algorithm) replaced.
QByteArray keyWith(int index, const QByteArray& element) {
    QList<QByteArray> key = elementsOf(plainKey()).mid(0, 3);
    key[index] = element;
    return Der::sequence(key);
}

void readKey(const QByteArray& der) {
    try {
        benchmark::DoNotOptimize(ZatcaEcdsa::privateScalarFromDer(der));
    } catch (const ZatcaFormatError&) {
    }
}

void timeKey(benchmark::State& state, const QByteArray& crafted) {
    const QByteArray plain = plainKey();
    timeBesidePlain(
        state, [&] { return millisecondsOf([&] { readKey(crafted); }); }, [&] { return millisecondsOf([&] { readKey(plain); }); });
    state.counters["bytes"] = crafted.size();
    state.counters["plain_bytes"] = plain.size();
}

void BM_KeyWithLongVersion(benchmark::State& state) { timeKey(state, keyWith(0, Der::tlv(0x02, QByteArray(kFieldBytes, '\x01')))); }
BENCHMARK(BM_KeyWithLongVersion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_KeyWithLongAlgorithmIdentifier(benchmark::State& state) {
    timeKey(state, keyWith(1, Der::sequence({Der::tlv(0x06, "\x2a" + longArc())})));
}
BENCHMARK(BM_KeyWithLongAlgorithmIdentifier)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
