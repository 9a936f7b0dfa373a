#pragma once

#include <QByteArray>
#include <QString>

// An EC private scalar held in memory only while it is needed: the bytes are wiped when the
// value goes. It never prints itself.
class ZatcaSecretScalar {
public:
    explicit ZatcaSecretScalar(QByteArray bigEndian32) : bytes_(std::move(bigEndian32)) {}
    ZatcaSecretScalar(const ZatcaSecretScalar&) = delete;
    ZatcaSecretScalar& operator=(const ZatcaSecretScalar&) = delete;
    ZatcaSecretScalar(ZatcaSecretScalar&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    ~ZatcaSecretScalar();

    // Exactly 32 big-endian bytes.
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Overwrites with zeros the characters of a text that may hold a private key, where this string
// alone holds them; a text another string still shares is left to that holder, which outlives
// this one. The length stays, so a caller can see what was overwritten.
void zatcaWipeUnsharedText(QString& text);

// ECDSA on secp256k1 as the e-invoice needs it.
class ZatcaEcdsa {
public:
    // The private scalar of a PEM key: a SEC1 EC private key or a PKCS#8 block holding one. A key
    // naming another curve, a scalar outside 1 … n − 1 and malformed DER fail with ZatcaFormatError.
    static ZatcaSecretScalar privateScalarFromPem(const QString& pem);
    // The same from the DER of either structure.
    static ZatcaSecretScalar privateScalarFromDer(const QByteArray& der);

    // The DER SEQUENCE of r and s over SHA-256 of `message`; the nonce is derived from the key and
    // the digest (HMAC-SHA-256, RFC 6979), so the same input always gives the same bytes, and s
    // is kept as computed, whichever half of the group order it lies in.
    static QByteArray sign(const QByteArray& message, const ZatcaSecretScalar& key);

    // A new private scalar, uniform in 1 … n − 1, from OpenSSL's private DRBG (RAND_priv_bytes);
    // every candidate drawn is wiped.
    static ZatcaSecretScalar generatePrivateScalar();

    // The uncompressed public point (65 bytes) of a private scalar.
    static QByteArray publicPoint(const ZatcaSecretScalar& key);
};
