/*
 * Checks that the language alone picks the text catalogue, that plain and counted texts follow it,
 * and that a date range reads correctly in both text directions. The range is measured instead of
 * compared as a string: a sentence is laid out with QTextLayout, and cursor positions show where
 * each date is drawn.
 */
#include "l10n/app_localizations.h"
#include <QTextLayout>

#include <gtest/gtest.h>

TEST(AppLocalizations, LanguageAloneChoosesTheCatalogue) {
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English, QLocale::UnitedKingdom)).localeName(), "en");
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::English)).localeName(), "en");
    EXPECT_EQ(lookupAppLocalizations(QLocale(QLocale::Arabic, QLocale::SaudiArabia)).localeName(), "ar");
    // Written out instead of using EXPECT_THROW so that the message can be checked as well: it has
    // to name the refused locale.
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
    // Only a count of 1 takes the first text; 0 and 2 take the other, in Arabic too.
    for (const qint64 count : {0, 2, 7}) {
        EXPECT_EQ(en.counted(count, one, other), "minutes");
        EXPECT_EQ(ar.counted(count, one, other), "دقائق");
    }
    EXPECT_EQ(en.counted(1, one, other), "1 minute");
    EXPECT_EQ(ar.counted(1, one, other), "دقيقة واحدة");
}

// Where each date of a range is drawn: the first on the right in right-to-left text, on the left in
// left-to-right text, and the digits of each in their written order either way.
TEST(DateRangeText, KeepsEachDateWholeAndPutsTheFirstWhereReadingBegins) {
    const QString first = QStringLiteral("2024-01-01");
    const QString last = QStringLiteral("2024-12-31");
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        const QString words = direction == Qt::RightToLeft ? QStringLiteral("السنة المقفلة ") : QStringLiteral("The closed year ");
        const QString text = words + dateRangeText(first, last) + u'.';
        QTextLayout layout(text);
        QTextOption option;
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the sentence on one line, since positions are read from this line
        // alone.
        line.setLineWidth(2000);
        layout.endLayout();
        const auto span = [&](const QString& date) {
            const int at = static_cast<int>(text.indexOf(date));
            // The positions of a date's first and last characters, 9 places apart in a text of 10;
            // the first lies further left when the digits run in their written order.
            return std::pair{line.cursorToX(at), line.cursorToX(at + static_cast<int>(date.size()) - 1)};
        };
        const auto [firstStart, firstEnd] = span(first);
        const auto [lastStart, lastEnd] = span(last);
        EXPECT_LT(firstStart, firstEnd) << "digits in their written order";
        EXPECT_LT(lastStart, lastEnd);
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(firstStart, lastEnd) << "the first date on the right";
        } else {
            EXPECT_LT(firstEnd, lastStart) << "the first date on the left";
        }
    }
}
