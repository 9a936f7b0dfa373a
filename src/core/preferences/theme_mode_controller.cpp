/*
 * Holds the theme mode and keeps it in step with the stored preference. Construction starts a read
 * that answers later; both that answer and a switch pass through one setter, which signals real
 * changes only.
 */
#include "core/preferences/theme_mode_controller.h"

ThemeModeController::ThemeModeController(UiPreferenceStore& store, QObject* parent)
    : QObject(parent), store_(store) {
    restore();
}

void ThemeModeController::toggle() {
    // Must be set for the pending read to leave the user's choice alone.
    switchedByUser_ = true;
    setMode(mode_ == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    store_.write(kStoreKey, mode_ == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

void ThemeModeController::restore() {
    store_.read(kStoreKey, this, [this](std::optional<QString> stored) {
        // A switch by the user wins over whatever was stored before it.
        if (switchedByUser_ || !stored) return;
        // Text matching neither name leaves the mode as it is.
        if (*stored == QLatin1String("light")) setMode(ThemeMode::light);
        if (*stored == QLatin1String("dark")) setMode(ThemeMode::dark);
    });
}

void ThemeModeController::setMode(ThemeMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit changed();
}
