/*
 * Makes salts and turns a PIN into the text that is stored for it. That text has two forms:
 * prefix, iteration count and hex key joined by '$', or a bare SHA-256 digest, which goes by the
 * count 0. To check a PIN, iterationCount reads the form from the stored text and hash builds the
 * same form again for comparison, with the salt the caller kept.
 */
#include "data/repositories/pin_hasher.h"

#include <QStringList>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/crypto.h>

#include <array>
#include <stdexcept>

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256$");

QString lowerHex(const unsigned char* bytes, std::size_t count) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)).toHex());
}

QString sha256Hex(const QByteArray& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return lowerHex(digest.data(), length);
}

}  // namespace

// Sixteen random bytes become 32 hex characters. If the random source fails it throws, so no
// predictable salt is handed out.
QString PinHasher::newSalt() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("The secure random source failed");
    return lowerHex(bytes.data(), bytes.size());
}

QString PinHasher::hash(const QString& pin, const QString& salt, int iterations) {
    const QByteArray pinBytes = pin.toUtf8();
    // The salt's hex text itself is hashed, not the bytes it stands for; decoding it first would
    // make stored hashes fail.
    const QByteArray saltBytes = salt.toUtf8();
    if (iterations == 0) return sha256Hex(saltBytes + ':' + pinBytes);
    std::array<unsigned char, 32> key{};
    const int ok = PKCS5_PBKDF2_HMAC(pinBytes.constData(), static_cast<int>(pinBytes.size()),
                                     reinterpret_cast<const unsigned char*>(saltBytes.constData()), static_cast<int>(saltBytes.size()),
                                     iterations, EVP_sha256(), static_cast<int>(key.size()), key.data());
    if (ok != 1) throw std::runtime_error("PBKDF2 failed");
    const QString hex = lowerHex(key.data(), key.size());
    // Wipes the raw key with a call that the compiler does not optimise away.
    OPENSSL_cleanse(key.data(), key.size());
    return kPrefix + QString::number(iterations) + u'$' + hex;
}

int PinHasher::iterationCount(const QString& storedHash) {
    // Zero makes hash return a bare digest, which never carries the prefix. A malformed text that
    // starts with the prefix therefore matches no PIN.
    if (!storedHash.startsWith(kPrefix)) return 0;
    const QStringList parts = storedHash.split(u'$');
    if (parts.size() != 3) return 0;
    bool isNumber = false;
    const int count = parts[1].toInt(&isNumber);
    // A negative count cannot have been written; such a row can only fail to verify.
    return isNumber && count > 0 ? count : 0;
}

bool PinHasher::matches(const QString& pin, const QString& salt, const QString& storedHash) {
    return hash(pin, salt, iterationCount(storedHash)) == storedHash;
}
