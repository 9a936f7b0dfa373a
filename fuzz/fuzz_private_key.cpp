#include "data/repositories/zatca/zatca_ecdsa.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a stored private key (SEC1 or PKCS#8 DER); a key that reads must also sign.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ZatcaSecretScalar key = ZatcaEcdsa::privateScalarFromDer(bytes);
        if (key.bytes().size() != 32) __builtin_trap();
        ZatcaEcdsa::sign(QByteArray(32, '\x5a'), key);
    } catch (const ZatcaFormatError&) {
    }
    return 0;
}
