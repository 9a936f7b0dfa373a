/*
 * Encodes a text once, on construction, and paints the matrix as black squares over a white ground
 * that also forms the quiet zone.
 */
#include "core/widgets/qr_code_view.h"

#include <QPainter>

QrCodeView::QrCodeView(const QString& text, int moduleSize, QWidget* parent)
    : QWidget(parent), text_(text), matrix_(QrCodeMatrix::encode(text)), moduleSize_(moduleSize) {
    // sizeHint() reads matrix_ and moduleSize_, which the initialisers have set by now.
    setFixedSize(sizeHint());
}

QSize QrCodeView::sizeHint() const {
    // The quiet zone counts on both sides: 21 modules of 4 pixels give (21 + 8) * 4 = 116.
    const int side = (matrix_.size + 2 * kQuietModules) * moduleSize_;
    return {side, side};
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int offset = kQuietModules * moduleSize_;
    for (int row = 0; row < matrix_.size; ++row) {
        for (int column = 0; column < matrix_.size; ++column) {
            // Module positions are mirror-free: a code drawn right to left would not scan.
            if (matrix_.isDark(row, column))
                painter.fillRect(offset + column * moduleSize_, offset + row * moduleSize_, moduleSize_, moduleSize_, Qt::black);
        }
    }
}
