/*
 * Supplies the status colours of the light and dark themes and blends two sets field by field.
 */
#include "core/theme/app_semantic_colors.h"

#include "core/theme/text_style.h"

AppSemanticColors AppSemanticColors::light() {
    // Values follow the field order: danger, success, warning, accent. All share one type, so a
    // swapped pair would still compile.
    return {QColor(0xA5453A), QColor(0x4F6650), QColor(0x875500), QColor(0x08677F)};
}

AppSemanticColors AppSemanticColors::dark() {
    return {QColor(0xE08A7F), QColor(0x8FB191), QColor(0xF5A524), QColor(0x2BB3D6)};
}

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors* other, double t) const {
    if (!other) return *this;
    return {lerpColor(danger, other->danger, t), lerpColor(success, other->success, t),
            lerpColor(warning, other->warning, t), lerpColor(accent, other->accent, t)};
}
