/*
 * Builds the five text styles from two text colours and blends two such sets, leaving the
 * arithmetic to TextStyle::lerp.
 */
#include "core/theme/app_typography.h"

AppTypography AppTypography::standard(const QColor& primaryText, const QColor& secondaryText) {
    AppTypography t;
    t.body = {kManrope, 14, 400, 0, 1.4, false, primaryText};
    t.secondary = {kManrope, 12, 500, 0.2, std::nullopt, false, secondaryText};
    // Spacing is absolute, in pixels: size 20 gives -0.02 * 20 = -0.4.
    t.heading = {kArchivo, 20, 700, archivoSpacing(20), std::nullopt, false, primaryText};
    t.figure = {kArchivo, 14, 600, archivoSpacing(14), 1.4, true, primaryText};
    t.figureLarge = {kArchivo, 24, 700, archivoSpacing(24), std::nullopt, true, primaryText};
    return t;
}

AppTypography AppTypography::lerp(const AppTypography* other, double t) const {
    if (!other) return *this;
    // The braces fill fields by position, so this order must match their declaration in
    // AppTypography.
    return {TextStyle::lerp(body, other->body, t), TextStyle::lerp(secondary, other->secondary, t),
            TextStyle::lerp(heading, other->heading, t), TextStyle::lerp(figure, other->figure, t),
            TextStyle::lerp(figureLarge, other->figureLarge, t)};
}
