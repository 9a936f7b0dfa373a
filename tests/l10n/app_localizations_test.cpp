#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

TEST(AppLocalizations, LanguageAloneChoosesTheCatalogue) {
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English, QLocale::UnitedKingdom)).localeName(), "en");
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English)).localeName(), "en");
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Arabic, QLocale::SaudiArabia)).localeName(), "ar");
    try {
        lookupAppLocalizations(QLocale(QLocale::French, QLocale::France));
        FAIL() << "French has no catalogue";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("fr_FR"), std::string::npos);
    }
}

TEST(AppLocalizations, TextsAndCountedTextsFollowTheLanguage) {
    const BilingualText one{"1 minute", "دقيقة واحدة"};
    const BilingualText other{"minutes", "دقائق"};
    const AppLocalizations en = lookupAppLocalizations(QLocale(QLocale::English));
    const AppLocalizations ar = lookupAppLocalizations(QLocale(QLocale::Arabic));
    EXPECT_EQ(en.text("Kelvaro", "كلفارو"), "Kelvaro");
    EXPECT_EQ(ar.text("Kelvaro", "كلفارو"), "كلفارو");
    for (const qint64 count : {0, 2, 7}) {
        EXPECT_EQ(en.counted(count, one, other), "minutes");
        EXPECT_EQ(ar.counted(count, one, other), "دقائق");
    }
    EXPECT_EQ(en.counted(1, one, other), "1 minute");
    EXPECT_EQ(ar.counted(1, one, other), "دقيقة واحدة");
}
