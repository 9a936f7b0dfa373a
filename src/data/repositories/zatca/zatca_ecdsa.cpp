/*
 * Reads, makes and uses secp256k1 private keys on top of OpenSSL. A key comes in as PEM or DER, or
 * is drawn at random, and in each case ends as a 32-byte scalar between 1 and n - 1, where n is
 * the order of the curve. Signing and the public point start from that scalar. Signing draws no
 * random numbers: its nonce is derived from the key and the message, so the same pair gives the
 * same signature. Secret intermediates live in buffers that are cleared when released.
 */
#include "data/repositories/zatca/zatca_ecdsa.h"

#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <QRegularExpression>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// Object identifiers are compared as the DER content bytes they are written as, never turned into
// text: an identifier of any length then costs no more than comparing it.
const QByteArray& secp256k1Oid() {
    // mid(2) drops the tag and the one-byte length: 06 05 2B 81 04 00 0A becomes the five content
    // bytes that a DerElement holds. This works only for identifiers with fewer than 128 content
    // bytes.
    static const QByteArray content = Der::objectIdentifier(QStringLiteral("1.3.132.0.10")).mid(2);
    return content;
}

const QByteArray& ecPublicKeyOid() {
    static const QByteArray content = Der::objectIdentifier(QStringLiteral("1.2.840.10045.2.1")).mid(2);
    return content;
}

bool isOid(const DerElement& element, const QByteArray& content) { return element.tag == 0x06 && element.content == content; }

struct BnFree {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct GroupFree {
    void operator()(EC_GROUP* g) const { EC_GROUP_free(g); }
};
struct PointFree {
    void operator()(EC_POINT* p) const { EC_POINT_clear_free(p); }
};
struct MontFree {
    void operator()(BN_MONT_CTX* m) const { BN_MONT_CTX_free(m); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// For OpenSSL calls that return 1 on success. A call with another convention has to be mapped to 1
// or 0 first, as sign does for BN_bn2binpad.
void check(int ok) {
    if (ok != 1) throw std::runtime_error("the EC arithmetic failed");
}

// Takes memory from OpenSSL's secure heap when the process has set one up, and from the ordinary
// heap otherwise. The flag asks OpenSSL for its constant-time routines where it has them.
Bn secureBn() {
    Bn n(BN_secure_new());
    if (!n) throw std::bad_alloc();
    BN_set_flags(n.get(), BN_FLG_CONSTTIME);
    return n;
}

std::unique_ptr<EC_GROUP, GroupFree> curve() {
    std::unique_ptr<EC_GROUP, GroupFree> group(EC_GROUP_new_by_curve_name(NID_secp256k1));
    if (!group) throw std::runtime_error("secp256k1 is not available");
    return group;
}

// Wipes a buffer of secret bytes when it goes out of scope.
template <std::size_t N>
struct SecretBuffer {
    std::array<unsigned char, N> bytes{};
    ~SecretBuffer() { OPENSSL_cleanse(bytes.data(), N); }
    unsigned char* data() { return bytes.data(); }
};

// Key and output are 32 bytes each. The output may be the same buffer as the key or the data,
// which sign relies on when it updates K and V in place.
void hmac(const unsigned char* key, const unsigned char* data, std::size_t size, unsigned char* out) {
    unsigned int length = 32;
    if (!HMAC(EVP_sha256(), key, 32, data, size, out, &length)) throw std::runtime_error("HMAC-SHA-256 failed");
}

void requireSecp256k1(const DerElement& oid) {
    if (!isOid(oid, secp256k1Oid()))
        throw ZatcaFormatError(QStringLiteral("The private key is not on the secp256k1 curve"));
}

// Accepts two layouts, told apart by the version: 1 is a SEC1 key, 0 is a PKCS#8 wrapper whose
// octet string holds a SEC1 key. The depth lets a wrapper be opened once, so nested wrappers are
// refused instead of recursing on.
QByteArray scalarOf(const QByteArray& der, int depth) {
    DerReader outer = DerReader(der).readSequence();
    // A version is a small number: a longer one is refused before it is read, let alone written out.
    const std::optional<std::uint64_t> version = outer.readSmallInteger();
    if (!version) {
        throw ZatcaOversizedFieldError(ZatcaMaterial::signingKey,
                                       QStringLiteral("Unrecognised EC private key structure (a version longer than 8 octets)"));
    }
    if (*version == 1) {
        const DerElement privateKey = outer.readElement();
        // The optional parameters must name secp256k1 when present: a key of another curve
        // would sign garbage.
        if (!outer.atEnd() && outer.peekTag() == 0xA0) {
            DerReader parameters(outer.readElement().content);
            requireSecp256k1(parameters.readElement());
        }
        // Copied once, straight into the 32-byte buffer the scalar keeps and wipes.
        const QByteArray& content = privateKey.content;
        // Brings the key to exactly 32 bytes. A 33-byte value with a leading zero gives skip 1 and
        // length 32; a 31-byte value is copied to offset 1, which leaves one zero in front. More
        // than 32 significant bytes are refused.
        qsizetype skip = 0;
        while (content.size() - skip > 32 && content[skip] == '\0') ++skip;
        const qsizetype length = content.size() - skip;
        if (length > 32) throw ZatcaFormatError(QStringLiteral("The private key is longer than a secp256k1 scalar"));
        QByteArray scalar(32, '\0');
        std::memcpy(scalar.data() + (32 - length), content.constData() + skip, static_cast<std::size_t>(length));
        return scalar;
    }
    if (*version == 0 && depth == 0) {
        DerReader algorithm(outer.readElement().content);
        const DerElement algorithmOid = algorithm.readElement();
        if (!isOid(algorithmOid, ecPublicKeyOid()))
            throw ZatcaFormatError(QStringLiteral("The private key is not an EC key"));
        if (!algorithm.atEnd()) requireSecp256k1(algorithm.readElement());
        return scalarOf(outer.readElement().content, depth + 1);
    }
    throw ZatcaFormatError(QStringLiteral("Unrecognised EC private key structure (version %1)").arg(*version));
}

}  // namespace

void zatcaWipeUnsharedText(QString& text) {
    // Writing through data() would first copy a shared text, and wipe only the copy.
    if (text.isEmpty() || !text.isDetached()) return;
    OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

ZatcaSecretScalar::~ZatcaSecretScalar() {
    if (!bytes_.isEmpty()) OPENSSL_cleanse(bytes_.data(), static_cast<std::size_t>(bytes_.size()));
}

ZatcaSecretScalar ZatcaEcdsa::privateScalarFromDer(const QByteArray& der) {
    ZatcaSecretScalar scalar(scalarOf(der, 0));
    const auto group = curve();
    Bn d = secureBn();
    BN_bin2bn(reinterpret_cast<const unsigned char*>(scalar.bytes().constData()), 32, d.get());
    // Zero has no inverse and no usable public point, and a value of n or more would stand for the
    // same key as a smaller one.
    if (BN_is_zero(d.get()) || BN_cmp(d.get(), EC_GROUP_get0_order(group.get())) >= 0)
        throw ZatcaFormatError(QStringLiteral("The private key is outside the range of a secp256k1 scalar"));
    return scalar;
}

ZatcaSecretScalar ZatcaEcdsa::privateScalarFromPem(const QString& pem) {
    // Matches the frame lines for any label in capitals, so EC PRIVATE KEY and PRIVATE KEY both
    // pass; the DER inside decides which layout is read.
    static const QRegularExpression armour(QStringLiteral("-----(BEGIN|END) [A-Z0-9 ]+-----"));
    auto decoded = Der::fromArmouredBase64(pem, armour);
    if (!decoded) throw ZatcaFormatError(QStringLiteral("The private key is not valid base64"));
    QByteArray der = std::move(*decoded);
    // The decoded bytes contain the key, so they are wiped both on success and when the reading
    // fails.
    try {
        ZatcaSecretScalar scalar = privateScalarFromDer(der);
        OPENSSL_cleanse(der.data(), static_cast<std::size_t>(der.size()));
        return scalar;
    } catch (...) {
        OPENSSL_cleanse(der.data(), static_cast<std::size_t>(der.size()));
        throw;
    }
}

// Returns the DER form of an ECDSA signature, a SEQUENCE of the integers r and s, over the SHA-256
// digest of the message.
QByteArray ZatcaEcdsa::sign(const QByteArray& message, const ZatcaSecretScalar& key) {
    const auto group = curve();
    const BIGNUM* n = EC_GROUP_get0_order(group.get());
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_secure_new());
    std::unique_ptr<BN_MONT_CTX, MontFree> mont(BN_MONT_CTX_new());
    if (!ctx || !mont) throw std::bad_alloc();
    check(BN_MONT_CTX_set(mont.get(), n, ctx.get()));

    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(message.constData()), static_cast<std::size_t>(message.size()), digest);
    Bn e = secureBn();
    BN_bin2bn(digest, 32, e.get());
    // A 256-bit digest can be as large as n or larger, so it is reduced before it enters the nonce
    // and the signature.
    check(BN_nnmod(e.get(), e.get(), n, ctx.get()));
    Bn d = secureBn();
    BN_bin2bn(reinterpret_cast<const unsigned char*>(key.bytes().constData()), 32, d.get());

    // The nonce of RFC 6979 for a 256-bit order and SHA-256: the digest reduced mod n as octets.
    SecretBuffer<32> reducedDigest;
    // Padded to 32 bytes, because a small value would otherwise come out shorter and change the
    // HMAC input.
    check(BN_bn2binpad(e.get(), reducedDigest.data(), 32) == 32 ? 1 : 0);
    SecretBuffer<32> v;
    SecretBuffer<32> k;
    v.bytes.fill(0x01);
    k.bytes.fill(0x00);
    // K = HMAC_K(V || separator || d || digest), then V = HMAC_K(V); every buffer is wiped.
    SecretBuffer<97> block;
    const auto seed = [&](unsigned char separator, bool withKey) {
        std::memcpy(block.data(), v.data(), 32);
        block.bytes[32] = separator;
        std::size_t size = 33;
        if (withKey) {
            std::memcpy(block.data() + 33, key.bytes().constData(), 32);
            std::memcpy(block.data() + 65, reducedDigest.data(), 32);
            size = 97;
        }
        hmac(k.data(), block.data(), size, k.data());
        hmac(k.data(), v.data(), 32, v.data());
    };
    seed(0x00, true);
    seed(0x01, true);

    Bn nonce = secureBn();
    Bn r = secureBn();
    Bn s = secureBn();
    Bn exponent = secureBn();
    Bn kInverse = secureBn();
    Bn x = secureBn();
    Bn tmp = secureBn();
    // Two subtractions of one give n - 2, the exponent that inverts modulo the prime n.
    check(BN_sub(exponent.get(), n, BN_value_one()));
    check(BN_sub(exponent.get(), exponent.get(), BN_value_one()));
    std::unique_ptr<EC_POINT, PointFree> point(EC_POINT_new(group.get()));
    if (!point) throw std::bad_alloc();
    for (;;) {
        // One HMAC output is 32 bytes, as long as n, so each round yields a whole candidate. It is
        // used only when it lies between 1 and n - 1.
        hmac(k.data(), v.data(), 32, v.data());
        BN_bin2bn(v.data(), 32, nonce.get());
        if (!BN_is_zero(nonce.get()) && BN_cmp(nonce.get(), n) < 0) {
            check(EC_POINT_mul(group.get(), point.get(), nonce.get(), nullptr, nullptr, ctx.get()));
            check(EC_POINT_get_affine_coordinates(group.get(), point.get(), x.get(), nullptr, ctx.get()));
            // The x coordinate is a number modulo the field prime, which is larger than n, so it
            // can still exceed n.
            check(BN_nnmod(r.get(), x.get(), n, ctx.get()));
            if (!BN_is_zero(r.get())) {
                // k⁻¹ by Fermat's little theorem, in constant time; s = k⁻¹ (e + d r) mod n.
                check(BN_mod_exp_mont_consttime(kInverse.get(), nonce.get(), exponent.get(), n, ctx.get(), mont.get()));
                // A Montgomery product divides out one factor R. With d in Montgomery form and r
                // in plain form, the product is therefore plain d r, ready for adding e. The sum
                // is converted again for the same reason, so that multiplying by the plain inverse
                // gives a plain s.
                check(BN_to_montgomery(tmp.get(), d.get(), mont.get(), ctx.get()));
                check(BN_mod_mul_montgomery(tmp.get(), tmp.get(), r.get(), mont.get(), ctx.get()));
                check(BN_mod_add(tmp.get(), tmp.get(), e.get(), n, ctx.get()));
                check(BN_to_montgomery(tmp.get(), tmp.get(), mont.get(), ctx.get()));
                check(BN_mod_mul_montgomery(s.get(), tmp.get(), kInverse.get(), mont.get(), ctx.get()));
                if (!BN_is_zero(s.get())) break;
            }
        }
        // Reached when the candidate was out of range or r or s came out zero. K and V must change
        // here, as RFC 6979 prescribes, before the next candidate is taken.
        seed(0x00, false);
    }
    // BN_bn2bin writes no leading zeros. Neither r nor s is zero after the loop, so the array
    // holds at least one byte.
    const auto toBig = [](const BIGNUM* value) {
        QByteArray bytes(BN_num_bytes(value), '\0');
        BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
        return Der::unsignedValue(bytes);
    };
    return Der::sequence({Der::integer(toBig(r.get())), Der::integer(toBig(s.get()))});
}

ZatcaSecretScalar ZatcaEcdsa::generatePrivateScalar() {
    const auto group = curve();
    const BIGNUM* n = EC_GROUP_get0_order(group.get());
    QByteArray candidate(32, '\0');
    Bn d = secureBn();
    // Rejection sampling: a draw of zero or at least n (odds about 2^-128) is drawn again.
    for (;;) {
        if (RAND_priv_bytes(reinterpret_cast<unsigned char*>(candidate.data()), 32) != 1) {
            // A failed draw may have filled part of the buffer, and an earlier rejected one may
            // still be in it.
            OPENSSL_cleanse(candidate.data(), 32);
            throw std::runtime_error("the random generator failed");
        }
        BN_bin2bn(reinterpret_cast<const unsigned char*>(candidate.constData()), 32, d.get());
        if (!BN_is_zero(d.get()) && BN_cmp(d.get(), n) < 0) break;
    }
    return ZatcaSecretScalar(std::move(candidate));
}

// Multiplies the generator by the key. The 65 bytes are the marker 04 followed by the x and y
// coordinates, 32 bytes each; ZatcaCsrBuilder puts them into both the request and the key
// structure.
QByteArray ZatcaEcdsa::publicPoint(const ZatcaSecretScalar& key) {
    const auto group = curve();
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_secure_new());
    Bn d = secureBn();
    BN_bin2bn(reinterpret_cast<const unsigned char*>(key.bytes().constData()), 32, d.get());
    std::unique_ptr<EC_POINT, PointFree> point(EC_POINT_new(group.get()));
    check(EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, ctx.get()));
    QByteArray out(65, '\0');
    const auto written = EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
                                            reinterpret_cast<unsigned char*>(out.data()), 65, ctx.get());
    // EC_POINT_point2oct returns 0 on failure, so its result is compared with the full length
    // instead of going through check.
    if (written != 65) throw std::runtime_error("the public point could not be written");
    return out;
}
