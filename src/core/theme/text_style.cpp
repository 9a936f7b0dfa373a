#include "core/theme/text_style.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace {

// Manrope and Archivo have no Arabic letters; Noto Sans Arabic draws them in the same weight: the
// system gives its regular and bold faces, the program its semi-bold.
const QString kArabicFallback = QStringLiteral("Noto Sans Arabic");

QFont::Weight qtWeight(int weight) {
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

qreal lerpNumber(qreal a, qreal b, double t) { return a + (b - a) * t; }

}  // namespace

QFont TextStyle::font() const {
    QFont f;
    f.setPixelSize(static_cast<int>(std::lround(size)));
    // The Arabic face has no medium weight, and between its regular and semi-bold it would take the
    // heavier. A medium style names its Latin family's medium face (the family's files carry that
    // name too) and asks the regular weight, which the Arabic face meets with its regular.
    const QString medium = family + QStringLiteral(" Medium");
    if (weight == QFont::Medium && QFontDatabase::hasFamily(medium)) {
        f.setFamilies({medium, kArabicFallback});
        f.setWeight(QFont::Normal);
    } else {
        f.setFamilies({family, kArabicFallback});
        f.setWeight(qtWeight(weight));
    }
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

TextStyle TextStyle::withColor(const QColor& other) const {
    TextStyle copy = *this;
    copy.color = other;
    return copy;
}

TextStyle TextStyle::lerp(const TextStyle& a, const TextStyle& b, double t) {
    TextStyle out = t < 0.5 ? a : b;
    out.size = lerpNumber(a.size, b.size, t);
    out.weight = static_cast<int>(std::lround(lerpNumber(a.weight, b.weight, t)));
    out.letterSpacing = lerpNumber(a.letterSpacing, b.letterSpacing, t);
    if (a.lineHeight && b.lineHeight) out.lineHeight = lerpNumber(*a.lineHeight, *b.lineHeight, t);
    out.color = lerpColor(a.color, b.color, t);
    return out;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    if (!a.isValid()) return t < 0.5 ? a : b;
    if (!b.isValid()) return t < 0.5 ? a : b;
    return QColor::fromRgbF(static_cast<float>(lerpNumber(a.redF(), b.redF(), t)),
                            static_cast<float>(lerpNumber(a.greenF(), b.greenF(), t)),
                            static_cast<float>(lerpNumber(a.blueF(), b.blueF(), t)),
                            static_cast<float>(lerpNumber(a.alphaF(), b.alphaF(), t)));
}
