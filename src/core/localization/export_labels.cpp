/*
 * Builds the fixed wording around a report in English or Arabic, each function choosing by the
 * language it is given and keeping no state.
 */
#include "core/localization/export_labels.h"

QString asOfLabel(AppLanguage language, const QString& day) {
    return (language == AppLanguage::english ? QStringLiteral("As of ") : QStringLiteral("كما في ")) + day;
}

QString reportFileNameFallback(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("Report") : QStringLiteral("تقرير");
}

QString reportFooterLabel(AppLanguage language, const QString& generated, int page, int pageCount) {
    const QString pattern = language == AppLanguage::english ? QStringLiteral("Generated %1 — page %2 of %3")
                                                             : QStringLiteral("أنشئ في %1 — صفحة %2 من %3");
    // Each arg fills the lowest marker left, so generated must not itself contain one.
    return pattern.arg(generated).arg(page).arg(pageCount);
}
