#pragma once

#include <QString>

// The language of every bilingual text: English while the English catalogue is in force, Arabic
// otherwise. Passed explicitly to each label and sentence function; there is no process-wide choice.
enum class AppLanguage { english, arabic };

// The language whose catalogue serves a locale code such as "en", "en_GB" or "ar": every English
// locale is served by the English catalogue, every other locale by the Arabic one.
AppLanguage appLanguageForLocale(const QString& localeCode);
