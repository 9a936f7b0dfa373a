/*
 * Drives the language and theme controllers over a preference store that works on its own thread
 * above an in-memory one. Each controller starts with its default, English or dark, and takes an
 * allowed stored value once the answer is delivered through this thread's event loop. The tests
 * therefore look at the state before and after settle, hold reads back so that a toggle comes
 * first, and make the store fail.
 */
#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "support/in_memory_secure_store.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Lets the store's thread finish and its answers reach this thread.
void settle(SecureUiPreferenceStore& store) {
    // The order matters: answers are queued for this thread, so processing events before the
    // worker has finished could miss them.
    store.waitForDone();
    QCoreApplication::processEvents();
}

struct Stored {
    std::optional<QString> value;
    QString expectedLanguage;
    ThemeMode expectedMode;
};

}  // namespace

TEST(UiPreferenceControllers, RestoreTakesOnlyTheTwoAllowedValuesOfEachKey) {
    const std::vector<Stored> cases = {
        {std::nullopt, "en", ThemeMode::dark},
        {QStringLiteral("ar"), "ar", ThemeMode::dark},
        {QStringLiteral("en"), "en", ThemeMode::dark},
        {QStringLiteral("light"), "en", ThemeMode::light},
        {QStringLiteral("dark"), "en", ThemeMode::dark},
        {QStringLiteral("AR"), "en", ThemeMode::dark},
        {QStringLiteral("blue"), "en", ThemeMode::dark},
    };
    for (const Stored& c : cases) {
        QMap<QString, QString> entries;
        if (c.value) {
            // Both keys get the same text, so a value fit for one is also tried as a foreign one
            // for the other: "ar" switches the language and leaves the theme dark, "light" does
            // the reverse.
            entries.insert(LocaleController::kStoreKey, *c.value);
            entries.insert(ThemeModeController::kStoreKey, *c.value);
        }
        InMemorySecureStore secure(entries);
        SecureUiPreferenceStore store(secure);
        LocaleController locale(store);
        ThemeModeController theme(store);
        // The first frame is built with the defaults while the stored values are still read.
        EXPECT_EQ(locale.languageCode(), "en");
        EXPECT_EQ(theme.mode(), ThemeMode::dark);
        settle(store);
        EXPECT_EQ(locale.languageCode(), c.expectedLanguage) << c.value.value_or("(none)").toStdString();
        EXPECT_EQ(theme.mode(), c.expectedMode) << c.value.value_or("(none)").toStdString();
        // Restoring writes nothing: a value other than the allowed ones stays until a switch.
        EXPECT_EQ(secure.readAll(), entries);
    }
}

TEST(UiPreferenceControllers, EnglishIsShownWithUnitedKingdomConventions) {
    InMemorySecureStore secure({{LocaleController::kStoreKey, QStringLiteral("ar")}});
    SecureUiPreferenceStore store(secure);
    LocaleController locale(store);
    EXPECT_EQ(locale.locale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    settle(store);
    EXPECT_EQ(locale.locale().language(), QLocale::Arabic);
}

TEST(UiPreferenceControllers, ASwitchBeforeTheStoredValueArrivesWinsAndIsStored) {
    InMemorySecureStore secure({{LocaleController::kStoreKey, QStringLiteral("ar")},
                                {ThemeModeController::kStoreKey, QStringLiteral("light")}},
                               /*holdReads=*/true);
    SecureUiPreferenceStore store(secure);
    LocaleController locale(store);
    ThemeModeController theme(store);
    int localeChanges = 0;
    QObject::connect(&locale, &LocaleController::changed, [&] { ++localeChanges; });

    // From en to ar and back to en: the choice equals the default again, yet the stored ar must
    // still lose to it because a switch was made.
    locale.toggle();
    locale.toggle();
    theme.toggle();
    EXPECT_EQ(locale.languageCode(), "en");
    EXPECT_EQ(theme.mode(), ThemeMode::light);

    secure.release();
    settle(store);
    EXPECT_EQ(locale.languageCode(), "en");
    EXPECT_EQ(theme.mode(), ThemeMode::light);
    // One change for each toggle; a late restore to ar would have made a third.
    EXPECT_EQ(localeChanges, 2);
    // The later of two quick switches leaves the final value.
    EXPECT_EQ(secure.read(LocaleController::kStoreKey), QStringLiteral("en"));
    EXPECT_EQ(secure.read(ThemeModeController::kStoreKey), QStringLiteral("light"));
}

TEST(UiPreferenceControllers, ToggleAlternatesAndAStoreThatFailsKeepsTheRunsChoice) {
    InMemorySecureStore secure;
    // Set before the controllers exist, so their first reads fail too and the defaults stay.
    secure.setFailing(true);
    SecureUiPreferenceStore store(secure);
    ThemeModeController theme(store);
    LocaleController locale(store);
    settle(store);
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
    theme.toggle();
    EXPECT_EQ(theme.mode(), ThemeMode::light);
    theme.toggle();
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
    locale.toggle();
    // Lets the writes run while the store still fails; otherwise one could succeed after the
    // failure is lifted and fill the store.
    settle(store);
    EXPECT_EQ(locale.languageCode(), "ar");
    secure.setFailing(false);
    EXPECT_TRUE(secure.readAll().isEmpty());
}
