#pragma once

#include <QString>

#include <vector>

// The dark and light modules of a QR code for a text, as libqrencode lays them out (byte mode,
// error correction level M). Drawing is left to the screen or the PDF.
struct QrCodeMatrix {
    int size = 0;
    std::vector<bool> dark;  // row by row, size × size

    bool isDark(int row, int column) const { return dark[static_cast<std::size_t>(row * size + column)]; }

    // Fails with std::invalid_argument when the text does not fit a QR code.
    static QrCodeMatrix encode(const QString& text);
};
