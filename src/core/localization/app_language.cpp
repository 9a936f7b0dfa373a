/*
 * Cuts a locale code at its first underscore or hyphen and compares what is left with "en",
 * ignoring case.
 */
#include "core/localization/app_language.h"

AppLanguage appLanguageForLocale(const QString& localeCode) {
    QStringView language(localeCode);
    for (qsizetype i = 0; i < language.size(); ++i) {
        if (language[i] == u'_' || language[i] == u'-') {
            language = language.left(i);
            break;
        }
    }
    // The whole part must match, so "eng" or an empty code gives Arabic.
    return language.compare(u"en", Qt::CaseInsensitive) == 0 ? AppLanguage::english : AppLanguage::arabic;
}
