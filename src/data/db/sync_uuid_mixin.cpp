/*
 * Turns 16 random bytes from OpenSSL into UUID text, throwing if the source fails.
 */
#include "data/db/sync_uuid_mixin.h"

#include "data/db/sql/sql_errors.h"

#include <openssl/rand.h>

#include <array>

QString newSyncUuid() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw DatabaseException(QStringLiteral("The secure random source failed"));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // Forces the top two bits to binary 10, so 0xff becomes 0xbf.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes group the 32 digits as 8-4-4-4-12, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
        text += QLatin1Char(hex[bytes[i] >> 4]);
        text += QLatin1Char(hex[bytes[i] & 0x0f]);
    }
    return text;
}
