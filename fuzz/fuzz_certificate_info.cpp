#include "data/repositories/zatca/zatca_certificate_info.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <cstddef>
#include <cstdint>

// Any bytes as a certificate, both as DER (wrapped in base64) and as the text itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        ZatcaCertificateInfo::fromBase64(QString::fromLatin1(bytes.toBase64()));
    } catch (const ZatcaFormatError&) {
    }
    try {
        ZatcaCertificateInfo::fromBase64(QString::fromUtf8(bytes));
    } catch (const ZatcaFormatError&) {
    }
    return 0;
}
