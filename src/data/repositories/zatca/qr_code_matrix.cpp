/*
 * Encodes a text as UTF-8 with libqrencode and copies the modules into a plain matrix that does
 * not depend on the library's memory.
 */
#include "data/repositories/zatca/qr_code_matrix.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

QrCodeMatrix QrCodeMatrix::encode(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest version that fits.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) throw std::invalid_argument("the text does not fit a QR code");
    QrCodeMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(static_cast<std::size_t>(code->width * code->width));
    // libqrencode packs several flags into each module's byte; the lowest bit alone tells dark
    // from light.
    for (int i = 0; i < code->width * code->width; ++i) matrix.dark[static_cast<std::size_t>(i)] = code->data[i] & 1;
    return matrix;
}
