#include "core/theme/text_style.h"

#include <QFontDatabase>

#include <cmath>

namespace {

// Manrope and Archivo have no Arabic letters; Noto Sans Arabic draws them in the same weight.
const QString kArabicFallback = QStringLiteral("Noto Sans Arabic");

// The largest size still drawn as a caption or hint.
constexpr qreal kSmallestBodySize = 12;

// Noto Sans Arabic has a regular and a bold face only, so a semi-bold request takes its bold: at
// caption sizes that drew Arabic hints heavy and dark beside their light Latin twins. A small
// semi-bold style names its Latin family's own semi-bold face (the family's files carry that name
// too) and asks one weight lower, which the Arabic face meets with its regular.
QStringList lighterArabicFamilies(const QString& family, qreal size, int weight) {
    if (size > kSmallestBodySize || weight <= QFont::Medium || weight >= QFont::Bold) return {};
    const QString semiBold = family + QStringLiteral(" SemiBold");
    if (!QFontDatabase::hasFamily(semiBold)) return {};
    return {semiBold, kArabicFallback};
}

QFont::Weight qtWeight(int weight) {
    return static_cast<QFont::Weight>(std::clamp(weight, 100, 900));
}

qreal lerpNumber(qreal a, qreal b, double t) { return a + (b - a) * t; }

}  // namespace

QFont TextStyle::font() const {
    QFont f;
    f.setPixelSize(static_cast<int>(std::lround(size)));
    if (const QStringList lighter = lighterArabicFamilies(family, size, weight); !lighter.isEmpty()) {
        f.setFamilies(lighter);
        f.setWeight(QFont::Medium);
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
