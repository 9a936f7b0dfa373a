/*
 * Holds the interface language and keeps it in step with the stored preference. The constructor
 * starts a read whose answer arrives later; a switch updates the language, signals it and then
 * queues the write.
 */
#include "core/preferences/locale_controller.h"

LocaleController::LocaleController(UiPreferenceStore& store, QObject* parent) : QObject(parent), store_(store) {
    restore();
}

QLocale LocaleController::locale() const {
    return languageCode_ == QLatin1String("en") ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                                 : QLocale(QLocale::Arabic);
}

void LocaleController::toggle() {
    // Set before anything else, so a stored value still on its way is ignored from here on.
    switchedByUser_ = true;
    setLanguageCode(languageCode_ == QLatin1String("en") ? QStringLiteral("ar") : QStringLiteral("en"));
    store_.write(kStoreKey, languageCode_);
}

void LocaleController::restore() {
    store_.read(kStoreKey, this, [this](std::optional<QString> stored) {
        // A switch by the user wins over whatever was stored before it.
        if (switchedByUser_ || !stored) return;
        // Any other stored text is ignored and the current language stays.
        if (*stored == QLatin1String("en") || *stored == QLatin1String("ar")) setLanguageCode(*stored);
    });
}

void LocaleController::setLanguageCode(const QString& code) {
    // A stored "en" arriving at the start changes nothing, so no signal goes out.
    if (code == languageCode_) return;
    languageCode_ = code;
    emit changed();
}
