#pragma once

#include "core/theme/text_style.h"

// The program's own five text styles: running text, secondary text, headings and two figure
// styles with tabular digits for amounts.
struct AppTypography {
    TextStyle body;
    TextStyle secondary;
    TextStyle heading;
    TextStyle figure;
    TextStyle figureLarge;

    // Secondary takes `secondaryText`, every other style `primaryText`.
    static AppTypography standard(const QColor& primaryText, const QColor& secondaryText);

    // Style by style at fraction `t`; without another set it is this set itself.
    AppTypography lerp(const AppTypography* other, double t) const;

    bool operator==(const AppTypography&) const = default;
};

// Every Archivo style is set 2 % tighter than its size.
constexpr qreal archivoSpacing(qreal size) { return -0.02 * size; }

inline const QString kManrope = QStringLiteral("Manrope");
inline const QString kArchivo = QStringLiteral("Archivo");
