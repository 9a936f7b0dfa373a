#include "data/updates/update_version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Reads any bytes as the update site's answer: never a crash, and a version read from it is
// always one that compares with the program's own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> version = publishedVersionOf(bytes);
    if (version && (!isPublishedVersionText(*version) || compareVersionTexts(*version, *version) != 0)) std::abort();
    return 0;
}
