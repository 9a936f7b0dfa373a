#pragma once

#include <QColor>

// The derived colours of the two themes: text and borders as the primary text colour at an opacity.
namespace AppColorTokens {

inline QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

inline QColor lightTextSecondary() { return faded(QColor(0x17181C), 0.64); }
inline QColor lightBorder() { return faded(QColor(0x17181C), 0.09); }
inline QColor darkTextSecondary() { return faded(QColor(0xF1F0EC), 0.52); }
inline QColor darkBorder() { return faded(QColor(0xF1F0EC), 0.13); }

}  // namespace AppColorTokens
