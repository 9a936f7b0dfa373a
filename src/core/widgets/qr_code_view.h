#pragma once

#include "data/repositories/zatca/qr_code_matrix.h"

#include <QWidget>

// A text drawn as a QR code: dark modules on white inside a white quiet zone of four modules, in
// either theme, since scanners read dark on light and need the margin.
class QrCodeView : public QWidget {
    Q_OBJECT

public:
    // Fails with std::invalid_argument when the text does not fit a QR code.
    QrCodeView(const QString& text, int moduleSize, QWidget* parent);

    const QString& text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kQuietModules = 4;

    QString text_;
    QrCodeMatrix matrix_;
    int moduleSize_;
};
