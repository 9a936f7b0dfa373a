#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <cstddef>
#include <cstdint>

// Walks any bytes as nested DER: every element either reads within bounds or fails with a
// format error.
namespace {

void walk(DerReader reader, int depth) {
    while (!reader.atEnd()) {
        const DerElement element = reader.readElement();
        if (element.isConstructed() && depth < 64) walk(DerReader(element.content), depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        walk(DerReader(bytes), 0);
    } catch (const ZatcaFormatError&) {
    }
    try {
        DerReader reader(bytes);
        DerReader inner = reader.readSequence();
        inner.readInteger();
        inner.rawElement();
    } catch (const ZatcaFormatError&) {
    }
    return 0;
}
