#pragma once

#include <QColor>

// The four status colours: danger for errors and refusals, success for favourable results,
// warning for cautions and the closed-year banner, and a teal accent.
struct AppSemanticColors {
    QColor danger;
    QColor success;
    QColor warning;
    QColor accent;

    static AppSemanticColors light();
    static AppSemanticColors dark();

    // Colour by colour at fraction `t`; without another set it is this set itself.
    AppSemanticColors lerp(const AppSemanticColors* other, double t) const;

    bool operator==(const AppSemanticColors&) const = default;
};
