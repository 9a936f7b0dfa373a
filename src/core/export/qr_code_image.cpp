/*
 * Encodes a text as a QR matrix and writes its dark modules straight into the image's pixel rows.
 */
#include "core/export/qr_code_image.h"

#include "data/repositories/zatca/qr_code_matrix.h"

QImage qrCodeImage(const QString& text, int moduleSize) {
    constexpr int quietZone = 4;
    const QrCodeMatrix matrix = QrCodeMatrix::encode(text);
    // The quiet zone counts on both sides: 21 modules at 8 pixels give (21 + 8) * 8 = 232.
    const int side = (matrix.size + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int row = 0; row < matrix.size; ++row) {
        for (int column = 0; column < matrix.size; ++column) {
            if (!matrix.isDark(row, column)) continue;
            for (int y = 0; y < moduleSize; ++y) {
                // Grayscale8 holds one byte per pixel, so pixel columns serve as byte offsets.
                uchar* line = image.scanLine((row + quietZone) * moduleSize + y);
                std::fill_n(line + (column + quietZone) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return image;
}
