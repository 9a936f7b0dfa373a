#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// One text style of the theme: the font, its size in logical pixels, weight, letter spacing, an
// optional line height (a factor of the size) and the colour. Figures ask for tabular digits.
struct TextStyle {
    QString family;
    qreal size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    std::optional<qreal> lineHeight;
    bool tabularFigures = false;
    QColor color;

    // The font with the Arabic fallback after the style's own family.
    QFont font() const;
    TextStyle withColor(const QColor& other) const;

    // Field by field at fraction `t`: numbers and colours blend, the rest switches halfway.
    static TextStyle lerp(const TextStyle& a, const TextStyle& b, double t);

    bool operator==(const TextStyle&) const = default;
};

QColor lerpColor(const QColor& a, const QColor& b, double t);
