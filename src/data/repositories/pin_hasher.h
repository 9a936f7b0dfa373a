#pragma once

#include <QString>

// How operator PINs are kept: a random salt and a key derived from PIN and salt. The stored hash
// names its own scheme, "pbkdf2-sha256$<iterations>$<64 hex digits>", so that a row written under
// an older scheme (a bare SHA-256 of salt, ":" and PIN) still verifies and can be replaced.
class PinHasher {
public:
    // Every hash written uses this many PBKDF2 iterations.
    static constexpr int kIterations = 100000;
    static constexpr int kMinimumPinLength = 4;

    // 16 bytes from the secure random source as 32 lower-case hex digits.
    static QString newSalt();

    // The stored form of `pin` with `salt`: the older SHA-256 form when `iterations` is 0, else
    // PBKDF2-HMAC-SHA-256 over the UTF-8 bytes of the PIN and of the salt text.
    static QString hash(const QString& pin, const QString& salt, int iterations);

    // The iteration count a stored hash names; 0 (the older form) when it names none.
    static int iterationCount(const QString& storedHash);

    // Whether `pin` with `salt` hashes to `storedHash` under the scheme the stored hash names.
    static bool matches(const QString& pin, const QString& salt, const QString& storedHash);
};
