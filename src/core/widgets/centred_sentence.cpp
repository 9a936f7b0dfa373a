#include "core/widgets/centred_sentence.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

CentredSentence::CentredSentence(const QString& text, StylePicker picker, QWidget* parent) : StyledLabel(text, std::move(picker), parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
}

QSize CentredSentence::sizeHint() const {
    ensurePolished();
    const QMargins margins = contentsMargins();
    // The text on one line, with a pixel to spare for rounding, so a short sentence never wraps.
    const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2 + 2 * margin() +
                        margins.left() + margins.right();
    const int width = std::min({oneLine, kReadingWidth, maximumWidth()});
    return {width, heightForWidth(width)};
}
