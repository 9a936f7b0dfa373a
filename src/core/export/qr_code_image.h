#pragma once

#include <QImage>
#include <QString>

// A QR code drawn as a black-on-white image with the standard four-module quiet zone, each
// module `moduleSize` pixels wide; for the e-invoicing screen and the tax invoice PDF.
QImage qrCodeImage(const QString& text, int moduleSize = 4);
