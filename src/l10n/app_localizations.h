#pragma once

#include "core/localization/app_language.h"
#include "core/localization/bilingual_text.h"

#include <QLocale>
#include <QString>

class QWidget;

// The catalogue of one language. Every text of the program is written in English and Arabic
// where it is used; the catalogue picks the form of the language in force.
class AppLocalizations {
public:
    // The canonical language code: "en" or "ar".
    const QString& localeName() const { return localeName_; }
    AppLanguage language() const { return language_; }
    bool isEnglish() const { return language_ == AppLanguage::english; }

    QString text(const QString& english, const QString& arabic) const { return isEnglish() ? english : arabic; }
    QString text(const BilingualText& pair) const { return pair.in(language_); }
    // The singular form for a count of exactly one, the plural form for every other count.
    QString counted(qint64 count, const BilingualText& one, const BilingualText& other) const {
        return text(count == 1 ? one : other);
    }

    // The catalogue of the window holding `widget`, or none outside any window scope.
    static const AppLocalizations* of(const QWidget* widget);
    // As `of`, for screens, where the absence of a catalogue is a programming error.
    static const AppLocalizations& require(const QWidget* widget);

    bool operator==(const AppLocalizations&) const = default;

private:
    friend AppLocalizations lookupAppLocalizations(const QLocale& locale);
    AppLocalizations(QString localeName, AppLanguage language)
        : localeName_(std::move(localeName)), language_(language) {}

    QString localeName_;
    AppLanguage language_;
};

// `text` kept in its written order when it stands in right-to-left text: a date such as 2025-04-01
// after Arabic words would otherwise be laid out as 01-04-2025.
QString leftToRightRun(const QString& text);

// "2025-04-01 – 2026-03-31": two dates in digits joined by a dash, each keeping its written order,
// and in right-to-left text the first standing on the right, where reading begins.
QString dateRangeText(const QString& firstDay, const QString& lastDay);

// The English catalogue for any English locale (the country is not used), the Arabic catalogue
// for Arabic; any other language is refused with an error naming the locale.
AppLocalizations lookupAppLocalizations(const QLocale& locale);
